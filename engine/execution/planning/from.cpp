// Binding and planning of FROM clauses: sources into the scope, conditions split into conjuncts
// and placed at the earliest join level that can evaluate them, each table's access (an index
// seek for equality conditions on its indexed columns, a hashed re-read for equality conditions
// that no index serves, a scan), and left-deep nested loops.
#include <algorithm>
#include <map>

#include "engine/execution/binding/binder.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/operators/hashed_reread.h"

namespace engine {

namespace {

// The operands of a run of ANDs, left to right, with a list of its own rather than the stack (a
// WHERE clause may AND any number of terms).
void SplitConjuncts(const ast::Expr* e, std::vector<const ast::Expr*>* out) {
  std::vector<const ast::Expr*> pending{e};
  while (!pending.empty()) {
    const ast::Expr* x = pending.back();
    pending.pop_back();
    if (!x) continue;
    if (x->kind() == ast::ExprKind::kBinary && x->As<ast::BinaryExpr>().op == ast::BinaryOp::kAnd) {
      pending.push_back(x->As<ast::BinaryExpr>().right.get());
      pending.push_back(x->As<ast::BinaryExpr>().left.get());
      continue;
    }
    out->push_back(x);
  }
}

}  // namespace

struct FromUnit {
  int source = 0;                     // index into scope->sources
  int first_slot = 0, last_slot = 0;  // [first, last)
  const TableDef* table = nullptr;
  std::unique_ptr<RowSource> derived;
  GeneratedNode::Generator generator;
  int ncols = 0;
  bool left_outer = false;
  std::vector<const ast::Expr*> on;  // left outer units: the ON conjuncts
};

struct FromBuilder {
  Binder& b;
  Scope* scope;
  std::vector<FromUnit> units;
  std::vector<const ast::Expr*> pool;

  void AddNamed(const ast::NamedTableRef& n) {
    FromUnit u;
    std::string name = n.alias.empty() ? n.name.name : n.alias;
    SystemView sv;
    if (n.is_call ? BindTableFunction(b, n, &sv) : FindSystemView(n.name, &sv)) {
      ScopeSource src;
      src.name = name;
      src.has_alias = !n.alias.empty();
      src.column_names = sv.column_names;
      src.column_types = sv.column_types;
      src.first_slot = scope->next_slot;
      scope->next_slot += static_cast<int>(sv.column_names.size());
      u.first_slot = src.first_slot;
      u.last_slot = scope->next_slot;
      u.ncols = static_cast<int>(sv.column_names.size());
      u.generator = std::move(sv.generator);
      u.source = static_cast<int>(scope->sources.size());
      scope->sources.push_back(std::move(src));
      units.push_back(std::move(u));
      return;
    }
    const TableDef* trig = nullptr;
    const std::vector<std::vector<Value>>* trig_rows = nullptr;
    if (b.ctx().trigger && n.name.schema.empty()) {
      if (CompareText(n.name.name, "inserted") == 0) trig_rows = b.ctx().trigger->inserted;
      if (CompareText(n.name.name, "deleted") == 0) trig_rows = b.ctx().trigger->deleted;
      if (trig_rows) trig = b.ctx().trigger->table;
    }
    if (trig) {
      ScopeSource src;
      src.name = name;
      src.has_alias = !n.alias.empty();
      for (const auto& c : trig->columns) {
        src.column_names.push_back(c.name);
        src.column_types.push_back(c.type);
      }
      src.first_slot = scope->next_slot;
      u.ncols = static_cast<int>(trig->columns.size());
      scope->next_slot += u.ncols;
      u.first_slot = src.first_slot;
      u.last_slot = scope->next_slot;
      u.generator = [trig_rows](Context&) { return *trig_rows; };
      u.source = static_cast<int>(scope->sources.size());
      scope->sources.push_back(std::move(src));
      units.push_back(std::move(u));
      return;
    }
    bool schema_ok = n.name.schema.empty() || CompareText(n.name.schema, "dbo") == 0;
    const ObjectInfo* obj = schema_ok ? b.ctx().catalog().FindObject(n.name.name) : nullptr;
    if (obj && obj->type == ObjectType::kView) {
      std::vector<std::string> names;
      u.derived = BindView(b, *obj, &names);
      ScopeSource src;
      src.name = name;
      src.has_alias = !n.alias.empty();
      src.column_names = names;
      for (const auto& c : u.derived->columns) src.column_types.push_back(c.type);
      src.first_slot = scope->next_slot;
      u.ncols = static_cast<int>(names.size());
      scope->next_slot += u.ncols;
      u.first_slot = src.first_slot;
      u.last_slot = scope->next_slot;
      u.source = static_cast<int>(scope->sources.size());
      scope->sources.push_back(std::move(src));
      units.push_back(std::move(u));
      return;
    }
    const TableDef* t = b.FindTable(n.name);
    if (!t) throw errors::InvalidObjectName(n.name.name);
    ScopeSource& src = b.AddTableSource(scope, t, name, !n.alias.empty());
    u.table = t;
    u.first_slot = src.first_slot;
    u.last_slot = scope->next_slot;
    u.source = static_cast<int>(scope->sources.size()) - 1;
    units.push_back(std::move(u));
  }

  void AddDerived(const ast::DerivedTableRef& d) {
    FromUnit u;
    u.derived = b.BindQuery(*d.query, scope->parent);
    ScopeSource src;
    src.name = d.alias;
    src.has_alias = true;
    for (size_t i = 0; i < u.derived->columns.size(); ++i) {
      std::string cn =
          i < d.column_aliases.size() ? d.column_aliases[i] : u.derived->columns[i].name;
      if (cn.empty()) throw errors::NoColumnNameForDerived(static_cast<int>(i) + 1, d.alias);
      src.column_names.push_back(cn);
      src.column_types.push_back(u.derived->columns[i].type);
    }
    src.first_slot = scope->next_slot;
    u.ncols = static_cast<int>(src.column_names.size());
    scope->next_slot += u.ncols;
    u.first_slot = src.first_slot;
    u.last_slot = scope->next_slot;
    u.source = static_cast<int>(scope->sources.size());
    scope->sources.push_back(std::move(src));
    units.push_back(std::move(u));
  }

  bool IsLeaf(const ast::TableRef& r) { return r.kind() != ast::TableRefKind::kJoin; }

  void AddLeaf(const ast::TableRef& r) {
    if (r.kind() == ast::TableRefKind::kNamed) {
      AddNamed(r.As<ast::NamedTableRef>());
    } else {
      AddDerived(r.As<ast::DerivedTableRef>());
    }
  }

  void Flatten(const ast::TableRef& r) {
    if (IsLeaf(r)) {
      AddLeaf(r);
      return;
    }
    const auto& j = r.As<ast::JoinRef>();
    switch (j.type) {
      case ast::JoinType::kInner:
      case ast::JoinType::kCross:
        Flatten(*j.left);
        Flatten(*j.right);
        if (j.on) SplitConjuncts(j.on.get(), &pool);
        break;
      case ast::JoinType::kLeft:
        Flatten(*j.left);
        if (!IsLeaf(*j.right)) throw errors::NotSupported("a LEFT JOIN with a joined right side");
        AddLeaf(*j.right);
        units.back().left_outer = true;
        SplitConjuncts(j.on.get(), &units.back().on);
        break;
      case ast::JoinType::kRight:
        if (!IsLeaf(*j.left)) throw errors::NotSupported("a RIGHT JOIN with a joined left side");
        Flatten(*j.right);
        AddLeaf(*j.left);
        units.back().left_outer = true;
        SplitConjuncts(j.on.get(), &units.back().on);
        break;
      case ast::JoinType::kFull:
        throw errors::NotSupported("FULL OUTER JOIN");
    }
  }

  // The last unit a bound condition reads at this level; -1 when it reads none.
  int LastUnit(const BoundExpr& e) {
    int last = -1;
    VisitExpr(e, [&](const BoundExpr& x) {
      if (x.kind == BoundKind::kColumn) {
        const auto& c = static_cast<const ColumnExpr&>(x);
        if (c.level != scope->level) return;
        for (size_t i = 0; i < units.size(); ++i) {
          if (c.slot >= units[i].first_slot && c.slot < units[i].last_slot) {
            last = std::max(last, static_cast<int>(i));
          }
        }
      } else if (x.kind == BoundKind::kScalarSubquery || x.kind == BoundKind::kExists ||
                 x.kind == BoundKind::kInSubquery) {
        if (static_cast<const SubqueryExpr&>(x).correlated) {
          last = static_cast<int>(units.size()) - 1;
        }
      }
    });
    return last;
  }

  // Equality conditions between a column of the table unit k and a value known before the unit's
  // rows are read (constants, variables, columns of earlier units or enclosing queries), of types
  // that compare in the column's type: (column position, the other side).
  std::vector<std::pair<int, const BoundExpr*>> EqualityColumns(
      size_t k, const std::vector<BoundExprPtr>& conds) {
    const FromUnit& u = units[k];
    const TableDef& t = *u.table;
    std::vector<std::pair<int, const BoundExpr*>> eq;
    for (const BoundExprPtr& c : conds) {
      if (c->kind != BoundKind::kCompare) continue;
      if (static_cast<const CompareExpr&>(*c).op != CompareOp::kEq) continue;
      for (int side = 0; side < 2; ++side) {
        const BoundExpr& col = *c->args[static_cast<size_t>(side)];
        const BoundExpr& other = *c->args[static_cast<size_t>(1 - side)];
        if (col.kind != BoundKind::kColumn) continue;
        const auto& ce = static_cast<const ColumnExpr&>(col);
        if (ce.level != scope->level || ce.slot < u.first_slot ||
            ce.slot >= u.first_slot + static_cast<int>(t.columns.size())) {
          continue;
        }
        if (LastUnit(other) >= static_cast<int>(k)) continue;
        const SqlType& ct = ce.type;
        const SqlType& ot = other.type;
        bool ok = (ct.IsInteger() && ot.IsInteger()) || (ct.IsCharacter() && ot.IsCharacter()) ||
                  ct == ot;
        if (!ok && ot.id != TypeId::kNull) {
          try {
            ok = ComparisonType(ct, ot).id == ct.id;
          } catch (const SqlError&) {
            ok = false;
          }
        }
        if (!ok || ct.IsLob()) continue;
        eq.emplace_back(ce.slot - u.first_slot, &other);
        break;
      }
    }
    return eq;
  }

  // The index whose leading keys the equality columns cover best (a whole unique index first,
  // then the most keys covered); nullptr when none starts with one of them. `cover`: the number
  // of its keys covered.
  static const IndexDef* BestIndex(const TableDef& t,
                                   const std::vector<std::pair<int, const BoundExpr*>>& eq,
                                   size_t* cover_out) {
    const IndexDef* best = nullptr;
    size_t best_cover = 0;
    bool best_full_unique = false;
    for (const auto& ix : t.indexes) {
      size_t cover = 0;
      for (const auto& key : ix.keys) {
        int pos = t.ColumnPosById(key.column_id);
        bool has = std::any_of(eq.begin(), eq.end(), [&](auto& p) { return p.first == pos; });
        if (!has) break;
        ++cover;
      }
      if (cover == 0) continue;
      bool full_unique = ix.unique && cover == ix.keys.size();
      if (!best || (full_unique && !best_full_unique) ||
          (full_unique == best_full_unique && cover > best_cover)) {
        best = &ix;
        best_cover = cover;
        best_full_unique = full_unique;
      }
    }
    *cover_out = best_cover;
    return best;
  }

  // A user table's rows: an index seek when equality conditions cover an index's leading keys; a
  // hashed re-read when there are equality conditions but no index serves them; else a scan.
  PlanNodePtr PlanTable(const FromUnit& u, size_t k, const std::vector<BoundExprPtr>& conds) {
    const TableDef& t = *u.table;
    std::shared_ptr<std::vector<bool>> used = scope->sources[static_cast<size_t>(u.source)].used;
    std::vector<std::pair<int, const BoundExpr*>> eq = EqualityColumns(k, conds);
    size_t cover = 0;
    const IndexDef* best = eq.empty() ? nullptr : BestIndex(t, eq, &cover);
    if (!eq.empty() && !best) {
      std::vector<int> positions;
      std::vector<BoundExprPtr> keys;
      for (auto& [pos, expr] : eq) {
        positions.push_back(pos);
        keys.push_back(CloneForSeek(*expr));
      }
      return std::make_unique<HashedRereadNode>(u.table, scope->level, u.first_slot,
                                                std::move(used), std::move(positions),
                                                std::move(keys));
    }
    auto scan = std::make_unique<TableScanNode>(u.table, scope->level, u.first_slot);
    scan->used = std::move(used);
    for (size_t i = 0; i < cover; ++i) {
      int pos = t.ColumnPosById(best->keys[i].column_id);
      for (auto& [p, expr] : eq) {
        if (p != pos) continue;
        scan->seek_positions.push_back(pos);
        scan->seek_keys.push_back(CloneForSeek(*expr));
        break;
      }
    }
    return scan;
  }

  // Seek keys are evaluated separately from the condition that stays as a filter, so they need
  // their own bound copy: bind the same AST again. Kept simple by re-binding from the recorded AST.
  BoundExprPtr CloneForSeek(const BoundExpr& e) {
    auto it = ast_of.find(&e);
    return b.BindExpr(*it->second, scope);
  }
  std::map<const BoundExpr*, const ast::Expr*> ast_of;

  BoundExprPtr BindCondition(const ast::Expr& e) {
    BoundExprPtr c = b.BindPredicate(e, scope);
    // Remember the AST of both sides of an equality for seek keys.
    if (e.kind() == ast::ExprKind::kBinary && e.As<ast::BinaryExpr>().op == ast::BinaryOp::kEq &&
        c->kind == BoundKind::kCompare) {
      ast_of[c->args[0].get()] = e.As<ast::BinaryExpr>().left.get();
      ast_of[c->args[1].get()] = e.As<ast::BinaryExpr>().right.get();
    }
    return c;
  }

  PlanNodePtr MakeLeaf(FromUnit& u, size_t k, const std::vector<BoundExprPtr>& conds) {
    if (u.table) return PlanTable(u, k, conds);
    if (u.derived) {
      return std::make_unique<DerivedNode>(std::move(u.derived), scope->level, u.first_slot,
                                           u.ncols);
    }
    return std::make_unique<GeneratedNode>(std::move(u.generator), scope->level, u.first_slot,
                                           u.ncols);
  }

  static BoundExprPtr AndAll(std::vector<BoundExprPtr> conds) {
    BoundExprPtr r;
    for (auto& c : conds) {
      if (!r) {
        r = std::move(c);
      } else {
        auto a = std::make_unique<LogicalExpr>(BoundKind::kAnd);
        a->args.push_back(std::move(r));
        a->args.push_back(std::move(c));
        r = std::move(a);
      }
    }
    return r;
  }

  PlanNodePtr Build(const std::vector<ast::TableRefPtr>& from, const ast::Expr* where) {
    for (const auto& r : from) Flatten(*r);
    SplitConjuncts(where, &pool);
    std::vector<std::vector<BoundExprPtr>> at(units.size());     // inner conditions per unit
    std::vector<std::vector<BoundExprPtr>> after(units.size());  // filters after an outer join
    std::vector<std::vector<BoundExprPtr>> on(units.size());     // outer join conditions
    for (const ast::Expr* e : pool) {
      BoundExprPtr c = BindCondition(*e);
      int last = std::max(0, LastUnit(*c));
      if (units[static_cast<size_t>(last)].left_outer) {
        after[static_cast<size_t>(last)].push_back(std::move(c));
      } else {
        at[static_cast<size_t>(last)].push_back(std::move(c));
      }
    }
    for (size_t k = 0; k < units.size(); ++k) {
      for (const ast::Expr* e : units[k].on) on[k].push_back(BindCondition(*e));
    }
    PlanNodePtr node;
    for (size_t k = 0; k < units.size(); ++k) {
      std::vector<BoundExprPtr>& conds = units[k].left_outer ? on[k] : at[k];
      PlanNodePtr leaf = MakeLeaf(units[k], k, conds);
      BoundExprPtr cond = AndAll(std::move(conds));
      if (!node) {
        node =
            cond ? std::make_unique<FilterNode>(std::move(leaf), std::move(cond)) : std::move(leaf);
      } else {
        node = std::make_unique<NestedLoopNode>(std::move(node), std::move(leaf), std::move(cond),
                                                units[k].left_outer);
      }
      if (!after[k].empty()) {
        node = std::make_unique<FilterNode>(std::move(node), AndAll(std::move(after[k])));
      }
    }
    return node;
  }
};

ScopeSource& Binder::AddTableSource(Scope* scope, const TableDef* t, const std::string& name,
                                    bool has_alias) {
  ScopeSource src;
  src.name = name;
  src.has_alias = has_alias;
  src.table = t;
  for (const auto& c : t->columns) {
    src.column_names.push_back(c.name);
    src.column_types.push_back(c.type);
  }
  src.first_slot = scope->next_slot;
  src.rowid_slot = src.first_slot + static_cast<int>(t->columns.size());
  src.used = std::make_shared<std::vector<bool>>(t->columns.size(), false);
  scope->next_slot += static_cast<int>(t->columns.size()) + 1;
  scope->sources.push_back(std::move(src));
  return scope->sources.back();
}

PlanNodePtr Binder::BindFrom(const std::vector<ast::TableRefPtr>& from, const ast::Expr* where,
                             Scope* scope) {
  FromBuilder fb{*this, scope, {}, {}, {}};
  return fb.Build(from, where);
}

}  // namespace engine
