// SET <option>: the session options a batch may set, one row each (name, kind, what it sets).
// The names are checked before the batch runs (an unknown one is error 195 and nothing runs);
// each SET then takes effect when it runs.
#include <charconv>

#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/interpreter.h"
#include "engine/execution/statements/dml_common.h"

namespace engine {

namespace {

using Flag = SessionOptions::Flag;

enum class OptionKind {
  kFlag,      // ON or OFF: a bit of @@OPTIONS
  kValue,     // a number or a word: `apply` takes it
  kAccepted,  // accepted with no effect here (statistics and plan output, isolation levels, ...)
  kOffOnly,   // OFF is how every statement runs here; ON (compile without running) is refused
  kTable,     // SET IDENTITY_INSERT table ON|OFF: the session's one table (SetIdentityInsert)
};

using Apply = void (*)(SessionOptions& o, const std::string& value);

struct SetOption {
  std::string_view name;  // upper case
  OptionKind kind;
  uint32_t flags;  // kFlag: the bits it sets or clears
  Apply apply;     // kValue
};

int64_t Number(const std::string& text) {
  int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size())
    throw errors::InvalidSetOptionValue(text);
  return n;
}

void ApplyDateFirst(SessionOptions& o, const std::string& value) {
  int64_t n = Number(value);
  if (n < 1 || n > 7) throw errors::DateFirstOutOfRange(value);
  o.datefirst = static_cast<int>(n);
}

void ApplyShowplanText(SessionOptions& o, const std::string& value) {
  const std::string v = UpperAscii(value);
  if (v != "ON" && v != "OFF") throw errors::InvalidSetOptionValue(value);
  o.showplan_text = v == "ON";
}

void ApplyDateFormat(SessionOptions& o, const std::string& value) {
  std::optional<DateOrder> order = ParseDateOrder(value);
  if (!order) throw errors::DateFormatInvalid(value);
  o.date_order = *order;
}

// The languages a session may choose: their names (the alias too) and what each implies.
struct Language {
  std::string_view name;
  std::string_view alias;
  int datefirst;
  DateOrder date_order;
};
constexpr Language kLanguages[] = {
    {"us_english", "English", 7, DateOrder::kMdy},
    {"British", "British English", 1, DateOrder::kDmy},
    {"Italiano", "Italian", 1, DateOrder::kDmy},
};

void ApplyLanguage(SessionOptions& o, const std::string& value) {
  for (const Language& l : kLanguages) {
    if (UpperAscii(value) == UpperAscii(l.name) || UpperAscii(value) == UpperAscii(l.alias)) {
      o.language = l.name;
      o.datefirst = l.datefirst;
      o.date_order = l.date_order;
      return;
    }
  }
  throw errors::NotSupported("the language '" + value + "'");
}

void ApplyTextSize(SessionOptions& o, const std::string& value) {
  int64_t n = Number(value);
  if (n < -1 || n > INT32_MAX) throw errors::InvalidSetOptionValue(value);
  // 0 (and -1) restore the default of 4 KB.
  o.textsize = n <= 0 ? 4096 : static_cast<int>(n);
}

void ApplyLockTimeout(SessionOptions& o, const std::string& value) {
  int64_t n = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size() || n < -1 || n > INT32_MAX) {
    throw errors::InvalidSetOptionValue(value);
  }
  o.lock_timeout = static_cast<int>(n);
}

// SET ANSI_DEFAULTS ON sets the options of the SQL standard's behaviour at once; OFF clears them.
constexpr uint32_t kAnsiDefaults = Flag::kAnsiNulls | Flag::kAnsiNullDfltOn | Flag::kAnsiPadding |
                                   Flag::kAnsiWarnings | Flag::kCursorCloseOnCommit |
                                   Flag::kImplicitTransactions | Flag::kQuotedIdentifier;

constexpr SetOption kOptions[] = {
    {"ANSI_DEFAULTS", OptionKind::kFlag, kAnsiDefaults, nullptr},
    {"ANSI_NULL_DFLT_OFF", OptionKind::kFlag, Flag::kAnsiNullDfltOff, nullptr},
    {"ANSI_NULL_DFLT_ON", OptionKind::kFlag, Flag::kAnsiNullDfltOn, nullptr},
    {"ANSI_NULLS", OptionKind::kFlag, Flag::kAnsiNulls, nullptr},
    {"ANSI_PADDING", OptionKind::kFlag, Flag::kAnsiPadding, nullptr},
    {"ANSI_WARNINGS", OptionKind::kFlag, Flag::kAnsiWarnings, nullptr},
    {"ARITHABORT", OptionKind::kFlag, Flag::kArithAbort, nullptr},
    {"ARITHIGNORE", OptionKind::kFlag, Flag::kArithIgnore, nullptr},
    {"CONCAT_NULL_YIELDS_NULL", OptionKind::kFlag, Flag::kConcatNullYieldsNull, nullptr},
    {"CURSOR_CLOSE_ON_COMMIT", OptionKind::kFlag, Flag::kCursorCloseOnCommit, nullptr},
    {"IMPLICIT_TRANSACTIONS", OptionKind::kFlag, Flag::kImplicitTransactions, nullptr},
    {"NOCOUNT", OptionKind::kFlag, Flag::kNoCount, nullptr},
    {"NUMERIC_ROUNDABORT", OptionKind::kFlag, Flag::kNumericRoundAbort, nullptr},
    {"QUOTED_IDENTIFIER", OptionKind::kFlag, Flag::kQuotedIdentifier, nullptr},
    {"XACT_ABORT", OptionKind::kFlag, Flag::kXactAbort, nullptr},
    {"DATEFIRST", OptionKind::kValue, 0, ApplyDateFirst},
    {"DATEFORMAT", OptionKind::kValue, 0, ApplyDateFormat},
    {"LANGUAGE", OptionKind::kValue, 0, ApplyLanguage},
    {"LOCK_TIMEOUT", OptionKind::kValue, 0, ApplyLockTimeout},
    {"TEXTSIZE", OptionKind::kValue, 0, ApplyTextSize},
    {"CONTEXT_INFO", OptionKind::kAccepted, 0, nullptr},
    {"DEADLOCK_PRIORITY", OptionKind::kAccepted, 0, nullptr},
    {"FIPS_FLAGGER", OptionKind::kAccepted, 0, nullptr},
    {"FMTONLY", OptionKind::kAccepted, 0, nullptr},
    {"FORCEPLAN", OptionKind::kAccepted, 0, nullptr},
    {"IDENTITY_INSERT", OptionKind::kTable, 0, nullptr},
    {"NO_BROWSETABLE", OptionKind::kAccepted, 0, nullptr},
    {"NOEXEC", OptionKind::kOffOnly, 0, nullptr},
    {"OFFSETS", OptionKind::kAccepted, 0, nullptr},
    {"PARSEONLY", OptionKind::kOffOnly, 0, nullptr},
    {"QUERY_GOVERNOR_COST_LIMIT", OptionKind::kAccepted, 0, nullptr},
    {"REMOTE_PROC_TRANSACTIONS", OptionKind::kAccepted, 0, nullptr},
    {"ROWCOUNT", OptionKind::kAccepted, 0, nullptr},
    {"SHOWPLAN_ALL", OptionKind::kAccepted, 0, nullptr},
    {"SHOWPLAN_TEXT", OptionKind::kValue, 0, ApplyShowplanText},
    {"SHOWPLAN_XML", OptionKind::kAccepted, 0, nullptr},
    {"STATISTICS IO", OptionKind::kAccepted, 0, nullptr},
    {"STATISTICS PROFILE", OptionKind::kAccepted, 0, nullptr},
    {"STATISTICS TIME", OptionKind::kAccepted, 0, nullptr},
    {"STATISTICS XML", OptionKind::kAccepted, 0, nullptr},
    {"TRANSACTION ISOLATION LEVEL", OptionKind::kAccepted, 0, nullptr},
};

const SetOption* FindOption(const std::string& name) {
  const std::string upper = UpperAscii(name);
  for (const SetOption& o : kOptions)
    if (o.name == upper) return &o;
  return nullptr;
}

// The text of a quoted value ('dmy', N'dmy', "dmy", [dmy]); other text as it is.
std::string Unquote(const std::string& raw) {
  std::string_view v = raw;
  if (v.size() >= 2 && (v[0] == 'N' || v[0] == 'n') && v[1] == '\'') v.remove_prefix(1);
  if (v.size() >= 2 &&
      ((v.front() == '\'' && v.back() == '\'') || (v.front() == '"' && v.back() == '"') ||
       (v.front() == '[' && v.back() == ']'))) {
    return std::string(v.substr(1, v.size() - 2));
  }
  return raw;
}

}  // namespace

void CheckSetOption(const ast::SetOptionStmt& s) {
  for (const std::string& name : s.options) {
    if (!FindOption(name)) throw errors::UnknownSetOption(name);
  }
}

// At most one table of a session takes explicit identity values at a time (8107 for a second);
// OFF for another table than the one ON changes nothing.
void Interpreter::SetIdentityInsert(const ast::SetOptionStmt& s) {
  Atomic(Access::kRead, [&] {
    Binder binder(ctx_, vars_);
    const bool other_database =
        !s.table.database.empty() && CompareText(s.table.database, ctx_.db().name) != 0;
    const TableDef* t = other_database ? nullptr : binder.FindTable(s.table);
    if (!t) throw errors::CannotFindObjectToIndex(s.table.name);
    if (t->IdentityPos() < 0) throw errors::TableHasNoIdentity(t->name);
    auto& current = s_.identity_insert;
    // A table dropped while ON takes its setting with it.
    if (current && CompareText(current->database, ctx_.db().name) == 0 &&
        !ctx_.catalog().TableById(current->object_id)) {
      current.reset();
    }
    const bool same = current && current->object_id == t->object_id &&
                      CompareText(current->database, ctx_.db().name) == 0;
    if (UpperAscii(s.value) == "OFF") {
      if (same) current.reset();
      return;
    }
    if (current && !same) throw errors::IdentityInsertAlreadyOn(current->qualified_name, t->name);
    current = SessionState::IdentityInsertTable{ctx_.db().name, t->object_id,
                                                QualifiedTableName(ctx_, *t)};
  });
}

void Interpreter::ExecSetOption(const ast::SetOptionStmt& s) {
  CheckSetOption(s);
  // A value may be a variable (SET DATEFIRST @d): its value, as text.
  std::string value = s.value;
  if (!value.empty() && value[0] == '@') {
    int idx = vars_.Find(value);
    if (idx < 0) throw errors::MustDeclareScalarVariable(value);
    value = PrintText(vars_.vars[static_cast<size_t>(idx)].value);
  } else {
    value = Unquote(value);
  }
  SessionOptions& o = s_.options;
  for (const std::string& name : s.options) {
    const SetOption& opt = *FindOption(name);
    switch (opt.kind) {
      case OptionKind::kFlag: {
        const std::string v = UpperAscii(value);
        if (v != "ON" && v != "OFF") throw errors::InvalidSetOptionValue(s.value);
        const bool on = v == "ON";
        o.flags = on ? (o.flags | opt.flags) : (o.flags & ~opt.flags);
        // ANSI_NULL_DFLT_ON and ANSI_NULL_DFLT_OFF exclude one another.
        if (on && (opt.flags & Flag::kAnsiNullDfltOn)) o.Set(Flag::kAnsiNullDfltOff, false);
        if (on && (opt.flags & Flag::kAnsiNullDfltOff)) o.Set(Flag::kAnsiNullDfltOn, false);
        break;
      }
      case OptionKind::kValue:
        opt.apply(o, value);
        break;
      case OptionKind::kAccepted:
        break;
      case OptionKind::kTable:
        SetIdentityInsert(s);
        break;
      case OptionKind::kOffOnly:
        if (UpperAscii(value) != "OFF") throw errors::NotSupported("SET " + name + " ON");
        break;
    }
  }
}

}  // namespace engine
