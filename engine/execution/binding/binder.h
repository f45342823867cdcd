// Binder: resolves the names of a statement's expressions and queries against the catalogue and
// the variables in scope, types every expression by SQL Server's rules, and builds the row
// sources of query expressions. FROM clauses become plan nodes in planning/from.cpp (BindFrom,
// AddTableSource); the nodes themselves are in operators/.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/common/ascii.h"
#include "engine/execution/binding/bound_expr.h"
#include "engine/execution/operators/hashed_reread.h"
#include "engine/execution/operators/keyed_subquery.h"
#include "engine/execution/operators/plan.h"
#include "engine/execution/planning/decorrelate.h"
#include "engine/execution/planning/pushdown.h"
#include "engine/parser/ast.h"

namespace engine {

// The variables of a batch or routine invocation, by name (case-insensitive).
class TableScanNode;

struct VariableTable {
  std::vector<Variable> vars;
  std::unordered_map<std::string, int> index;  // collation key -> position

  // Table variables (DECLARE @t TABLE): collation key of the name -> the object id of the table
  // that holds their rows in the session's temporary store (0 while a routine body is checked
  // as it is created: the table exists only when the body runs).
  std::unordered_map<std::string, int> tables;
  // Cursor variables (DECLARE @c CURSOR): collation key of the name -> the cursor it holds (null
  // while it holds none).
  std::unordered_map<std::string, CursorPtr> cursors;

  int Find(std::string_view name) const;
  // Declares a variable; returns its position. REQUIRES: not declared yet.
  int Declare(std::string name, const SqlType& type);
  // The object id of a table variable, or 0 when none of that name is declared.
  int FindTable(std::string_view name) const;
};

// Columns that a modification through a view carries beside the view's own (statements/
// view_dml.h): their names start with a control character no written name holds, and `*` skips
// them. `kRowIdColumn` on a user table source reads the row's id.
inline constexpr char kHiddenColumnMark = '\x01';
inline constexpr std::string_view kRowIdColumn = "\x01rowid";
inline bool IsHiddenColumn(std::string_view name) {
  return !name.empty() && name[0] == kHiddenColumnMark;
}

// One source of a FROM clause as names see it.
struct ScopeSource {
  std::string name;  // alias, or the table's name
  bool has_alias = false;
  std::vector<std::string> column_names;
  std::vector<SqlType> column_types;
  int first_slot = 0;
  const TableDef* table = nullptr;  // user tables only
  int rowid_slot = -1;              // user tables only
  // The columns expressions read (user tables, views, derived tables); null when not tracked.
  std::shared_ptr<std::vector<bool>> used;
};

struct Scope {
  Scope* parent = nullptr;
  // The FROM clause's driving table scan whose columns no condition reads may be read late, for
  // the rows the block keeps (TableScanNode::SetLate), and the columns read early; set by FROM
  // planning, taken up by a SELECT block (null: none).
  TableScanNode* late_scan = nullptr;
  std::vector<bool> late_early;
  int level = 0;
  std::vector<ScopeSource> sources;
  int next_slot = 0;
  bool correlated = false;  // some expression in this block reads an enclosing block's row
  // References to enclosing blocks' columns bound in this block or in blocks inside it.
  int outer_refs = 0;
  // A subquery's block: where FROM planning records the equalities linking it to the outer row
  // (planning/decorrelate.h); null otherwise.
  CorrelationShape* shape = nullptr;
  // A subquery's block bound for all keys: the WHERE conjuncts FROM planning leaves out.
  const std::vector<const ast::Expr*>* left_out = nullptr;

  // Aggregate binding of the block's select list, HAVING and ORDER BY.
  bool aggregate_mode = false;
  SpecSource* block = nullptr;
  const std::vector<ast::ExprPtr>* group_by = nullptr;
  bool in_aggregate_arg = false;

  // While the select list and ORDER BY are bound: the block computing their window functions
  // (window functions anywhere else are error 4108).
  SpecSource* window_block = nullptr;
  bool in_window_arg = false;  // binding a window function's arguments or OVER clause
};

class Binder {
 public:
  Binder(Context& ctx, VariableTable& vars) : ctx_(ctx), vars_(vars) {}

  BoundExprPtr BindExpr(const ast::Expr& e, Scope* scope);
  // Marks a comparison or concatenation just bound with the session's SET ANSI_NULLS and
  // CONCAT_NULL_YIELDS_NULL, which take effect when a statement is bound.
  void ApplyNullOptions(BoundExpr& e) const;
  // A search condition of a query (WHERE, HAVING, a join's ON), bound as any expression: nothing
  // checks here that it is a predicate. Its value is read through BoundExpr::Test (NULL is
  // unknown; another value is converted to bit). IF and WHILE bind their conditions by BindExpr.
  BoundExprPtr BindPredicate(const ast::Expr& e, Scope* scope) { return BindExpr(e, scope); }
  // A query expression at nesting level outer->level + 1 (0 when outer is null).
  std::unique_ptr<RowSource> BindQuery(const ast::QueryExpr& q, Scope* outer);
  // The next query bound is a cursor's: when its outermost block reads one table and neither
  // groups nor takes DISTINCT rows (and is no set operation), its select list gets a last column,
  // that table's row id, and cursor_table() is the table's object id (0 otherwise).
  void set_cursor_rowid() { cursor_rowid_ = true; }
  int cursor_table() const { return cursor_table_; }

  // FROM clause of UPDATE/DELETE and of a query block: binds the sources into `scope` and returns
  // the plan that yields their rows with `where` applied (where may be null). `block`: the query
  // block whose clauses these are, with the conditions moved into it from a reader of its view.
  PlanNodePtr BindFrom(const std::vector<ast::TableRefPtr>& from, const ast::Expr* where,
                       Scope* scope, const ast::QuerySpec* block = nullptr);
  // Conditions to move into the blocks of the view about to be bound (planning/pushdown.h);
  // false, and nothing moves, once a statement has moved conditions into enough views.
  bool PushConditions(std::unique_ptr<PushedConditions> c);
  // One table source (a table, a derived table, a join) as the whole FROM clause of `scope`.
  PlanNodePtr BindFromSource(const ast::TableRef& source, Scope* scope);
  // PIVOT and UNPIVOT as row sources over their source, at nesting level outer->level + 1
  // (binding/pivot_binding.cpp).
  std::unique_ptr<RowSource> BindPivot(const ast::PivotRef& pivot, Scope* outer);
  std::unique_ptr<RowSource> BindUnpivot(const ast::UnpivotRef& unpivot, Scope* outer);
  // Adds one user table as a source of the scope (UPDATE/DELETE targets without FROM).
  ScopeSource& AddTableSource(Scope* scope, const TableDef* table, const std::string& name,
                              bool has_alias);

  // The next reference by `name` (a view's or a common table expression's, unqualified) binds
  // `query` instead, its columns named `names`: a modification through a view reads its base
  // table's rows that way (statements/view_dml.h). `view`: the query is bound as a view's, seeing
  // no common table expression of the statement. The query must outlive the binding.
  struct ModifiedSource {
    std::string name;
    const ast::QueryExpr* query = nullptr;
    std::vector<std::string> names;
    bool view = true;
  };
  void SetModifiedSource(ModifiedSource s) { modified_source_ = std::move(s); }
  // The index in its scope of the source the ModifiedSource became; -1 before it is bound.
  int modified_source_index() const { return modified_source_index_; }

  // The highest frame level any bound query used so far (the executor sizes ctx.frames).
  int max_level() const { return max_level_; }
  // A fresh frame level for a statement's own FROM scope (UPDATE, DELETE).
  int NewLevel() {
    max_level_ = std::max(max_level_, next_level_);
    return next_level_++;
  }

  Context& ctx() { return ctx_; }
  VariableTable& vars() { return vars_; }

  // Resolves a table name of the current database: nullptr when absent.
  const TableDef* FindTable(const ast::ObjectName& name);

  // Puts the common table expressions of a WITH clause in scope while it lives (with may be null:
  // nothing). `hide_outer`: those already in scope are not seen (a view's query is bound as its
  // own). Throws 239 for a name written twice in one WITH.
  class CteScope {
   public:
    CteScope(Binder& b, const ast::WithClause* with, bool hide_outer = false);
    ~CteScope();
    CteScope(const CteScope&) = delete;
    CteScope& operator=(const CteScope&) = delete;

   private:
    Binder& b_;
    size_t size_, begin_, end_;
  };
  // A source read under the name of a common table expression in scope.
  struct CteSource {
    std::vector<std::string> names;
    std::vector<SqlType> types;
    std::unique_ptr<RowSource> rows;   // the CTE's query (or the recursion over it)
    GeneratedNode::Generator working;  // instead, inside its own recursive member: the level's rows
  };
  // Binds a reference to the common table expression `name` (each reference anew); false when no
  // CTE of that name is in scope (binding/cte.cpp).
  bool BindCte(const std::string& name, CteSource* out);
  // The statement's OPTION (MAXRECURSION n); 100 when not written.
  void set_max_recursion(std::optional<int> n) { max_recursion_ = n.value_or(100); }
  // 1033 for ORDER BY in a query that is not a statement's own (derived table, subquery, view,
  // CTE) without TOP or OFFSET.
  static void CheckInnerOrderBy(const ast::QueryExpr& q);
  // A correlated subquery `q` (bound just before, its block's links in `shape`) answered by key
  // when it qualifies (planning/decorrelate.h); null when it does not.
  std::unique_ptr<KeyedSubquery> Decorrelate(const ast::QueryExpr& q, Scope* outer,
                                             const CorrelationShape& shape, KeyedTable::Kind kind);
  // The shared hash of `table` on the columns at `positions`, in the order given.
  std::shared_ptr<RereadHash> RereadHashFor(const TableDef* table,
                                            const std::vector<int>& positions) {
    std::shared_ptr<RereadHash>& h = reread_hashes_[{table, positions}];
    if (!h) h = std::make_shared<RereadHash>(table, positions);
    return h;
  }

 private:
  struct CteEntry {
    const ast::CommonTableExpr* def = nullptr;
    // While its recursive members are bound: the level's rows, its column names and types.
    std::shared_ptr<std::vector<std::vector<Value>>> working;
    std::vector<std::string> names;
    std::vector<SqlType> types;
  };
  std::unique_ptr<RowSource> BindCteQuery(size_t index, std::vector<std::string>* names);
  // BindQuery without the query's WITH and OFFSET/FETCH.
  std::unique_ptr<RowSource> BindQueryExpr(const ast::QueryExpr& q, Scope* outer);
  std::vector<CteEntry> ctes_;
  size_t ctes_begin_ = 0, ctes_end_ = 0;  // the entries names may see: [begin, end)
  int max_recursion_ = 100;

  std::optional<ModifiedSource> modified_source_;
  int modified_source_index_ = -1;

  friend struct FromBuilder;
  BoundExprPtr BindColumn(const ast::ColumnRef& c, Scope* scope);
  BoundExprPtr BindFunction(const ast::FunctionCall& f, Scope* scope);
  BoundExprPtr BindUpdatedColumn(const ast::FunctionCall& f);
  BoundExprPtr BindAggregate(const ast::FunctionCall& f, Scope* scope);
  // An aggregate's argument and result type; `in_argument_flag` is set while the argument binds.
  AggregateSpec MakeAggregate(const ast::FunctionCall& f, Scope* scope, bool* in_argument_flag);
  // A window function (f.over set) of the block binding its select list or ORDER BY
  // (binding/window_binding.cpp): reads the slot its value is computed into.
  BoundExprPtr BindWindow(const ast::FunctionCall& f, Scope* scope);
  // A query block; `source`, when given, is its FROM clause instead of s.from (PIVOT, UNPIVOT);
  // `rewrite`: the block of a subquery bound for all keys (planning/decorrelate.h).
  std::unique_ptr<SpecSource> BindSpec(const ast::QuerySpec& s,
                                       const std::vector<ast::OrderItem>* order, Scope* outer,
                                       const ast::TableRef* source = nullptr,
                                       const SpecRewrite* rewrite = nullptr);
  // The query of a subquery, its block's links to the outer rows recorded in `shape`.
  std::unique_ptr<RowSource> BindSubquery(const ast::QueryExpr& q, Scope* outer,
                                          CorrelationShape* shape);

  Context& ctx_;
  VariableTable& vars_;
  int max_level_ = 0;
  int next_level_ = 0;
  bool cursor_rowid_ = false;
  int cursor_table_ = 0;
  bool last_query_correlated_ = false;      // set by BindQuery/BindSpec for the query just bound
  CorrelationShape* next_shape_ = nullptr;  // taken by the next BindSpec (BindSubquery)
  int variable_refs_ = 0;                   // variables bound so far
  // Subqueries read for all keys, by their text: identical subqueries share one read.
  std::unordered_map<std::string, std::shared_ptr<KeyedTable>> keyed_tables_;
  // The hashes of tables re-read by equality columns (operators/hashed_reread.h), by table and
  // columns: every node hashing a table on the same columns shares one.
  std::map<std::pair<const TableDef*, std::vector<int>>, std::shared_ptr<RereadHash>>
      reread_hashes_;

 public:
  // The hash of `table` on `positions` filtered by the conditions written `filter_text` (on the
  // table's own columns alone, RereadHash::SetFilter), shared by every block that reads the table
  // so; null when there is none yet.
  std::shared_ptr<RereadHash>& FilteredHashFor(const TableDef* table,
                                               const std::vector<int>& positions,
                                               const std::string& filter_text) {
    return filtered_hashes_[{table, positions, filter_text}];
  }

 private:
  std::map<std::tuple<const TableDef*, std::vector<int>, std::string>, std::shared_ptr<RereadHash>>
      filtered_hashes_;
  // Conditions moved into views' blocks (planning/pushdown.h), each taken by the FROM clause of
  // its block when that binds; kept while the binder lives.
  std::vector<std::unique_ptr<PushedConditions>> pushed_;
};

// Keeps the outer-reference counts of a scope and of those around it and puts them back at the
// end of a scope: an expression bound a second time (a seek key, a subquery's outer key) adds no
// references.
class OuterRefsGuard {
 public:
  explicit OuterRefsGuard(Scope* scope) {
    for (Scope* s = scope; s; s = s->parent) saved_.emplace_back(s, s->outer_refs);
  }
  ~OuterRefsGuard() {
    for (auto& [s, n] : saved_) s->outer_refs = n;
  }
  OuterRefsGuard(const OuterRefsGuard&) = delete;
  OuterRefsGuard& operator=(const OuterRefsGuard&) = delete;

 private:
  std::vector<std::pair<Scope*, int>> saved_;
};

// The type of higher precedence of two, as CASE and UNION type their results (an untyped NULL
// loses; text as long as the longer, decimals wide enough for both).
SqlType Dominant(const SqlType& a, const SqlType& b);

// Whether the expression holds an aggregate call outside any subquery.
bool ContainsAggregate(const ast::Expr& e);
// Whether `hit` holds for a function call of `e` outside its subqueries (window clauses and
// arguments included).
bool AnyCall(const ast::Expr& e, const std::function<bool(const ast::FunctionCall&)>& hit);
bool IsAggregateName(std::string_view upper_name);
// ROW_NUMBER, RANK, LAG, ...: functions that exist only with OVER (binding/window_binding.cpp).
bool IsWindowOnlyName(std::string_view upper_name);

// Built-in scalar functions (functions/): binds a call with bound arguments; nullptr when the name
// is not a built-in. `date_part` is the first argument of the date-part functions, as written.
// Throws 174 for a wrong number of arguments, 155 for an unknown date part.
BoundExprPtr BindBuiltinFunction(const std::string& upper_name, std::vector<BoundExprPtr> args,
                                 const std::string& date_part);

// Catalogue views (sys.*, INFORMATION_SCHEMA.*): column names/types and a row generator; false
// when `name` is not one of them.
struct SystemView {
  std::vector<std::string> column_names;
  std::vector<SqlType> column_types;
  GeneratedNode::Generator generator;
};
bool FindSystemView(const ast::ObjectName& name, SystemView* out);
// Table-valued built-ins (functions/table_functions.cpp): a call in FROM, its arguments bound
// in `scope` (null: constants and variables only; the block's scope on the right of an APPLY,
// where they read the columns before it) and checked; false when `ref` is not a call of one.
bool BindTableFunction(Binder& binder, const ast::NamedTableRef& ref, Scope* scope,
                       SystemView* out);
// The most bytes a column of the type holds (sys.columns.max_length, COL_LENGTH): -1 for MAX.
int ColumnMaxLength(const SqlType& t);
// A type's sys.types numbers, precision and scale, and the collation: binding/catalog_facts.h.

// A call of a scalar user function (arguments already bound; a null one, written DEFAULT, takes
// its parameter's default).
BoundExprPtr BindUserFunction(Binder& binder, const ObjectInfo& o, std::vector<BoundExprPtr> args);
// A view as a row source; its column names in `names`.
std::unique_ptr<RowSource> BindView(Binder& binder, const ObjectInfo& o,
                                    std::vector<std::string>* names);
// A view's query as its definition holds it.
const ast::QueryExpr& ViewQuery(Context& ctx, const ObjectInfo& o);

}  // namespace engine
