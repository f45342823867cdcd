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

TEST(ConnectionStringTest, QuotedValuesHoldSeparatorsAndQuotesAndReadBackExactly) {
  struct Case {
    std::string value;
    std::string written;  // by QuotedValue
  };
  const Case cases[] = {
      {"/data/plain.mdb", "/data/plain.mdb"},
      {"", ""},
      {"x;Provider=foo.mdb", "\"x;Provider=foo.mdb\""},
      {"a=b", "a=b"},
      {"it's", "\"it's\""},
      {"say \"hi\";", "'say \"hi\";'"},
      {"both ' and \"", "'both '' and \"'"},
      {" padded ", "\" padded \""},
      {"\"\"", "'\"\"'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuotedValue(c.value), c.written) << c.value;
    ConnectionString cs = ConnectionString::Parse(
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuotedValue(c.value) + ";User ID=u");
    EXPECT_EQ(cs.Get("Data Source"), c.value);
    EXPECT_EQ(cs.Get("Provider"), "Microsoft.Jet.OLEDB.4.0") << c.value;
    EXPECT_EQ(cs.Get("User ID"), "u") << c.value;
  }
  // Quoted as OLE DB writes them: blanks around the quotes, a doubled quote inside.
  ConnectionString cs = ConnectionString::Parse("A = \"x;\"\"y\"  ; B='p;''q'");
  EXPECT_EQ(cs.Get("A"), "x;\"y");
  EXPECT_EQ(cs.Get("B"), "p;'q");
}

TEST(ConnectionStringTest, AQuotedValueNotClosedOrFollowedByTextIsRefused) {
  for (const char* text : {"Data Source=\"a;b", "Data Source='a''", "Data Source=\"a\"b;x=y"}) {
    EXPECT_THROW(ConnectionString::Parse(text), ProviderError) << text;
  }
}

}  // namespace
}  // namespace client
