/*
 * Turns types into the numbers and names the catalogue shows, finds objects by multipart name,
 * edits identifiers in SQL text and reads a routine's signature from its parsed definition. A name
 * is split first, then its schema and database parts are tested, and the last part alone is looked
 * up. Renaming copies the text around the spans that the identifier scan reports, so it depends on
 * their order and extent. The routine functions get the module from the context's database and
 * return copies, while the lookups return pointers into the catalogue.
 */
#include "engine/execution/binding/catalog_facts.h"

#include <cctype>

#include "engine/execution/binding/functions/function_registry.h"
#include "engine/execution/runtime.h"
#include "engine/parser/ast.h"
#include "engine/types/operations.h"

namespace engine {

int SystemTypeId(const SqlType& t) {
  switch (t.id) {
    case TypeId::kBit:
      return 104;
    case TypeId::kTinyInt:
      return 48;
    case TypeId::kSmallInt:
      return 52;
    case TypeId::kInt:
      return 56;
    case TypeId::kBigInt:
      return 127;
    case TypeId::kDecimal:
      return 106;
    case TypeId::kSmallMoney:
      return 122;
    case TypeId::kMoney:
      return 60;
    case TypeId::kReal:
      return 59;
    case TypeId::kFloat:
      return 62;
    case TypeId::kSmallDateTime:
      return 58;
    case TypeId::kDateTime:
      return 61;
    case TypeId::kChar:
      return 175;
    case TypeId::kVarChar:
      return 167;
    case TypeId::kText:
      return 35;
    case TypeId::kNChar:
      return 239;
    case TypeId::kNVarChar:
      return 231;
    case TypeId::kNText:
      return 99;
    case TypeId::kBinary:
      return 173;
    case TypeId::kVarBinary:
      return 165;
    case TypeId::kImage:
      return 34;
    case TypeId::kUniqueIdentifier:
      return 36;
    case TypeId::kNull:
      return 0;
  }
  // Reached only for an id outside the cases above. With no default label, a compiler can warn
  // when a new TypeId is left out of the switch.
  return 0;
}

int TypePrecision(const SqlType& t) {
  switch (t.id) {
    case TypeId::kTinyInt:
      return 3;
    case TypeId::kSmallInt:
      return 5;
    case TypeId::kInt:
      return 10;
    case TypeId::kBigInt:
      return 19;
    case TypeId::kDecimal:
      return t.precision;
    case TypeId::kMoney:
      return 19;
    case TypeId::kSmallMoney:
      return 10;
    case TypeId::kReal:
      return 24;
    case TypeId::kFloat:
      return 53;
    case TypeId::kDateTime:
      return 23;
    case TypeId::kSmallDateTime:
      return 16;
    case TypeId::kBit:
      return 1;
    default:
      return 0;
  }
}

int TypeScale(const SqlType& t) {
  return t.id == TypeId::kDateTime ? 3 : t.scale;
}

std::string TypeBaseName(const SqlType& t) {
  std::string s = t.ToString();
  // A name that carries no bracketed length or precision is returned whole; decimal(10,2) is cut
  // to decimal.
  size_t p = s.find('(');
  return p == std::string::npos ? s : s.substr(0, p);
}

std::string FkActionName(FkAction a, char blank) {
  std::string s;
  switch (a) {
    case FkAction::kNoAction:
      s = "NO_ACTION";
      break;
    case FkAction::kCascade:
      s = "CASCADE";
      break;
    case FkAction::kSetNull:
      s = "SET_NULL";
      break;
    case FkAction::kSetDefault:
      s = "SET_DEFAULT";
      break;
  }
  // The names are spelled with underscores above, so one pass gives either form: with a space,
  // NO_ACTION becomes NO ACTION.
  for (char& c : s) {
    if (c == '_') c = blank;
  }
  return s;
}

std::vector<std::string> SplitMultipartName(std::string_view s) {
  // Starting with one empty part keeps back() valid throughout; an empty text gives one empty
  // part, and a..b gives three with the middle one empty.
  std::vector<std::string> parts(1);
  bool in_bracket = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (in_bracket) {
      if (c == ']') {
        if (i + 1 < s.size() && s[i + 1] == ']') {
          parts.back().push_back(']');
          ++i;
        } else {
          in_bracket = false;
        }
      } else {
        parts.back().push_back(c);
      }
    } else if (c == '[') {
      in_bracket = true;
    } else if (c == '.') {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  // Trimming comes after unquoting, so blanks at the ends of a bracketed part are removed too.
  for (auto& p : parts) p = builtin::TrimLeft(builtin::TrimRight(p));
  return parts;
}

const ObjectInfo* FindObjectByMultipartName(const Catalog& catalog, std::string_view text) {
  std::vector<std::string> parts = SplitMultipartName(text);
  if (parts.size() > 3 || parts.back().empty()) return nullptr;
  // The schema is counted from the end, which finds it in both two-part and three-part names. An
  // empty one, as in db..t, is accepted as not given.
  if (parts.size() >= 2 && !parts[parts.size() - 2].empty() &&
      CompareText(parts[parts.size() - 2], "dbo") != 0) {
    return nullptr;
  }
  // A session's #temporary table is found under the database name tempdb (tempdb..#t) only,
  // the current database never being tempdb.
  if (IsTemporaryName(parts.back())) {
    if (parts.size() != 3 || CompareText(parts[0], "tempdb") != 0) return nullptr;
  } else if (parts.size() == 3 && !parts[0].empty() &&
             CompareText(parts[0], catalog.database_name()) != 0) {
    return nullptr;
  }
  return catalog.FindObject(parts.back());
}

namespace {

// Bytes from 0x80 up count as name characters, so a multi-byte UTF-8 letter doesn't split a name.
// The cast is needed because isalnum is undefined for negative values.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#' ||
         (static_cast<unsigned char>(c) >= 0x80);
}

}  // namespace

void ForEachIdentifier(std::string_view s,
                       const std::function<void(size_t, size_t, const std::string&)>& fn) {
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '\'') {
      // A literal ends at a quote that is not doubled.
      for (++i; i < s.size(); ++i) {
        if (s[i] != '\'') continue;
        if (i + 1 < s.size() && s[i + 1] == '\'') {
          ++i;
          continue;
        }
        break;
      }
      ++i;
    } else if (s[i] == '[') {
      std::string name;
      size_t j = i + 1;
      for (; j < s.size(); ++j) {
        if (s[j] == ']') {
          if (j + 1 < s.size() && s[j + 1] == ']') {
            name.push_back(']');
            ++j;
            continue;
          }
          break;
        }
        name.push_back(s[j]);
      }
      // A bracket that is never closed ends the scan, and its partial name is not reported.
      if (j >= s.size()) return;
      // The length counts the brackets and any doubled ones: for [a]]b] the name is a]b and the
      // length is 6.
      fn(i, j + 1 - i, name);
      // A run that begins with a digit falls to the number branch below and is skipped whole, so
      // the e5 of 1e5 is not taken for a name.
      i = j + 1;
    } else if (IsNameChar(s[i]) && !std::isdigit(static_cast<unsigned char>(s[i]))) {
      size_t start = i;
      while (i < s.size() && IsNameChar(s[i])) ++i;
      fn(start, i - start, std::string(s.substr(start, i - start)));
    } else if (IsNameChar(s[i])) {
      while (i < s.size() && IsNameChar(s[i])) ++i;  // a number
    } else {
      ++i;
    }
  }
}

std::string RenameIdentifier(std::string_view sql, std::string_view from, std::string_view to) {
  std::string out;
  size_t copied = 0;
  // `copied` is the end of the text already written, which works because the spans arrive in
  // ascending order without overlap. Renaming a to b]c in a>0 writes [b]]c] and leaves >0 for the
  // final append.
  ForEachIdentifier(sql, [&](size_t start, size_t length, const std::string& name) {
    if (CompareText(name, from) != 0) return;
    out.append(sql.substr(copied, start - copied));
    out.push_back('[');
    for (char c : to) {
      out.push_back(c);
      if (c == ']') out.push_back(']');
    }
    out.push_back(']');
    copied = start + length;
  });
  out.append(sql.substr(copied));
  return out;
}

const IndexDef* ReferencedKey(const Catalog& catalog, const ForeignKeyDef& fk) {
  const TableDef* ref = catalog.TableById(fk.ref_table_id);
  if (!ref) return nullptr;
  for (const auto& ix : ref->indexes) {
    // Columns are matched by position as well as by count: a unique index on (a, b) does not serve
    // a foreign key that refers to (b, a).
    if (!ix.unique || ix.keys.size() != fk.ref_columns.size()) continue;
    bool same = true;
    for (size_t i = 0; i < ix.keys.size(); ++i) same &= ix.keys[i].column_id == fk.ref_columns[i];
    if (same) return &ix;
  }
  return nullptr;
}

namespace {

// The statement stays owned by the module's batch, so callers must copy what they need from it. A
// null result means there is no parsed statement.
const ast::Stmt* Definition(Context& ctx, const ObjectInfo& o) {
  ModuleEntry& m = ctx.db().Module(o);
  if (!m.batch || m.batch->statements.empty()) return nullptr;
  return m.batch->statements.front().get();
}

}  // namespace

std::vector<RoutineParameter> RoutineParameters(Context& ctx, const ObjectInfo& o) {
  std::vector<RoutineParameter> out;
  if (o.type != ObjectType::kProcedure && o.type != ObjectType::kScalarFunction) return out;
  const ast::Stmt* s = Definition(ctx, o);
  const std::vector<ast::ParameterDef>* params = nullptr;
  if (s && s->kind() == ast::StmtKind::kCreateProcedure) {
    params = &s->As<ast::CreateProcedureStmt>().params;
  } else if (s && s->kind() == ast::StmtKind::kCreateFunction) {
    params = &s->As<ast::CreateFunctionStmt>().params;
  }
  if (!params) return out;
  for (const ast::ParameterDef& p : *params) {
    // A parameter whose type name does not resolve is left out, so the list can be shorter than
    // the declaration.
    std::optional<SqlType> t = SqlType::FromName(p.type.name, p.type.args);
    if (t) out.push_back({p.name, *t, p.output});
  }
  return out;
}

std::optional<SqlType> RoutineReturnType(Context& ctx, const ObjectInfo& o) {
  if (o.type != ObjectType::kScalarFunction) return std::nullopt;
  const ast::Stmt* s = Definition(ctx, o);
  if (!s || s->kind() != ast::StmtKind::kCreateFunction) return std::nullopt;
  const auto& f = s->As<ast::CreateFunctionStmt>();
  if (f.returns_table) return std::nullopt;
  return SqlType::FromName(f.returns.name, f.returns.args);
}

}  // namespace engine
