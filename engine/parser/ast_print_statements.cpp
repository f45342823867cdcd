// ToString() of DDL, control-of-flow, routine, cursor and administration statements.
#include <string>

#include "engine/parser/ast.h"
#include "engine/parser/print_util.h"

namespace engine::ast {

using print::Join;
using print::Quote;

namespace {

std::string PrintOptions(const std::vector<std::pair<std::string, std::string>>& options) {
  if (options.empty()) return "";
  return " WITH (" +
         Join(options, ", ",
              [](const std::pair<std::string, std::string>& o) {
                return o.second.empty() ? o.first : o.first + " = " + o.second;
              }) +
         ")";
}

std::string PrintWords(std::string_view prefix, const std::vector<std::string>& words) {
  if (words.empty()) return "";
  return std::string(prefix) + Join(words, ", ", [](const std::string& w) { return w; });
}

std::string PrintTableElements(const std::vector<ColumnDefinition>& columns,
                               const std::vector<ConstraintDef>& constraints) {
  std::vector<std::string> items;
  for (const ColumnDefinition& c : columns) items.push_back(c.ToString());
  for (const ConstraintDef& c : constraints) items.push_back(c.ToString());
  return "(" + PrintWords("", items) + ")";
}

std::string PrintIndexColumns(const std::vector<IndexColumn>& cols) {
  return "(" +
         Join(cols, ", ",
              [](const IndexColumn& c) { return Quote(c.name) + (c.descending ? " DESC" : ""); }) +
         ")";
}

std::string PrintClustered(const std::optional<bool>& clustered) {
  if (!clustered) return "";
  return *clustered ? " CLUSTERED" : " NONCLUSTERED";
}

std::string PrintAction(ReferentialAction a) {
  switch (a) {
    case ReferentialAction::kNoAction:
      return "NO ACTION";
    case ReferentialAction::kCascade:
      return "CASCADE";
    case ReferentialAction::kSetNull:
      return "SET NULL";
    case ReferentialAction::kSetDefault:
      return "SET DEFAULT";
  }
  return "";
}

std::string PrintParams(const std::vector<ParameterDef>& params) {
  return Join(params, ", ", [](const ParameterDef& p) {
    return p.name + " " + p.type.ToString() + (p.varying ? " VARYING" : "") +
           (p.default_value ? " = " + p.default_value->ToString() : "") +
           (p.output ? " OUTPUT" : "");
  });
}

// A procedure argument: constants keep their sign unparenthesized (EXEC p -1).
std::string PrintExecValue(const ExprPtr& e) {
  if (!e) return "DEFAULT";
  if (e->kind() == ExprKind::kUnary) {
    const auto& u = e->As<UnaryExpr>();
    return (u.op == UnaryOp::kMinus ? "-" : "+") + u.operand->ToString();
  }
  return e->ToString();
}

}  // namespace

std::string ConstraintDef::ToString() const {
  std::string out = name.empty() ? "" : "CONSTRAINT " + Quote(name) + " ";
  switch (kind) {
    case ConstraintKind::kPrimaryKey:
    case ConstraintKind::kUnique:
      out += kind == ConstraintKind::kPrimaryKey ? "PRIMARY KEY" : "UNIQUE";
      out += PrintClustered(clustered);
      if (!columns.empty()) out += " " + PrintIndexColumns(columns);
      out += PrintOptions(options);
      if (!filegroup.empty()) out += " ON " + print::Bracket(filegroup);
      break;
    case ConstraintKind::kForeignKey:
      if (!columns.empty()) {
        out += "FOREIGN KEY (" +
               Join(columns, ", ", [](const IndexColumn& c) { return Quote(c.name); }) + ") ";
      }
      out += "REFERENCES " + ref_table.ToString();
      if (!ref_columns.empty()) out += " (" + print::JoinQuoted(ref_columns) + ")";
      if (on_delete != ReferentialAction::kNoAction) out += " ON DELETE " + PrintAction(on_delete);
      if (on_update != ReferentialAction::kNoAction) out += " ON UPDATE " + PrintAction(on_update);
      break;
    case ConstraintKind::kCheck:
      out += "CHECK (" + expr->ToString() + ")";
      break;
    case ConstraintKind::kDefault:
      out += "DEFAULT " + expr->ToString();
      if (with_values) out += " WITH VALUES";
      if (!for_column.empty()) out += " FOR " + Quote(for_column);
      break;
  }
  return out;
}

std::string ColumnDefinition::ToString() const {
  std::string out = Quote(name) + " " + type.ToString();
  if (!collation.empty()) out += " COLLATE " + Quote(collation);
  if (identity) out += " IDENTITY(" + identity_seed + ", " + identity_increment + ")";
  if (nullable) out += *nullable ? " NULL" : " NOT NULL";
  for (const ConstraintDef& c : constraints) out += " " + c.ToString();
  return out;
}

std::string CreateTableStmt::ToString() const {
  std::string out = "CREATE TABLE " + name.ToString();
  if (has_column_list) out += " " + PrintTableElements(columns, constraints);
  if (!filegroup.empty()) out += " ON " + print::Bracket(filegroup);
  if (!textimage_filegroup.empty()) out += " TEXTIMAGE_ON " + print::Bracket(textimage_filegroup);
  return out;
}

std::string AlterTableStmt::ToString() const {
  std::string out = "ALTER TABLE " + table.ToString();
  if (with_nocheck) out += " WITH NOCHECK";
  if (with_check) out += " WITH CHECK";
  switch (action) {
    case AlterAction::kAdd: {
      std::vector<std::string> items;
      for (const ColumnDefinition& c : add_columns) items.push_back(c.ToString());
      for (const ConstraintDef& c : add_constraints) items.push_back(c.ToString());
      return out + PrintWords(" ADD ", items);
    }
    case AlterAction::kAlterColumn:
      return out + " ALTER COLUMN " + add_columns.at(0).ToString();
    case AlterAction::kDropColumn:
      return out + " DROP COLUMN " + print::JoinQuoted(drop_names);
    case AlterAction::kDropConstraint:
      return out + " DROP CONSTRAINT " + print::JoinQuoted(drop_names);
    case AlterAction::kCheckConstraint:
      return out + (enable_constraints ? " CHECK" : " NOCHECK") + " CONSTRAINT " +
             (drop_names.empty() ? "ALL" : print::JoinQuoted(drop_names));
  }
  return out;
}

std::string CreateIndexStmt::ToString() const {
  std::string out = std::string("CREATE") + (unique ? " UNIQUE" : "") + PrintClustered(clustered) +
                    " INDEX " + Quote(name) + " ON " + table.ToString() + " " +
                    PrintIndexColumns(columns);
  if (!include.empty()) out += " INCLUDE (" + print::JoinQuoted(include) + ")";
  out += PrintOptions(options);
  if (!filegroup.empty()) out += " ON " + print::Bracket(filegroup);
  return out;
}

std::string DropIndexStmt::ToString() const {
  return "DROP INDEX " + Join(targets, ", ", [](const Target& t) {
           return Quote(t.index) + " ON " + t.table.ToString();
         });
}

std::string DropStmt::ToString() const {
  static constexpr std::string_view kKinds[] = {"TABLE",   "VIEW",     "FUNCTION", "PROCEDURE",
                                                "TRIGGER", "DATABASE", "LOGIN"};
  return "DROP " + std::string(kKinds[static_cast<int>(object)]) +
         (if_exists ? " IF EXISTS " : " ") +
         Join(names, ", ", [](const ObjectName& n) { return n.ToString(); });
}

std::string TruncateStmt::ToString() const {
  return "TRUNCATE TABLE " + table.ToString();
}

std::string CreateDatabaseStmt::ToString() const {
  return "CREATE DATABASE " + print::Bracket(name);
}

std::string UseStmt::ToString() const {
  return "USE " + print::Bracket(database);
}

// ---- procedural ----

std::string DeclareStmt::ToString() const {
  return "DECLARE " + Join(vars, ", ", [](const VariableDecl& v) {
           if (v.is_cursor) return v.name + " CURSOR";
           if (v.is_table)
             return v.name + " TABLE " + PrintTableElements(v.table_columns, v.table_constraints);
           return v.name + " " + v.type.ToString() + (v.init ? " = " + v.init->ToString() : "");
         });
}

std::string SetVariableStmt::ToString() const {
  if (cursor) {
    // The definition prints as DECLARE [name] CURSOR ...: the part from CURSOR on.
    const std::string def = cursor->ToString();
    return "SET " + name + " = " + def.substr(def.find("CURSOR"));
  }
  return "SET " + name + (compound ? " " + print::BinaryOpText(*compound) + "= " : " = ") +
         value->ToString();
}

std::string SetOptionStmt::ToString() const {
  std::string out = "SET " + PrintWords("", options);
  if (!table.empty()) out += " " + table.ToString();
  return out + " " + value;
}

std::string IfStmt::ToString() const {
  std::string out = "IF " + condition->ToString() + " " + then_stmt->ToString();
  // MERGE must end with ';' before ELSE; elsewhere the ';' that ends the IF ends it too.
  if (else_stmt && then_stmt->kind() == StmtKind::kMerge) out += ";";
  if (else_stmt) out += " ELSE " + else_stmt->ToString();
  return out;
}

std::string WhileStmt::ToString() const {
  return "WHILE " + condition->ToString() + " " + body->ToString();
}

std::string BlockStmt::ToString() const {
  return "BEGIN\n" + print::StatementLines(body) + "END";
}

std::string TransactionStmt::ToString() const {
  static constexpr std::string_view kOps[] = {"BEGIN", "COMMIT", "ROLLBACK", "SAVE"};
  std::string out = std::string(kOps[static_cast<int>(op)]) + " TRANSACTION";
  if (!name.empty()) out += " " + print::NameOrVariable(name);
  return out;
}

std::string PrintStmt::ToString() const {
  return "PRINT " + value->ToString();
}

std::string ReturnStmt::ToString() const {
  return value ? "RETURN " + value->ToString() : "RETURN";
}

std::string BreakStmt::ToString() const {
  return "BREAK";
}

std::string GotoStmt::ToString() const {
  return "GOTO " + print::Quote(label);
}

std::string LabelStmt::ToString() const {
  return print::Quote(label) + ":";
}

std::string ContinueStmt::ToString() const {
  return "CONTINUE";
}

std::string TryCatchStmt::ToString() const {
  return "BEGIN TRY\n" + print::StatementLines(try_body) + "END TRY\nBEGIN CATCH\n" +
         print::StatementLines(catch_body) + "END CATCH";
}

std::string ExecStmt::ToString() const {
  if (procedure.empty() && procedure_variable.empty()) {
    return "EXEC (" + Join(dynamic_sql, " + ", [](const ExprPtr& e) { return e->ToString(); }) +
           ")";
  }
  std::string out = "EXEC ";
  if (!return_variable.empty()) out += return_variable + " = ";
  out += procedure_variable.empty() ? procedure.ToString() : procedure_variable;
  if (!args.empty()) {
    out += " " + Join(args, ", ", [](const ExecArg& a) {
             return (a.name.empty() ? "" : a.name + " = ") + PrintExecValue(a.value) +
                    (a.output ? " OUTPUT" : "");
           });
  }
  return out;
}

std::string RaiserrorStmt::ToString() const {
  return "RAISERROR(" + Join(args, ", ", [](const ExprPtr& e) { return e->ToString(); }) + ")" +
         PrintWords(" WITH ", options);
}

std::string ThrowStmt::ToString() const {
  if (args.empty()) return "THROW";
  return "THROW " + Join(args, ", ", [](const ExprPtr& e) { return e->ToString(); });
}

std::string EmptyStmt::ToString() const {
  return "";
}

// ---- routines ----

std::string CreateFunctionStmt::ToString() const {
  std::string out = std::string(alter ? "ALTER" : "CREATE") + " FUNCTION " + name.ToString() +
                    " (" + PrintParams(params) + ") RETURNS " +
                    (returns_table ? "TABLE" : returns.ToString()) + PrintWords(" WITH ", options) +
                    " AS ";
  if (returns_table) return out + "RETURN " + table_query->ToString();
  return out + body->ToString();
}

std::string CreateProcedureStmt::ToString() const {
  std::string out = std::string(alter ? "ALTER" : "CREATE") + " PROCEDURE " + name.ToString();
  if (!params.empty()) out += " " + PrintParams(params);
  return out + PrintWords(" WITH ", options) + " AS\n" + print::BodyToBatchEnd(body);
}

std::string CreateViewStmt::ToString() const {
  std::string out = std::string(alter ? "ALTER" : "CREATE") + " VIEW " + name.ToString();
  if (!columns.empty()) out += " (" + print::JoinQuoted(columns) + ")";
  out += PrintWords(" WITH ", options) + " AS " + query->ToString();
  if (check_option) out += " WITH CHECK OPTION";
  return out;
}

std::string CreateTriggerStmt::ToString() const {
  static constexpr std::string_view kEvents[] = {"INSERT", "UPDATE", "DELETE"};
  return std::string(alter ? "ALTER" : "CREATE") + " TRIGGER " + name.ToString() + " ON " +
         table.ToString() + (instead_of ? " INSTEAD OF " : " AFTER ") +
         Join(events, ", ",
              [](TriggerEvent e) { return std::string(kEvents[static_cast<int>(e)]); }) +
         " AS\n" + print::BodyToBatchEnd(body);
}

// ---- cursors ----

std::string DeclareCursorStmt::ToString() const {
  std::string out = "DECLARE " + Quote(name) + " CURSOR";
  if (local) out += *local ? " LOCAL" : " GLOBAL";
  for (const std::string& o : options) out += " " + o;
  out += " FOR " + query->ToString();
  if (for_update) {
    out += " FOR UPDATE";
    if (!update_columns.empty()) out += " OF " + print::JoinQuoted(update_columns);
  }
  return out;
}

std::string CursorOpStmt::ToString() const {
  static constexpr std::string_view kOps[] = {"OPEN ", "CLOSE ", "DEALLOCATE "};
  return std::string(kOps[static_cast<int>(op)]) + (global ? "GLOBAL " : "") +
         print::NameOrVariable(cursor);
}

std::string FetchStmt::ToString() const {
  return "FETCH " + direction + (offset ? " " + offset->ToString() : "") + " FROM " +
         (global ? "GLOBAL " : "") + print::NameOrVariable(cursor) + PrintWords(" INTO ", into);
}

// ---- administration ----

std::string BackupStmt::ToString() const {
  return "BACKUP DATABASE " + print::NameOrVariable(database) + " TO DISK = " + disk->ToString() +
         PrintWords(" WITH ", options);
}

std::string RestoreStmt::ToString() const {
  static constexpr std::string_view kKinds[] = {"DATABASE", "HEADERONLY", "VERIFYONLY",
                                                "FILELISTONLY"};
  std::string out = "RESTORE " + std::string(kKinds[static_cast<int>(restore)]);
  if (restore == RestoreKind::kDatabase) out += " " + print::NameOrVariable(database);
  return out + " FROM DISK = " + disk->ToString() + PrintWords(" WITH ", options);
}

std::string CreateLoginStmt::ToString() const {
  std::vector<std::string> opts;
  for (const auto& [k, v] : options) opts.push_back(k + " = " + v);
  std::string out = "CREATE LOGIN " + print::Bracket(name);
  if (from_windows) return out + " FROM WINDOWS" + PrintWords(" WITH ", opts);
  return out + " WITH PASSWORD = " + password->ToString() + PrintWords(", ", opts);
}

std::string Batch::ToString() const {
  return print::StatementLines(statements);
}

}  // namespace engine::ast
