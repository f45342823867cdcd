// Each product's real list run against the engine on an empty database: every column ends with
// the type its list gives it (the last alter of a column winning), every statement the server
// accepted; then a second run that adds nothing while both gauges still move.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/common/ascii.h"
#include "test_env.h"
#include "updater/catalogue/catalogue.h"
#include "updater/primitives.h"
#include "updater/upgrade_run.h"

namespace updater {
namespace {

using catalogue::Clause;
using testing::UpdaterTest;

// "nvarchar(50) NOT NULL" -> "nvarchar(50)"; "integer PRIMARY KEY" -> "int"; "MONEY" -> "money",
// the way INFORMATION_SCHEMA names the type and its length.
std::string TypeOf(const std::string& type_text) {
  std::string t = engine::LowerAscii(type_text);
  const size_t end = t.find_first_of(" ");
  t = t.substr(0, end);
  if (t == "integer") t = "int";
  return t;
}

struct Product {
  int item;
  const char* key;
};

class ProductsTest : public UpdaterTest, public ::testing::WithParamInterface<Product> {
 protected:
  RunOutcome Run() {
    state_->selection.product_item = GetParam().item;
    state_->selection.local = true;  // Network2: this machine's default instance
    return RunUpgrade(*state_, dialog_, [](std::string_view k) { return catalogue::ListFor(k); });
  }

  // table -> column -> type as INFORMATION_SCHEMA gives it ("nvarchar(50)", "money", ...).
  std::map<std::string, std::map<std::string, std::string>> Columns() {
    client::QueryResult r = state_->connection.ExecuteQuery(
        "select TABLE_NAME, COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH "
        "from INFORMATION_SCHEMA.COLUMNS",
        {});
    std::map<std::string, std::map<std::string, std::string>> out;
    for (const auto& row : r.rows) {
      std::string type = std::get<std::string>(row[2]);
      if (const auto* n = std::get_if<int64_t>(&row[3])) {
        type += "(" + (*n == -1 ? std::string("max") : std::to_string(*n)) + ")";
      }
      out[engine::LowerAscii(std::get<std::string>(row[0]))]
         [engine::LowerAscii(std::get<std::string>(row[1]))] = type;
    }
    return out;
  }
};

TEST_P(ProductsTest, EmptyDatabaseGetsEveryColumnWithItsTypeAndASecondRunAddsNothing) {
  const catalogue::ProductList* list = catalogue::ListFor(GetParam().key);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(Run(), RunOutcome::kCompleted);
  for (const auto& s : Logged()) EXPECT_TRUE(s.ok) << s.sql << ": " << s.error;

  // What the list says each column ends as: its first creation or add, then any later alter.
  std::map<std::string, std::map<std::string, std::string>> want;
  for (const auto& step : list->steps) {
    for (const Clause& c : step.clauses) {
      const std::string table = engine::LowerAscii(step.table),
                        column = engine::LowerAscii(ProbeName(c.column));
      if (c.kind == Clause::Kind::kCreate || c.kind == Clause::Kind::kAdd) {
        want[table].emplace(column, TypeOf(c.type));
      } else if (c.kind == Clause::Kind::kAlter) {
        want[table][column] = TypeOf(c.type);
      }
    }
  }
  const auto have = Columns();
  for (const auto& [table, columns] : want) {
    ASSERT_TRUE(have.count(table)) << table;
    EXPECT_EQ(have.at(table).size(), columns.size()) << table;
    for (const auto& [column, type] : columns) {
      ASSERT_TRUE(have.at(table).count(column)) << table << "." << column;
      std::string got = have.at(table).at(column);
      // The long types (image, text, ntext) are written without a length.
      if (type.find('(') == std::string::npos) got = got.substr(0, got.find('('));
      EXPECT_EQ(got, type) << table << "." << column;
    }
  }
  const int steps_gauge = state_->gauge(GaugeId::kSteps).progress();

  // Second run: no table is created and no column added (but for the table the list drops
  // first and so makes again); the gauges move as before.
  ClearLog();
  progress_ = {};
  ASSERT_EQ(Run(), RunOutcome::kCompleted);
  for (const auto& s : Logged()) {
    if (engine::LowerAscii(s.table) == engine::LowerAscii(list->drop_table_first)) continue;
    EXPECT_EQ(s.sql.find("create table"), std::string::npos) << s.sql;
    EXPECT_EQ(s.sql.find(" ADD "), std::string::npos) << s.sql;
  }
  EXPECT_GE(state_->gauge(GaugeId::kSteps).progress(), steps_gauge);
  int advances = 0;
  for (const auto& step : list->steps) advances += step.advances_gauge1 ? 1 : 0;
  EXPECT_EQ(state_->gauge(GaugeId::kSteps).progress(),
            std::min(advances, state_->gauge(GaugeId::kSteps).maximum()));
  // Gauge2 moved in every step that counts its table.
  std::set<int> maxima;
  for (const auto& g : progress_.gauges) {
    if (g.id == GaugeId::kColumns) maxima.insert(g.maximum);
  }
  EXPECT_GT(maxima.size(), 1u);
  EXPECT_EQ(Columns(), have);
}

INSTANTIATE_TEST_SUITE_P(All, ProductsTest,
                         ::testing::Values(Product{6, "Touchpos"}, Product{4, "Bistro"},
                                           Product{5, "Treasury"}, Product{2, "Folio"},
                                           Product{1, "Network2"}),
                         [](const auto& p) { return std::string(p.param.key); });

}  // namespace
}  // namespace updater
