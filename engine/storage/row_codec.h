// How values sit in the page store: each column of a table is one SQLite column, holding
// integers (bit, integer types, datetime ticks, decimal/money mantissas that fit 64 bits), reals,
// UTF-8 text, or blobs (binary data, and 16-byte mantissas too large for 64 bits).
// The encoding is a function of the value and its column type alone, so equal values of one
// column always encode alike and the store's indexes can seek on them.
#pragma once

#include "engine/storage/sqlite_file.h"
#include "engine/types/value.h"

namespace engine {

// Binds `v` (already of the column's type) as parameter i (1-based).
void BindValue(SqliteStatement& stmt, int i, const Value& v);
// Reads result column i (0-based) as a value of `type`.
Value ReadValue(SqliteStatement& stmt, int i, const SqlType& type);
// Whether the store compares this type's values as text under the TSQL collation.
bool StoredAsText(const SqlType& type);

}  // namespace engine
