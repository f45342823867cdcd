// What INSERT, UPDATE and DELETE share: values made fit for a column, and the checks of NOT NULL,
// unique keys and foreign keys, with SQL Server's messages.
#pragma once

#include <string>
#include <vector>

#include "engine/execution/binding/binder.h"

namespace engine {

// "db.dbo.T" and "dbo.T", as messages name a table.
std::string QualifiedTableName(Context& ctx, const TableDef& t);
std::string SchemaTableName(const TableDef& t);

// Converts a value for a column: implicit conversion; text or binary longer than the column fails
// with 8152 (trailing blanks excepted); char(n)/nchar(n) are padded.
Value CoerceForColumn(const Value& v, const ColumnDef& c);

// 515 when a NOT NULL column holds NULL. `verb` is INSERT or UPDATE.
void CheckNotNull(Context& ctx, const TableDef& t, const std::vector<Value>& row, const char* verb);
// 2627/2601 when another row holds the same key of a unique index (NULLs count as equal).
// REQUIRES: the row is already written with id `rowid`.
void CheckUnique(Context& ctx, const TableDef& t, const std::vector<Value>& row, int64_t rowid);
// 547 when a foreign key of the row names no row of the referenced table.
void CheckForeignKeys(Context& ctx, const TableDef& t, const std::vector<Value>& row,
                      const char* verb);
// One row an UPDATE (or a referential action) changes: where it is, and its values before and
// after.
struct RowChange {
  int64_t rowid = 0;
  std::vector<Value> old_row, new_row;
};
// Writes the changed rows back (rows of a key-ordered table whose key changed move to their new
// keys; keys may trade places), then 2627/2601 when a unique key is repeated. Updates each
// change's rowid to where its row is now.
void StoreUpdatedRows(Context& ctx, const TableDef& t, std::vector<RowChange>& changes);

// 547 when a CHECK constraint of the table is false for the row (unknown passes).
void CheckChecks(Context& ctx, const TableDef& t, const std::vector<Value>& row, const char* verb);
// 547 when the check is false for the row (unknown passes), enabled or not.
void CheckOneCheck(Context& ctx, const TableDef& t, const CheckDef& ck,
                   const std::vector<Value>& row, const char* verb);
// 547 when the row's key of the foreign key names no row of the referenced table (a key with a
// NULL passes), enabled or not.
void CheckOneForeignKey(Context& ctx, const TableDef& t, const ForeignKeyDef& fk,
                        const std::vector<Value>& row, const char* verb);

// The value one assignment of an UPDATE's (or MERGE's) SET list gives, bound in `scope`: a
// compound assignment (col += x, @v -= x, ...) reads as col = col + x; null for SET col = DEFAULT
// (the column's default, EvalColumnDefault, when the row is updated). Throws 40000-range for
// DEFAULT with a compound assignment.
BoundExprPtr BindSetValue(Binder& binder, const ast::SetClause& c, Scope* scope);

// The value of a column's DEFAULT, NULL when it has none.
Value EvalColumnDefault(Context& ctx, const ColumnDef& c);

// "1, abc, <NULL>": key values as messages show them.
std::string KeyText(const std::vector<Value>& values);

// Whether SET IDENTITY_INSERT is ON for the table in this session.
bool IdentityInsertOn(Context& ctx, const TableDef& t);

// Inserts rows: each gives the values of the `targets` (column positions; nullopt: DEFAULT); the
// other columns get their identity numbers or defaults. Checks NOT NULL, checks, foreign keys and
// unique keys. An identity column among the targets takes the values given (SET IDENTITY_INSERT
// ON; the caller checked it), and numbering goes on past them. Sets @@IDENTITY and
// SCOPE_IDENTITY(); returns the rows as inserted (every column), and their row ids in `rowids`
// when given.
std::vector<std::vector<Value>> InsertRows(
    Context& ctx, const TableDef& t, const std::vector<int>& targets,
    const std::vector<std::vector<std::optional<Value>>>& rows,
    std::vector<int64_t>* rowids = nullptr);

// SELECT ... INTO table: creates the table from the query's columns and fills it.
void SelectInto(Context& ctx, const ast::ObjectName& name, RowSource& src);

}  // namespace engine
