#include "client/connection_string.h"

#include <gtest/gtest.h>

#include "client/provider_error.h"

namespace client {
namespace {

TEST(ConnectionStringTest, KeysIgnoreLetterCaseAndBlanksValuesStayExact) {
  ConnectionString cs = ConnectionString::Parse(
      "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/a b.mdb;Persist Security Info=False; "
      "Jet OLEDB:Database Password= p=w d ");
  EXPECT_EQ(cs.Get("provider"), "Microsoft.Jet.OLEDB.4.0");
  EXPECT_EQ(cs.Get("DATA SOURCE"), "/data/a b.mdb");
  // The key after "; " is found without its leading blank; the value keeps its blanks and '='.
  EXPECT_EQ(cs.Get("Jet OLEDB:Database Password"), " p=w d ");
  EXPECT_EQ(cs.Get("Initial Catalog"), std::nullopt);
  EXPECT_EQ(cs.GetOr("Initial Catalog", "master"), "master");
}

TEST(ConnectionStringTest, EmptyPairsSkippedLaterPairWins) {
  ConnectionString cs =
      ConnectionString::Parse(";;Data Source=a;;Initial Catalog=X;data source=b;Password=;");
  EXPECT_EQ(cs.Get("Data Source"), "b");
  EXPECT_EQ(cs.Get("Initial Catalog"), "X");
  EXPECT_EQ(cs.Get("Password"), "");
}

TEST(ConnectionStringTest, PairWithoutKeyOrEqualsIsRefusedWithoutEchoingTheText) {
  for (const char* text : {"Provider=SQLOLEDB.1;Password secret", "=secret", "  =x;"}) {
    try {
      ConnectionString::Parse(text);
      FAIL() << text;
    } catch (const ProviderError& e) {
      EXPECT_STREQ(e.what(),
                   "Format of the initialization string does not conform to the OLE DB "
                   "specification.");
    }
  }
}

}  // namespace
}  // namespace client
