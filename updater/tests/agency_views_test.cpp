// The agency database's views and stored procedures, carried out as steps against the engine on
// a small hand-made schema (the columns the objects read), then read back row by row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "client/provider_error.h"
#include "test_env.h"
#include "updater/catalogue/lists/lists.h"
#include "updater/catalogue/notation.h"
#include "updater/upgrade_run.h"

namespace updater {
namespace {

using catalogue::Step;
using testing::UpdaterTest;
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// The tables the views and procedures read, with the columns they read (older databases hold
// more). Amounts are money, dates solar texts yyyy/mm/dd.
constexpr const char* kSchema[] = {
    "create table sudur (SH_B nvarchar(50) not null primary key, TA_SUDUR nvarchar(10), CB int,"
    " NB nvarchar(50), CTH int, NTH nvarchar(100), Pursant_Codu int, PURSANT_AD nvarchar(50),"
    " PURSANT_PERCENT float, BASHLANISH nvarchar(10), QURTULUSH nvarchar(10), per_karmozd float,"
    " SH_R int, PER_MALIYAT float, PER_AVAREZ float, per_kasr_karmozd float, SH_RP int,"
    " JMMaliyat money, SH_A int, SH_AP int, is_Life bit, is_Sales bit, Sales money, IS_SUDUR bit,"
    " INS_COM_CD int, INS_COM_DSC nvarchar(100), JMBIMEH money, MAB_KARMOZD money,"
    " ID_EHBTH_NORMAL int, ID_EHBTH_ONLINE int, LEN_OMR int, IS_Credit_Pay bit,"
    " toz nvarchar(100))",
    "create table A_DARYAFT (SH_R int, TA nvarchar(10), CTH int, NTH nvarchar(50), JNAQD money,"
    " JCHEK money, JHAVALEH money, INDIRIM money, Babat_SH_B nvarchar(100))",
    "create table A_PARDAKHT (SH_R int, TA nvarchar(10), CTH int, NTH nvarchar(50), JNAQD money,"
    " JCHEK money, JHAVALEH money, Babat_SH_B nvarchar(100))",
    "create table A_CDARYAFTI (SHSERIAL nvarchar(50), SH_R int, SH_RB int, SH_RMB int,"
    " NBANK nvarchar(50), MABLAGH money, TASARRESID nvarchar(10), CA int, VAZ nvarchar(50),"
    " CTH int, NTH nvarchar(50), ADOREH bit)",
    "create table A_CPARDAKHTI (SHSERIAL nvarchar(50), SH_R int, SH_RM int, NBANK nvarchar(50),"
    " MABLAGH money, TASARRESID nvarchar(10), CA int, VAZ nvarchar(50), IS_ASH bit, CTH int,"
    " NTH nvarchar(50), ADOREH bit)",
    "create table A_EHBTH (ID int, TA nvarchar(50), MAB money, NTH_BED nvarchar(50))",
    "create table A_AQSAT (SH_A int, SH_B nvarchar(50), CTH int, NTH nvarchar(100), CG int,"
    " JMAB_AQSAT money, JMAN_AQSAT money, IS_ADOREH bit, NOE_AQSAT nvarchar(50), QEST_NUM int,"
    " DISTANCE nvarchar(50))",
    "create table A_Sharh_Aqsat (SH_A int, SH_R int, TA_QEST nvarchar(10), MAB_QEST money,"
    " MAN_QEST money, VAZ nvarchar(100), IS_Canceled bit)",
    "create table A_GMTHESAB (ID int, CA int, CTH int, BED money, BES money)",
    "create table P_TTHESAB (CTH int, CG int, NTH nvarchar(150), MOB nvarchar(50),"
    " jensiat nvarchar(15), Secondry_grp nvarchar(50), Location nvarchar(50), MA money,"
    " MN money)",
};

// Every cell as text: NULL, integers, floats as %g, texts (money comes as text) as they are.
Rows AsText(const client::QueryResult& r) {
  Rows out;
  for (const auto& row : r.rows) {
    Row line;
    for (const auto& v : row) {
      if (std::holds_alternative<std::monostate>(v)) {
        line.emplace_back("NULL");
      } else if (const auto* i = std::get_if<int64_t>(&v)) {
        line.push_back(std::to_string(*i));
      } else if (const auto* d = std::get_if<double>(&v)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", *d);
        line.emplace_back(buf);
      } else {
        line.push_back(std::get<std::string>(v));
      }
    }
    out.push_back(std::move(line));
  }
  return out;
}

// The entry of step `n` in the views' text, or in the functions' text once it holds it.
const Step* EntryOf(int n) {
  static const std::vector<Step> views = catalogue::ParseEntries(catalogue::lists::kAgencyViews);
  static const std::vector<Step> routines =
      catalogue::ParseEntries(catalogue::lists::kAgencyRoutines);
  for (const auto* list : {&views, &routines}) {
    for (const Step& s : *list) {
      if (s.number == n) return &s;
    }
  }
  return nullptr;
}

class AgencyViewsTest : public UpdaterTest {
 protected:
  void SetUp() override {
    UpdaterTest::SetUp();
    Open(0);  // Agency
    for (const char* sql : kSchema) Setup(sql);
  }

  void Carry(int n) {
    const Step* s = EntryOf(n);
    ASSERT_NE(s, nullptr) << "no entry for step " << n;
    CarryOutStep(*state_, *s);
  }
  // Skips the test while step `n` (an object of the functions' text) is not written yet.
  bool Have(int n) { return EntryOf(n) != nullptr; }

  Rows Query(const std::string& sql) { return AsText(state_->connection.ExecuteQuery(sql)); }
  // Today's solar date as the database computes it.
  std::string Today() { return Query("select dbo.Fn_Miladi2shamsi(getdate())")[0][0]; }
};

// What each step sends: its guards, then the creation text, which opens as given and is made of
// pieces each ended by a single carriage return (no line feed anywhere).
TEST(AgencyViewsEntries, GuardsThenOneCreationTextOfCarriageReturnEndedPieces) {
  struct Case {
    int step;
    const char* object;
    std::vector<std::string> guards;
    std::string opening;
  };
  const Case cases[] = {
      {35,
       "V_SUDUR_STS",
       {"IF OBJECT_ID('DBO.V_SUDUR_STS') IS NOT NULL DROP view DBO.V_SUDUR_STS "},
       "CREATE view [dbo].[V_SUDUR_STS] "},
      {38,
       "V_Commission_Dt",
       {"IF OBJECT_ID('DBO.V_Commission_Dt') IS NOT NULL DROP view DBO.V_Commission_Dt "},
       "CREATE view [dbo].V_Commission_Dt "},
      {42,
       "V_Pursuant_Dt",
       {"IF OBJECT_ID('DBO.V_ISSUANCE_PERCENT_DT') IS NOT NULL DROP view "
        "DBO.V_ISSUANCE_PERCENT_DT ",
        "IF OBJECT_ID('DBO.V_Pursuant_Dt') IS NOT NULL DROP view DBO.V_Pursuant_Dt "},
       "CREATE view dbo.V_Pursuant_Dt "},
      {47,
       "SP_RECONFIG_TIRAS",
       {"IF OBJECT_ID('DBO.SP_RECONFIG_TIRAS') IS NOT NULL DROP  PROCEDURE "
        "DBO.SP_RECONFIG_TIRAS  "},
       " create PROCEDURE [dbo].[SP_Reconfig_Tiras] AS BEGIN"},
      {57,
       "V_AQSAT_STS",
       {"IF OBJECT_ID('V_AQSAT_STS') IS NOT NULL DROP VIEW V_AQSAT_STS "},
       " CREATE VIEW dbo.V_AQSAT_STS AS "},
      {60,
       "V_Credit_Cash_sts",
       {"IF OBJECT_ID('V_Credit_Cash_sts') IS NOT NULL DROP VIEW V_Credit_Cash_sts "},
       "CREATE VIEW dbo.V_Credit_Cash_sts AS "},
      {67,
       "SP_FieldData",
       {"IF OBJECT_ID('SP_FieldData') IS NOT NULL DROP procedure SP_FieldData "},
       "Create Procedure dbo.SP_FieldData  AS BEGIN "},
      {68,
       "V_Settlement_Sts",
       {"IF OBJECT_ID('DBO.V_Settlement_Sts') IS NOT NULL DROP view DBO.V_Settlement_Sts "},
       "CREATE view dbo.V_Settlement_Sts "},
      {69,
       "SP_FinancialYearClose",
       {"IF OBJECT_ID('DBO.SP_FinancialYearClose') IS NOT NULL DROP procedure "
        "DBO.SP_FinancialYearClose "},
       "Create Procedure [dbo].[SP_FinancialYearClose] (@KeepValidAgency bit) as begin "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const Step* s = EntryOf(c.step);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->table, c.object);
    std::vector<std::string> texts;
    for (const auto& clause : s->clauses) {
      if (clause.kind == catalogue::Clause::Kind::kStatement) {
        EXPECT_EQ(clause.statement.path, catalogue::OwnStatement::Path::kCommand);
        EXPECT_EQ(clause.statement.guard, catalogue::OwnStatement::Guard::kAlways);
        texts.push_back(clause.statement.text);
      }
    }
    ASSERT_EQ(texts.size(), c.guards.size() + 1);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end() - 1), c.guards);
    const std::string& def = texts.back();
    EXPECT_EQ(def.substr(0, c.opening.size()), c.opening);
    EXPECT_EQ(def.back(), '\r');
    EXPECT_EQ(def.find('\n'), std::string::npos);
    EXPECT_EQ(def.find("\r\r"), std::string::npos);
  }
}

// The gauges of the server-object steps: most move nothing; step 47 advances Gauge2 once more and
// Gauge1; steps 57, 60 and 67 set Gauge2 to 0 of 10 before their statements and then advance it
// by 10, and Gauge1 by one.
TEST(AgencyViewsEntries, GaugeRules) {
  using Kind = catalogue::Clause::Kind;
  for (int n : {35, 38, 42, 47, 57, 60, 67, 68, 69}) {
    SCOPED_TRACE(n);
    const Step* s = EntryOf(n);
    ASSERT_NE(s, nullptr);
    const bool ten = n == 57 || n == 60 || n == 67;
    EXPECT_EQ(s->advances_gauge1, n == 47 || ten);
    EXPECT_EQ(s->extra_gauge2_advances, n == 47 ? 1 : ten ? 10 : 0);
    for (const auto& c : s->clauses) {
      EXPECT_NE(c.kind, Kind::kCreate);
      EXPECT_NE(c.kind, Kind::kCount);
    }
    if (ten) {
      ASSERT_EQ(s->clauses.front().kind, Kind::kGauge2Reset);
      EXPECT_EQ(s->clauses.front().maximum, 10);
    }
  }
}

// Two policies: B-1 with its own receipt and payment, a further receipt and payment naming it,
// cheques in every state, an online deposit and a debt transfer, and receivable, payable, life
// and carried-over instalment plans; B-2 with nothing but itself.
constexpr const char* kSettlementData[] = {
    "insert into sudur (SH_B,TA_SUDUR,CB,NB,CTH,NTH,Pursant_Codu,PURSANT_AD,PURSANT_PERCENT,SH_R,"
    "SH_RP,INS_COM_CD,INS_COM_DSC,JMBIMEH,MAB_KARMOZD,per_karmozd,ID_EHBTH_ONLINE,"
    "ID_EHBTH_NORMAL) values ('B-1','1400/01/02',3,'بدنه',501,'علي',7,'ناصر',10,1,1,2,'البرز',"
    "5000,400,8,7,8), ('B-2','1400/02/01',4,'ثالث',502,'مهدي',0,NULL,0,NULL,NULL,2,'البرز',"
    "1000,100,8,NULL,NULL)",
    "insert into A_DARYAFT (SH_R,TA,JNAQD,JCHEK,JHAVALEH,INDIRIM,Babat_SH_B) values "
    "(1,'1400/01/05',100,200,50,10,NULL), (2,'1400/03/01',70,NULL,NULL,NULL,'B-1')",
    "insert into A_CDARYAFTI (SHSERIAL,SH_R,NBANK,MABLAGH,TASARRESID,VAZ) values "
    "('S1',1,'ملت',200,'1400/02/01','وصول شده'), ('S2',1,'ملت',300,'1400/02/02','عودت يافته'),"
    "('S3',1,'ملي',310,'1400/02/03','برگشت خورده'), ('S4',1,'ملي',320,'1400/02/04',NULL),"
    "('S5',1,'سپه',700,'1390/01/01','خرج شده'), ('S6',1,'سپه',710,'1499/01/01','خرج شده'),"
    "('S7',2,'تجارت',400,'1400/04/01','خرج شده'), ('S8',2,'تجارت',150,'1400/04/02','وصول شده')",
    "insert into A_EHBTH values (7,'1400/01/10',80,'صندوق'), (8,'1400/01/11',90,'بانک')",
    "insert into A_AQSAT (SH_A,SH_B,NOE_AQSAT,IS_ADOREH) values (1,'B-1','دريافتني',0),"
    "(2,'B-1','پرداختني',0), (3,'B-1','عمر',0), (4,'B-1','دريافتني',1)",
    "insert into A_Sharh_Aqsat (SH_A,SH_R,TA_QEST,MAB_QEST,MAN_QEST,VAZ) values "
    "(1,NULL,'1400/05/01',1000,100,'تسويه شده'), (1,NULL,'1400/06/01',1000,1000,'جاري'),"
    "(2,NULL,'1400/05/02',2000,NULL,'تسويه شده'), (3,55,'1400/05/03',3000,0,'تسويه شده'),"
    "(4,NULL,'1399/05/03',999,0,'تسويه شده')",
    "insert into A_GMTHESAB (ID,BED) values (55,123)",
    "insert into A_PARDAKHT (SH_R,TA,JNAQD,JHAVALEH,Babat_SH_B) values "
    "(1,'1400/01/06',30,20,NULL), (2,'1400/03/02',15,5,'B-1')",
    "insert into A_CPARDAKHTI (SHSERIAL,SH_R,NBANK,MABLAGH,TASARRESID,VAZ,IS_ASH) values "
    "('P1',1,'ملت',500,'1400/02/05','پاس شده',0), ('P2',1,'ملت',600,'1400/02/06','خرج شده',1),"
    "('P3',1,'ملت',610,'1400/02/07','پاس شده',1), ('P4',2,'ملي',250,'1400/02/08','پاس شده',NULL)",
};

constexpr char kLines[] =
    "select SH_B, CA, NA, isnull(TA,'NULL'), cast(SANAD_AMOUNT as decimal(18,2)), "
    "isnull(BABAT,'NULL'), cast(MAB_KARMOZD as decimal(18,2)) from %s "
    "order by SH_B, CA, SANAD_AMOUNT";

std::string LinesOf(const char* view) {
  char buf[400];
  std::snprintf(buf, sizeof buf, kLines, view);
  return buf;
}

// The settlement-line views, each row of each: which branch yields it (CA, NA), its date, amount
// and description, and the commission base (the life branch takes it from the ledger).
TEST_F(AgencyViewsTest, SettlementLinesOfTwoPolicies) {
  for (const char* sql : kSettlementData) Setup(sql);
  struct Case {
    int step;
    const char* view;
    Rows rows;
  };
  const Case cases[] = {
      {68,
       "V_Settlement_Sts",
       {{"B-1", "10", "صدور", "1400/01/02", "0.00", "بابت صدرو بيمه نامه B-1 علي_بدنه_البرز",
         "400.00"},
        {"B-1", "11", "دريافت نقد", "1400/03/01", "70.00", "بابت دريافت وجه نقد طي رسيد 2",
         "400.00"},
        {"B-1", "11", "دريافت نقد", "1400/01/05", "110.00", "بابت دريافت وجه نقد طي رسيد داخلي 1",
         "400.00"},
        {"B-1", "12", "دريافت حواله/فيش بانکي", "1400/03/01", "0.00",
         "بابت دريافت حواله/فيش بانکي طي رسيد 2", "400.00"},
        {"B-1", "12", "دريافت حواله/فيش بانکي", "1400/01/05", "50.00",
         "بابت دريافت حواله/فيش بانکي طي رسيد داخلي 1", "400.00"},
        {"B-1", "13", "دريافت چک", "1400/04/02", "150.00",
         "بابت دريافت چک به شماره سريال S8 بانک تجارت طي رسيد 2", "400.00"},
        {"B-1", "13", "دريافت چک", "1400/02/01", "200.00",
         "بابت دريافت چک به شماره سريال S1 بانک ملت طي رسيد داخلي 1", "400.00"},
        {"B-1", "13", "دريافت چک", "1400/04/01", "400.00",
         "بابت دريافت چک به شماره سريال S7 بانک تجارت طي رسيد 2", "400.00"},
        {"B-1", "13", "دريافت چک", "1390/01/01", "700.00",
         "بابت دريافت چک به شماره سريال S5 بانک سپه طي رسيد داخلي 1", "400.00"},
        {"B-1", "13", "دريافت چک", "1499/01/01", "710.00",
         "بابت دريافت چک به شماره سريال S6 بانک سپه طي رسيد داخلي 1", "400.00"},
        {"B-1", "14", "واريز آنلاين", "1400/01/10", "80.00", "بابت واريز آنلاين طي سند 7",
         "400.00"},
        {"B-1", "15", "تسويه اقساط دريافتني", "1400/05/01", "900.00",
         "بابت تسويه قسط مورخ 1400/05/01", "400.00"},
        {"B-1", "16", "تسويه اقساط عمر", "1400/05/03", "3000.00",
         "بابت تسويه قسط بيمه نامه عمر B-1 مورخ 1400/05/03", "123.00"},
        {"B-1", "17", "انتقال بدهي", "1400/01/11", "90.00",
         "بابت انتقال بدهي به حساب بانک طي سند 8", "400.00"},
        {"B-2", "10", "صدور", "1400/02/01", "0.00", "بابت صدرو بيمه نامه B-2 مهدي_ثالث_البرز",
         "100.00"},
        {"B-2", "11", "دريافت نقد", "NULL", "0.00", "NULL", "100.00"},
        {"B-2", "12", "دريافت حواله/فيش بانکي", "NULL", "0.00", "NULL", "100.00"}}},
      {38,
       "V_Commission_Dt",
       {{"B-1", "10", "صدور", "1400/01/02", "0.00", "بابت صدرو بيمه نامه B-1 علي_بدنه", "400.00"},
        {"B-1", "11", "پرداخت نقد", "1400/03/02", "15.00", "بابت پرداخت وجه نقد طي رسيد 2",
         "400.00"},
        {"B-1", "11", "پرداخت نقد", "1400/01/06", "30.00", "بابت پرداخت وجه نقد طي رسيد 1",
         "400.00"},
        {"B-1", "12", "پرداخت حواله/فيش بانکي", "1400/03/02", "5.00",
         "بابت پرداخت حواله/فيش بانکي طي رسيد 2", "400.00"},
        {"B-1", "12", "پرداخت حواله/فيش بانکي", "1400/01/06", "20.00",
         "بابت پرداخت حواله/فيش بانکي طي رسيد 1", "400.00"},
        {"B-1", "13", "پاس چک پرداختي", "1400/02/08", "250.00",
         "بابت پاس چک به شماره سريال P4 بانک ملي", "400.00"},
        {"B-1", "13", "پاس چک پرداختي", "1400/02/05", "500.00",
         "بابت پاس چک به شماره سريال P1 بانک ملت", "400.00"},
        {"B-1", "13", "خرج چک اشخاص", "1400/02/06", "600.00",
         "بابت خرج چک اشخاص به شماره سريال P2 بانک ملت", "400.00"},
        {"B-1", "14", "واريز آنلاين", "1400/01/10", "80.00", "بابت واريز آنلاين طي سند 7",
         "400.00"},
        {"B-1", "15", "تسويه اقساط پرداختني", "1400/05/02", "2000.00",
         "بابت تسويه قسط مورخ 1400/05/02", "400.00"},
        {"B-1", "16", "تسويه اقساط عمر", "1400/05/03", "3000.00",
         "بابت تسويه قسط بيمه نامه عمر B-1 مورخ 1400/05/03", "123.00"},
        {"B-2", "10", "صدور", "1400/02/01", "0.00", "بابت صدرو بيمه نامه B-2 مهدي_ثالث", "100.00"},
        {"B-2", "11", "پرداخت نقد", "NULL", "0.00", "NULL", "100.00"},
        {"B-2", "12", "پرداخت حواله/فيش بانکي", "NULL", "0.00", "NULL", "100.00"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    Carry(c.step);
    EXPECT_EQ(Query(LinesOf(c.view)), c.rows);
    // The 18 named columns, in order.
    client::QueryResult r = state_->connection.ExecuteQuery(std::string("select * from ") + c.view);
    EXPECT_EQ(r.columns, (std::vector<std::string>{
                             "INS_COM_CD", "INS_COM_DSC", "CB", "NB", "CTH", "NTH", "PURSANT_CODU",
                             "PURSANT_AD", "TA", "SH_B", "BABAT", "SANAD_AMOUNT", "JMBIMEH",
                             "MAB_KARMOZD", "per_karmozd", "PURSANT_PERCENT", "CA", "NA"}));
  }
}

// A second run drops the object the first made (or an older one of that name) and makes it anew.
TEST_F(AgencyViewsTest, ASecondRunReplacesTheView) {
  Setup("create view V_Settlement_Sts as select 1 as older");
  Setup("create view V_Commission_Dt as select 1 as older");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ClearLog();
    Carry(68);
    Carry(38);
    EXPECT_EQ(LoggedSql().size(), 4u);
    EXPECT_EQ(Query("select count(*) from sys.views where name in ('V_Settlement_Sts',"
                    "'V_Commission_Dt')"),
              (Rows{{"2"}}));
    for (const char* view : {"V_Settlement_Sts", "V_Commission_Dt"}) {
      EXPECT_EQ(
          state_->connection.ExecuteQuery(std::string("select * from ") + view).columns.size(),
          18u);
    }
  }
}

}  // namespace
}  // namespace updater
