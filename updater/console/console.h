// The query console's execute action: send the typed text on the main connection, batch by batch
// at its GO lines, and say how it went; keep the result sets, messages and row counts as plain
// data for the window to show. The one place of the updater that catches errors.
//
// Thread safety: one thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "client/connection.h"

namespace updater::console {

inline constexpr std::string_view kSuccessMessage = ".دستور مورد نظر با موفقيت اجرا گرديد";

// "Error class: " + class_name + CR + "Error message: " + message.
std::string ErrorMessage(std::string_view class_name, std::string_view message);

// The memo's lines as the command text: joined by CR LF.
std::string CommandText(const std::vector<std::string>& lines);

// Runs `command_text` on `connection` and returns the message to show: the success text, or the
// error message of whatever failed (an empty text is refused by the data-access layer before
// anything reaches the server).
std::string Execute(client::Connection& connection, std::string_view command_text);

// The rows kept of each result set; a note says when more exist.
inline constexpr size_t kRowLimit = 10000;

// What a run of the console produced, for the window.
struct Outcome {
  std::vector<client::BatchOutput::ResultSet> result_sets;  // in order, over all batches
  std::vector<std::string> messages;  // the messages pane's entries (client::DisplayText)
  std::string message;                // the message box: success or the first error
};

// A cell's text: NULL for a null, numbers in full, text as it is.
std::string CellText(const client::Value& v);

// Runs `script` batch by batch (split at GO lines) and gathers what they produced; every batch
// runs even after one failed. The message box text is the success text when no batch failed,
// else the error of the first failure, exactly as Execute reports it.
Outcome RunScript(client::Connection& connection, std::string_view script);

}  // namespace updater::console
