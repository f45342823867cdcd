// Cursors: DECLARE CURSOR, SET @c = CURSOR, OPEN, FETCH, CLOSE, DEALLOCATE, and what positioned
// UPDATE and DELETE ask of them.
//
// A cursor reads its query's rows at OPEN, with the row id of each when the query reads one table
// (and neither groups nor takes DISTINCT rows); a cursor over anything else is static. A STATIC
// cursor keeps those rows. A KEYSET cursor keeps their membership and order and reads their values
// again at each FETCH (a row gone gives @@FETCH_STATUS -2). A DYNAMIC cursor reads its rows again
// at each FETCH and goes on from the row it is on. Rows are read again only when the data changed
// through this session since the last read, and then, when the query scans its table in row-id
// order, only what the FETCH needs: a KEYSET cursor the row it fetches, a DYNAMIC one moving NEXT
// the row after the one it is on (both found by a seek on the row id), so that a loop changing the
// rows it fetches costs no more per row as the table grows. A DYNAMIC cursor whose query sorts
// (ORDER BY) is a KEYSET one, so that a row the loop changes does not move under it.
#include "engine/execution/procedural/cursors.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

#include "engine/execution/exec_errors.h"
#include "engine/execution/operators/plan.h"
#include "engine/execution/procedural/interpreter.h"
#include "engine/parser/parser.h"

namespace engine {

namespace {

bool HasOption(const ast::DeclareCursorStmt& s, std::string_view option) {
  return std::any_of(s.options.begin(), s.options.end(),
                     [&](const std::string& o) { return UpperAscii(o) == option; });
}

// A cursor as its definition declares it (not yet open).
CursorPtr MakeCursor(const ast::DeclareCursorStmt& s) {
  auto c = std::make_shared<Cursor>();
  c->name = s.name;
  c->global = !s.local.value_or(false);
  c->query = std::make_shared<ast::Batch>(ParseBatch(s.query->ToString()));
  const bool is_static = HasOption(s, "STATIC") || HasOption(s, "INSENSITIVE");
  const bool keyset = HasOption(s, "KEYSET");
  const bool dynamic = HasOption(s, "DYNAMIC");
  const bool fast_forward = HasOption(s, "FAST_FORWARD");
  c->kind =
      is_static ? Cursor::Kind::kStatic : (keyset ? Cursor::Kind::kKeyset : Cursor::Kind::kDynamic);
  // A sorted DYNAMIC cursor is a KEYSET one (ORDER BY names no row identifier here).
  if (c->kind == Cursor::Kind::kDynamic && !s.query->order_by.empty()) {
    c->kind = Cursor::Kind::kKeyset;
  }
  // SCROLL, or STATIC, KEYSET or DYNAMIC without FORWARD_ONLY; otherwise NEXT alone.
  c->scroll = HasOption(s, "SCROLL") || ((HasOption(s, "STATIC") || keyset || dynamic) &&
                                         !HasOption(s, "FORWARD_ONLY") && !fast_forward);
  c->read_only = HasOption(s, "READ_ONLY") || fast_forward || is_static;
  c->update_columns = s.update_columns;
  return c;
}

Cursor::Kind KindOf(const Cursor& c) {
  return c.effective_kind();
}

// "ABSOLUTE" -> "Absolute", as 16925 names the fetch type.
std::string TitleCase(std::string_view word) {
  std::string out = LowerAscii(word);
  if (!out.empty()) out[0] = UpperAsciiChar(out[0]);
  return out;
}

CursorPtr* FindNamed(Context& ctx, const std::string& name, bool global) {
  const std::string key = CollationKey(name);
  if (!global && ctx.local_cursors) {
    auto it = ctx.local_cursors->find(key);
    if (it != ctx.local_cursors->end()) return &it->second;
  }
  auto it = ctx.session->cursors.find(key);
  if (it != ctx.session->cursors.end()) return &it->second;
  return nullptr;
}

void Close(Cursor& c) {
  c.open = false;
  c.rows.clear();
  c.rowids.clear();
  c.present.clear();
  c.vars.reset();
  c.position = -1;
  c.current_rowid = -1;
}

}  // namespace

CursorPtr& FindCursor(Context& ctx, const std::string& name, bool global) {
  if (!name.empty() && name[0] == '@') {
    VariableTable* vars = ctx.variables;
    if (!vars) throw errors::MustDeclareScalarVariable(name);
    auto it = vars->cursors.find(CollationKey(name));
    if (it == vars->cursors.end()) {
      if (vars->Find(name) >= 0) throw errors::NotACursorVariable(name);
      throw errors::MustDeclareScalarVariable(name);
    }
    if (!it->second) throw errors::NoCursorAllocated(name);
    return it->second;
  }
  CursorPtr* c = FindNamed(ctx, name, global);
  if (!c) throw errors::CursorDoesNotExist(name);
  return *c;
}

CursorPtr CursorForCaller(CursorPtr c) {
  if (!c || !c->open) return nullptr;
  if (c->scroll) return c;
  c->current_rowid = -1;
  if (c->effective_kind() == Cursor::Kind::kStatic) {
    // The rows fetched are gone for the caller.
    const auto n = static_cast<int64_t>(c->rows.size());
    const auto gone = static_cast<std::ptrdiff_t>(std::clamp<int64_t>(c->position + 1, 0, n));
    c->rows.erase(c->rows.begin(), c->rows.begin() + gone);
    if (!c->rowids.empty()) c->rowids.erase(c->rowids.begin(), c->rowids.begin() + gone);
    if (!c->present.empty()) c->present.erase(c->present.begin(), c->present.begin() + gone);
    c->position = -1;
  }
  // A keyset or dynamic cursor moving NEXT alone goes on from the row it is on, which is the same.
  return c;
}

int64_t PositionedRow(Context& ctx, const std::string& cursor, const TableDef& table,
                      const std::vector<std::string>& columns) {
  const Cursor& c = *FindCursor(ctx, cursor, false);
  if (!c.open) throw errors::CursorNotOpen();
  if (c.read_only || !c.base_table) throw errors::CursorReadOnly();
  if (c.base_table != table.object_id) throw errors::CursorTableNotIncluded();
  if (!c.update_columns.empty()) {
    for (const std::string& col : columns) {
      if (std::none_of(c.update_columns.begin(), c.update_columns.end(),
                       [&](const std::string& u) { return CompareText(u, col) == 0; })) {
        throw errors::ColumnNotInForUpdate();
      }
    }
  }
  if (c.current_rowid < 0) throw errors::NoRowsInFetchBuffer();
  return c.current_rowid;
}

void PositionedRowMoved(Context& ctx, const std::string& cursor, int64_t rowid) {
  Cursor& c = *FindCursor(ctx, cursor, false);
  if (c.position >= 0 && c.position < static_cast<int64_t>(c.rowids.size())) {
    // A deleted row keeps its id: a dynamic cursor reads on from it.
    if (rowid >= 0) c.rowids[static_cast<size_t>(c.position)] = rowid;
    if (rowid < 0 && !c.present.empty()) c.present[static_cast<size_t>(c.position)] = false;
  }
  c.current_rowid = rowid;
}

// ---- The interpreter's cursor statements -------------------------------------------------------

void Interpreter::CloseCursorsAtTransactionEnd() {
  if (!s_.options.Has(SessionOptions::kCursorCloseOnCommit)) return;
  for (const auto& weak : s_.opened) {
    if (CursorPtr c = weak.lock()) Close(*c);
  }
  s_.opened.clear();
}

void Interpreter::ExecDeclareCursor(const ast::DeclareCursorStmt& s) {
  CursorPtr c = MakeCursor(s);
  CursorMap& scope = c->global ? s_.cursors : local_cursors_;
  std::string key = CollationKey(s.name);
  if (scope.count(key)) throw errors::CursorAlreadyExists(s.name);
  scope.emplace(std::move(key), std::move(c));
}

void Interpreter::ExecSetCursor(const ast::SetVariableStmt& s) {
  auto it = vars_.cursors.find(CollationKey(s.name));
  if (it == vars_.cursors.end()) {
    if (vars_.Find(s.name) >= 0) throw errors::NotACursorVariable(s.name);
    throw errors::MustDeclareScalarVariable(s.name);
  }
  if (s.cursor) {
    CursorPtr c = MakeCursor(s.cursor->As<ast::DeclareCursorStmt>());
    c->global = false;
    it->second = std::move(c);
  } else if (s.value && s.value->kind() == ast::ExprKind::kVariable) {
    // Another cursor variable: both name one cursor.
    it->second = FindCursor(ctx_, s.value->As<ast::VariableRef>().name, false);
  } else if (s.value && s.value->kind() == ast::ExprKind::kColumn &&
             s.value->As<ast::ColumnRef>().parts.size() == 1) {
    it->second = FindCursor(ctx_, s.value->As<ast::ColumnRef>().column(), false);
  } else {
    throw errors::NotACursorVariable(s.name);
  }
  s_.rowcount = 1;
}

bool Interpreter::ReadCursorRows(Cursor& c, std::vector<std::vector<Value>>* rows,
                                 std::vector<int64_t>* rowids, bool read_on,
                                 std::optional<int64_t> after, std::optional<int64_t> last) {
  const auto& sel = c.query->statements.at(0)->As<ast::SelectStmt>();
  // The query reads the variables as OPEN found them.
  std::vector<Variable>* own_vars = std::exchange(ctx_.vars, &c.vars->vars);
  VariableTable* own_table = std::exchange(ctx_.variables, c.vars.get());
  struct Restore {
    Context& ctx;
    std::vector<Variable>* vars;
    VariableTable* table;
    ~Restore() {
      ctx.vars = vars;
      ctx.variables = table;
    }
  } restore{ctx_, own_vars, own_table};
  bool read = true;
  Atomic(Access::kRead, [&] {
    rows->clear();
    rowids->clear();
    Binder binder(ctx_, *c.vars);
    if (c.kind != Cursor::Kind::kStatic) binder.set_cursor_rowid();
    std::unique_ptr<RowSource> src = binder.BindQuery(*sel.query, nullptr);
    const int table = binder.cursor_table();
    if (read_on) {
      // Rows in row-id order: one block scanning its one table whole, nothing that counts or looks
      // at other rows; nothing that sorts either, unless one row alone is read.
      auto* block = dynamic_cast<SpecSource*>(src.get());
      auto* scan = block ? dynamic_cast<TableScanNode*>(block->from.get()) : nullptr;
      if (!table || !scan || table != c.base_table || !scan->seek_keys.empty() ||
          block->aggregate || block->distinct || !block->windows.empty() ||
          (!last && (!block->order.empty() || block->top))) {
        read = false;
        return;
      }
      scan->rowid_after = after;
      scan->rowid_last = last;
    }
    std::vector<Value> row;
    src->Open(ctx_);
    while ((!read_on || rows->empty()) && src->Next(ctx_, &row)) {
      if (table) {
        rowids->push_back(row.back().int_value());
        row.pop_back();
      }
      rows->push_back(row);
    }
    src->Close(ctx_);
    if (last) return;  // one row read again: the others are as they were
    c.columns = src->columns;
    if (table) c.columns.pop_back();
    c.base_table = table;
    c.read_at = ctx_.file().ChangeCount();
    c.partial = read_on;
  });
  return read;
}

bool Interpreter::ReadCursorOn(Cursor& c) {
  std::optional<int64_t> after;
  if (c.position >= 0) after = c.rowids.at(static_cast<size_t>(c.position));
  std::vector<std::vector<Value>> rows;
  std::vector<int64_t> ids;
  if (!ReadCursorRows(c, &rows, &ids, true, after)) return false;
  c.rows = std::move(rows);
  c.rowids = std::move(ids);
  c.position = -1;  // NEXT moves onto the row read, or past the end when there is none
  return true;
}

bool Interpreter::ReadKeysetRow(Cursor& c, size_t at) {
  const int64_t id = c.rowids.at(at);
  if (id == std::numeric_limits<int64_t>::min()) return false;
  std::vector<std::vector<Value>> rows;
  std::vector<int64_t> ids;
  if (!ReadCursorRows(c, &rows, &ids, true, id - 1, id)) return false;
  c.present[at] = !rows.empty();
  if (!rows.empty()) c.rows[at] = std::move(rows[0]);
  return true;
}

bool Interpreter::RereadCursor(Cursor& c) {
  const Cursor::Kind kind = KindOf(c);
  if (kind == Cursor::Kind::kStatic || (c.read_at == ctx_.file().ChangeCount() && !c.partial)) {
    return false;
  }
  std::vector<std::vector<Value>> rows;
  std::vector<int64_t> ids;
  const int table = c.base_table;
  ReadCursorRows(c, &rows, &ids);
  if (c.base_table != table) {  // the table was dropped and made again: nothing to go on from
    c.rows = std::move(rows);
    c.rowids = std::move(ids);
    c.present.assign(c.rows.size(), true);
    return false;
  }
  if (kind == Cursor::Kind::kKeyset) {
    std::unordered_map<int64_t, size_t> at;
    for (size_t i = 0; i < ids.size(); ++i) at.emplace(ids[i], i);
    for (size_t i = 0; i < c.rowids.size(); ++i) {
      auto it = at.find(c.rowids[i]);
      c.present[i] = it != at.end();
      if (c.present[i]) c.rows[i] = std::move(rows[it->second]);
    }
    return false;
  }
  // DYNAMIC: the current row's place in the rows as they are now.
  const auto old_n = static_cast<int64_t>(c.rows.size());
  bool lost = false;
  if (c.position >= old_n) {
    c.position = static_cast<int64_t>(rows.size());
  } else if (c.position >= 0) {
    auto it = std::find(ids.begin(), ids.end(), c.rowids[static_cast<size_t>(c.position)]);
    if (it != ids.end()) {
      c.position = it - ids.begin();
    } else {
      lost = true;
      c.position = std::min<int64_t>(c.position, static_cast<int64_t>(rows.size()));
    }
  }
  c.rows = std::move(rows);
  c.rowids = std::move(ids);
  return lost;
}

void Interpreter::ExecCursorOp(const ast::CursorOpStmt& s) {
  switch (s.op) {
    case ast::CursorOp::kOpen: {
      CursorPtr c = FindCursor(ctx_, s.cursor, s.global);
      if (c->open) throw errors::CursorAlreadyOpen();
      c->vars = std::make_shared<VariableTable>(vars_);
      c->vars->cursors.clear();  // a query reads no cursor, and a cursor must not hold itself
      std::vector<std::vector<Value>> rows;
      std::vector<int64_t> ids;
      try {
        ReadCursorRows(*c, &rows, &ids);
      } catch (...) {
        c->vars.reset();
        throw;
      }
      c->rows = std::move(rows);
      c->rowids = std::move(ids);
      c->present.assign(c->rows.size(), true);
      c->open = true;
      c->position = -1;
      c->current_rowid = -1;
      s_.last_opened = c;
      std::erase_if(s_.opened, [](const std::weak_ptr<Cursor>& w) { return w.expired(); });
      s_.opened.push_back(c);
      s_.rowcount = 0;
      return;
    }
    case ast::CursorOp::kClose: {
      Cursor& c = *FindCursor(ctx_, s.cursor, s.global);
      if (!c.open) throw errors::CursorNotOpen();
      Close(c);
      break;
    }
    case ast::CursorOp::kDeallocate:
      if (!s.cursor.empty() && s.cursor[0] == '@') {
        FindCursor(ctx_, s.cursor, false).reset();
      } else {
        const std::string key = CollationKey(s.cursor);
        if (!s.global && local_cursors_.erase(key)) break;
        if (!s_.cursors.erase(key)) throw errors::CursorDoesNotExist(s.cursor);
      }
      break;
  }
  s_.rowcount = 0;  // CLOSE and DEALLOCATE reset @@ROWCOUNT
}

void Interpreter::ExecFetch(const ast::FetchStmt& s) {
  CursorPtr cp = FindCursor(ctx_, s.cursor, s.global);
  Cursor& c = *cp;
  if (!c.open) throw errors::CursorNotOpen();
  const std::string dir = UpperAscii(s.direction);
  if (dir != "NEXT" && !c.scroll) throw errors::FetchTypeForwardOnly(LowerAscii(dir));
  if (dir == "ABSOLUTE" && KindOf(c) == Cursor::Kind::kDynamic) {
    throw errors::FetchTypeDynamic(TitleCase(dir));
  }
  int64_t k = 0;
  if (s.offset) {
    Value v = EvalScalar(*s.offset);
    k = v.is_null() ? 0 : ConvertValue(v, SqlType::Int()).int_value();
  }
  // A dynamic cursor moving NEXT after a change (or past the rows it read on) reads just the next
  // row when its query allows, so that a loop changing the rows it fetches stays linear.
  bool read_on = false;
  if (dir == "NEXT" && KindOf(c) == Cursor::Kind::kDynamic &&
      c.position < static_cast<int64_t>(c.rows.size()) &&
      (c.read_at != ctx_.file().ChangeCount() ||
       (c.partial && c.position + 1 >= static_cast<int64_t>(c.rows.size())))) {
    read_on = ReadCursorOn(c);
  }
  // A KEYSET cursor reads again only the row it fetches (below).
  const bool keyset = KindOf(c) == Cursor::Kind::kKeyset;
  const bool lost = !read_on && !keyset && RereadCursor(c);
  const auto n = static_cast<int64_t>(c.rows.size());
  int64_t& pos = c.position;
  auto clamp = [n](int64_t p) { return std::clamp<int64_t>(p, -1, n); };
  if (dir == "NEXT") {
    pos = clamp(lost ? pos : pos + 1);
  } else if (dir == "PRIOR") {
    pos = clamp(pos - 1);
  } else if (dir == "FIRST") {
    pos = n > 0 ? 0 : -1;
  } else if (dir == "LAST") {
    pos = n - 1;
  } else if (dir == "ABSOLUTE") {
    pos = k > 0 ? std::min(k - 1, n) : (k < 0 ? std::max<int64_t>(n + k, -1) : -1);
  } else if (dir == "RELATIVE") {
    // Before the first row, RELATIVE 0 or less returns no row.
    if (pos >= 0 || k > 0) pos = clamp(lost && k > 0 ? pos + k - 1 : pos + k);
  }
  if (pos < 0 || pos >= n) {
    s_.fetch_status = -1;
    s_.rowcount = 0;
    c.current_rowid = -1;
    return;
  }
  const auto at = static_cast<size_t>(pos);
  if (keyset && c.read_at != ctx_.file().ChangeCount() && !ReadKeysetRow(c, at)) RereadCursor(c);
  if (!c.present.empty() && keyset && !c.present[at]) {
    s_.fetch_status = -2;  // the row is gone since OPEN
    s_.rowcount = 0;
    c.current_rowid = -1;
    return;
  }
  s_.fetch_status = 0;
  s_.rowcount = 1;
  c.current_rowid = c.rowids.empty() ? -1 : c.rowids[at];
  const auto& row = c.rows[at];
  if (s.into.empty()) {
    s_.sink->BeginResultSet(c.columns);
    s_.sink->Row(row);
    s_.sink->EndResultSet();
    return;
  }
  if (s.into.size() != row.size()) throw errors::FetchIntoCountMismatch();
  for (size_t i = 0; i < row.size(); ++i) {
    int idx = vars_.Find(s.into[i]);
    if (idx < 0) throw errors::MustDeclareScalarVariable(s.into[i]);
    Variable& v = vars_.vars[static_cast<size_t>(idx)];
    v.value = ConvertValue(row[i], v.type);
  }
}

}  // namespace engine
