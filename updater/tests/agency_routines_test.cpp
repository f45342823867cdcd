// The agency product's functions and triggers, created by their own steps on the engine and
// called as the product's application and its views call them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "agency_schema.h"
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

  // The tables that the functions and triggers read, with the columns they name (the product
  // creates them with more). The credit tables carry their key, unique index and foreign key.
  void MakeTables() {
    for (const char* sql : {
             "CREATE TABLE a_daryaft (SH_R int PRIMARY KEY, JNAQD money, JCHEK money, "
             "JHAVALEH money, [TO] nvarchar(50), BABAT nvarchar(100))",
             "CREATE TABLE a_cdaryafti (SHSERIAL nvarchar(50), SH_R int, NBANK nvarchar(50), "
             "MABLAGH money)",
             "CREATE TABLE A_PARDAKHT (SH_R int PRIMARY KEY, JNAQD money, JCHEK money, "
             "JHAVALEH money, JCHASHKHAS money, [TO] nvarchar(50))",
             "CREATE TABLE A_CPARDAKHTI (SHSERIAL nvarchar(50), SH_R int, NBANK nvarchar(50), "
             "MABLAGH money, NSHESAB nvarchar(50), IS_ASH bit)",
             "CREATE TABLE sudur (SH_B nvarchar(50) NOT NULL PRIMARY KEY, INS_COM_CD integer, "
             "IS_Credit_Pay bit, JMBIMEH money, JMMaliyat money, JJarimeh money)",
             "CREATE TABLE A_GMTHESAB (ID integer PRIMARY KEY, BES money)",
             "CREATE TABLE T_Advantages (Adv_ID integer PRIMARY KEY, SH_B nvarchar(50) NOT NULL, "
             "Formula_ID integer, Amount float, Amount_Type nvarchar(50), Calc_Base nvarchar(150), "
             "IS_Moaref bit, ID_GMTH int)",
             "CREATE TABLE T_Credit_Cash (Cash_CD integer NOT NULL PRIMARY KEY, Cash_DSC "
             "nvarchar(50), INS_COM_CD integer, Credit_Roof money, Credit_Length integer, "
             "Start_Date nvarchar(10))",
             "CREATE UNIQUE NONCLUSTERED INDEX IX_T_Credit_Cash ON T_Credit_Cash (INS_COM_CD ASC)",
             "CREATE TABLE T_Credit_Cash_History (SH_B nvarchar(100) NOT NULL PRIMARY KEY, "
             "Cash_CD integer NOT NULL, Credit_Roof money, Credit_Length integer, Close_ID "
             "integer)",
             "ALTER TABLE T_Credit_Cash_History ADD CONSTRAINT FK_T_Credit_Cash FOREIGN KEY "
             "(Cash_CD) REFERENCES T_Credit_Cash (Cash_CD)",
         }) {
      Setup(sql);
    }
  }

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
  MakeTables();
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
      {32, "Dosya_Arashtir",
       "IF OBJECT_ID('DBO.DOSYA_ARASHTIR') IS NOT NULL DROP FUNCTION DBO.DOSYA_ARASHTIR ", false},
      {56, "FN_Advantage_Cost",
       "IF OBJECT_ID('DBO.FN_Advantage_Cost') IS NOT NULL DROP FUNCTION DBO.FN_Advantage_Cost ",
       false},
      {61, "TRG_AF_SUDUR_DEL",
       "IF OBJECT_ID('TRG_AF_SUDUR_DEL') IS NOT NULL DROP TRIGGER TRG_AF_SUDUR_DEL ", true},
      {62, "TRG_AF_SUDUR_INS",
       "IF OBJECT_ID('TRG_AF_SUDUR_INS') IS NOT NULL DROP TRIGGER TRG_AF_SUDUR_INS ", true},
      // The balance functions come before the views they read in the list; they are created
      // all the same and find the views when called.
      {63, "FN_Sudur_Reminder",
       "IF OBJECT_ID('FN_Sudur_Reminder') IS NOT NULL DROP FUNCTION FN_Sudur_Reminder ", true},
      {65, "FN_Sudur_Reminder_Out",
       "IF OBJECT_ID('FN_Sudur_Reminder_Out') IS NOT NULL DROP FUNCTION FN_Sudur_Reminder_Out ",
       true},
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
    // Pieces ended by a carriage return, except Dosya_Arashtir's, which join with nothing.
    EXPECT_EQ(sent[1].back() == '\r', e.number != 32);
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
  MakeTables();
  Setup(
      "CREATE FUNCTION dbo.Fn_Miladi2shamsi(@d datetime) RETURNS nvarchar(10) AS BEGIN "
      "RETURN 'old' END");
  Setup(
      "CREATE TRIGGER TRG_AF_SUDUR_INS ON sudur AFTER INSERT AS INSERT INTO "
      "T_Credit_Cash_History (SH_B, Cash_CD) SELECT SH_B + '-old', 1 FROM inserted");
  for (int number : {32, 37, 43, 56, 61, 62, 63, 65}) {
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
  // One insert trigger fires, once.
  Setup("INSERT INTO T_Credit_Cash VALUES (1, 'line', 7, 500, 30, '1402/01/01')");
  Setup("INSERT INTO sudur (SH_B, INS_COM_CD, IS_Credit_Pay) VALUES ('P1', 7, 1)");
  EXPECT_EQ(Rows("SELECT SH_B FROM T_Credit_Cash_History"), std::vector<std::string>{"P1"});
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM sys.triggers WHERE parent_id = OBJECT_ID('sudur')"), "2");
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

struct GregorianDay {
  int y, m, d;
};

// Under the sanitizers a call of the function costs about a millisecond, so there the sweep
// takes the first and the last year and the four years around 2000 (every leap class of the
// two-digit year, the turn of the century, 29 February 2000); other builds take every day.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Every day from 1901-01-01 to 2099-12-31 (or the sanitizers' share of them) in one query per
// span of days, against the rules above.
TEST_F(AgencyRoutinesTest, SolarDateOfEveryDayOfTheCenturiesItServes) {
  Carry(37);
  std::vector<GregorianDay> days;  // days[n] is n days after 1901-01-01
  for (int y = 1901; y <= 2099; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= GregorianMonthLength(y, m); ++d) days.push_back({y, m, d});
    }
  }
  auto index_of = [&](int y) {
    size_t i = 0;
    while (days[i].y != y) ++i;
    return i;
  };
  struct Span {
    size_t first, count;
  };
  std::vector<Span> spans{{0, days.size()}};
  if (kSanitized) {
    spans = {{0, 365}, {index_of(1999), index_of(2003) - index_of(1999)}, {index_of(2099), 365}};
  }
  Setup("CREATE TABLE digit (n int)");
  Setup("INSERT INTO digit VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)");
  int mismatches = 0;
  for (const Span& span : spans) {
    // The numbers 0 .. count-1 from as many digits as the count needs.
    std::string number = "d0.n", from = "digit d0";
    for (size_t k = 1, scale = 10; scale < span.count; ++k, scale *= 10) {
      number += " + " + std::to_string(scale) + " * d" + std::to_string(k) + ".n";
      from += ", digit d" + std::to_string(k);
    }
    const QueryResult r = Query(
        "SELECT YEAR(dt), MONTH(dt), DAY(dt), dbo.Fn_Miladi2shamsi(dt) FROM (SELECT n, "
        "DATEADD(day, n + " +
        std::to_string(span.first) + ", CAST('19010101' AS datetime)) AS dt FROM (SELECT " +
        number + " AS n FROM " + from + ") k WHERE n < " + std::to_string(span.count) +
        ") x ORDER BY n");
    ASSERT_EQ(r.rows.size(), span.count);
    for (size_t i = 0; i < span.count; ++i) {
      const GregorianDay& g = days[span.first + i];
      const auto& v = r.rows[i];
      ASSERT_EQ(Show(v[0]) + "-" + Show(v[1]) + "-" + Show(v[2]),
                std::to_string(g.y) + "-" + std::to_string(g.m) + "-" + std::to_string(g.d));
      const std::string expected = ExpectedSolar(g.y, g.m, g.d);
      if (Show(v[3]) != expected && ++mismatches <= 10) {
        ADD_FAILURE() << g.y << "-" << g.m << "-" << g.d << ": " << Show(v[3]) << ", expected "
                      << expected;
      }
    }
  }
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

// --- Dosya_Arashtir ------------------------------------------------------------------------

TEST_F(AgencyRoutinesTest, DocumentDescriptionsOfReceiptsAndPayments) {
  MakeTables();
  Carry(32);
  for (const char* sql : {
           // Receipts: cash and one cheque; a transfer alone with no texts; two cheques; a
           // cheque whose bank is unknown.
           "INSERT INTO a_daryaft VALUES (1, 100, 50, 0, 'علي', 'قسط اول'), "
           "(2, 0, 0, 70, NULL, NULL), (3, NULL, 90, NULL, 'رضا', 'صدور'), "
           "(4, 0, 10, 0, 'x', 'y')",
           "INSERT INTO a_cdaryafti VALUES ('S1', 1, 'ملت', 50), ('S2', 3, 'ملي', 40), "
           "('S3', 3, 'صادرات', 50), ('S4', 4, NULL, 10)",
           // Payments: cash, a transfer, an own cheque (IS_ASH NULL) and another person's
           // cheque; an own cheque alone (IS_ASH 0), whose other-person rows are not listed.
           "INSERT INTO A_PARDAKHT VALUES (7, 10, 20, 5, 30, 'حسين'), (8, 0, 15, 0, 0, NULL)",
           "INSERT INTO A_CPARDAKHTI VALUES ('P1', 7, 'B1', 20, NULL, NULL), "
           "('P2', 7, 'B2', 30, 'حسن', 1), ('P3', 8, 'B3', 15, NULL, 0), "
           "('P4', 8, 'B4', 40, 'کس', 1)",
       }) {
    Setup(sql);
  }
  const struct {
    int ca, sh_r;
    const char* description;
  } cases[] = {
      {2, 1, "دريافت به شرح(وجه نقد *چک با شماره سريال S1 بانک ملت  : علي- بابت قسط اول)"},
      {2, 2, "دريافت به شرح(حواله/فيش بانکي  : - بابت )"},
      {2, 3,
       "دريافت به شرح(چک با شماره سريال S2 بانک ملي * چک با شماره سريال S3 بانک صادرات  : رضا- "
       "بابت صدور)"},
      {2, 4, "NULL"},                        // text joined with NULL is NULL
      {2, 99, "دريافت به شرح( : - بابت )"},  // no such receipt: the frame alone
      {3, 7,
       "پرداخت به شرح (وجه نقد  *حواله/فيش بانکي  *چک با شماره سريال P1 بانک B1 *چک مربوط به حسن "
       "با شماره سريال P2 بانک B2  : حسين)"},
      {3, 8, "پرداخت به شرح (چک با شماره سريال P3 بانک B3  : )"},
      {3, 99, "پرداخت به شرح ( : )"},
      {1, 1, ""},
      {4, 7, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Scalar("SELECT DBO.Dosya_Arashtir(" + std::to_string(c.ca) + ", " +
                     std::to_string(c.sh_r) + ")"),
              c.description)
        << c.ca << " " << c.sh_r;
  }
}

// --- FN_Advantage_Cost ---------------------------------------------------------------------

TEST_F(AgencyRoutinesTest, AdvantageCostFromItsFormulaOrItsLedgerLine) {
  MakeTables();
  Carry(56);
  Setup(
      "INSERT INTO sudur (SH_B, JMBIMEH, JMMaliyat, JJarimeh) VALUES "
      "('B1', 1000000, 90000, 10000), ('B2', 400000, 0, 0)");
  Setup("INSERT INTO A_GMTHESAB VALUES (5, 12345.5), (6, 99)");
  // One advantage row per (policy, flag) below, except where a case says otherwise.
  const struct {
    const char* rows;  // the T_Advantages rows for policy 'P'
    int is_moaref;
    const char* cost;
  } cases[] = {
      // A percentage of the final premium, of the net premium, of neither.
      {"(1, 'P', NULL, 10, 'درصد', 'حق بيمه نهايي', 1, NULL)", 1, "100000.0000"},
      {"(1, 'P', NULL, 10, 'درصد از حق', 'مبلغ خالص', 0, 0)", 0, "90000.0000"},
      {"(1, 'P', NULL, 10, 'درصد', 'ديگر', 0, -1)", 0, "NULL"},
      // A fixed amount, whatever its base says.
      {"(1, 'P', NULL, 2500, 'مبلغ', 'حق بيمه نهايي', 0, NULL)", 0, "2500.0000"},
      // With a ledger line, its credit amount.
      {"(1, 'P', NULL, 10, 'درصد', 'حق بيمه نهايي', 0, 5)", 0, "12345.5000"},
      // The flag selects the rows; none for the other flag gives NULL.
      {"(1, 'P', NULL, 2500, 'مبلغ', NULL, 1, NULL)", 0, "NULL"},
      // Several rows: the value of the last row read.
      {"(1, 'P', NULL, 2500, 'مبلغ', NULL, 0, NULL), (2, 'P', NULL, 0, 'مبلغ', NULL, 0, 6)", 0,
       "99.0000"},
  };
  for (const auto& c : cases) {
    for (const char* policy : {"B1", "B2"}) {
      SCOPED_TRACE(std::string(c.rows) + " " + policy);
      Setup("DELETE FROM T_Advantages");
      std::string rows = c.rows;
      for (size_t at; (at = rows.find("'P'")) != std::string::npos;) {
        rows.replace(at, 3, std::string("'") + policy + "'");
      }
      Setup("INSERT INTO T_Advantages VALUES " + rows);
      std::string expected = c.cost;
      // The second policy's premium is 400000 with nothing deducted.
      if (std::string(policy) == "B2" && expected == "100000.0000") expected = "40000.0000";
      if (std::string(policy) == "B2" && expected == "90000.0000") expected = "40000.0000";
      EXPECT_EQ(Scalar(std::string("SELECT dbo.FN_Advantage_Cost('") + policy + "', " +
                       std::to_string(c.is_moaref) + ")"),
                expected);
    }
  }
  EXPECT_EQ(Scalar("SELECT dbo.FN_Advantage_Cost('none', 0)"), "NULL");
}

// --- FN_Sudur_Reminder, FN_Sudur_Reminder_Out ------------------------------------------------

// Both balances over views of the settlement-line shape: the issue row (CA 10) carries the
// premium, every other row a document amount. The views here are stand-ins of that shape.
TEST_F(AgencyRoutinesTest, PolicyBalancesArePremiumLessDocuments) {
  Carry(63);
  Carry(65);
  // Created before the views exist, as in the list; called without them, they fail.
  EXPECT_THROW(Scalar("SELECT dbo.FN_Sudur_Reminder('B1')"), client::ProviderError);
  Setup(
      "CREATE TABLE lines (SH_B nvarchar(50), CA int, JMBIMEH money, SANAD_AMOUNT money, "
      "side int)");
  Setup(
      "CREATE VIEW V_Settlement_Sts AS SELECT SH_B, CA, JMBIMEH, SANAD_AMOUNT FROM lines "
      "WHERE side = 1");
  Setup(
      "CREATE VIEW V_Commission_Dt AS SELECT SH_B, CA, JMBIMEH, SANAD_AMOUNT FROM lines "
      "WHERE side = 2");
  Setup(
      "INSERT INTO lines VALUES "
      // B1: premium 1000 received by 300 and 200; 80 of commission to pay, 50 paid.
      "('B1', 10, 1000, 0, 1), ('B1', 11, 999, 300, 1), ('B1', 13, NULL, 200, 1), "
      "('B1', 10, 80, 7, 2), ('B1', 11, NULL, 50, 2), "
      // B2: issue rows only; B3: documents only; a NULL document amount counts as nothing.
      "('B2', 10, 500, 0, 1), ('B2', 10, 60, 0, 2), "
      "('B3', 12, 0, 40, 1), ('B3', 14, 0, NULL, 1), ('B3', 14, 0, 25, 2)");
  const struct {
    const char* policy;
    const char* to_receive;
    const char* to_pay;
  } cases[] = {
      {"B1", "500.0000", "30.0000"},
      {"B2", "500.0000", "60.0000"},
      {"B3", "-40.0000", "-25.0000"},
      {"B9", "NULL", "NULL"},  // no rows: NULL, never the starting -1
  };
  for (const auto& c : cases) {
    const std::string arg = std::string("('") + c.policy + "')";
    EXPECT_EQ(Scalar("SELECT dbo.FN_Sudur_Reminder" + arg), c.to_receive) << c.policy;
    EXPECT_EQ(Scalar("SELECT dbo.FN_Sudur_Reminder_Out" + arg), c.to_pay) << c.policy;
  }
}

const std::vector<Step>& ViewSteps() {
  static const std::vector<Step> steps = catalogue::ParseEntries(catalogue::lists::kAgencyViews);
  return steps;
}

// The same balances over the views of the list: a policy with its own receipt and payment and a
// further receipt, one with none, and one the views do not know.
TEST_F(AgencyRoutinesTest, PolicyBalancesOverTheSettlementAndCommissionViews) {
  for (const char* sql : testing::kAgencySettlementTables) Setup(sql);
  // In the order of the list: the balance functions before the settlement view they read.
  for (int number : {37, 38, 63, 65, 68}) {
    bool found = false;
    for (const Step& s : ViewSteps()) {
      if (s.number == number) {
        CarryOutStep(*state_, s);
        found = true;
      }
    }
    if (!found) Carry(number);
  }
  for (const char* sql : {
           "INSERT INTO sudur (SH_B, TA_SUDUR, NTH, NB, INS_COM_DSC, JMBIMEH, MAB_KARMOZD, SH_R, "
           "SH_RP) VALUES ('R1', '1402/01/05', 'علي', 'ثالث', 'البرز', 1000, 150, 1, 2), "
           "('R2', '1402/02/01', 'رضا', 'بدنه', 'ايران', 500, 40, NULL, NULL)",
           // R1's own receipt: 100 cash, 50 transfer, cheques of 300 (collected) and of 999
           // (returned, not counted); a further receipt of 70 cash and 5 discount.
           "INSERT INTO A_DARYAFT (SH_R, TA, JNAQD, JCHEK, JHAVALEH, INDIRIM, Babat_SH_B) VALUES "
           "(1, '1402/01/05', 100, 1299, 50, NULL, NULL), (3, '1402/03/01', 70, 0, 0, 5, 'R1')",
           "INSERT INTO A_CDARYAFTI (SHSERIAL, SH_R, NBANK, MABLAGH, TASARRESID, VAZ) VALUES "
           "('S1', 1, 'ملت', 300, '1402/02/01', 'وصول شده'), "
           "('S2', 1, 'ملي', 999, '1402/02/01', 'عودت يافته')",
           // R1's own payment: 30 cash and 20 transfer.
           "INSERT INTO A_PARDAKHT (SH_R, TA, JNAQD, JCHEK, JHAVALEH) VALUES "
           "(2, '1402/01/06', 30, 0, 20)",
       }) {
    Setup(sql);
  }
  EXPECT_EQ(Scalar("SELECT dbo.FN_Sudur_Reminder('R1')"), "475.0000");  // 1000-100-50-75-300
  EXPECT_EQ(Scalar("SELECT dbo.FN_Sudur_Reminder_Out('R1')"), "950.0000");
  EXPECT_EQ(Scalar("SELECT dbo.FN_Sudur_Reminder('R2')"), "500.0000");
  EXPECT_EQ(Scalar("SELECT dbo.FN_Sudur_Reminder_Out('R2')"), "500.0000");
  EXPECT_EQ(Scalar("SELECT dbo.FN_Sudur_Reminder('none')"), "NULL");
  EXPECT_EQ(Scalar("SELECT dbo.FN_Sudur_Reminder_Out('none')"), "NULL");
}

// --- TRG_AF_SUDUR_INS, TRG_AF_SUDUR_DEL ----------------------------------------------------

// The triggers as they stood before they were written over whole statements: they read one
// row of `inserted` into variables and compare SH_B with a one-value subquery of `deleted`.
// Every single-row statement must do with the current triggers what it did with these.
constexpr const char* kOneRowInsertTrigger =
    "CREATE TRIGGER TRG_AF_SUDUR_INS ON SUDUR  AFTER INSERT  AS BEGIN \r"
    "DECLARE @SH_B NVARCHAR(50);DECLARE @INS_COM_CD INT;DECLARE @IS_Credit_Pay BIT;\r"
    " SELECT @SH_B=SH_B ,@INS_COM_CD=INS_COM_CD ,@IS_Credit_Pay=IS_Credit_Pay FROM inserted;\r"
    "IF @IS_Credit_Pay=1 BEGIN \r"
    "INSERT INTO T_Credit_Cash_History(SH_B,Cash_CD,Credit_Roof,Credit_Length,Close_ID) \r"
    "SELECT  @SH_B ,Cash_CD,Credit_Roof ,Credit_Length ,NULL FROM T_Credit_Cash WHERE "
    "INS_COM_CD=@INS_COM_CD; END; END;\r";
constexpr const char* kOneRowDeleteTrigger =
    "CREATE TRIGGER TRG_AF_SUDUR_DEL ON SUDUR  AFTER DELETE  AS BEGIN \r"
    "DELETE FROM T_Credit_Cash_History WHERE SH_B=(SELECT SH_B FROM deleted ) END;\r";

class CreditTriggersTest : public AgencyRoutinesTest {
 protected:
  void SetUp() override {
    AgencyRoutinesTest::SetUp();
    MakeTables();
  }
  // Two credit lines, of companies 7 and 8; company 9 has none. Policy H1 (company 7) is
  // recorded, H2 (company 8) is a plain policy.
  void Seed() {
    Setup(
        "INSERT INTO T_Credit_Cash VALUES (1, 'line 7', 7, 5000000, 30, '1402/01/01'), "
        "(2, 'line 8', 8, 900000, 60, '1402/02/01')");
    Setup(
        "INSERT INTO sudur (SH_B, INS_COM_CD, IS_Credit_Pay) VALUES ('H1', 7, 1), "
        "('H2', 8, 0)");
    Setup("DELETE FROM T_Credit_Cash_History");
    Setup("INSERT INTO T_Credit_Cash_History VALUES ('H1', 1, 5000000, 30, NULL)");
  }
  // What a statement did: its error text (or "ok"), then the policies and the history.
  std::vector<std::string> Outcome(const std::string& statement) {
    std::vector<std::string> out;
    try {
      state_->connection.Execute(statement);
      out.push_back("ok");
    } catch (const client::ProviderError& e) {
      out.push_back(e.message());
    }
    for (auto& r : Rows("SELECT SH_B, INS_COM_CD, IS_Credit_Pay FROM sudur ORDER BY SH_B")) {
      out.push_back("sudur " + r);
    }
    for (auto& r : Rows("SELECT * FROM T_Credit_Cash_History ORDER BY SH_B")) {
      out.push_back("history " + r);
    }
    return out;
  }
  void Reset() {
    Setup("DELETE FROM T_Credit_Cash_History");
    Setup("TRUNCATE TABLE sudur");
    Setup("DELETE FROM T_Credit_Cash");
  }
};

TEST_F(CreditTriggersTest, OneRowStatementsDoWhatTheyDidBefore) {
  using Lines = std::vector<std::string>;
  const struct {
    const char* statement;
    Lines outcome;  // after Seed(), with the current triggers
  } cases[] = {
      {"INSERT INTO sudur (SH_B, INS_COM_CD, IS_Credit_Pay) VALUES ('N1', 8, 1)",
       {"ok", "sudur H1|7|1", "sudur H2|8|0", "sudur N1|8|1", "history H1|1|5000000.0000|30|NULL",
        "history N1|2|900000.0000|60|NULL"}},
      {"INSERT INTO sudur (SH_B, INS_COM_CD, IS_Credit_Pay) VALUES ('N1', 8, NULL)",
       {"ok", "sudur H1|7|1", "sudur H2|8|0", "sudur N1|8|NULL",
        "history H1|1|5000000.0000|30|NULL"}},
      {"INSERT INTO sudur (SH_B, INS_COM_CD, IS_Credit_Pay) VALUES ('N1', 8, 0)",
       {"ok", "sudur H1|7|1", "sudur H2|8|0", "sudur N1|8|0", "history H1|1|5000000.0000|30|NULL"}},
      // A company without a credit line, or none at all: nothing recorded, the insert stands.
      {"INSERT INTO sudur (SH_B, INS_COM_CD, IS_Credit_Pay) VALUES ('N1', 9, 1)",
       {"ok", "sudur H1|7|1", "sudur H2|8|0", "sudur N1|9|1", "history H1|1|5000000.0000|30|NULL"}},
      {"INSERT INTO sudur (SH_B, INS_COM_CD, IS_Credit_Pay) VALUES ('N1', NULL, 1)",
       {"ok", "sudur H1|7|1", "sudur H2|8|0", "sudur N1|NULL|1",
        "history H1|1|5000000.0000|30|NULL"}},
      {"DELETE FROM sudur WHERE SH_B = 'H1'", {"ok", "sudur H2|8|0"}},
      {"DELETE FROM sudur WHERE SH_B = 'H2'",
       {"ok", "sudur H1|7|1", "history H1|1|5000000.0000|30|NULL"}},
      {"DELETE FROM sudur WHERE SH_B = 'none'",
       {"ok", "sudur H1|7|1", "sudur H2|8|0", "history H1|1|5000000.0000|30|NULL"}},
      {"INSERT INTO sudur (SH_B) SELECT SH_B FROM sudur WHERE 1 = 0",
       {"ok", "sudur H1|7|1", "sudur H2|8|0", "history H1|1|5000000.0000|30|NULL"}},
  };
  Carry(61);
  Carry(62);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    Reset();
    Seed();
    EXPECT_EQ(Outcome(c.statement), c.outcome);
  }

  // A number recorded before (kept over a year close, which empties sudur without its delete
  // trigger) is refused by the history's key, and the policy insert is undone.
  Reset();
  Seed();
  Setup("TRUNCATE TABLE sudur");
  const Lines refused =
      Outcome("INSERT INTO sudur (SH_B, INS_COM_CD, IS_Credit_Pay) VALUES ('H1', 8, 1)");
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_NE(refused[0].find("PRIMARY KEY"), std::string::npos) << refused[0];
  EXPECT_EQ(refused[1], "history H1|1|5000000.0000|30|NULL");

  // The copy is taken at insert time: a later change of the credit line leaves it.
  Reset();
  Seed();
  Outcome("INSERT INTO sudur (SH_B, INS_COM_CD, IS_Credit_Pay) VALUES ('N1', 8, 1)");
  Setup("UPDATE T_Credit_Cash SET Credit_Roof = 1, Credit_Length = 2");
  EXPECT_EQ(Rows("SELECT Credit_Roof, Credit_Length FROM T_Credit_Cash_History WHERE "
                 "SH_B = 'N1'"),
            Lines{"900000.0000|60"});

  // The same statements under the earlier one-row triggers give the same outcomes, error
  // texts included.
  std::vector<Lines> now;
  std::vector<std::string> statements;
  for (const auto& c : cases) statements.push_back(c.statement);
  statements.push_back("INSERT INTO sudur (SH_B, INS_COM_CD, IS_Credit_Pay) VALUES ('H1', 8, 1)");
  auto run_all = [&]() {
    std::vector<Lines> all;
    for (const auto& s : statements) {
      Reset();
      Seed();
      if (s == statements.back()) Setup("TRUNCATE TABLE sudur");
      all.push_back(Outcome(s));
    }
    return all;
  };
  now = run_all();
  Setup("DROP TRIGGER TRG_AF_SUDUR_INS");
  Setup("DROP TRIGGER TRG_AF_SUDUR_DEL");
  Setup(kOneRowInsertTrigger);
  Setup(kOneRowDeleteTrigger);
  EXPECT_EQ(run_all(), now);
}

TEST_F(CreditTriggersTest, StatementsOfSeveralPoliciesRecordAndRemoveEachOne) {
  Carry(61);
  Carry(62);
  Seed();
  using Lines = std::vector<std::string>;
  // Two credit policies of companies with a line, one of a company without, one plain.
  EXPECT_EQ(Outcome("INSERT INTO sudur (SH_B, INS_COM_CD, IS_Credit_Pay) VALUES "
                    "('M1', 7, 1), ('M2', 8, 1), ('M3', 9, 1), ('M4', 7, 0)"),
            (Lines{"ok", "sudur H1|7|1", "sudur H2|8|0", "sudur M1|7|1", "sudur M2|8|1",
                   "sudur M3|9|1", "sudur M4|7|0", "history H1|1|5000000.0000|30|NULL",
                   "history M1|1|5000000.0000|30|NULL", "history M2|2|900000.0000|60|NULL"}));
  // From a query, too.
  EXPECT_EQ(
      Outcome("INSERT INTO sudur (SH_B, INS_COM_CD, IS_Credit_Pay) SELECT SH_B + '-b', "
              "INS_COM_CD, 1 FROM sudur WHERE SH_B IN ('M1', 'M2')"),
      (Lines{"ok", "sudur H1|7|1", "sudur H2|8|0", "sudur M1|7|1", "sudur M1-b|7|1", "sudur M2|8|1",
             "sudur M2-b|8|1", "sudur M3|9|1", "sudur M4|7|0", "history H1|1|5000000.0000|30|NULL",
             "history M1|1|5000000.0000|30|NULL", "history M1-b|1|5000000.0000|30|NULL",
             "history M2|2|900000.0000|60|NULL", "history M2-b|2|900000.0000|60|NULL"}));
  // Several policies deleted at once: all of them go, with their records.
  EXPECT_EQ(Outcome("DELETE FROM sudur WHERE SH_B IN ('H1', 'M2', 'M3', 'M4', 'M1-b')"),
            (Lines{"ok", "sudur H2|8|0", "sudur M1|7|1", "sudur M2-b|8|1",
                   "history M1|1|5000000.0000|30|NULL", "history M2-b|2|900000.0000|60|NULL"}));
  // One already recorded number among several: the whole insert is refused and undone.
  Setup("INSERT INTO T_Credit_Cash_History VALUES ('M6', 2, 1, 1, NULL)");
  const Lines dup = Outcome(
      "INSERT INTO sudur (SH_B, INS_COM_CD, IS_Credit_Pay) VALUES "
      "('M8', 7, 1), ('M6', 8, 1)");
  EXPECT_NE(dup[0].find("PRIMARY KEY"), std::string::npos) << dup[0];
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM sudur WHERE SH_B IN ('M8', 'M6')"), "0");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_Credit_Cash_History WHERE SH_B = 'M8'"), "0");
}

}  // namespace
}  // namespace updater
