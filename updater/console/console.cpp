#include "updater/console/console.h"

#include "client/provider_error.h"

namespace updater::console {

std::string ErrorMessage(std::string_view class_name, std::string_view message) {
  return "Error class: " + std::string(class_name) + "\r" +
         "Error message: " + std::string(message);
}

std::string CommandText(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

std::string Execute(client::Connection& connection, std::string_view command_text) {
  try {
    connection.Execute(command_text);
    return std::string(kSuccessMessage);
  } catch (const client::ProviderError& e) {
    return ErrorMessage(e.class_name(), e.message());
  } catch (const std::exception& e) {
    return ErrorMessage("Exception", e.what());
  }
}

}  // namespace updater::console
