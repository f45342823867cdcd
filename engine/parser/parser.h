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
// `quoted_identifier` is the session's SET QUOTED_IDENTIFIER when the batch starts: when false,
// "text" is a string literal. A SET QUOTED_IDENTIFIER in the batch changes it for the text after
// it, as the setting takes effect when the batch is parsed.
ast::Batch ParseBatch(std::string_view text, bool quoted_identifier = true);

// Parses a batch's top-level statements one at a time and hands each to `fn` (which may stop the
// parse by returning false), keeping only one statement's tokens and tree in memory. Throws like
// ParseBatch, at the statement where the syntax error is.
void ParseBatchEach(std::string_view text, const std::function<bool(ast::StmtPtr)>& fn,
                    bool quoted_identifier = true);

// Splits a script into batches at lines that hold only GO (any letter case, blanks around it
// allowed). Returns each batch's text (a view into `script`, which must outlive it) and the
// 1-based line its text starts on in the script.
struct ScriptBatch {
  std::string_view text;
  int first_line = 1;
};
std::vector<ScriptBatch> SplitScript(std::string_view script);

}  // namespace engine
