// ResultSink: where a session sends what a batch produces — result sets, row counts, messages
// (PRINT and informational messages) and errors — in the order the server produces them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/common/error.h"
#include "engine/types/value.h"

namespace engine {

struct ColumnInfo {
  std::string name;
  SqlType type;
};

class ResultSink {
 public:
  virtual ~ResultSink() = default;
  virtual void BeginResultSet(const std::vector<ColumnInfo>& columns) = 0;
  virtual void Row(const std::vector<Value>& row) = 0;
  virtual void EndResultSet() = 0;
  // "(n rows affected)"; not sent under SET NOCOUNT ON.
  virtual void RowsAffected(int64_t /*n*/) {}
  // PRINT output and informational messages (severity 10 or less, e.g. 3621 "The statement has
  // been terminated.").
  virtual void Message(const std::string& /*text*/) {}
  // PRINT output with its statement's line (in the batch, or in the procedure it runs in) and the
  // procedure or trigger it runs in ("" in a batch); a wire protocol sends both with the text. By
  // default, the text goes to Message.
  virtual void Print(const std::string& text, int /*line*/, const std::string& /*procedure*/) {
    Message(text);
  }
  // An informational message the server numbers (RAISERROR of severity 10 or less, 3621 "The
  // statement has been terminated."): its number, state, severity and line as well as its text.
  // PRINT output comes through Print. By default, the text goes to Message.
  virtual void Info(const SqlError& info) { Message(info.message()); }
  // The session's transaction began (@@TRANCOUNT went from 0 to 1) or ended; a wire protocol
  // announces it to the client.
  enum class TransactionChange { kBegan, kCommitted, kRolledBack };
  virtual void Transaction(TransactionChange /*change*/) {}
  virtual void Error(const SqlError& e) = 0;
};

// A sink that keeps everything, for tests and for callers that read results after the batch.
class CollectingSink : public ResultSink {
 public:
  struct ResultSet {
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<Value>> rows;
  };
  void BeginResultSet(const std::vector<ColumnInfo>& columns) override {
    result_sets.push_back({columns, {}});
  }
  void Row(const std::vector<Value>& row) override { result_sets.back().rows.push_back(row); }
  void EndResultSet() override {}
  void RowsAffected(int64_t n) override { rows_affected.push_back(n); }
  void Message(const std::string& text) override { messages.push_back(text); }
  void Error(const SqlError& e) override { errors.push_back(e); }

  std::vector<ResultSet> result_sets;
  std::vector<int64_t> rows_affected;
  std::vector<std::string> messages;
  std::vector<SqlError> errors;
};

}  // namespace engine
