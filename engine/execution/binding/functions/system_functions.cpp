// System functions: DATALENGTH, SCOPE_IDENTITY, NEWID, CURSOR_STATUS, the login and host names,
// the ERROR_* functions of a CATCH block, XACT_STATE.
#include <algorithm>
#include <cstdio>
#include <random>

#include "engine/common/ascii.h"
#include "engine/execution/binding/binder.h"
#include "engine/execution/binding/functions/function_registry.h"
#include "engine/execution/exec_errors.h"

namespace engine {
namespace {

using namespace builtin;

// Bytes of the value: the text's or binary's own, a fixed-size type's size otherwise.
Value DataLength(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0);
  if (a.is_null()) return Value::Null(SqlType::Int());
  const SqlType& t = a.type();
  if (t.IsUnicode()) return Value::Int(2 * CharLength(a.str()));
  if (t.IsCharacter() || t.IsBinary()) return Value::Int(static_cast<int64_t>(a.str().size()));
  return Value::Int(ColumnMaxLength(t));
}

// The last identity value this session's current scope made.
Value ScopeIdentity(Context& ctx, const FunctionExpr& f) {
  std::optional<int64_t> v = ctx.session->scope_identity;
  if (!v) return Value::Null(f.type);
  return Value::Decimal(*v, 38, 0);
}

SqlType UniqueIdentifier(const BoundArgs&) {
  return SqlType::Of(TypeId::kUniqueIdentifier);
}

// A random (version 4) uniqueidentifier.
Value NewId(Context&, const FunctionExpr& f) {
  static std::mt19937_64 rng(std::random_device{}());
  char buf[37];
  uint64_t a = rng(), b = rng();
  std::snprintf(buf, sizeof buf, "%08X-%04X-4%03X-%04X-%012llX", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(a & 0xfff),
                static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3fff)),
                static_cast<unsigned long long>(b & 0xffffffffffffULL));
  return Value::String(buf, f.type);
}

// CURSOR_STATUS(scope, name): 1 open (a static or keyset cursor with rows; a dynamic cursor
// whatever it holds), 0 open and empty, -1 closed, -2 a cursor variable holding no cursor, -3 no
// such cursor. 'local' looks among the LOCAL cursors of the running batch or routine, 'global'
// among the session's, 'variable' among its cursor variables.
Value CursorStatus(Context& ctx, const FunctionExpr& f) {
  Value scope = Arg(ctx, f, 0);
  Value name = Arg(ctx, f, 1);
  if (scope.is_null() || name.is_null()) return Value::Null(f.type);
  std::string s = TrimRight(UpperAscii(Text(scope)));
  if (s != "LOCAL" && s != "GLOBAL" && s != "VARIABLE") {
    throw errors::InvalidCursorScope(Text(scope));
  }
  const std::string key = CollationKey(TrimRight(Text(name)));
  const Cursor* c = nullptr;
  if (s == "VARIABLE") {
    if (!ctx.variables) return Value::Integer(TypeId::kSmallInt, -3);
    auto it = ctx.variables->cursors.find(key);
    if (it == ctx.variables->cursors.end()) return Value::Integer(TypeId::kSmallInt, -3);
    if (!it->second) return Value::Integer(TypeId::kSmallInt, -2);
    c = it->second.get();
  } else {
    const CursorMap* map = s == "LOCAL" ? ctx.local_cursors : &ctx.session->cursors;
    if (map) {
      auto it = map->find(key);
      if (it != map->end()) c = it->second.get();
    }
  }
  int status = -3;
  if (c) {
    status = !c->open                                        ? -1
             : c->effective_kind() == Cursor::Kind::kDynamic ? 1
             : c->rows.empty()                               ? 0
                                                             : 1;
  }
  return Value::Integer(TypeId::kSmallInt, status);
}

// The session's login, whichever name function asks (any argument is not looked at).
Value Login(Context& ctx, const FunctionExpr&) {
  return Value::NVarChar(ctx.session->login);
}

Value HostName(Context& ctx, const FunctionExpr&) {
  return Value::NVarChar(ctx.session->hooks ? ctx.session->hooks->ServerName() : "");
}

// ERROR_NUMBER, _SEVERITY, _STATE, _LINE, _MESSAGE, _PROCEDURE: the error the innermost CATCH
// block is handling; NULL outside one.
template <int (SqlError::*kField)() const>
Value ErrorInt(Context& ctx, const FunctionExpr&) {
  const auto& stack = ctx.session->catch_stack;
  if (stack.empty()) return Value::Null(SqlType::Int());
  return Value::Int((stack.back().*kField)());
}

SqlType NVarChar4000(const BoundArgs&) {
  return SqlType::NVarChar(4000);
}

Value ErrorMessage(Context& ctx, const FunctionExpr& f) {
  const auto& stack = ctx.session->catch_stack;
  if (stack.empty()) return Value::Null(f.type);
  return Value::NVarChar(stack.back().message());
}

Value ErrorProcedure(Context& ctx, const FunctionExpr& f) {
  const auto& stack = ctx.session->catch_stack;
  if (stack.empty() || stack.back().procedure().empty()) return Value::Null(f.type);
  return Value::NVarChar(stack.back().procedure());
}

// 1 inside a transaction, -1 inside one an error left uncommittable, 0 outside.
Value XactState(Context& ctx, const FunctionExpr&) {
  const SessionState& s = *ctx.session;
  return Value::Integer(TypeId::kSmallInt, s.trancount == 0 ? 0 : s.doomed ? -1 : 1);
}

// UPDATE(column), bound to the column's position in the trigger's table: whether the statement
// that fired the trigger wrote it (every column for an INSERT).
Value UpdatedColumn(Context& ctx, const FunctionExpr& f) {
  const size_t pos = static_cast<size_t>(Arg(ctx, f, 0).int_value());
  const bool updated =
      ctx.trigger && pos < ctx.trigger->updated.size() && ctx.trigger->updated[pos];
  return Value::Bit(updated);
}

// COLUMNS_UPDATED(): the columns the statement wrote as bits of a varbinary by column id, the
// first byte holding columns 1 to 8 (column 1 its lowest bit).
Value ColumnsUpdated(Context& ctx, const FunctionExpr& f) {
  const TriggerRows* rows = ctx.trigger;
  if (!rows || !rows->table) return Value::Null(f.type);
  int max_id = 0;
  for (const auto& c : rows->table->columns) max_id = std::max(max_id, c.column_id);
  std::string bytes(static_cast<size_t>((max_id + 7) / 8), '\0');
  for (size_t i = 0; i < rows->table->columns.size() && i < rows->updated.size(); ++i) {
    if (!rows->updated[i]) continue;
    const int bit = rows->table->columns[i].column_id - 1;
    bytes[static_cast<size_t>(bit / 8)] = static_cast<char>(
        static_cast<unsigned char>(bytes[static_cast<size_t>(bit / 8)]) | (1u << (bit % 8)));
  }
  return Value::Binary(std::move(bytes), f.type);
}

SqlType Bit(const BoundArgs&) {
  return SqlType::Of(TypeId::kBit);
}

SqlType VarBinaryMax(const BoundArgs&) {
  return {TypeId::kVarBinary, SqlType::kMax, 0, 0};
}

constexpr size_t kAny = SIZE_MAX;

constexpr BuiltinFunction kFunctions[] = {
    {"DATALENGTH", 1, 1, builtin::Int, DataLength},
    {"SCOPE_IDENTITY", 0, 0, builtin::Decimal38, ScopeIdentity},
    {"NEWID", 0, 0, UniqueIdentifier, NewId},
    {"CURSOR_STATUS", 2, 2, builtin::SmallInt, CursorStatus},
    {"SUSER_SNAME", 0, kAny, builtin::Sysname, Login},
    {"SUSER_NAME", 0, kAny, builtin::Sysname, Login},
    {"USER_NAME", 0, kAny, builtin::Sysname, Login},
    {"CURRENT_USER", 0, kAny, builtin::Sysname, Login},
    {"SYSTEM_USER", 0, kAny, builtin::Sysname, Login},
    {"HOST_NAME", 0, kAny, builtin::Sysname, HostName},
    {"ERROR_NUMBER", 0, 0, builtin::Int, ErrorInt<&SqlError::number>},
    {"ERROR_SEVERITY", 0, 0, builtin::Int, ErrorInt<&SqlError::severity>},
    {"ERROR_STATE", 0, 0, builtin::Int, ErrorInt<&SqlError::state>},
    {"ERROR_LINE", 0, 0, builtin::Int, ErrorInt<&SqlError::line>},
    {"ERROR_MESSAGE", 0, 0, NVarChar4000, ErrorMessage},
    {"ERROR_PROCEDURE", 0, 0, NVarChar4000, ErrorProcedure},
    {"XACT_STATE", 0, 0, builtin::SmallInt, XactState},
    {"UPDATE", 1, 1, Bit, UpdatedColumn},
    {"COLUMNS_UPDATED", 0, 0, VarBinaryMax, ColumnsUpdated},
};

}  // namespace

std::span<const BuiltinFunction> SystemFunctions() {
  return kFunctions;
}

}  // namespace engine
