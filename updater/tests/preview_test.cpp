// The dry run and the check against the real run: on an empty database and on each product's
// older fixture the dry run's list is the statement log the real run then writes, statement for
// statement; neither the dry run nor the check changes a byte of the data root; the check finds
// an older database behind and the upgraded one current.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/provider_error.h"
#include "test_env.h"
#include "updater/catalogue/catalogue.h"
#include "updater/dry_run.h"

namespace updater {
namespace {

using testing::UpdaterTest;

TEST(CreatedColumnsTest, NamesTheColumnsOfACreationText) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"create table dbo.Temp_THesab (Name nvarchar(100) )", {"Name"}},
      {"create table dbo.P_TKarmozd (INS_CD integer , BZR_CD integer ,COM_CD  integer, "
       "primary key(INS_CD , BZR_CD , COM_CD))",
       {"INS_CD", "BZR_CD", "COM_CD"}},
      {"create table T (ID integer NOT NULL IDENTITY (1, 1), [TO] decimal(18, 2), "
       "constraint PK_T primary key (ID), unique (ID))",
       {"ID", "TO"}},
      {"create table T", {}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(CreatedColumns(text), want) << text;
}

TEST(PreviewOverlayTest, CreationsAddsAndDropsLayOverTheCatalogue) {
  Preview p;
  client::Connection none{client::ClientSettings{}};
  p.TableCreated("T", {"ID"});
  p.ColumnAdded("t", "NAME");
  p.ColumnAdded("T", "Extra");
  p.ColumnDropped("T", "extra");
  EXPECT_TRUE(p.CreatedByRun("t"));
  EXPECT_EQ(p.ColumnList(none, "T"), (std::vector<std::string>{"ID", "NAME"}));
  p.ApplyOwnStatement(none, "IF OBJECT_ID('T') IS NOT NULL DROP Table T ");
  EXPECT_FALSE(p.CreatedByRun("T"));
  EXPECT_TRUE(p.ColumnList(none, "T").empty());
  p.ApplyOwnStatement(none, "if object_id('T') is null CREATE TABLE [dbo].[T] ([K] int)");
  EXPECT_TRUE(p.CreatedByRun("T"));
  EXPECT_EQ(p.ColumnList(none, "T"), (std::vector<std::string>{"K"}));
}

struct Product {
  int item;
  const char* key;
  const char* fixture;  // folder under fixtures/
};

class PreviewTest : public UpdaterTest, public ::testing::WithParamInterface<Product> {
 protected:
  void SetUp() override {
    UpdaterTest::SetUp();
    state_->selection.product_item = GetParam().item;
    state_->selection.local = true;  // Network2: this machine's default instance
  }

  const ListLookup lookup_ = [](std::string_view k) { return catalogue::ListFor(k); };

  void LoadOlder() {
    Open(GetParam().item);
    SetupScript(std::string(FIXTURES_DIR) + "/" + GetParam().fixture + "/older.sql");
  }

  // A dry run that must leave every byte of the data root as it was and log nothing.
  Preview DryRunUnchanged() {
    Preview preview;
    ClearLog();
    state_->connection.Close();
    const auto before = testing::DatabaseBytes(data_root());
    EXPECT_EQ(DryRun(*state_, dialog_, lookup_, preview), RunOutcome::kCompleted);
    state_->connection.Close();
    const auto after = testing::DatabaseBytes(data_root());
    for (const auto& [file, bytes] : after) {
      EXPECT_TRUE(before.count(file) && before.at(file) == bytes) << "the dry run changed " << file;
    }
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(state_->preview, nullptr);
    return preview;
  }

  // The dry run's list, then the real run's log: the same statements, steps and tables. A real
  // run that stops at a statement the server refuses (the agency list on an empty database
  // alters columns of tables it never creates) has sent the dry run's list up to that statement.
  // Returns whether the real run completed.
  bool ExpectDryRunIsTheRealRun(Preview& preview) {
    preview = DryRunUnchanged();
    ClearLog();
    bool completed = true;
    try {
      EXPECT_EQ(RunUpgrade(*state_, dialog_, lookup_), RunOutcome::kCompleted);
    } catch (const client::ProviderError&) {
      completed = false;
    }
    const std::vector<testing::LoggedStatement> real = Logged();
    const std::vector<PreviewStatement>& dry = preview.statements();
    if (completed) {
      EXPECT_EQ(real.size(), dry.size());
    } else {
      EXPECT_LT(real.size(), dry.size());
      EXPECT_TRUE(!real.empty() && !real.back().ok);
    }
    for (size_t i = 0; i < std::min(real.size(), dry.size()); ++i) {
      const PreviewStatement& p = dry[i];
      if (i + 1 < real.size() || completed) {
        EXPECT_TRUE(real[i].ok) << real[i].sql << ": " << real[i].error;
      }
      EXPECT_EQ(p.sql, real[i].sql) << "statement " << i;
      EXPECT_EQ(p.table, real[i].table) << "statement " << i << ": " << p.sql;
      EXPECT_EQ(p.step ? std::to_string(*p.step) : "null", real[i].step) << p.sql;
      if (p.sql != real[i].sql) break;  // one divergence is enough to read
    }
    return completed;
  }
};

TEST_P(PreviewTest, EmptyDatabaseDryRunIsTheRealRunAndTheCheckThenFindsItCurrent) {
  Preview before;
  const bool completed = ExpectDryRunIsTheRealRun(before);
  EXPECT_FALSE(Check(before).current());
  if (!completed) return;

  Preview after = DryRunUnchanged();
  CheckFindings f = Check(after);
  std::ostringstream listed;
  PrintStatements(listed, f.differences);
  EXPECT_TRUE(f.current()) << listed.str();
}

TEST_P(PreviewTest, OlderDatabaseDryRunIsTheRealRunAndTheCheckListsWhatDiffers) {
  LoadOlder();
  if (HasFatalFailure()) return;
  Preview before;
  ASSERT_TRUE(ExpectDryRunIsTheRealRun(before));
  CheckFindings f = Check(before);
  EXPECT_FALSE(f.current());
  for (const PreviewStatement& s : f.differences) {
    EXPECT_NE(s.need, Need::kRead);
    EXPECT_NE(s.need, Need::kEveryRun);
  }
  // The upgraded database: nothing differs any more.
  CheckFindings after = Check(DryRunUnchanged());
  std::ostringstream listed;
  PrintStatements(listed, after.differences);
  EXPECT_TRUE(after.current()) << listed.str();
}

INSTANTIATE_TEST_SUITE_P(
    All, PreviewTest,
    ::testing::Values(Product{0, "Agency", "agency"}, Product{6, "Touchpos", "touchpos"},
                      Product{4, "Bistro", "bistro"}, Product{5, "Treasury", "treasury"},
                      Product{2, "Folio", "folio"}, Product{1, "Network2", "network2"}),
    [](const auto& p) { return std::string(p.param.key); });

}  // namespace
}  // namespace updater
