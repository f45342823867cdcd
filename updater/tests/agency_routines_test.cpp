// The agency product's functions and triggers, created by their own steps on the engine and
// called as the product's application and its views call them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/provider_error.h"
#include "test_env.h"
#include "updater/catalogue/lists/lists.h"
#include "updater/catalogue/notation.h"
#include "updater/upgrade_run.h"

namespace updater {
namespace {

using catalogue::Clause;
using catalogue::OwnStatement;
using catalogue::Step;
using client::QueryResult;
using client::Value;
using testing::UpdaterTest;

const std::vector<Step>& Routines() {
  static const std::vector<Step> steps = catalogue::ParseEntries(catalogue::lists::kAgencyRoutines);
  return steps;
}

const Step& RoutineStep(int number) {
  for (const Step& s : Routines()) {
    if (s.number == number) return s;
  }
  throw std::logic_error("no routine step " + std::to_string(number));
}

// The texts a step sends, in order.
std::vector<std::string> Statements(const Step& step) {
  std::vector<std::string> out;
  for (const Clause& c : step.clauses) {
    if (c.kind == Clause::Kind::kStatement) out.push_back(c.statement.text);
  }
  return out;
}

std::string Show(const Value& v) {
  if (std::holds_alternative<std::monostate>(v)) return "NULL";
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return std::to_string(*d);
  return std::get<std::string>(v);
}

class AgencyRoutinesTest : public UpdaterTest {
 protected:
  void SetUp() override {
    UpdaterTest::SetUp();
    Open(0);  // Agency
  }

  void Carry(int number) { CarryOutStep(*state_, RoutineStep(number)); }

  QueryResult Query(const std::string& sql) { return state_->connection.ExecuteQuery(sql); }

  // The single value of a one-row, one-column query, shown as text ("NULL" for NULL).
  std::string Scalar(const std::string& sql) {
    QueryResult r = Query(sql);
    if (r.rows.size() != 1 || r.rows[0].size() != 1) {
      ADD_FAILURE() << "not one value: " << sql;
      return "";
    }
    return Show(r.rows[0][0]);
  }

  // Every row of a query, its values shown as text and joined by '|'.
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> out;
    for (const auto& row : Query(sql).rows) {
      std::string line;
      for (size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + Show(row[i]);
      out.push_back(line);
    }
    return out;
  }
};

// --- The steps as the list holds them ------------------------------------------------------

// Each step sends its drop guard, then the creation text, through the command object, and moves
// the gauges as its kind does: the ten-part steps reset Gauge2 to 10 first and fill it at the end,
// advancing Gauge1; the others touch neither gauge.
TEST_F(AgencyRoutinesTest, EachStepSendsItsGuardThenItsCreationTextAndMovesItsGauges) {
  const struct {
    int number;
    const char* object;
    const char* guard;
    bool ten_part;
  } steps[] = {
      {37, "Fn_Miladi2shamsi",
       "IF OBJECT_ID('DBO.Fn_Miladi2shamsi') IS NOT NULL DROP FUNCTION DBO.Fn_Miladi2shamsi",
       false},
      {43, "Fn_Daydiff", "IF OBJECT_ID('DBO.Fn_DayDiff') IS NOT NULL DROP FUNCTION DBO.Fn_DayDiff ",
       false},
  };
  for (const auto& e : steps) {
    SCOPED_TRACE(e.number);
    state_->SetMaximum(GaugeId::kSteps, 69);
    state_->SetProgress(GaugeId::kSteps, 40);
    state_->SetMaximum(GaugeId::kColumns, 7);
    state_->SetProgress(GaugeId::kColumns, 3);
    ClearLog();
    Carry(e.number);
    const Step& step = RoutineStep(e.number);
    EXPECT_EQ(step.table, e.object);
    const std::vector<std::string> sent = LoggedSql();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], e.guard);
    EXPECT_EQ(sent, Statements(step));
    EXPECT_EQ(sent[1].find('\n'), std::string::npos);
    for (const auto& logged : Logged()) {
      EXPECT_TRUE(logged.ok) << logged.error;
      EXPECT_EQ(logged.table, e.object);
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM sys.objects WHERE name = '" + step.table + "'"), "1");
    const Gauge& g1 = state_->gauge(GaugeId::kSteps);
    const Gauge& g2 = state_->gauge(GaugeId::kColumns);
    EXPECT_EQ(g1.progress(), e.ten_part ? 41 : 40);
    EXPECT_EQ(g2.maximum(), e.ten_part ? 10 : 7);
    EXPECT_EQ(g2.progress(), e.ten_part ? 10 : 3);
  }
}

// A run over an older object of the same name, and a second run after it, each leave exactly one
// object of that name, holding the text the step sends.
TEST_F(AgencyRoutinesTest, EveryRunReplacesTheObjectRatherThanAddingOne) {
  Setup(
      "CREATE FUNCTION dbo.Fn_Miladi2shamsi(@d datetime) RETURNS nvarchar(10) AS BEGIN "
      "RETURN 'old' END");
  for (int number : {37, 43}) {
    SCOPED_TRACE(number);
    const Step& step = RoutineStep(number);
    const std::string id = "OBJECT_ID('" + step.table + "')";
    for (int run = 0; run < 2; ++run) {
      Carry(number);
      EXPECT_EQ(Scalar("SELECT COUNT(*) FROM sys.objects WHERE name = '" + step.table + "'"), "1");
      EXPECT_EQ(Scalar("SELECT OBJECT_DEFINITION(" + id + ")"), Statements(step)[1]);
    }
  }
  EXPECT_EQ(Scalar("SELECT dbo.Fn_Miladi2shamsi('20210321')"), "1400/01/01");
}

// --- Fn_Miladi2shamsi ----------------------------------------------------------------------

TEST_F(AgencyRoutinesTest, SolarDateOfKnownDays) {
  Carry(37);
  const struct {
    const char* gregorian;  // as the engine reads a date text
    const char* solar;
  } cases[] = {
      {"'20210320'", "1399/12/30"},  // the last day of a 30-day twelfth month
      {"'20210321'", "1400/01/01"},
      {"'20200320'", "1399/01/01"},  // 2020: leap, the year starts a day earlier
      {"'20200321'", "1399/01/02"},
      {"'20200101'", "1398/10/11"},
      {"'20220101'", "1400/10/11"},
      {"'20220321'", "1401/01/01"},
      {"'20210321 23:59:59'", "1400/01/01"},  // the time of day does not count
      {"'19010101'", "1279/10/12"},
      {"'20991231'", "1478/10/10"},
      {"NULL", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Scalar(std::string("SELECT dbo.Fn_Miladi2shamsi(") + c.gregorian + ")"), c.solar)
        << c.gregorian;
  }
  // The views call it on today's date; a ten-character date comes back.
  EXPECT_EQ(Scalar("SELECT LEN(DBO.Fn_Miladi2shamsi(GETDATE()))"), "10");
}

// The same arithmetic as the function performs, written from its rules: a month offset, the leap
// rules of the two-digit Gregorian year, a nine-month shift and one carry of the day.
std::string ExpectedSolar(int y, int m, int d) {
  int offset = (m == 1 || m == 5 || m == 6) ? 10 : (m == 2 || m == 4) ? 11 : m == 10 ? 8 : 9;
  const int yy = y % 100;
  if (yy % 4 == 0 && m > 2) ++offset;
  int twelfth = 29;
  if ((yy - 1) % 4 == 0) {
    twelfth = 30;
    if (m <= 3) ++offset;
  }
  int year = y - 1922;
  int month = m + 9;
  if (month > 12) {
    month -= 12;
    ++year;
  }
  int day = d + offset;
  const int length = month <= 6 ? 31 : month <= 11 ? 30 : twelfth;
  if (day > length) {
    day -= length;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  char text[48];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", 1300 + year, month, day);
  return text;
}

int GregorianMonthLength(int y, int m) {
  static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
  return m == 2 && leap ? 29 : lengths[m - 1];
}

// Every day from 1901-01-01 to 2099-12-31 in one query, against the rules above.
TEST_F(AgencyRoutinesTest, SolarDateOfEveryDayOfTheCenturiesItServes) {
  Carry(37);
  const std::string digit =
      "(SELECT 0 AS n UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 "
      "UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT 8 UNION ALL "
      "SELECT 9)";
  const QueryResult r = Query(
      "SELECT YEAR(dt), MONTH(dt), DAY(dt), dbo.Fn_Miladi2shamsi(dt) FROM (SELECT n, "
      "DATEADD(day, n, '19010101') AS dt FROM (SELECT a.n + 10 * b.n + 100 * c.n + 1000 * e.n + "
      "10000 * f.n AS n FROM " +
      digit + " a, " + digit + " b, " + digit + " c, " + digit + " e, " + digit +
      " f) k WHERE n <= DATEDIFF(day, '19010101', '20991231')) x ORDER BY n");
  size_t row = 0;
  int mismatches = 0;
  for (int y = 1901; y <= 2099; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= GregorianMonthLength(y, m); ++d, ++row) {
        ASSERT_LT(row, r.rows.size());
        const auto& v = r.rows[row];
        ASSERT_EQ(Show(v[0]) + "-" + Show(v[1]) + "-" + Show(v[2]),
                  std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d));
        const std::string expected = ExpectedSolar(y, m, d);
        if (Show(v[3]) != expected && ++mismatches <= 10) {
          ADD_FAILURE() << y << "-" << m << "-" << d << ": " << Show(v[3]) << ", expected "
                        << expected;
        }
      }
    }
  }
  EXPECT_EQ(row, r.rows.size());
  EXPECT_EQ(mismatches, 0);
}

// --- Fn_Daydiff ----------------------------------------------------------------------------

TEST_F(AgencyRoutinesTest, DayCountBetweenSolarDates) {
  Carry(43);
  const struct {
    const char* from;
    const char* to;
    int days;
  } cases[] = {
      {"1401/01/10", "1402/01/20", 375},
      {"1402/01/20", "1401/01/10", -375},
      {"1401/05/10", "1402/02/20", 282},  // the later month first: the two dates swap parts
      {"1402/03/05", "1402/03/15", 10},
      {"1402/03/15", "1402/03/05", -10},
      {"1402/12/01", "1403/01/01", 30},  // 1403 counts as a leap year
      {"1402/07/01", "1402/07/01", 0},
      {"1402/01/01", "1402/12/29", 364},  // six months of 31, five of 30, and 28 days
      {"1403/01/01", "1404/01/01", 366},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Scalar(std::string("SELECT dbo.Fn_Daydiff('") + c.from + "', '" + c.to + "')"),
              std::to_string(c.days))
        << c.from << " .. " << c.to;
  }
  // As the credit view calls it, with today's solar date.
  Carry(37);
  EXPECT_EQ(Scalar("SELECT dbo.Fn_Daydiff(dbo.fn_miladi2shamsi(getdate()), "
                   "dbo.fn_miladi2shamsi(getdate()))"),
            "0");
}

}  // namespace
}  // namespace updater
