// The OUTPUT clauses of one INSERT, UPDATE, DELETE or MERGE. Bound with the statement: the items
// name the changed rows as `inserted` (their values after the statement) and `deleted` (before
// it), in UPDATE and DELETE the tables of the statement's FROM clause, in MERGE its source and
// $action (INSERT, UPDATE or DELETE: what was done to the row). While the statement runs, each
// changed row's values are taken (Collect); once its changes are all made and checked, the rows go
// to the client as a result set, or into the INTO table (Deliver), before any trigger fires.
//
// Thread safety: part of a prepared statement; runs on its session's thread.
#pragma once

#include <vector>

#include "engine/execution/binding/binder.h"

namespace engine {

class OutputPlan {
 public:
  // kMerge: `deleted` and `inserted` (either all NULL where the action has none) and $action.
  enum Rows { kInserted, kDeleted, kDeletedAndInserted, kMerge };

  // Binds the clauses (none: the plan does nothing). `from`: the statement's FROM scope (MERGE:
  // its source and target), or null (INSERT). Throws 334 when the rows would go to the client from
  // a table with enabled triggers for the statement's event (MERGE: for any event).
  void Bind(Binder& binder, const std::vector<ast::OutputClause>& clauses, const TableDef& target,
            Rows rows, Scope* from);
  // Forgets rows a failed run left; called as each run begins.
  void Start() {
    for (Clause& c : clauses_) c.rows.clear();
  }
  // One changed row (either side null when the statement has none); `action` is MERGE's ($action).
  // REQUIRES: for UPDATE, DELETE and MERGE, the FROM scope's frame holds the sources of the row.
  void Collect(Context& ctx, const std::vector<Value>* deleted, const std::vector<Value>* inserted,
               const char* action = nullptr);
  // Sends or stores the rows collected.
  void Deliver(Context& ctx);

 private:
  struct Clause {
    std::vector<BoundExprPtr> exprs;
    std::vector<ColumnInfo> columns;
    const TableDef* into = nullptr;
    std::vector<int> into_targets;  // column positions of the INTO table receiving the values
    std::vector<std::vector<Value>> rows;
  };
  std::vector<Clause> clauses_;
  Scope scope_;  // `deleted` and `inserted`
  int deleted_slot_ = -1, inserted_slot_ = -1, action_slot_ = -1;
  size_t width_ = 0;  // the target table's column count
  std::vector<Value> frame_;
};

}  // namespace engine
