#include "updater/cli/run_cli.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/server/server.h"
#include "updater/catalogue/catalogue.h"
#include "updater/cli/arguments.h"
#include "updater/cli/text_progress.h"
#include "updater/tests/start_without_arguments.h"
#include "updater/tests/test_env.h"
#include "updater/upgrade_run.h"

namespace updater::cli {
namespace {

namespace fs = std::filesystem;

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("cli_test_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
    engine::Instance::Create(root_ / "data" / "MSSQLSERVER").CreateDatabase("Gemma");
  }
  void TearDown() override { fs::remove_all(root_); }

  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return RunCli(args, root_ / "bin", out_, err_, false);
  }
  // The arguments that reach this machine's default instance in the test's data root.
  std::vector<std::string> Local(std::vector<std::string> more) {
    std::vector<std::string> args = {"--sql-version", "2000", "--data-root",
                                     (root_ / "data").string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  fs::path root_;
  std::ostringstream out_, err_;
};

TEST_F(CliTest, BadArgumentsAreRefusedWithStatus2) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--frobnicate"},
      {"--product", "Nope"},
      {"--product", "7"},
      {"--product"},
      {"--kind", "mysql"},
      {"--kind", "access"},
      {"--sql-version", "2019"},
      {"--config", (root_ / "missing.conf").string()},
      {"--check", "--dry-run"},
      {"--dry-run", "--statement-log", (root_ / "s.jsonl").string()},
      {"--backup-dir"},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(Run(args), kBadArguments) << (args.empty() ? "" : args[0]);
    EXPECT_FALSE(err_.str().empty());
    EXPECT_TRUE(out_.str().empty());
  }
}

TEST_F(CliTest, OutcomesMapToTheirStatus) {
  EXPECT_EQ(Run(Local({"--product", "gemma", "--statement-log", (root_ / "s.jsonl").string()})),
            kDone);
  // The completion message spelled out, so a changed letter in the program's text is seen.
  EXPECT_EQ(out_.str(), "عمليات ارتقاء با موفقيت پايان پذيرفت\n");
  EXPECT_TRUE(fs::exists(root_ / "s.jsonl"));

  EXPECT_EQ(Run(Local({"--product", "3", "--kind", "oracle"})), kAbandoned);
  EXPECT_TRUE(out_.str().empty());
  EXPECT_TRUE(err_.str().empty());

  EXPECT_EQ(Run(Local({"--product", "Folio"})), kRunFailed);
  EXPECT_EQ(err_.str(),
            "Cannot open database \"Folio\" requested by the login. The login failed.\n"
            "schemaup: tried the database \"Folio\" on this computer's default instance (SQL 2000 "
            "and 2012 name no instance); --sql-version 2005 or 2008 chooses the instance named in "
            "ServerName.txt beside schemaup, else this computer's SQLEXPRESS instance\n");
}

// --check and --dry-run on an empty Touchpos database write nothing; the check exits 1 listing
// the missing tables step by step, and 0 once the real run has brought the database up.
TEST_F(CliTest, CheckAndDryRunWriteNothingAndTheCheckExits0OnlyWhenCurrent) {
  engine::Instance::Create(root_ / "data" / "MSSQLSERVER").CreateDatabase("Touchpos");
  const auto bytes = [&] { return updater::testing::DatabaseBytes(root_ / "data"); };
  const auto before = bytes();
  EXPECT_EQ(Run(Local({"--product", "Touchpos", "--check"})), kRunFailed) << err_.str();
  EXPECT_EQ(out_.str().rfind("Touchpos: the database differs from the current version:\n", 0), 0u)
      << out_.str();
  EXPECT_NE(out_.str().find("\nstep 1 "), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find(": create table dbo."), std::string::npos) << out_.str();
  EXPECT_EQ(Run(Local({"--product", "Touchpos", "--dry-run"})), kDone) << err_.str();
  EXPECT_EQ(out_.str().rfind("step 1 ", 0), 0u) << out_.str();
  EXPECT_EQ(out_.str().find("عمليات"), std::string::npos);  // no completion message
  EXPECT_TRUE(bytes() == before);

  EXPECT_EQ(Run(Local({"--product", "Touchpos", "--quiet"})), kDone) << err_.str();
  EXPECT_EQ(Run(Local({"--product", "Touchpos", "--check"})), kDone) << out_.str();
  EXPECT_EQ(out_.str().rfind("Touchpos: the database is current\n", 0), 0u) << out_.str();
}

// A check that cannot read the database says so with a status of its own, never "not current".
TEST_F(CliTest, CheckOfADatabaseItCannotReachExits4) {
  engine::Instance::Create(root_ / "data" / "MSSQLSERVER");  // no Touchpos database in it
  EXPECT_EQ(Run(Local({"--product", "Touchpos", "--check"})), kNotRead) << err_.str();
  EXPECT_EQ(out_.str().find("the database"), std::string::npos) << out_.str();
  EXPECT_NE(err_.str().find("Touchpos"), std::string::npos) << err_.str();
  EXPECT_EQ(Run(Local({"--product", "Touchpos", "--dry-run"})), kNotRead) << err_.str();
}

TEST_F(CliTest, SettingsFileSecretsNeverReachTheOutput) {
  fs::path conf = root_ / "my.conf";
  std::ofstream(conf) << "hosted.password = Hx7qzzP0a9\nhosted.user = net_user\n"
                      << "access.password = 0123456789\n";
  EXPECT_EQ(Run(Local({"--config", conf.string(), "--product", "1"})), kRunFailed);
  EXPECT_EQ(err_.str(),
            "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied.\n"
            "schemaup: tried the database \"network2\" on the server \"192.0.2.10\", the hosted "
            "server of the settings file (hosted.server); --local chooses this computer's default "
            "instance\n");
  EXPECT_EQ(Run(Local({"--config", conf.string(), "--kind", "access", "--access-file",
                       (root_ / "none.mdb").string()})),
            kRunFailed);
  for (const std::string& text : {out_.str(), err_.str()}) {
    EXPECT_EQ(text.find("Hx7qzzP0a9"), std::string::npos);
    EXPECT_EQ(text.find("net_user"), std::string::npos);
    EXPECT_EQ(text.find("0123456789"), std::string::npos);
  }
  std::ofstream(conf) << "hosted.pasword = Hx7qzzP0a9\n";
  EXPECT_EQ(Run(Local({"--config", conf.string()})), kBadArguments);
  EXPECT_EQ(err_.str().find("Hx7qzzP0a9"), std::string::npos) << err_.str();
}

// The settings file chooses the backend: with SQL Server through ODBC, a server the engine does not
// serve goes to the named ODBC driver (here one that is not installed, so the text names it);
// a server the settings give to the engine stays with it.
TEST_F(CliTest, SettingsFileChoosesTheOdbcBackendForOtherServers) {
  fs::path conf = root_ / "odbc.conf";
  std::ofstream(conf) << "sqlserver.backend = odbc\nsqlserver.odbc_driver = NoSuchDriver 9\n"
                      << "hosted.password = Hx7qzzP0a9\nlocal_instance.ourbox = MSSQLSERVER\n";
  EXPECT_EQ(Run(Local({"--config", conf.string(), "--product", "1"})), kRunFailed);
  EXPECT_NE(err_.str().find("\"NoSuchDriver 9\""), std::string::npos) << err_.str();
  EXPECT_EQ(err_.str().find("Hx7qzzP0a9"), std::string::npos) << err_.str();
  // Gemma on the server ServerName.txt names, which the settings give to the engine: the run
  // completes.
  std::ofstream(root_ / "bin" / "ServerName.txt") << "ourbox\r\n";
  EXPECT_EQ(Run({"--sql-version", "2008", "--data-root", (root_ / "data").string(), "--config",
                 conf.string(), "--product", "3"}),
            kDone)
      << err_.str();
}

// A connection that cannot be opened: the server's text stays as it is, and a line below says
// which database on which server was tried and how the defaults chose it.
TEST_F(CliTest, AFailedConnectionSaysWhichServerWasTriedAndHowToChooseAnother) {
  const std::string data = (root_ / "data").string();
  const std::string host = LocalComputerName();
  struct Case {
    std::vector<std::string> args;
    const char* server_name_txt;  // nullptr: none beside the program
    std::string hint;
  };
  const std::vector<Case> cases = {
      {{"--data-root", data, "--product", "Folio"},
       nullptr,
       "schemaup: tried the database \"Folio\" on the server \"" + host +
           "\\SQLEXPRESS\", this computer's SQLEXPRESS instance, which SQL 2005 and 2008 (the "
           "default) use when no ServerName.txt beside schemaup names another; --sql-version 2000 "
           "chooses this computer's default instance"},
      {{"--data-root", data, "--product", "Folio", "--sql-version", "2005"},
       "farbox\\ACCOUNTS\r\n",
       "schemaup: tried the database \"Folio\" on the server \"farbox\\ACCOUNTS\", named in "
       "ServerName.txt beside schemaup; --sql-version 2000 chooses this computer's default "
       "instance"},
      {Local({"--product", "Network2", "--local"}), nullptr,
       "schemaup: tried the database \"network2\" on this computer's default instance"},
      {Local({"--web"}), nullptr,
       "schemaup: tried the database \"Agency\" on the server \"192.0.2.20\", the web server of "
       "the settings file (web.server); without --web this computer's server is used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint);
    fs::remove(root_ / "bin" / "ServerName.txt");
    if (c.server_name_txt) std::ofstream(root_ / "bin" / "ServerName.txt") << c.server_name_txt;
    EXPECT_EQ(Run(c.args), kRunFailed);
    const std::string err = err_.str();
    ASSERT_TRUE(err.ends_with("\n" + c.hint + "\n")) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << "the server's text, then the hint";
  }
}

TEST_F(CliTest, HelpListsEveryOptionOnTheOutputAndExits0) {
  for (const char* ask : {"--help", "-?", "-h"}) {
    EXPECT_EQ(Run({"--product", "Folio", ask}), kDone) << ask;
    EXPECT_TRUE(err_.str().empty());
    const std::string help = out_.str();
    EXPECT_TRUE(help.starts_with(kUsage));
    const std::string usage = kUsage;
    for (size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 2)) {
      std::string option = usage.substr(at, usage.find_first_of(" ]|", at) - at);
      EXPECT_NE(help.find("  " + option + " "), std::string::npos) << option << " not explained";
    }
    EXPECT_NE(help.find("appends to an existing"), std::string::npos);
    EXPECT_NE(help.find("Exit status: 0 done, 1"), std::string::npos);
  }
}

// The backup before the first step: on by default into data/AutoBackups beside schemaup, or into
// --backup-dir; --no-backup sends no BACKUP at all. The log holds what was sent, in order.
TEST_F(CliTest, BackupBeforeTheFirstStepAndItsOptions) {
  const fs::path log = root_ / "s.jsonl";
  const fs::path other = root_ / "elsewhere";
  struct Case {
    std::vector<std::string> extra;
    fs::path folder;  // empty: no backup expected
  };
  const Case cases[] = {{{}, root_ / "bin" / "data" / "AutoBackups"},
                        {{"--backup-dir", other.string()}, other},
                        {{"--no-backup"}, {}}};
  for (const Case& c : cases) {
    fs::remove(log);
    fs::remove_all(root_ / "bin" / "data");
    fs::remove_all(other);
    std::vector<std::string> args = {"--product", "Gemma", "--statement-log", log.string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    ASSERT_EQ(Run(Local(args)), kDone) << err_.str();
    std::ostringstream read;
    read << std::ifstream(log).rdbuf();
    const std::string text = read.str();
    if (c.folder.empty()) {
      EXPECT_EQ(text.find("BACKUP"), std::string::npos) << text;
      EXPECT_FALSE(fs::exists(root_ / "bin" / "data" / "AutoBackups"));
      continue;
    }
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(c.folder)) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].filename().string().starts_with("Gemma_Gemma_")) << files[0];
    size_t backup =
        text.find("BACKUP DATABASE [Gemma] TO DISK = '" + files[0].string() + "' WITH INIT");
    size_t verify = text.find("RESTORE VERIFYONLY FROM DISK = '" + files[0].string() + "'");
    EXPECT_NE(backup, std::string::npos) << text;
    EXPECT_NE(verify, std::string::npos) << text;
    EXPECT_LT(backup, verify);
  }
}

// Off a terminal every step prints its line, also when the steps gauge cannot move: in an empty
// database its maximum (the tables found at the start) is 0.
TEST_F(CliTest, OffATerminalEveryStepOfAnEmptyDatabasePrintsALine) {
  engine::Instance(root_ / "data" / "MSSQLSERVER").CreateDatabase("Touchpos");
  ASSERT_EQ(Run(Local({"--product", "Touchpos"})), kDone) << err_.str();
  const catalogue::ProductList* list = catalogue::ListFor("Touchpos");
  ASSERT_NE(list, nullptr);
  std::istringstream out(out_.str());
  std::vector<std::string> lines;
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), list->steps.size() + 1) << out_.str();
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].starts_with("steps [")) << lines[i];
  }
  EXPECT_EQ(lines.back(), kCompletionMessage);
}

// The hosted internet-service string logs in as its SQL login, on a hosted server that the
// settings map to a local instance: the right password runs, a wrong one or an unknown login
// fails with the server's 18456 text, and no password reaches the output.
TEST_F(CliTest, TheHostedStringLogsInAsItsSqlLogin) {
  engine::Instance hosted = engine::Instance::Create(root_ / "data" / "HOSTED");
  hosted.CreateDatabase("network2");
  hosted.CreateLogin("net_user", "Hx7qzzP0a9");
  struct Case {
    const char* user;
    const char* password;
    int status;
    std::string error;
  };
  const Case cases[] = {
      {"net_user", "Wr0ngPass", kRunFailed, "Login failed for user 'net_user'.\n"},
      {"nobody", "Hx7qzzP0a9", kRunFailed, "Login failed for user 'nobody'.\n"},
      {"NET_USER", "Hx7qzzP0a9", kDone, ""},
  };
  fs::path conf = root_ / "hosted.conf";
  for (const Case& c : cases) {
    std::ofstream(conf) << "hosted.server = 192.0.2.10\nlocal_instance.192.0.2.10 = HOSTED\n"
                        << "hosted.user = " << c.user << "\nhosted.password = " << c.password
                        << "\n";
    EXPECT_EQ(Run(Local({"--config", conf.string(), "--product", "1", "--quiet"})), c.status)
        << c.user << " " << err_.str();
    if (c.error.empty()) {
      EXPECT_EQ(err_.str(), "");
    } else {
      // The server's text, then the line naming the server that was tried.
      EXPECT_TRUE(err_.str().starts_with(c.error)) << err_.str();
      EXPECT_NE(err_.str().find("\nschemaup: tried the database \"network2\" on the server "
                                "\"192.0.2.10\""),
                std::string::npos)
          << err_.str();
    }
    for (const std::string& text : {out_.str(), err_.str()}) {
      EXPECT_EQ(text.find(c.password), std::string::npos) << text;
    }
  }
}

// Values from ServerName.txt and the Access file's path add no attribute to the connection
// string: an instance line that would is refused naming the file, and a path holding ';' and
// pairs names a file of that name, which does not exist. Neither touches another database.
TEST_F(CliTest, NoFileValueAddsAttributesToTheConnectionString) {
  engine::Instance instance(root_ / "data" / "MSSQLSERVER");
  instance.CreateDatabase("Treasury");
  instance.CreateDatabase("Bistro");
  fs::path log = root_ / "s.jsonl";
  fs::path server_file = root_ / "bin" / "ServerName.txt";
  std::ofstream(server_file) << "(local);Initial Catalog=Treasury\r\n";
  EXPECT_EQ(Run({"--product", "Gemma", "--sql-version", "2008", "--data-root",
                 (root_ / "data").string(), "--statement-log", log.string()}),
            kRunFailed);
  EXPECT_NE(err_.str().find(server_file.string()), std::string::npos) << err_.str();
  fs::remove(server_file);

  std::string file = (root_ / "acc.mdb").string() +
                     ";Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=Bistro";
  EXPECT_EQ(Run(Local({"--product", "Touchpos", "--kind", "access", "--access-file", file,
                       "--statement-log", log.string()})),
            kRunFailed);
  EXPECT_EQ(err_.str(), "Could not find file '" + file + "'.\n");

  std::error_code ec;
  EXPECT_EQ(fs::file_size(log, ec), 0u) << "no statement was sent";
  EXPECT_EQ(engine::Session(instance, "Treasury").TableList(), std::vector<std::string>{});
  EXPECT_EQ(engine::Session(instance, "Bistro").TableList(), std::vector<std::string>{});
}

// Feeds the port what one step of a run tells it.
void OneStep(Progress& p) {
  Gauge steps, columns;
  steps.SetMaximum(4);
  p.GaugeChanged(GaugeId::kSteps, steps);
  p.TableLabel("P_Kala");
  columns.SetMaximum(2);
  p.GaugeChanged(GaugeId::kColumns, columns);
  p.FieldLabel("NKala");
  columns.Advance();
  p.GaugeChanged(GaugeId::kColumns, columns);
  steps.Advance();
  p.GaugeChanged(GaugeId::kSteps, steps);
  p.StepEnded();
  p.RunCompleted(kCompletionMessage);
}

TEST(TextProgressTest, PlainLinesOffATerminalBarsRedrawnOnOne) {
  const std::string done = std::string(kCompletionMessage) + "\n";
  std::ostringstream plain, terminal, quiet;
  TextProgress plain_port(plain, false, false), terminal_port(terminal, true, false),
      quiet_port(quiet, true, true);
  OneStep(plain_port);
  OneStep(terminal_port);
  OneStep(quiet_port);
  EXPECT_EQ(plain.str(),
            "steps [#####---------------]  25%  columns [##########----------]  50%  "
            "P_Kala / NKala\n" +
                done);
  const std::string t = terminal.str();
  EXPECT_TRUE(
      t.ends_with("\rsteps [#####---------------]  25%  columns [##########----------]  "
                  "50%  P_Kala / NKala\x1b[K\n" +
                  done))
      << t;
  EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 2) << "redrawn in place, not line by line";
  EXPECT_EQ(quiet.str(), done);
}

TEST(SchemaupBinaryTest, WithoutArgumentsOrWithAnUnknownOptionExitsWith2) {
  // Without arguments the program opens its window, which needs a display: with none it says so
  // (built without windows, it says that).
  const testing_programs::Outcome bare = testing_programs::StartWithoutDisplay(SCHEMAUP_BINARY, "");
  EXPECT_EQ(bare.exit_status, 2);
  EXPECT_EQ(bare.error_text, testing_programs::NoWindowText("schemaup"));
  const testing_programs::Outcome unknown =
      testing_programs::StartWithoutDisplay(SCHEMAUP_BINARY, " --no-such-option");
  EXPECT_EQ(unknown.exit_status, 2);
  EXPECT_NE(unknown.error_text, testing_programs::NoWindowText("schemaup"));
  for (const char* args : {" --help", " -?"}) {
    int status = std::system(
        (std::string(SCHEMAUP_BINARY) + args + " 2>/dev/null | grep -q '^usage: schemaup'")
            .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << args;
    status = std::system((std::string(SCHEMAUP_BINARY) + args + " >/dev/null 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << args;
  }
}

}  // namespace
}  // namespace updater::cli
