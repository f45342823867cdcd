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
// 547 when a row of another table references `old_row`'s key through a foreign key.
// `changed_only`: only keys whose values differ in `new_row` (UPDATE).
void CheckNotReferenced(Context& ctx, const TableDef& t, const std::vector<Value>& old_row,
                        const std::vector<Value>* new_row, const char* verb);

// 547 when a CHECK constraint of the table is false for the row (unknown passes).
void CheckChecks(Context& ctx, const TableDef& t, const std::vector<Value>& row, const char* verb);

// The value of a column's DEFAULT, NULL when it has none.
Value EvalColumnDefault(Context& ctx, const ColumnDef& c);

// "1, abc, <NULL>": key values as messages show them.
std::string KeyText(const std::vector<Value>& values);

// SELECT ... INTO table: creates the table from the query's columns and fills it.
void SelectInto(Context& ctx, const ast::ObjectName& name, RowSource& src);

}  // namespace engine
