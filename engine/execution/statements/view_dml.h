// INSERT, UPDATE, DELETE and MERGE through a view (or through a common table expression of the
// statement's WITH clause, read the same way): which one base table the statement's columns land
// in, the view's rows read as that table's rows, and WITH CHECK OPTION.
//
// A view is modified when it is a plain query block (no UNION, aggregate, DISTINCT or GROUP BY;
// 4426, 4403) whose modified columns are plain columns (4406) of one table of its FROM clause
// (4405; a DELETE needs a view of one table), or of a view that is itself modified so, down to a
// table. The statement reads the view's query with hidden columns put first: the base row's id and
// each base column (binding/binder.h, `kRowIdColumn`), so its own WHERE picks view rows and the
// change lands on the base rows under them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/execution/binding/binder.h"

namespace engine {

enum class ViewAction { kInsert, kUpdate, kDelete };

// How one statement reaches the base table under a view.
struct ViewTarget {
  const TableDef* table = nullptr;  // the base table the statement changes
  // Per view column: the base table's column position it is, or -1 (derived, constant, or of
  // another table).
  std::vector<int> columns;
  // The view's query with the hidden columns first (row id, then each base column), and the names
  // of all its columns. Bound through Binder::SetModifiedSource.
  std::unique_ptr<ast::QueryExpr> query;
  std::vector<std::string> names;
  bool is_view = true;  // false for a common table expression
  // WITH CHECK OPTION: the same form of the query of the outermost view of the chain that has it;
  // every row the statement inserts or updates must be among its rows. Null when none has it.
  std::unique_ptr<ast::QueryExpr> check;
};

// The view `name` names (in the current database, schema dbo), or null.
const ObjectInfo* FindView(Context& ctx, const ast::ObjectName& name);

// The view's column names, as it keeps them since it was created.
std::vector<std::string> ViewColumnList(Context& ctx, const ObjectInfo& view);

// The common table expression of the statement's WITH clause that `target` names, or null. A
// statement's target names it before any table or view of that name.
const ast::CommonTableExpr* FindCte(const ast::WithClause* with, const ast::ObjectName& target);

// Resolves a statement on `view` (named `written` in it) that writes the view columns at
// `modified` (none for DELETE). Throws 4403, 4405, 4406, 4426, 4427.
ViewTarget ResolveViewTarget(Context& ctx, const ObjectInfo& view, const std::string& written,
                             ViewAction action, const std::vector<int>& modified);
// The same for the common table expression `cte` of the statement's WITH clause.
ViewTarget ResolveCteTarget(Context& ctx, const ast::CommonTableExpr& cte,
                            const std::vector<std::string>& names, ViewAction action,
                            const std::vector<int>& modified);

// A view's rows as a table's: its columns (names and types, column ids from 1), for the rows an
// INSTEAD OF trigger sees as `inserted` and `deleted`.
TableDef ViewShape(Context& ctx, const ObjectInfo& view);
// The same for the common table expression `cte` of the statement's WITH clause, as `binder` binds
// it; `names` gets its column names.
TableDef CteShape(Binder& binder, const ast::CommonTableExpr& cte, std::vector<std::string>* names);

// WITH CHECK OPTION, checked once the statement has changed its rows.
class ViewCheck {
 public:
  // Binds the check query of `target`, if it has one. REQUIRES: target outlives this.
  void Bind(Binder& binder, const ViewTarget& target);
  bool active() const { return rows_ != nullptr; }
  // 550 unless every id is the id of a base row the view yields now.
  void Verify(Context& ctx, const std::vector<int64_t>& rowids);

 private:
  std::unique_ptr<RowSource> rows_;
};

}  // namespace engine
