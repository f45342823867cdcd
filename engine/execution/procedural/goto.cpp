// GOTO: the statement lists of a batch or routine go on from the label a GOTO names, found in the
// list itself or in a BEGIN...END block of it; a GOTO whose label is elsewhere leaves the list
// for the one above (out of loops and blocks).
#include "engine/execution/procedural/interpreter.h"
#include "engine/types/operations.h"

namespace engine {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// The index of `label` in `list`, or of the BEGIN...END block there that holds it; kNone.
size_t FindLabel(const std::vector<ast::StmtPtr>& list, const std::string& label) {
  for (size_t i = 0; i < list.size(); ++i) {
    const ast::Stmt& s = *list[i];
    if (s.kind() == ast::StmtKind::kLabel &&
        CompareText(s.As<ast::LabelStmt>().label, label) == 0) {
      return i;
    }
    if (s.kind() == ast::StmtKind::kBlock &&
        FindLabel(s.As<ast::BlockStmt>().body, label) != kNone) {
      return i;
    }
  }
  return kNone;
}

}  // namespace

bool HasGoto(const ast::Stmt* s) {
  if (!s) return false;
  auto any = [](const std::vector<ast::StmtPtr>& list) {
    for (const auto& st : list)
      if (HasGoto(st.get())) return true;
    return false;
  };
  switch (s->kind()) {
    case ast::StmtKind::kGoto:
      return true;
    case ast::StmtKind::kBlock:
      return any(s->As<ast::BlockStmt>().body);
    case ast::StmtKind::kIf:
      return HasGoto(s->As<ast::IfStmt>().then_stmt.get()) ||
             HasGoto(s->As<ast::IfStmt>().else_stmt.get());
    case ast::StmtKind::kWhile:
      return HasGoto(s->As<ast::WhileStmt>().body.get());
    case ast::StmtKind::kTryCatch:
      return any(s->As<ast::TryCatchStmt>().try_body) || any(s->As<ast::TryCatchStmt>().catch_body);
    default:
      return false;
  }
}

Interpreter::Flow Interpreter::ExecListFrom(const std::vector<ast::StmtPtr>& list, size_t start) {
  size_t i = start;
  while (i < list.size()) {
    Flow f = Exec(*list[i++]);
    // Followed here, in a loop: a GOTO going back any number of times costs no stack.
    while (f == Flow::kGoto) {
      const size_t at = FindLabel(list, goto_label_);
      if (at == kNone) return f;
      if (list[at]->kind() == ast::StmtKind::kLabel) {
        i = at;
        f = Flow::kNormal;
      } else {
        f = ExecFromLabel(list[at]->As<ast::BlockStmt>().body);
        i = at + 1;
      }
    }
    if (f != Flow::kNormal) return f;
  }
  return Flow::kNormal;
}

Interpreter::Flow Interpreter::ExecFromLabel(const std::vector<ast::StmtPtr>& list) {
  const size_t at = FindLabel(list, goto_label_);
  if (list[at]->kind() == ast::StmtKind::kLabel) return ExecListFrom(list, at);
  Flow f = ExecFromLabel(list[at]->As<ast::BlockStmt>().body);
  if (f != Flow::kNormal) return f;
  return ExecListFrom(list, at + 1);
}

}  // namespace engine
