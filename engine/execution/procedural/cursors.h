// Cursors as other statements reach them: by name or cursor variable, and the base row a
// positioned UPDATE or DELETE (WHERE CURRENT OF) changes. The interpreter's cursor statements
// (DECLARE CURSOR, SET @c = CURSOR, OPEN, FETCH, CLOSE, DEALLOCATE) are in cursors.cpp too.
//
// Thread safety: one session runs on one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/execution/runtime.h"

namespace engine {

// The cursor a statement names. A @name is a cursor variable's cursor: 137 when no variable has
// the name, 16948 when it is no cursor variable, 16950 when it holds no cursor. Any other name is
// the batch's or routine's LOCAL cursor of that name (unless `global`), else the GLOBAL one; 16916
// when there is neither. Returns the slot that holds it.
CursorPtr& FindCursor(Context& ctx, const std::string& name, bool global);

// The cursor a procedure's CURSOR VARYING OUTPUT parameter hands its caller: none when it is closed
// (or was never opened). A forward-only cursor brings only the rows after the one it is on, and
// stands before the first of them; a scrollable one brings all its rows and stays where it is.
CursorPtr CursorForCaller(CursorPtr c);

// The base row UPDATE or DELETE ... WHERE CURRENT OF `cursor` changes in `table`. `columns`: the
// columns an UPDATE sets (none for DELETE). Raises 16917 (cursor closed), 16929 (a read-only
// cursor, or one over no single table), 16933 (another table), 16932 (a column outside the
// cursor's FOR UPDATE OF list) and 16931 (the cursor is on no row).
int64_t PositionedRow(Context& ctx, const std::string& cursor, const TableDef& table,
                      const std::vector<std::string>& columns);
// The row the cursor is on moved (a key-ordered table's row whose key an UPDATE changed) or, with
// -1, is gone (a positioned DELETE).
void PositionedRowMoved(Context& ctx, const std::string& cursor, int64_t rowid);

}  // namespace engine
