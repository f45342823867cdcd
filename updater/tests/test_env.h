// What the updater's tests stand on: a fresh embedded-engine data root, a folder standing for
// the executable's, a progress port that records, and a statement log read back as records.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/server/server.h"
#include "updater/connection_text.h"
#include "updater/main_state.h"

namespace updater::testing {

namespace fs = std::filesystem;

struct GaugeEvent {
  GaugeId id;
  int maximum;
  int progress;
};

class RecordingProgress : public Progress {
 public:
  void TableLabel(std::string_view t) override { tables.emplace_back(t); }
  void FieldLabel(std::string_view c) override { fields.emplace_back(c); }
  void GaugeChanged(GaugeId id, const Gauge& g) override {
    gauges.push_back({id, g.maximum(), g.progress()});
  }
  void RunCompleted(std::string_view m) override { completed.emplace_back(m); }

  std::vector<std::string> tables, fields, completed;
  std::vector<GaugeEvent> gauges;
};

class FixedDialog : public FileDialogPort {
 public:
  std::optional<std::string> PickFile(std::string_view filter) override {
    filters.emplace_back(filter);
    return file;
  }
  std::optional<std::string> file;  // nullopt: the user cancels
  std::vector<std::string> filters;
};

// One statement of the statement log: its line and the outcome line after it.
struct LoggedStatement {
  std::string product;
  std::string step;  // the number as text, or "null"
  std::string table;
  std::string sql;
  bool answered = false;  // an outcome line follows the statement's line
  bool ok = false;
  std::string error;  // "" when null
};

// Reads back the JSON lines the statement log writes (flat objects of strings, numbers,
// booleans and null), each outcome line joined to the statement line before it. Fails the test
// on a line that is not whole or an outcome with no statement before it.
inline std::vector<LoggedStatement> ReadLog(const fs::path& path) {
  std::vector<LoggedStatement> out;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    EXPECT_TRUE(line.size() >= 2 && line.front() == '{' && line.back() == '}') << line;
    LoggedStatement s;
    bool outcome = false;
    size_t i = 1;  // after '{'
    auto read_string = [&]() {
      std::string v;
      ++i;  // opening quote
      while (line[i] != '"') {
        if (line[i] == '\\') {
          char e = line[++i];
          if (e == 'u') {
            unsigned code = static_cast<unsigned>(std::stoul(line.substr(i + 1, 4), nullptr, 16));
            i += 4;
            if (code < 0x80) {
              v += static_cast<char>(code);
            } else {
              v += "\xEF\xBF\xBD";  // the tests only meet U+FFFD above ASCII
            }
          } else {
            v += e == 'n'   ? '\n'
                 : e == 'r' ? '\r'
                 : e == 't' ? '\t'
                 : e == 'b' ? '\b'
                 : e == 'f' ? '\f'
                            : e;
          }
        } else {
          v += line[i];
        }
        ++i;
      }
      ++i;
      return v;
    };
    while (i < line.size() && line[i] == '"') {
      std::string key = read_string();
      ++i;  // ':'
      std::string value;
      if (line[i] == '"') {
        value = read_string();
      } else {
        size_t end = line.find_first_of(",}", i);
        value = line.substr(i, end - i);
        i = end;
      }
      if (key == "product") s.product = value;
      if (key == "step") s.step = value;
      if (key == "table") s.table = value;
      if (key == "sql") s.sql = value;
      if (key == "ok") {
        outcome = true;
        s.ok = value == "true";
      }
      if (key == "error") s.error = value == "null" ? "" : value;
      if (line[i] == ',') ++i;
    }
    if (!outcome) {
      out.push_back(s);
      continue;
    }
    EXPECT_TRUE(!out.empty() && !out.back().answered) << "an outcome with no statement: " << line;
    if (out.empty() || out.back().answered) continue;
    out.back().answered = true;
    out.back().ok = s.ok;
    out.back().error = s.error;
  }
  return out;
}

// Every database file of the data root with its bytes. The engine's companion files (write-ahead
// log, shared memory, lock) come and go with a connection; once every connection is closed the
// database file holds all that was written.
inline std::map<std::string, std::string> DatabaseBytes(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().extension() != ".sqlite") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    out[e.path().string()] = s.str();
  }
  return out;
}

// A data root whose default instance holds the product databases, a folder standing for the
// executable's, and a MainState on them with a recording port and a statement log.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("updater_test_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(exe_dir());
    engine::Instance instance = engine::Instance::Create(data_root() / "MSSQLSERVER");
    for (const char* db :
         {"Agency", "Network2", "Folio", "Gemma", "Bistro", "Treasury", "Touchpos"}) {
      instance.CreateDatabase(db);
    }
    MakeState();
  }
  void TearDown() override {
    state_.reset();
    log_.reset();
    fs::remove_all(root_);
  }

  void MakeState(platform::Settings config = {}) {
    state_.reset();
    log_ = std::make_unique<StatementLog>(log_path());
    ClearLog();
    client::ClientSettings cs;
    cs.data_root = data_root();
    cs.local_instances = config.local_instances;
    state_ = std::make_unique<MainState>(std::move(config), cs, exe_dir(), progress_, log_.get());
    // The default instance of this machine: no data source needed.
    state_->selection.sql_version_item = 0;
    // The tests of the backup before a run turn it on again.
    state_->backup_before_run = false;
  }

  // Opens the connection for `product_item` of the SQL Server kind.
  void Open(int product_item) {
    state_->selection.product_item = product_item;
    ASSERT_TRUE(OpenConnection(*state_, dialog_));
  }

  // Runs `sql` on the open connection without logging it (test set-up).
  void Setup(const std::string& sql) { state_->connection.Execute(sql); }
  // Runs a script file of GO-separated batches (an older-version fixture) on the connection.
  void SetupScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::string line, batch;
    while (std::getline(in, line)) {
      if (line == "GO" || line == "GO\r") {
        Setup(batch);
        batch.clear();
      } else {
        batch += line + "\n";
      }
    }
    if (batch.find_first_not_of(" \r\n") != std::string::npos) Setup(batch);
  }

  // The statements logged since the last ClearLog.
  std::vector<LoggedStatement> Logged() {
    std::vector<LoggedStatement> all = ReadLog(log_path());
    return std::vector<LoggedStatement>(all.begin() + static_cast<std::ptrdiff_t>(log_mark_),
                                        all.end());
  }
  std::vector<std::string> LoggedSql() {
    std::vector<std::string> sql;
    for (const auto& s : Logged()) sql.push_back(s.sql);
    return sql;
  }
  void ClearLog() { log_mark_ = ReadLog(log_path()).size(); }

  fs::path data_root() const { return root_ / "data"; }
  fs::path exe_dir() const { return root_ / "bin"; }
  fs::path log_path() const { return root_ / "statements.jsonl"; }

  fs::path root_;
  RecordingProgress progress_;
  FixedDialog dialog_;
  std::unique_ptr<StatementLog> log_;
  std::unique_ptr<MainState> state_;
  size_t log_mark_ = 0;
};

}  // namespace updater::testing
