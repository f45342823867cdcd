// Common table expressions: the names a WITH clause puts in scope, and each reference bound anew
// as its query, or, for a recursive one, as the recursion over its anchor and recursive members.
#include "engine/common/scope_guard.h"
#include "engine/execution/binding/binder.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/operators/recursive_cte.h"
#include "engine/types/operations.h"

namespace engine {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  return CompareText(a, b) == 0;
}

bool SourceReads(const ast::TableRef& r, const std::string& name);

// Whether a query's FROM clauses (its set operations' operands, joins and derived tables
// included) read `name` as a table.
bool QueryReads(const ast::QueryExpr& q, const std::string& name) {
  if (q.op != ast::SetOp::kNone) return QueryReads(*q.left, name) || QueryReads(*q.right, name);
  for (const auto& r : q.block->from)
    if (SourceReads(*r, name)) return true;
  return false;
}

bool SourceReads(const ast::TableRef& r, const std::string& name) {
  switch (r.kind()) {
    case ast::TableRefKind::kNamed: {
      const auto& n = r.As<ast::NamedTableRef>();
      return !n.is_call && n.name.schema.empty() && n.name.database.empty() &&
             SameName(n.name.name, name);
    }
    case ast::TableRefKind::kDerived:
      return QueryReads(*r.As<ast::DerivedTableRef>().query, name);
    case ast::TableRefKind::kJoin: {
      const auto& j = r.As<ast::JoinRef>();
      return SourceReads(*j.left, name) || SourceReads(*j.right, name);
    }
    case ast::TableRefKind::kPivot:
      return SourceReads(*r.As<ast::PivotRef>().source, name);
    case ast::TableRefKind::kUnpivot:
      return SourceReads(*r.As<ast::UnpivotRef>().source, name);
  }
  return false;
}

// The CTE's column names: its column list, else its query's own names.
std::vector<std::string> ColumnNames(const ast::CommonTableExpr& def,
                                     const std::vector<ColumnInfo>& columns) {
  if (!def.columns.empty()) {
    if (columns.size() != def.columns.size())
      throw errors::CteColumnCountMismatch(def.name, columns.size() > def.columns.size());
    return def.columns;
  }
  std::vector<std::string> names;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name.empty())
      throw errors::NoColumnNameForDerived(static_cast<int>(i) + 1, def.name);
    names.push_back(columns[i].name);
  }
  return names;
}

}  // namespace

Binder::CteScope::CteScope(Binder& b, const ast::WithClause* with, bool hide_outer)
    : b_(b), size_(b.ctes_.size()), begin_(b.ctes_begin_), end_(b.ctes_end_) {
  if (hide_outer) b.ctes_begin_ = b.ctes_end_ = size_;
  if (!with) return;
  for (const auto& cte : with->ctes) {
    for (size_t i = size_; i < b.ctes_.size(); ++i)
      if (SameName(b.ctes_[i].def->name, cte.name)) throw errors::DuplicateCteName(cte.name);
    CteEntry e;
    e.def = &cte;
    b.ctes_.push_back(std::move(e));
  }
  b.ctes_end_ = b.ctes_.size();
}

Binder::CteScope::~CteScope() {
  b_.ctes_.resize(size_);
  b_.ctes_begin_ = begin_;
  b_.ctes_end_ = end_;
}

void Binder::CheckInnerOrderBy(const ast::QueryExpr& q) {
  if (q.order_by.empty() || q.offset) return;
  if (q.op == ast::SetOp::kNone && q.block->top) return;
  throw errors::OrderByInvalidInSubquery();
}

bool Binder::BindCte(const std::string& name, CteSource* out) {
  size_t k = ctes_end_;
  while (k > ctes_begin_ && !SameName(ctes_[k - 1].def->name, name)) --k;
  if (k == ctes_begin_) return false;
  --k;
  if (ctes_[k].working) {
    // Inside its own recursive member: the rows of the level before.
    out->names = ctes_[k].names;
    out->types = ctes_[k].types;
    out->working = [rows = ctes_[k].working](Context&) { return *rows; };
    return true;
  }
  out->rows = BindCteQuery(k, &out->names);
  for (const auto& c : out->rows->columns) out->types.push_back(c.type);
  return true;
}

std::unique_ptr<RowSource> Binder::BindCteQuery(size_t k, std::vector<std::string>* names) {
  const ast::CommonTableExpr& def = *ctes_[k].def;
  CheckInnerOrderBy(*def.query);
  // The query sees the CTEs before it (and itself only in its recursive members).
  ScopedValue<size_t> visible(ctes_end_, k);
  // The operands of the query's top-level set operations, left to right, and the operations
  // (nodes[j] joins operand m - j to those before it, m = nodes.size()).
  std::vector<const ast::QueryExpr*> nodes;
  const ast::QueryExpr* q = def.query.get();
  for (; q->op != ast::SetOp::kNone; q = q->left.get()) nodes.push_back(q);
  std::vector<const ast::QueryExpr*> operands{q};
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) operands.push_back((*it)->right.get());
  size_t first = 0;
  while (first < operands.size() && !QueryReads(*operands[first], def.name)) ++first;
  if (first == operands.size()) {
    std::unique_ptr<RowSource> src = BindQuery(*def.query, nullptr);
    *names = ColumnNames(def, src->columns);
    return src;
  }
  if (first == 0) throw errors::NoAnchorMember(def.name);
  const size_t m = nodes.size();
  for (size_t i = first; i < operands.size(); ++i)
    if (nodes[m - i]->op != ast::SetOp::kUnionAll)
      throw errors::RecursiveCteWithoutUnionAll(def.name);
  const ast::QueryExpr* anchor = first == 1 ? operands[0] : nodes[m - first + 1];

  auto rec = std::make_unique<RecursiveCteSource>();
  rec->name = def.name;
  rec->max_recursion = max_recursion_;
  rec->anchor = BindQuery(*anchor, nullptr);
  *names = ColumnNames(def, rec->anchor->columns);
  rec->columns = rec->anchor->columns;
  std::vector<SqlType> types;
  for (size_t i = 0; i < rec->columns.size(); ++i) {
    rec->columns[i].name = (*names)[i];
    types.push_back(rec->columns[i].type);
  }
  rec->working = std::make_shared<RecursiveCteSource::Rows>();
  ctes_[k].working = rec->working;
  ctes_[k].names = *names;
  ctes_[k].types = types;
  ScopeExit done([this, k] { ctes_[k].working.reset(); });
  ScopedValue<size_t> with_self(ctes_end_, k + 1);
  for (size_t i = first; i < operands.size(); ++i) {
    std::unique_ptr<RowSource> member = BindQuery(*operands[i], nullptr);
    if (member->columns.size() != types.size()) throw errors::UnionColumnCountMismatch();
    for (size_t c = 0; c < types.size(); ++c)
      if (!(member->columns[c].type == types[c]))
        throw errors::CteAnchorTypeMismatch((*names)[c], def.name);
    rec->members.push_back(std::move(member));
  }
  return rec;
}

}  // namespace engine
