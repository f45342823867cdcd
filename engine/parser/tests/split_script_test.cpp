// SplitScript: GO lines split a script; GO inside comments, strings or other text does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/parser/parser.h"

namespace engine {
namespace {

std::vector<std::string> Texts(std::string_view script) {
  std::vector<std::string> out;
  for (const ScriptBatch& b : SplitScript(script)) out.emplace_back(b.text);
  return out;
}

TEST(SplitScript, SplitsAtGoLinesInAnyCaseWithBlanksAround) {
  EXPECT_EQ(Texts("SELECT 1\nGO\nSELECT 2\n  go  \r\nSELECT 3\r\n\tGo\rSELECT 4"),
            (std::vector<std::string>{"SELECT 1", "SELECT 2", "SELECT 3", "SELECT 4"}));
}

TEST(SplitScript, ReportsTheLineEachBatchStartsOn) {
  auto batches = SplitScript("SELECT 1\r\nGO\r\n\r\nSELECT 2\rGO\rSELECT 3");
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].first_line, 1);
  EXPECT_EQ(batches[1].first_line, 3);
  EXPECT_EQ(batches[1].text, "\r\nSELECT 2");
  EXPECT_EQ(batches[2].first_line, 6);
}

TEST(SplitScript, GoThatIsNotAloneOnItsLineDoesNotSplit) {
  EXPECT_EQ(Texts("SELECT 1 GO\nGOTO x\ngo;\n-- GO\nSELECT 2").size(), 1u);
}

TEST(SplitScript, GoInsideACommentOrStringDoesNotSplit) {
  const std::string in_comment =
      "/* a\nGO\n/* nested\nGO\n*/ still\nGO\n*/\nSELECT 1\nGO\nSELECT 2";
  auto c = Texts(in_comment);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0], "/* a\nGO\n/* nested\nGO\n*/ still\nGO\n*/\nSELECT 1");
  EXPECT_EQ(Texts("PRINT 'a\nGO\nit''s'\nGO\nPRINT [x\nGO\n]").size(), 2u);
  // A '--' comment ends at the line end, so the GO after it splits; quotes inside it do not count.
  EXPECT_EQ(Texts("SELECT 1 -- don't\nGO\nSELECT 2").size(), 2u);
}

TEST(SplitScript, BlankBatchesAreDropped) {
  EXPECT_EQ(Texts("GO\n\nGO\nSELECT 1\nGO\n  \nGO\n"), std::vector<std::string>{"SELECT 1"});
  EXPECT_TRUE(SplitScript("").empty());
}

}  // namespace
}  // namespace engine
