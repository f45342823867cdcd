#include "engine/execution/statements/view_dml.h"

#include <unordered_set>

#include "engine/execution/exec_errors.h"
#include "engine/parser/parser.h"

namespace engine {

namespace {

// One table source of a view's FROM clause.
struct Source {
  ast::TableRefPtr* ref = nullptr;  // where it sits in the FROM tree (a view's is replaced)
  std::string exposed;              // the name its columns are qualified by
  const TableDef* table = nullptr;
  const ObjectInfo* view = nullptr;
  std::vector<std::string> columns;  // known for tables and views only
};

// A view column: a plain column of source `source`, or derived (-1).
struct ItemColumn {
  int source = -1;
  std::string column;
};

// One view of the chain a statement goes down, outermost first.
struct ChainLevel {
  const ObjectInfo* view = nullptr;
  bool check_option = false;
  bool top = false;
  std::vector<int> modified;
};

// The analysis of one level: its base table, its columns' base positions, its query with the
// hidden columns.
struct Level {
  const TableDef* table = nullptr;
  std::vector<int> columns;
  std::unique_ptr<ast::QueryExpr> query;
};

bool Same(std::string_view a, std::string_view b) {
  return CompareText(a, b) == 0;
}

int IndexOf(const std::vector<std::string>& names, std::string_view name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (Same(names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

// The hidden columns' names for a base table: its row id, then each of its columns.
std::vector<std::string> HiddenNames(const TableDef& t) {
  std::vector<std::string> names{std::string(kRowIdColumn)};
  for (size_t i = 0; i < t.columns.size(); ++i) {
    names.push_back(std::string(1, kHiddenColumnMark) + "c" + std::to_string(i));
  }
  return names;
}

// A fresh copy of a view's definition, parsed again from its text.
std::unique_ptr<ast::CreateViewStmt> ParseView(const ObjectInfo& view) {
  ast::Batch b = ParseBatch(view.definition, view.quoted_identifier);
  auto& st = b.statements.at(0);
  if (st->kind() != ast::StmtKind::kCreateView) throw errors::Internal("not a view");
  return std::unique_ptr<ast::CreateViewStmt>(static_cast<ast::CreateViewStmt*>(st.release()));
}

void CollectSources(Context& ctx, ast::TableRefPtr& r, const std::string& display,
                    std::vector<Source>* out) {
  switch (r->kind()) {
    case ast::TableRefKind::kJoin: {
      auto& j = static_cast<ast::JoinRef&>(*r);
      CollectSources(ctx, j.left, display, out);
      CollectSources(ctx, j.right, display, out);
      return;
    }
    case ast::TableRefKind::kPivot:
    case ast::TableRefKind::kUnpivot:
      throw errors::ViewHasAggregates(display);
    case ast::TableRefKind::kDerived: {
      Source s;
      s.ref = &r;
      s.exposed = static_cast<ast::DerivedTableRef&>(*r).alias;
      out->push_back(std::move(s));
      return;
    }
    case ast::TableRefKind::kNamed: {
      auto& n = static_cast<ast::NamedTableRef&>(*r);
      Source s;
      s.ref = &r;
      s.exposed = n.alias.empty() ? n.name.name : n.alias;
      const bool schema_ok = n.name.schema.empty() || Same(n.name.schema, "dbo");
      if (!n.is_call && schema_ok && n.name.database.empty()) {
        const ObjectInfo* o = ctx.catalog().FindObject(n.name.name);
        if (o && o->type == ObjectType::kView) {
          s.view = o;
          s.columns = ViewColumnList(ctx, *o);
        } else if (const TableDef* t = ctx.catalog().FindTable(n.name.name)) {
          s.table = t;
          for (const auto& c : t->columns) s.columns.push_back(c.name);
        }
      }
      out->push_back(std::move(s));
      return;
    }
  }
}

// The view columns of the select list, each a plain column of a source or derived.
std::vector<ItemColumn> ItemColumns(const ast::QuerySpec& block, const std::vector<Source>& sources,
                                    const std::string& display) {
  std::vector<ItemColumn> out;
  for (const auto& item : block.items) {
    const ast::Expr& e = *item.expr;
    if (e.kind() == ast::ExprKind::kStar) {
      const auto& star = e.As<ast::StarExpr>();
      for (size_t si = 0; si < sources.size(); ++si) {
        const Source& s = sources[si];
        if (!star.qualifier.empty() && !Same(star.qualifier.back(), s.exposed)) continue;
        if (!s.table && !s.view) throw errors::ViewDerivedField(display);
        for (const auto& c : s.columns) out.push_back({static_cast<int>(si), c});
      }
      continue;
    }
    ItemColumn ic;
    if (e.kind() == ast::ExprKind::kColumn) {
      const auto& c = e.As<ast::ColumnRef>();
      for (size_t si = 0; si < sources.size(); ++si) {
        const Source& s = sources[si];
        if (c.parts.size() > 1 && !Same(c.parts[c.parts.size() - 2], s.exposed)) continue;
        if (IndexOf(s.columns, c.column()) < 0) continue;
        ic.source = static_cast<int>(si);
        ic.column = c.column();
        break;
      }
    }
    out.push_back(std::move(ic));
  }
  return out;
}

Level Analyze(Context& ctx, std::unique_ptr<ast::QueryExpr> q, size_t visible,
              const std::string& display, ViewAction action, const std::vector<int>& modified,
              std::vector<ChainLevel>* chain);

// The level under a view source of a view's FROM clause: that view analyzed, put in place of its
// reference as a derived table with its hidden columns.
Level AnalyzeInnerView(Context& ctx, Source& s, ViewAction action, const std::vector<int>& modified,
                       std::vector<ChainLevel>* chain) {
  std::unique_ptr<ast::CreateViewStmt> v = ParseView(*s.view);
  chain->push_back({s.view, v->check_option, false, modified});
  Level inner =
      Analyze(ctx, std::move(v->query), s.columns.size(), s.view->name, action, modified, chain);
  auto derived = std::make_unique<ast::DerivedTableRef>();
  derived->alias = s.exposed;
  derived->column_aliases = HiddenNames(*inner.table);
  for (const auto& c : s.columns) derived->column_aliases.push_back(c);
  derived->query = std::move(inner.query);
  *s.ref = std::move(derived);
  return inner;
}

Level Analyze(Context& ctx, std::unique_ptr<ast::QueryExpr> q, size_t visible,
              const std::string& display, ViewAction action, const std::vector<int>& modified,
              std::vector<ChainLevel>* chain) {
  if (q->op != ast::SetOp::kNone) throw errors::ViewHasUnion(display);
  ast::QuerySpec& block = *q->block;
  bool aggregate = block.distinct || !block.group_by.empty() || block.having;
  for (const auto& item : block.items) {
    aggregate = aggregate || (item.expr && ContainsAggregate(*item.expr));
  }
  if (aggregate) throw errors::ViewHasAggregates(display);
  if (!chain->empty() && block.top) chain->back().top = true;

  std::vector<Source> sources;
  for (auto& r : block.from) CollectSources(ctx, r, display, &sources);
  std::vector<ItemColumn> items = ItemColumns(block, sources, display);
  if (items.size() > visible) items.resize(visible);

  // The one source the statement changes.
  int target = -1;
  if (action == ViewAction::kDelete || modified.empty()) {
    if (sources.size() != 1) throw errors::ViewMultipleBaseTables(display);
    target = 0;
  } else {
    for (int m : modified) {
      const ItemColumn& ic = items.at(static_cast<size_t>(m));
      if (ic.source < 0) throw errors::ViewDerivedField(display);
      if (target >= 0 && target != ic.source) throw errors::ViewMultipleBaseTables(display);
      target = ic.source;
    }
  }
  Source& ts = sources[static_cast<size_t>(target)];
  if (!ts.table && !ts.view) throw errors::ViewDerivedField(display);

  Level out;
  out.columns.assign(items.size(), -1);
  std::vector<std::string> refs;  // the hidden columns as the target source names them
  if (ts.table) {
    out.table = ts.table;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].source == target) out.columns[i] = ts.table->ColumnPos(items[i].column);
    }
    refs.push_back(std::string(kRowIdColumn));
    for (const auto& c : ts.table->columns) refs.push_back(c.name);
  } else {
    std::vector<int> inner_modified;
    for (int m : modified) {
      inner_modified.push_back(IndexOf(ts.columns, items[static_cast<size_t>(m)].column));
    }
    const std::vector<std::string> inner_names = ts.columns;
    Level inner = AnalyzeInnerView(ctx, ts, action, inner_modified, chain);
    out.table = inner.table;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].source != target) continue;
      int k = IndexOf(inner_names, items[i].column);
      if (k >= 0 && static_cast<size_t>(k) < inner.columns.size()) {
        out.columns[i] = inner.columns[static_cast<size_t>(k)];
      }
    }
    refs = HiddenNames(*out.table);
  }
  // The hidden columns go first, named as HiddenNames says.
  const std::vector<std::string> hidden = HiddenNames(*out.table);
  std::vector<ast::SelectItem> all;
  for (size_t i = 0; i < hidden.size(); ++i) {
    ast::SelectItem item;
    auto c = std::make_unique<ast::ColumnRef>();
    c->parts = {ts.exposed, refs[i]};
    item.expr = std::move(c);
    item.alias = hidden[i];
    all.push_back(std::move(item));
  }
  for (auto& item : block.items) all.push_back(std::move(item));
  block.items = std::move(all);
  out.query = std::move(q);
  return out;
}

// The target of a chain resolved from its top; `chain` gets the views gone through.
ViewTarget Resolve(Context& ctx, std::unique_ptr<ast::QueryExpr> q,
                   const std::vector<std::string>& names, const std::string& display,
                   ViewAction action, const std::vector<int>& modified,
                   std::vector<ChainLevel>* chain) {
  Level top = Analyze(ctx, std::move(q), names.size(), display, action, modified, chain);
  ViewTarget t;
  t.table = top.table;
  t.columns = std::move(top.columns);
  t.query = std::move(top.query);
  t.names = HiddenNames(*t.table);
  for (const auto& n : names) t.names.push_back(n);
  return t;
}

// WITH CHECK OPTION of the chain: the query of its outermost view that has it (4427 when a view
// at or under it has TOP).
void AddCheck(Context& ctx, const std::string& display, ViewAction action,
              const std::vector<ChainLevel>& chain, ViewTarget* t) {
  if (action == ViewAction::kDelete) return;
  for (size_t k = 0; k < chain.size(); ++k) {
    if (!chain[k].check_option) continue;
    for (size_t j = k; j < chain.size(); ++j) {
      if (chain[j].top) throw errors::ViewCheckOptionWithTop(display);
    }
    const ObjectInfo& v = *chain[k].view;
    std::vector<ChainLevel> again{{&v, true, false, chain[k].modified}};
    std::unique_ptr<ast::CreateViewStmt> def = ParseView(v);
    ViewTarget check = Resolve(ctx, std::move(def->query), ViewColumnList(ctx, v), v.name, action,
                               chain[k].modified, &again);
    t->check = std::move(check.query);
    return;
  }
}

}  // namespace

const ObjectInfo* FindView(Context& ctx, const ast::ObjectName& name) {
  if (!name.schema.empty() && !Same(name.schema, "dbo")) return nullptr;
  if (!name.database.empty() && !Same(name.database, ctx.db().name)) return nullptr;
  const ObjectInfo* o = ctx.catalog().FindObject(name.name);
  return o && o->type == ObjectType::kView ? o : nullptr;
}

std::vector<std::string> ViewColumnList(Context& ctx, const ObjectInfo& view) {
  std::optional<std::vector<std::string>> kept = ctx.catalog().ViewColumns(view.object_id);
  if (kept) return *kept;
  VariableTable none;
  Context local = ctx;
  local.vars = &none.vars;
  Binder b(local, none);
  Binder::CteScope own(b, nullptr, /*hide_outer=*/true);
  std::vector<std::string> names;
  BindView(b, view, &names);
  return names;
}

ViewTarget ResolveViewTarget(Context& ctx, const ObjectInfo& view, const std::string& written,
                             ViewAction action, const std::vector<int>& modified) {
  std::unique_ptr<ast::CreateViewStmt> def = ParseView(view);
  std::vector<ChainLevel> chain{{&view, def->check_option, false, modified}};
  ViewTarget t = Resolve(ctx, std::move(def->query), ViewColumnList(ctx, view), written, action,
                         modified, &chain);
  AddCheck(ctx, written, action, chain, &t);
  return t;
}

const ast::CommonTableExpr* FindCte(const ast::WithClause* with, const ast::ObjectName& target) {
  if (!with || !target.schema.empty() || !target.database.empty()) return nullptr;
  for (auto it = with->ctes.rbegin(); it != with->ctes.rend(); ++it) {
    if (CompareText(it->name, target.name) == 0) return &*it;
  }
  return nullptr;
}

ViewTarget ResolveCteTarget(Context& ctx, const ast::CommonTableExpr& cte,
                            const std::vector<std::string>& names, ViewAction action,
                            const std::vector<int>& modified) {
  // A copy of the query, printed and parsed again.
  ast::Batch b = ParseBatch(cte.query->ToString());
  auto& sel = static_cast<ast::SelectStmt&>(*b.statements.at(0));
  std::vector<ChainLevel> chain{{nullptr, false, false, modified}};
  ViewTarget t = Resolve(ctx, std::move(sel.query), names, cte.name, action, modified, &chain);
  t.is_view = false;
  AddCheck(ctx, cte.name, action, chain, &t);
  return t;
}

TableDef ViewShape(Context& ctx, const ObjectInfo& view) {
  VariableTable none;
  Context local = ctx;
  local.vars = &none.vars;
  local.trigger = nullptr;
  Binder b(local, none);
  Binder::CteScope own(b, nullptr, /*hide_outer=*/true);
  std::vector<std::string> names;
  std::unique_ptr<RowSource> src = BindView(b, view, &names);
  TableDef shape;
  shape.object_id = view.object_id;
  shape.name = view.name;
  for (size_t i = 0; i < names.size(); ++i) {
    ColumnDef c;
    c.column_id = static_cast<int>(i) + 1;
    c.name = names[i];
    c.type = src->columns[i].type;
    shape.columns.push_back(std::move(c));
  }
  shape.next_column_id = static_cast<int>(names.size()) + 1;
  return shape;
}

TableDef CteShape(Binder& binder, const ast::CommonTableExpr& cte,
                  std::vector<std::string>* names) {
  Binder::CteSource rows;
  binder.BindCte(cte.name, &rows);
  TableDef shape;
  shape.name = cte.name;
  for (size_t i = 0; i < rows.names.size(); ++i) {
    ColumnDef c;
    c.column_id = static_cast<int>(i) + 1;
    c.name = rows.names[i];
    c.type = rows.types[i];
    shape.columns.push_back(std::move(c));
  }
  *names = std::move(rows.names);
  return shape;
}

void ViewCheck::Bind(Binder& binder, const ViewTarget& target) {
  if (!target.check) return;
  Binder::CteScope own(binder, nullptr, /*hide_outer=*/target.is_view);
  rows_ = binder.BindQuery(*target.check, nullptr);
}

void ViewCheck::Verify(Context& ctx, const std::vector<int64_t>& rowids) {
  if (!rows_ || rowids.empty()) return;
  std::unordered_set<int64_t> in_view;
  std::vector<Value> row;
  rows_->Open(ctx);
  while (rows_->Next(ctx, &row)) {
    if (!row.empty() && !row[0].is_null()) in_view.insert(row[0].int_value());
  }
  rows_->Close(ctx);
  for (int64_t id : rowids) {
    if (!in_view.count(id)) throw errors::ViewCheckOptionFailed();
  }
}

}  // namespace engine
