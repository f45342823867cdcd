// The compiled-in product lists: their shape, the departures from the plain step, and the exact
// texts of the statements the steps send themselves.
#include "updater/catalogue/catalogue.h"
#include "engine/common/ascii.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "updater/catalogue/tests/describe.h"

namespace updater::catalogue {
namespace {

const Step& StepOf(std::string_view product, int number) {
  const ProductList* list = ListFor(product);
  if (list == nullptr) throw std::runtime_error("no list for " + std::string(product));
  return list->steps.at(static_cast<size_t>(number - 1));
}

int CountKind(const ProductList& list, Clause::Kind kind) {
  int n = 0;
  for (const Step& s : list.steps) {
    for (const Clause& c : s.clauses) n += c.kind == kind ? 1 : 0;
  }
  return n;
}

struct ListShape {
  const char* key;
  int steps;
  int adds;    // EnsureColumn calls over the whole list
  int alters;  // AlterColumnIfPresent calls
  std::vector<int> reconnect_after;
  const char* drop_table_first;
};

TEST(CatalogueTest, EachProductHasItsStepsAddsReconnectsAndPreStepDrop) {
  const ListShape shapes[] = {
      {"Touchpos", 19, 189, 0, {6, 13}, ""},
      {"Bistro", 13, 172, 0, {6}, ""},
      {"Treasury", 10, 100, 2, {6}, ""},
      {"Folio", 8, 181, 0, {}, ""},
      {"Network2", 49, 647, 0, {12, 22, 33, 43}, "LOGIN"},
      {"Agency", 69, 578, 0, {10, 18, 31, 38, 49, 65}, ""},
  };
  for (const ListShape& want : shapes) {
    SCOPED_TRACE(want.key);
    const ProductList* list = ListFor(want.key);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->key, want.key);
    ASSERT_EQ(list->steps.size(), static_cast<size_t>(want.steps));
    for (int i = 0; i < want.steps; ++i)
      EXPECT_EQ(list->steps[static_cast<size_t>(i)].number, i + 1);
    EXPECT_EQ(CountKind(*list, Clause::Kind::kAdd), want.adds);
    EXPECT_EQ(CountKind(*list, Clause::Kind::kAlter), want.alters);
    EXPECT_EQ(list->reconnect_after, want.reconnect_after);
    EXPECT_EQ(list->drop_table_first, want.drop_table_first);
  }
}

TEST(CatalogueTest, KeysMatchExactlyAndGemmaHasNoList) {
  EXPECT_EQ(ListFor("Gemma"), nullptr);
  EXPECT_EQ(ListFor("touchpos"), nullptr);
  EXPECT_EQ(ListFor("NETWORK2"), nullptr);
  EXPECT_EQ(ListFor(""), nullptr);
}

bool Among(int n, std::initializer_list<int> set) {
  return std::find(set.begin(), set.end(), n) != set.end();
}

// The agency's server-object steps: those that move no gauge, the procedure step that advances
// each gauge once, and those that run Gauge2 from 0 to 10.
constexpr std::initializer_list<int> kAgencySilentObjects = {32, 35, 37, 38, 42, 43, 56, 68, 69};
constexpr std::initializer_list<int> kAgencyTenObjects = {57, 60, 61, 62, 63, 65, 67};
// The agency steps that only call the schema primitives.
constexpr std::initializer_list<int> kAgencyPlain = {2,  3,  4,  5,  6,  10, 14, 18, 19,
                                                     20, 21, 22, 23, 25, 26, 29, 30, 31,
                                                     34, 45, 48, 49, 50, 51, 55, 66};

// Gauge departures: Touchpos and Network2 give every step one more Gauge2 advance; Treasury
// steps 1 to 9 too, its step 10 moves nothing; Bistro only step 12; Folio none; Agency every
// table step, and its server objects as their kind says.
TEST(CatalogueTest, ExtraGaugeAdvancesFollowEachProduct) {
  for (const auto& [key, list] : Catalogues()) {
    for (const Step& s : list.steps) {
      SCOPED_TRACE(key + " step " + std::to_string(s.number));
      int extra = 0;
      bool gauge1 = true;
      if (key == "Touchpos" || key == "Network2" || key == "Agency") extra = 1;
      if (key == "Treasury") extra = s.number <= 9 ? 1 : 0;
      if (key == "Treasury" && s.number == 10) gauge1 = false;
      if (key == "Bistro" && s.number == 12) extra = 1;
      bool resets_to_ten = false;
      if (key == "Agency" && Among(s.number, kAgencySilentObjects)) {
        extra = 0;
        gauge1 = false;
      }
      if (key == "Agency" && Among(s.number, kAgencyTenObjects)) {
        extra = 10;
        resets_to_ten = true;
      }
      EXPECT_EQ(s.extra_gauge2_advances, extra);
      EXPECT_EQ(s.advances_gauge1, gauge1);
      ASSERT_FALSE(s.clauses.empty());
      EXPECT_EQ(s.clauses.front().kind == Clause::Kind::kGauge2Reset, resets_to_ten);
      if (resets_to_ten) {
        EXPECT_EQ(s.clauses.front().maximum, 10);
      }
    }
  }
}

// The agency's server-object steps drop the object when OBJECT_ID finds it, then create it, and
// touch no table; its 26 plain steps send nothing of their own and count after creating, but for
// step 55, which counts after its adds.
TEST(CatalogueTest, AgencyObjectsAreReplacedAndPlainStepsSendNothingOfTheirOwn) {
  const ProductList* list = ListFor("Agency");
  ASSERT_NE(list, nullptr);
  int objects = 0;
  for (const Step& s : list->steps) {
    SCOPED_TRACE(s.number);
    std::vector<const OwnStatement*> own;
    bool primitives = false;
    for (const Clause& c : s.clauses) {
      if (c.kind == Clause::Kind::kStatement) own.push_back(&c.statement);
      primitives |= c.kind == Clause::Kind::kCreate || c.kind == Clause::Kind::kAdd ||
                    c.kind == Clause::Kind::kCount;
    }
    if (Among(s.number, kAgencyPlain)) {
      EXPECT_TRUE(own.empty());
      EXPECT_EQ(s.clauses[0].kind, Clause::Kind::kCreate);
      EXPECT_EQ(s.clauses[1].kind == Clause::Kind::kCount, s.number != 55);
      EXPECT_EQ(s.clauses.back().kind == Clause::Kind::kCount, s.number == 55);
      continue;
    }
    if (primitives) continue;  // a table step with statements of its own
    ++objects;
    ASSERT_GE(own.size(), 2u);
    // The drops before the creation (step 42 also drops the view an older version had).
    std::string guard;
    for (size_t i = 0; i + 1 < own.size(); ++i) guard += engine::LowerAscii(own[i]->text);
    const std::string create = engine::LowerAscii(own.back()->text);
    const std::string name = engine::LowerAscii(s.table);
    EXPECT_NE(guard.find("object_id"), std::string::npos) << guard;
    EXPECT_NE(guard.find(name), std::string::npos) << guard;
    EXPECT_NE(guard.find("drop "), std::string::npos) << guard;
    EXPECT_NE(create.find("create "), std::string::npos) << create;
    EXPECT_NE(create.find(name), std::string::npos) << create;
  }
  EXPECT_EQ(objects, 17);
}

// Every table step creates its table first and reads the column count right after, except
// Bistro 12 (never counts) and Treasury 10 (neither); statements only where the product sends
// its own.
TEST(CatalogueTest, PlainStepsCreateThenCountAndSendNothingOfTheirOwn) {
  for (const auto& [key, list] : Catalogues()) {
    for (const Step& s : list.steps) {
      SCOPED_TRACE(key + " step " + std::to_string(s.number));
      if (key == "Agency") continue;  // its own test
      const bool own = (key == "Bistro" && (s.number == 11 || s.number == 12)) ||
                       (key == "Treasury" && s.number == 10);
      int statements = 0;
      for (const Clause& c : s.clauses) statements += c.kind == Clause::Kind::kStatement ? 1 : 0;
      EXPECT_EQ(statements > 0, own);
      if (key == "Treasury" && s.number == 10) continue;
      ASSERT_GE(s.clauses.size(), 1u);
      EXPECT_EQ(s.clauses[0].kind, Clause::Kind::kCreate);
      const bool counts = s.clauses.size() > 1 && s.clauses[1].kind == Clause::Kind::kCount;
      EXPECT_EQ(counts, !(key == "Bistro" && s.number == 12));
    }
  }
}

TEST(CatalogueTest, BistroSettingsStepAltersSevenColumnsThroughTheQueryPath) {
  const Step& step = StepOf("Bistro", 11);
  EXPECT_EQ(step.table, "Setting");
  const std::vector<std::string> columns = {"Auto_back", "Auto_print", "Auto_New", "preview",
                                            "TO_P1",     "TO_P2",      "TO_P3"};
  ASSERT_GE(step.clauses.size(), columns.size() + 1);
  const size_t first = step.clauses.size() - columns.size();
  EXPECT_EQ(step.clauses[first - 1].kind, Clause::Kind::kAdd);  // after every add
  EXPECT_EQ(step.clauses[first - 1].column, "COM_PORT");
  for (size_t i = 0; i < columns.size(); ++i) {
    const Clause& c = step.clauses[first + i];
    ASSERT_EQ(c.kind, Clause::Kind::kStatement);
    EXPECT_EQ(c.statement.path, OwnStatement::Path::kQuery);
    EXPECT_EQ(c.statement.guard, OwnStatement::Guard::kAlways);
    EXPECT_EQ(c.statement.p1, OwnStatement::Binding::kNone);
    EXPECT_EQ(c.statement.text, "alter table Setting alter column " + columns[i] + "  integer\r\n");
  }
}

TEST(CatalogueTest, BistroUserStepSeedsTheManagerWhenEmptyWithTheBoundPassword) {
  const Step& step = StepOf("Bistro", 12);
  EXPECT_EQ(step.table, "P_Pass");
  const Clause& last = step.clauses.back();
  ASSERT_EQ(last.kind, Clause::Kind::kStatement);
  EXPECT_EQ(step.clauses[step.clauses.size() - 2].column, "en_set");
  EXPECT_EQ(last.statement.path, OwnStatement::Path::kQuery);
  EXPECT_EQ(last.statement.guard, OwnStatement::Guard::kWhenTableEmpty);
  EXPECT_EQ(last.statement.p1, OwnStatement::Binding::kInitialPassword);
  EXPECT_EQ(last.statement.text,
            " INSERT INTO P_PASS  "
            "(CK,NK,PASSWORD,en_qoz,en_edit,en_del,en_other,en_dar,en_par,en_furush,en_kharid,"
            "en_tp,en_set)\r\n"
            "  VALUES (1,'\u0645\u062F\u064A\u0631\u064A \u0633\u064A\u0633\u062A\u0645',:p1,1,1,"
            "1,1,1,1,1,1,1,1)  \r\n");
}

TEST(CatalogueTest, TreasuryReminderStepDropsAndCreatesTheFunctionOnly) {
  const Step& step = StepOf("Treasury", 10);
  EXPECT_EQ(step.table, "FN_Last_Reminder");
  ASSERT_EQ(step.clauses.size(), 2u);  // no create, no count, no column clause
  for (const Clause& c : step.clauses) {
    ASSERT_EQ(c.kind, Clause::Kind::kStatement);
    EXPECT_EQ(c.statement.path, OwnStatement::Path::kCommand);
    EXPECT_EQ(c.statement.guard, OwnStatement::Guard::kAlways);
  }
  EXPECT_EQ(step.clauses[0].statement.text,
            "IF OBJECT_ID('DBO.FN_Last_Reminder') IS NOT NULL DROP FUNCTION DBO.FN_Last_Reminder ");
  EXPECT_EQ(step.clauses[1].statement.text,
            " CREATE FUNCTION [dbo].[FN_Last_Reminder] (@CTH INT ) RETURNS  money as begin\r"
            " declare @reminder money select @reminder= isnull(sum(T.MAB) , 0)  from (\r"
            " select * from A_GMTHESAB where CTH=@cth \r"
            " union select * from A_GMTHESAB_OLD where CTH=@cth) T \r"
            " return @reminder end \r");
}

// Entries whose notation is easy to misread, expanded clause by clause.
TEST(CatalogueTest, TrickyEntriesExpandAsWritten) {
  struct Case {
    const char* product;
    int step;
    const char* table;
    std::vector<std::string> head;  // the first clauses
    std::vector<std::string> tail;  // the last clauses
  };
  const Case cases[] = {
      // The key comes back without PRIMARY KEY as the first add.
      {"Touchpos",
       10,
       "P_INFO",
       {"create ON1 nvarchar(50)", "count", "add ON1 nvarchar(50)", "add ON2 nvarchar(100)",
        "add TEL1 nvarchar(50)"},
       {"add AUTO_BACK BIT", "add BACK_PATH nvarchar(50)"}},
      {"Touchpos",
       3,
       "A_daryaft",
       {"create SH_R integer", "count", "add TA nvarchar(10)", "add SHARH nvarchar(100)",
        "add MAB money", "add JNAQD money", "add JCHEK money", "add JTAKH money"},
       {"add SH_ID_GH integer", "add SH_ID_GS integer"}},
      {"Touchpos",
       5,
       "A_FURUSH_kala",
       {"create SH_F integer", "count"},
       {"add SHARH nvarchar(100)"}},
      // The key is listed again with PRIMARY KEY, which EnsureColumn strips on SQL Server.
      {"Folio",
       1,
       "TCapability",
       {"create ID Integer", "count", "add ID Integer PRIMARY KEY", "add path nvarchar(150)"},
       {"add ONE_Page bit", "add Multi_Page bit"}},
      {"Folio", 3, "Test", {"create ID Integer", "count", "add ID Integer PRIMARY KEY"}, {}},
      {"Folio",
       8,
       "yapraqlar",
       {"create ID Integer", "count", "add ID Integer PRIMARY KEY", "add Name nvarchar(50)"},
       {}},
      // CK added as integer, altered, added again as nvarchar(50); the key type carries the key.
      {"Treasury",
       1,
       "A_GMTHesab",
       {"create ShF integer PRIMARY KEY", "count", "add TA nvarchar(50)"},
       {"add CK integer", "add HOURE nvarchar(50)", "add TOZIH nvarchar(150)",
        "add TO_SH nvarchar(150)", "alter CK nvarchar(50)", "add CK nvarchar(50)",
        "add NK nvarchar(50)"}},
      {"Treasury",
       9,
       "A_GMTHESAB_OLD",
       {"create ShF integer PRIMARY KEY", "count"},
       {"add TO_SH nvarchar(150)", "alter CK nvarchar(50)", "add CK nvarchar(50)",
        "add NK nvarchar(50)"}},
      // A repeated column.
      {"Treasury",
       5,
       "P_INFORMATION",
       {"create ID integer", "count", "add PATH_BACKUP1 nvarchar(250)",
        "add PATH_BACKUP1 nvarchar(250)", "add CO_NAME nvarchar(150)"},
       {"add Bashlat nvarchar(50)", "add Son nvarchar(50)"}},
      {"Treasury",
       6,
       "P_YIL",
       {"create BASHLA nvarchar(50)", "count", "add BASHLA nvarchar(50)", "add SON nvarchar(50)"},
       {}},
      {"Bistro",
       3,
       "A_Furush_Kala",
       {"create ID Integer", "count", "add ID Integer", "add SHF Integer", "add CAnbar Integer"},
       {"add p1 bit", "add p2 bit", "add p3 bit"}},
      // No add at all.
      {"Network2", 37, "P_040_SHARZ", {"create MAB money", "count"}, {}},
      // Five columns come back near the end of the list.
      {"Network2",
       16,
       "A_DSWimax",
       {"create ID_D float", "count", "add ID_D float"},
       {"add Nasb_by_AD bit", "add CBarrasi nvarchar(50)", "add Modem_type nvarchar(50)",
        "add Modem_Serial nvarchar(50)", "add MAC nvarchar(50)", "add URI nvarchar(50)",
        "add Password nvarchar(50)", "add Latitude nvarchar(50)", "add Longtitude nvarchar(50)",
        "add CFani nvarchar(50)", "add BSID nvarchar(50)", "add RSSI nvarchar(50)",
        "add CINR nvarchar(50)", "add SH_MOSHTARAK nvarchar(50)", "add SH_PARDAXT nvarchar(50)",
        "add Active_Date nvarchar(50)", "add Finish_Date nvarchar(50)", "add vaz nvarchar(50)"}},
      {"Network2",
       18,
       "P_Set",
       {"create ID integer", "count", "add Main_Site nvarchar(50)"},
       {"add web nvarchar(40)", "add arm image", "add sign image", "add mohr image"}},
      {"Network2",
       23,
       "Login",
       {"create ID Integer", "count", "add ID Integer", "add Ta nvarchar(50)",
        "add Saat nvarchar(50)", "add CKarbar nvarchar(100)", "add Name_Form nvarchar(100)",
        "add Name_Amal nvarchar(100)", "add Sharh_Amal nvarchar(250)", "add Noe_Amal Integer"},
       {}},
      {"Network2",
       33,
       "P_Sub_staff",
       {"create CHesab nvarchar(20)", "count", "add ID Integer", "add CHesab_up nvarchar(20)"},
       {"add mob nvarchar(15)"}},
      {"Network2",
       45,
       "A_DSWiFi",
       {"create ID_D float", "count", "add TEL_ADSL nvarchar(50)"},
       {"add NTarh nvarchar(50)", "add Nasb_by_AD bit"}},
      {"Network2",
       46,
       "Kartabl",
       {"create ID integer", "count"},
       {"add Need_check bit", "add using bit", "add error bit", "add actived bit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.product) + " step " + std::to_string(c.step));
    const Step& step = StepOf(c.product, c.step);
    EXPECT_EQ(step.table, c.table);
    const std::vector<std::string> got = test::Describe(step);
    ASSERT_GE(got.size(), c.head.size());
    ASSERT_GE(got.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + std::ssize(c.head)), c.head);
    EXPECT_EQ(std::vector<std::string>(got.end() - std::ssize(c.tail), got.end()), c.tail);
  }
}

TEST(CatalogueTest, WholeEntryKeepsGroupOrder) {
  EXPECT_EQ(
      test::Describe(StepOf("Touchpos", 1)),
      (std::vector<std::string>{
          "create SH_SERIAL nvarchar(50)", "count", "add sharh nvarchar(100)",
          "add TA_SARRESID nvarchar(100)", "add NBANK nvarchar(100)", "add MAB money",
          "add VAZ nvarchar(100)", "add CTH integer", "add NTH nvarchar(100)", "add CTH_M integer",
          "add NTH_M nvarchar(100)", "add SH_RP integer", "add SELECTED bit",
          "add IS_AVAL_DOREH bit", "add VUSUL_TYPE nvarchar(20)", "add SH_ID integer"}));
}

}  // namespace
}  // namespace updater::catalogue
