// What the catalogue views and the help procedures (sp_help) both report about a type or a
// routine: SQL Server's numbers and names for a type, and a routine's parameters as declared.
// Computed from the catalogue and the module's parsed definition when asked.
//
// Thread safety: as the session's catalogue (one session's thread).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/types/value.h"

namespace engine {

struct Context;

// sys.types.system_type_id of the type (56 for int, 231 for nvarchar, ...).
int SystemTypeId(const SqlType& t);
// The precision the catalogue shows (10 for int, 23 for datetime, the declared one for decimal);
// 0 for types without one.
int TypePrecision(const SqlType& t);
// The scale the catalogue shows: the declared one, and 3 for datetime (its milliseconds).
int TypeScale(const SqlType& t);
// The type's name without its length or precision ("nvarchar", "decimal").
std::string TypeBaseName(const SqlType& t);
// The collation of the database's character columns.
inline constexpr const char* kDatabaseCollation = "SQL_Latin1_General_CP1_CI_AS";
// sys.foreign_keys' *_referential_action_desc and INFORMATION_SCHEMA's UPDATE_RULE: "NO_ACTION",
// "CASCADE", "SET_NULL", "SET_DEFAULT" (with `blank` " " instead of "_").
std::string FkActionName(FkAction a, char blank);

// The unique index of the referenced table whose keys are the foreign key's referenced columns
// (the key it refers to); nullptr when there is none.
const IndexDef* ReferencedKey(const Catalog& catalog, const ForeignKeyDef& fk);

// Splits 'a.b.c' / '[a].[b]' into unquoted, trimmed parts.
std::vector<std::string> SplitMultipartName(std::string_view text);
// The object a one-, two- or three-part name denotes: its schema (if given) must be dbo and its
// database (if given) the current one; a #temporary table's must be given, and be tempdb. nullptr
// when there is none.
const ObjectInfo* FindObjectByMultipartName(const Catalog& catalog, std::string_view text);

// Calls `fn(start, length, name)` for each identifier of a condition's text (a CHECK's), bare or
// in brackets (`name` unquoted; start and length cover the brackets); text inside string literals
// is skipped.
void ForEachIdentifier(std::string_view sql,
                       const std::function<void(size_t, size_t, const std::string&)>& fn);
// The condition's text with each identifier named `from` (any letter case) written as [to].
std::string RenameIdentifier(std::string_view sql, std::string_view from, std::string_view to);

struct RoutineParameter {
  std::string name;  // with its @
  SqlType type;
  bool output = false;
};

// The parameters of a procedure or function as its definition declares them, in order.
// REQUIRES: `o` is a module of the current database.
std::vector<RoutineParameter> RoutineParameters(Context& ctx, const ObjectInfo& o);
// The return type of a scalar function; nullopt for other objects.
std::optional<SqlType> RoutineReturnType(Context& ctx, const ObjectInfo& o);

}  // namespace engine
