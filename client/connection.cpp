/*
 * Keeps at most one live Backend and forwards each statement to it. Open and Reconnect drop the
 * old backend and build a new one through OpenBackend, and the operations reach it through Live,
 * which throws when there is none. The script splitting, the message text and the default
 * Backend::RunBatch are defined here too.
 */
#include "client/connection.h"

#include "client/connection_string.h"
#include "client/provider_error.h"
#include "engine/common/message_text.h"
#include "engine/parser/parser.h"

namespace client {

Connection::Connection(ClientSettings settings) : settings_(std::move(settings)) {}

Connection::~Connection() = default;

void Connection::Open(std::string connection_string) {
  Close();
  // Stored before the attempt, so after a failed Open the connection is closed but Reconnect
  // retries this new string, not the previous one. The open count moves only once OpenBackend has
  // returned.
  connection_string_ = std::move(connection_string);
  backend_ = OpenBackend(ConnectionString::Parse(connection_string_), settings_);
  ++open_count_;
}

void Connection::Close() {
  backend_.reset();
}

void Connection::Reconnect() {
  Close();
  backend_ = OpenBackend(ConnectionString::Parse(connection_string_), settings_);
  ++open_count_;
}

std::vector<ScriptBatch> SplitBatches(std::string_view script) {
  std::vector<ScriptBatch> out;
  for (const engine::ScriptBatch& b : engine::SplitScript(script)) {
    out.push_back({std::string(b.text), b.first_line});
  }
  return out;
}

std::string DisplayText(const BatchMessage& m) {
  if (m.kind == BatchMessage::Kind::kRowCount) return engine::RowsAffectedText(m.rows);
  if (m.number == 0) return m.text;
  return engine::MessageHeading(m.number, m.level, m.state, m.procedure, m.line) + "\n" + m.text;
}

// Only a ProviderError becomes output; any other exception passes through. Execute discards rows,
// so there is nothing for the row limit to cut.
BatchOutput Backend::RunBatch(std::string_view text, size_t /*row_limit*/) {
  BatchOutput out;
  try {
    Execute(text);
  } catch (const ProviderError& e) {
    out.error = e.message();
    out.error_number = e.number();
  }
  return out;
}

Backend& Connection::Live() const {
  if (!backend_) throw errors::ConnectionClosed();
  return *backend_;
}

void Connection::Execute(std::string_view sql) {
  // Live comes before the empty-text check, so a closed connection is reported first even when the
  // text is empty too.
  Backend& b = Live();
  if (sql.empty()) throw errors::CommandTextNotSet();
  b.Execute(sql);
}

BatchOutput Connection::RunBatch(std::string_view sql, size_t row_limit) {
  Backend& b = Live();
  if (sql.empty()) throw errors::CommandTextNotSet();
  return b.RunBatch(sql, row_limit);
}

QueryResult Connection::ExecuteQuery(std::string_view sql, const std::vector<NamedValue>& params) {
  Backend& b = Live();
  if (sql.empty()) throw errors::CommandTextNotSet();
  RewrittenText rewritten = RewriteParameters(sql);
  std::vector<NamedValue> bound;
  for (const auto& name : rewritten.names) {
    const NamedValue* given = nullptr;
    for (const auto& p : params) {
      if (EqualsNoCase(p.name, name)) given = &p;
    }
    if (!given) throw errors::ParameterNotDefined();
    // Binds under the text's spelling, which Backend::Query requires: a marker Id given as "id" =
    // 5 is bound as "Id" = 5. The search does not stop at a match, so the last of several matching
    // parameters wins. The original text is passed on; the rewritten one only supplies the names.
    bound.push_back({name, given->value});
  }
  return b.Query(sql, bound);
}

std::vector<std::string> Connection::TableList() {
  return Live().TableList();
}

std::vector<std::string> Connection::ColumnList(std::string_view table) {
  return Live().ColumnList(table);
}

}  // namespace client
