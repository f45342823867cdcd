// Plans shown as text (SET SHOWPLAN_TEXT): each operator names itself with the server's physical
// operator names (Table Scan, Clustered Index Scan, Index Seek, Clustered Index Seek, Nested
// Loops, Hash Match, Filter, Sort, Top, Stream Aggregate, Sequence Project, Concatenation,
// Constant Scan) and its arguments as the query wrote them.
#include <algorithm>
#include <utility>

#include "engine/execution/operators/hashed_reread.h"
#include "engine/execution/operators/keyed_subquery.h"
#include "engine/execution/operators/plan.h"
#include "engine/execution/operators/window.h"

namespace engine {

namespace {

std::string Bracket(const std::string& name) {
  return "[" + name + "]";
}

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

// [table].[column] of a column position.
std::string ColumnName(const TableDef& t, int pos) {
  return Bracket(t.name) + "." + Bracket(t.columns[static_cast<size_t>(pos)].name);
}

// A correlated subquery where an expression uses it: as a filter of the rows (EXISTS or IN, `anti`
// under NOT) or as a value joined to each row. Answered by key (its `keyed`, keyed_subquery.h), or
// else per outer row as written.
struct KeyedUse {
  const SubqueryExpr* subquery;
  bool semi, anti;
};

// The correlated subqueries of an expression (not those inside its subqueries, which their own
// plans hold). `filter`: the expression is a condition that keeps the rows it holds for; its AND-ed
// EXISTS and IN (under NOT or not) filter the rows.
std::vector<KeyedUse> KeyedUses(const BoundExpr* e, bool filter) {
  std::vector<KeyedUse> uses;
  if (!e) return uses;
  auto subquery = [](const BoundExpr& x) -> const SubqueryExpr* {
    if (x.kind != BoundKind::kScalarSubquery && x.kind != BoundKind::kExists &&
        x.kind != BoundKind::kInSubquery) {
      return nullptr;
    }
    const auto& s = static_cast<const SubqueryExpr&>(x);
    return s.keyed || s.correlated ? &s : nullptr;
  };
  std::vector<const BoundExpr*> pending{e};  // conjuncts still to look at, left to right
  while (!pending.empty()) {
    const BoundExpr* x = pending.back();
    pending.pop_back();
    if (filter && x->kind == BoundKind::kAnd) {
      for (auto it = x->args.rbegin(); it != x->args.rend(); ++it) pending.push_back(it->get());
      continue;
    }
    const bool negation = filter && x->kind == BoundKind::kNot;
    const BoundExpr* y = negation ? x->args[0].get() : x;
    const SubqueryExpr* s = filter ? subquery(*y) : nullptr;
    if (s && s->kind != BoundKind::kScalarSubquery) {
      uses.push_back({s, true, negation != s->negated});
      VisitExpr(*y, [&](const BoundExpr& z) {  // the IN operand's own
        if (&z != y && subquery(z)) uses.push_back({subquery(z), false, false});
      });
      continue;
    }
    VisitExpr(*x, [&](const BoundExpr& z) {
      if (subquery(z)) uses.push_back({subquery(z), false, false});
    });
  }
  return uses;
}

// The plans of subqueries run per outer row, each at its depth: added after the rows they are
// evaluated over (the nested loop's inner input comes second).
using Trailers = std::vector<std::pair<int, const RowSource*>>;

// Adds the joins of the subqueries used, each below the one before, and returns the depth of the
// rows they are evaluated over: a hash join with the read for all keys as its build input, or a
// nested loop whose inner input, the subquery as written, goes to `after`.
int ExplainKeyed(const std::vector<KeyedUse>& uses, PlanText& out, int depth, Trailers* after) {
  for (const KeyedUse& u : uses) {
    if (u.subquery->keyed) {
      u.subquery->keyed->Explain(out, depth++, u.semi, u.anti);
      continue;
    }
    const std::string join = !u.semi  ? "Left Outer Join"
                             : u.anti ? "Left Anti Semi Join"
                                      : "Left Semi Join";
    out.Add(depth, "Nested Loops(" + join + ")");
    after->push_back({depth + 1, u.subquery->source.get()});
    ++depth;
  }
  return depth;
}

// Adds the subqueries' own plans after the rows they are evaluated over, innermost join first.
void ExplainAfter(const Trailers& after, PlanText& out) {
  for (auto it = after.rbegin(); it != after.rend(); ++it) it->second->Explain(out, it->first);
}

}  // namespace

void KeyedSubquery::Explain(PlanText& out, int depth, bool semi, bool anti) const {
  // The read for all keys is the build input; the rows probing it are the second input, which
  // the caller adds below.
  std::string join = !semi ? "Right Outer Join" : anti ? "Right Anti Semi Join" : "Right Semi Join";
  out.Add(depth, "Hash Match(" + join + ", HASH:(" + Join(table_->key_texts()) + ")=(" +
                     Join(outer_texts_) + "))");
  table_->read().Explain(out, depth + 1);
}

void PlanText::Add(int depth, const std::string& text) {
  lines_.push_back(std::string(static_cast<size_t>(2 + 5 * depth), ' ') + "|--" + text);
}

std::string PlanText::Object(const TableDef& t, const IndexDef* ix) const {
  std::string s = Bracket(database_) + ".[dbo]." + Bracket(t.name);
  if (ix) s += "." + Bracket(ix->name);
  return s;
}

void TableScanNode::Explain(PlanText& out, int depth) const {
  if (seek_keys.empty()) {
    auto clustered = std::find_if(table->indexes.begin(), table->indexes.end(),
                                  [](const IndexDef& ix) { return ix.clustered; });
    if (clustered != table->indexes.end()) {
      out.Add(depth, "Clustered Index Scan(OBJECT:(" + out.Object(*table, &*clustered) + "))");
    } else {
      out.Add(depth, "Table Scan(OBJECT:(" + out.Object(*table) + "))");
    }
    return;
  }
  std::string seek;
  for (size_t i = 0; i < seek_positions.size(); ++i) {
    if (i) seek += " AND ";
    seek +=
        ColumnName(*table, seek_positions[i]) + "=" + (i < seek_texts.size() ? seek_texts[i] : "?");
  }
  const bool clustered = seek_index && seek_index->clustered;
  out.Add(depth, std::string(clustered ? "Clustered Index Seek" : "Index Seek") + "(OBJECT:(" +
                     out.Object(*table, seek_index) + "), SEEK:(" + seek + ") ORDERED FORWARD)");
}

std::string HashedRereadNode::HashText() const {
  std::vector<std::string> build;
  for (int pos : hash_->positions()) build.push_back(ColumnName(*scan_.table, pos));
  return "HASH:(" + Join(build) + ")=(" + Join(key_texts) + ")";
}

void GeneratedNode::Explain(PlanText& out, int depth) const {
  out.Add(depth, "Constant Scan");
}

void SingleRowNode::Explain(PlanText& out, int depth) const {
  out.Add(depth, "Constant Scan");
}

void DerivedNode::Explain(PlanText& out, int depth) const {
  src_->Explain(out, depth);
}

void FilterNode::Explain(PlanText& out, int depth) const {
  out.Add(depth, "Filter(WHERE:(" + text_ + "))");
  Trailers after;
  child_->Explain(out, ExplainKeyed(KeyedUses(pred_.get(), true), out, depth + 1, &after));
  ExplainAfter(after, out);
}

void NestedLoopNode::Explain(PlanText& out, int depth) const {
  // Subqueries in the condition: joined to the rows of this join.
  Trailers after;
  depth = ExplainKeyed(KeyedUses(cond_.get(), true), out, depth, &after);
  const std::string join = left_outer_ ? "Left Outer Join" : "Inner Join";
  if (const auto* hashed = dynamic_cast<const HashedRereadNode*>(right_.get())) {
    // Built from the inner table once, probed by each outer row: the build input first.
    std::string residual = text_.empty() ? "" : ", RESIDUAL:(" + text_ + ")";
    out.Add(depth, "Hash Match(" + join + ", " + hashed->HashText() + residual + ")");
    right_->Explain(out, depth + 1);
    left_->Explain(out, depth + 1);
    ExplainAfter(after, out);
    return;
  }
  out.Add(depth, "Nested Loops(" + join + (text_.empty() ? "" : ", WHERE:(" + text_ + ")") + ")");
  left_->Explain(out, depth + 1);
  right_->Explain(out, depth + 1);
  ExplainAfter(after, out);
}

void SpecSource::Explain(PlanText& out, int depth) const {
  if (top) {
    out.Add(depth++,
            "Top(TOP EXPRESSION:((" + top_text + "))" + (top_percent ? " PERCENT" : "") + ")");
  }
  if (!order.empty()) out.Add(depth++, "Sort(ORDER BY:(" + Join(order_texts) + "))");
  if (distinct) out.Add(depth++, "Hash Match(Flow Distinct)");
  if (!windows.empty()) {
    std::vector<std::string> defined;
    for (const auto& w : windows) defined.push_back(w->text);
    out.Add(depth++, "Sequence Project(DEFINE:(" + Join(defined) + "))");
  }
  std::vector<KeyedUse> values;
  for (const auto& o : outputs) {
    for (const KeyedUse& u : KeyedUses(o.get(), false)) values.push_back(u);
  }
  Trailers after;
  depth = ExplainKeyed(values, out, depth, &after);
  if (having) {
    out.Add(depth++, "Filter(HAVING)");
    depth = ExplainKeyed(KeyedUses(having.get(), true), out, depth, &after);
  }
  if (aggregate) {
    out.Add(depth++, group_keys.empty()
                         ? std::string("Stream Aggregate")
                         : "Hash Match(Aggregate, HASH:(" + Join(group_texts) + "))");
  }
  if (where) {
    out.Add(depth++, "Filter(WHERE)");
    depth = ExplainKeyed(KeyedUses(where.get(), true), out, depth, &after);
  }
  from->Explain(out, depth);
  ExplainAfter(after, out);
}

void SetOpSource::Explain(PlanText& out, int depth) const {
  if (!order.empty()) out.Add(depth++, "Sort");
  switch (op) {
    case Op::kUnionAll:
      out.Add(depth, "Concatenation");
      break;
    case Op::kUnion:
      out.Add(depth, "Hash Match(Union)");
      break;
    case Op::kExcept:
      out.Add(depth, "Hash Match(Left Anti Semi Join)");
      break;
    case Op::kIntersect:
      out.Add(depth, "Hash Match(Left Semi Join)");
      break;
  }
  for (size_t i = 0; i < InputCount(); ++i) Input(i).Explain(out, depth + 1);
}

}  // namespace engine
