// Binding and planning of FROM clauses: sources into the scope, conditions split into conjuncts,
// the order the sources are read in (join_order.h, from the row counts and the conditions), each
// condition placed at the first point of that order where its columns are read, each table's
// access (an index seek for equality conditions on its indexed columns, a hashed re-read for
// equality conditions that no index serves, a scan), and left-deep nested loops.
#include <algorithm>
#include <map>

#include "engine/execution/binding/binder.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/operators/hashed_reread.h"
#include "engine/execution/planning/join_order.h"
#include "engine/execution/planning/pushdown.h"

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
  bool applied = false;              // the right side of an APPLY: read again per row before it
  std::vector<const ast::Expr*> on;  // left outer units: the ON conjuncts
};

struct FromBuilder {
  FromBuilder(Binder& binder, Scope* s) : b(binder), scope(s) {}

  Binder& b;
  Scope* scope;
  std::vector<FromUnit> units;
  std::vector<const ast::Expr*> pool;
  // The WHERE clause's conjuncts (with those moved here from a reader of this block's view),
  // known before the sources bind so that a view among them can take its share.
  std::vector<const ast::Expr*> where_conjuncts;
  bool only_source = false;  // the FROM clause is one named source
  bool null_side = false;    // adding the null-supplying side of an outer join

  // `applied`: the right side of an APPLY, whose expressions may read the sources before it.
  void AddNamed(const ast::NamedTableRef& n, bool applied) {
    FromUnit u;
    std::string name = n.alias.empty() ? n.name.name : n.alias;
    if (b.modified_source_ && !n.is_call && n.name.database.empty() &&
        CompareText(n.name.name, b.modified_source_->name) == 0) {
      Binder::ModifiedSource m = std::move(*b.modified_source_);
      b.modified_source_.reset();
      std::unique_ptr<RowSource> query;
      {
        Binder::CteScope own(b, nullptr, /*hide_outer=*/m.view);
        query = b.BindQuery(*m.query, nullptr);
      }
      if (query->columns.size() > m.names.size()) query->columns.resize(m.names.size());
      b.modified_source_index_ = static_cast<int>(scope->sources.size());
      AddRows(std::move(query), name, m.names);
      ScopeSource& src = scope->sources.back();
      src.has_alias = !n.alias.empty();
      src.used->assign(src.used->size(), true);  // the modification reads every column's slot
      return;
    }
    Binder::CteSource cte;
    if (!n.is_call && n.name.schema.empty() && n.name.database.empty() &&
        b.BindCte(n.name.name, &cte)) {
      if (cte.rows) {
        u.derived = std::move(cte.rows);
      } else {
        u.generator = std::move(cte.working);
      }
      AddUnit(std::move(u), name, !n.alias.empty(), std::move(cte.names), std::move(cte.types));
      return;
    }
    SystemView sv;
    if (n.is_call ? BindTableFunction(b, n, applied ? scope : nullptr, &sv)
                  : FindSystemView(n.name, &sv)) {
      u.generator = std::move(sv.generator);
      AddUnit(std::move(u), name, !n.alias.empty(), std::move(sv.column_names),
              std::move(sv.column_types));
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
      std::vector<std::string> names;
      std::vector<SqlType> types;
      for (const auto& c : trig->columns) {
        names.push_back(c.name);
        types.push_back(c.type);
      }
      u.generator = [trig_rows](Context&) { return *trig_rows; };
      AddUnit(std::move(u), name, !n.alias.empty(), std::move(names), std::move(types));
      return;
    }
    bool schema_ok = n.name.schema.empty() || CompareText(n.name.schema, "dbo") == 0;
    const ObjectInfo* obj = schema_ok ? b.ctx().catalog().FindObject(n.name.name) : nullptr;
    if (obj && obj->type == ObjectType::kView) {
      std::vector<std::string> names;
      auto bind = [&] {
        // A view's query sees no common table expression of the statement reading it.
        Binder::CteScope own(b, nullptr, /*hide_outer=*/true);
        return BindView(b, *obj, &names);
      };
      u.derived = bind();
      std::vector<SqlType> types;
      for (const auto& c : u.derived->columns) types.push_back(c.type);
      if (!applied && !null_side && !where_conjuncts.empty()) {
        auto pushed = std::make_unique<PushedConditions>();
        PushIntoView(ViewQuery(b.ctx(), *obj), name, only_source, names, types, where_conjuncts,
                     pushed.get());
        if (!pushed->by_block.empty() && b.PushConditions(std::move(pushed))) u.derived = bind();
      }
      AddUnit(std::move(u), name, !n.alias.empty(), std::move(names), std::move(types));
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

  void AddDerived(const ast::DerivedTableRef& d, bool applied) {
    Binder::CheckInnerOrderBy(*d.query);
    std::unique_ptr<RowSource> query = b.BindQuery(*d.query, applied ? scope : scope->parent);
    // A derived table that reads an enclosing block's row makes this block read it too (its
    // scope is not on the derived table's chain of parents, which skips this block).
    if (b.last_query_correlated_) scope->correlated = true;
    AddRows(std::move(query), d.alias, d.column_aliases);
  }

  // A source whose rows a row source yields (a derived table, PIVOT, UNPIVOT), named `alias`.
  void AddRows(std::unique_ptr<RowSource> source, const std::string& alias,
               const std::vector<std::string>& column_aliases) {
    FromUnit u;
    u.derived = std::move(source);
    std::vector<std::string> names;
    std::vector<SqlType> types;
    for (size_t i = 0; i < u.derived->columns.size(); ++i) {
      std::string cn = i < column_aliases.size() ? column_aliases[i] : u.derived->columns[i].name;
      if (cn.empty()) throw errors::NoColumnNameForDerived(static_cast<int>(i) + 1, alias);
      names.push_back(std::move(cn));
      types.push_back(u.derived->columns[i].type);
    }
    AddUnit(std::move(u), alias, true, std::move(names), std::move(types));
  }

  // Adds `u`, read from rows (a CTE, view, derived table, system view, table function, a
  // trigger's rows), as the source `name` with the columns given, in the scope's next slots. A
  // query read as a view or derived table is told which of its columns this block reads (the
  // mask fills as the block's expressions bind), so that it computes no other.
  void AddUnit(FromUnit u, std::string name, bool has_alias, std::vector<std::string> names,
               std::vector<SqlType> types) {
    ScopeSource src;
    src.name = std::move(name);
    src.has_alias = has_alias;
    src.column_names = std::move(names);
    src.column_types = std::move(types);
    src.first_slot = scope->next_slot;
    u.ncols = static_cast<int>(src.column_names.size());
    scope->next_slot += u.ncols;
    u.first_slot = src.first_slot;
    u.last_slot = scope->next_slot;
    if (u.derived) {
      src.used = std::make_shared<std::vector<bool>>(src.column_names.size(), false);
      u.derived->SetColumnsRead(src.used);
    }
    u.source = static_cast<int>(scope->sources.size());
    scope->sources.push_back(std::move(src));
    units.push_back(std::move(u));
  }

  bool IsLeaf(const ast::TableRef& r) { return r.kind() != ast::TableRefKind::kJoin; }

  void AddLeaf(const ast::TableRef& r, bool applied = false) {
    switch (r.kind()) {
      case ast::TableRefKind::kNamed:
        return AddNamed(r.As<ast::NamedTableRef>(), applied);
      case ast::TableRefKind::kDerived:
        return AddDerived(r.As<ast::DerivedTableRef>(), applied);
      case ast::TableRefKind::kPivot: {
        const auto& p = r.As<ast::PivotRef>();
        return AddRows(b.BindPivot(p, applied ? scope : scope->parent), p.alias, {});
      }
      case ast::TableRefKind::kUnpivot: {
        const auto& p = r.As<ast::UnpivotRef>();
        return AddRows(b.BindUnpivot(p, applied ? scope : scope->parent), p.alias, {});
      }
      case ast::TableRefKind::kJoin:
        break;
    }
  }

  void AddNullSide(const ast::TableRef& r) {
    null_side = true;
    AddLeaf(r);
    null_side = false;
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
        AddNullSide(*j.right);
        units.back().left_outer = true;
        SplitConjuncts(j.on.get(), &units.back().on);
        break;
      case ast::JoinType::kRight:
        if (!IsLeaf(*j.left)) throw errors::NotSupported("a RIGHT JOIN with a joined left side");
        Flatten(*j.right);
        AddNullSide(*j.left);
        units.back().left_outer = true;
        SplitConjuncts(j.on.get(), &units.back().on);
        break;
      case ast::JoinType::kFull:
        throw errors::NotSupported("FULL OUTER JOIN");
      case ast::JoinType::kCrossApply:
      case ast::JoinType::kOuterApply:
        // The right side is bound with the sources before it in scope, and read again for each
        // of their rows; OUTER APPLY keeps a row it yields nothing for, with NULLs.
        Flatten(*j.left);
        if (!IsLeaf(*j.right)) throw errors::NotSupported("APPLY with a joined right side");
        AddLeaf(*j.right, true);
        units.back().applied = true;
        units.back().left_outer = j.type == ast::JoinType::kOuterApply;
        break;
    }
  }

  // A bound condition of the block and the units of this level it reads.
  struct Cond {
    BoundExprPtr expr;
    std::vector<int> units;     // ascending
    bool reads_all = false;     // holds a correlated subquery: evaluated after every unit
    int on_unit = -1;           // the ON condition of this outer-joined unit; -1: WHERE or inner ON
    std::vector<size_t> facts;  // its equality facts (indexes into `facts`)
    std::string text;           // as written (shown in plans)
    const ast::Expr* written = nullptr;
    bool outer = false;  // reads a column of an enclosing query
    // Per table unit it reads: the columns it reads there, its subqueries' references included.
    std::vector<std::pair<int, std::vector<bool>>> columns;
  };
  // An equality between a column of a table unit and an expression that can serve as the key of
  // a seek or a hash on that column, once the units the expression reads are read.
  struct EqFact {
    size_t cond = 0;
    int unit = 0, pos = 0;  // the column: its unit and position in the table
    const BoundExpr* other = nullptr;
    std::vector<int> other_units;
    bool other_all = false;
    int other_key_unit = -1;  // the other side is a uniquely indexed column of this unit
  };
  std::vector<Cond> conds;
  std::vector<EqFact> facts;
  std::vector<int> place_of;                  // unit -> its place in the reading order
  std::vector<double> rows;                   // unit -> its estimated rows
  std::vector<std::vector<size_t>> conds_of;  // unit -> the conditions reading it

  int UnitOfSlot(int slot) const {
    for (size_t i = 0; i < units.size(); ++i) {
      if (slot >= units[i].first_slot && slot < units[i].last_slot) return static_cast<int>(i);
    }
    return -1;
  }

  // The units of this level an expression reads; `all`: it holds a correlated subquery.
  void ReadUnits(const BoundExpr& e, std::vector<int>* out, bool* all) const {
    VisitExpr(e, [&](const BoundExpr& x) {
      if (x.kind == BoundKind::kColumn) {
        const auto& c = static_cast<const ColumnExpr&>(x);
        if (c.level != scope->level) return;
        int u = UnitOfSlot(c.slot);
        if (u >= 0) out->push_back(u);
      } else if (x.kind == BoundKind::kScalarSubquery || x.kind == BoundKind::kExists ||
                 x.kind == BoundKind::kInSubquery) {
        if (static_cast<const SubqueryExpr&>(x).correlated) *all = true;
      }
    });
    std::sort(out->begin(), out->end());
    out->erase(std::unique(out->begin(), out->end()), out->end());
  }

  // The last place among the units read; -1 when none.
  int LastPlace(const std::vector<int>& us, bool all) const {
    if (all) return static_cast<int>(units.size()) - 1;
    int last = -1;
    for (int u : us) last = std::max(last, place_of[static_cast<size_t>(u)]);
    return last;
  }

  // Whether an equality of a column of type `ct` with a value of type `ot` compares in the
  // column's type (so the value can be made a key of the column).
  static bool KeyComparable(const SqlType& ct, const SqlType& ot) {
    if (ct.IsLob()) return false;
    bool ok =
        (ct.IsInteger() && ot.IsInteger()) || (ct.IsCharacter() && ot.IsCharacter()) || ct == ot;
    if (!ok && ot.id != TypeId::kNull) {
      try {
        ok = ComparisonType(ct, ot).id == ct.id;
      } catch (const SqlError&) {
        ok = false;
      }
    }
    return ok;
  }

  // The position of a column of table unit `u` in its table; -1 when `e` is not one.
  int ColumnOf(const BoundExpr& e, int u) const {
    if (e.kind != BoundKind::kColumn) return -1;
    const auto& ce = static_cast<const ColumnExpr&>(e);
    const FromUnit& fu = units[static_cast<size_t>(u)];
    if (!fu.table || ce.level != scope->level || ce.slot < fu.first_slot ||
        ce.slot >= fu.first_slot + static_cast<int>(fu.table->columns.size())) {
      return -1;
    }
    return ce.slot - fu.first_slot;
  }

  // Whether a unique index of the table has exactly this one column as its key.
  static bool UniqueColumn(const TableDef& t, int pos) {
    return std::any_of(t.indexes.begin(), t.indexes.end(), [&](const IndexDef& ix) {
      return ix.unique && ix.keys.size() == 1 && t.ColumnPosById(ix.keys[0].column_id) == pos;
    });
  }

  // Where a subquery's block is bound: records a WHERE (or inner ON) equality between an
  // expression of this block's rows and one of the outer rows as a link to the outer row
  // (planning/decorrelate.h). `refs`: the references to outer blocks binding it made.
  void RecordLink(const ast::Expr& written, const BoundExpr& e, int refs) {
    if (written.kind() != ast::ExprKind::kBinary ||
        written.As<ast::BinaryExpr>().op != ast::BinaryOp::kEq || e.kind != BoundKind::kCompare) {
      return;
    }
    const auto& cmp = static_cast<const CompareExpr&>(e);
    if (cmp.op != CompareOp::kEq || cmp.null_equals_null) return;
    struct Reads {
      bool inner = false, outer = false, other = false;
    };
    auto reads = [&](const BoundExpr& x) {
      Reads r;
      VisitExpr(x, [&](const BoundExpr& y) {
        if (y.kind == BoundKind::kColumn) {
          int level = static_cast<const ColumnExpr&>(y).level;
          (level == scope->level ? r.inner : level < scope->level ? r.outer : r.other) = true;
        } else if (y.kind == BoundKind::kScalarSubquery || y.kind == BoundKind::kExists ||
                   y.kind == BoundKind::kInSubquery) {
          r.other = true;
        }
      });
      return r;
    };
    const auto& w = written.As<ast::BinaryExpr>();
    for (int side = 0; side < 2; ++side) {
      const BoundExpr& in = *e.args[static_cast<size_t>(side)];
      const BoundExpr& out = *e.args[static_cast<size_t>(1 - side)];
      Reads ri = reads(in), ro = reads(out);
      if (!ri.inner || ri.outer || ri.other || ro.inner || !ro.outer || ro.other) continue;
      if (!KeyableEquality(in.type, out.type)) return;
      CorrelationLink link;
      link.conjunct = &written;
      link.inner = side == 0 ? w.left.get() : w.right.get();
      link.outer = side == 0 ? w.right.get() : w.left.get();
      link.inner_type = in.type;
      link.outer_refs = refs;
      scope->shape->links.push_back(link);
      return;
    }
  }

  void AddCond(const ast::Expr& written, int on_unit) {
    const int refs_before = scope->outer_refs;
    // The columns of each table the condition reads are the marks binding it makes on cleared
    // masks; the masks get their earlier marks back after.
    std::vector<std::vector<bool>> earlier(units.size());
    for (size_t k = 0; k < units.size(); ++k) {
      const auto& used = scope->sources[static_cast<size_t>(units[k].source)].used;
      if (!units[k].table || !used) continue;
      earlier[k] = *used;
      used->assign(used->size(), false);
    }
    BoundExprPtr e = BindCondition(written);
    std::vector<std::pair<int, std::vector<bool>>> columns;
    for (size_t k = 0; k < units.size(); ++k) {
      const auto& used = scope->sources[static_cast<size_t>(units[k].source)].used;
      if (!units[k].table || !used) continue;
      if (std::find(used->begin(), used->end(), true) != used->end()) {
        columns.emplace_back(static_cast<int>(k), *used);
      }
      for (size_t j = 0; j < used->size(); ++j) (*used)[j] = (*used)[j] || earlier[k][j];
    }
    if (scope->shape && on_unit < 0 && scope->outer_refs > refs_before) {
      RecordLink(written, *e, scope->outer_refs - refs_before);
    }
    Cond c;
    c.on_unit = on_unit;
    c.text = written.ToString();
    c.written = &written;
    c.outer = scope->outer_refs > refs_before;
    c.columns = std::move(columns);
    ReadUnits(*e, &c.units, &c.reads_all);
    const size_t ci = conds.size();
    if (e->kind == BoundKind::kCompare &&
        static_cast<const CompareExpr&>(*e).op == CompareOp::kEq) {
      for (int side = 0; side < 2; ++side) {
        const BoundExpr& col = *e->args[static_cast<size_t>(side)];
        const BoundExpr& other = *e->args[static_cast<size_t>(1 - side)];
        if (col.kind != BoundKind::kColumn) continue;
        int u = UnitOfSlot(static_cast<const ColumnExpr&>(col).slot);
        if (u < 0 || static_cast<const ColumnExpr&>(col).level != scope->level) continue;
        int pos = ColumnOf(col, u);
        if (pos < 0 || !KeyComparable(col.type, other.type)) continue;
        EqFact f;
        f.cond = ci;
        f.unit = u;
        f.pos = pos;
        f.other = &other;
        ReadUnits(other, &f.other_units, &f.other_all);
        if (std::find(f.other_units.begin(), f.other_units.end(), u) != f.other_units.end()) {
          continue;
        }
        if (other.kind == BoundKind::kColumn && f.other_units.size() == 1) {
          int w = f.other_units[0];
          int wpos = ColumnOf(other, w);
          if (wpos >= 0 && UniqueColumn(*units[static_cast<size_t>(w)].table, wpos)) {
            f.other_key_unit = w;
          }
        }
        c.facts.push_back(facts.size());
        facts.push_back(std::move(f));
      }
    }
    c.expr = std::move(e);
    conds.push_back(std::move(c));
  }

  // The index whose leading keys the equality columns cover best (a whole unique index first,
  // then the most keys covered); nullptr when none starts with one of them. `cover`: the number
  // of its keys covered.
  static const IndexDef* BestIndex(const TableDef& t, const std::vector<int>& eq_positions,
                                   size_t* cover_out) {
    const IndexDef* best = nullptr;
    size_t best_cover = 0;
    bool best_full_unique = false;
    for (const auto& ix : t.indexes) {
      size_t cover = 0;
      for (const auto& key : ix.keys) {
        int pos = t.ColumnPosById(key.column_id);
        if (std::find(eq_positions.begin(), eq_positions.end(), pos) == eq_positions.end()) break;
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

  // Estimates for the join order (join_order.h) from the conditions and the row counts.
  class Estimator : public JoinEstimator {
   public:
    explicit Estimator(const FromBuilder& fb) : fb_(fb) {}

    JoinStep Estimate(int u, const std::vector<bool>& before) override {
      const FromUnit& fu = fb_.units[static_cast<size_t>(u)];
      JoinStep s;
      s.table_rows = fb_.rows[static_cast<size_t>(u)];
      auto known = [&](const std::vector<int>& us) {
        return std::all_of(us.begin(), us.end(),
                           [&](int w) { return w == u || before[static_cast<size_t>(w)]; });
      };
      double selectivity = 1;
      std::vector<int> eq_positions;
      bool unique_hit = false;
      for (size_t ci : fb_.conds_of[static_cast<size_t>(u)]) {
        const Cond& c = fb_.conds[ci];
        if (c.reads_all || (c.on_unit >= 0 && c.on_unit != u) || (c.on_unit < 0 && fu.left_outer))
          continue;
        if (!known(c.units)) continue;
        if (c.units.size() > 1) s.connected = true;
        bool keyed = false;
        for (size_t fi : c.facts) {
          const EqFact& f = fb_.facts[fi];
          if (f.unit != u || f.other_all) continue;
          if (!std::all_of(f.other_units.begin(), f.other_units.end(),
                           [&](int w) { return before[static_cast<size_t>(w)]; })) {
            continue;
          }
          keyed = true;
          eq_positions.push_back(f.pos);
          if (UniqueColumn(*fu.table, f.pos)) {
            unique_hit = true;
          } else if (f.other_key_unit >= 0) {
            selectivity /= std::max(1.0, fb_.rows[static_cast<size_t>(f.other_key_unit)]);
          } else {
            selectivity *= 0.1;
          }
          break;
        }
        if (!keyed) selectivity *= 0.33;
      }
      size_t cover = 0;
      const IndexDef* ix =
          fu.table && !eq_positions.empty() ? BestIndex(*fu.table, eq_positions, &cover) : nullptr;
      if (!fu.table) {
        s.access = JoinAccess::kRescan;
      } else if (ix) {
        s.access = JoinAccess::kSeek;
        if (ix->unique && cover == ix->keys.size()) unique_hit = true;
      } else {
        s.access = eq_positions.empty() ? JoinAccess::kScan : JoinAccess::kHash;
      }
      s.per_probe = s.table_rows * selectivity;
      if (unique_hit) s.per_probe = std::min(s.per_probe, 1.0);
      return s;
    }

   private:
    const FromBuilder& fb_;
  };

  // The equality facts that key unit `u` read at place `p` under the conditions `at`: their other
  // sides read only units placed before it.
  std::vector<const EqFact*> KeyFacts(int u, int p, const std::vector<size_t>& at) const {
    std::vector<const EqFact*> out;
    std::vector<bool> used_cond(conds.size(), false);
    for (const EqFact& f : facts) {
      if (f.unit != u || used_cond[f.cond] || f.other_all) continue;
      if (std::find(at.begin(), at.end(), f.cond) == at.end()) continue;
      if (LastPlace(f.other_units, false) >= p) continue;
      used_cond[f.cond] = true;
      out.push_back(&f);
    }
    return out;
  }

  // A user table's rows: an index seek when equality conditions cover an index's leading keys; a
  // hashed re-read when there are equality conditions but no index serves them; else a scan.
  PlanNodePtr PlanTable(const FromUnit& u, int unit, int place, const std::vector<size_t>& at) {
    const TableDef& t = *u.table;
    std::shared_ptr<std::vector<bool>> used = scope->sources[static_cast<size_t>(u.source)].used;
    std::vector<const EqFact*> eq = KeyFacts(unit, place, at);
    std::vector<int> eq_positions;
    for (const EqFact* f : eq) eq_positions.push_back(f->pos);
    size_t cover = 0;
    const IndexDef* best = eq.empty() ? nullptr : BestIndex(t, eq_positions, &cover);
    if (!eq.empty() && !best) {
      std::vector<BoundExprPtr> keys;
      std::vector<std::string> texts;
      for (const EqFact* f : eq) {
        keys.push_back(CloneForSeek(*f->other));
        texts.push_back(ast_of.at(f->other)->ToString());
      }
      // A join's inner side is hashed from its first open on: its conditions on its own columns
      // alone then also filter the rows hashed, in a hash of its own.
      std::shared_ptr<RereadHash> hash;
      if (place > 0) hash = FilteredHash(u, unit, eq_positions, at);
      if (!hash) hash = b.RereadHashFor(u.table, eq_positions);
      auto hashed = std::make_unique<HashedRereadNode>(std::move(hash), scope->level, u.first_slot,
                                                       std::move(used), std::move(keys));
      hashed->key_texts = std::move(texts);
      hashed->hash_first_open = place > 0;  // a join's inner side: opened once per outer row
      return hashed;
    }
    auto scan = std::make_unique<TableScanNode>(u.table, scope->level, u.first_slot);
    scan->used = std::move(used);
    scan->seek_index = best;
    for (size_t i = 0; i < cover; ++i) {
      int pos = t.ColumnPosById(best->keys[i].column_id);
      for (const EqFact* f : eq) {
        if (f->pos != pos) continue;
        scan->seek_positions.push_back(pos);
        scan->seek_keys.push_back(CloneForSeek(*f->other));
        scan->seek_texts.push_back(ast_of.at(f->other)->ToString());
        break;
      }
    }
    return scan;
  }

  // A hash of unit `unit` alone, filtered by the conditions `at` holds on its own columns that can
  // be tested on every row of the table (BuildFilterSafe); null when there are none. The
  // conditions stay where they are too: the hash only leaves out rows they would reject.
  std::shared_ptr<RereadHash> FilteredHash(const FromUnit& u, int unit,
                                           const std::vector<int>& positions,
                                           const std::vector<size_t>& at) {
    std::vector<size_t> taken;
    for (size_t ci : at) {
      const Cond& c = conds[ci];
      if (c.reads_all || c.outer || !c.written || c.units != std::vector<int>{unit}) continue;
      if (!c.expr || !BuildFilterSafe(*c.expr)) continue;
      taken.push_back(ci);
    }
    if (taken.empty()) return nullptr;
    // The same conditions as written, on the table's own columns and constants alone, mean the
    // same in every block: one hash serves them all.
    std::shared_ptr<RereadHash>& shared = b.FilteredHashFor(u.table, positions, AndText(taken));
    if (shared) return shared;
    BoundExprPtr filter;
    for (size_t ci : taken) {
      OuterRefsGuard counted_once(scope);
      AndInto(&filter, b.BindPredicate(*conds[ci].written, scope));
    }
    auto hash = std::make_shared<RereadHash>(u.table, positions);
    hash->SetFilter(std::move(filter), scope->level, u.first_slot, ColumnsRead(taken, unit));
    shared = hash;
    return hash;
  }

  // Whether a condition can be tested on any row of its table without an error a row's values
  // could cause: columns of this query, constants, comparisons and LIKE between values of one
  // family (no conversion of a row's value that could fail), IS NULL, AND/OR/NOT, and CASTs
  // between character types. No variable (a statement can assign one as it reads rows), no
  // function, no subquery.
  bool BuildFilterSafe(const BoundExpr& e) const {
    auto family = [](const SqlType& t) {
      if (t.IsCharacter()) return 1;
      if (t.IsNumeric()) return 2;
      if (t.IsDateTime()) return 3;
      return 0;
    };
    auto same_family = [&](const BoundExpr& x, const BoundExpr& y) {
      return x.type.id == TypeId::kNull || y.type.id == TypeId::kNull ||
             (family(x.type) != 0 && family(x.type) == family(y.type));
    };
    bool safe = true;
    VisitExpr(e, [&](const BoundExpr& x) {
      switch (x.kind) {
        case BoundKind::kConstant:
        case BoundKind::kAnd:
        case BoundKind::kOr:
        case BoundKind::kNot:
        case BoundKind::kIsNull:
          return;
        case BoundKind::kColumn:
          if (static_cast<const ColumnExpr&>(x).level != scope->level) safe = false;
          return;
        case BoundKind::kCompare:
          if (x.args.size() != 2 || !same_family(*x.args[0], *x.args[1])) safe = false;
          return;
        case BoundKind::kLike:
          if (x.args.size() != 2) safe = false;  // an ESCAPE can be refused
          for (const auto& a : x.args) {
            if (a && a->type.id != TypeId::kNull && !a->type.IsCharacter()) safe = false;
          }
          return;
        case BoundKind::kInList:
          for (const auto& a : x.args) {
            if (!same_family(*x.args[0], *a)) safe = false;
          }
          return;
        case BoundKind::kCast:
          if (x.args.size() != 1 || !x.type.IsCharacter() ||
              (x.args[0]->type.id != TypeId::kNull && !x.args[0]->type.IsCharacter()) ||
              x.type.IsLob() || x.args[0]->type.IsLob()) {
            safe = false;
          }
          return;
        default:
          safe = false;
      }
    });
    return safe;
  }

  // Seek keys are evaluated separately from the condition that stays as a filter, so they need
  // their own bound copy: bind the same AST again. Kept simple by re-binding from the recorded AST.
  BoundExprPtr CloneForSeek(const BoundExpr& e) {
    auto it = ast_of.find(&e);
    OuterRefsGuard counted_once(scope);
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

  PlanNodePtr MakeLeaf(FromUnit& u, int unit, int place, const std::vector<size_t>& at) {
    if (u.table) return PlanTable(u, unit, place, at);
    if (u.derived) {
      return std::make_unique<DerivedNode>(std::move(u.derived), scope->level, u.first_slot,
                                           u.ncols);
    }
    return std::make_unique<GeneratedNode>(std::move(u.generator), scope->level, u.first_slot,
                                           u.ncols);
  }

  // `*all` AND `c` (just `c` when `*all` is null).
  static void AndInto(BoundExprPtr* all, BoundExprPtr c) {
    if (!*all) {
      *all = std::move(c);
      return;
    }
    auto a = std::make_unique<LogicalExpr>(BoundKind::kAnd);
    a->args.push_back(std::move(*all));
    a->args.push_back(std::move(c));
    *all = std::move(a);
  }

  // The conditions listed, ANDed in order (null when none); moved out of `conds`.
  BoundExprPtr AndAll(const std::vector<size_t>& which) {
    BoundExprPtr r;
    for (size_t ci : which) AndInto(&r, std::move(conds[ci].expr));
    return r;
  }

  // The columns of unit `unit` that the conditions `which` read.
  std::vector<bool> ColumnsRead(const std::vector<size_t>& which, int unit) const {
    std::vector<bool> out;
    for (size_t ci : which) {
      for (const auto& [u, cols] : conds[ci].columns) {
        if (u != unit) continue;
        out.resize(std::max(out.size(), cols.size()), false);
        for (size_t j = 0; j < cols.size(); ++j) out[j] = out[j] || cols[j];
      }
    }
    return out;
  }

  // The conditions listed as written, joined by AND.
  std::string AndText(const std::vector<size_t>& which) const {
    std::string out;
    for (size_t ci : which) out += (out.empty() ? "" : " AND ") + conds[ci].text;
    return out;
  }

  // Rows held by each unit: a user table's count now; a guess for the others.
  void EstimateRows() {
    constexpr double kUnknownRows = 100;
    for (const FromUnit& u : units) {
      rows.push_back(u.table ? static_cast<double>(CountRows(b.ctx().file(), *u.table))
                             : kUnknownRows);
    }
    conds_of.assign(units.size(), {});
    for (size_t ci = 0; ci < conds.size(); ++ci) {
      for (int u : conds[ci].units) conds_of[static_cast<size_t>(u)].push_back(ci);
    }
  }

  PlanNodePtr Build(const std::vector<ast::TableRefPtr>& from, const ast::Expr* where,
                    std::vector<const ast::Expr*> pushed) {
    SplitConjuncts(where, &where_conjuncts);
    where_conjuncts.insert(where_conjuncts.end(), pushed.begin(), pushed.end());
    only_source = from.size() == 1 && from[0]->kind() == ast::TableRefKind::kNamed;
    for (const auto& r : from) Flatten(*r);
    return Finish();
  }

  PlanNodePtr Finish() {
    pool.insert(pool.end(), where_conjuncts.begin(), where_conjuncts.end());
    for (const ast::Expr* e : pool) {
      if (scope->left_out && std::find(scope->left_out->begin(), scope->left_out->end(), e) !=
                                 scope->left_out->end()) {
        continue;  // a linking equality: the subquery is read for all keys
      }
      AddCond(*e, -1);
    }
    for (size_t k = 0; k < units.size(); ++k) {
      for (const ast::Expr* e : units[k].on) AddCond(*e, static_cast<int>(k));
    }
    const size_t n = units.size();
    std::vector<int> order;
    if (n > 1) {
      EstimateRows();
      // The right side of an APPLY keeps its place as an outer join's does: it reads the rows
      // before it.
      std::vector<bool> outer;
      for (const FromUnit& u : units) outer.push_back(u.left_outer || u.applied);
      Estimator est(*this);
      order = ChooseJoinOrder(outer, est);
    } else {
      order.push_back(0);
    }
    place_of.assign(n, 0);
    for (size_t p = 0; p < n; ++p) place_of[static_cast<size_t>(order[p])] = static_cast<int>(p);
    // Each condition at the place of the last unit it reads: in the join there, or after it
    // when that unit is the null-supplying side of an outer join (a WHERE condition on it).
    std::vector<std::vector<size_t>> at(n), after(n);
    for (size_t ci = 0; ci < conds.size(); ++ci) {
      const Cond& c = conds[ci];
      if (c.on_unit >= 0) {
        at[static_cast<size_t>(place_of[static_cast<size_t>(c.on_unit)])].push_back(ci);
        continue;
      }
      auto p = static_cast<size_t>(std::max(0, LastPlace(c.units, c.reads_all)));
      (units[static_cast<size_t>(order[p])].left_outer ? after : at)[p].push_back(ci);
    }
    PlanNodePtr node;
    // The driving table's columns that no condition reads can be read late (TableScanNode::
    // SetLate), unless an APPLY reads them as it goes.
    const bool applies =
        std::any_of(units.begin(), units.end(), [](const FromUnit& fu) { return fu.applied; });
    scope->late_scan = nullptr;
    for (size_t p = 0; p < n; ++p) {
      const int u = order[p];
      FromUnit& fu = units[static_cast<size_t>(u)];
      PlanNodePtr leaf = MakeLeaf(fu, u, static_cast<int>(p), at[p]);
      if (scope->shape) {
        const auto* scan = dynamic_cast<const TableScanNode*>(leaf.get());
        const bool seek = scan && !scan->seek_keys.empty();
        if (!seek) scope->shape->all_seeks = false;
        if (!seek && !dynamic_cast<const HashedRereadNode*>(leaf.get())) {
          scope->shape->all_keyed = false;
        }
      }
      std::string text = AndText(at[p]);
      BoundExprPtr cond = AndAll(at[p]);
      if (!node) {
        auto* scan = dynamic_cast<TableScanNode*>(leaf.get());
        if (scan && scan->seek_keys.empty() && !applies) {
          std::vector<size_t> all(conds.size());
          for (size_t ci = 0; ci < all.size(); ++ci) all[ci] = ci;
          scope->late_scan = scan;
          scope->late_early = ColumnsRead(all, u);
        }
        node = cond ? std::make_unique<FilterNode>(std::move(leaf), std::move(cond), text)
                    : std::move(leaf);
      } else {
        node = std::make_unique<NestedLoopNode>(std::move(node), std::move(leaf), std::move(cond),
                                                fu.left_outer, text);
      }
      if (!after[p].empty()) {
        node = std::make_unique<FilterNode>(std::move(node), AndAll(after[p]), AndText(after[p]));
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
                             Scope* scope, const ast::QuerySpec* block) {
  FromBuilder fb(*this, scope);
  std::vector<const ast::Expr*> pushed;
  if (block) {
    for (auto& c : pushed_) {
      for (auto& [to, e] : c->by_block) {
        if (to != block) continue;
        pushed.push_back(e);
        to = nullptr;  // taken
      }
    }
  }
  return fb.Build(from, where, std::move(pushed));
}

bool Binder::PushConditions(std::unique_ptr<PushedConditions> c) {
  // Each view taking conditions is bound a second time, and so are the views under it: a cap
  // keeps a deep nest of views, each with conditions for the next, from binding exponentially
  // often.
  constexpr size_t kMaxViewsTakingConditions = 16;
  if (pushed_.size() >= kMaxViewsTakingConditions) return false;
  pushed_.push_back(std::move(c));
  return true;
}

PlanNodePtr Binder::BindFromSource(const ast::TableRef& source, Scope* scope) {
  FromBuilder fb(*this, scope);
  fb.Flatten(source);
  return fb.Finish();
}

}  // namespace engine
