#include "updater/statement_log.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_env.h"

namespace updater {
namespace {

TEST(JsonStringTest, EscapesControlsKeepsUtf8ReplacesBrokenBytes) {
  struct Case {
    std::string text, json;
  };
  const Case cases[] = {
      {" CREATE FUNCTION [dbo].[F] ()\r\treturn \"x\" \\ end\n",
       R"(" CREATE FUNCTION [dbo].[F] ()\r\treturn \"x\" \\ end\n")"},
      {"VALUES (1,'مديري سيستم',:p1)", "\"VALUES (1,'مديري سيستم',:p1)\""},
      {std::string("a\x01\x1f\x7f", 4), "\"a\\u0001\\u001f\x7f\""},
      {"bad \xC0\xAF \xFF end \xD9", "\"bad \\ufffd\\ufffd \\ufffd end \\ufffd\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json);
}

TEST(StatementLogTest, StatementLineThenOutcomeLineWithNullsOutsideAStepAndOnSuccess) {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("statement_log_test_" + std::to_string(getpid()) + ".jsonl");
  std::filesystem::remove(path);
  {
    StatementLog log(path);
    log.Sent({"Network2", std::nullopt, "LOGIN", "drop table LOGIN"});
    log.Outcome(true);
    log.Sent({"Bistro", 11, "Setting", "alter table Setting\r\n"});
    log.Outcome(false, "Invalid 'x'.");
  }
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("{\"time\":\"", 0), 0u) << line;
  EXPECT_NE(lines[0].find(R"(,"product":"Network2","step":null,"table":"LOGIN",)"
                          R"("sql":"drop table LOGIN"})"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find(R"(,"ok":true,"error":null})"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(R"("step":11,"table":"Setting","sql":"alter table Setting\r\n"})"),
            std::string::npos)
      << lines[2];
  EXPECT_NE(lines[3].find(R"(,"ok":false,"error":"Invalid 'x'."})"), std::string::npos) << lines[3];
  std::filesystem::remove(path);
}

// A process killed right after Sent leaves the statement's whole line in the log, with no outcome,
// in a file only its owner can read (whatever the umask).
TEST(StatementLogTest, KilledAfterSentLeavesTheWholeStatementLine) {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("statement_log_kill_" + std::to_string(getpid()) + ".jsonl");
  std::filesystem::remove(path);
  mode_t old_mask = ::umask(0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    StatementLog log(path);
    log.Sent({"Bistro", 3, "Setting", std::string(100000, 'x')});
    ::kill(::getpid(), SIGKILL);
  }
  ::umask(old_mask);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::vector<testing::LoggedStatement> log = testing::ReadLog(path);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].sql, std::string(100000, 'x'));
  EXPECT_FALSE(log[0].answered);
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace updater
