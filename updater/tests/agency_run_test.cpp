// A complete agency upgrade through the run, on the older agency database of the fixtures: every
// step in order, all server objects in place, the reconnect rule, what a second run sends, and a
// failing statement that ends the run until the data is put right.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <set>

#include "client/provider_error.h"
#include "engine/common/ascii.h"
#include "test_env.h"
#include "updater/catalogue/catalogue.h"
#include "updater/upgrade_run.h"

namespace updater {
namespace {

using testing::UpdaterTest;

constexpr const char* kObjects[] = {
    "Dosya_Arashtir",    "V_SUDUR_STS",           "Fn_Miladi2shamsi",
    "V_Commission_Dt",   "V_Pursuant_Dt",         "Fn_Daydiff",
    "SP_RECONFIG_TIRAS", "FN_Advantage_Cost",     "V_AQSAT_STS",
    "V_Credit_Cash_sts", "TRG_AF_SUDUR_DEL",      "TRG_AF_SUDUR_INS",
    "FN_Sudur_Reminder", "FN_Sudur_Reminder_Out", "SP_FieldData",
    "V_Settlement_Sts",  "SP_FinancialYearClose"};

// The steps that only call the schema primitives.
constexpr std::initializer_list<int> kPlainSteps = {2,  3,  4,  5,  6,  10, 14, 18, 19,
                                                    20, 21, 22, 23, 25, 26, 29, 30, 31,
                                                    34, 45, 48, 49, 50, 51, 55, 66};

class AgencyRunTest : public UpdaterTest {
 protected:
  void SetUp() override {
    UpdaterTest::SetUp();
    Open(0);
    SetupScript(AGENCY_FIXTURE);
    ClearLog();
  }

  RunOutcome Run() {
    state_->selection.product_item = 0;
    return RunUpgrade(*state_, dialog_,
                      [](std::string_view key) { return catalogue::ListFor(key); });
  }

  int ObjectsPresent() {
    int n = 0;
    for (const char* name : kObjects) {
      client::QueryResult r = state_->connection.ExecuteQuery(
          std::string("select count(*) from sys.objects where object_id = object_id('dbo.") + name +
              "')",
          {});
      n += std::get<int64_t>(r.rows.at(0).at(0)) == 1 ? 1 : 0;
    }
    return n;
  }

  std::set<int> LoggedSteps() {
    std::set<int> steps;
    for (const auto& s : Logged()) {
      if (s.step != "null") steps.insert(std::stoi(s.step));
    }
    return steps;
  }
};

TEST_F(AgencyRunTest, CompleteRunThenASecondRunThatReplacesEveryObjectAndAddsNothing) {
  ASSERT_EQ(ObjectsPresent(), 0);
  const int opens_before = state_->connection.open_count();
  ASSERT_EQ(Run(), RunOutcome::kCompleted);
  EXPECT_EQ(ObjectsPresent(), 17);
  // The run's own open and six reconnects.
  EXPECT_EQ(state_->connection.open_count() - opens_before, 7);
  // Gauge1 is filled at the end (its progress 100, held at its maximum).
  EXPECT_EQ(state_->gauge(GaugeId::kSteps).percent(), 100);
  ASSERT_EQ(progress_.completed.size(), 1u);
  for (const auto& s : Logged()) EXPECT_TRUE(s.ok) << s.step << ": " << s.sql;
  // Every step but the plain ones that found nothing missing sent something, in list order.
  int last = 0;
  for (const auto& s : Logged()) {
    const int step = std::stoi(s.step);
    EXPECT_GE(step, last) << s.sql;
    last = step;
  }
  EXPECT_EQ(last, 69);

  // Second run: nothing from the plain steps; every object dropped and created again.
  ClearLog();
  ASSERT_EQ(Run(), RunOutcome::kCompleted);
  for (int plain : kPlainSteps) EXPECT_EQ(LoggedSteps().count(plain), 0u) << plain;
  for (const auto& s : Logged()) EXPECT_TRUE(s.ok) << s.sql;
  for (const char* name : kObjects) {
    // The object's step ends with its creation.
    std::string creation;
    for (const auto& s : Logged()) {
      if (s.table == name) creation = s.sql;
    }
    creation = engine::LowerAscii(creation);
    EXPECT_NE(creation.find("create "), std::string::npos) << name << ": " << creation;
  }
  EXPECT_EQ(ObjectsPresent(), 17);
  // The seeded tables hold their rows once.
  client::QueryResult types =
      state_->connection.ExecuteQuery("select count(*) from P_Sanad_Type", {});
  EXPECT_EQ(std::get<int64_t>(types.rows.at(0).at(0)), 10);
}

TEST_F(AgencyRunTest, WithWebTheWholeListRunsOnOneConnection) {
  platform::Settings config;
  config.web.server = "203.0.113.7";
  config.local_instances = {{"203.0.113.7", "MSSQLSERVER"}};
  engine::Instance(data_root() / "MSSQLSERVER").CreateLogin(config.web.user, "");
  MakeState(config);
  state_->selection.web = true;
  ASSERT_EQ(Run(), RunOutcome::kCompleted);
  EXPECT_EQ(state_->connection.open_count(), 1);
  EXPECT_EQ(ObjectsPresent(), 17);
}

TEST_F(AgencyRunTest, AFailingStatementEndsTheRunWithTheServersTextAndARerunStartsAgain) {
  // Two cash-box lines with one document number and operation: step 11's key cannot go on.
  Setup("insert into A_GMSANDUQ (SH_R, CA, BED, BES) values (1, 2, 10, 0)");
  std::string message;
  try {
    Run();
    ADD_FAILURE() << "the run completed";
  } catch (const client::ProviderError& e) {
    message = e.message();
  }
  EXPECT_NE(message.find("PK_A_GMSANDUQ"), std::string::npos) << message;
  EXPECT_TRUE(progress_.completed.empty());
  const auto failed = Logged().back();
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.step, "11");
  EXPECT_EQ(failed.error, message);
  EXPECT_EQ(LoggedSteps().count(12), 0u);

  Setup("delete from A_GMSANDUQ where SH_R = 1 and BED = 10");
  ClearLog();
  ASSERT_EQ(Run(), RunOutcome::kCompleted);
  EXPECT_EQ(*LoggedSteps().begin(), 1);
  EXPECT_EQ(ObjectsPresent(), 17);
}

}  // namespace
}  // namespace updater
