#include "client/odbc_connection_string.h"
#include "client/provider_error.h"
#include "engine/common/ascii.h"

#include <gtest/gtest.h>

#include <map>

namespace client {
namespace {

// Reads an ODBC connection string the way a driver manager does: key=value pairs split at ';',
// a value in braces running to the first '}' not doubled. Keys in upper case.
std::map<std::string, std::string> ReadOdbc(const std::string& text) {
  std::map<std::string, std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    size_t eq = text.find('=', i);
    if (eq == std::string::npos) {
      ADD_FAILURE() << "no '=' after " << text.substr(i);
      break;
    }
    std::string key = engine::UpperAscii(text.substr(i, eq - i));
    std::string value;
    i = eq + 1;
    if (i < text.size() && text[i] == '{') {
      for (++i; i < text.size(); ++i) {
        if (text[i] == '}' && i + 1 < text.size() && text[i + 1] == '}') {
          value += '}';
          ++i;
        } else if (text[i] == '}') {
          break;
        } else {
          value += text[i];
        }
      }
      ++i;
      if (i < text.size() && text[i] != ';') ADD_FAILURE() << "text after '}' in " << key;
    } else {
      size_t end = text.find(';', i);
      value = text.substr(i, end - i);
      i = end == std::string::npos ? text.size() : end;
    }
    EXPECT_EQ(out.count(key), 0u) << "attribute given twice: " << key;
    out[key] = value;
    ++i;
  }
  return out;
}

constexpr char kFreeTds[] = "FreeTDS";
constexpr char kAccessDriver[] = "Microsoft Access Driver (*.mdb, *.accdb)";

// Every connection string the updater and the restore tool build, and what ODBC gets for it.
TEST(OdbcConnectionStringTest, EveryStringOfTheProgramsTranslates) {
  const std::string sspi =
      "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;";
  struct Case {
    std::string text;
    std::string odbc;
    std::string what;
    std::vector<std::string> secrets;
  };
  const Case sql_server[] = {
      // Updater, general string, SQL 2005/2008: ServerName.txt's instance or COMPUTER\SQLEXPRESS.
      {sspi + "Initial Catalog=Agency;Data Source=OFFICE-PC\\SQLEXPRESS",
       "Driver={FreeTDS};Server={OFFICE-PC\\SQLEXPRESS};Database={Agency};Trusted_Connection=Yes;",
       "SQL Server \"OFFICE-PC\\SQLEXPRESS\"",
       {}},
      {sspi + "Initial Catalog=Touchpos;Data Source=(local)\\SQLEXPRESS",
       "Driver={FreeTDS};Server={localhost\\SQLEXPRESS};Database={Touchpos};"
       "Trusted_Connection=Yes;",
       "SQL Server \"(local)\\SQLEXPRESS\"",
       {}},
      {sspi + "Initial Catalog=Folio;Data Source=192.0.2.44,1433",
       "Driver={FreeTDS};Server={192.0.2.44,1433};Database={Folio};Trusted_Connection=Yes;",
       "SQL Server \"192.0.2.44,1433\"",
       {}},
      {sspi + "Initial Catalog=Bistro;Data Source=.",
       "Driver={FreeTDS};Server={localhost};Database={Bistro};Trusted_Connection=Yes;",
       "SQL Server \".\"",
       {}},
      // Updater, general string, SQL 2000/2012: no data source, this machine's default instance.
      {sspi + "Initial Catalog=Gemma;",
       "Driver={FreeTDS};Server={localhost};Database={Gemma};Trusted_Connection=Yes;",
       "SQL Server \"(local)\"",
       {}},
      // Internet-service product, "Local" ticked.
      {sspi + "Initial Catalog=network2",
       "Driver={FreeTDS};Server={localhost};Database={network2};Trusted_Connection=Yes;",
       "SQL Server \"(local)\"",
       {}},
      // Internet-service product, hosted: a SQL login.
      {"Provider=SQLOLEDB.1;Password=Hx7-q=zz01;Persist Security Info=True;User ID=network2;"
       "Initial Catalog=network2;Data Source=192.0.2.10",
       "Driver={FreeTDS};Server={192.0.2.10};Database={network2};UID={network2};"
       "PWD={Hx7-q=zz01};",
       "SQL Server \"192.0.2.10\"",
       {"Hx7-q=zz01"}},
      // Policy agency, "Web" ticked: no provider named, SQLOLEDB.1 stays in force.
      {"Data Source=192.0.2.20;Initial Catalog=Agency;User ID=agency_web;Password=w3b}pass;",
       "Driver={FreeTDS};Server={192.0.2.20};Database={Agency};UID={agency_web};"
       "PWD={w3b}}pass};",
       "SQL Server \"192.0.2.20\"",
       {"w3b}pass"}},
      // Restore tool, "SQL 2000": master of the default instance.
      {sspi + "Initial Catalog=master;",
       "Driver={FreeTDS};Server={localhost};Database={master};Trusted_Connection=Yes;",
       "SQL Server \"(local)\"",
       {}},
      // Restore tool, "SQL 2008": master of ServerName.txt's instance (here empty).
      {sspi + "Initial Catalog=master;Data Source=BACKUPS\\SQL2008",
       "Driver={FreeTDS};Server={BACKUPS\\SQL2008};Database={master};Trusted_Connection=Yes;",
       "SQL Server \"BACKUPS\\SQL2008\"",
       {}},
      {sspi + "Initial Catalog=master;Data Source=",
       "Driver={FreeTDS};Server={localhost};Database={master};Trusted_Connection=Yes;",
       "SQL Server \"(local)\"",
       {}},
      // Restore tool, designed string: the configured instance, "(local)" by default.
      {sspi + "Initial Catalog=master;Data Source=(local)",
       "Driver={FreeTDS};Server={localhost};Database={master};Trusted_Connection=Yes;",
       "SQL Server \"(local)\"",
       {}},
  };
  for (const Case& c : sql_server) {
    OdbcTarget t = SqlServerOdbcTarget(ConnectionString::Parse(c.text), kFreeTds);
    EXPECT_EQ(t.text, c.odbc) << c.text;
    EXPECT_EQ(t.what, c.what) << c.text;
    EXPECT_EQ(t.secrets, c.secrets) << c.text;
    EXPECT_EQ(t.driver, kFreeTds);
    ReadOdbc(t.text);
  }

  // Updater, Access kind: the file and its database password.
  OdbcTarget access = AccessOdbcTarget(
      ConnectionString::Parse("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/srv/data/Touch "
                              "(2).mdb;Persist Security Info=False; Jet OLEDB:Database "
                              "Password=0123456789"),
      kAccessDriver);
  EXPECT_EQ(access.text,
            "Driver={Microsoft Access Driver (*.mdb, *.accdb)};DBQ={/srv/data/Touch (2).mdb};"
            "PWD={0123456789};");
  EXPECT_EQ(access.what, "the Access file \"/srv/data/Touch (2).mdb\"");
  EXPECT_EQ(access.secrets, std::vector<std::string>{"0123456789"});
  // No database password: no PWD at all.
  access = AccessOdbcTarget(
      ConnectionString::Parse("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\a.mdb;Persist "
                              "Security Info=False; Jet OLEDB:Database Password="),
      kAccessDriver);
  EXPECT_EQ(access.text, "Driver={Microsoft Access Driver (*.mdb, *.accdb)};DBQ={C:\\a.mdb};");
  EXPECT_TRUE(access.secrets.empty());
}

// With a SQL login named for ODBC, integrated security becomes that login; a string with a login
// of its own keeps it; a login without its password is refused before anything is sent.
TEST(OdbcConnectionStringTest, SqlLoginStandsInForIntegratedSecurity) {
  const OdbcSqlLogin login{"updater", "S3cr}t"};
  OdbcTarget t = SqlServerOdbcTarget(
      ConnectionString::Parse("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security "
                              "Info=False;Initial Catalog=Agency;Data Source=127.0.0.1,1433"),
      kFreeTds, login);
  EXPECT_EQ(t.text,
            "Driver={FreeTDS};Server={127.0.0.1,1433};Database={Agency};UID={updater};"
            "PWD={S3cr}}t};");
  EXPECT_EQ(t.secrets, std::vector<std::string>{"S3cr}t"});
  t = SqlServerOdbcTarget(
      ConnectionString::Parse("Provider=SQLOLEDB.1;Password=pw;User ID=network2;Initial "
                              "Catalog=network2;Data Source=192.0.2.10"),
      kFreeTds, login);
  EXPECT_EQ(t.text,
            "Driver={FreeTDS};Server={192.0.2.10};Database={network2};UID={network2};PWD={pw};");
  try {
    SqlServerOdbcTarget(ConnectionString::Parse("Integrated Security=SSPI;Initial Catalog=master"),
                        kFreeTds, OdbcSqlLogin{"updater", std::nullopt});
    ADD_FAILURE() << "a login without a password was accepted";
  } catch (const ProviderError& e) {
    EXPECT_EQ(e.message(),
              "The SQL login named by sqlserver.odbc_user needs its password in the environment "
              "variable SQLCMDPASSWORD.");
  }
}

// A value that tries to close its braces and add attributes of its own stays one value. (The
// OLE DB string ends a value at ';', so the translated values hold none.)
TEST(OdbcConnectionStringTest, NoValueCanAddAttributes) {
  for (const std::string v : {"x}};DSN={evil", "a;b=c;", "}"}) {
    EXPECT_EQ(ReadOdbc("PWD=" + QuoteOdbcValue(v) + ";"),
              (std::map<std::string, std::string>{{"PWD", v}}));
  }
  const std::string hostile[] = {"x}DSN={evil", "}", "{a}", "pw}}}Driver={Other}", "a=b"};
  for (const std::string& v : hostile) {
    std::map<std::string, std::string> sql = ReadOdbc(
        SqlServerOdbcTarget(ConnectionString::Parse("Data Source=" + v + ";Initial Catalog=" + v +
                                                    ";User ID=" + v + ";Password=" + v),
                            kFreeTds)
            .text);
    EXPECT_EQ(sql,
              (std::map<std::string, std::string>{
                  {"DRIVER", kFreeTds}, {"SERVER", v}, {"DATABASE", v}, {"UID", v}, {"PWD", v}}))
        << v;
    std::map<std::string, std::string> mdb = ReadOdbc(
        AccessOdbcTarget(ConnectionString::Parse("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                                                 v + ";Jet OLEDB:Database Password=" + v),
                         kAccessDriver)
            .text);
    EXPECT_EQ(mdb, (std::map<std::string, std::string>{
                       {"DRIVER", kAccessDriver}, {"DBQ", v}, {"PWD", v}}))
        << v;
  }
  EXPECT_EQ(QuoteOdbcValue("a}b}}"), "{a}}b}}}}}");
  EXPECT_EQ(QuoteOdbcValue(""), "{}");
}

}  // namespace
}  // namespace client
