// sqlshell: a command-line client of the embedded server, in the manner of sqlcmd. Its options,
// defaults and exit statuses are in usage.h (what --help prints).
//
// --file opens one database file on its own (the Access kind of database; --access gives it the
// Access dialect); --set-password sets the file's database password.
//
// Without -Q or -i it reads a script from standard input. GO lines separate batches. Each error is
// printed as "Msg N, Level L, State S, Line K" and the message on the next line; the exit status
// is 1 when any batch failed, 2 for bad arguments, an unreadable script or an unreachable server.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "engine/common/message_text.h"
#include "engine/parser/parser.h"
#include "engine/server/server.h"
#include "engine/shell/login_password.h"
#include "engine/shell/usage.h"
#include "engine/types/operations.h"

namespace {

using engine::ColumnInfo;
using engine::SqlError;
using engine::Value;

class PrintingSink : public engine::ResultSink {
 public:
  PrintingSink(std::ostream& out, bool tsv) : out_(out), tsv_(tsv) {}

  void BeginResultSet(const std::vector<ColumnInfo>& columns) override {
    columns_ = columns;
    rows_.clear();
  }
  void Row(const std::vector<Value>& row) override {
    std::vector<std::string> cells;
    for (const auto& v : row) cells.push_back(engine::FormatForDisplay(v));
    rows_.push_back(std::move(cells));
  }
  void EndResultSet() override {
    if (tsv_) {
      for (size_t i = 0; i < columns_.size(); ++i) out_ << (i ? "\t" : "") << columns_[i].name;
      out_ << "\n";
      for (const auto& r : rows_) {
        for (size_t i = 0; i < r.size(); ++i) out_ << (i ? "\t" : "") << Escape(r[i]);
        out_ << "\n";
      }
      return;
    }
    std::vector<int64_t> widths;
    for (const auto& c : columns_) widths.push_back(engine::CharLength(c.name));
    for (const auto& r : rows_) {
      for (size_t i = 0; i < r.size(); ++i) {
        widths[i] = std::max(widths[i], engine::CharLength(Flatten(r[i])));
      }
    }
    for (size_t i = 0; i < columns_.size(); ++i) {
      out_ << (i ? " " : "") << Pad(columns_[i].name, widths[i]);
    }
    out_ << "\n";
    for (size_t i = 0; i < columns_.size(); ++i) {
      out_ << (i ? " " : "") << std::string(static_cast<size_t>(widths[i]), '-');
    }
    out_ << "\n";
    for (const auto& r : rows_) {
      for (size_t i = 0; i < r.size(); ++i) out_ << (i ? " " : "") << Pad(Flatten(r[i]), widths[i]);
      out_ << "\n";
    }
    out_ << "\n";
  }
  void RowsAffected(int64_t n) override {
    if (tsv_) return;
    out_ << engine::RowsAffectedText(n) << "\n";
  }
  void Message(const std::string& text) override { out_ << text << "\n"; }
  void Error(const SqlError& e) override {
    // Lines count from the start of the batch, as the server reports them.
    out_ << engine::MessageHeading(e.number(), e.severity(), e.state(), e.procedure(), e.line())
         << "\n"
         << e.message() << "\n";
  }

 private:
  static std::string Escape(const std::string& s) {
    std::string r;
    for (char c : s) {
      if (c == '\t')
        r += "\\t";
      else if (c == '\n')
        r += "\\n";
      else if (c == '\r')
        r += "\\r";
      else if (c == '\\')
        r += "\\\\";
      else
        r.push_back(c);
    }
    return r;
  }
  static std::string Flatten(const std::string& s) {
    std::string r;
    for (char c : s) r.push_back(c == '\n' || c == '\r' || c == '\t' ? ' ' : c);
    return r;
  }
  static std::string Pad(const std::string& s, int64_t w) {
    int64_t n = engine::CharLength(s);
    return n >= w ? s : s + std::string(static_cast<size_t>(w - n), ' ');
  }
  std::ostream& out_;
  bool tsv_;
  std::vector<ColumnInfo> columns_;
  std::vector<std::vector<std::string>> rows_;
};

int Usage(const std::string& why) {
  std::cerr << "sqlshell: " << why << "\n"
            << shell::kUsageLines << "(sqlshell --help tells more)\n";
  return 2;
}

// The whole of a script, or nullopt when it cannot be read (a directory, a read error). It is read
// in large blocks, as a script may be tens of megabytes; the size a seek reports is not trusted
// (a directory reports an enormous one).
std::optional<std::string> ReadAll(std::istream& in) {
  std::string text;
  std::string block(size_t{1} << 20, '\0');
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    text.append(block, 0, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string server = "(local)", database = "master", query, data_root, now;
  std::string file, password, new_password, user, login_password;
  std::vector<std::string> inputs;
  bool have_login_password = false;
  bool tsv = false, have_query = false, create = false, access = false, set_password = false;
  bool create_instance = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    if (a == "-S") {
      if (!value(&server)) return Usage("-S needs a server name");
    } else if (a == "-d") {
      if (!value(&database)) return Usage("-d needs a database name");
    } else if (a == "-Q") {
      if (!value(&query)) return Usage("-Q needs a batch");
      have_query = true;
    } else if (a == "-i") {
      std::string f;
      if (!value(&f)) return Usage("-i needs a file");
      inputs.push_back(f);
    } else if (a == "--data-root") {
      if (!value(&data_root)) return Usage("--data-root needs a directory");
    } else if (a == "-U") {
      if (!value(&user)) return Usage("-U needs a login name");
    } else if (a == "-P") {
      if (!value(&login_password)) return Usage("-P needs a password");
      have_login_password = true;
    } else if (a == "--file") {
      if (!value(&file)) return Usage("--file needs a path");
    } else if (a == "--password") {
      if (!value(&password)) return Usage("--password needs a value");
    } else if (a == "--set-password") {
      if (!value(&new_password)) return Usage("--set-password needs a value");
      set_password = true;
    } else if (a == "--create") {
      create = true;
    } else if (a == "--create-instance") {
      create_instance = true;
    } else if (a == "--access") {
      access = true;
    } else if (a == "--tsv") {
      tsv = true;
    } else if (a == "--now") {
      if (!value(&now)) return Usage("--now needs a moment");
    } else if (a == "-?" || a == "-h" || a == "--help") {
      std::cout << shell::kUsageLines << "\n" << shell::kHelp;
      return 0;
    } else {
      return Usage("unknown option '" + a + "'");
    }
  }
  std::filesystem::path root =
      data_root.empty() ? engine::DefaultDataRoot() : std::filesystem::path(data_root);
  std::optional<std::filesystem::path> dir = engine::ResolveServerName(server, root);
  if (!dir && file.empty()) {
    std::cerr << "sqlshell: the server '" << server << "' is not reachable from here\n";
    return 2;
  }
  if (create_instance) {
    if (!file.empty()) return Usage("--create-instance creates a server instance, not a --file");
    try {
      engine::Instance::Create(*dir);
    } catch (const std::exception& e) {
      std::cerr << "sqlshell: cannot create the instance '" << server << "': " << e.what() << "\n";
      return 2;
    }
    if (!have_query && inputs.empty()) return 0;
  }
  std::vector<std::pair<std::string, std::string>> scripts;  // (name, text)
  if (have_query) scripts.emplace_back("-Q", query);
  for (const auto& f : inputs) {
    std::ifstream in(f, std::ios::binary);
    if (!in) {
      std::cerr << "sqlshell: cannot read '" << f << "'\n";
      return 2;
    }
    std::optional<std::string> text = ReadAll(in);
    if (!text) {
      std::cerr << "sqlshell: cannot read '" << f << "'\n";
      return 2;
    }
    scripts.emplace_back(f, std::move(*text));
  }
  if (!user.empty() && !have_login_password) {
    login_password = shell::LoginPassword(std::cin, std::cerr).value_or("");
  }
  if (scripts.empty() && !set_password) {
    // Standard input reads through stdio: a read error (a directory, for one) shows in ferror.
    std::optional<std::string> text = ReadAll(std::cin);
    if (!text || std::ferror(stdin)) {
      std::cerr << "sqlshell: cannot read the standard input\n";
      return 2;
    }
    scripts.emplace_back("-", std::move(*text));
  }
  try {
    std::unique_ptr<engine::Instance> instance;
    std::unique_ptr<engine::Session> owned;
    if (file.empty()) {
      if (!engine::Instance::Exists(*dir)) {
        std::cerr << "sqlshell: the server '" << server << "' does not exist (no instance in '"
                  << dir->string() << "'; sqlshell --create-instance creates one)\n";
        return 2;
      }
      instance = std::make_unique<engine::Instance>(*dir);
      std::optional<engine::Credentials> credentials;
      if (!user.empty()) credentials = engine::Credentials{user, login_password};
      owned = std::make_unique<engine::Session>(*instance, database, server, credentials);
    } else {
      owned = std::make_unique<engine::Session>(
          file, password, access ? engine::Dialect::kAccess : engine::Dialect::kTransactSql,
          create);
    }
    engine::Session& session = *owned;
    if (set_password) session.SetDatabasePassword(new_password);
    if (!now.empty()) {
      engine::Value t =
          engine::ConvertValue(engine::Value::VarChar(now), engine::SqlType::DateTime());
      session.SetClock(t.ticks());
    }
    bool failed = false;
    for (const auto& [name, text] : scripts) {
      for (const auto& b : engine::SplitScript(text)) {
        PrintingSink sink(std::cout, tsv);
        if (!session.Execute(b.text, sink)) failed = true;
        std::cout.flush();
      }
    }
    return failed ? 1 : 0;
  } catch (const SqlError& e) {
    std::cout << engine::MessageHeading(e.number(), e.severity(), e.state(), "", 1) << "\n"
              << e.message() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "sqlshell: " << e.what() << "\n";
    return 1;
  }
}
