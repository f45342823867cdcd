#include "updater/cli/run_cli.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/server/server.h"
#include "updater/cli/text_progress.h"
#include "updater/tests/start_without_arguments.h"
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
    engine::Instance(root_ / "data" / "MSSQLSERVER").CreateDatabase("Gemma");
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
            "Cannot open database \"Folio\" requested by the login. The login failed.\n");
}

TEST_F(CliTest, SettingsFileSecretsNeverReachTheOutput) {
  fs::path conf = root_ / "my.conf";
  std::ofstream(conf) << "hosted.password = Hx7qzzP0a9\nhosted.user = net_user\n"
                      << "access.password = 0123456789\n";
  EXPECT_EQ(Run(Local({"--config", conf.string(), "--product", "1"})), kRunFailed);
  EXPECT_EQ(err_.str(),
            "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied.\n");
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
}

}  // namespace
}  // namespace updater::cli
