// Runs the golden files: SQL with the rows or the error each statement must give.
//
// Format (one record per paragraph; lines starting with # are comments):
//   statement ok                 SQL follows; it must run without error.
//   statement error N            SQL follows; the last error reported must be N. After an optional
//                                "----" line, the messages of all errors reported, one per line.
//   query [rowsort] [colnames] [resultset N]
//                                SQL follows, then "----", then the rows of the last result set
//                                (with resultset N: of the Nth, counted from 1): values
//                                tab-separated, as the shell prints them (NULL as NULL); with
//                                colnames the first line holds the column names.
//   messages                     SQL follows, then "----", then the messages the batch sends (PRINT
//                                output, informational messages), one per line; it must run
//                                without error.
//   restart                      closes the server and opens it again (durability).
//   now yyyy-mm-dd hh:mi:ss      fixes GETDATE().
//   connection N                 the records that follow run on connection N (1, the first, is
//                                the one every file starts on); a connection other than 1 opens
//                                on first use, on the current database of connection 1.
//   disconnect N                 ends connection N (not 1), as a client that disconnects.
//   foreach V a|b|c ... endforeach   repeats the records between, with ${V} replaced by each value
//                                (the values are the rest of the line, so they may hold blanks).
// A file that holds "norestart" on a line of its own is not re-run in the restart mode.
// A record whose first line ends with the word "cr" (statement ok cr, statement error N cr,
// query ... cr) reads each "\r" in its SQL as a carriage return (code 13) and each "\n" as a
// line feed (code 10), for statement texts that carry them where a line break of the file cannot
// (a lone carriage return, a line end at the very end); elsewhere a backslash is an ordinary
// character.
//
// Every file (in this folder and its subfolders) runs twice: as written, and with a restart after
// every record. The reparse mode (GoldenReparse.*, its own ctest test) runs nothing: it parses the
// SQL of every record, prints the tree, parses the printed text again and compares the two trees
// node by node, so a printer that drops or changes a clause is caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/common/error.h"
#include "engine/parser/parser.h"
#include "engine/parser/tests/ast_compare.h"
#include "engine/server/server.h"
#include "engine/types/operations.h"

namespace fs = std::filesystem;

namespace {

struct Record {
  enum class Kind {
    kOk,
    kError,
    kQuery,
    kMessages,
    kRestart,
    kNow,
    kConnection,
    kDisconnect
  } kind = Kind::kOk;
  int line = 0;
  std::string sql;
  int error_number = 0;
  bool has_expected = false;
  std::vector<std::string> expected;
  bool rowsort = false;
  bool colnames = false;
  size_t result_set = 0;  // 1-based; 0 for the last
  bool cr = false;
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  std::string x;
  while (in >> x) w.push_back(x);
  return w;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
  return s;
}

// Expands foreach blocks; keeps original line numbers.
std::vector<std::pair<int, std::string>> Expand(const std::vector<std::string>& lines) {
  std::vector<std::pair<int, std::string>> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> w = Words(lines[i]);
    if (w.size() >= 3 && w[0] == "foreach") {
      size_t end = i + 1;
      while (end < lines.size() && Words(lines[end]) != std::vector<std::string>{"endforeach"})
        ++end;
      std::vector<std::string> values;
      std::string v;
      std::istringstream head(lines[i]);
      std::string skip, rest;
      head >> skip >> skip >> std::ws;
      std::getline(head, rest);
      std::istringstream in(rest);
      while (std::getline(in, v, '|')) values.push_back(v);
      for (const auto& val : values) {
        for (size_t j = i + 1; j < end; ++j) {
          out.emplace_back(static_cast<int>(j) + 1, Replace(lines[j], "${" + w[1] + "}", val));
        }
        out.emplace_back(static_cast<int>(end) + 1, "");
      }
      i = end;
      continue;
    }
    out.emplace_back(static_cast<int>(i) + 1, lines[i]);
  }
  return out;
}

std::vector<Record> ParseGolden(const std::string& text, bool* norestart) {
  std::vector<std::pair<int, std::string>> lines = Expand(SplitLines(text));
  std::vector<Record> records;
  size_t i = 0;
  auto blank = [&](size_t k) { return Words(lines[k].second).empty(); };
  while (i < lines.size()) {
    const std::string& l = lines[i].second;
    std::vector<std::string> w = Words(l);
    if (w.empty() || l[0] == '#') {
      ++i;
      continue;
    }
    Record r;
    r.line = lines[i].first;
    if (w[0] == "norestart") {
      *norestart = true;
      ++i;
      continue;
    }
    if (w[0] == "restart") {
      r.kind = Record::Kind::kRestart;
      records.push_back(r);
      ++i;
      continue;
    }
    if ((w[0] == "connection" || w[0] == "disconnect") && w.size() == 2) {
      r.kind = w[0] == "connection" ? Record::Kind::kConnection : Record::Kind::kDisconnect;
      r.error_number = std::stoi(w[1]);  // the connection's number
      if (r.error_number < 1 || (r.kind == Record::Kind::kDisconnect && r.error_number == 1)) {
        throw std::runtime_error("line " + std::to_string(r.line) + ": bad connection number");
      }
      records.push_back(r);
      ++i;
      continue;
    }
    if (w[0] == "now") {
      r.kind = Record::Kind::kNow;
      r.sql = l.substr(4);
      records.push_back(r);
      ++i;
      continue;
    }
    r.cr = w.size() >= 2 && w.back() == "cr";
    if (w[0] == "statement" && w.size() >= 2 && w[1] == "ok") {
      r.kind = Record::Kind::kOk;
    } else if (w[0] == "statement" && w.size() >= 3 && w[1] == "error") {
      r.kind = Record::Kind::kError;
      r.error_number = std::stoi(w[2]);
    } else if (w[0] == "messages") {
      r.kind = Record::Kind::kMessages;
    } else if (w[0] == "query") {
      r.kind = Record::Kind::kQuery;
      for (size_t k = 1; k < w.size(); ++k) {
        r.rowsort |= w[k] == "rowsort";
        r.colnames |= w[k] == "colnames";
        if (w[k] == "resultset" && k + 1 < w.size()) r.result_set = std::stoul(w[++k]);
      }
    } else {
      throw std::runtime_error("line " + std::to_string(r.line) + ": unknown record '" + l + "'");
    }
    ++i;
    std::string sql;
    while (i < lines.size() && !blank(i) && lines[i].second != "----") {
      if (!sql.empty()) sql += "\n";
      sql += lines[i].second;
      ++i;
    }
    r.sql = r.cr ? Replace(Replace(sql, "\\r", "\r"), "\\n", "\n") : sql;
    if (i < lines.size() && lines[i].second == "----") {
      r.has_expected = true;
      ++i;
      while (i < lines.size() && !blank(i)) r.expected.push_back(lines[i++].second);
    }
    records.push_back(std::move(r));
  }
  return records;
}

std::string Describe(const engine::CollectingSink& sink) {
  std::string s;
  for (const auto& e : sink.errors) {
    s += "  Msg " + std::to_string(e.number()) + ": " + e.message() + "\n";
  }
  return s;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A golden file's name in test names and messages: its path under the golden folder, without
// the extension ("dml", "products/agency").
std::string NameOf(const fs::path& file) {
  return fs::relative(file, GOLDEN_DIR).replace_extension().generic_string();
}

class GoldenTest : public testing::Test {
 public:
  GoldenTest(fs::path file, bool restart_each)
      : file_(std::move(file)), restart_each_(restart_each) {}

  void TestBody() override {
    bool norestart = false;
    std::vector<Record> records = ParseGolden(ReadFile(file_), &norestart);
    if (restart_each_ && norestart) GTEST_SKIP() << "file runs without restarts only";
    std::string name = NameOf(file_);
    std::replace(name.begin(), name.end(), '/', '-');
    fs::path root = fs::temp_directory_path() / ("golden-" + name + (restart_each_ ? "-r" : "") +
                                                 "-" + std::to_string(::getpid()));
    fs::remove_all(root);
    std::string database = "test";
    std::optional<int64_t> clock;
    auto instance =
        std::make_unique<engine::Instance>(engine::Instance::Create(root / "MSSQLSERVER"));
    {
      engine::Session master(*instance, "master");
      engine::CollectingSink sink;
      ASSERT_TRUE(master.Execute("CREATE DATABASE test", sink)) << Describe(sink);
    }
    auto session = std::make_unique<engine::Session>(*instance, database);
    // Connections other than the first, by number; `active` runs the records.
    std::map<int, std::unique_ptr<engine::Session>> others;
    engine::Session* active = session.get();
    auto reopen = [&] {
      database = session->database();
      others.clear();
      session.reset();
      instance.reset();
      instance = std::make_unique<engine::Instance>(root / "MSSQLSERVER");
      session = std::make_unique<engine::Session>(*instance, database);
      session->SetClock(clock);
      active = session.get();
    };
    for (const auto& r : records) {
      std::string where = NameOf(file_) + ".test:" + std::to_string(r.line);
      switch (r.kind) {
        case Record::Kind::kRestart:
          reopen();
          continue;
        case Record::Kind::kNow: {
          engine::Value t =
              engine::ConvertValue(engine::Value::VarChar(r.sql), engine::SqlType::DateTime());
          clock = t.ticks();
          session->SetClock(clock);
          for (auto& [n, other] : others) other->SetClock(clock);
          continue;
        }
        case Record::Kind::kConnection: {
          if (r.error_number == 1) {
            active = session.get();
            continue;
          }
          auto& other = others[r.error_number];
          if (!other) {
            other = std::make_unique<engine::Session>(*instance, session->database());
            other->SetClock(clock);
          }
          active = other.get();
          continue;
        }
        case Record::Kind::kDisconnect:
          if (active == others[r.error_number].get()) active = session.get();
          others.erase(r.error_number);
          continue;
        default:
          break;
      }
      engine::CollectingSink sink;
      active->Execute(r.sql, sink);
      if (r.kind == Record::Kind::kOk || r.kind == Record::Kind::kMessages) {
        EXPECT_TRUE(sink.errors.empty()) << where << ": unexpected error\n" << Describe(sink);
        if (r.kind == Record::Kind::kMessages) {
          EXPECT_EQ(sink.messages, r.expected) << where;
        }
      } else if (r.kind == Record::Kind::kError) {
        if (sink.errors.empty()) {
          ADD_FAILURE() << where << ": expected error " << r.error_number << ", got none";
        } else {
          EXPECT_EQ(sink.errors.back().number(), r.error_number) << where << "\n" << Describe(sink);
          if (r.has_expected) {
            std::vector<std::string> got;
            for (const auto& e : sink.errors) got.push_back(e.message());
            EXPECT_EQ(got, r.expected) << where;
          }
        }
      } else {
        if (!sink.errors.empty()) {
          ADD_FAILURE() << where << ": query failed\n" << Describe(sink);
        } else if (sink.result_sets.empty() || sink.result_sets.size() < r.result_set) {
          ADD_FAILURE() << where << ": query returned " << sink.result_sets.size()
                        << " result set(s)";
        } else {
          const auto& rs =
              r.result_set ? sink.result_sets[r.result_set - 1] : sink.result_sets.back();
          std::vector<std::string> got;
          for (const auto& row : rs.rows) {
            std::string line;
            for (size_t k = 0; k < row.size(); ++k) {
              if (k) line += "\t";
              line += engine::FormatForDisplay(row[k]);
            }
            got.push_back(line);
          }
          if (r.rowsort) std::sort(got.begin(), got.end());
          if (r.colnames) {
            std::string header;
            for (size_t k = 0; k < rs.columns.size(); ++k) {
              if (k) header += "\t";
              header += rs.columns[k].name;
            }
            got.insert(got.begin(), header);
          }
          EXPECT_EQ(got, r.expected) << where << ": " << r.sql;
        }
      }
      if (restart_each_) reopen();
    }
    others.clear();
    session.reset();
    instance.reset();
    fs::remove_all(root);
  }

 private:
  fs::path file_;
  bool restart_each_;
};

// Print and parse again every statement of a file; the trees must be equal. A record whose SQL
// does not parse (a syntax error the file expects) has no tree to print and is passed over.
class GoldenReparseTest : public testing::Test {
 public:
  explicit GoldenReparseTest(fs::path file) : file_(std::move(file)) {}

  void TestBody() override {
    bool norestart = false;
    const std::vector<Record> records = ParseGolden(ReadFile(file_), &norestart);
    int reparsed = 0;
    for (const auto& r : records) {
      if (r.kind == Record::Kind::kRestart || r.kind == Record::Kind::kNow ||
          r.kind == Record::Kind::kConnection || r.kind == Record::Kind::kDisconnect) {
        continue;
      }
      const std::string where = NameOf(file_) + ".test:" + std::to_string(r.line);
      engine::ast::Batch first;
      try {
        first = engine::ParseBatch(r.sql);
      } catch (const engine::SqlError&) {
        continue;
      }
      const std::string printed = first.ToString();
      engine::ast::Batch second;
      try {
        second = engine::ParseBatch(printed);
      } catch (const engine::SqlError& e) {
        ADD_FAILURE() << where << ": the printed text does not parse (" << e.number() << ": "
                      << e.message() << ")\n"
                      << printed;
        continue;
      }
      EXPECT_EQ(engine::ast::FirstDifference(first, second), std::nullopt)
          << where << ": the printed text parses to another tree\n"
          << r.sql << "\nprinted as\n"
          << printed;
      EXPECT_EQ(second.ToString(), printed) << where << ": printing is not stable";
      ++reparsed;
    }
    EXPECT_GT(reparsed, 0) << "no statement of the file parses";
  }

 private:
  fs::path file_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(GOLDEN_DIR)) {
    if (e.is_regular_file() && e.path().extension() == ".test") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    const std::string name = NameOf(f);
    for (bool restart : {false, true}) {
      testing::RegisterTest(
          restart ? "GoldenRestart" : "Golden", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
          [f, restart]() -> testing::Test* { return new GoldenTest(f, restart); });
    }
    testing::RegisterTest("GoldenReparse", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                          [f]() -> testing::Test* { return new GoldenReparseTest(f); });
  }
  return RUN_ALL_TESTS();
}
