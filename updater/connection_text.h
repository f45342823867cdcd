// The connection string of an attempt, and the opening of the main connection with it.
//
// Thread safety: one thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/settings.h"
#include "updater/selection.h"

namespace updater {

class MainState;

// The file-open dialog for the Access file: the window shows one, the command line answers from
// its arguments, tests answer as they like.
class FileDialogPort {
 public:
  virtual ~FileDialogPort() = default;
  // The full path of the file the user picked, or nullopt when the user cancelled.
  virtual std::optional<std::string> PickFile(std::string_view filter) = 0;
};

// The filter of the Access file dialog.
inline constexpr const char* kAccessFileFilter = "DataBase Files(*.mdb)|*.mdb";

// Sets ConnectionText for the chosen kind, or CancelFlag when the dialog is cancelled or the
// kind is Oracle. REQUIRES: ReadSelection has filled `settings`.
void BuildConnectionText(const Selection& selection, const platform::Settings& config,
                         FileDialogPort& dialog, ConnectionSettings& settings);

// Clears CancelFlag, reads the selection, builds the connection text and, unless the attempt is
// abandoned, closes the main connection if open and opens it with the text. Returns whether it
// opened; an abandoned attempt leaves the connection as it was. Throws platform::IoError for an
// unreadable ServerName.txt and client::ProviderError when the connection cannot be opened (it is
// then closed).
// `for_run`: an Access file is opened exclusively (Jet's "Mode=Share Exclusive" added to the
// text), so that nothing else opens it while the run changes it, and the run cannot start while
// anything else has it open.
bool OpenConnection(MainState& state, FileDialogPort& dialog, bool for_run = false);

}  // namespace updater
