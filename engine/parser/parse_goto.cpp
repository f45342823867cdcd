// GOTO label and label: — and the check, at the end of a batch, that every GOTO names a label of
// the batch (labels are unique in it; a procedure's body is the rest of its batch).
#include "engine/common/ascii.h"
#include "engine/parser/parse_errors.h"
#include "engine/parser/parser_impl.h"

namespace engine::parser {

ast::StmtPtr Parser::ParseGoto() {
  auto s = std::make_unique<ast::GotoStmt>();
  ExpectWord("GOTO");
  s->line = Peek().line;
  s->label = ParseIdentifier();
  gotos_.emplace_back(s->label, s->line);
  return s;
}

ast::StmtPtr Parser::ParseLabel() {
  auto s = std::make_unique<ast::LabelStmt>();
  const Token& name = Peek();
  s->label = ParseIdentifier();
  ExpectOp(":");
  if (!labels_.insert(UpperAscii(s->label)).second)
    throw errors::LabelAlreadyDeclared(s->label, name.line);
  return s;
}

void Parser::CheckGotoLabels() const {
  for (const auto& [label, line] : gotos_)
    if (labels_.count(UpperAscii(label)) == 0) throw errors::GotoLabelNotDeclared(label, line);
}

}  // namespace engine::parser
