// The user's choices on the main window and the settings read from them on every attempt:
// product key, computer name, SQL Server instance and data-source part.
//
// Thread safety: plain functions and value types.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/secret.h"

namespace updater {

// The database kind: RadioButton1, RadioButton2, RadioButton3.
enum class DatabaseKind { kAccess, kSqlServer, kOracle };

// What the controls say. The defaults are those of the window at start.
struct Selection {
  int product_item = 0;  // RadioGroup1, 0..6
  DatabaseKind kind = DatabaseKind::kSqlServer;
  int sql_version_item = 2;  // RadioGroup2: SQL 2000, 2005, 2008, 2012
  bool web = false;          // CheckWeb
  bool local = false;        // CheckBox9
};

// The product keys by item of the product list; each is also the product's database name.
inline constexpr std::array<std::string_view, 7> kProductKeys = {
    "Agency", "Network2", "Folio", "Gemma", "Bistro", "Treasury", "Touchpos"};

// The settings of an attempt, rebuilt from the controls every time.
struct ConnectionSettings {
  std::string product_key;           // ProductKey
  std::string computer_name;         // ComputerName
  std::string server_instance;       // ServerInstance
  std::string data_source_part;      // DataSourcePart
  std::string access_file_path;      // AccessFilePath
  platform::Secret connection_text;  // ConnectionText (may hold passwords)
  bool cancel_flag = false;          // CancelFlag
  std::string current_table;         // CurrentTable
};

// The file beside the executable whose first line names the SQL Server instance.
inline constexpr const char* kServerNameFile = "ServerName.txt";

// This machine's name (platform::ComputerName: "LOCALHOST" when it cannot be read).
std::string LocalComputerName();

// The SQL Server instance SQL 2005 and 2008 use when no ServerName.txt names one.
std::string DefaultServerInstance(std::string_view computer_name);

// Fills ProductKey, ComputerName, ServerInstance and DataSourcePart from `selection` and the
// ServerName.txt in `exe_dir`. REQUIRES: selection.product_item in 0..6. Throws platform::IoError
// when ServerName.txt exists but cannot be read, or names an instance with ';' or a quote.
void ReadSelection(const Selection& selection, const std::filesystem::path& exe_dir,
                   ConnectionSettings& settings);

}  // namespace updater
