// ORDER BY ... OFFSET n {ROW|ROWS} [FETCH {FIRST|NEXT} m {ROW|ROWS} ONLY].
#include "engine/parser/parser_impl.h"

namespace engine::parser {
namespace {

void ExpectRows(Parser& p) {
  if (!p.AcceptWord("ROWS")) p.ExpectWord("ROW");
}

}  // namespace

void Parser::ParseOffsetFetch(ast::QueryExpr& q) {
  if (!AcceptWord("OFFSET")) return;
  q.offset = ParseAdditive();
  ExpectRows(*this);
  if (!AcceptWord("FETCH")) return;
  if (!AcceptWord("NEXT")) ExpectWord("FIRST");
  q.fetch = ParseAdditive();
  ExpectRows(*this);
  ExpectWord("ONLY");
}

}  // namespace engine::parser
