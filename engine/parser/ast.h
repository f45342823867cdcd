// The abstract syntax tree of a Transact-SQL batch.
//
// The parser builds it; the binder and executor read it. Nodes are tagged (kind()) and cast with
// the checked As<T>(). Every node prints itself back as SQL with ToString(), which re-parses to an
// equal tree (the parser's round-trip test). Identifiers are stored without brackets or quotes;
// keywords and names keep the letter case they were written in.
//
// Thread safety: immutable after parsing; may be read from any thread.
#pragma once

#include <cassert>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine::ast {

struct Node {
  virtual ~Node() = default;
  int line = 0;  // 1-based line of the node's first token in the batch
};

// A possibly qualified object name: [server.][database.][schema.]name. Parts are unquoted.
struct ObjectName {
  std::string server, database, schema, name;
  bool empty() const { return name.empty(); }
  std::string ToString() const;  // bracket-quoted parts joined by '.'
};

// A type as written: name and raw arguments ("nvarchar", {"50"}; "decimal", {"18", "2"};
// "nvarchar", {"MAX"}).
struct TypeName {
  std::string name;
  std::vector<std::string> args;
  std::string ToString() const;
};

// ---- Expressions ------------------------------------------------------------------------------

enum class ExprKind {
  kLiteral,
  kVariable,
  kColumn,
  kStar,
  kUnary,
  kBinary,
  kIsNull,
  kBetween,
  kLike,
  kIn,
  kExists,
  kSubquery,
  kCase,
  kCast,
  kFunction,
  kQuantified,
};

struct QueryExpr;

struct Expr : Node {
  explicit Expr(ExprKind k) : kind_(k) {}
  ExprKind kind() const { return kind_; }
  virtual std::string ToString() const = 0;
  template <class T>
  const T& As() const {
    assert(kind_ == T::kKind);
    return static_cast<const T&>(*this);
  }
  template <class T>
  T& As() {
    assert(kind_ == T::kKind);
    return static_cast<T&>(*this);
  }

 private:
  ExprKind kind_;
};
using ExprPtr = std::unique_ptr<Expr>;

struct Literal : Expr {
  static constexpr ExprKind kKind = ExprKind::kLiteral;
  // kDefault: the DEFAULT keyword as an argument of a user function (its parameter's default).
  enum class Type { kNull, kNumber, kMoney, kString, kUnicodeString, kBinary, kDefault };
  Literal() : Expr(kKind) {}
  Type type = Type::kNull;
  // kNumber: the number's text ("12", "1.50", "1e3"); kMoney: "$1.50" as written;
  // kString/kUnicodeString: the string's value
  // (quotes removed, doubled quotes undone); kBinary: "0x..." text.
  std::string text;
  std::string ToString() const override;
};

// @name (local variable or parameter) or @@NAME (global variable such as @@ROWCOUNT).
struct VariableRef : Expr {
  static constexpr ExprKind kKind = ExprKind::kVariable;
  VariableRef() : Expr(kKind) {}
  std::string name;  // with its leading @ or @@
  std::string ToString() const override;
};

// column, t.column, schema.t.column: parts in order, the column last.
struct ColumnRef : Expr {
  static constexpr ExprKind kKind = ExprKind::kColumn;
  ColumnRef() : Expr(kKind) {}
  std::vector<std::string> parts;
  const std::string& column() const { return parts.back(); }
  std::string ToString() const override;
};

// * or qualifier.* in a select list, or the * of COUNT(*).
struct StarExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::kStar;
  StarExpr() : Expr(kKind) {}
  std::vector<std::string> qualifier;  // empty for a bare *
  std::string ToString() const override;
};

enum class UnaryOp { kMinus, kPlus, kBitNot, kNot };
struct UnaryExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::kUnary;
  UnaryExpr() : Expr(kKind) {}
  UnaryOp op = UnaryOp::kMinus;
  ExprPtr operand;
  std::string ToString() const override;
};

enum class BinaryOp {
  kAdd,
  kSub,
  kMul,
  kDiv,
  kMod,
  kBitAnd,
  kBitOr,
  kBitXor,
  kEq,
  kNe,  // <> and !=
  kLt,
  kLe,
  kGt,
  kGe,
  kNotLt,  // !<
  kNotGt,  // !>
  kAnd,
  kOr,
};
struct BinaryExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::kBinary;
  BinaryExpr() : Expr(kKind) {}
  // Destroys a left-deep run (a + b + c + ... of any length) in a loop, not one frame per term.
  ~BinaryExpr() override;
  BinaryExpr(const BinaryExpr&) = delete;
  BinaryExpr& operator=(const BinaryExpr&) = delete;
  BinaryOp op = BinaryOp::kAdd;
  ExprPtr left, right;
  std::string ToString() const override;
};

struct IsNullExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::kIsNull;
  IsNullExpr() : Expr(kKind) {}
  ExprPtr operand;
  bool negated = false;  // IS NOT NULL
  std::string ToString() const override;
};

struct BetweenExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::kBetween;
  BetweenExpr() : Expr(kKind) {}
  ExprPtr operand, low, high;
  bool negated = false;
  std::string ToString() const override;
};

struct LikeExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::kLike;
  LikeExpr() : Expr(kKind) {}
  ExprPtr operand, pattern, escape;  // escape may be null
  bool negated = false;
  std::string ToString() const override;
};

// x IN (list) or x IN (subquery); exactly one of list/subquery is set.
struct InExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::kIn;
  InExpr() : Expr(kKind) {}
  ExprPtr operand;
  std::vector<ExprPtr> list;
  std::unique_ptr<QueryExpr> subquery;
  bool negated = false;
  std::string ToString() const override;
};

struct ExistsExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::kExists;
  ExistsExpr() : Expr(kKind) {}
  std::unique_ptr<QueryExpr> subquery;
  std::string ToString() const override;
};

// x op ALL|ANY|SOME (subquery): the comparison against every row (ALL) or some row (ANY, SOME)
// of a one-column subquery.
enum class Quantifier { kAll, kAny, kSome };
struct QuantifiedExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::kQuantified;
  QuantifiedExpr() : Expr(kKind) {}
  ExprPtr operand;
  BinaryOp op = BinaryOp::kEq;  // a comparison: = <> < <= > >= !< !>
  Quantifier quantifier = Quantifier::kAll;
  std::unique_ptr<QueryExpr> subquery;
  std::string ToString() const override;
};

// A scalar subquery: (SELECT ...).
struct SubqueryExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::kSubquery;
  SubqueryExpr() : Expr(kKind) {}
  std::unique_ptr<QueryExpr> query;
  std::string ToString() const override;
};

struct CaseExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::kCase;
  CaseExpr() : Expr(kKind) {}
  ExprPtr operand;  // simple CASE x WHEN ...; null for searched CASE WHEN cond ...
  std::vector<std::pair<ExprPtr, ExprPtr>> whens;  // (when, then)
  ExprPtr else_expr;                               // may be null
  std::string ToString() const override;
};

// CAST(x AS type) or CONVERT(type, x [, style]).
struct CastExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::kCast;
  CastExpr() : Expr(kKind) {}
  ExprPtr operand;
  TypeName type;
  bool is_convert = false;
  bool is_try = false;  // TRY_CAST / TRY_CONVERT: NULL where the conversion fails
  ExprPtr style;        // CONVERT's style, may be null
  std::string ToString() const override;
};

// An item of ORDER BY: an expression, ascending unless DESC.
struct OrderItem {
  ExprPtr expr;
  bool descending = false;
};

// One end of a window frame: UNBOUNDED PRECEDING, n PRECEDING, CURRENT ROW, n FOLLOWING or
// UNBOUNDED FOLLOWING.
struct WindowBound {
  enum class Kind { kUnboundedPreceding, kPreceding, kCurrentRow, kFollowing, kUnboundedFollowing };
  Kind kind = Kind::kCurrentRow;
  std::string offset;  // kPreceding / kFollowing: the unsigned integer as written
};

// ROWS or RANGE frame of a window; a frame written with one bound ("ROWS 2 PRECEDING") ends at
// CURRENT ROW, so it is held (and printed) as BETWEEN that bound AND CURRENT ROW.
struct WindowFrame {
  bool rows = true;  // ROWS; false: RANGE
  WindowBound start, end;
};

// OVER ([PARTITION BY ...] [ORDER BY ...] [ROWS|RANGE ...]) of a window function.
struct WindowSpec {
  std::vector<ExprPtr> partition_by;
  std::vector<OrderItem> order_by;
  std::optional<WindowFrame> frame;
  std::string ToString() const;  // "OVER (...)"
};

// A function call: built-in (ISNULL, LEN, GETDATE, DATEADD, ...), aggregate (COUNT, SUM, ...) or
// user-defined (dbo.F(x)). For DATEADD/DATEDIFF/DATEPART/DATENAME the date part is passed as a
// ColumnRef holding its keyword (e.g. "dd", "dw", "year").
struct FunctionCall : Expr {
  static constexpr ExprKind kKind = ExprKind::kFunction;
  FunctionCall() : Expr(kKind) {}
  ObjectName name;
  std::vector<ExprPtr> args;            // COUNT(*) has one StarExpr argument
  bool distinct = false;                // COUNT(DISTINCT x)
  bool niladic = false;                 // CURRENT_TIMESTAMP, USER, ...: written without parentheses
  std::vector<OrderItem> within_group;  // STRING_AGG(...) WITHIN GROUP (ORDER BY ...)
  std::unique_ptr<WindowSpec> over;     // a window function: f(...) OVER (...); null otherwise
  std::string ToString() const override;
};

// ---- Queries ----------------------------------------------------------------------------------

enum class TableRefKind { kNamed, kDerived, kJoin, kPivot, kUnpivot };

struct TableRef : Node {
  explicit TableRef(TableRefKind k) : kind_(k) {}
  TableRefKind kind() const { return kind_; }
  virtual std::string ToString() const = 0;
  template <class T>
  const T& As() const {
    assert(kind_ == T::kKind);
    return static_cast<const T&>(*this);
  }

 private:
  TableRefKind kind_;
};
using TableRefPtr = std::unique_ptr<TableRef>;

// A table, view or table-valued object by name: name [AS] alias [WITH (hints)].
struct NamedTableRef : TableRef {
  static constexpr TableRefKind kKind = TableRefKind::kNamed;
  NamedTableRef() : TableRef(kKind) {}
  ObjectName name;
  std::string alias;
  std::vector<std::string> hints;  // NOLOCK, ... (accepted, no effect)
  // A table-valued function: name(args) (STRING_SPLIT('a,b', ',')).
  bool is_call = false;
  std::vector<ExprPtr> args;
  std::string ToString() const override;
};

// (SELECT ...) [AS] alias [(col, ...)].
struct DerivedTableRef : TableRef {
  static constexpr TableRefKind kKind = TableRefKind::kDerived;
  DerivedTableRef() : TableRef(kKind) {}
  std::unique_ptr<QueryExpr> query;
  std::string alias;
  std::vector<std::string> column_aliases;
  std::string ToString() const override;
};

// kCrossApply / kOuterApply: the right side is read again for each left row and may name the
// left side's columns (CROSS APPLY, OUTER APPLY).
enum class JoinType { kInner, kLeft, kRight, kFull, kCross, kCrossApply, kOuterApply };
struct JoinRef : TableRef {
  static constexpr TableRefKind kKind = TableRefKind::kJoin;
  JoinRef() : TableRef(kKind) {}
  JoinType type = JoinType::kInner;
  TableRefPtr left, right;
  ExprPtr on;  // null for CROSS JOIN and APPLY
  std::string ToString() const override;
};

// source PIVOT (aggregate(value_column) FOR pivot_column IN ([v1], [v2], ...)) [AS] alias.
struct PivotRef : TableRef {
  static constexpr TableRefKind kKind = TableRefKind::kPivot;
  PivotRef() : TableRef(kKind) {}
  TableRefPtr source;
  ExprPtr aggregate;                      // a FunctionCall of an aggregate over one column
  std::vector<std::string> pivot_column;  // possibly qualified, the column last
  std::vector<std::string> values;        // the IN list: the output columns' names
  std::string alias;
  std::string ToString() const override;
};

// source UNPIVOT (value_column FOR name_column IN (c1, c2, ...)) [AS] alias.
struct UnpivotRef : TableRef {
  static constexpr TableRefKind kKind = TableRefKind::kUnpivot;
  UnpivotRef() : TableRef(kKind) {}
  TableRefPtr source;
  std::string value_column, name_column;
  std::vector<std::string> columns;  // the IN list: the source columns turned into rows
  std::string alias;
  std::string ToString() const override;
};

struct SelectItem {
  ExprPtr expr;                 // may be a StarExpr
  std::string alias;            // "expr AS alias", "alias = expr"; empty when none
  std::string assign_variable;  // "@v = expr": the variable (with @); then alias is empty
  std::optional<BinaryOp> assign_compound;  // "@v += expr" and the other compound assignments
};

// One SELECT ... FROM ... WHERE ... GROUP BY ... HAVING ... block.
struct QuerySpec : Node {
  bool distinct = false;
  ExprPtr top;  // TOP n / TOP (n); null when absent
  bool top_percent = false;
  bool top_with_ties = false;
  std::vector<SelectItem> items;
  ObjectName into;                // SELECT ... INTO table; empty when absent
  std::vector<TableRefPtr> from;  // comma-separated sources (each may be a join tree)
  ExprPtr where;
  std::vector<ExprPtr> group_by;
  ExprPtr having;
  std::string ToString() const;
};

enum class SetOp { kNone, kUnion, kUnionAll, kExcept, kIntersect };

struct WithClause;

// A query expression: a QuerySpec, or two query expressions joined by a set operator; ORDER BY
// applies to the whole (only on the outermost expression, or with TOP inside subqueries).
struct QueryExpr : Node {
  QueryExpr() = default;
  // Destroys a left-deep run of set operations (a UNION ALL b UNION ALL ...) in a loop.
  ~QueryExpr() override;
  QueryExpr(const QueryExpr&) = delete;
  QueryExpr& operator=(const QueryExpr&) = delete;
  SetOp op = SetOp::kNone;
  std::unique_ptr<QuerySpec> block;        // op == kNone
  std::unique_ptr<QueryExpr> left, right;  // op != kNone
  std::vector<OrderItem> order_by;
  // ORDER BY ... OFFSET n ROWS [FETCH NEXT m ROWS ONLY]: null when absent (fetch needs offset).
  ExprPtr offset, fetch;
  // WITH name AS (...) before the query (a SELECT statement, a view, a cursor); outermost only.
  std::unique_ptr<WithClause> with;
  std::string ToString() const;
};

// One common table expression: name [(columns)] AS (query).
struct CommonTableExpr {
  std::string name;
  std::vector<std::string> columns;  // empty: the query's own column names
  std::unique_ptr<QueryExpr> query;
};

// WITH cte [, cte ...]: each one may read those before it, and itself (a recursive one).
struct WithClause {
  std::vector<CommonTableExpr> ctes;
  std::string ToString() const;  // "WITH ... " with a trailing blank
};

// ---- Statements -------------------------------------------------------------------------------

enum class StmtKind {
  kSelect,
  kInsert,
  kUpdate,
  kDelete,
  kMerge,
  kCreateTable,
  kAlterTable,
  kCreateIndex,
  kDropIndex,
  kDrop,  // DROP TABLE/VIEW/FUNCTION/PROCEDURE/TRIGGER/DATABASE/LOGIN
  kTruncate,
  kCreateDatabase,
  kUse,
  kDeclare,
  kSetVariable,
  kSetOption,
  kIf,
  kWhile,
  kBlock,
  kTransaction,
  kPrint,
  kReturn,
  kBreak,
  kContinue,
  kTryCatch,
  kExec,
  kCreateFunction,
  kCreateProcedure,
  kCreateView,
  kCreateTrigger,
  kDeclareCursor,
  kCursorOp,  // OPEN / CLOSE / DEALLOCATE
  kFetch,
  kBackup,
  kRestore,
  kCreateLogin,
  kRaiserror,
  kThrow,
  kGoto,
  kLabel,  // label: (a target of GOTO)
  kEmpty,  // a lone ';'
};

struct Stmt : Node {
  explicit Stmt(StmtKind k) : kind_(k) {}
  StmtKind kind() const { return kind_; }
  virtual std::string ToString() const = 0;
  template <class T>
  const T& As() const {
    assert(kind_ == T::kKind);
    return static_cast<const T&>(*this);
  }
  template <class T>
  T& As() {
    assert(kind_ == T::kKind);
    return static_cast<T&>(*this);
  }
  // The statement's own source text, exactly as in the batch (from its first token to its last,
  // the terminating ';' excluded).
  std::string source;

 private:
  StmtKind kind_;
};
using StmtPtr = std::unique_ptr<Stmt>;

struct SelectStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kSelect;
  SelectStmt() : Stmt(kKind) {}
  std::unique_ptr<QueryExpr> query;  // its `with` holds the statement's WITH clause
  std::optional<int> max_recursion;  // OPTION (MAXRECURSION n)
  std::string ToString() const override;
};

// " OPTION (MAXRECURSION n)", or nothing.
std::string OptionClauseText(const std::optional<int>& max_recursion);
// OUTPUT select-list [INTO @table_variable | table [(columns)]] of INSERT, UPDATE and DELETE: the
// items name the changed rows as `inserted` and `deleted` (and, in UPDATE and DELETE, the FROM
// clause's tables). A statement has at most one clause with INTO and one without, in that order.
struct OutputClause {
  std::vector<SelectItem> items;  // expressions and inserted.* / deleted.*, with their aliases
  ObjectName into;                // empty: the rows go to the client; "@t" for a table variable
  std::vector<std::string> into_columns;
  std::string ToString() const;
};

struct InsertStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kInsert;
  InsertStmt() : Stmt(kKind) {}
  ObjectName table;
  std::vector<std::string> columns;          // empty: all columns in order
  std::vector<OutputClause> output;          // written after the column list
  std::vector<std::vector<ExprPtr>> values;  // VALUES (...), (...); DEFAULT is a null ExprPtr
  std::unique_ptr<QueryExpr> select;         // INSERT ... SELECT
  std::unique_ptr<Stmt> exec;                // INSERT ... EXEC proc
  bool default_values = false;               // INSERT ... DEFAULT VALUES
  std::unique_ptr<WithClause> with;          // WITH ... INSERT
  std::optional<int> max_recursion;          // OPTION (MAXRECURSION n)
  std::string ToString() const override;
};

// SET target = value; target is a column, a variable, or both ("@v = col = expr").
struct SetClause {
  std::string variable;             // with @; may be empty
  std::vector<std::string> column;  // possibly qualified column; may be empty
  ExprPtr value;
  std::optional<BinaryOp> compound;  // col += expr, ...; only with a single target
};

struct UpdateStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kUpdate;
  UpdateStmt() : Stmt(kKind) {}
  ExprPtr top;
  ObjectName target;  // table or an alias from FROM
  std::vector<SetClause> sets;
  std::vector<OutputClause> output;  // written after SET
  std::vector<TableRefPtr> from;
  ExprPtr where;
  std::unique_ptr<WithClause> with;  // WITH ... UPDATE|DELETE
  std::optional<int> max_recursion;  // OPTION (MAXRECURSION n)
  std::string current_of;            // WHERE CURRENT OF cursor
  std::string ToString() const override;
};

struct DeleteStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kDelete;
  DeleteStmt() : Stmt(kKind) {}
  ExprPtr top;
  ObjectName target;
  std::vector<OutputClause> output;  // written after the target
  std::vector<TableRefPtr> from;     // DELETE t FROM t JOIN ...
  ExprPtr where;
  std::unique_ptr<WithClause> with;  // WITH ... UPDATE|DELETE
  std::optional<int> max_recursion;  // OPTION (MAXRECURSION n)
  std::string current_of;
  std::string ToString() const override;
};

// One WHEN clause of MERGE: the rows it applies to, an optional AND condition, and its action.
enum class MergeWhen { kMatched, kNotMatchedByTarget, kNotMatchedBySource };
enum class MergeAction { kUpdate, kDelete, kInsert };
struct MergeClause {
  MergeWhen when = MergeWhen::kMatched;
  ExprPtr condition;  // WHEN ... AND condition; null when absent
  MergeAction action = MergeAction::kUpdate;
  std::vector<SetClause> sets;       // kUpdate
  std::vector<std::string> columns;  // kInsert: empty for all columns in order
  std::vector<ExprPtr> values;       // kInsert VALUES (...); DEFAULT is a null ExprPtr
  bool default_values = false;       // kInsert DEFAULT VALUES
  std::string ToString() const;
};

// [WITH ...] MERGE [TOP (n)] [INTO] target [[AS] alias] USING source ON condition WHEN ...
// [OUTPUT ...] [OPTION (...)]; the parser requires the terminating ';' (10713).
struct MergeStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kMerge;
  MergeStmt() : Stmt(kKind) {}
  ExprPtr top;
  ObjectName target;
  std::string alias;
  TableRefPtr source;  // a table, view, derived table or common table expression
  ExprPtr on;
  std::vector<MergeClause> clauses;  // in the order written
  std::vector<OutputClause> output;  // may name $action
  std::unique_ptr<WithClause> with;
  std::optional<int> max_recursion;
  std::string ToString() const override;
};

struct IndexColumn {
  std::string name;
  bool descending = false;
};

enum class ConstraintKind { kPrimaryKey, kUnique, kForeignKey, kCheck, kDefault };

enum class ReferentialAction { kNoAction, kCascade, kSetNull, kSetDefault };

// A table-level constraint, or one written inside a column definition (then `columns` is empty and
// means that column).
struct ConstraintDef {
  ConstraintKind kind = ConstraintKind::kPrimaryKey;
  std::string name;                  // CONSTRAINT name; empty when unnamed
  std::optional<bool> clustered;     // CLUSTERED / NONCLUSTERED when written
  std::vector<IndexColumn> columns;  // PK / UNIQUE / FK columns
  ObjectName ref_table;              // FK
  std::vector<std::string> ref_columns;
  ReferentialAction on_delete = ReferentialAction::kNoAction;
  ReferentialAction on_update = ReferentialAction::kNoAction;
  ExprPtr expr;            // CHECK condition or DEFAULT value
  std::string for_column;  // ALTER TABLE ADD CONSTRAINT ... DEFAULT x FOR column
  std::vector<std::pair<std::string, std::string>> options;  // PK/UNIQUE WITH (NAME = VALUE, ...)
  std::string filegroup;                                     // PK/UNIQUE ... ON [PRIMARY]
  bool with_values = false;  // a column's DEFAULT ... WITH VALUES (ALTER TABLE ADD)
  std::string ToString() const;
};

struct ColumnDefinition {
  std::string name;
  TypeName type;
  std::optional<bool> nullable;  // NULL / NOT NULL when written
  bool identity = false;
  std::string identity_seed = "1", identity_increment = "1";
  std::string collation;                   // COLLATE name; empty when not written
  std::vector<ConstraintDef> constraints;  // PRIMARY KEY, UNIQUE, REFERENCES, CHECK, DEFAULT
  std::string ToString() const;
};

struct CreateTableStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kCreateTable;
  CreateTableStmt() : Stmt(kKind) {}
  ObjectName name;
  bool has_column_list = true;  // false for "create table dbo.X" with nothing after the name
  std::vector<ColumnDefinition> columns;
  std::vector<ConstraintDef> constraints;  // table-level
  std::string filegroup;                   // ON [PRIMARY]
  std::string textimage_filegroup;         // TEXTIMAGE_ON [PRIMARY]
  std::string ToString() const override;
};

enum class AlterAction {
  kAdd,              // ADD column definitions and/or table constraints
  kAlterColumn,      // ALTER COLUMN name type [NULL|NOT NULL]
  kDropColumn,       // DROP COLUMN a, b
  kDropConstraint,   // DROP [CONSTRAINT] a, b
  kCheckConstraint,  // [WITH CHECK|NOCHECK] CHECK|NOCHECK CONSTRAINT ...
};

struct AlterTableStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kAlterTable;
  AlterTableStmt() : Stmt(kKind) {}
  ObjectName table;
  AlterAction action = AlterAction::kAdd;
  std::vector<ColumnDefinition> add_columns;   // kAdd; kAlterColumn holds exactly one
  std::vector<ConstraintDef> add_constraints;  // kAdd
  std::vector<std::string> drop_names;         // kDropColumn, kDropConstraint
  bool with_nocheck = false;                   // WITH NOCHECK ADD ... / CHECK CONSTRAINT ...
  bool with_check = false;                     // WITH CHECK written (ADD, CHECK CONSTRAINT)
  bool enable_constraints = true;  // kCheckConstraint: CHECK (true) or NOCHECK (false) CONSTRAINT;
                                   // drop_names lists the constraints, empty for ALL
  std::string ToString() const override;
};

struct CreateIndexStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kCreateIndex;
  CreateIndexStmt() : Stmt(kKind) {}
  std::string name;
  bool unique = false;
  std::optional<bool> clustered;
  ObjectName table;
  std::vector<IndexColumn> columns;
  std::vector<std::string> include;
  std::vector<std::pair<std::string, std::string>> options;  // WITH (NAME = VALUE, ...)
  std::string filegroup;                                     // ON [PRIMARY]
  std::string ToString() const override;
};

struct DropIndexStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kDropIndex;
  DropIndexStmt() : Stmt(kKind) {}
  struct Target {
    std::string index;
    ObjectName table;  // DROP INDEX ix ON t, or DROP INDEX t.ix
  };
  std::vector<Target> targets;
  std::string ToString() const override;
};

enum class ObjectKind { kTable, kView, kFunction, kProcedure, kTrigger, kDatabase, kLogin };

struct DropStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kDrop;
  DropStmt() : Stmt(kKind) {}
  ObjectKind object = ObjectKind::kTable;
  bool if_exists = false;
  std::vector<ObjectName> names;
  std::string ToString() const override;
};

struct TruncateStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kTruncate;
  TruncateStmt() : Stmt(kKind) {}
  ObjectName table;
  std::string ToString() const override;
};

struct CreateDatabaseStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kCreateDatabase;
  CreateDatabaseStmt() : Stmt(kKind) {}
  std::string name;
  std::string ToString() const override;
};

struct UseStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kUse;
  UseStmt() : Stmt(kKind) {}
  std::string database;
  std::string ToString() const override;
};

struct VariableDecl {
  std::string name;  // with @
  TypeName type;
  ExprPtr init;            // DECLARE @a int = 5; may be null
  bool is_cursor = false;  // DECLARE @c CURSOR
  // DECLARE @t TABLE (...): a table variable, referred to elsewhere by an ObjectName whose name
  // is "@t".
  bool is_table = false;
  std::vector<ColumnDefinition> table_columns;
  std::vector<ConstraintDef> table_constraints;
};

struct DeclareStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kDeclare;
  DeclareStmt() : Stmt(kKind) {}
  std::vector<VariableDecl> vars;
  std::string ToString() const override;
};

// SET @v = expr, SET @v += expr, ...
struct SetVariableStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kSetVariable;
  SetVariableStmt() : Stmt(kKind) {}
  std::string name;
  std::optional<BinaryOp> compound;  // += -= *= /= %= &= |= ^=
  ExprPtr value;
  // SET @c = CURSOR ... FOR query: the cursor's definition (a DeclareCursorStmt without a name);
  // `value` is then null.
  StmtPtr cursor;
  std::string ToString() const override;
};

// SET NOCOUNT ON, SET XACT_ABORT OFF, SET DATEFORMAT dmy, SET ANSI_NULLS ON, ...
struct SetOptionStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kSetOption;
  SetOptionStmt() : Stmt(kKind) {}
  std::vector<std::string> options;  // upper-cased option names
  std::string value;                 // ON, OFF or the value's text
  ObjectName table;                  // SET IDENTITY_INSERT table ON|OFF
  std::string ToString() const override;
};

struct IfStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kIf;
  IfStmt() : Stmt(kKind) {}
  ExprPtr condition;
  StmtPtr then_stmt;
  StmtPtr else_stmt;  // may be null
  std::string ToString() const override;
};

struct WhileStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kWhile;
  WhileStmt() : Stmt(kKind) {}
  ExprPtr condition;
  StmtPtr body;
  std::string ToString() const override;
};

struct BlockStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kBlock;
  BlockStmt() : Stmt(kKind) {}
  std::vector<StmtPtr> body;
  std::string ToString() const override;
};

enum class TransactionOp { kBegin, kCommit, kRollback, kSave };
struct TransactionStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kTransaction;
  TransactionStmt() : Stmt(kKind) {}
  TransactionOp op = TransactionOp::kBegin;
  std::string name;  // transaction or savepoint name; may be empty
  std::string ToString() const override;
};

struct PrintStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kPrint;
  PrintStmt() : Stmt(kKind) {}
  ExprPtr value;
  std::string ToString() const override;
};

struct ReturnStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kReturn;
  ReturnStmt() : Stmt(kKind) {}
  ExprPtr value;  // may be null
  std::string ToString() const override;
};

struct BreakStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kBreak;
  BreakStmt() : Stmt(kKind) {}
  std::string ToString() const override;
};

struct ContinueStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kContinue;
  ContinueStmt() : Stmt(kKind) {}
  std::string ToString() const override;
};

struct TryCatchStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kTryCatch;
  TryCatchStmt() : Stmt(kKind) {}
  std::vector<StmtPtr> try_body, catch_body;
  std::string ToString() const override;
};

struct ExecArg {
  std::string name;  // @param = ...; empty for positional
  ExprPtr value;     // null for DEFAULT
  bool output = false;
};

// EXEC [@ret =] proc args, or EXEC ('dynamic sql' + ...).
struct ExecStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kExec;
  ExecStmt() : Stmt(kKind) {}
  std::string return_variable;     // with @; may be empty
  ObjectName procedure;            // empty for the dynamic form
  std::string procedure_variable;  // EXEC @name ...: a variable holding the procedure's name
  std::vector<ExecArg> args;
  std::vector<ExprPtr> dynamic_sql;  // EXEC (a + b): the concatenated parts
  std::string ToString() const override;
};

struct ParameterDef {
  std::string name;  // with @
  TypeName type;
  ExprPtr default_value;  // may be null
  bool varying = false;   // VARYING (a procedure's CURSOR VARYING OUTPUT parameter)
  bool output = false;
};

// The routines keep `definition`: the batch text from its start to its end, exactly as sent.
struct CreateFunctionStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kCreateFunction;
  CreateFunctionStmt() : Stmt(kKind) {}
  ObjectName name;
  bool alter = false;  // ALTER FUNCTION
  std::vector<ParameterDef> params;
  TypeName returns;
  std::unique_ptr<BlockStmt> body;         // AS BEGIN ... END
  std::vector<std::string> options;        // WITH SCHEMABINDING, ENCRYPTION, ... (upper-cased)
  bool returns_table = false;              // inline table-valued: RETURNS TABLE AS RETURN (query)
  std::unique_ptr<QueryExpr> table_query;  // the inline function's query; then body is null
  std::string definition;
  std::string ToString() const override;
};

struct CreateProcedureStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kCreateProcedure;
  CreateProcedureStmt() : Stmt(kKind) {}
  ObjectName name;
  bool alter = false;
  std::vector<ParameterDef> params;
  std::vector<StmtPtr> body;         // everything after AS
  std::vector<std::string> options;  // WITH RECOMPILE, ENCRYPTION, ... (upper-cased)
  std::string definition;
  std::string ToString() const override;
};

struct CreateViewStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kCreateView;
  CreateViewStmt() : Stmt(kKind) {}
  ObjectName name;
  bool alter = false;
  std::vector<std::string> columns;
  std::unique_ptr<QueryExpr> query;
  std::vector<std::string> options;  // WITH SCHEMABINDING, ... (upper-cased)
  bool check_option = false;         // ... WITH CHECK OPTION
  std::string definition;
  std::string ToString() const override;
};

enum class TriggerEvent { kInsert, kUpdate, kDelete };
struct CreateTriggerStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kCreateTrigger;
  CreateTriggerStmt() : Stmt(kKind) {}
  ObjectName name;
  bool alter = false;
  ObjectName table;
  bool instead_of = false;  // INSTEAD OF; otherwise AFTER / FOR
  std::vector<TriggerEvent> events;
  std::vector<StmtPtr> body;
  std::string definition;
  std::string ToString() const override;
};

struct DeclareCursorStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kDeclareCursor;
  DeclareCursorStmt() : Stmt(kKind) {}
  std::string name;
  std::optional<bool> local;         // LOCAL / GLOBAL when written
  std::vector<std::string> options;  // FORWARD_ONLY, STATIC, FAST_FORWARD, READ_ONLY, ...
  std::unique_ptr<QueryExpr> query;
  bool for_update = false;                  // FOR UPDATE [OF columns]
  std::vector<std::string> update_columns;  // FOR UPDATE OF a, b
  std::string ToString() const override;
};

enum class CursorOp { kOpen, kClose, kDeallocate };
struct CursorOpStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kCursorOp;
  CursorOpStmt() : Stmt(kKind) {}
  CursorOp op = CursorOp::kOpen;
  std::string cursor;  // a name, or a @variable
  bool global = false;
  std::string ToString() const override;
};

struct FetchStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kFetch;
  FetchStmt() : Stmt(kKind) {}
  std::string direction = "NEXT";  // NEXT, PRIOR, FIRST, LAST, ABSOLUTE, RELATIVE
  ExprPtr offset;                  // n of ABSOLUTE n and RELATIVE n
  std::string cursor;
  bool global = false;
  std::vector<std::string> into;  // variables with @
  std::string ToString() const override;
};

struct BackupStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kBackup;
  BackupStmt() : Stmt(kKind) {}
  std::string database;
  ExprPtr disk;                      // TO DISK = 'path'
  std::vector<std::string> options;  // WITH INIT, FORMAT, ... (upper-cased)
  std::string ToString() const override;
};

enum class RestoreKind { kDatabase, kHeaderOnly, kVerifyOnly, kFileListOnly };
struct RestoreStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kRestore;
  RestoreStmt() : Stmt(kKind) {}
  RestoreKind restore = RestoreKind::kDatabase;
  std::string database;  // kDatabase only
  ExprPtr disk;
  std::vector<std::string> options;  // REPLACE, RECOVERY, ... (upper-cased; MOVE kept as text)
  std::string ToString() const override;
};

struct CreateLoginStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kCreateLogin;
  CreateLoginStmt() : Stmt(kKind) {}
  std::string name;
  ExprPtr password;
  bool from_windows = false;  // CREATE LOGIN [domain\user] FROM WINDOWS; then password is null
  std::vector<std::pair<std::string, std::string>>
      options;  // DEFAULT_DATABASE = x, CHECK_POLICY = OFF
  std::string ToString() const override;
};

struct RaiserrorStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kRaiserror;
  RaiserrorStmt() : Stmt(kKind) {}
  std::vector<ExprPtr> args;         // message (or number), severity, state, arguments...
  std::vector<std::string> options;  // WITH NOWAIT, LOG, SETERROR
  std::string ToString() const override;
};

struct ThrowStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kThrow;
  ThrowStmt() : Stmt(kKind) {}
  std::vector<ExprPtr> args;  // empty: rethrow inside CATCH
  std::string ToString() const override;
};

struct GotoStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kGoto;
  GotoStmt() : Stmt(kKind) {}
  std::string label;
  std::string ToString() const override;
};

// label: where a GOTO of the same batch or routine goes on.
struct LabelStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kLabel;
  LabelStmt() : Stmt(kKind) {}
  std::string label;
  std::string ToString() const override;
};

struct EmptyStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::kEmpty;
  EmptyStmt() : Stmt(kKind) {}
  std::string ToString() const override;
};

// One batch: what a client sends at once (a script's text between GO lines).
struct Batch {
  std::vector<StmtPtr> statements;
  std::string text;  // the whole batch text as sent
  std::string ToString() const;
};

}  // namespace engine::ast
