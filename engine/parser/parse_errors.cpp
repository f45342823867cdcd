#include "engine/parser/parse_errors.h"

#include <string>

namespace engine::errors {
namespace {

SqlError Make(int number, std::string message, int line) {
  SqlError e(number, 15, 1, std::move(message));
  e.set_line(line);
  return e;
}

}  // namespace

SqlError IncorrectSyntaxNear(std::string_view token, int line) {
  return Make(102, "Incorrect syntax near '" + std::string(token) + "'.", line);
}

SqlError IncorrectSyntaxNearKeyword(std::string_view keyword, int line) {
  return Make(156, "Incorrect syntax near the keyword '" + std::string(keyword) + "'.", line);
}

SqlError UnclosedQuotationMark(std::string_view rest, int line) {
  return Make(
      105, "Unclosed quotation mark after the character string '" + std::string(rest) + "'.", line);
}

SqlError MissingEndCommentMark(int line) {
  return Make(113, "Missing end comment mark '*/'.", line);
}

SqlError MustBeFirstStatementInBatch(std::string_view what, int line) {
  return Make(111, "'" + std::string(what) + "' must be the first statement in a query batch.",
              line);
}

SqlError CursorParameterNeedsVaryingOutput(int line) {
  return Make(1051,
              "Cursor parameters in a stored procedure must be declared with OUTPUT and VARYING "
              "options, and they must be specified in the order CURSOR VARYING OUTPUT.",
              line);
}

SqlError ZeroLengthName(int line) {
  return Make(1038,
              "An object or column name is missing or empty. For SELECT INTO statements, verify "
              "each column has a name. For other statements, look for empty alias names. Aliases "
              "defined as \"\" or [] are not allowed. Change the alias to a valid name.",
              line);
}

SqlError NestedTooDeeply(int line) {
  return Make(191,
              "Some part of your SQL statement is nested too deeply. Rewrite the query or break it "
              "up into smaller queries.",
              line);
}

SqlError WithNeedsTerminatedStatement(std::string_view keyword, int line) {
  return Make(319,
              "Incorrect syntax near the keyword '" + std::string(keyword) +
                  "'. If this statement is a common table expression, an xmlnamespaces clause or "
                  "a change tracking context clause, the previous statement must be terminated "
                  "with a semicolon.",
              line);
}

SqlError LabelAlreadyDeclared(std::string_view label, int line) {
  return Make(132,
              "The label '" + std::string(label) +
                  "' has already been declared. Label names must be unique within a query batch "
                  "or stored procedure.",
              line);
}

SqlError GotoLabelNotDeclared(std::string_view label, int line) {
  return Make(133,
              "A GOTO statement references the label '" + std::string(label) +
                  "' but the label has not been declared.",
              line);
}

SqlError MergeNotTerminated(int line) {
  return Make(10713, "A MERGE statement must be terminated by a semi-colon (;).", line);
}

SqlError MergeActionRepeated(std::string_view when, std::string_view action, int line) {
  return Make(10714,
              "An action of type '" + std::string(when) + "' cannot appear more than once in a '" +
                  std::string(action) + "' clause of a MERGE statement.",
              line);
}

}  // namespace engine::errors
