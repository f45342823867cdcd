// Binder::Decorrelate: whether a correlated subquery qualifies to be answered by key, and its
// read for all keys and its outer keys when it does (planning/decorrelate.h).
#include "engine/execution/planning/decorrelate.h"

#include "engine/execution/binding/binder.h"

namespace engine {

namespace {

// Whether the subquery's block has a shape whose rows for one outer row are exactly those of its
// read for all keys that have that row's keys: one block with a FROM clause, no grouping of its
// own, nothing that looks at its rows as a whole but aggregates (and those only in a scalar
// subquery, where no row of a key means the aggregates over no rows).
bool Qualifies(const ast::QueryExpr& q, const CorrelationShape& shape, KeyedTable::Kind kind) {
  if (q.op != ast::SetOp::kNone || !q.order_by.empty() || shape.links.empty() ||
      shape.reads_variables) {
    return false;
  }
  const ast::QuerySpec& s = *q.block;
  if (s.from.empty() || s.distinct || s.top || !s.group_by.empty() || s.having ||
      !s.into.name.empty()) {
    return false;
  }
  if (shape.aggregate && kind != KeyedTable::Kind::kScalar) return false;
  for (const auto& item : s.items) {
    if (!item.assign_variable.empty()) return false;
  }
  // Every reference to an outer block is in a linking equality.
  int linked = 0;
  for (const CorrelationLink& l : shape.links) linked += l.outer_refs;
  return linked == shape.outer_refs;
}

}  // namespace

std::unique_ptr<KeyedSubquery> Binder::Decorrelate(const ast::QueryExpr& q, Scope* outer,
                                                   const CorrelationShape& shape,
                                                   KeyedTable::Kind kind) {
  if (!outer || !Qualifies(q, shape, kind)) return nullptr;
  // Reached by hashes as written: answered per outer row from them (one seek-only subquery still
  // reads for all keys after its first outer rows, where seeks per row cost more than a hash).
  if (shape.all_keyed && !shape.all_seeks) return nullptr;
  OuterRefsGuard counted_once(outer);
  std::string text = std::to_string(static_cast<int>(kind)) + ":" + q.ToString();
  std::shared_ptr<KeyedTable>& table = keyed_tables_[text];
  if (!table) {
    SpecRewrite rewrite;
    std::vector<SqlType> key_types;
    std::vector<std::string> key_texts;
    for (const CorrelationLink& l : shape.links) {
      rewrite.left_out.push_back(l.conjunct);
      rewrite.keys.push_back(l.inner);
      key_types.push_back(l.inner_type);
      key_texts.push_back(l.inner->ToString());
    }
    std::unique_ptr<SpecSource> read = BindSpec(*q.block, nullptr, outer, nullptr, &rewrite);
    if (last_query_correlated_) {
      keyed_tables_.erase(text);
      return nullptr;
    }
    table = std::make_shared<KeyedTable>(kind, shape.aggregate, std::move(read),
                                         std::move(key_types), std::move(key_texts));
  }
  // The outer sides, bound where the subquery's block saw them: from a block inside the outer one
  // that has no sources of its own, so each name resolves as it did there.
  Scope probe;
  probe.parent = outer;
  probe.level = outer->level + 1;
  std::vector<BoundExprPtr> keys;
  std::vector<std::string> texts;
  for (const CorrelationLink& l : shape.links) {
    keys.push_back(BindExpr(*l.outer, &probe));
    texts.push_back(l.outer->ToString());
  }
  return std::make_unique<KeyedSubquery>(table, std::move(keys), std::move(texts), shape.all_seeks);
}

}  // namespace engine
