// Parser: Transact-SQL batch text -> ast::Batch.
//
// Thread safety: stateless free function.
#pragma once

#include <functional>
#include <string_view>

#include "engine/parser/ast.h"

namespace engine {

// Parses one batch. Throws SqlError 102 "Incorrect syntax near 'X'." (or SQL Server's more
// specific syntax errors) with the line number of the offending token.
ast::Batch ParseBatch(std::string_view text);

// Parses a batch's top-level statements one at a time and hands each to `fn` (which may stop the
// parse by returning false), keeping only one statement's tokens and tree in memory. Throws like
// ParseBatch, at the statement where the syntax error is.
void ParseBatchEach(std::string_view text, const std::function<bool(ast::StmtPtr)>& fn);

// Splits a script into batches at lines that hold only GO (any letter case, blanks around it
// allowed). Returns each batch's text (a view into `script`, which must outlive it) and the
// 1-based line its text starts on in the script.
struct ScriptBatch {
  std::string_view text;
  int first_line = 1;
};
std::vector<ScriptBatch> SplitScript(std::string_view script);

}  // namespace engine
