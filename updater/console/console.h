// The query console's execute action: send the typed text on the main connection as one batch,
// discard any rows, and say how it went. The one place of the updater that catches errors.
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

}  // namespace updater::console
