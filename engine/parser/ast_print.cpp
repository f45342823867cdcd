// ToString() of names, types, expressions, queries and DML statements. The text re-parses to an
// equal tree: binary and unary expressions are parenthesized, so precedence never needs guessing.
#include <string>

#include "engine/parser/ast.h"
#include "engine/parser/lexer.h"
#include "engine/parser/parser_impl.h"
#include "engine/parser/print_util.h"

namespace engine::ast {
namespace print {

std::string Bracket(std::string_view name) {
  std::string out = "[";
  for (char c : name) {
    out += c;
    if (c == ']') out += ']';
  }
  return out + "]";
}

std::string Quote(std::string_view name) {
  // Words that open special syntax when written bare are bracketed too.
  static constexpr std::string_view kContextWords[] = {"CAST", "THROW", "GLOBAL", "OUTPUT", "OUT"};
  // A $ pseudo-column ($action) is written bare, as it is lexed.
  const bool pseudo =
      name.size() > 1 && name[0] == '$' && parser::IsRegularIdentifier(name.substr(1));
  if (!pseudo && !parser::IsRegularIdentifier(name)) return Bracket(name);
  const std::string upper = UpperAscii(name);
  for (std::string_view w : kContextWords)
    if (upper == w) return Bracket(name);
  return std::string(name);
}

std::string NameOrVariable(std::string_view name) {
  if (parser::IsVariableName(name)) return std::string(name);
  return Quote(name);
}

std::string StringLiteral(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

std::string BinaryOpText(BinaryOp op) {
  switch (op) {
    case BinaryOp::kAdd:
      return "+";
    case BinaryOp::kSub:
      return "-";
    case BinaryOp::kMul:
      return "*";
    case BinaryOp::kDiv:
      return "/";
    case BinaryOp::kMod:
      return "%";
    case BinaryOp::kBitAnd:
      return "&";
    case BinaryOp::kBitOr:
      return "|";
    case BinaryOp::kBitXor:
      return "^";
    case BinaryOp::kEq:
      return "=";
    case BinaryOp::kNe:
      return "<>";
    case BinaryOp::kLt:
      return "<";
    case BinaryOp::kLe:
      return "<=";
    case BinaryOp::kGt:
      return ">";
    case BinaryOp::kGe:
      return ">=";
    case BinaryOp::kNotLt:
      return "!<";
    case BinaryOp::kNotGt:
      return "!>";
    case BinaryOp::kAnd:
      return "AND";
    case BinaryOp::kOr:
      return "OR";
  }
  return "?";
}

std::string StatementLines(const std::vector<StmtPtr>& body) {
  std::string out;
  for (const StmtPtr& s : body) out += s->ToString() + ";\n";
  return out;
}

std::string BodyToBatchEnd(const std::vector<StmtPtr>& body) {
  return Join(body, ";\n", [](const StmtPtr& s) { return s->ToString(); });
}

}  // namespace print

using print::Join;
using print::Quote;

namespace {

std::string PrintTop(const ExprPtr& top) {
  return top ? " TOP (" + top->ToString() + ")" : "";
}

std::string PrintFrom(const std::vector<TableRefPtr>& from) {
  if (from.empty()) return "";
  return " FROM " + Join(from, ", ", [](const TableRefPtr& t) { return t->ToString(); });
}

std::string PrintWhere(const ExprPtr& where, const std::string& current_of) {
  if (!current_of.empty()) return " WHERE CURRENT OF " + print::NameOrVariable(current_of);
  return where ? " WHERE " + where->ToString() : "";
}

std::string PrintCompound(const std::optional<BinaryOp>& op) {
  return op ? " " + print::BinaryOpText(*op) + "= " : " = ";
}

}  // namespace

std::string ObjectName::ToString() const {
  // A table variable: @t.
  if (server.empty() && database.empty() && schema.empty() && parser::IsVariableName(name) &&
      name.rfind("@@", 0) != 0)
    return name;
  const std::string* parts[] = {&server, &database, &schema, &name};
  int first = 3;
  for (int i = 0; i < 3; ++i) {
    if (!parts[i]->empty()) {
      first = i;
      break;
    }
  }
  std::string out;
  for (int i = first; i < 4; ++i) {
    if (i > first) out += ".";
    if (!parts[i]->empty()) out += print::Bracket(*parts[i]);
  }
  return out;
}

std::string TypeName::ToString() const {
  std::string out = Quote(name);
  if (!args.empty()) out += "(" + Join(args, ", ", [](const std::string& a) { return a; }) + ")";
  return out;
}

// ---- expressions ----

std::string Literal::ToString() const {
  switch (type) {
    case Type::kNull:
      return "NULL";
    case Type::kNumber:
    case Type::kMoney:
      return text;
    case Type::kString:
      return print::StringLiteral(text);
    case Type::kUnicodeString:
      return "N" + print::StringLiteral(text);
    case Type::kBinary:
      return text;
    case Type::kDefault:
      return "DEFAULT";
  }
  return text;
}

std::string VariableRef::ToString() const {
  return name;
}

std::string ColumnRef::ToString() const {
  return Join(parts, ".", [](const std::string& p) { return Quote(p); });
}

std::string StarExpr::ToString() const {
  std::string out;
  for (const std::string& q : qualifier) out += Quote(q) + ".";
  return out + "*";
}

namespace {

// Operators parsed as one left-associative run: OR, AND, the additive and the multiplicative
// ones. 0 for the others.
int ChainLevel(BinaryOp op) {
  switch (op) {
    case BinaryOp::kOr:
      return 1;
    case BinaryOp::kAnd:
      return 2;
    case BinaryOp::kAdd:
    case BinaryOp::kSub:
    case BinaryOp::kBitAnd:
    case BinaryOp::kBitOr:
    case BinaryOp::kBitXor:
      return 3;
    case BinaryOp::kMul:
    case BinaryOp::kDiv:
    case BinaryOp::kMod:
      return 4;
    default:
      return 0;
  }
}

// A binary expression without its outer parentheses. Left operands of the same run print bare
// too: "a + b - c" reads back as the same tree, where a parenthesis per operator would nest one
// level deeper each and could pass the parser's nesting limit on a long run. The run is walked in
// a loop, so its length costs no stack.
std::string BinaryBare(const BinaryExpr& e) {
  std::vector<const BinaryExpr*> run{&e};
  while (run.back()->left->kind() == ExprKind::kBinary) {
    const auto& left = static_cast<const BinaryExpr&>(*run.back()->left);
    if (ChainLevel(left.op) == 0 || ChainLevel(left.op) != ChainLevel(e.op)) break;
    run.push_back(&left);
  }
  std::string out = run.back()->left->ToString();
  for (auto it = run.rbegin(); it != run.rend(); ++it) {
    out += " ";
    out += print::BinaryOpText((*it)->op);
    out += " ";
    out += (*it)->right->ToString();
  }
  return out;
}

// A unary expression without its outer parentheses; a run of signs prints as one: "- -x".
std::string UnaryBare(const UnaryExpr& e) {
  const char* op = "";
  switch (e.op) {
    case UnaryOp::kMinus:
      op = "-";
      break;
    case UnaryOp::kPlus:
      op = "+";
      break;
    case UnaryOp::kBitNot:
      op = "~";
      break;
    case UnaryOp::kNot:
      return "NOT " + e.operand->ToString();
  }
  if (e.operand->kind() == ExprKind::kUnary &&
      static_cast<const UnaryExpr&>(*e.operand).op != UnaryOp::kNot) {
    // The blank keeps "- -x" from reading as a comment.
    return std::string(op) + " " + UnaryBare(static_cast<const UnaryExpr&>(*e.operand));
  }
  return op + e.operand->ToString();
}

}  // namespace

std::string UnaryExpr::ToString() const {
  return "(" + UnaryBare(*this) + ")";
}

std::string BinaryExpr::ToString() const {
  return "(" + BinaryBare(*this) + ")";
}

std::string IsNullExpr::ToString() const {
  return "(" + operand->ToString() + (negated ? " IS NOT NULL)" : " IS NULL)");
}

std::string BetweenExpr::ToString() const {
  return "(" + operand->ToString() + (negated ? " NOT" : "") + " BETWEEN " + low->ToString() +
         " AND " + high->ToString() + ")";
}

std::string LikeExpr::ToString() const {
  return "(" + operand->ToString() + (negated ? " NOT" : "") + " LIKE " + pattern->ToString() +
         (escape ? " ESCAPE " + escape->ToString() : "") + ")";
}

std::string InExpr::ToString() const {
  std::string inner = subquery ? subquery->ToString()
                               : Join(list, ", ", [](const ExprPtr& e) { return e->ToString(); });
  return "(" + operand->ToString() + (negated ? " NOT" : "") + " IN (" + inner + "))";
}

std::string QuantifiedExpr::ToString() const {
  static constexpr std::string_view kWords[] = {" ALL (", " ANY (", " SOME ("};
  return "(" + operand->ToString() + " " + print::BinaryOpText(op) +
         std::string(kWords[static_cast<int>(quantifier)]) + subquery->ToString() + "))";
}

std::string ExistsExpr::ToString() const {
  return "EXISTS (" + subquery->ToString() + ")";
}

std::string SubqueryExpr::ToString() const {
  return "(" + query->ToString() + ")";
}

std::string CaseExpr::ToString() const {
  std::string out = "CASE";
  if (operand) out += " " + operand->ToString();
  for (const auto& [when, then] : whens)
    out += " WHEN " + when->ToString() + " THEN " + then->ToString();
  if (else_expr) out += " ELSE " + else_expr->ToString();
  return out + " END";
}

std::string CastExpr::ToString() const {
  const std::string prefix = is_try ? "TRY_" : "";
  if (!is_convert) {
    return prefix + "CAST(" + operand->ToString() + " AS " + type.ToString() + ")";
  }
  return prefix + "CONVERT(" + type.ToString() + ", " + operand->ToString() +
         (style ? ", " + style->ToString() : "") + ")";
}

namespace {

// "a, b DESC": the items of an ORDER BY.
std::string OrderItemsText(const std::vector<OrderItem>& items) {
  return Join(items, ", ", [](const OrderItem& o) {
    return o.expr->ToString() + (o.descending ? " DESC" : "");
  });
}

}  // namespace

std::string FunctionCall::ToString() const {
  if (niladic) return name.name;
  if (name.schema.empty() && args.size() == 2 && UpperAscii(name.name) == "TRIM") {
    return "TRIM(" + args[0]->ToString() + " FROM " + args[1]->ToString() + ")";
  }
  std::string out;
  for (const std::string* p : {&name.server, &name.database, &name.schema}) {
    if (!p->empty() || !out.empty()) out += Quote(*p) + ".";
  }
  out += Quote(name.name) + "(";
  if (distinct) out += "DISTINCT ";
  out += Join(args, ", ", [](const ExprPtr& e) { return e->ToString(); });
  if (!within_group.empty()) {
    out += ") WITHIN GROUP (ORDER BY " + OrderItemsText(within_group);
  }
  out += ")";
  if (over) out += " " + over->ToString();
  return out;
}

namespace {

std::string WindowBoundText(const WindowBound& b) {
  switch (b.kind) {
    case WindowBound::Kind::kUnboundedPreceding:
      return "UNBOUNDED PRECEDING";
    case WindowBound::Kind::kPreceding:
      return b.offset + " PRECEDING";
    case WindowBound::Kind::kCurrentRow:
      return "CURRENT ROW";
    case WindowBound::Kind::kFollowing:
      return b.offset + " FOLLOWING";
    case WindowBound::Kind::kUnboundedFollowing:
      return "UNBOUNDED FOLLOWING";
  }
  return {};
}

}  // namespace

std::string WindowSpec::ToString() const {
  std::string out = "OVER (";
  if (!partition_by.empty()) {
    out +=
        "PARTITION BY " + Join(partition_by, ", ", [](const ExprPtr& e) { return e->ToString(); });
  }
  if (!order_by.empty()) {
    if (!partition_by.empty()) out += " ";
    out += "ORDER BY " + OrderItemsText(order_by);
  }
  if (frame) {
    if (!partition_by.empty() || !order_by.empty()) out += " ";
    out += std::string(frame->rows ? "ROWS" : "RANGE") + " BETWEEN " +
           WindowBoundText(frame->start) + " AND " + WindowBoundText(frame->end);
  }
  return out + ")";
}

// ---- queries ----

std::string NamedTableRef::ToString() const {
  std::string out = name.ToString();
  if (is_call) {
    out += "(" + Join(args, ", ", [](const ExprPtr& e) { return e->ToString(); }) + ")";
  }
  if (!alias.empty()) out += " AS " + Quote(alias);
  if (!hints.empty())
    out += " WITH (" + Join(hints, ", ", [](const std::string& h) { return h; }) + ")";
  return out;
}

std::string DerivedTableRef::ToString() const {
  std::string out = "(" + query->ToString() + ") AS " + Quote(alias);
  if (!column_aliases.empty()) out += " (" + print::JoinQuoted(column_aliases) + ")";
  return out;
}

std::string JoinRef::ToString() const {
  static constexpr std::string_view kNames[] = {
      " INNER JOIN ", " LEFT OUTER JOIN ", " RIGHT OUTER JOIN ", " FULL OUTER JOIN ",
      " CROSS JOIN ", " CROSS APPLY ",     " OUTER APPLY "};
  std::string r = right->ToString();
  if (right->kind() == TableRefKind::kJoin) r = "(" + r + ")";
  std::string out = left->ToString() + std::string(kNames[static_cast<int>(type)]) + r;
  if (on) out += " ON " + on->ToString();
  return out;
}

namespace {

// The source of PIVOT/UNPIVOT: a join in parentheses.
std::string PivotSourceText(const TableRef& source) {
  std::string s = source.ToString();
  return source.kind() == TableRefKind::kJoin ? "(" + s + ")" : s;
}

std::string PrintSelectItem(const SelectItem& i) {
  if (!i.assign_variable.empty())
    return i.assign_variable + PrintCompound(i.assign_compound) + i.expr->ToString();
  std::string s = i.expr->ToString();
  if (!i.alias.empty()) s += " AS " + Quote(i.alias);
  return s;
}

}  // namespace

std::string PivotRef::ToString() const {
  std::string col;
  for (const std::string& p : pivot_column) col += (col.empty() ? "" : ".") + Quote(p);
  return PivotSourceText(*source) + " PIVOT (" + aggregate->ToString() + " FOR " + col + " IN (" +
         print::JoinQuoted(values) + ")) AS " + Quote(alias);
}

std::string UnpivotRef::ToString() const {
  return PivotSourceText(*source) + " UNPIVOT (" + Quote(value_column) + " FOR " +
         Quote(name_column) + " IN (" + print::JoinQuoted(columns) + ")) AS " + Quote(alias);
}

std::string QuerySpec::ToString() const {
  std::string out = "SELECT";
  if (distinct) out += " DISTINCT";
  if (top) {
    out += PrintTop(top);
    if (top_percent) out += " PERCENT";
    if (top_with_ties) out += " WITH TIES";
  }
  out += " " + Join(items, ", ", PrintSelectItem);
  if (!into.empty()) out += " INTO " + into.ToString();
  out += PrintFrom(from);
  if (where) out += " WHERE " + where->ToString();
  if (!group_by.empty())
    out += " GROUP BY " + Join(group_by, ", ", [](const ExprPtr& e) { return e->ToString(); });
  if (having) out += " HAVING " + having->ToString();
  return out;
}

std::string QueryExpr::ToString() const {
  std::string out;
  if (op == SetOp::kNone) {
    out = block->ToString();
  } else {
    // Operands that are themselves set operations, or carry ORDER BY, go in parentheses, so
    // left-to-right grouping and INTERSECT's tighter binding read back unchanged.
    auto operand = [](const QueryExpr& q) {
      if (q.op == SetOp::kNone && q.order_by.empty()) return q.ToString();
      return "(" + q.ToString() + ")";
    };
    static constexpr std::string_view kOps[] = {"", " UNION ", " UNION ALL ", " EXCEPT ",
                                                " INTERSECT "};
    out = operand(*left) + std::string(kOps[static_cast<int>(op)]) + operand(*right);
  }
  if (!order_by.empty()) {
    out += " ORDER BY " + OrderItemsText(order_by);
  }
  if (offset) out += " OFFSET " + offset->ToString() + " ROWS";
  if (fetch) out += " FETCH NEXT " + fetch->ToString() + " ROWS ONLY";
  if (with) out = with->ToString() + out;
  return out;
}

std::string WithClause::ToString() const {
  return "WITH " +
         Join(ctes, ", ",
              [](const CommonTableExpr& c) {
                std::string out = Quote(c.name);
                if (!c.columns.empty()) out += " (" + print::JoinQuoted(c.columns) + ")";
                return out + " AS (" + c.query->ToString() + ")";
              }) +
         " ";
}

std::string OptionClauseText(const std::optional<int>& max_recursion) {
  if (!max_recursion) return "";
  return " OPTION (MAXRECURSION " + std::to_string(*max_recursion) + ")";
}

// ---- DML ----

std::string SelectStmt::ToString() const {
  return query->ToString() + OptionClauseText(max_recursion);
}

std::string OutputClause::ToString() const {
  std::string out = "OUTPUT " + Join(items, ", ", PrintSelectItem);
  if (!into.empty()) out += " INTO " + into.ToString();
  if (!into_columns.empty()) out += " (" + print::JoinQuoted(into_columns) + ")";
  return out;
}

namespace {

std::string PrintOutput(const std::vector<OutputClause>& output) {
  std::string out;
  for (const OutputClause& c : output) out += " " + c.ToString();
  return out;
}

}  // namespace

std::string InsertStmt::ToString() const {
  std::string out = (with ? with->ToString() : "") + "INSERT INTO " + table.ToString();
  if (!columns.empty()) out += " (" + print::JoinQuoted(columns) + ")";
  out += PrintOutput(output);
  if (default_values) return out + " DEFAULT VALUES";
  if (exec) return out + " " + exec->ToString();
  if (select) return out + " " + select->ToString() + OptionClauseText(max_recursion);
  return out + " VALUES " + Join(values, ", ", [](const std::vector<ExprPtr>& row) {
           return "(" +
                  Join(
                      row, ", ",
                      [](const ExprPtr& e) { return e ? e->ToString() : std::string("DEFAULT"); }) +
                  ")";
         });
}

namespace {

std::string PrintSets(const std::vector<SetClause>& sets) {
  return Join(sets, ", ", [](const SetClause& c) {
    std::string s;
    if (!c.variable.empty()) s += c.variable;
    if (!c.column.empty()) {
      if (!s.empty()) s += " = ";
      s += Join(c.column, ".", [](const std::string& p) { return Quote(p); });
    }
    return s + PrintCompound(c.compound) + (c.value ? c.value->ToString() : "DEFAULT");
  });
}

}  // namespace

std::string UpdateStmt::ToString() const {
  std::string out = (with ? with->ToString() : "") + "UPDATE" + PrintTop(top) + " " +
                    target.ToString() + " SET " + PrintSets(sets);
  return out + PrintOutput(output) + PrintFrom(from) + PrintWhere(where, current_of) +
         OptionClauseText(max_recursion);
}

std::string DeleteStmt::ToString() const {
  return (with ? with->ToString() : "") + "DELETE" + PrintTop(top) + " FROM " + target.ToString() +
         PrintOutput(output) + PrintFrom(from) + PrintWhere(where, current_of) +
         OptionClauseText(max_recursion);
}

std::string MergeClause::ToString() const {
  static constexpr std::string_view kWhen[] = {"WHEN MATCHED", "WHEN NOT MATCHED BY TARGET",
                                               "WHEN NOT MATCHED BY SOURCE"};
  std::string out(kWhen[static_cast<int>(when)]);
  if (condition) out += " AND " + condition->ToString();
  out += " THEN ";
  switch (action) {
    case MergeAction::kUpdate:
      return out + "UPDATE SET " + PrintSets(sets);
    case MergeAction::kDelete:
      return out + "DELETE";
    case MergeAction::kInsert:
      break;
  }
  out += "INSERT";
  if (!columns.empty()) out += " (" + print::JoinQuoted(columns) + ")";
  if (default_values) return out + " DEFAULT VALUES";
  return out + " VALUES (" +
         Join(values, ", ",
              [](const ExprPtr& e) { return e ? e->ToString() : std::string("DEFAULT"); }) +
         ")";
}

std::string MergeStmt::ToString() const {
  std::string out =
      (with ? with->ToString() : "") + "MERGE" + PrintTop(top) + " INTO " + target.ToString();
  if (!alias.empty()) out += " AS " + Quote(alias);
  out += " USING " + source->ToString() + " ON " + on->ToString();
  for (const MergeClause& c : clauses) out += " " + c.ToString();
  return out + PrintOutput(output) + OptionClauseText(max_recursion);
}

}  // namespace engine::ast
