#include "updater/statement_log.h"

#include <gtest/gtest.h>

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

TEST(StatementLogTest, OneObjectPerLineWithNullsOutsideAStepAndOnSuccess) {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("statement_log_test_" + std::to_string(getpid()) + ".jsonl");
  std::filesystem::remove(path);
  {
    StatementLog log(path);
    log.Write({"Network2", std::nullopt, "LOGIN", "drop table LOGIN", true, {}});
    log.Write({"Bistro", 11, "Setting", "alter table Setting\r\n", false, "Invalid 'x'."});
  }
  std::ifstream in(path);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_NE(first.find(R"("product":"Network2","step":null,"table":"LOGIN",)"
                       R"("sql":"drop table LOGIN","ok":true,"error":null})"),
            std::string::npos)
      << first;
  EXPECT_EQ(first.rfind("{\"time\":\"", 0), 0u);
  EXPECT_NE(second.find(R"("step":11,"table":"Setting","sql":"alter table Setting\r\n",)"
                        R"("ok":false,"error":"Invalid 'x'."})"),
            std::string::npos)
      << second;
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace updater
