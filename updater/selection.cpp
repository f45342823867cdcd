#include "updater/selection.h"

#include "platform/computer_name.h"
#include "platform/executable.h"

namespace updater {

std::string LocalComputerName() {
  return platform::ComputerName();
}

std::string DefaultServerInstance(std::string_view computer_name) {
  return std::string(computer_name) + "\\SQLEXPRESS";
}

void ReadSelection(const Selection& selection, const std::filesystem::path& exe_dir,
                   ConnectionSettings& settings) {
  settings.product_key = std::string(kProductKeys.at(static_cast<size_t>(selection.product_item)));
  settings.computer_name = LocalComputerName();
  std::optional<std::string> first_line = platform::ReadServerName(exe_dir / kServerNameFile);
  settings.server_instance =
      first_line ? *first_line : DefaultServerInstance(settings.computer_name);
  bool names_instance = selection.sql_version_item == 1 || selection.sql_version_item == 2;
  settings.data_source_part = names_instance ? "Data Source=" + settings.server_instance : "";
}

}  // namespace updater
