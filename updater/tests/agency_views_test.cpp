// The agency database's views and stored procedures, carried out as steps against the engine on
// a small hand-made schema (the columns the objects read), then read back row by row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "agency_schema.h"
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

// Beside the settlement tables, the other tables the views and procedures read, with the
// columns they read (older databases hold more). Amounts are money, dates solar texts
// yyyy/mm/dd.
constexpr const char* kSchema[] = {
    "create table T_Credit_Cash (Cash_CD int not null primary key, Cash_DSC nvarchar(50),"
    " INS_COM_CD int, Credit_Roof money, Credit_Length int, Start_Date nvarchar(10))",
    "create table T_Credit_Cash_History (SH_B nvarchar(100) not null primary key,"
    " Cash_CD int not null, Credit_Roof money, Credit_Length int, Close_ID int)",
    "create table P_TField (Field_ID int primary key, CB int, Field_Title nvarchar(150),"
    " Field_Type nvarchar(50))",
    "create table P_TASK (ID int, SHARH nvarchar(100), BASHLANISH nvarchar(20),"
    " QURTULUSH nvarchar(20), STS nvarchar(20), CK int, NK nvarchar(100))",
    "create table P_THESAB_BANKI (ID int, SHHesab nvarchar(50), Mojudi_Avaliye money)",
    "create table A_GHAVALEH (SH_R int, CA int, SH_HESAB nvarchar(50), MAB_SANAD money, ID int)",
    "create table P_TSanduq (CASH_CD int, MOJUDI money)",
    "create table A_GMSANDUQ (SH_R int, CA int, CS int, BED money, BES money)",
    "create table A_BHAZINEH (SHB int)",
    "create table A_BDaramad (SHB int)",
    "create table A_ENTEQAL (ID int)",
    "create table A_FASQ (SH_B nvarchar(50), SH_ID int)",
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

// The rows a golden file of golden/agency_views/ holds: one row a line, values separated by tabs;
// lines starting with # are comments.
Rows ExpectedRows(const std::string& file) {
  const std::string path = std::string(AGENCY_VIEWS_GOLDEN) + "/" + file;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  Rows rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    Row row;
    std::istringstream values(line);
    std::string value;
    while (std::getline(values, value, '\t')) row.push_back(value);
    rows.push_back(std::move(row));
  }
  if (rows.empty()) throw std::runtime_error(path + " holds no row");
  return rows;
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
    for (const char* sql : testing::kAgencySettlementTables) Setup(sql);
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
  // The expected rows of each view are in golden/agency_views/<file>.
  struct Case {
    int step;
    const char* view;
    const char* file;
  };
  const Case cases[] = {
      {68, "V_Settlement_Sts", "v_settlement_sts.txt"},
      {42, "V_Pursuant_Dt", "v_pursuant_dt.txt"},
      {38, "V_Commission_Dt", "v_commission_dt.txt"},
  };
  Carry(37);  // Fn_Miladi2shamsi, which V_Pursuant_Dt calls
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    Carry(c.step);
    EXPECT_EQ(Query(LinesOf(c.view)), ExpectedRows(c.file));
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

// V_SUDUR_STS, one row per policy: S-1 paid in cash, by a collected cheque and one settled
// instalment; S-2 without a receipt, premium 0, a settled life instalment; S-3 with a bounced
// cheque only and a carried-over plan.
TEST_F(AgencyViewsTest, PolicyStatus) {
  for (const char* sql : {
           "insert into sudur (SH_B,CTH,SH_R,SH_A,JMBIMEH,MAB_KARMOZD,PURSANT_PERCENT) values "
           "('S-1',501,11,1,1000,200,10), ('S-2',502,NULL,2,0,100,5), ('S-3',503,13,3,2000,0,0)",
           "insert into A_DARYAFT (SH_R,JNAQD,JHAVALEH,JCHEK) values (11,100,50,300),"
           "(13,NULL,NULL,500)",
           "insert into A_CDARYAFTI (SHSERIAL,SH_R,MABLAGH,VAZ) values "
           "('C1',11,300,'وصول شده'), ('C3',13,500,'برگشت خورده')",
           "insert into A_AQSAT (SH_A,SH_B,NOE_AQSAT,IS_ADOREH,JMAB_AQSAT,JMAN_AQSAT) values "
           "(1,'S-1','اقساط دريافتني',0,1000,600), (2,'S-2','اقساط عمر',0,3000,2800),"
           "(3,'S-3','اقساط دريافتني',1,100,0), (4,'S-1','اقساط پرداختني',0,900,900)",
           "insert into A_Sharh_Aqsat (SH_A,MAB_QEST,MAN_QEST,VAZ) values "
           "(1,400,0,'تسويه شده'), (1,600,600,'جاري'), (2,250,50,'تسويه شده'),"
           "(3,100,0,'تسويه شده'), (4,900,0,'تسويه شده')",
       }) {
    Setup(sql);
  }
  Carry(35);
  EXPECT_EQ(Query("select SH_B, cast(jpardakht_shode as decimal(18,2)),"
                  " cast(pursant_kol as decimal(18,2)), cast(pursant_today as decimal(18,2)),"
                  " isnull(cast(naqd as nvarchar(20)),'NULL'), isnull(cast(chek as nvarchar(20)),"
                  "'NULL'), isnull(cast(chek_vosul_shode as nvarchar(20)),'NULL'), num_aqsat,"
                  " num_aqsat_tasviye_shode, isnull(cast(sum_aqsat as nvarchar(20)),'NULL'),"
                  " isnull(cast(sum_man_aqsat as nvarchar(20)),'NULL') from V_SUDUR_STS"
                  " order by SH_B"),
            ExpectedRows("v_sudur_sts.txt"));
  client::QueryResult r = state_->connection.ExecuteQuery("select * from V_SUDUR_STS");
  ASSERT_EQ(r.columns.size(), 37u);
  EXPECT_EQ(r.columns[26], "JMBIMEH");
  EXPECT_EQ(r.columns[27], "jpardakht_shode");
  EXPECT_EQ(r.columns[36], "sum_man_aqsat");
  // Two collected cheques on one receipt: the cheque term's subquery is scalar, and reading the
  // policy's row fails, as the definition stands.
  Setup("insert into A_CDARYAFTI (SHSERIAL,SH_R,MABLAGH,VAZ) values ('C2',11,1,'وصول شده')");
  try {
    Query("select jpardakht_shode from V_SUDUR_STS where SH_B='S-1'");
    ADD_FAILURE() << "two collected cheques read without an error";
  } catch (const client::ProviderError& e) {
    EXPECT_NE(std::string(e.what()).find("more than 1 value"), std::string::npos) << e.what();
  }
}

// V_AQSAT_STS: the state of each instalment against today's solar date, the mobile number with
// its leading 0, holders of group 1 left out.
TEST_F(AgencyViewsTest, InstalmentStatus) {
  Carry(37);
  Carry(57);
  const std::string today = Today();
  struct Case {
    int cth;
    const char* mob;
    std::string due;  // "" for NULL
    const char* vaz;
    const char* canceled;
    Row want;  // CTH, MOB, TA_QEST, VAZ
  };
  const Case cases[] = {
      {601, "9121234567", "1499/01/01", "جاري", "0", {"601", "09121234567", "1499/01/01", "جاري"}},
      {602,
       "09121234567",
       "1390/01/01",
       "معوق",
       "NULL",
       {"602", "09121234567", "1390/01/01", "معوق"}},
      {603, "0912123456", today, "معوق", "0", {"603", "0912123456", today, "جاري"}},
      {604, "912123456", "1390/01/01", "جاري", "1", {"604", "912123456", "1390/01/01", "باطل شده"}},
      {605, "NULL", "1390/01/01", "تسويه شده", "1", {"605", "NULL", "1390/01/01", "تسويه شده"}},
      {606, "91212345678", "", "جاري", "0", {"606", "91212345678", "NULL", "NULL"}},
  };
  for (const Case& c : cases) {
    const std::string cth = std::to_string(c.cth);
    const std::string mob = std::string(c.mob) == "NULL" ? "NULL" : "'" + std::string(c.mob) + "'";
    Setup("insert into P_TTHESAB (CTH,CG,MOB,jensiat) values (" + cth + ",2," + mob + ",'زن')");
    Setup("insert into A_AQSAT (SH_A,SH_B,CTH,CG,NTH,NOE_AQSAT) values (" + cth + ",'Q-" + cth +
          "'," + cth + ",2,'نام','اقساط دريافتني')");
    Setup("insert into A_Sharh_Aqsat (SH_A,TA_QEST,VAZ,IS_Canceled) values (" + cth + "," +
          (c.due.empty() ? "NULL" : "'" + c.due + "'") + ",'" + c.vaz + "'," + c.canceled + ")");
  }
  // Group 1 (the agency's own accounts) is left out; so is a plan whose group differs from its
  // holder's.
  Setup("insert into P_TTHESAB (CTH,CG,MOB) values (607,1,'09120000000'), (608,3,'09120000001')");
  Setup(
      "insert into A_AQSAT (SH_A,SH_B,CTH,CG,NOE_AQSAT) values (607,'Q-607',607,1,'x'),"
      " (608,'Q-608',608,2,'x')");
  Setup(
      "insert into A_Sharh_Aqsat (SH_A,TA_QEST,VAZ) values (607,'1390/01/01','جاري'),"
      " (608,'1390/01/01','جاري')");
  Rows want;
  for (const Case& c : cases) want.push_back(c.want);
  EXPECT_EQ(Query("select CTH, isnull(MOB,'NULL'), isnull(TA_QEST,'NULL'), isnull(VAZ,'NULL')"
                  " from V_AQSAT_STS order by CTH"),
            want);
  EXPECT_EQ(state_->connection.ExecuteQuery("select * from V_AQSAT_STS").columns,
            (std::vector<std::string>{"CG", "CTH", "NTH", "MOB", "TA_QEST", "Jensiat",
                                      "Secondry_grp", "location", "NOE_AQSAT", "SH_B", "VAZ"}));
}

// V_Credit_Cash_sts: the open policies of each credit line, their premiums and the days since
// the earliest of them began; a line with no open policy shows 0 and 0.
TEST_F(AgencyViewsTest, CreditLineUse) {
  Carry(37);
  Carry(43);
  Carry(60);
  Setup(
      "insert into T_Credit_Cash values (1,'البرز',2,50000000,90,'1403/01/01'),"
      " (2,'ايران',3,10000000,30,NULL), (3,'آسيا',4,1,1,NULL)");
  Setup(
      "insert into sudur (SH_B,JMBIMEH,BASHLANISH) values ('K-1',1000,'1403/05/01'),"
      " ('K-2',2500,'1403/02/10'), ('K-3',7000,'1401/01/01'), ('K-4',9000,'1402/01/01')");
  Setup(
      "insert into T_Credit_Cash_History values ('K-1',1,1,1,NULL), ('K-2',1,1,1,NULL),"
      " ('K-3',1,1,1,5), ('K-4',2,1,1,6)");
  EXPECT_EQ(
      Query("select Cash_CD, Cash_DSC, cast(Used_Money_Credit as decimal(18,2)),"
            " Used_Time_Credit - dbo.Fn_Daydiff('1403/02/10', dbo.Fn_Miladi2shamsi(getdate()))"
            " from V_Credit_Cash_sts where Cash_CD = 1"),
      (Rows{{"1", "البرز", "3500.00", "0"}}));
  EXPECT_EQ(Query("select Cash_CD, cast(Used_Money_Credit as decimal(18,2)), Used_Time_Credit"
                  " from V_Credit_Cash_sts where Cash_CD > 1 order by Cash_CD"),
            (Rows{{"2", "0.00", "0"}, {"3", "0.00", "0"}}));
  EXPECT_EQ(
      state_->connection.ExecuteQuery("select * from V_Credit_Cash_sts").columns,
      (std::vector<std::string>{"Cash_CD", "Cash_DSC", "INS_COM_CD", "Credit_Roof", "Credit_Length",
                                "Start_Date", "Used_Money_Credit", "Used_Time_Credit"}));
}

// SP_RECONFIG_TIRAS: ledger lines of returned cheques get code 9, of bounced ones 10; life
// policies without a term get instalments x months / 12.
TEST_F(AgencyViewsTest, ReconfigTiras) {
  Carry(47);
  Setup("insert into A_GMTHESAB (ID,CA) values (1,2),(2,2),(3,2),(4,2),(5,2),(6,2)");
  Setup(
      "insert into A_CPARDAKHTI (SHSERIAL,SH_RM,VAZ) values ('P1',1,'عودت يافته'),"
      " ('P2',NULL,'عودت يافته'), ('P3',6,'پاس شده')");
  Setup(
      "insert into A_CDARYAFTI (SHSERIAL,SH_RMB,SH_RB,VAZ) values ('R1',2,NULL,'عودت يافته'),"
      " ('R2',3,4,'برگشت خورده'), ('R3',5,NULL,'وصول شده')");
  struct Case {
    const char* sh_b;
    const char* is_life;
    const char* len_omr;
    const char* qest_num;  // nullptr: the policy has no plan
    const char* distance;
    const char* want;
  };
  const Case cases[] = {
      {"L-1", "1", "NULL", "24", "ماهانه", "2"},
      {"L-2", "1", "NULL", "10", "ماهانه", "0"},
      {"L-3", "1", "NULL", "8", "دو و سه ماهه", "1"},  // "دو" is tested before "سه"
      {"L-4", "1", "NULL", "4", "سه ماهه", "1"},
      {"L-5", "1", "NULL", "6", "چهار ماهه", "2"},
      {"L-6", "1", "NULL", "4", "شش ماهه", "2"},
      {"L-7", "1", "NULL", "3", "يکساله", "3"},
      {"L-8", "1", "NULL", "5", "نامعلوم", "NULL"},
      {"L-9", "1", "7", "24", "ماهانه", "7"},
      {"L-10", "0", "NULL", "24", "ماهانه", "NULL"},
      {"L-11", "NULL", "NULL", "24", "ماهانه", "NULL"},
      {"L-12", "1", "NULL", nullptr, nullptr, "NULL"},
  };
  int plan = 0;
  for (const Case& c : cases) {
    std::string sh_a = "NULL";
    if (c.qest_num) {
      sh_a = std::to_string(++plan);
      Setup("insert into A_AQSAT (SH_A,SH_B,QEST_NUM,DISTANCE) values (" + sh_a + ",'" + c.sh_b +
            "'," + c.qest_num + ",'" + c.distance + "')");
    }
    Setup(std::string("insert into sudur (SH_B,is_Life,LEN_OMR,SH_A) values ('") + c.sh_b + "'," +
          c.is_life + "," + c.len_omr + "," + sh_a + ")");
  }
  Setup("exec SP_RECONFIG_TIRAS");
  EXPECT_EQ(Query("select ID, CA from A_GMTHESAB order by ID"),
            (Rows{{"1", "9"}, {"2", "9"}, {"3", "10"}, {"4", "10"}, {"5", "2"}, {"6", "2"}}));
  Rows want;
  for (const Case& c : cases) want.push_back({c.sh_b, c.want});
  EXPECT_EQ(Query("select SH_B, isnull(cast(LEN_OMR as nvarchar(5)),'NULL') from sudur"
                  " order by len(SH_B), SH_B"),
            want);
}

// SP_FieldData: one column per field, typed by the field's kind; a kind it does not know takes
// the type of the field before it, or adds nothing when there is none; a second call adds
// nothing and keeps the rows.
TEST_F(AgencyViewsTest, FieldData) {
  Carry(67);
  Setup(
      "insert into P_TField (Field_ID,Field_Type) values (1,'تاريخ'), (3,'عدد صحيح'),"
      " (7,'ريالي/ارزي'), (9,'تاريخ'), (12,'رشته اي(متن)'), (14,'عدد اعشاري')");
  const std::string columns =
      "select c.name, c.system_type_id, c.max_length from sys.columns c"
      " where c.object_id = object_id('T_FieldData') order by c.column_id";
  const Rows want = {{"SH_B", "231", "200"}, {"F3", "56", "4"},     {"F7", "60", "8"},
                     {"F9", "60", "8"},      {"F12", "231", "500"}, {"F14", "62", "8"}};
  Setup("exec SP_FieldData");
  EXPECT_EQ(Query(columns), want);
  Setup("insert into T_FieldData (SH_B, F3, F12) values ('B-1', 5, 'متن')");
  Setup("update P_TField set Field_Type = 'عدد صحيح' where Field_ID = 12");
  Setup("exec SP_FieldData");
  EXPECT_EQ(Query(columns), want);
  EXPECT_EQ(Query("select SH_B, F3, F12 from T_FieldData"), (Rows{{"B-1", "5", "متن"}}));
}

// The year close on a small agency: balances carried over, open cheques and instalments kept and
// marked, documents emptied, one renewal task per running policy numbered after the largest id.
constexpr const char* kYearData[] = {
    "insert into P_TTHESAB (CTH,CG,MA,MN) values (501,2,0,10), (502,2,NULL,20), (503,NULL,5,30)",
    "insert into A_GMTHESAB (ID,CA) values (1,2)",
    "insert into P_THESAB_BANKI values (1,'111',NULL), (2,'222',50), (3,NULL,7)",
    "insert into A_GHAVALEH values (1,2,'111',500,1), (2,3,'111',200,2), (3,2,NULL,900,3)",
    "insert into P_TSanduq values (1,10), (NULL,3)",
    "insert into A_GMSANDUQ values (1,2,1,100,0), (2,3,1,0,30), (3,2,NULL,900,0)",
    "insert into A_CDARYAFTI (SHSERIAL,VAZ,ADOREH) values ('N1',NULL,0), ('N2','وصول نشده',0),"
    " ('N3','واگذار به بانک',0), ('N4','وصول شده',1)",
    "insert into A_CPARDAKHTI (SHSERIAL,VAZ) values ('M1',NULL), ('M2','پاس نشده'),"
    " ('M3','پاس شده')",
    "insert into A_DARYAFT (SH_R) values (1)",
    "insert into A_PARDAKHT (SH_R) values (1)",
    "insert into A_EHBTH (ID) values (1)",
    "insert into A_BHAZINEH values (1)",
    "insert into A_BDaramad values (1)",
    "insert into A_ENTEQAL values (1)",
    "insert into A_FASQ values ('F-1',1)",
    "insert into A_AQSAT (SH_A,SH_B,IS_ADOREH) values (1,'Y-1',0), (2,'Y-2',0)",
    "insert into A_Sharh_Aqsat (SH_A,VAZ,IS_Canceled) values (1,'معوق',0), (1,NULL,NULL),"
    " (1,'تسويه شده',0), (2,'جاري',1)",
    "insert into P_TASK (ID,SHARH) values (40,'قبلي')",
    "insert into sudur (SH_B,CB,NB,CTH,NTH,INS_COM_CD,INS_COM_DSC,QURTULUSH,toz) values"
    " ('Y-1',3,'بدنه',501,'علي',2,'البرز','1499/01/01',NULL),"
    " ('Y-2',4,'ثالث',502,'مهدي',2,'البرز','1499/02/01','يادداشت'),"
    " ('Y-3',4,'ثالث',NULL,'رضا',2,'البرز','1499/03/01',NULL),"
    " ('Y-4',4,'ثالث',503,'رضا',2,'البرز','1390/01/01',NULL)",
};

class YearCloseTest : public AgencyViewsTest {
 protected:
  void SetUp() override {
    AgencyViewsTest::SetUp();
    Carry(37);
    Carry(69);
    for (const char* sql : kYearData) Setup(sql);
  }
  std::string Close() { return Query("exec SP_FinancialYearClose 1")[0][0]; }
  // What the close changes, table by table.
  Rows State() {
    Rows all;
    for (const char* sql :
         {"select 'tthesab', CTH, isnull(cast(MA as nvarchar(20)),'NULL') from P_TTHESAB",
          "select 'bank', isnull(SHHesab,'NULL'), isnull(cast(Mojudi_Avaliye as nvarchar(20)),"
          "'NULL') from P_THESAB_BANKI",
          "select 'cash', isnull(cast(CASH_CD as nvarchar(5)),'NULL'), cast(MOJUDI as "
          "nvarchar(20)) from P_TSanduq",
          "select 'cdar', SHSERIAL, isnull(VAZ,'NULL') + '/' + isnull(cast(ADOREH as "
          "nvarchar(1)),'NULL') from A_CDARYAFTI",
          "select 'cpar', SHSERIAL, isnull(VAZ,'NULL') + '/' + isnull(cast(ADOREH as "
          "nvarchar(1)),'NULL') from A_CPARDAKHTI",
          "select 'sharh', SH_A, isnull(VAZ,'NULL') from A_Sharh_Aqsat",
          "select 'aqsat', SH_A, cast(IS_ADOREH as nvarchar(1)) from A_AQSAT",
          "select 'task', ID, isnull(SHARH,'NULL') + '/' + isnull(BASHLANISH,'NULL') + '/' +"
          " isnull(QURTULUSH,'NULL') + '/' + isnull(STS,'NULL') + '/' + isnull(cast(CK as"
          " nvarchar(5)),'NULL') + '/' + isnull(NK,'NULL') from P_TASK",
          "select 'count', 'documents', cast((select count(*) from A_GMTHESAB) + (select"
          " count(*) from A_GHAVALEH) + (select count(*) from A_GMSANDUQ) + (select count(*)"
          " from A_DARYAFT) + (select count(*) from A_PARDAKHT) + (select count(*) from"
          " A_EHBTH) + (select count(*) from A_BHAZINEH) + (select count(*) from A_BDaramad) +"
          " (select count(*) from A_ENTEQAL) + (select count(*) from A_FASQ) + (select"
          " count(*) from sudur) as nvarchar(5))"}) {
      Rows r = Query(sql);
      std::sort(r.begin(), r.end());
      all.insert(all.end(), r.begin(), r.end());
    }
    return all;
  }
};

TEST_F(YearCloseTest, ClosesTheYear) {
  ASSERT_EQ(Close(), "ok");
  EXPECT_EQ(State(), ExpectedRows("year_close.txt"));
}

// A policy running until today gets no reminder; on an empty task list they start at 1.
TEST_F(YearCloseTest, RemindersStartAtOneAndSkipPoliciesEndingToday) {
  Setup("delete from P_TASK");
  Setup("update sudur set QURTULUSH = '" + Today() + "' where SH_B <> 'Y-2'");
  ASSERT_EQ(Close(), "ok");
  EXPECT_EQ(Query("select ID, NK from P_TASK"), (Rows{{"1", "Tiras_FYC"}}));
}

// A close that fails half-way undoes everything and says "not ok"; the cursor that was open is
// gone, so the same connection closes the year once the cause is mended.
TEST_F(YearCloseTest, AFailedCloseChangesNothingAndCanBeRetried) {
  // The renewal tasks' user name does not fit: the first task insert fails inside the loop over
  // the policies, after every table has been emptied.
  Setup("alter table P_TASK alter column NK nvarchar(5)");
  const Rows before = State();
  EXPECT_EQ(Close(), "not ok");
  EXPECT_EQ(State(), before);
  EXPECT_EQ(Query("select CURSOR_STATUS('global','cr_sudur')"), (Rows{{"-3"}}));
  EXPECT_EQ(Query("select @@TRANCOUNT"), (Rows{{"0"}}));
  EXPECT_EQ(Close(), "not ok");  // and again, rather than "already exists"
  Setup("alter table P_TASK alter column NK nvarchar(100)");
  EXPECT_EQ(Close(), "ok");
  EXPECT_EQ(Query("select count(*) from sudur"), (Rows{{"0"}}));
  EXPECT_EQ(Query("select count(*) from P_TASK"), (Rows{{"4"}}));
}

// The older agency database of the fixtures: it loads, the list's steps carry it to the current
// shape, and then every view answers and every procedure runs on it.
class AgencyFixtureTest : public UpdaterTest {
 protected:
  Rows Query(const std::string& sql) { return AsText(state_->connection.ExecuteQuery(sql)); }
};

TEST_F(AgencyFixtureTest, UpgradesAndEveryViewAnswers) {
  Open(0);
  SetupScript(AGENCY_FIXTURE);
  ASSERT_EQ(Query("select count(*) from sudur"), (Rows{{"12"}}));

  // The whole list when all its texts are written; until then the steps written so far.
  std::vector<Step> steps;
  try {
    const catalogue::ProductList* list = catalogue::ListFor("Agency");
    if (list) steps = list->steps;
  } catch (const catalogue::CatalogueError&) {
  }
  if (steps.empty()) {
    std::string_view tables = catalogue::lists::kAgency;
    tables.remove_prefix(tables.find("\n1. "));
    for (std::string_view text :
         {tables, catalogue::lists::kAgencyRoutines, catalogue::lists::kAgencyViews}) {
      for (Step& st : catalogue::ParseEntries(text)) steps.push_back(std::move(st));
    }
    std::sort(steps.begin(), steps.end(),
              [](const Step& a, const Step& b) { return a.number < b.number; });
  }
  for (const Step& st : steps) {
    SCOPED_TRACE(st.number);
    ASSERT_NO_THROW(CarryOutStep(*state_, st)) << st.table;
  }

  for (const char* view : {"V_SUDUR_STS", "V_Commission_Dt", "V_Pursuant_Dt", "V_AQSAT_STS",
                           "V_Credit_Cash_sts", "V_Settlement_Sts"}) {
    SCOPED_TRACE(view);
    EXPECT_NO_THROW(state_->connection.ExecuteQuery(std::string("select * from ") + view));
  }
  EXPECT_EQ(Query("select count(*) from V_SUDUR_STS"), (Rows{{"12"}}));
  EXPECT_EQ(Query("select count(*) from V_Settlement_Sts where CA = 10"), (Rows{{"12"}}));
  EXPECT_NE(Query("select count(*) from V_AQSAT_STS"), (Rows{{"0"}}));

  // The returned and bounced cheques' ledger lines get their codes; the life policies a term.
  Setup("exec SP_RECONFIG_TIRAS");
  EXPECT_EQ(Query("select count(*) from A_GMTHESAB where ID in (select SH_RMB from A_CDARYAFTI"
                  " where VAZ like '%عودت%') and CA <> 9"),
            (Rows{{"0"}}));
  EXPECT_NE(Query("select count(*) from A_GMTHESAB where CA = 10"), (Rows{{"0"}}));
  EXPECT_EQ(Query("select count(*) from sudur where is_Life = 1 and LEN_OMR is null"),
            (Rows{{"0"}}));
  Setup("exec SP_FieldData");
  EXPECT_EQ(Query("select count(*) from sys.columns where object_id = object_id('T_FieldData')"),
            (Rows{{"4"}}));
  EXPECT_EQ(Query("exec SP_FinancialYearClose 1"), (Rows{{"ok"}}));
  EXPECT_EQ(Query("select count(*) from sudur"), (Rows{{"0"}}));
}

}  // namespace
}  // namespace updater
