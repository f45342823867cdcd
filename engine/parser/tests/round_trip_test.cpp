// Print-and-reparse: every statement prints back as SQL that parses to the same tree (compared
// node by node, so a clause the printer drops is seen), and the parser finds the statement
// boundaries that T-SQL leaves to the grammar.
#include <gtest/gtest.h>

#include <string>

#include "engine/common/error.h"
#include "engine/parser/parser.h"
#include "engine/parser/tests/ast_compare.h"

namespace engine {
namespace {

struct Case {
  const char* sql;
  std::size_t statements;  // how many statements the batch holds
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << c.sql;
}

class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, PrintsTextThatParsesToTheSameTree) {
  const Case& c = GetParam();
  ast::Batch first;
  try {
    first = ParseBatch(c.sql);
  } catch (const SqlError& e) {
    FAIL() << "error " << e.number() << " line " << e.line() << ": " << e.message();
  }
  ASSERT_EQ(first.statements.size(), c.statements) << first.ToString();
  const std::string printed = first.ToString();
  ast::Batch second;
  try {
    second = ParseBatch(printed);
  } catch (const SqlError& e) {
    FAIL() << "reparse of\n" << printed << "\nerror " << e.number() << ": " << e.message();
  }
  EXPECT_EQ(ast::FirstDifference(first, second), std::nullopt) << printed;
  EXPECT_EQ(second.ToString(), printed);
}

// Long runs of one operator and of signs, as a generated query may hold them: the printed text
// must stay within the parser's nesting limit, as the original is.
TEST(RoundTripLimits, LongOperatorRunsAndSignRunsReparse) {
  std::string sum = "SELECT 1";
  for (int i = 0; i < 500; ++i) sum += i % 2 ? " + a" : " - 2 * b";
  std::string conditions = "SELECT 1 WHERE a = 0";
  for (int i = 0; i < 500; ++i) conditions += i % 3 ? " OR a = 1" : " AND b = 2";
  std::string signs = "SELECT x +";
  for (int i = 0; i < 150; ++i) signs += i % 3 ? " -" : " ~";
  signs += " y";
  for (const std::string& sql : {sum, conditions, signs}) {
    const ast::Batch first = ParseBatch(sql);
    const std::string printed = first.ToString();
    try {
      const ast::Batch second = ParseBatch(printed);
      EXPECT_EQ(ast::FirstDifference(first, second), std::nullopt) << sql.substr(0, 60);
      EXPECT_EQ(second.ToString(), printed);
    } catch (const SqlError& e) {
      ADD_FAILURE() << "reparse failed with " << e.number() << ": " << sql.substr(0, 60);
    }
  }
}

// Queries and expressions.
INSTANTIATE_TEST_SUITE_P(
    Select, RoundTrip,
    ::testing::Values(
        Case{"SELECT 1", 1}, Case{"select * from dbo.T_X", 1},
        Case{"SELECT DISTINCT TOP (10) PERCENT WITH TIES a, b AS [x y], c 'z', total = a + b, @v = "
             "3 FROM t ORDER BY a DESC, 2",
             1},
        Case{"SELECT TOP 5 t.*, s.x FROM dbo.T1 t WITH (NOLOCK) INNER JOIN T2 AS s ON s.id = t.id",
             1},
        Case{"SELECT a FROM t1 (NOLOCK) LEFT OUTER JOIN t2 ON t1.a = t2.a RIGHT JOIN t3 ON 1 = 1 "
             "FULL JOIN t4 ON t4.k = t1.k CROSS JOIN t5",
             1},
        Case{"SELECT * FROM a, b, (SELECT x FROM c) AS d (col1)", 1},
        Case{"SELECT * FROM (a JOIN b ON a.i = b.i) JOIN (c JOIN d ON c.i = d.i) ON a.i = c.i", 1},
        Case{"SELECT * FROM ((SELECT 1 AS x UNION SELECT 2) ) q", 1},
        Case{"SELECT name INTO #tmp FROM sys.objects WHERE type = 'U' AND name LIKE 'A[_]%' ESCAPE "
             "'\\'",
             1},
        Case{"SELECT dept, COUNT(*), COUNT(DISTINCT emp), SUM(sal) FROM e GROUP BY dept HAVING "
             "SUM(sal) > 100",
             1},
        Case{"SELECT a FROM t UNION ALL SELECT b FROM u EXCEPT SELECT c FROM v INTERSECT SELECT d "
             "FROM w ORDER BY 1",
             1},
        Case{"(SELECT a FROM t UNION SELECT b FROM u) INTERSECT SELECT 1", 1},
        Case{"SELECT -1, +2, ~3, 1 - -1, 2 * (3 + 4) % 5, 6 & 7 | 8 ^ 9, 1.5E-2, .5, 1e3, 0x1F, "
             "0x, N'x''y', ''",
             1},
        Case{"SELECT * FROM t WHERE NOT a = 1 AND b <> 2 OR c != 3 AND d !< 4 AND e !> 5 AND f <= "
             "6 AND g >= 7",
             1},
        Case{"SELECT * FROM t WHERE a IS NULL OR b IS NOT NULL OR c NOT BETWEEN 1 AND 2 + 3 OR d "
             "NOT LIKE 'x%' OR e NOT IN (1, 2)",
             1},
        Case{"SELECT * FROM t WHERE id IN (SELECT id FROM u) AND NOT EXISTS (SELECT * FROM v WHERE "
             "v.id = t.id)",
             1},
        Case{"SELECT x FROM t WHERE x IN ((SELECT 1), 2)", 1},
        Case{"SELECT x FROM t WHERE x IN ((SELECT 1))", 1},
        Case{"SELECT (SELECT MAX(a) FROM t) + 1, ((SELECT 1) + 2)", 1},
        Case{"SELECT CASE a WHEN 1 THEN 'one' WHEN 2 THEN 'two' ELSE 'many' END, CASE WHEN a > 1 "
             "THEN 1 END FROM t",
             1},
        Case{"SELECT CAST(a AS nvarchar(50)), CONVERT(varchar(10), GETDATE(), 103), CAST(1 AS "
             "decimal(18, 2)), CAST(x AS nvarchar(MAX)), CAST(y AS float(53))",
             1},
        Case{"SELECT dbo.Fn_X(a), master.dbo.f(), ISNULL(a, 0), LEFT(s, 3), RIGHT(s, 2), "
             "COALESCE(a, b, c), NULLIF(a, 0)",
             1},
        Case{"SELECT DATEADD(dd, 1, GETDATE()), DATEDIFF(day, a, b), DATEPART(dw, x), "
             "DATENAME(month, x)",
             1},
        Case{"SELECT CURRENT_TIMESTAMP, USER, SYSTEM_USER, @@ROWCOUNT, @@IDENTITY, @@TRANCOUNT", 1},
        Case{"SELECT @a = a, @b += b FROM t WHERE c = @c", 1},
        Case{"SELECT [a]]b], \"quoted id\", [select] FROM [my table] [t]", 1},
        Case{"SELECT [cast], [throw] FROM t AS [global]", 1},
        Case{"SELECT a FROM srv.db.dbo.t, db..t2", 1}));

// Data changes.
INSTANTIATE_TEST_SUITE_P(
    Dml, RoundTrip,
    ::testing::Values(
        Case{"INSERT INTO t (a, b) VALUES (1, 'x'), (2, DEFAULT)", 1},
        Case{"insert P_TGHAZINEH values(1,'x','')", 1},
        Case{"INSERT INTO t SELECT * FROM u WHERE 1 = 0", 1}, Case{"INSERT t (a) EXEC dbo.p 1", 1},
        Case{"INSERT INTO t DEFAULT VALUES", 1}, Case{"INSERT INTO t (a) (SELECT 1)", 1},
        Case{"UPDATE TOP (10) t SET a = 1, t.b = b + 1, c += 2, d = DEFAULT FROM t JOIN u ON u.id "
             "= t.id WHERE u.x IS NULL",
             1},
        Case{"UPDATE t SET a = 1 WHERE CURRENT OF c1", 1}, Case{"DELETE FROM t WHERE a = 1", 1},
        Case{"DELETE t FROM t INNER JOIN u ON u.id = t.id", 1},
        Case{"DELETE TOP (1) t WHERE CURRENT OF @cur", 1}, Case{"TRUNCATE TABLE dbo.T", 1},
        // OUTPUT: INTO a table or a table variable (with or without columns), then to the client.
        Case{"INSERT INTO t (a) OUTPUT inserted.id, inserted.a * 2 AS twice INTO dbo.log (id, a) "
             "OUTPUT inserted.* VALUES (1)",
             1},
        Case{"UPDATE t SET a = 1 OUTPUT deleted.a, inserted.a old_a, u.* FROM t JOIN u ON u.id = "
             "t.id WHERE u.x = 1",
             1},
        Case{"DELETE t OUTPUT deleted.* INTO @gone WHERE a = 1 SELECT 1", 2},
        // MERGE: every kind of WHEN clause, the source a table, a derived table or a CTE, $action
        // in OUTPUT, and the ';' it must end with (also before ELSE).
        Case{"MERGE TOP (5) INTO dbo.T AS t USING S s ON t.id = s.id WHEN MATCHED AND s.gone = 1 "
             "THEN DELETE WHEN MATCHED THEN UPDATE SET t.a = s.a, b += 1, c = DEFAULT WHEN NOT "
             "MATCHED THEN INSERT (id, a) VALUES (s.id, DEFAULT) WHEN NOT MATCHED BY SOURCE AND "
             "t.a > 0 THEN UPDATE SET a = 0 OUTPUT $action, inserted.*, deleted.a INTO @log "
             "OUTPUT $ACTION AS act;",
             1},
        Case{"MERGE dbo.T WITH (HOLDLOCK, ROWLOCK) AS t USING S ON t.k = S.k WHEN MATCHED THEN "
             "DELETE;",
             1},
        Case{"MERGE T USING (SELECT @a, @b) AS src (k, v) ON T.k = src.k WHEN NOT MATCHED BY "
             "TARGET THEN INSERT DEFAULT VALUES WHEN NOT MATCHED BY SOURCE THEN DELETE;",
             1},
        Case{"WITH c AS (SELECT 1 AS k) MERGE T USING c ON T.k = c.k WHEN MATCHED THEN DELETE "
             "OPTION (MAXRECURSION 2);SELECT 1",
             2},
        Case{"IF @x = 1 MERGE T USING S ON T.k = S.k WHEN MATCHED THEN DELETE; ELSE PRINT 1", 1},
        Case{"CREATE PROCEDURE p AS MERGE T USING S ON T.k = S.k WHEN MATCHED THEN DELETE;", 1}));

// Schema changes, as upgrade scripts write them.
INSTANTIATE_TEST_SUITE_P(
    Ddl, RoundTrip,
    ::testing::Values(
        Case{"CREATE TABLE dbo.T (ID int IDENTITY(1, 1) NOT NULL, Name nvarchar(50) COLLATE "
             "Arabic_CI_AS NULL DEFAULT (N''), "
             "Amount decimal(18, 2) CONSTRAINT DF_T_Amount DEFAULT 0, Ref int REFERENCES dbo.R "
             "(ID) ON DELETE CASCADE, "
             "Code char(3) UNIQUE NONCLUSTERED CHECK (Code <> ''), "
             "CONSTRAINT PK_T PRIMARY KEY CLUSTERED (ID ASC, Name DESC) WITH (PAD_INDEX = OFF, "
             "FILLFACTOR = 90) ON [PRIMARY], "
             "UNIQUE (Code), FOREIGN KEY (Ref) REFERENCES R (ID) ON DELETE SET NULL ON UPDATE NO "
             "ACTION, CHECK (Amount >= 0)) "
             "ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]",
             1},
        Case{"CREATE TABLE [dbo].[A_X] ([ID] [int] IDENTITY (-5, 2) NOT NULL , [F] [ntext] NULL ,) "
             "ON [PRIMARY]",
             1},
        Case{"CREATE TABLE t (a int PRIMARY KEY WITH FILLFACTOR = 80, b int FOREIGN KEY REFERENCES "
             "u)",
             1},
        Case{"create table dbo.X", 1}, Case{"create table dbo.X create table dbo.Y (a int)", 2},
        Case{"ALTER TABLE t ADD c1 int NULL, CONSTRAINT DF_c DEFAULT 0 FOR c1, c2 nvarchar(10) NOT "
             "NULL CONSTRAINT DF_c2 DEFAULT ''",
             1},
        Case{"ALTER TABLE t ALTER COLUMN c nvarchar(100) COLLATE Persian_100_CI_AI NOT NULL", 1},
        Case{"ALTER TABLE t ADD c int NOT NULL CONSTRAINT DF_c DEFAULT 0 WITH VALUES", 1},
        Case{"ALTER TABLE t DROP COLUMN a, b", 1}, Case{"ALTER TABLE t DROP PK_T, DF_T", 1},
        Case{"ALTER TABLE [dbo].[T] WITH NOCHECK ADD CONSTRAINT [FK_T_U] FOREIGN KEY ([U]) "
             "REFERENCES [dbo].[U] ([ID])",
             1},
        Case{"ALTER TABLE [dbo].[T] WITH CHECK ADD CONSTRAINT CK CHECK (a > 0)", 1},
        Case{"ALTER TABLE T NOCHECK CONSTRAINT ALL", 1},
        Case{"ALTER TABLE T CHECK CONSTRAINT FK_1, FK_2", 1},
        Case{"ALTER TABLE T WITH CHECK CHECK CONSTRAINT ALL", 1},
        Case{"ALTER TABLE T WITH NOCHECK CHECK CONSTRAINT CK_1", 1},
        Case{"ALTER TABLE t ADD CONSTRAINT PK_t PRIMARY KEY NONCLUSTERED (a) ON [PRIMARY]", 1},
        Case{"CREATE UNIQUE CLUSTERED INDEX IX_A ON dbo.A (c1 ASC, c2 DESC) INCLUDE (c3, c4) WITH "
             "(PAD_INDEX = OFF, "
             "STATISTICS_NORECOMPUTE = OFF, SORT_IN_TEMPDB = OFF) ON [PRIMARY]",
             1},
        Case{"CREATE NONCLUSTERED INDEX IX_B ON B (x)\rWITH (FILLFACTOR = 90)", 1},
        Case{"CREATE INDEX IX_C ON C (x) WITH FILLFACTOR = 80, IGNORE_DUP_KEY", 1},
        Case{"DROP INDEX IX_A ON dbo.A, IX_B ON B", 1}, Case{"DROP INDEX A.IX_A, dbo.B.IX_B", 1},
        Case{"DROP TABLE IF EXISTS a, dbo.b", 1},
        Case{"DROP VIEW v DROP FUNCTION dbo.f DROP PROC p DROP PROCEDURE q DROP TRIGGER tr DROP "
             "DATABASE d DROP LOGIN [x\\y]",
             7}));

// Control of flow, variables, transactions, cursors, procedure calls.
INSTANTIATE_TEST_SUITE_P(
    Procedural, RoundTrip,
    ::testing::Values(
        Case{"DECLARE @ID INT;SET @ID=0;UPDATE A_FASQ SET @ID=SH_ID=@ID+1 WHERE SH_ID IS NULL;", 3},
        Case{"if not exists (select * from P_TGHAZINEH ) begin insert into P_TGHAZINEH "
             "values(1,'x',''); "
             "insert into P_TGHAZINEH values(2,'y','');end; ",
             1},
        Case{"IF OBJECT_ID('PK_A_GHAVALEH') IS NOT NULL ALTER TABLE A_GHAVALEH DROP constraint "
             "PK_A_GHAVALEH; "
             "alter table A_GHAVALEH add constraint PK_A_GHAVALEH  primary key  (ID)",
             2},
        Case{"DECLARE @a int, @b nvarchar(10) = 'x', @c CURSOR, @d AS money", 1},
        Case{"DECLARE @t TABLE (id int PRIMARY KEY, n nvarchar(10) NULL, UNIQUE (n)) "
             "INSERT INTO @t VALUES (1, 'a') SELECT * FROM @t t JOIN x ON x.id = t.id "
             "UPDATE @t SET n = 'b' DELETE FROM @t",
             5},
        Case{"SET @a += 1 SET @a -= 1 SET @a *= 2 SET @a /= 2 SET @a %= 3 SET @a &= 1 SET @a |= 2 "
             "SET @a ^= 4",
             8},
        Case{"SET NOCOUNT ON SET XACT_ABORT OFF SET DATEFORMAT dmy SET ANSI_NULLS, "
             "QUOTED_IDENTIFIER ON "
             "SET ROWCOUNT 0 SET LANGUAGE us_english SET STATISTICS IO ON SET DEADLOCK_PRIORITY -5",
             8},
        Case{"SET IDENTITY_INSERT dbo.T ON SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED", 2},
        Case{"IF @a = 1 PRINT 'a' ELSE IF @a = 2 PRINT 'b' ELSE PRINT 'c'", 1},
        Case{"IF @a = 1 SELECT 1; ELSE SELECT 2; SELECT 3", 2},
        Case{"IF 1 = 1 IF 2 = 2 PRINT 'x' ELSE PRINT 'y'", 1},
        Case{"WHILE @i < 10 BEGIN SET @i = @i + 1 IF @i = 5 CONTINUE IF @i = 8 BREAK END", 1},
        Case{"BEGIN TRAN BEGIN TRANSACTION t1 COMMIT COMMIT TRAN COMMIT WORK ROLLBACK ROLLBACK "
             "TRANSACTION t1 SAVE TRAN s1 "
             "ROLLBACK TRAN s1 BEGIN DISTRIBUTED TRANSACTION",
             10},
        Case{"BEGIN TRY SELECT 1/0 END TRY BEGIN CATCH SELECT ERROR_MESSAGE(); THROW; END CATCH",
             1},
        Case{"BEGIN TRY SELECT 1 END TRY BEGIN CATCH END CATCH", 1},
        Case{"PRINT 'x' + CAST(@a AS varchar(10)) RETURN RETURN 5", 3},
        Case{"RAISERROR('msg %s', 16, 1, @x) WITH NOWAIT, LOG RAISERROR(50001, 10, 1)", 2},
        Case{"THROW 50000, N'bad', 1", 1},
        Case{"EXEC dbo.p 1, 'a', @x OUTPUT, @y = -1, @z = DEFAULT, @w = @v OUT, abc", 1},
        Case{"EXEC @ret = p EXECUTE sp_rename 'a.b', 'c', 'COLUMN' EXEC @procname", 3},
        Case{"EXEC (@sql) EXEC ('SELECT ' + @cols + N' FROM t')", 2},
        Case{"EXEC sp_executesql @stmt, N'@p int', @p = 1", 1}, Case{"sp_helpdb 'master'", 1},
        Case{"DECLARE c CURSOR LOCAL FAST_FORWARD FOR SELECT a FROM t OPEN c FETCH NEXT FROM c "
             "INTO @a, @b "
             "FETCH c CLOSE c DEALLOCATE c",
             6},
        Case{"DECLARE c2 SCROLL CURSOR FOR SELECT a FROM t FOR UPDATE OF a, b OPEN GLOBAL c2 FETCH "
             "PRIOR FROM GLOBAL c2 "
             "FETCH LAST FROM @c INTO @x",
             4},
        Case{"DECLARE c3 CURSOR GLOBAL STATIC READ_ONLY FOR SELECT 1", 1},
        Case{"USE [master] CREATE DATABASE [Acc_1390]", 2},
        // Bracketed names that begin with @ are names, not variables.
        Case{"BACKUP DATABASE [@ = x] TO DISK = 'a' OPEN [@c d] SELECT * FROM [@t u]", 3},
        Case{"BACKUP DATABASE [Acc] TO DISK = N'C:\\b\\acc.bak' WITH INIT, NAME = N'Acc full', "
             "STATS = 10",
             1},
        Case{"RESTORE DATABASE Acc FROM DISK = 'C:\\acc.bak' WITH REPLACE, MOVE 'Acc_Data' TO "
             "'D:\\acc.mdf', FILE = 1",
             1},
        Case{"RESTORE HEADERONLY FROM DISK = 'x.bak' RESTORE FILELISTONLY FROM DISK = @f RESTORE "
             "VERIFYONLY FROM DISK = 'y'",
             3},
        Case{"CREATE LOGIN acc WITH PASSWORD = 'p@ss', DEFAULT_DATABASE = [master], CHECK_POLICY = "
             "OFF",
             1},
        Case{"CREATE LOGIN [DOM\\user] FROM WINDOWS WITH DEFAULT_DATABASE = master", 1},
        Case{";;SELECT 1;;", 4}));

// Routines: one per batch.
INSTANTIATE_TEST_SUITE_P(
    Routines, RoundTrip,
    ::testing::Values(
        Case{"CREATE FUNCTION dbo.Fn_X (@a int, @b nvarchar(10) = N'x') RETURNS int WITH "
             "SCHEMABINDING AS BEGIN "
             "DECLARE @r int SET @r = @a * 2 RETURN @r END",
             1},
        Case{"ALTER FUNCTION F() RETURNS TABLE AS RETURN (SELECT 1 AS a)", 1},
        Case{"CREATE FUNCTION F(@d datetime) RETURNS varchar(10) BEGIN RETURN CONVERT(varchar(10), "
             "@d, 111) END;",
             1},
        Case{
            "CREATE PROCEDURE dbo.P_Y @a int = NULL OUTPUT, @b varchar(20) = 'x' WITH RECOMPILE AS "
            "SET NOCOUNT ON IF @a IS NULL RETURN 1 SELECT @a = COUNT(*) FROM t",
            1},
        Case{"CREATE PROC p (@x int) AS BEGIN SELECT @x END", 1},
        Case{"ALTER PROC p AS SELECT 1 SELECT 2", 1},
        Case{"CREATE VIEW dbo.V_A (a, b) WITH SCHEMABINDING AS SELECT x, y FROM dbo.t WITH CHECK "
             "OPTION",
             1},
        Case{"CREATE TRIGGER TR_A ON dbo.A AFTER INSERT, UPDATE AS SET NOCOUNT ON UPDATE A SET d = "
             "GETDATE() "
             "FROM A JOIN inserted i ON i.id = A.id",
             1},
        Case{"CREATE TRIGGER TR_B ON B INSTEAD OF DELETE AS RETURN", 1},
        Case{"ALTER TRIGGER TR_C ON C FOR DELETE AS PRINT 'x'", 1}));

// Statements as schema upgrade scripts send them.
INSTANTIATE_TEST_SUITE_P(
    UpgradeScripts, RoundTrip,
    ::testing::Values(
        Case{
            "if not exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[A_X]') and "
            "OBJECTPROPERTY(id, N'IsUserTable') = 1)\r\nCREATE TABLE [dbo].[A_X] (\r\n\t[ID] [int] "
            "NOT NULL ,\r\n\t[NAME] [nvarchar] (50) COLLATE Arabic_CI_AS NULL \r\n) ON "
            "[PRIMARY]\r\n",
            1},
        Case{"IF NOT EXISTS(SELECT * FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='A' AND "
             "COLUMN_NAME='B') ALTER TABLE A ADD B INT NULL",
             1},
        Case{"ALTER TABLE [dbo].[X] ADD CONSTRAINT [DF_X_Y] DEFAULT ((0)) FOR [Y]", 1},
        Case{"exec sp_rename 'A.B', 'C', 'COLUMN'\rUPDATE A SET B=0 WHERE B IS NULL", 2},
        Case{"DECLARE @s nvarchar(4000)\nSET @s = N'ALTER TABLE ' + QUOTENAME(@t) + N' ADD x int'\n"
             "EXEC(@s)",
             3},
        Case{"SELECT name FROM master..sysdatabases WHERE name = N'Acc' SELECT @@VERSION", 2},
        Case{"IF EXISTS (SELECT name FROM sysindexes WHERE name = 'IX_1') DROP INDEX A.IX_1\r\n"
             "CREATE INDEX IX_1 ON A(B)",
             2},
        Case{"IF @@ERROR <> 0 BEGIN ROLLBACK TRANSACTION RETURN END", 1},
        Case{"WHILE EXISTS (SELECT * FROM t WHERE x = 0) UPDATE TOP (100) t SET x = 1 WHERE x = 0",
             1},
        Case{"SELECT CONVERT(nvarchar(10), GETDATE(), 111) AS d, ISNULL(SUM(Amount), 0) total FROM "
             "A_SANAD s WITH (NOLOCK) WHERE s.Date BETWEEN @from AND @to GROUP BY s.Kind",
             1}));

// Common table expressions, OFFSET/FETCH, OPTION (MAXRECURSION), ALL/ANY/SOME, GOTO and labels.
INSTANTIATE_TEST_SUITE_P(
    QueryShapes, RoundTrip,
    ::testing::Values(
        Case{"WITH a (x) AS (SELECT 1), b AS (SELECT x FROM a) SELECT * FROM b ORDER BY x OFFSET 1 "
             "ROWS FETCH NEXT 2 ROWS ONLY OPTION (MAXRECURSION 10)",
             1},
        Case{"SELECT a FROM t ORDER BY a OFFSET @n - 1 ROW FETCH FIRST (SELECT 3) ROW ONLY", 1},
        Case{"WITH r AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM r WHERE n < 3) INSERT INTO t "
             "SELECT n FROM r OPTION (MAXRECURSION 0)",
             1},
        Case{"WITH c AS (SELECT id FROM u) UPDATE t SET a = 1 FROM t JOIN c ON c.id = t.id", 1},
        Case{"WITH c AS (SELECT id FROM u) DELETE FROM t WHERE id IN (SELECT id FROM c)", 1},
        Case{"SELECT 1; WITH c AS (SELECT 1 AS a) SELECT a FROM c", 2},
        Case{"CREATE VIEW v AS WITH c AS (SELECT 1 AS a) SELECT a FROM c", 1},
        Case{"DECLARE c CURSOR FOR WITH x AS (SELECT 1 AS a) SELECT a FROM x", 1},
        Case{"SELECT a FROM t WHERE a > ALL (SELECT b FROM u) AND a = SOME (SELECT b FROM u) OR "
             "a !< ANY (SELECT 1)",
             1},
        Case{"again: PRINT 1 IF @x = 1 GOTO again", 3}));

}  // namespace
}  // namespace engine
