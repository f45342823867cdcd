// The destructors of the nodes that the parser chains without recursion: a run of binary
// operators or of set operations can be any length, so it is taken apart in a loop rather than by
// one nested destructor call per term.
#include <vector>

#include "engine/parser/ast.h"

namespace engine::ast {

BinaryExpr::~BinaryExpr() {
  // Detach the left spine first: each node is then destroyed with no binary left child.
  std::vector<ExprPtr> spine;
  ExprPtr next = std::move(left);
  while (next && next->kind() == ExprKind::kBinary) {
    ExprPtr after = std::move(next->As<BinaryExpr>().left);
    spine.push_back(std::move(next));
    next = std::move(after);
  }
}

QueryExpr::~QueryExpr() {
  std::vector<std::unique_ptr<QueryExpr>> spine;
  std::unique_ptr<QueryExpr> next = std::move(left);
  while (next) {
    std::unique_ptr<QueryExpr> after = std::move(next->left);
    spine.push_back(std::move(next));
    next = std::move(after);
  }
}

}  // namespace engine::ast
