// What CREATE TABLE, ALTER TABLE and CREATE INDEX share: building indexes (with the duplicate-key
// check over existing rows), primary key / unique / foreign key / default / check constraints, and
// the names the server generates for unnamed constraints.
#pragma once

#include <string>

#include "engine/execution/binding/binder.h"

namespace engine {

// "PK__Orders__1A2B3C4D5E6F7081": the name of an unnamed constraint.
std::string GeneratedConstraintName(const std::string& prefix, const TableDef& t,
                                    const std::string& column, int object_id);

// Adds an index to `def` (in memory and in the store). For unique indexes, existing rows must not
// repeat the key: 1505 (followed by 1750 when `for_constraint`).
void AddIndex(Context& ctx, TableDef* def, IndexDef ix, bool for_constraint);

// Adds a PRIMARY KEY or UNIQUE constraint, a FOREIGN KEY, a CHECK or a DEFAULT to `def`.
// `check_existing`: foreign keys and checks are verified against the rows already there.
void AddConstraint(Context& ctx, Binder& binder, TableDef* def, const ast::ConstraintDef& c,
                   const std::string& column, bool check_existing);

// 547 from ALTER TABLE when a row already in the table breaks the foreign key or the check
// (WITH CHECK: adding one, or enabling one again).
void VerifyExistingRows(Context& ctx, const TableDef& def, const ForeignKeyDef& fk);
void VerifyExistingRows(Context& ctx, const TableDef& def, const CheckDef& ck);

// The text SQL Server keeps for a DEFAULT: "((0))", "('x')", "(getdate())".
std::string DefaultText(const ast::Expr& e);

// Whether another object of the database already has this name (2714).
void CheckNameFree(Context& ctx, const std::string& name);
// Records the nesting level a #table was created at (CheckNameFree reads it).
void NoteTemporaryTable(Context& ctx, const TableDef& def);

}  // namespace engine
