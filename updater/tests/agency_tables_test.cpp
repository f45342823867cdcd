// The agency product's table steps against the engine: what they build on an empty database
// (given the three account-holder columns no step adds), what a second run sends, and the data
// rules of the steps that fill, number or key their tables.
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "client/provider_error.h"
#include "test_env.h"
#include "updater/catalogue/lists/lists.h"
#include "updater/catalogue/notation.h"
#include "updater/primitives.h"
#include "updater/upgrade_run.h"

namespace updater {
namespace {

using catalogue::Step;
using testing::UpdaterTest;
using Rows = std::vector<std::vector<std::string>>;

// The table steps alone: the entries of the first agency text, after its product line.
const std::vector<Step>& TableSteps() {
  static const std::vector<Step> steps = [] {
    std::string_view text = catalogue::lists::kAgency;
    text.remove_prefix(text.find("\n1. "));
    std::vector<Step> parsed = catalogue::ParseEntries(text);
    for (Step& s : parsed) s.extra_gauge2_advances = 1;  // the product's "+1 after each step"
    return parsed;
  }();
  return steps;
}

[[maybe_unused]] const Step& StepNo(int n) {
  for (const Step& s : TableSteps()) {
    if (s.number == n) return s;
  }
  throw std::logic_error("no agency table step " + std::to_string(n));
}

std::string Text(const client::Value& v) {
  if (std::holds_alternative<std::monostate>(v)) return "NULL";
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    std::string s = std::to_string(*d);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  }
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return "?";
}

class AgencyTablesTest : public UpdaterTest {
 protected:
  void SetUp() override {
    UpdaterTest::SetUp();
    Open(0);  // Agency
  }

  Rows Query(const std::string& sql) {
    client::QueryResult r = state_->connection.ExecuteQuery(sql, {});
    Rows out;
    for (const auto& row : r.rows) {
      std::vector<std::string> line;
      for (const auto& v : row) line.push_back(Text(v));
      out.push_back(line);
    }
    return out;
  }

  // Account holders as an older version kept them: the three columns step 17 alters or fills
  // and no step adds.
  void OlderAccountHolders() {
    Setup(
        "create table P_TTHESAB (CTH int, NTH nvarchar(100), CG int, NG nvarchar(50), "
        "pursant_yuzda int, [TO] nvarchar(50), ADR nvarchar(100))");
  }

  void RunAll() {
    for (const Step& s : TableSteps()) CarryOutStep(*state_, s);
  }
};

TEST_F(AgencyTablesTest,
       EveryTableStepRunsOnAnEmptyDatabaseAndASecondRunSendsOnlyTheOwnStatements) {
  OlderAccountHolders();
  RunAll();
  // Every table of the list exists with its columns in the order added.
  for (const Step& s : TableSteps()) {
    EXPECT_TRUE(NameInList(s.table, state_->connection.TableList())) << s.table;
  }
  const std::vector<std::string> kar = state_->connection.ColumnList("P_KAR_OMR");
  ASSERT_EQ(kar.size(), 35u);
  EXPECT_EQ(kar[4], "nth");
  for (int y = 1; y <= 30; ++y)
    EXPECT_EQ(kar[4 + static_cast<size_t>(y)], "year" + std::to_string(y));

  // A second run sends no primitive statement but those of P_Sanad_Type, which its own
  // statement drops on every run; the guarded creations find their tables.
  ClearLog();
  RunAll();
  std::set<std::string, std::less<>> own;
  for (const Step& s : TableSteps()) {
    for (const auto& c : s.clauses) {
      if (c.kind == catalogue::Clause::Kind::kStatement) own.insert(c.statement.text);
    }
  }
  std::vector<std::string> primitive;
  for (const auto& s : Logged()) {
    if (!own.contains(s.sql) && s.sql.rfind("select count(*)", 0) != 0) {
      primitive.push_back(s.sql);
    }
  }
  EXPECT_EQ(primitive,
            (std::vector<std::string>{"create table dbo.P_Sanad_Type( Sanad_CD  integer)",
                                      "ALTER TABLE P_Sanad_Type ADD Sanad_DSC nvarchar(150)"}));
  for (const auto& s : Logged()) EXPECT_TRUE(s.ok) << s.sql << ": " << s.error;
}

}  // namespace
}  // namespace updater
