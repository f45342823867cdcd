#include "client/odbc_backend.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "client/provider_error.h"
#include "engine/common/utf16.h"

namespace client {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide text must be UTF-16");

namespace {

// Wide text for the ODBC calls, ending in a 0.
using Wide = std::vector<SQLWCHAR>;

Wide ToWide(std::string_view utf8) {
  std::u16string units = engine::Utf8ToUtf16(utf8);
  Wide wide(units.size() + 1, 0);
  std::copy(units.begin(), units.end(), wide.begin());
  return wide;
}

std::string FromWide(const SQLWCHAR* text, size_t length) {
  return engine::Utf16ToUtf8(std::u16string(text, text + length));
}

SQLINTEGER Length(const Wide& wide) {
  return static_cast<SQLINTEGER>(wide.size() - 1);
}

struct Diagnostic {
  std::string state;  // SQLSTATE, five characters
  SQLINTEGER native = 0;
  std::string text;  // without the bracketed prefixes
};

std::vector<Diagnostic> ReadDiagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::vector<Diagnostic> out;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLWCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    Wide message(1024);
    SQLRETURN rc = SQLGetDiagRecW(type, handle, i, state, &native, message.data(),
                                  static_cast<SQLSMALLINT>(message.size()), &length);
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
      message.resize(static_cast<size_t>(length) + 1);
      rc = SQLGetDiagRecW(type, handle, i, state, &native, message.data(),
                          static_cast<SQLSMALLINT>(message.size()), &length);
    }
    if (!SQL_SUCCEEDED(rc)) break;
    size_t n = std::min(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)), message.size() - 1);
    out.push_back({FromWide(state, SQL_SQLSTATE_SIZE), native,
                   StripOdbcPrefixes(FromWide(message.data(), n))});
  }
  return out;
}

// The records that make the error: warnings and informational messages (class 01, such as
// PRINT output) only when nothing else came; each text once.
std::vector<Diagnostic> ErrorRecords(const std::vector<Diagnostic>& all) {
  std::vector<Diagnostic> out;
  for (bool take_informational : {false, true}) {
    for (const Diagnostic& d : all) {
      bool informational = d.state.rfind("01", 0) == 0;
      if (informational != take_informational) continue;
      bool seen = std::any_of(out.begin(), out.end(),
                              [&](const Diagnostic& o) { return o.text == d.text; });
      if (!seen && !d.text.empty()) out.push_back(d);
    }
    if (!out.empty()) break;
  }
  return out;
}

ProviderError ErrorFrom(SQLSMALLINT type, SQLHANDLE handle) {
  std::vector<Diagnostic> records = ErrorRecords(ReadDiagnostics(type, handle));
  if (records.empty()) return ProviderError("The ODBC driver reported an error without a message.");
  std::string text;
  for (const Diagnostic& d : records) text += (text.empty() ? "" : "\n") + d.text;
  return ProviderError(text, static_cast<int>(records.front().native));
}

// Whether a record is the server's own message (SQLSTATE 28000 for a refused login, 42000 for a
// database it cannot open, ...) rather than the driver's report that no server answered (class
// 08, connection exception; class 01, warnings) or one of its own with no server number.
bool FromServer(const Diagnostic& d) {
  return d.native != 0 && d.state.rfind("08", 0) != 0 && d.state.rfind("01", 0) != 0;
}

// The error of a failed login. A server that answered is heard in its own words and number, as
// the embedded engine reports the same refusal ("Login failed for user 'x'.", 18456); a server
// that did not is the client's "does not exist or access denied", then which server was tried
// and the driver's words on why. No text that holds the password is kept.
ProviderError ConnectError(const OdbcTarget& target, const std::vector<Diagnostic>& all) {
  std::vector<Diagnostic> records;
  for (const Diagnostic& d : ErrorRecords(all)) {
    bool secret =
        std::any_of(target.secrets.begin(), target.secrets.end(),
                    [&](const std::string& s) { return d.text.find(s) != std::string::npos; });
    if (!secret) records.push_back(d);
  }
  std::string server_text;
  int number = 0;
  for (const Diagnostic& d : records) {
    if (!FromServer(d)) continue;
    server_text += (server_text.empty() ? "" : "\n") + d.text;
    if (number == 0) number = static_cast<int>(d.native);
  }
  if (!server_text.empty()) return ProviderError(server_text, number);
  ProviderError unreachable = errors::ServerDoesNotExist();
  std::string message = unreachable.message() + "\nCannot connect to " + target.what + ".";
  for (const Diagnostic& d : records) message += "\n" + d.text;
  return ProviderError(message, unreachable.number());
}

bool DriverInstalled(SQLHENV env, const std::string& name) {
  SQLWCHAR description[512];
  SQLWCHAR attributes[2048];
  SQLSMALLINT description_length = 0;
  SQLSMALLINT attributes_length = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (SQL_SUCCEEDED(SQLDriversW(env, direction, description, 512, &description_length,
                                   attributes, 2048, &attributes_length))) {
    size_t n =
        std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(description_length, 0)), 511);
    if (EqualsNoCase(FromWide(description, n), name)) return true;
    direction = SQL_FETCH_NEXT;
  }
  return false;
}

// One statement handle on the connection, freed when it goes.
class Statement {
 public:
  explicit Statement(SQLHDBC connection) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle_))) {
      throw ErrorFrom(SQL_HANDLE_DBC, connection);
    }
  }
  ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, handle_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  SQLHSTMT get() const { return handle_; }
  // Returns `rc`, or throws the statement's error when it failed.
  SQLRETURN Check(SQLRETURN rc) const {
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) return rc;
    throw ErrorFrom(SQL_HANDLE_STMT, handle_);
  }

 private:
  SQLHSTMT handle_ = SQL_NULL_HSTMT;
};

bool IsInteger(SQLSMALLINT type) {
  return type == SQL_TINYINT || type == SQL_SMALLINT || type == SQL_INTEGER || type == SQL_BIGINT ||
         type == SQL_BIT;
}

bool IsApproximate(SQLSMALLINT type) {
  return type == SQL_REAL || type == SQL_FLOAT || type == SQL_DOUBLE;
}

// The text of column `column` of the current row, or nullopt for NULL, read in pieces.
std::optional<std::string> ReadText(const Statement& st, SQLUSMALLINT column) {
  std::u16string units;
  SQLWCHAR piece[1024];
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN rc =
        st.Check(SQLGetData(st.get(), column, SQL_C_WCHAR, piece, sizeof(piece), &indicator));
    if (rc == SQL_NO_DATA) break;
    if (indicator == SQL_NULL_DATA) return std::nullopt;
    constexpr size_t kRoom = sizeof(piece) / sizeof(SQLWCHAR) - 1;
    size_t got =
        indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) / sizeof(SQLWCHAR) > kRoom
            ? kRoom
            : static_cast<size_t>(indicator) / sizeof(SQLWCHAR);
    units.append(piece, piece + got);
    if (rc == SQL_SUCCESS) break;
  }
  return engine::Utf16ToUtf8(units);
}

Value ReadValue(const Statement& st, SQLUSMALLINT column, SQLSMALLINT type) {
  SQLLEN indicator = 0;
  if (IsInteger(type)) {
    SQLBIGINT v = 0;
    st.Check(SQLGetData(st.get(), column, SQL_C_SBIGINT, &v, sizeof(v), &indicator));
    if (indicator == SQL_NULL_DATA) return std::monostate{};
    return static_cast<int64_t>(v);
  }
  if (IsApproximate(type)) {
    SQLDOUBLE v = 0;
    st.Check(SQLGetData(st.get(), column, SQL_C_DOUBLE, &v, sizeof(v), &indicator));
    if (indicator == SQL_NULL_DATA) return std::monostate{};
    return static_cast<double>(v);
  }
  std::optional<std::string> text = ReadText(st, column);
  if (!text) return std::monostate{};
  return std::move(*text);
}

// Reads the result set the statement stands on: up to `row_limit` rows, the rest fetched and
// dropped; `fetched` (may be null) receives how many rows there were.
QueryResult ReadRows(const Statement& st, SQLSMALLINT column_count, size_t row_limit = SIZE_MAX,
                     int64_t* fetched = nullptr) {
  QueryResult r;
  int64_t count = 0;
  std::vector<SQLSMALLINT> types;
  for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(column_count); ++c) {
    SQLWCHAR name[512];
    SQLSMALLINT name_length = 0;
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    st.Check(
        SQLDescribeColW(st.get(), c, name, 512, &name_length, &type, &size, &digits, &nullable));
    size_t n = std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(name_length, 0)), 511);
    r.columns.push_back(FromWide(name, n));
    types.push_back(type);
  }
  while (st.Check(SQLFetch(st.get())) != SQL_NO_DATA) {
    ++count;
    if (r.rows.size() >= row_limit) continue;
    std::vector<Value> row;
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(column_count); ++c) {
      row.push_back(ReadValue(st, c, types[c - 1]));
    }
    r.rows.push_back(std::move(row));
  }
  if (fetched) *fetched = count;
  return r;
}

// Walks every result of an executed batch, so that an error of a later statement is raised;
// keeps the first result set with columns.
QueryResult ReadResults(const Statement& st, SQLRETURN rc) {
  QueryResult first;
  bool have_rows = false;
  for (;;) {
    if (rc != SQL_NO_DATA) {
      SQLSMALLINT columns = 0;
      st.Check(SQLNumResultCols(st.get(), &columns));
      if (columns > 0 && !have_rows) {
        first = ReadRows(st, columns);
        have_rows = true;
      }
    }
    rc = st.Check(SQLMoreResults(st.get()));
    if (rc == SQL_NO_DATA) break;
  }
  return first;
}

// The diagnostic fields by which a SQL Server driver reports the server's message state,
// severity and line (their documented numbers; not every driver has each).
constexpr SQLSMALLINT kDiagServerMessageState = -1150;
constexpr SQLSMALLINT kDiagServerSeverity = -1151;
constexpr SQLSMALLINT kDiagServerLine = -1154;

// A driver-specific integer field of diagnostic record `record`, or nullopt when the driver has
// none.
std::optional<int> DiagnosticInteger(SQLHSTMT st, SQLSMALLINT record, SQLSMALLINT field,
                                     bool is_16_bit) {
  SQLINTEGER wide = 0;
  SQLUSMALLINT narrow = 0;
  SQLPOINTER target = is_16_bit ? static_cast<SQLPOINTER>(&narrow) : static_cast<SQLPOINTER>(&wide);
  if (!SQL_SUCCEEDED(SQLGetDiagFieldW(SQL_HANDLE_STMT, st, record, field, target,
                                      is_16_bit ? sizeof narrow : sizeof wide, nullptr))) {
    return std::nullopt;
  }
  return is_16_bit ? static_cast<int>(narrow) : static_cast<int>(wide);
}

// The statement's diagnostic records after one of its calls, as the batch's messages.
void AddDiagnostics(const Statement& st, BatchOutput& out) {
  std::vector<Diagnostic> records = ReadDiagnostics(SQL_HANDLE_STMT, st.get());
  for (size_t i = 0; i < records.size(); ++i) {
    const Diagnostic& d = records[i];
    const auto record = static_cast<SQLSMALLINT>(i + 1);
    bool informational = d.state.rfind("01", 0) == 0;
    BatchMessage m;
    m.number = static_cast<int>(d.native);
    m.text = d.text;
    m.level = DiagnosticInteger(st.get(), record, kDiagServerSeverity, false)
                  .value_or(informational ? 0 : 16);
    m.state = DiagnosticInteger(st.get(), record, kDiagServerMessageState, false).value_or(0);
    m.line = DiagnosticInteger(st.get(), record, kDiagServerLine, true).value_or(0);
    if (!informational && out.error.empty()) {
      out.error = m.text;
      out.error_number = m.number;
    }
    out.messages.push_back(std::move(m));
  }
}

// A parameter value held where the driver reads it during the execution.
struct BoundValue {
  SQLINTEGER int32 = 0;
  SQLBIGINT int64 = 0;
  SQLDOUBLE real = 0;
  Wide text;
  SQLLEN indicator = 0;
};

void Bind(const Statement& st, SQLUSMALLINT number, const Value& value, BoundValue& b) {
  SQLRETURN rc;
  if (const auto* i = std::get_if<int64_t>(&value)) {
    bool fits =
        *i >= std::numeric_limits<int32_t>::min() && *i <= std::numeric_limits<int32_t>::max();
    if (fits) {
      b.int32 = static_cast<SQLINTEGER>(*i);
      rc = SQLBindParameter(st.get(), number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                            &b.int32, 0, &b.indicator);
    } else {
      b.int64 = *i;
      rc = SQLBindParameter(st.get(), number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                            &b.int64, 0, &b.indicator);
    }
  } else if (const auto* d = std::get_if<double>(&value)) {
    b.real = *d;
    rc = SQLBindParameter(st.get(), number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                          &b.real, 0, &b.indicator);
  } else if (const auto* s = std::get_if<std::string>(&value)) {
    b.text = ToWide(*s);
    SQLLEN units = Length(b.text);
    b.indicator = units * static_cast<SQLLEN>(sizeof(SQLWCHAR));
    // The server's nvarchar holds up to 4000 characters; longer text goes as ntext/nvarchar(max).
    SQLSMALLINT type = units > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
    rc = SQLBindParameter(st.get(), number, SQL_PARAM_INPUT, SQL_C_WCHAR, type,
                          static_cast<SQLULEN>(std::max<SQLLEN>(units, 1)), 0, b.text.data(),
                          b.indicator, &b.indicator);
  } else {
    b.indicator = SQL_NULL_DATA;
    rc = SQLBindParameter(st.get(), number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr,
                          0, &b.indicator);
  }
  st.Check(rc);
}

bool IsSystemSchema(const std::optional<std::string>& schema) {
  return schema && (EqualsNoCase(*schema, "sys") || EqualsNoCase(*schema, "INFORMATION_SCHEMA"));
}

}  // namespace

struct OdbcBackend::Handles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool connected = false;

  ~Handles() {
    if (connected) SQLDisconnect(dbc);
    if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

std::string StripOdbcPrefixes(std::string_view message) {
  while (!message.empty() && message.front() == '[') {
    size_t close = message.find(']');
    if (close == std::string_view::npos) break;
    message.remove_prefix(close + 1);
  }
  return std::string(message);
}

OdbcBackend::OdbcBackend(const OdbcTarget& target, int login_timeout_seconds)
    : handles_(std::make_unique<Handles>()) {
  Handles& h = *handles_;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h.env))) {
    throw ProviderError("The ODBC driver manager could not be started.");
  }
  SQLSetEnvAttr(h.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  // A driver named by its file ("/usr/lib/.../libtdsodbc.so") is not in the manager's list.
  bool named_by_file = target.driver.find_first_of("/\\") != std::string::npos;
  if (!named_by_file && !DriverInstalled(h.env, target.driver)) {
    throw ProviderError("The ODBC driver \"" + target.driver + "\", needed for " + target.what +
                        ", is not installed.");
  }
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, h.env, &h.dbc))) {
    throw ProviderError("The ODBC driver manager could not be started.");
  }
  if (login_timeout_seconds > 0) {
    SQLSetConnectAttrW(h.dbc, SQL_ATTR_LOGIN_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(login_timeout_seconds)),
                       0);
  }
  Wide text = ToWide(target.text);
  SQLRETURN rc = SQLDriverConnectW(h.dbc, nullptr, text.data(), SQL_NTS, nullptr, 0, nullptr,
                                   SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) throw ConnectError(target, ReadDiagnostics(SQL_HANDLE_DBC, h.dbc));
  h.connected = true;
}

OdbcBackend::~OdbcBackend() = default;

void OdbcBackend::Execute(std::string_view text) {
  Statement st(handles_->dbc);
  Wide wide = ToWide(text);
  ReadResults(st, st.Check(SQLExecDirectW(st.get(), wide.data(), Length(wide))));
}

QueryResult OdbcBackend::Query(std::string_view text, const std::vector<NamedValue>& params) {
  RewrittenText rewritten = RewriteParameters(text, Markers::kPositional);
  Statement st(handles_->dbc);
  // Sized once: the driver keeps the addresses bound until the statement ends.
  std::vector<BoundValue> bound(rewritten.uses.size());
  for (size_t i = 0; i < rewritten.uses.size(); ++i) {
    auto given = std::find_if(params.begin(), params.end(), [&](const NamedValue& p) {
      return EqualsNoCase(p.name, rewritten.uses[i]);
    });
    if (given == params.end()) throw errors::ParameterNotDefined();
    Bind(st, static_cast<SQLUSMALLINT>(i + 1), given->value, bound[i]);
  }
  Wide wide = ToWide(rewritten.text);
  return ReadResults(st, st.Check(SQLExecDirectW(st.get(), wide.data(), Length(wide))));
}

BatchOutput OdbcBackend::RunBatch(std::string_view text, size_t row_limit) {
  BatchOutput out;
  Statement st(handles_->dbc);
  Wide wide = ToWide(text);
  SQLRETURN rc = SQLExecDirectW(st.get(), wide.data(), Length(wide));
  // Each turn reads one result; a statement that failed has one too (its error), after which
  // the driver goes on to the batch's next statement.
  for (int errors_in_a_row = 0;;) {
    if (rc == SQL_INVALID_HANDLE) break;
    if (rc == SQL_ERROR || rc == SQL_SUCCESS_WITH_INFO) AddDiagnostics(st, out);
    if (rc == SQL_ERROR) {
      // A driver that cannot move past the error would answer the same forever.
      if (++errors_in_a_row > 1000) break;
    } else {  // SQL_NO_DATA here: the batch's first statement changed no row
      errors_in_a_row = 0;
      try {
        SQLSMALLINT columns = 0;
        st.Check(SQLNumResultCols(st.get(), &columns));
        // A result set's count is its rows, as the server counts them after a SELECT.
        SQLLEN rows = -1;
        if (columns > 0) {
          BatchOutput::ResultSet set;
          int64_t fetched = 0;
          set.result = ReadRows(st, columns, row_limit, &fetched);
          set.more_rows = static_cast<size_t>(fetched) > set.result.rows.size();
          out.result_sets.push_back(std::move(set));
          rows = static_cast<SQLLEN>(fetched);
        } else {
          st.Check(SQLRowCount(st.get(), &rows));
        }
        if (rows >= 0) {
          BatchMessage count;
          count.kind = BatchMessage::Kind::kRowCount;
          count.rows = rows;
          out.messages.push_back(count);
        }
      } catch (const ProviderError& e) {
        // Reading the result failed (a conversion, a lost connection): the batch ends here.
        if (out.error.empty()) {
          out.error = e.message();
          out.error_number = e.number();
        }
        break;
      }
    }
    rc = SQLMoreResults(st.get());
    if (rc == SQL_NO_DATA) break;
  }
  return out;
}

std::vector<std::string> OdbcBackend::TableList() {
  Statement st(handles_->dbc);
  Wide types = ToWide("TABLE,VIEW");
  st.Check(SQLTablesW(st.get(), nullptr, 0, nullptr, 0, nullptr, 0, types.data(), SQL_NTS));
  std::vector<std::string> names;
  while (st.Check(SQLFetch(st.get())) != SQL_NO_DATA) {
    std::optional<std::string> schema = ReadText(st, 2);
    std::optional<std::string> name = ReadText(st, 3);
    std::optional<std::string> type = ReadText(st, 4);
    bool wanted = type && (EqualsNoCase(*type, "TABLE") || EqualsNoCase(*type, "VIEW"));
    // The server's own catalogue views (sys.*, INFORMATION_SCHEMA.*) are system tables.
    if (wanted && name && !IsSystemSchema(schema)) names.push_back(std::move(*name));
  }
  return names;
}

std::vector<std::string> OdbcBackend::ColumnList(std::string_view table) {
  Statement st(handles_->dbc);
  // The name goes as a search pattern: '_' matches any character there, so the rows are checked
  // against the name itself.
  Wide pattern = ToWide(table);
  st.Check(SQLColumnsW(st.get(), nullptr, 0, nullptr, 0, pattern.data(), SQL_NTS, nullptr, 0));
  std::vector<std::string> names;
  while (st.Check(SQLFetch(st.get())) != SQL_NO_DATA) {
    std::optional<std::string> owner = ReadText(st, 3);
    std::optional<std::string> name = ReadText(st, 4);
    if (owner && name && EqualsNoCase(*owner, table)) names.push_back(std::move(*name));
  }
  return names;
}

}  // namespace client
