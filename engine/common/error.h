// SqlError: an error that ends a statement, as the server reports it.
//
// Every error the engine raises carries SQL Server's error number, severity, state, the line of the
// batch it arose on and the message text worded as SQL Server words it, since the programs show the
// server's own text to the user. Errors are thrown as exceptions; expected outcomes are return
// values. Every error is built by a named factory in namespace engine::errors, one per message,
// declared in the header of the stage that raises it (types/type_errors.h, parser/parse_errors.h,
// execution/exec_errors.h, server/server_errors.h); the engine_raw_error_numbers test fails on
// an SqlError built from a number anywhere else.
//
// Thread safety: plain value type.
#pragma once

#include <exception>
#include <string>
#include <vector>

namespace engine {

class SqlError : public std::exception {
 public:
  SqlError(int number, int severity, int state, std::string message)
      : number_(number), severity_(severity), state_(state), message_(std::move(message)) {}

  int number() const { return number_; }
  int severity() const { return severity_; }
  int state() const { return state_; }
  // The batch line the error arose on; 0 until the executor fills it in.
  int line() const { return line_; }
  const std::string& message() const { return message_; }
  // The procedure, function or trigger the error arose in; empty for the batch itself.
  const std::string& procedure() const { return procedure_; }

  void set_line(int line) { line_ = line; }
  // Sets the line only when none is known yet.
  void set_line_if_unset(int line) {
    if (line_ == 0) line_ = line;
  }
  void set_procedure(std::string p) { procedure_ = std::move(p); }

  // Whether the error ends the whole batch rather than the statement (SQL Server aborts the batch
  // for conversion errors and similar; the caller decides what that means).
  bool aborts_batch() const { return aborts_batch_; }
  SqlError& set_aborts_batch(bool b) {
    aborts_batch_ = b;
    return *this;
  }

  // Whether the error is a name SQL Server resolves when it compiles the statement (a missing
  // table or column): TRY...CATCH does not catch it at the level it arose on, only in a caller of
  // the procedure or dynamic batch it arose in (which clears the mark as it passes the error on).
  bool compile_time() const { return compile_time_; }
  SqlError& set_compile_time(bool b) {
    compile_time_ = b;
    return *this;
  }

  // Errors SQL Server reports before this one for the same failure (e.g. 5074 before 4922, 1505
  // before 1750); the client shows them first, in order.
  const std::vector<SqlError>& preceding() const { return preceding_; }
  SqlError& add_preceding(SqlError e) {
    preceding_.push_back(std::move(e));
    return *this;
  }

  const char* what() const noexcept override { return message_.c_str(); }

 private:
  int number_;
  int severity_;
  int state_;
  int line_ = 0;
  bool aborts_batch_ = false;
  bool compile_time_ = false;
  std::string message_;
  std::string procedure_;
  std::vector<SqlError> preceding_;
};

}  // namespace engine
