// One walk compares every tree: each node type only names its fields (Fields() below), and the
// walk descends through pointers, lists, optionals and pairs the same way for all of them. A field
// added to a node in ast.h is compared once it is named here.
#include "engine/parser/tests/ast_compare.h"

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine::ast {
namespace {

template <class T>
struct Field {
  const char* name;
  const T& value;
};
template <class T>
Field(const char*, const T&) -> Field<T>;

#define AST_FIELD(member) \
  Field {                 \
#member, x.member     \
  }

auto Fields(const ObjectName& x) {
  return std::tuple{AST_FIELD(server), AST_FIELD(database), AST_FIELD(schema), AST_FIELD(name)};
}
auto Fields(const TypeName& x) {
  return std::tuple{AST_FIELD(name), AST_FIELD(args)};
}

// Expressions.
auto Fields(const Literal& x) {
  return std::tuple{AST_FIELD(type), AST_FIELD(text)};
}
auto Fields(const VariableRef& x) {
  return std::tuple{AST_FIELD(name)};
}
auto Fields(const ColumnRef& x) {
  return std::tuple{AST_FIELD(parts)};
}
auto Fields(const StarExpr& x) {
  return std::tuple{AST_FIELD(qualifier)};
}
auto Fields(const UnaryExpr& x) {
  return std::tuple{AST_FIELD(op), AST_FIELD(operand)};
}
auto Fields(const BinaryExpr& x) {
  return std::tuple{AST_FIELD(op), AST_FIELD(left), AST_FIELD(right)};
}
auto Fields(const IsNullExpr& x) {
  return std::tuple{AST_FIELD(operand), AST_FIELD(negated)};
}
auto Fields(const BetweenExpr& x) {
  return std::tuple{AST_FIELD(operand), AST_FIELD(low), AST_FIELD(high), AST_FIELD(negated)};
}
auto Fields(const LikeExpr& x) {
  return std::tuple{AST_FIELD(operand), AST_FIELD(pattern), AST_FIELD(escape), AST_FIELD(negated)};
}
auto Fields(const InExpr& x) {
  return std::tuple{AST_FIELD(operand), AST_FIELD(list), AST_FIELD(subquery), AST_FIELD(negated)};
}
auto Fields(const ExistsExpr& x) {
  return std::tuple{AST_FIELD(subquery)};
}
auto Fields(const QuantifiedExpr& x) {
  return std::tuple{AST_FIELD(operand), AST_FIELD(op), AST_FIELD(quantifier), AST_FIELD(subquery)};
}
auto Fields(const SubqueryExpr& x) {
  return std::tuple{AST_FIELD(query)};
}
auto Fields(const CaseExpr& x) {
  return std::tuple{AST_FIELD(operand), AST_FIELD(whens), AST_FIELD(else_expr)};
}
auto Fields(const CastExpr& x) {
  return std::tuple{AST_FIELD(operand), AST_FIELD(type), AST_FIELD(is_convert), AST_FIELD(is_try),
                    AST_FIELD(style)};
}
auto Fields(const FunctionCall& x) {
  return std::tuple{AST_FIELD(name),    AST_FIELD(args),         AST_FIELD(distinct),
                    AST_FIELD(niladic), AST_FIELD(within_group), AST_FIELD(over)};
}
auto Fields(const WindowBound& x) {
  return std::tuple{AST_FIELD(kind), AST_FIELD(offset)};
}
auto Fields(const WindowFrame& x) {
  return std::tuple{AST_FIELD(rows), AST_FIELD(start), AST_FIELD(end)};
}
auto Fields(const WindowSpec& x) {
  return std::tuple{AST_FIELD(partition_by), AST_FIELD(order_by), AST_FIELD(frame)};
}

// Queries.
auto Fields(const NamedTableRef& x) {
  return std::tuple{AST_FIELD(name), AST_FIELD(alias), AST_FIELD(hints), AST_FIELD(is_call),
                    AST_FIELD(args)};
}
auto Fields(const DerivedTableRef& x) {
  return std::tuple{AST_FIELD(query), AST_FIELD(alias), AST_FIELD(column_aliases)};
}
auto Fields(const JoinRef& x) {
  return std::tuple{AST_FIELD(type), AST_FIELD(left), AST_FIELD(right), AST_FIELD(on)};
}
auto Fields(const PivotRef& x) {
  return std::tuple{AST_FIELD(source), AST_FIELD(aggregate), AST_FIELD(pivot_column),
                    AST_FIELD(values), AST_FIELD(alias)};
}
auto Fields(const UnpivotRef& x) {
  return std::tuple{AST_FIELD(source), AST_FIELD(value_column), AST_FIELD(name_column),
                    AST_FIELD(columns), AST_FIELD(alias)};
}
auto Fields(const SelectItem& x) {
  return std::tuple{AST_FIELD(expr), AST_FIELD(alias), AST_FIELD(assign_variable),
                    AST_FIELD(assign_compound)};
}
auto Fields(const OrderItem& x) {
  return std::tuple{AST_FIELD(expr), AST_FIELD(descending)};
}
auto Fields(const QuerySpec& x) {
  return std::tuple{AST_FIELD(distinct),      AST_FIELD(top),   AST_FIELD(top_percent),
                    AST_FIELD(top_with_ties), AST_FIELD(items), AST_FIELD(into),
                    AST_FIELD(from),          AST_FIELD(where), AST_FIELD(group_by),
                    AST_FIELD(having)};
}
auto Fields(const CommonTableExpr& x) {
  return std::tuple{AST_FIELD(name), AST_FIELD(columns), AST_FIELD(query)};
}
auto Fields(const WithClause& x) {
  return std::tuple{AST_FIELD(ctes)};
}
auto Fields(const QueryExpr& x) {
  return std::tuple{AST_FIELD(op),       AST_FIELD(block),  AST_FIELD(left),  AST_FIELD(right),
                    AST_FIELD(order_by), AST_FIELD(offset), AST_FIELD(fetch), AST_FIELD(with)};
}

// Data changes.
auto Fields(const SelectStmt& x) {
  return std::tuple{AST_FIELD(query), AST_FIELD(max_recursion)};
}
auto Fields(const OutputClause& x) {
  return std::tuple{AST_FIELD(items), AST_FIELD(into), AST_FIELD(into_columns)};
}
auto Fields(const InsertStmt& x) {
  return std::tuple{AST_FIELD(table),          AST_FIELD(columns), AST_FIELD(output),
                    AST_FIELD(values),         AST_FIELD(select),  AST_FIELD(exec),
                    AST_FIELD(default_values), AST_FIELD(with),    AST_FIELD(max_recursion)};
}
auto Fields(const SetClause& x) {
  return std::tuple{AST_FIELD(variable), AST_FIELD(column), AST_FIELD(value), AST_FIELD(compound)};
}
auto Fields(const UpdateStmt& x) {
  return std::tuple{AST_FIELD(top),        AST_FIELD(target), AST_FIELD(sets),
                    AST_FIELD(output),     AST_FIELD(from),   AST_FIELD(where),
                    AST_FIELD(current_of), AST_FIELD(with),   AST_FIELD(max_recursion)};
}
auto Fields(const DeleteStmt& x) {
  return std::tuple{AST_FIELD(top),  AST_FIELD(target),       AST_FIELD(output),
                    AST_FIELD(from), AST_FIELD(where),        AST_FIELD(current_of),
                    AST_FIELD(with), AST_FIELD(max_recursion)};
}
auto Fields(const MergeClause& x) {
  return std::tuple{AST_FIELD(when),          AST_FIELD(condition), AST_FIELD(action),
                    AST_FIELD(sets),          AST_FIELD(columns),   AST_FIELD(values),
                    AST_FIELD(default_values)};
}
auto Fields(const MergeStmt& x) {
  return std::tuple{AST_FIELD(top),    AST_FIELD(target), AST_FIELD(alias),
                    AST_FIELD(source), AST_FIELD(on),     AST_FIELD(clauses),
                    AST_FIELD(output), AST_FIELD(with),   AST_FIELD(max_recursion)};
}

// Schema changes.
auto Fields(const IndexColumn& x) {
  return std::tuple{AST_FIELD(name), AST_FIELD(descending)};
}
auto Fields(const ConstraintDef& x) {
  return std::tuple{AST_FIELD(kind),       AST_FIELD(name),      AST_FIELD(clustered),
                    AST_FIELD(columns),    AST_FIELD(ref_table), AST_FIELD(ref_columns),
                    AST_FIELD(on_delete),  AST_FIELD(on_update), AST_FIELD(expr),
                    AST_FIELD(for_column), AST_FIELD(options),   AST_FIELD(filegroup),
                    AST_FIELD(with_values)};
}
auto Fields(const ColumnDefinition& x) {
  return std::tuple{AST_FIELD(name),      AST_FIELD(type),          AST_FIELD(nullable),
                    AST_FIELD(identity),  AST_FIELD(identity_seed), AST_FIELD(identity_increment),
                    AST_FIELD(collation), AST_FIELD(constraints)};
}
auto Fields(const CreateTableStmt& x) {
  return std::tuple{AST_FIELD(name),      AST_FIELD(has_column_list),
                    AST_FIELD(columns),   AST_FIELD(constraints),
                    AST_FIELD(filegroup), AST_FIELD(textimage_filegroup)};
}
auto Fields(const AlterTableStmt& x) {
  return std::tuple{AST_FIELD(table),       AST_FIELD(action),
                    AST_FIELD(add_columns), AST_FIELD(add_constraints),
                    AST_FIELD(drop_names),  AST_FIELD(with_nocheck),
                    AST_FIELD(with_check),  AST_FIELD(enable_constraints)};
}
auto Fields(const CreateIndexStmt& x) {
  return std::tuple{AST_FIELD(name),    AST_FIELD(unique),   AST_FIELD(clustered),
                    AST_FIELD(table),   AST_FIELD(columns),  AST_FIELD(include),
                    AST_FIELD(options), AST_FIELD(filegroup)};
}
auto Fields(const DropIndexStmt::Target& x) {
  return std::tuple{AST_FIELD(index), AST_FIELD(table)};
}
auto Fields(const DropIndexStmt& x) {
  return std::tuple{AST_FIELD(targets)};
}
auto Fields(const DropStmt& x) {
  return std::tuple{AST_FIELD(object), AST_FIELD(if_exists), AST_FIELD(names)};
}
auto Fields(const TruncateStmt& x) {
  return std::tuple{AST_FIELD(table)};
}
auto Fields(const CreateDatabaseStmt& x) {
  return std::tuple{AST_FIELD(name)};
}
auto Fields(const UseStmt& x) {
  return std::tuple{AST_FIELD(database)};
}

// Variables, options and control of flow.
auto Fields(const VariableDecl& x) {
  return std::tuple{AST_FIELD(name),
                    AST_FIELD(type),
                    AST_FIELD(init),
                    AST_FIELD(is_cursor),
                    AST_FIELD(is_table),
                    AST_FIELD(table_columns),
                    AST_FIELD(table_constraints)};
}
auto Fields(const DeclareStmt& x) {
  return std::tuple{AST_FIELD(vars)};
}
auto Fields(const SetVariableStmt& x) {
  return std::tuple{AST_FIELD(name), AST_FIELD(compound), AST_FIELD(value), AST_FIELD(cursor)};
}
auto Fields(const SetOptionStmt& x) {
  return std::tuple{AST_FIELD(options), AST_FIELD(value), AST_FIELD(table)};
}
auto Fields(const IfStmt& x) {
  return std::tuple{AST_FIELD(condition), AST_FIELD(then_stmt), AST_FIELD(else_stmt)};
}
auto Fields(const WhileStmt& x) {
  return std::tuple{AST_FIELD(condition), AST_FIELD(body)};
}
auto Fields(const BlockStmt& x) {
  return std::tuple{AST_FIELD(body)};
}
auto Fields(const TransactionStmt& x) {
  return std::tuple{AST_FIELD(op), AST_FIELD(name)};
}
auto Fields(const PrintStmt& x) {
  return std::tuple{AST_FIELD(value)};
}
auto Fields(const ReturnStmt& x) {
  return std::tuple{AST_FIELD(value)};
}
auto Fields(const BreakStmt&) {
  return std::tuple{};
}
auto Fields(const ContinueStmt&) {
  return std::tuple{};
}
auto Fields(const TryCatchStmt& x) {
  return std::tuple{AST_FIELD(try_body), AST_FIELD(catch_body)};
}
auto Fields(const ExecArg& x) {
  return std::tuple{AST_FIELD(name), AST_FIELD(value), AST_FIELD(output)};
}
auto Fields(const ExecStmt& x) {
  return std::tuple{AST_FIELD(return_variable), AST_FIELD(procedure), AST_FIELD(procedure_variable),
                    AST_FIELD(args), AST_FIELD(dynamic_sql)};
}

// Routines.
auto Fields(const ParameterDef& x) {
  return std::tuple{AST_FIELD(name), AST_FIELD(type), AST_FIELD(default_value), AST_FIELD(varying),
                    AST_FIELD(output)};
}
auto Fields(const CreateFunctionStmt& x) {
  return std::tuple{AST_FIELD(name),          AST_FIELD(alter),      AST_FIELD(params),
                    AST_FIELD(returns),       AST_FIELD(body),       AST_FIELD(options),
                    AST_FIELD(returns_table), AST_FIELD(table_query)};
}
auto Fields(const CreateProcedureStmt& x) {
  return std::tuple{AST_FIELD(name), AST_FIELD(alter), AST_FIELD(params), AST_FIELD(body),
                    AST_FIELD(options)};
}
auto Fields(const CreateViewStmt& x) {
  return std::tuple{AST_FIELD(name),  AST_FIELD(alter),   AST_FIELD(columns),
                    AST_FIELD(query), AST_FIELD(options), AST_FIELD(check_option)};
}
auto Fields(const CreateTriggerStmt& x) {
  return std::tuple{AST_FIELD(name),       AST_FIELD(alter),  AST_FIELD(table),
                    AST_FIELD(instead_of), AST_FIELD(events), AST_FIELD(body)};
}

// Cursors, backup and restore, logins, errors.
auto Fields(const DeclareCursorStmt& x) {
  return std::tuple{AST_FIELD(name),  AST_FIELD(local),      AST_FIELD(options),
                    AST_FIELD(query), AST_FIELD(for_update), AST_FIELD(update_columns)};
}
auto Fields(const CursorOpStmt& x) {
  return std::tuple{AST_FIELD(op), AST_FIELD(cursor), AST_FIELD(global)};
}
auto Fields(const FetchStmt& x) {
  return std::tuple{AST_FIELD(direction), AST_FIELD(offset), AST_FIELD(cursor), AST_FIELD(global),
                    AST_FIELD(into)};
}
auto Fields(const BackupStmt& x) {
  return std::tuple{AST_FIELD(database), AST_FIELD(disk), AST_FIELD(options)};
}
auto Fields(const RestoreStmt& x) {
  return std::tuple{AST_FIELD(restore), AST_FIELD(database), AST_FIELD(disk), AST_FIELD(options)};
}
auto Fields(const CreateLoginStmt& x) {
  return std::tuple{AST_FIELD(name), AST_FIELD(password), AST_FIELD(from_windows),
                    AST_FIELD(options)};
}
auto Fields(const RaiserrorStmt& x) {
  return std::tuple{AST_FIELD(args), AST_FIELD(options)};
}
auto Fields(const ThrowStmt& x) {
  return std::tuple{AST_FIELD(args)};
}
auto Fields(const GotoStmt& x) {
  return std::tuple{AST_FIELD(label)};
}
auto Fields(const LabelStmt& x) {
  return std::tuple{AST_FIELD(label)};
}
auto Fields(const EmptyStmt&) {
  return std::tuple{};
}

auto Fields(const Batch& x) {
  return std::tuple{AST_FIELD(statements)};
}

#undef AST_FIELD

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};
template <class T>
struct IsUniquePtr : std::false_type {};
template <class T>
struct IsUniquePtr<std::unique_ptr<T>> : std::true_type {};

// Walks two trees side by side and keeps the first difference with the path that leads to it.
class Walk {
 public:
  std::optional<std::string> difference;

  template <class T>
  void Compare(const T& a, const T& b) {
    if (difference) return;
    if constexpr (std::is_same_v<T, std::string>) {
      if (a != b) Differ("'" + a + "'", "'" + b + "'");
    } else if constexpr (std::is_same_v<T, bool>) {
      if (a != b) Differ(a ? "true" : "false", b ? "true" : "false");
    } else if constexpr (std::is_enum_v<T>) {
      if (a != b) Differ(EnumText(a), EnumText(b));
    } else if constexpr (std::is_integral_v<T>) {
      if (a != b) Differ(std::to_string(a), std::to_string(b));
    } else if constexpr (IsOptional<T>::value) {
      if (a.has_value() != b.has_value()) {
        Differ(a ? "set" : "unset", b ? "set" : "unset");
      } else if (a) {
        Compare(*a, *b);
      }
    } else if constexpr (IsPair<T>::value) {
      Descend(".first", a.first, b.first);
      Descend(".second", a.second, b.second);
    } else if constexpr (IsVector<T>::value) {
      if (a.size() != b.size()) {
        Differ(std::to_string(a.size()) + " items", std::to_string(b.size()) + " items");
        return;
      }
      for (std::size_t i = 0; i < a.size(); ++i) {
        Descend("[" + std::to_string(i) + "]", a[i], b[i]);
      }
    } else if constexpr (IsUniquePtr<T>::value) {
      if ((a == nullptr) != (b == nullptr)) {
        Differ(a ? "set" : "null", b ? "set" : "null");
      } else if (a) {
        Pointee(*a, *b);
      }
    } else {
      CompareFields(Fields(a), Fields(b));
    }
  }

 private:
  std::string path_;

  template <class E>
  static std::string EnumText(E e) {
    return std::to_string(static_cast<long long>(e));
  }

  void Differ(const std::string& a, const std::string& b) {
    difference = (path_.empty() ? std::string("(root)") : path_) + ": " + a + " / " + b;
  }

  template <class T>
  void Descend(const std::string& step, const T& a, const T& b) {
    const std::size_t size = path_.size();
    path_ += step;
    Compare(a, b);
    path_.resize(size);
  }

  template <class... A>
  void CompareFields(const std::tuple<Field<A>...>& a, const std::tuple<Field<A>...>& b) {
    std::apply(
        [&](const auto&... fa) {
          std::apply(
              [&](const auto&... fb) {
                (Descend(std::string(".") + fa.name, fa.value, fb.value), ...);
              },
              b);
        },
        a);
  }

  // A node behind a pointer: the tagged families are compared as the type their tag names.
  template <class T>
  void Pointee(const T& a, const T& b) {
    if constexpr (std::is_base_of_v<Expr, T>) {
      ExprNode(a, b);
    } else if constexpr (std::is_base_of_v<Stmt, T>) {
      StmtNode(a, b);
    } else if constexpr (std::is_base_of_v<TableRef, T>) {
      TableRefNode(a, b);
    } else {
      Compare(a, b);
    }
  }

  template <class T, class Base>
  void As(const Base& a, const Base& b) {
    CompareFields(Fields(a.template As<T>()), Fields(b.template As<T>()));
  }

  void ExprNode(const Expr& a, const Expr& b) {
    if (a.kind() != b.kind())
      return Differ("expression " + EnumText(a.kind()), "expression " + EnumText(b.kind()));
    switch (a.kind()) {
      case ExprKind::kLiteral:
        return As<Literal>(a, b);
      case ExprKind::kVariable:
        return As<VariableRef>(a, b);
      case ExprKind::kColumn:
        return As<ColumnRef>(a, b);
      case ExprKind::kStar:
        return As<StarExpr>(a, b);
      case ExprKind::kUnary:
        return As<UnaryExpr>(a, b);
      case ExprKind::kBinary:
        return As<BinaryExpr>(a, b);
      case ExprKind::kIsNull:
        return As<IsNullExpr>(a, b);
      case ExprKind::kBetween:
        return As<BetweenExpr>(a, b);
      case ExprKind::kLike:
        return As<LikeExpr>(a, b);
      case ExprKind::kIn:
        return As<InExpr>(a, b);
      case ExprKind::kExists:
        return As<ExistsExpr>(a, b);
      case ExprKind::kSubquery:
        return As<SubqueryExpr>(a, b);
      case ExprKind::kQuantified:
        return As<QuantifiedExpr>(a, b);
      case ExprKind::kCase:
        return As<CaseExpr>(a, b);
      case ExprKind::kCast:
        return As<CastExpr>(a, b);
      case ExprKind::kFunction:
        return As<FunctionCall>(a, b);
    }
    Differ("unknown expression kind", "");
  }

  void TableRefNode(const TableRef& a, const TableRef& b) {
    if (a.kind() != b.kind())
      return Differ("source " + EnumText(a.kind()), "source " + EnumText(b.kind()));
    switch (a.kind()) {
      case TableRefKind::kNamed:
        return As<NamedTableRef>(a, b);
      case TableRefKind::kDerived:
        return As<DerivedTableRef>(a, b);
      case TableRefKind::kJoin:
        return As<JoinRef>(a, b);
      case TableRefKind::kPivot:
        return As<PivotRef>(a, b);
      case TableRefKind::kUnpivot:
        return As<UnpivotRef>(a, b);
    }
    Differ("unknown source kind", "");
  }

  void StmtNode(const Stmt& a, const Stmt& b) {
    if (a.kind() != b.kind())
      return Differ("statement " + EnumText(a.kind()), "statement " + EnumText(b.kind()));
    switch (a.kind()) {
      case StmtKind::kSelect:
        return As<SelectStmt>(a, b);
      case StmtKind::kInsert:
        return As<InsertStmt>(a, b);
      case StmtKind::kUpdate:
        return As<UpdateStmt>(a, b);
      case StmtKind::kDelete:
        return As<DeleteStmt>(a, b);
      case StmtKind::kMerge:
        return As<MergeStmt>(a, b);
      case StmtKind::kCreateTable:
        return As<CreateTableStmt>(a, b);
      case StmtKind::kAlterTable:
        return As<AlterTableStmt>(a, b);
      case StmtKind::kCreateIndex:
        return As<CreateIndexStmt>(a, b);
      case StmtKind::kDropIndex:
        return As<DropIndexStmt>(a, b);
      case StmtKind::kDrop:
        return As<DropStmt>(a, b);
      case StmtKind::kTruncate:
        return As<TruncateStmt>(a, b);
      case StmtKind::kCreateDatabase:
        return As<CreateDatabaseStmt>(a, b);
      case StmtKind::kUse:
        return As<UseStmt>(a, b);
      case StmtKind::kDeclare:
        return As<DeclareStmt>(a, b);
      case StmtKind::kSetVariable:
        return As<SetVariableStmt>(a, b);
      case StmtKind::kSetOption:
        return As<SetOptionStmt>(a, b);
      case StmtKind::kIf:
        return As<IfStmt>(a, b);
      case StmtKind::kWhile:
        return As<WhileStmt>(a, b);
      case StmtKind::kBlock:
        return As<BlockStmt>(a, b);
      case StmtKind::kTransaction:
        return As<TransactionStmt>(a, b);
      case StmtKind::kPrint:
        return As<PrintStmt>(a, b);
      case StmtKind::kReturn:
        return As<ReturnStmt>(a, b);
      case StmtKind::kBreak:
        return As<BreakStmt>(a, b);
      case StmtKind::kContinue:
        return As<ContinueStmt>(a, b);
      case StmtKind::kTryCatch:
        return As<TryCatchStmt>(a, b);
      case StmtKind::kExec:
        return As<ExecStmt>(a, b);
      case StmtKind::kCreateFunction:
        return As<CreateFunctionStmt>(a, b);
      case StmtKind::kCreateProcedure:
        return As<CreateProcedureStmt>(a, b);
      case StmtKind::kCreateView:
        return As<CreateViewStmt>(a, b);
      case StmtKind::kCreateTrigger:
        return As<CreateTriggerStmt>(a, b);
      case StmtKind::kDeclareCursor:
        return As<DeclareCursorStmt>(a, b);
      case StmtKind::kCursorOp:
        return As<CursorOpStmt>(a, b);
      case StmtKind::kFetch:
        return As<FetchStmt>(a, b);
      case StmtKind::kBackup:
        return As<BackupStmt>(a, b);
      case StmtKind::kRestore:
        return As<RestoreStmt>(a, b);
      case StmtKind::kCreateLogin:
        return As<CreateLoginStmt>(a, b);
      case StmtKind::kRaiserror:
        return As<RaiserrorStmt>(a, b);
      case StmtKind::kThrow:
        return As<ThrowStmt>(a, b);
      case StmtKind::kGoto:
        return As<GotoStmt>(a, b);
      case StmtKind::kLabel:
        return As<LabelStmt>(a, b);
      case StmtKind::kEmpty:
        return As<EmptyStmt>(a, b);
    }
    Differ("unknown statement kind", "");
  }
};

}  // namespace

std::optional<std::string> FirstDifference(const Batch& a, const Batch& b) {
  Walk walk;
  walk.Compare(a, b);
  return walk.difference;
}

}  // namespace engine::ast
