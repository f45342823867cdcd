// The trees the binder and executor rely on: precedence, assignment targets, statement source
// text and lines, routine definitions, and the forms the round trip alone cannot tell apart.
#include <gtest/gtest.h>

#include <string>

#include "engine/parser/parser.h"

namespace engine {
namespace {

using namespace engine::ast;

const Stmt& Only(const Batch& b) {
  EXPECT_EQ(b.statements.size(), 1u);
  return *b.statements.at(0);
}

// The expression of `SELECT <expr>`.
const Expr& SelectExpr(const Batch& b) {
  return *Only(b).As<SelectStmt>().query->block->items.at(0).expr;
}

TEST(ParseTree, ExpressionsFollowSqlServerPrecedence) {
  struct P {
    const char* expr;
    const char* tree;
  };
  const P cases[] = {
      {"1 + 2 * 3", "(1 + (2 * 3))"},
      // A left-associative run prints as one; a right operand keeps its parentheses.
      {"1 - 2 - 3", "(1 - 2 - 3)"},
      {"1 - (2 - 3)", "(1 - (2 - 3))"},
      {"1 * 2 % 3 / 4", "(1 * 2 % 3 / 4)"},
      {"1 + 2 & 3 | 4 ^ 5", "(1 + 2 & 3 | 4 ^ 5)"},
      {"1 * 2 - 3 * 4 - 5", "((1 * 2) - (3 * 4) - 5)"},
      {"- -a", "(- -a)"},
      {"-(+(~a))", "(- + ~a)"},
      {"-(NOT a = 1)", "(-(NOT (a = 1)))"},
      {"~1 * 2", "((~1) * 2)"},
      {"-a + b", "((-a) + b)"},
      {"1 = a OR b = 2 AND c = 3", "((1 = a) OR ((b = 2) AND (c = 3)))"},
      {"1 = a OR b = 2 OR c = 3 AND d = 4 AND e = 5",
       "((1 = a) OR (b = 2) OR ((c = 3) AND (d = 4) AND (e = 5)))"},
      {"NOT a = 1 AND b = 2", "((NOT (a = 1)) AND (b = 2))"},
      {"a + 1 BETWEEN b AND c + 1 AND d = 1", "(((a + 1) BETWEEN b AND (c + 1)) AND (d = 1))"},
      {"a NOT LIKE 'x%' ESCAPE '!' OR a IS NOT NULL",
       "((a NOT LIKE 'x%' ESCAPE '!') OR (a IS NOT NULL))"},
      {"x NOT IN (1, 2 + 3)", "(x NOT IN (1, (2 + 3)))"},
  };
  for (const P& c : cases) {
    Batch b = ParseBatch(std::string("SELECT ") + c.expr);
    EXPECT_EQ(SelectExpr(b).ToString(), c.tree) << c.expr;
  }
}

TEST(ParseTree, DatePartsAreOnePartColumnNames) {
  Batch b = ParseBatch("SELECT DATEADD(dd, 1, x)");
  const auto& f = SelectExpr(b).As<FunctionCall>();
  ASSERT_EQ(f.args.size(), 3u);
  ASSERT_EQ(f.args[0]->kind(), ExprKind::kColumn);
  EXPECT_EQ(f.args[0]->As<ColumnRef>().parts, std::vector<std::string>{"dd"});
  Batch d = ParseBatch("SELECT DATEPART(dw, GETDATE())");
  EXPECT_EQ(SelectExpr(d).As<FunctionCall>().args[0]->As<ColumnRef>().column(), "dw");
}

TEST(ParseTree, FunctionNamesAndCountForms) {
  Batch b = ParseBatch("SELECT dbo.Fn_X(a), COUNT(*), COUNT(DISTINCT x)");
  const auto& items = Only(b).As<SelectStmt>().query->block->items;
  const auto& udf = items[0].expr->As<FunctionCall>();
  EXPECT_EQ(udf.name.schema, "dbo");
  EXPECT_EQ(udf.name.name, "Fn_X");
  const auto& count_star = items[1].expr->As<FunctionCall>();
  ASSERT_EQ(count_star.args.size(), 1u);
  EXPECT_EQ(count_star.args[0]->kind(), ExprKind::kStar);
  EXPECT_TRUE(items[2].expr->As<FunctionCall>().distinct);
}

TEST(ParseTree, LiteralsKeepTheirValues) {
  Batch b = ParseBatch("SELECT N'a''b', 'c', 1.50, 0xFF, NULL");
  const auto& items = Only(b).As<SelectStmt>().query->block->items;
  const auto& n = items[0].expr->As<Literal>();
  EXPECT_EQ(n.type, Literal::Type::kUnicodeString);
  EXPECT_EQ(n.text, "a'b");
  EXPECT_EQ(items[1].expr->As<Literal>().type, Literal::Type::kString);
  EXPECT_EQ(items[2].expr->As<Literal>().text, "1.50");
  EXPECT_EQ(items[3].expr->As<Literal>().type, Literal::Type::kBinary);
  EXPECT_EQ(items[4].expr->As<Literal>().type, Literal::Type::kNull);
}

TEST(ParseTree, SelectItemAliasesAndAssignments) {
  Batch b = ParseBatch("SELECT a AS x, b y, z = c, 'w' = d, @v = e, t.*, *");
  const auto& items = Only(b).As<SelectStmt>().query->block->items;
  EXPECT_EQ(items[0].alias, "x");
  EXPECT_EQ(items[1].alias, "y");
  EXPECT_EQ(items[2].alias, "z");
  EXPECT_EQ(items[2].expr->As<ColumnRef>().column(), "c");
  EXPECT_EQ(items[3].alias, "w");
  EXPECT_EQ(items[4].assign_variable, "@v");
  EXPECT_TRUE(items[4].alias.empty());
  EXPECT_EQ(items[5].expr->As<StarExpr>().qualifier, std::vector<std::string>{"t"});
  EXPECT_TRUE(items[6].expr->As<StarExpr>().qualifier.empty());
}

TEST(ParseTree, UpdateSetsVariableAndColumnTogether) {
  Batch b = ParseBatch(
      "DECLARE @ID INT;SET @ID=0;UPDATE A_FASQ SET @ID=SH_ID=@ID+1 WHERE SH_ID IS NULL;");
  ASSERT_EQ(b.statements.size(), 3u);
  const auto& u = b.statements[2]->As<UpdateStmt>();
  ASSERT_EQ(u.sets.size(), 1u);
  EXPECT_EQ(u.sets[0].variable, "@ID");
  EXPECT_EQ(u.sets[0].column, std::vector<std::string>{"SH_ID"});
  EXPECT_EQ(u.sets[0].value->ToString(), "(@ID + 1)");
  EXPECT_EQ(u.where->kind(), ExprKind::kIsNull);
  // @v = expr alone assigns only the variable; t.col = expr only the column.
  Batch v = ParseBatch("UPDATE t SET @v = a + 1, t.c = 2");
  const auto& sets = Only(v).As<UpdateStmt>().sets;
  EXPECT_TRUE(sets[0].column.empty());
  EXPECT_EQ(sets[1].column, (std::vector<std::string>{"t", "c"}));
  EXPECT_TRUE(sets[1].variable.empty());
}

TEST(ParseTree, StatementSourceIsTheExactTextWithoutTheSemicolon) {
  const std::string sql =
      "if not exists (select * from P_TGHAZINEH ) begin insert into P_TGHAZINEH "
      "values(1,'x',''); insert into P_TGHAZINEH values(2,'y','');end; \r\n"
      "PRINT  'a'   /* trailing */ ;\rSELECT 1";
  Batch b = ParseBatch(sql);
  ASSERT_EQ(b.statements.size(), 3u);
  EXPECT_EQ(b.statements[0]->source,
            "if not exists (select * from P_TGHAZINEH ) begin insert into P_TGHAZINEH "
            "values(1,'x',''); insert into P_TGHAZINEH values(2,'y','');end");
  EXPECT_EQ(b.statements[1]->source, "PRINT  'a'");
  EXPECT_EQ(b.statements[2]->source, "SELECT 1");
  EXPECT_EQ(b.statements[2]->line, 3);
  const auto& block = b.statements[0]->As<IfStmt>().then_stmt->As<BlockStmt>();
  ASSERT_EQ(block.body.size(), 2u);
  EXPECT_EQ(block.body[1]->source, "insert into P_TGHAZINEH values(2,'y','')");
  EXPECT_EQ(b.text, sql);
}

TEST(ParseTree, IfThenStatementEndsWhereTheGrammarSaysSo) {
  Batch b = ParseBatch(
      "IF OBJECT_ID('PK_A_GHAVALEH') IS NOT NULL ALTER TABLE A_GHAVALEH DROP constraint "
      "PK_A_GHAVALEH; alter table A_GHAVALEH add constraint PK_A_GHAVALEH  primary key  (ID)");
  ASSERT_EQ(b.statements.size(), 2u);
  const auto& drop = b.statements[0]->As<IfStmt>().then_stmt->As<AlterTableStmt>();
  EXPECT_EQ(drop.action, AlterAction::kDropConstraint);
  EXPECT_EQ(drop.drop_names, std::vector<std::string>{"PK_A_GHAVALEH"});
  EXPECT_FALSE(b.statements[0]->As<IfStmt>().else_stmt);
  const auto& add = b.statements[1]->As<AlterTableStmt>();
  ASSERT_EQ(add.add_constraints.size(), 1u);
  EXPECT_EQ(add.add_constraints[0].kind, ConstraintKind::kPrimaryKey);
  EXPECT_EQ(add.add_constraints[0].name, "PK_A_GHAVALEH");
  EXPECT_EQ(add.add_constraints[0].columns.at(0).name, "ID");
  // "; ELSE" still belongs to the IF; a dangling ELSE binds to the nearest IF.
  Batch e = ParseBatch("IF 1 = 1 IF 2 = 2 PRINT 'a'; ELSE PRINT 'b'");
  const auto& outer = Only(e).As<IfStmt>();
  EXPECT_FALSE(outer.else_stmt);
  EXPECT_TRUE(outer.then_stmt->As<IfStmt>().else_stmt);
}

TEST(ParseTree, CreateTableColumnsAndConstraints) {
  Batch b = ParseBatch(
      "CREATE TABLE dbo.T (ID int IDENTITY(100, -1) NOT NULL CONSTRAINT PK_T PRIMARY KEY, "
      "N nvarchar(MAX) NULL DEFAULT (N''), D decimal(18, 2), "
      "CONSTRAINT FK_T FOREIGN KEY (ID) REFERENCES dbo.U (UID) ON DELETE CASCADE) ON [PRIMARY]");
  const auto& t = Only(b).As<CreateTableStmt>();
  EXPECT_EQ(t.name.schema, "dbo");
  ASSERT_EQ(t.columns.size(), 3u);
  const ColumnDefinition& id = t.columns[0];
  EXPECT_TRUE(id.identity);
  EXPECT_EQ(id.identity_seed, "100");
  EXPECT_EQ(id.identity_increment, "-1");
  EXPECT_EQ(id.nullable, std::optional<bool>(false));
  ASSERT_EQ(id.constraints.size(), 1u);
  EXPECT_EQ(id.constraints[0].name, "PK_T");
  EXPECT_TRUE(id.constraints[0].columns.empty());
  EXPECT_EQ(t.columns[1].type.args, std::vector<std::string>{"MAX"});
  EXPECT_EQ(t.columns[1].constraints.at(0).kind, ConstraintKind::kDefault);
  EXPECT_EQ(t.columns[2].type.args, (std::vector<std::string>{"18", "2"}));
  EXPECT_FALSE(t.columns[2].nullable.has_value());
  ASSERT_EQ(t.constraints.size(), 1u);
  EXPECT_EQ(t.constraints[0].ref_table.name, "U");
  EXPECT_EQ(t.constraints[0].on_delete, ReferentialAction::kCascade);
  EXPECT_EQ(t.filegroup, "PRIMARY");

  Batch bare = ParseBatch("create table dbo.X");
  EXPECT_FALSE(Only(bare).As<CreateTableStmt>().has_column_list);
}

TEST(ParseTree, AlterTableAddMixesColumnsAndConstraints) {
  Batch b = ParseBatch("ALTER TABLE t ADD a int, CONSTRAINT DF_a DEFAULT 0 FOR a, b bit NOT NULL");
  const auto& a = Only(b).As<AlterTableStmt>();
  ASSERT_EQ(a.add_columns.size(), 2u);
  ASSERT_EQ(a.add_constraints.size(), 1u);
  EXPECT_EQ(a.add_constraints[0].for_column, "a");
  EXPECT_EQ(a.add_constraints[0].kind, ConstraintKind::kDefault);
}

TEST(ParseTree, DropIndexBothForms) {
  Batch b = ParseBatch("DROP INDEX ix1 ON dbo.t1, t2.ix2");
  const auto& d = Only(b).As<DropIndexStmt>();
  ASSERT_EQ(d.targets.size(), 2u);
  EXPECT_EQ(d.targets[0].index, "ix1");
  EXPECT_EQ(d.targets[0].table.schema, "dbo");
  EXPECT_EQ(d.targets[1].index, "ix2");
  EXPECT_EQ(d.targets[1].table.name, "t2");
}

TEST(ParseTree, CreateIndexOptionsAfterALoneCarriageReturn) {
  Batch b = ParseBatch(
      "CREATE UNIQUE NONCLUSTERED INDEX IX ON dbo.T (a DESC, b)\rWITH (FILLFACTOR = 90, "
      "PAD_INDEX = OFF) ON [PRIMARY]");
  const auto& ix = Only(b).As<CreateIndexStmt>();
  EXPECT_TRUE(ix.unique);
  EXPECT_EQ(ix.clustered, std::optional<bool>(false));
  EXPECT_TRUE(ix.columns[0].descending);
  ASSERT_EQ(ix.options.size(), 2u);
  EXPECT_EQ(ix.options[0], (std::pair<std::string, std::string>{"FILLFACTOR", "90"}));
  EXPECT_EQ(ix.options[1], (std::pair<std::string, std::string>{"PAD_INDEX", "OFF"}));
}

TEST(ParseTree, RoutinesKeepTheWholeBatchAsDefinition) {
  const std::string sql =
      "-- header\r\nCREATE PROCEDURE dbo.P @a int = 5 OUTPUT AS\r\nSET NOCOUNT ON\r\nSELECT @a\r\n";
  Batch b = ParseBatch(sql);
  const auto& p = Only(b).As<CreateProcedureStmt>();
  EXPECT_EQ(p.definition, sql);
  EXPECT_EQ(p.line, 2);
  ASSERT_EQ(p.params.size(), 1u);
  EXPECT_TRUE(p.params[0].output);
  EXPECT_EQ(p.params[0].default_value->ToString(), "5");
  EXPECT_EQ(p.body.size(), 2u);

  Batch f = ParseBatch("CREATE FUNCTION f(@x int) RETURNS int AS BEGIN RETURN @x + 1 END");
  const auto& fn = Only(f).As<CreateFunctionStmt>();
  EXPECT_EQ(fn.returns.name, "int");
  ASSERT_TRUE(fn.body);
  EXPECT_EQ(fn.body->body.at(0)->kind(), StmtKind::kReturn);

  Batch t = ParseBatch("CREATE TRIGGER tr ON t INSTEAD OF INSERT, DELETE AS PRINT 1");
  const auto& tr = Only(t).As<CreateTriggerStmt>();
  EXPECT_TRUE(tr.instead_of);
  EXPECT_EQ(tr.events, (std::vector<TriggerEvent>{TriggerEvent::kInsert, TriggerEvent::kDelete}));
}

TEST(ParseTree, ExecArgumentsAndForms) {
  Batch b = ParseBatch("EXEC @r = dbo.p 1, @b = N'x', @c = @v OUTPUT, @d = DEFAULT, bare");
  const auto& e = Only(b).As<ExecStmt>();
  EXPECT_EQ(e.return_variable, "@r");
  EXPECT_EQ(e.procedure.name, "p");
  ASSERT_EQ(e.args.size(), 5u);
  EXPECT_TRUE(e.args[0].name.empty());
  EXPECT_EQ(e.args[1].name, "@b");
  EXPECT_TRUE(e.args[2].output);
  EXPECT_FALSE(e.args[3].value);
  // A bare name passed to a procedure is a string.
  EXPECT_EQ(e.args[4].value->As<Literal>().type, Literal::Type::kString);
  EXPECT_EQ(e.args[4].value->As<Literal>().text, "bare");

  Batch d = ParseBatch("EXEC ('SELECT ' + @c)");
  EXPECT_EQ(Only(d).As<ExecStmt>().dynamic_sql.size(), 2u);
  // At the head of a batch a procedure call needs no EXEC.
  Batch h = ParseBatch("sp_rename 'a', 'b'");
  EXPECT_EQ(Only(h).As<ExecStmt>().procedure.name, "sp_rename");
}

TEST(ParseTree, TransactionsAndTryCatch) {
  Batch b = ParseBatch(
      "BEGIN TRAN T1 BEGIN TRY DELETE t END TRY BEGIN CATCH ROLLBACK TRAN T1 END CATCH "
      "COMMIT");
  ASSERT_EQ(b.statements.size(), 3u);
  EXPECT_EQ(b.statements[0]->As<TransactionStmt>().name, "T1");
  const auto& tc = b.statements[1]->As<TryCatchStmt>();
  EXPECT_EQ(tc.try_body.size(), 1u);
  EXPECT_EQ(tc.catch_body.at(0)->As<TransactionStmt>().op, TransactionOp::kRollback);
  EXPECT_EQ(b.statements[2]->As<TransactionStmt>().op, TransactionOp::kCommit);
}

TEST(ParseTree, CursorStatements) {
  Batch b = ParseBatch(
      "DECLARE c CURSOR LOCAL FORWARD_ONLY STATIC FOR SELECT a FROM t\n"
      "FETCH NEXT FROM c INTO @a\nDEALLOCATE GLOBAL c");
  ASSERT_EQ(b.statements.size(), 3u);
  const auto& d = b.statements[0]->As<DeclareCursorStmt>();
  EXPECT_EQ(d.local, std::optional<bool>(true));
  EXPECT_EQ(d.options, (std::vector<std::string>{"FORWARD_ONLY", "STATIC"}));
  EXPECT_EQ(b.statements[1]->As<FetchStmt>().into, std::vector<std::string>{"@a"});
  EXPECT_TRUE(b.statements[2]->As<CursorOpStmt>().global);
}

TEST(ParseTree, TableVariablesAreNamedWithTheirAt) {
  Batch b = ParseBatch("DECLARE @t TABLE (id int NOT NULL) INSERT @t SELECT 1 SELECT @@ROWCOUNT");
  ASSERT_EQ(b.statements.size(), 3u);
  const auto& decl = b.statements[0]->As<DeclareStmt>().vars.at(0);
  EXPECT_TRUE(decl.is_table);
  EXPECT_EQ(decl.table_columns.at(0).name, "id");
  EXPECT_EQ(b.statements[1]->As<InsertStmt>().table.name, "@t");
}

TEST(ParseTree, SetOptions) {
  Batch b = ParseBatch("SET ANSI_NULLS, QUOTED_IDENTIFIER on SET IDENTITY_INSERT dbo.T OFF");
  const auto& s = b.statements.at(0)->As<SetOptionStmt>();
  EXPECT_EQ(s.options, (std::vector<std::string>{"ANSI_NULLS", "QUOTED_IDENTIFIER"}));
  EXPECT_EQ(s.value, "ON");
  const auto& ii = b.statements.at(1)->As<SetOptionStmt>();
  EXPECT_EQ(ii.table.name, "T");
  EXPECT_EQ(ii.value, "OFF");
}

TEST(ParseTree, BackupAndRestore) {
  Batch b = ParseBatch(
      "BACKUP DATABASE [Acc] TO DISK = N'c:\\a.bak' WITH INIT, NAME = N'full'\n"
      "RESTORE DATABASE Acc FROM DISK = 'c:\\a.bak' WITH REPLACE, MOVE 'A' TO 'd:\\a.mdf'");
  const auto& bk = b.statements.at(0)->As<BackupStmt>();
  EXPECT_EQ(bk.database, "Acc");
  EXPECT_EQ(bk.disk->As<Literal>().text, "c:\\a.bak");
  EXPECT_EQ(bk.options, (std::vector<std::string>{"INIT", "NAME = N'full'"}));
  const auto& rs = b.statements.at(1)->As<RestoreStmt>();
  EXPECT_EQ(rs.options, (std::vector<std::string>{"REPLACE", "MOVE 'A' TO 'd:\\a.mdf'"}));
}

}  // namespace
}  // namespace engine
