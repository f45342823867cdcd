// Generated join queries run by the engine and by SQLite on the same tables, their rows compared
// as multisets: whatever order the planner reads the tables in and whatever access it picks,
// the rows must be those the query means.
//
// The tables hold small integers with duplicates and NULLs, some with a primary key or an index
// on a join column (index seeks), some without (hashed re-reads), some empty or of one row. Each
// query joins 2 to 8 of them (a table may appear twice under two names) as comma lists of chains
// of INNER, LEFT and RIGHT joins, with the equalities that link the comma items and some filters
// (constants, IS NULL, OR, conditions on the null-supplying side of an outer join) in the WHERE
// clause in shuffled order. The seed is fixed; JOIN_DIFF_QUERIES sets how many queries run.
//
// A second generator writes correlated subqueries over the same tables, most of them linked to
// the outer row by equalities (answered by key from one read of the subquery), some not: scalar
// aggregates (COUNT, SUM, MIN, MAX) and scalar values in the select list, EXISTS, NOT EXISTS, IN
// and NOT IN in the WHERE clause, with filters and joins of their own, over outer rows of one to
// three tables (cross products too, so that a statement reads many outer rows). A scalar value
// whose subquery finds more than one row for some outer row must be error 512 (SQLite takes the
// first row instead: a count tells which case a query is).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/server/server.h"
#include "engine/types/operations.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTables = 8;
constexpr int kValues = 4;  // column values 0..kValues-1, or NULL

struct TableShape {
  int rows;
  bool primary_key;  // id is the primary key (else ids repeat)
  bool index_on_k;
};

// Sizes and indexes chosen so that every access path appears: empty and one-row tables, keyed
// and unkeyed ones.
constexpr int kEmptyTable = 2, kOneRowTable = 3;
const TableShape kShapes[kTables] = {{10, true, false}, {14, false, false}, {0, false, true},
                                     {1, true, false},  {8, false, true},   {14, true, true},
                                     {6, false, false}, {12, true, false}};

class Rng {
 public:
  explicit Rng(uint32_t seed) : gen_(seed) {}
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen_); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <typename T>
  void Shuffle(std::vector<T>* v) {
    std::shuffle(v->begin(), v->end(), gen_);
  }

 private:
  std::mt19937 gen_;
};

// The statements creating and filling the tables, in the dialect both engines take.
std::vector<std::string> SchemaStatements(Rng& rng) {
  std::vector<std::string> out;
  for (int t = 0; t < kTables; ++t) {
    const TableShape& s = kShapes[t];
    std::string name = "t" + std::to_string(t);
    out.push_back("CREATE TABLE " + name + " (id int" + (s.primary_key ? " PRIMARY KEY" : "") +
                  ", k int NULL, v int NULL)");
    if (s.index_on_k) out.push_back("CREATE INDEX ix_" + name + "_k ON " + name + " (k)");
    for (int r = 0; r < s.rows; ++r) {
      auto value = [&]() -> std::string {
        return rng.Chance(10) ? "NULL" : std::to_string(rng.Below(kValues));
      };
      int id = s.primary_key ? r : rng.Below(kValues);
      out.push_back("INSERT INTO " + name + " VALUES (" + std::to_string(id) + ", " + value() +
                    ", " + value() + ")");
    }
  }
  return out;
}

const char* const kColumns[] = {"id", "k", "v"};

// A table for an alias; the empty and the one-row table seldom (they empty most joins).
std::string PickTable(Rng& rng) {
  if (rng.Chance(8)) return "t" + std::to_string(rng.Chance(50) ? kEmptyTable : kOneRowTable);
  int t;
  do {
    t = rng.Below(kTables);
  } while (t == kEmptyTable || t == kOneRowTable);
  return "t" + std::to_string(t);
}

std::string Column(Rng& rng, int alias) {
  return "a" + std::to_string(alias) + "." + kColumns[rng.Below(3)];
}

// A column of a subquery's source `name`.
std::string ColumnOf(Rng& rng, const std::string& name) {
  return name + "." + kColumns[rng.Below(3)];
}

// An equality between a column of `alias` and one of a random alias in [lo, alias).
std::string Link(Rng& rng, int alias, int lo) {
  int other = lo + rng.Below(alias - lo);
  return Column(rng, alias) + " = " + Column(rng, other);
}

// A filter on one alias: a constant comparison, IS [NOT] NULL, or an OR of two.
std::string Filter(Rng& rng, int alias) {
  switch (rng.Below(4)) {
    case 0:
      return Column(rng, alias) + " = " + std::to_string(rng.Below(kValues));
    case 1:
      return Column(rng, alias) + (rng.Chance(50) ? " IS NULL" : " IS NOT NULL");
    case 2:
      return Column(rng, alias) + " > " + std::to_string(rng.Below(kValues));
    default:
      return "(" + Column(rng, alias) + " = " + std::to_string(rng.Below(kValues)) + " OR " +
             Column(rng, alias) + " IS NULL)";
  }
}

// One query: aliases a0..a(n-1) over random tables, in comma items that are chains of joins.
std::string MakeQuery(Rng& rng) {
  const int n = 2 + rng.Below(7);
  std::string from;
  std::vector<std::string> where;
  int alias = 0;
  while (alias < n) {
    const int first = alias;
    if (!from.empty()) from += ", ";
    from += PickTable(rng) + " a" + std::to_string(alias);
    // Link the item to the ones before it (mostly: a small cross product now and then).
    if (first > 0 && (rng.Chance(90) || n > 3)) where.push_back(Link(rng, first, 0));
    ++alias;
    while (alias < n && rng.Chance(65)) {
      static const char* const kJoins[] = {" JOIN ", " INNER JOIN ", " LEFT JOIN ",
                                           " LEFT OUTER JOIN ", " RIGHT JOIN "};
      // RIGHT JOIN only right after the item's first table (its left side is then one table).
      int kind = rng.Below(alias == first + 1 ? 5 : 4);
      std::string on = Link(rng, alias, first);
      if (rng.Chance(15)) on += " AND " + Filter(rng, rng.Chance(50) ? alias : first);
      from += kJoins[kind] + PickTable(rng) + " a" + std::to_string(alias) + " ON " + on;
      ++alias;
    }
  }
  // More links between any two aliases and filters, some on null-supplying sides.
  for (int extra = rng.Below(2); extra > 0; --extra) {
    int a = 1 + rng.Below(n - 1);
    where.push_back(Link(rng, a, 0));
  }
  for (int f = rng.Below(2); f > 0; --f) where.push_back(Filter(rng, rng.Below(n)));
  rng.Shuffle(&where);
  std::string select;
  for (int a = 0; a < n; ++a) {
    for (const char* c : kColumns) {
      select += (select.empty() ? "" : ", ") + ("a" + std::to_string(a) + "." + c);
    }
  }
  std::string q = "SELECT " + select + " FROM " + from;
  for (size_t i = 0; i < where.size(); ++i) q += (i ? " AND " : " WHERE ") + where[i];
  return q;
}

// A filter on a subquery's source.
std::string InnerFilter(Rng& rng, const std::string& name) {
  switch (rng.Below(3)) {
    case 0:
      return ColumnOf(rng, name) + " = " + std::to_string(rng.Below(kValues));
    case 1:
      return ColumnOf(rng, name) + (rng.Chance(50) ? " IS NULL" : " IS NOT NULL");
    default:
      return ColumnOf(rng, name) + " > " + std::to_string(rng.Below(kValues));
  }
}

// A query with correlated subqueries, and when it holds a scalar subquery that may find more
// than one row, a query counting the outer rows for which it does (`many_check`).
struct SubqueryQuery {
  std::string sql, many_check;
};

SubqueryQuery MakeSubqueryQuery(Rng& rng) {
  const int n = 1 + rng.Below(3);
  std::string from;
  std::vector<std::string> where;
  for (int a = 0; a < n; ++a) {
    from += (a ? ", " : "") + PickTable(rng) + " a" + std::to_string(a);
    if (a > 0 && rng.Chance(60)) where.push_back(Link(rng, a, 0));
  }
  if (rng.Chance(30)) where.push_back(Filter(rng, rng.Below(n)));
  // The subquery's FROM and WHERE: a source s (sometimes joined to a second, s2), linked to the
  // outer row mostly by one or two equalities, now and then by an inequality.
  auto body = [&](std::string* sub_from) {
    std::vector<std::string> conds;
    *sub_from = PickTable(rng) + " s";
    const bool joined = rng.Chance(20);
    if (joined) {
      *sub_from += ", " + PickTable(rng) + " s2";
      conds.push_back(ColumnOf(rng, "s2") + " = " + ColumnOf(rng, "s"));
    }
    const std::string op = rng.Chance(10) ? " > " : " = ";
    conds.push_back(ColumnOf(rng, joined && rng.Chance(30) ? "s2" : "s") + op +
                    Column(rng, rng.Below(n)));
    if (rng.Chance(25)) conds.push_back(ColumnOf(rng, "s") + " = " + Column(rng, rng.Below(n)));
    if (rng.Chance(40)) conds.push_back(InnerFilter(rng, joined && rng.Chance(50) ? "s2" : "s"));
    rng.Shuffle(&conds);
    std::string w;
    for (size_t i = 0; i < conds.size(); ++i) w += (i ? " AND " : "") + conds[i];
    return w;
  };
  SubqueryQuery out;
  std::string select;
  for (int a = 0; a < n; ++a) select += (a ? ", " : "") + Column(rng, a);
  const int subqueries = 1 + rng.Below(2);
  bool scalar_value = false;
  for (int k = 0; k < subqueries; ++k) {
    std::string sub_from;
    std::string sub_where = body(&sub_from);
    switch (rng.Below(4)) {
      case 0: {
        static const char* const kAggregates[] = {"COUNT(*)", "COUNT(s.v)", "SUM(s.v)", "MIN(s.k)",
                                                  "MAX(s.id)"};
        select += ", (SELECT " + std::string(kAggregates[rng.Below(5)]) + " FROM " + sub_from +
                  " WHERE " + sub_where + ")";
        break;
      }
      case 1: {
        if (scalar_value) break;  // one a query, so that the count below is of it alone
        scalar_value = true;
        select +=
            ", (SELECT " + ColumnOf(rng, "s") + " FROM " + sub_from + " WHERE " + sub_where + ")";
        out.many_check = "SELECT COUNT(*) FROM (SELECT (SELECT COUNT(*) FROM " + sub_from +
                         " WHERE " + sub_where + ") AS c FROM " + from + "@WHERE@) x WHERE c > 1";
        break;
      }
      case 2:
        where.push_back(std::string(rng.Chance(40) ? "NOT " : "") + "EXISTS (SELECT * FROM " +
                        sub_from + " WHERE " + sub_where + ")");
        break;
      default:
        where.push_back(Column(rng, rng.Below(n)) + (rng.Chance(40) ? " NOT IN " : " IN ") +
                        "(SELECT " + ColumnOf(rng, "s") + " FROM " + sub_from + " WHERE " +
                        sub_where + ")");
        break;
    }
  }
  rng.Shuffle(&where);
  std::string w;
  for (size_t i = 0; i < where.size(); ++i) w += (i ? " AND " : " WHERE ") + where[i];
  out.sql = "SELECT " + select + " FROM " + from + w;
  if (!out.many_check.empty()) out.many_check.replace(out.many_check.find("@WHERE@"), 7, w);
  return out;
}

class Lite {
 public:
  Lite() { sqlite3_open(":memory:", &db_); }
  ~Lite() { sqlite3_close(db_); }
  Lite(const Lite&) = delete;
  Lite& operator=(const Lite&) = delete;

  // The rows of a statement as sorted lines; an error as its message after "error: ".
  std::vector<std::string> Rows(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      return {std::string("error: ") + sqlite3_errmsg(db_)};
    }
    std::vector<std::string> rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      std::string line;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (i) line += "\t";
        const unsigned char* text = sqlite3_column_text(st, i);
        line += text ? reinterpret_cast<const char*>(text) : "NULL";
      }
      rows.push_back(std::move(line));
    }
    if (rc != SQLITE_DONE) rows = {std::string("error: ") + sqlite3_errmsg(db_)};
    sqlite3_finalize(st);
    std::sort(rows.begin(), rows.end());
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

// The rows of the last result set of a batch as sorted lines; errors as their messages.
std::vector<std::string> EngineRows(engine::Session& s, const std::string& sql) {
  engine::CollectingSink sink;
  s.Execute(sql, sink);
  if (!sink.errors.empty()) return {"error: " + sink.errors.back().message()};
  if (sink.result_sets.empty()) return {};
  std::vector<std::string> rows;
  for (const auto& row : sink.result_sets.back().rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      if (i) line += "\t";
      line += engine::FormatForDisplay(row[i]);
    }
    rows.push_back(std::move(line));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

int QueryCount() {
  const char* env = std::getenv("JOIN_DIFF_QUERIES");
  return env ? std::max(1, std::atoi(env)) : 400;
}

// A fresh database "joins" under a temporary data root with the generated tables, in the engine
// and in SQLite; removed at the end.
class TwoEngines {
 public:
  explicit TwoEngines(Rng& rng)
      : root_(fs::temp_directory_path() / ("join-diff-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    instance_.emplace(engine::Instance::Create(root_ / "MSSQLSERVER"));
    {
      engine::Session master(*instance_, "master");
      engine::CollectingSink sink;
      master.Execute("CREATE DATABASE joins", sink);
    }
    session_.emplace(*instance_, "joins");
    for (const std::string& stmt : SchemaStatements(rng)) {
      EXPECT_EQ(lite_.Rows(stmt), std::vector<std::string>{}) << stmt;
      engine::CollectingSink sink;
      session_->Execute(stmt, sink);
      EXPECT_TRUE(sink.errors.empty()) << stmt << ": " << sink.errors.back().message();
    }
  }
  ~TwoEngines() {
    session_.reset();
    instance_.reset();
    fs::remove_all(root_);
  }
  TwoEngines(const TwoEngines&) = delete;
  TwoEngines& operator=(const TwoEngines&) = delete;

  engine::Session& session() { return *session_; }
  Lite& lite() { return lite_; }

 private:
  fs::path root_;
  std::optional<engine::Instance> instance_;
  std::optional<engine::Session> session_;
  Lite lite_;
};

TEST(JoinDifferential, GeneratedJoinsGiveSQLitesRows) {
  fs::path root = fs::temp_directory_path() / ("join-diff-" + std::to_string(::getpid()));
  fs::remove_all(root);
  {
    engine::Instance instance = engine::Instance::Create(root / "MSSQLSERVER");
    {
      engine::Session master(instance, "master");
      engine::CollectingSink sink;
      ASSERT_TRUE(master.Execute("CREATE DATABASE joins", sink));
    }
    engine::Session session(instance, "joins");
    Lite lite;
    Rng rng(20261215);
    for (const std::string& stmt : SchemaStatements(rng)) {
      ASSERT_EQ(lite.Rows(stmt), std::vector<std::string>{}) << stmt;
      engine::CollectingSink sink;
      session.Execute(stmt, sink);
      ASSERT_TRUE(sink.errors.empty()) << stmt << ": " << sink.errors.back().message();
    }
    const int count = QueryCount();
    int nonempty = 0;
    for (int i = 0; i < count; ++i) {
      std::string q = MakeQuery(rng);
      std::vector<std::string> want = lite.Rows(q);
      ASSERT_TRUE(want.empty() || want[0].rfind("error: ", 0) != 0) << q << "\n" << want[0];
      EXPECT_EQ(EngineRows(session, q), want) << "query " << i << ": " << q;
      nonempty += want.empty() ? 0 : 1;
    }
    // The generator must produce queries with rows, or the comparison proves little.
    EXPECT_GT(nonempty, count / 3);
  }
  fs::remove_all(root);
}

TEST(JoinDifferential, GeneratedCorrelatedSubqueriesGiveSQLitesRows) {
  Rng rng(20261217);
  TwoEngines both(rng);
  const int count = QueryCount();
  int nonempty = 0, many = 0;
  for (int i = 0; i < count; ++i) {
    SubqueryQuery q = MakeSubqueryQuery(rng);
    std::vector<std::string> want = both.lite().Rows(q.sql);
    ASSERT_TRUE(want.empty() || want[0].rfind("error: ", 0) != 0) << q.sql << "\n" << want[0];
    if (!q.many_check.empty() && both.lite().Rows(q.many_check) != std::vector<std::string>{"0"}) {
      want = {
          "error: Subquery returned more than 1 value. This is not permitted when the subquery "
          "follows =, !=, <, <= , >, >= or when the subquery is used as an expression."};
      ++many;
    }
    EXPECT_EQ(EngineRows(both.session(), q.sql), want) << "query " << i << ": " << q.sql;
    nonempty += want.empty() ? 0 : 1;
  }
  EXPECT_GT(nonempty, count / 3);
  EXPECT_GT(many, 0);  // the 512 case comes up
}

}  // namespace
