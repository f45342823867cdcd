// The parser's errors, one factory per message, worded and numbered as SQL Server words them.
//
// Each returns the SqlError with its line set; the caller throws it.
#pragma once

#include <string_view>

#include "engine/common/error.h"

namespace engine::errors {

// 102: "Incorrect syntax near 'X'." (X: the token's text, identifiers and strings unquoted).
SqlError IncorrectSyntaxNear(std::string_view token, int line);

// 156: "Incorrect syntax near the keyword 'FROM'."
SqlError IncorrectSyntaxNearKeyword(std::string_view keyword, int line);

// 105: "Unclosed quotation mark after the character string 'X'."
SqlError UnclosedQuotationMark(std::string_view rest, int line);

// 113: "Missing end comment mark '*/'."
SqlError MissingEndCommentMark(int line);

// 111: "'CREATE FUNCTION' must be the first statement in a query batch." (`what` is the statement
// as SQL Server names it: "CREATE FUNCTION", "ALTER VIEW", "CREATE/ALTER PROCEDURE", ...).
SqlError MustBeFirstStatementInBatch(std::string_view what, int line);

// 1051: a procedure's CURSOR parameter without VARYING OUTPUT, or VARYING on another type.
SqlError CursorParameterNeedsVaryingOutput(int line);

// 1038: a zero-length name ([] or "").
SqlError ZeroLengthName(int line);

// 191: "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up
// into smaller queries."
SqlError NestedTooDeeply(int line);

// 319: WITH opening a statement right after one not ended by ';' (`keyword` as written).
SqlError WithNeedsTerminatedStatement(std::string_view keyword, int line);

// 132: "The label 'L' has already been declared. Label names must be unique within a query batch
// or stored procedure."
SqlError LabelAlreadyDeclared(std::string_view label, int line);

// 133: "A GOTO statement references the label 'L' but the label has not been declared."
SqlError GotoLabelNotDeclared(std::string_view label, int line);

// 10713: "A MERGE statement must be terminated by a semi-colon (;)."
SqlError MergeNotTerminated(int line);

// 10714: "An action of type 'WHEN MATCHED' cannot appear more than once in a 'UPDATE' clause of a
// MERGE statement." (`when`: WHEN MATCHED or WHEN NOT MATCHED BY SOURCE; `action`: UPDATE or
// DELETE).
SqlError MergeActionRepeated(std::string_view when, std::string_view action, int line);

}  // namespace engine::errors
