/*
 * Builds the SqlError values that the engine reports, each with a number, a message text, and
 * often an explicit severity and state. The functions only build and return the error; throwing it
 * is left to the caller, as Binder::BindWindow does. Batch adds the mark that the error aborts the
 * batch, so the presence of that wrapper is part of an error's behaviour, not decoration. Texts
 * used under several numbers or states come from the helpers in the unnamed namespace. No state is
 * kept between calls, so order does not matter, but many functions take several string_view
 * arguments in a row, and swapping two of them still compiles.
 */
#include "engine/execution/exec_errors.h"

#include "engine/common/error_factory.h"
#include "engine/parser/parse_errors.h"

namespace engine::errors {

namespace {

using factory::E;
using factory::S;

// Takes the error by value, marks it and hands it back, so it can wrap E(...) in a single
// expression. Without the wrapper an error keeps whatever E gave it. TooManyFunctionArguments and
// TooManyProcedureArguments show the effect: same number, text, severity and state, but only the
// first is marked.
SqlError Batch(SqlError e) {
  e.set_aborts_batch(true);
  return e;
}

// 134 and 2714 share one text.
std::string VariableNotUnique(std::string_view name) {
  // The name is quoted exactly as passed, so a leading @ appears only if the caller includes it.
  return "The variable name '" + S(name) +
         "' has already been declared. Variable names must be unique within a query batch or "
         "stored procedure.";
}

// 2705, in ALTER TABLE (state 4) and CREATE TABLE (state 3).
std::string ColumnNotUniqueText(std::string_view column, std::string_view table) {
  // Column comes first and table second, in the arguments as in the text.
  return "Column names in each table must be unique. Column name '" + S(column) + "' in table '" +
         S(table) + "' is specified more than once.";
}

// 3701 for every kind of object, and 15151 for a login.
std::string CannotDropText(std::string_view kind, std::string_view name) {
  // The kind is a bare word placed in the middle of the sentence: "index" and "t.ix" give "Cannot
  // drop the index 't.ix', because ...".
  return "Cannot drop the " + S(kind) + " '" + S(name) +
         "', because it does not exist or you do not have permission.";
}

// Shared by the two forms of 911: DatabaseDoesNotExist, which aborts the batch, and
// BackupDatabaseDoesNotExist, which has its own state and no such mark.
std::string DatabaseDoesNotExistText(std::string_view name) {
  return "Database '" + S(name) + "' does not exist. Make sure that the name is entered correctly.";
}

// 1088, 4701 and 4902 share one text.
std::string CannotFindObjectText(std::string_view name) {
  // This text puts the name in double quotes, unlike most of the messages here, which use single
  // ones.
  return "Cannot find the object \"" + S(name) +
         "\" because it does not exist or you do not have permissions.";
}

std::string TooManyArgumentsText(std::string_view routine) {
  // The space after the name is added together with the name. "dbo.f" gives "Procedure or function
  // dbo.f has too many ..." and an empty name gives "Procedure or function has too many ..."
  // without a double space.
  return "Procedure or function " + (routine.empty() ? "" : S(routine) + " ") +
         "has too many arguments specified.";
}

}  // namespace

// Of the errors built here, only this one and InvalidColumnName also carry the compile-time mark.
// AmbiguousColumnName, though close in meaning, aborts the batch without it.
SqlError InvalidObjectName(std::string_view name) {
  return Batch(E(208, "Invalid object name '" + S(name) + "'.")).set_compile_time(true);
}
SqlError InvalidColumnName(std::string_view name) {
  return Batch(E(207, "Invalid column name '" + S(name) + "'.")).set_compile_time(true);
}
SqlError AmbiguousColumnName(std::string_view name) {
  return Batch(E(209, "Ambiguous column name '" + S(name) + "'."));
}
// Expects the whole dotted identifier as one string, such as "t.c", since it adds no dots itself.
SqlError MultiPartNotBound(std::string_view text) {
  return Batch(E(4104, "The multi-part identifier \"" + S(text) + "\" could not be bound."));
}
// Scalar variables get 137 and table variables 1087 from MustDeclareTableVariable. Both use
// severity 15 and state 2, so the number is what tells them apart.
SqlError MustDeclareScalarVariable(std::string_view name) {
  return Batch(E(137, "Must declare the scalar variable \"" + S(name) + "\".", 15, 2));
}
SqlError InsertExecNested() {
  return E(8164, "An INSERT EXEC statement cannot be nested.", 16, 1);
}
SqlError MustDeclareTableVariable(std::string_view name) {
  return Batch(E(1087, "Must declare the table variable \"" + S(name) + "\".", 15, 2));
}
// A repeated parameter goes through ParameterAlreadyDeclared instead: the same text, but number
// 2714 and no batch mark.
SqlError VariableAlreadyDeclared(std::string_view name) {
  return Batch(E(134, VariableNotUnique(name), 15, 1));
}
// Number 2714 is also used by ParameterAlreadyDeclared with an unrelated text. The state tells
// them apart: 6 here, 3 there.
SqlError ObjectAlreadyExists(std::string_view name) {
  return E(2714, "There is already an object named '" + S(name) + "' in the database.", 16, 6);
}
SqlError TypeNotFound(std::string_view name) {
  return Batch(
      E(2715, "Column, parameter, or variable #1: Cannot find data type " + S(name) + ".", 16, 6));
}
// Unlike the binding errors around it, this one is not marked as aborting the batch.
SqlError SubqueryReturnedMany() {
  return E(512,
           "Subquery returned more than 1 value. This is not permitted when the subquery follows "
           "=, !=, <, <= , >, >= or when the subquery is used as an expression.");
}
SqlError NotInAggregateOrGroupBy(std::string_view column) {
  return Batch(E(8120, "Column '" + S(column) +
                           "' is invalid in the select list because it is not contained in either "
                           "an aggregate function or the GROUP BY clause."));
}
SqlError AggregateInWhere() {
  return Batch(E(147,
                 "An aggregate may not appear in the WHERE clause unless it is in a subquery "
                 "contained in a HAVING clause or a select list, and the column being aggregated "
                 "is an outer reference.",
                 15));
}
// BindWindow raises this when there is no scope or the scope has no window block to receive the
// function. That check runs before the nesting check, so misplacement wins when both apply.
SqlError WindowedFunctionPlacement() {
  return Batch(
      E(4108, "Windowed functions can only appear in the SELECT or ORDER BY clauses.", 15));
}
// One error covers both nestings: BindWindow raises it when either the aggregate-argument flag or
// the window-argument flag of the scope is set.
SqlError WindowedFunctionInAggregate() {
  return Batch(E(
      4109,
      "Windowed functions cannot be used in the context of another windowed function or aggregate.",
      15));
}
// Reached from two places in BindWindow: a table entry that needs ORDER BY, and an aggregate whose
// frame is written without one, as in SUM(x) OVER (ROWS UNBOUNDED PRECEDING). The name arrives in
// upper case there, so row_number() is reported as 'ROW_NUMBER'.
SqlError WindowOrderRequired(std::string_view fn) {
  return Batch(E(4112, "The function '" + S(fn) + "' must have an OVER clause with ORDER BY.", 15));
}
SqlError OverClauseRequired(std::string_view fn) {
  return Batch(E(10753, "The function '" + S(fn) + "' must have an OVER clause.", 15));
}
// In BindWindow the missing ORDER BY is tested first, so RANK() OVER (ROWS UNBOUNDED PRECEDING)
// yields 4112 and reaches this error only once ORDER BY is present.
SqlError WindowFrameNotAllowed(std::string_view fn) {
  return Batch(E(10752, "The function '" + S(fn) + "' may not have a window frame.", 15));
}
// BindWindow raises this both for the functions of its table and for aggregates, so COUNT(DISTINCT
// x) OVER () ends here.
SqlError DistinctWithOver() {
  return Batch(E(10759, "Use of DISTINCT is not allowed with the OVER clause.", 15));
}
SqlError UnpivotTypeConflict(std::string_view column) {
  return Batch(E(8167,
                 "The type of column \"" + S(column) +
                     "\" conflicts with the type of other columns specified in the UNPIVOT list.",
                 16));
}
SqlError OrderByNotInSelectDistinct() {
  return Batch(
      E(145, "ORDER BY items must appear in the select list if SELECT DISTINCT is specified.", 15));
}
SqlError UnionColumnCountMismatch() {
  return Batch(E(205,
                 "All queries combined using a UNION, INTERSECT or EXCEPT operator must have an "
                 "equal number of expressions in their target lists."));
}
// Severity 17 sets this apart from the errors of 15 and 16: in SQL Server's scale it stands for a
// resource or software limit rather than a plain mistake in the statement.
SqlError StackLimitReached() {
  return Batch(E(8631,
                 "Internal error: Server stack limit has been reached. Please look for potentially "
                 "deep nesting in your query, and try to simplify it.",
                 17));
}
// UnknownSetOption reports the same number, 195, with another text. The states differ: 10 for a
// function, 5 for a SET option.
SqlError UnknownFunction(std::string_view name) {
  return Batch(E(195, "'" + S(name) + "' is not a recognized built-in function name.", 15, 10));
}
// Only one count fits this text. BindWindow passes the lower limit of the table entry, so NTILE()
// gives "The NTILE function requires 1 argument(s)." FunctionArgumentRange is the form that prints
// both limits.
SqlError WrongArgumentCount(std::string_view name, int min_args) {
  return Batch(
      E(174, "The " + S(name) + " function requires " + std::to_string(min_args) + " argument(s).",
        15));
}
// The function comes first in the arguments but last in the text: ("datepart", "foo") gives "'foo'
// is not a recognized datepart option."
SqlError InvalidDatePart(std::string_view fn, std::string_view part) {
  return Batch(E(155, "'" + S(part) + "' is not a recognized " + S(fn) + " option.", 15));
}
// The column number is printed without adjustment, so the caller must pass the position as the
// user should read it. ViewColumnWithoutName treats its number the same way.
SqlError NoColumnNameForDerived(int column, std::string_view alias) {
  return Batch(E(8155, "No column name was specified for column " + std::to_string(column) +
                           " of '" + S(alias) + "'."));
}
// INSERT t (a, b) VALUES (1) is this case. The opposite, INSERT t (a) VALUES (1, 2), belongs to
// InsertFewerColumnsThanValues with number 110.
SqlError InsertMoreColumnsThanValues() {
  return Batch(E(109,
                 "There are more columns in the INSERT statement than values specified in the "
                 "VALUES clause. The number of values in the VALUES clause must match the number "
                 "of columns specified in the INSERT statement.",
                 15));
}
SqlError InsertFewerColumnsThanValues() {
  return Batch(E(110,
                 "There are fewer columns in the INSERT statement than values specified in the "
                 "VALUES clause. The number of values in the VALUES clause must match the number "
                 "of columns specified in the INSERT statement.",
                 15));
}
// The flag speaks of the insert list while the text speaks of the select list, so the words look
// reversed. INSERT t (a, b) SELECT 1 has more columns, passes true and gets 120, "contains fewer
// items".
SqlError InsertSelectColumnMismatch(bool more_columns) {
  if (more_columns) {
    return Batch(E(120,
                   "The select list for the INSERT statement contains fewer items than the insert "
                   "list. The number of SELECT values must match the number of INSERT columns.",
                   15));
  }
  return Batch(E(121,
                 "The select list for the INSERT statement contains more items than the insert "
                 "list. The number of SELECT values must match the number of INSERT columns.",
                 15));
}
// The text names both the SET clause and the INSERT column list, so it also fits an UPDATE that
// sets one column twice.
SqlError ColumnNameRepeatedInInsert(std::string_view column) {
  return Batch(E(264,
                 "The column name '" + S(column) +
                     "' is specified more than once in the SET clause or column list of an "
                     "INSERT. A column cannot be assigned more than one value in the same "
                     "clause. Modify the clause to make sure that a column is updated only "
                     "once. If this statement updates or inserts columns into a view, column "
                     "aliasing can conceal the duplication in your code.",
                 16));
}
// 544 and 545 are the two sides of one setting: here a value was given while IDENTITY_INSERT is
// OFF, and in IdentityValueRequired it was left out while the setting is ON.
SqlError IdentityInsertOff(std::string_view table) {
  return E(544, "Cannot insert explicit value for identity column in table '" + S(table) +
                    "' when IDENTITY_INSERT is set to OFF.");
}
SqlError IdentityValueRequired(std::string_view table) {
  return E(545,
           "Explicit value must be specified for identity column in table '" + S(table) +
               "' either when IDENTITY_INSERT is set to ON or when a replication user is inserting "
               "into a NOT FOR REPLICATION identity column.",
           16, 1);
}
// Unlike 544, this text also asks for a column list. INSERT t VALUES (5, 'x') names no columns, so
// the 5 meant for the identity column is not accepted in that form.
SqlError IdentityInsertNeedsColumnList(std::string_view table) {
  return E(8101,
           "An explicit value for the identity column in table '" + S(table) +
               "' can only be specified when a column list is used and IDENTITY_INSERT is ON.",
           16, 1);
}
SqlError TableHasNoIdentity(std::string_view table) {
  return E(8106,
           "Table '" + S(table) +
               "' does not have the identity property. Cannot perform SET "
               "operation.",
           16, 1);
}
// The table that already has the setting comes first and the newly requested one second. SQL
// Server lets one table per session have IDENTITY_INSERT ON, so the user needs the first name to
// switch it off.
SqlError IdentityInsertAlreadyOn(std::string_view qualified_on, std::string_view table) {
  return E(8107,
           "IDENTITY_INSERT is already ON for table '" + S(qualified_on) +
               "'. Cannot perform SET operation for table '" + S(table) + "'.",
           16, 1);
}
// A target row with id 1 that joins two source rows with id 1 would be changed twice, and the
// result would depend on row order. Hence an error instead of a silent choice.
SqlError MergeRowMatchedTwice() {
  return E(8672,
           "The MERGE statement attempted to UPDATE or DELETE the same row more than once. This "
           "happens when a target row matches more than one source row. A MERGE statement cannot "
           "UPDATE/DELETE the same row of the target table multiple times. Refine the ON clause "
           "to ensure a target row matches at most one source row, or use the GROUP BY clause to "
           "group the source rows.",
           16, 1);
}

// The restriction is limited to OUTPUT that returns rows to the client; with INTO, this text does
// not apply.
SqlError OutputWithTriggers(std::string_view table) {
  return E(334,
           "The target table '" + S(table) +
               "' of the DML statement cannot have any enabled triggers if the statement contains "
               "an OUTPUT clause without INTO clause.",
           16, 1);
}
// The new constraint comes first and the table on which it is declared second.
SqlError ForeignKeyCascadePaths(std::string_view fk, std::string_view table) {
  return E(1785,
           "Introducing FOREIGN KEY constraint '" + S(fk) + "' on table '" + S(table) +
               "' may cause cycles or multiple cascade paths. Specify ON DELETE NO ACTION or ON "
               "UPDATE NO ACTION, or modify other FOREIGN KEY constraints.",
           16, 0);
}
SqlError ConstraintDoesNotExist(std::string_view name) {
  return E(4917, "Constraint '" + S(name) + "' does not exist.", 16, 0);
}
SqlError CannotEnableConstraint(std::string_view name) {
  return E(11415,
           "Object '" + S(name) +
               "' cannot be disabled or enabled. This action applies only to foreign key and "
               "check constraints.",
           16, 1);
}
// The text sends the reader to earlier errors, so it only makes sense after a specific one, such
// as ConstraintDoesNotExist, has been reported. CouldNotDropConstraint and
// CouldNotCreateConstraint follow the same pattern.
SqlError CouldNotEnableConstraints() {
  return E(4916, "Could not enable or disable the constraint. See previous errors.", 16, 0);
}
SqlError CannotUpdateIdentity(std::string_view column) {
  return E(8102, "Cannot update identity column '" + S(column) + "'.");
}
// The verb opens the closing sentence: "UPDATE" gives "UPDATE fails." The first words stay "Cannot
// insert the value NULL" whatever the verb is, so the verb is the only sign of which statement
// failed.
SqlError NullNotAllowed(std::string_view column, std::string_view qualified_table,
                        std::string_view verb) {
  return E(515,
           "Cannot insert the value NULL into column '" + S(column) + "', table '" +
               S(qualified_table) + "'; column does not allow nulls. " + S(verb) + " fails.",
           16, 2);
}
SqlError StringTruncated() {
  return E(8152, "String or binary data would be truncated.", 16, 14);
}
SqlError DuplicateKeyConstraint(bool primary_key, std::string_view constraint,
                                std::string_view table, std::string_view key) {
  // The first literal is turned into a std::string because two C string pointers cannot be added;
  // without it the expression would not compile. The key is put in parentheses here, so callers
  // pass "1, 2" and not "(1, 2)".
  return E(2627,
           std::string("Violation of ") + (primary_key ? "PRIMARY KEY" : "UNIQUE KEY") +
               " constraint '" + S(constraint) + "'. Cannot insert duplicate key in object '" +
               S(table) + "'. The duplicate key value is (" + S(key) + ").",
           14, 1);
}
// For a unique index that does not come from a constraint; constraints use 2627. Beware of the
// order of arguments: the table comes first here, while DuplicateKeyConstraint takes the
// constraint name before the table.
SqlError DuplicateKeyIndex(std::string_view table, std::string_view index, std::string_view key) {
  return E(2601,
           "Cannot insert duplicate key row in object '" + S(table) + "' with unique index '" +
               S(index) + "'. The duplicate key value is (" + S(key) + ").",
           14, 1);
}
// This wording is for the referencing side, such as an INSERT of an order for an unknown customer.
// Deleting a customer who still has orders is the other side, ReferenceConflict. Both use number
// 547, so only the text separates them.
SqlError ForeignKeyConflict(std::string_view verb, std::string_view constraint,
                            std::string_view database, std::string_view table,
                            std::string_view column) {
  return E(547,
           "The " + S(verb) + " statement conflicted with the FOREIGN KEY constraint \"" +
               S(constraint) + "\". The conflict occurred in database \"" + S(database) +
               "\", table \"" + S(table) + "\", column '" + S(column) + "'.",
           16, 0);
}
// Takes the same five strings in the same order as ForeignKeyConflict; the one difference is the
// word REFERENCE in place of FOREIGN KEY.
SqlError ReferenceConflict(std::string_view verb, std::string_view constraint,
                           std::string_view database, std::string_view table,
                           std::string_view column) {
  return E(547,
           "The " + S(verb) + " statement conflicted with the REFERENCE constraint \"" +
               S(constraint) + "\". The conflict occurred in database \"" + S(database) +
               "\", table \"" + S(table) + "\", column '" + S(column) + "'.",
           16, 0);
}
SqlError CheckConflict(std::string_view verb, std::string_view constraint,
                       std::string_view database, std::string_view table, std::string_view column) {
  std::string m = "The " + S(verb) + " statement conflicted with the CHECK constraint \"" +
                  S(constraint) + "\". The conflict occurred in database \"" + S(database) +
                  "\", table \"" + S(table) + "\"";
  // A check that is not tied to one column passes an empty name, and the clause is left out. The
  // final period is added afterwards, so both forms end properly: table "dbo.t", column 'qty'. or
  // just table "dbo.t".
  if (!column.empty()) m += ", column '" + S(column) + "'";
  return E(547, m + ".", 16, 0);
}
// With severity 0 this is an informational message in SQL Server's scale, an addition to the error
// that stopped the statement rather than a failure of its own.
SqlError StatementTerminated() {
  return E(3621, "The statement has been terminated.", 0, 0);
}
// An empty column list is reported as a syntax error near the table name. InvalidSetOptionValue
// builds the same 102 with equal severity and state, but without the batch mark.
SqlError CreateTableNoColumns(std::string_view name) {
  return Batch(E(102, "Incorrect syntax near '" + S(name) + "'.", 15, 1));
}
SqlError DuplicateColumnName(std::string_view column, std::string_view table) {
  return E(2705, ColumnNotUniqueText(column, table), 16, 4);
}
SqlError ColumnSpecifiedTwice(std::string_view column, std::string_view table) {
  return E(2705, ColumnNotUniqueText(column, table), 16, 3);
}
// One failed test leads here: the column is not nullable, has no default and is neither identity
// nor timestamp, while the table holds rows. On an empty table such a column is acceptable, since
// no existing row needs a value.
SqlError AddNotNullColumnToNonEmpty(std::string_view column, std::string_view table) {
  return E(4901,
           "ALTER TABLE only allows columns to be added that can contain nulls, or have a DEFAULT "
           "definition specified, or the column being added is an identity or timestamp column, or "
           "alternatively if none of the previous conditions are satisfied the table must be empty "
           "to allow addition of this column. Column '" +
               S(column) + "' cannot be added to non-empty table '" + S(table) +
               "' because it does not satisfy these conditions.",
           16, 1);
}
// DropColumnMissing shares number 4924, severity and state; only the words ALTER COLUMN or DROP
// COLUMN in the text tell which action failed.
SqlError AlterColumnMissing(std::string_view column, std::string_view table) {
  return E(4924,
           "ALTER TABLE ALTER COLUMN failed because column '" + S(column) +
               "' does not exist in table '" + S(table) + "'.",
           16, 1);
}
// Names the object that stands in the way. AlterColumnFailed and DropColumnFailed say only that
// one or more objects use the column, so this error carries the detail they lack.
SqlError ObjectDependsOnColumn(std::string_view kind, std::string_view object,
                               std::string_view column) {
  return E(5074,
           "The " + S(kind) + " '" + S(object) + "' is dependent on column '" + S(column) + "'.",
           16, 1);
}
SqlError AlterColumnFailed(std::string_view column) {
  return E(4922,
           "ALTER TABLE ALTER COLUMN " + S(column) +
               " failed because one or more objects access this column.",
           16, 9);
}
// Same number, severity and state as AlterColumnFailed, with only the action in the text changed.
SqlError DropColumnFailed(std::string_view column) {
  return E(4922,
           "ALTER TABLE DROP COLUMN " + S(column) +
               " failed because one or more objects access this column.",
           16, 9);
}
SqlError DropColumnMissing(std::string_view column, std::string_view table) {
  return E(4924,
           "ALTER TABLE DROP COLUMN failed because column '" + S(column) +
               "' does not exist in table '" + S(table) + "'.",
           16, 1);
}
SqlError NotAConstraint(std::string_view name) {
  return E(3728, "'" + S(name) + "' is not a constraint.", 16, 1);
}
// Carries no constraint name, because it refers to previous errors. NotAConstraint is one that
// does give the name.
SqlError CouldNotDropConstraint() {
  return E(3727, "Could not drop constraint. See previous errors.", 16, 0);
}
// For a table that already has a primary key. Several primary keys requested together are a
// different error, MultiplePrimaryKeys with number 8110.
SqlError TableAlreadyHasPrimaryKey(std::string_view table) {
  return E(1779, "Table '" + S(table) + "' already has a primary key defined on it.", 16, 0);
}
SqlError CouldNotCreateConstraint() {
  return E(1750, "Could not create constraint or index. See previous errors.", 16, 0);
}
// Only the table is named in this text; the nullable column is not.
SqlError PrimaryKeyOnNullable(std::string_view table) {
  return E(8111,
           "Cannot define PRIMARY KEY constraint on nullable column in table '" + S(table) + "'.",
           16, 1);
}
// This is the duplicate found among existing rows while a unique index is being created. Once the
// index exists, a new duplicate row is 2601 from DuplicateKeyIndex, which takes its arguments in
// the same order.
SqlError DuplicateKeyOnCreateIndex(std::string_view table, std::string_view index,
                                   std::string_view key) {
  return E(1505,
           "The CREATE UNIQUE INDEX statement terminated because a duplicate key was found for the "
           "object name '" +
               S(table) + "' and the index name '" + S(index) + "'. The duplicate key value is (" +
               S(key) + ").",
           16, 1);
}
// The referenced table comes before the foreign key here, but ForeignKeyRefTableInvalid takes the
// foreign key first. A swapped pair compiles and merely produces a misleading text.
SqlError NoCandidateKey(std::string_view ref_table, std::string_view fk) {
  return E(1776,
           "There are no primary or candidate keys in the referenced table '" + S(ref_table) +
               "' that match the referencing column list in the foreign key '" + S(fk) + "'.",
           16, 0);
}
SqlError ForeignKeyColumnCountMismatch(std::string_view fk) {
  return E(8139,
           "Number of referencing columns in foreign key differs from number of referenced "
           "columns, table '" +
               S(fk) + "'.",
           16, 0);
}
// Arguments start with the referencing column, yet the text prints the referenced one first:
// ("cust_id", "id", "fk1") gives "Column 'id' is not the same data type as referencing column
// 'cust_id' in foreign key 'fk1'."
SqlError ForeignKeyTypeMismatch(std::string_view column, std::string_view ref_column,
                                std::string_view fk) {
  return E(1778,
           "Column '" + S(ref_column) + "' is not the same data type as referencing column '" +
               S(column) + "' in foreign key '" + S(fk) + "'.",
           16, 0);
}
SqlError ColumnNotInTable(std::string_view column) {
  return E(1911, "Column name '" + S(column) + "' does not exist in the target table or view.", 16,
           1);
}
// The column is the first argument although the text names the foreign key first.
SqlError ForeignKeyRefColumnMissing(std::string_view column, std::string_view fk) {
  return E(1770,
           "Foreign key '" + S(fk) + "' references invalid column '" + S(column) +
               "' in referenced table.",
           16, 0);
}
// Applies to dropping the table; TruncateReferenced reports the same obstacle for TRUNCATE under
// its own number, 4712.
SqlError DropTableReferenced(std::string_view table) {
  return E(3726,
           "Could not drop object '" + S(table) +
               "' because it is referenced by a FOREIGN KEY constraint.",
           16, 1);
}
// Number 3701 and severity 11 are shared by three functions, and the state shows the kind of
// object: 5 here, 7 for an index, 1 for a database.
SqlError CannotDrop(std::string_view kind, std::string_view name) {
  return E(3701, CannotDropText(kind, name), 11, 5);
}
// A login has its own number, 15151, and does not take the explicit severity 11 that the 3701
// errors use.
SqlError CannotDropLogin(std::string_view name) {
  return E(15151, CannotDropText("login", name));
}
SqlError IndexAlreadyExists(std::string_view index, std::string_view table) {
  return E(1913,
           "The operation failed because an index or statistics with name '" + S(index) +
               "' already exists on table '" + S(table) + "'.",
           16, 1);
}
// Table and index arrive already joined by a dot, as "t.ix". ExplicitDropOfConstraintIndex expects
// the same form.
SqlError CannotDropIndex(std::string_view table_dot_index) {
  return E(3701, CannotDropText("index", table_dot_index), 11, 7);
}
SqlError TruncateReferenced(std::string_view table) {
  return E(4712,
           "Cannot truncate table '" + S(table) +
               "' because it is being referenced by a FOREIGN KEY constraint.",
           16, 1);
}
SqlError DatabaseAlreadyExists(std::string_view name) {
  return E(1801, "Database '" + S(name) + "' already exists. Choose a different database name.", 16,
           3);
}
SqlError DatabaseDoesNotExist(std::string_view name) {
  return Batch(E(911, DatabaseDoesNotExistText(name)));
}
// State 11 and the missing batch mark are what separate this from DatabaseDoesNotExist.
SqlError BackupDatabaseDoesNotExist(std::string_view name) {
  return E(911, DatabaseDoesNotExistText(name), 16, 11);
}
SqlError CannotDropDatabase(std::string_view name) {
  return E(3701, CannotDropText("database", name), 11, 1);
}
// RollbackWithoutBegin is the counterpart for ROLLBACK, with the next number, 3903.
SqlError CommitWithoutBegin() {
  return E(3902, "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.", 16, 1);
}
// The name stands in the text without quotes, and one message covers both transactions and
// savepoints.
SqlError NoSuchSavepoint(std::string_view name) {
  return E(6401,
           "Cannot roll back " + S(name) + ". No transaction or savepoint of that name was found.",
           16, 1);
}
// In this condition the transaction can still be read in but must be rolled back. This error
// answers an operation that would write or commit; UncommittableAtEndOfBatch reports the forced
// rollback when the batch ends with the transaction still open.
SqlError UncommittableTransaction() {
  return E(3930,
           "The current transaction cannot be committed and cannot support operations that write "
           "to the log file. Roll back the transaction.",
           16, 1);
}
SqlError UncommittableAtEndOfBatch() {
  return E(3998,
           "Uncommittable transaction is detected at the end of the batch. The transaction is "
           "rolled back.",
           16, 1);
}
// A procedure that begins a transaction and returns without ending it passes 0 and 1, giving
// "Previous count = 0, current count = 1."
SqlError TranCountMismatch(int before, int after) {
  return E(266,
           "Transaction count after EXECUTE indicates a mismatching number of BEGIN and COMMIT "
           "statements. Previous count = " +
               std::to_string(before) + ", current count = " + std::to_string(after) + ".",
           16, 2);
}
SqlError RollbackWithoutBegin() {
  return E(3903, "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.", 16, 1);
}
SqlError IndexColumnTypeInvalid(std::string_view column, std::string_view table) {
  return E(1919,
           "Column '" + S(column) + "' in table '" + S(table) +
               "' is of a type that is invalid for use as a key column in an index.",
           16, 1);
}
// ---- Binding ----

SqlError SubqueryNotIntroducedWithExists() {
  // Fits x IN (SELECT a, b FROM t), where one value is compared with two columns. EXISTS tests
  // only whether rows are present, so its select list may hold several items.
  return E(116,
           "Only one expression can be specified in the select list when the subquery is not "
           "introduced with EXISTS.");
}
SqlError CannotFindColumnOrFunction(std::string_view schema, std::string_view name) {
  // The schema is used twice because dbo.f(1) can be read in two ways: "dbo" as a column with a
  // method call on it, or as the schema of a function f.
  return Batch(E(4121, "Cannot find either column \"" + S(schema) +
                           "\" or the user-defined function or aggregate \"" + S(schema) + "." +
                           S(name) + "\", or the name is ambiguous."));
}
SqlError OrderByNotInSelectListWithUnion() {
  return Batch(E(104,
                 "ORDER BY items must appear in the select list if the statement contains a "
                 "UNION, INTERSECT or EXCEPT operator."));
}
SqlError MustSpecifyTableToSelectFrom() {
  return Batch(E(263, "Must specify table to select from."));
}
// The position is passed as text and printed unchanged: ORDER BY 5 over three items reports 5.
SqlError OrderByPositionOutOfRange(std::string_view position) {
  return Batch(E(108, "The ORDER BY position number " + S(position) +
                          " is out of range of the number of items in the select list."));
}
// An example is SELECT @a = x, y FROM t, which both assigns and returns a column.
SqlError AssignmentWithDataRetrieval() {
  return Batch(E(141,
                 "A SELECT statement that assigns a value to a variable must not be combined "
                 "with data-retrieval operations.",
                 15));
}

// ---- Built-in functions ----

SqlError CoalesceArgumentCount(std::string_view) {
  // The parameter is unnamed because its value is not used: the text always says "coalesce" in
  // lower case, with the limits 2 and 254, however the query spelled it.
  return FunctionArgumentRange("coalesce", 2, 254);
}
SqlError FunctionArgumentRange(std::string_view function, int min_args, int max_args) {
  return Batch(E(189,
                 "The " + S(function) + " function requires " + std::to_string(min_args) + " to " +
                     std::to_string(max_args) + " arguments.",
                 15));
}
// DATEFROMPARTS(2023, 2, 30) is such a case: each argument is a valid integer, but together they
// form no date. The failure depends on values, and there is no batch mark.
SqlError CannotConstructDate(std::string_view type) {
  return E(289, "Cannot construct data type " + S(type) +
                    ", some of the arguments have values which are not valid.");
}
SqlError SideEffectInFunction(std::string_view op) {
  return E(443, "Invalid use of a side-effecting operator '" + S(op) + "' within a function.");
}
SqlError CultureNotSupported(std::string_view culture) {
  return E(9818, "The culture parameter '" + S(culture) +
                     "' provided in the function call is not supported.");
}
SqlError ParameterTypeExpected(std::string_view parameter, std::string_view type) {
  return E(214, "Procedure expects parameter '" + S(parameter) + "' of type '" + S(type) + "'.");
}
// The result type of a CASE comes from its result expressions, and a bare NULL has none to offer.
// CoalesceOfNullsOnly is the same rule for COALESCE, with number 4127.
SqlError AllCaseResultsNull() {
  return Batch(E(8133,
                 "At least one of the result expressions in a CASE specification must be an "
                 "expression other than the NULL constant.",
                 16));
}
SqlError InvalidSubstringLength() {
  return E(537, "Invalid length parameter passed to the substring function.");
}
// The function name is inserted here, while InvalidSubstringLength has its own number, 537, and
// the word "substring" fixed in its text.
SqlError InvalidLengthParameter(std::string_view function) {
  return E(536, "Invalid length parameter passed to the " + S(function) + " function.");
}
SqlError InvalidFloatingPointOperation() {
  return E(3623, "An invalid floating point operation occurred.");
}
SqlError InvalidCursorScope(std::string_view scope) {
  return E(16999, "Invalid cursor scope '" + S(scope) +
                      "'. The scope must be 'local', 'global' or 'variable'.");
}

// ---- Data and schema statements ----

SqlError ValuesDoNotMatchTable() {
  // For an INSERT without a column list, where the values are counted against the table itself.
  // With a list, the count errors are 109, 110, 120 and 121.
  return Batch(E(213, "Column name or number of supplied values does not match table definition."));
}
SqlError SelectIntoColumnWithoutName() {
  // The parser's message for an empty name, here for a computed column without an alias.
  SqlError empty = ZeroLengthName(0);
  // Number, text and severity are taken over from the parser's error and only the state is
  // replaced by 4. A new error is built, so anything else the parser's error holds is dropped and
  // Batch has to set its mark again.
  return Batch(E(empty.number(), empty.message(), empty.severity(), 4));
}
// CREATE INDEX, TRUNCATE and ALTER each have their own number for the same text, 1088, 4701 and
// 4902, so the number is the only clue to the statement.
SqlError CannotFindObjectToIndex(std::string_view name) {
  return E(1088, CannotFindObjectText(name), 16, 12);
}
SqlError CannotFindTableToTruncate(std::string_view name) {
  return E(4701, CannotFindObjectText(name));
}
SqlError CannotFindTableToAlter(std::string_view name) {
  return E(4902, CannotFindObjectText(name));
}
SqlError DuplicateColumnInIndex(std::string_view column) {
  return E(1909,
           "Cannot use duplicate column names in index. Column name '" + S(column) +
               "' listed more than once.",
           16, 2);
}
// An index that enforces a key constraint goes away with the constraint, through ALTER TABLE DROP
// CONSTRAINT. The flag only selects the words PRIMARY KEY or UNIQUE KEY.
SqlError ExplicitDropOfConstraintIndex(std::string_view table_dot_index, bool primary_key) {
  return E(3723,
           "An explicit DROP INDEX is not allowed on index '" + S(table_dot_index) +
               "'. It is being used for " + (primary_key ? "PRIMARY KEY" : "UNIQUE KEY") +
               " constraint enforcement.",
           16, 4);
}
// The second argument is the clustered index already there, not the one being created, because the
// text tells the user to drop it. Rows can be stored in only one key order, hence the limit of
// one.
SqlError SecondClusteredIndex(std::string_view table, std::string_view existing) {
  return E(1902,
           "Cannot create more than one clustered index on table '" + S(table) +
               "'. Drop the existing clustered index '" + S(existing) +
               "' before creating another.",
           16, 3);
}
SqlError ColumnAlreadyHasDefault() {
  return E(1781, "Column already has a DEFAULT bound to it.");
}
SqlError ForeignKeyRefTableInvalid(std::string_view fk, std::string_view table) {
  return E(1767, "Foreign key '" + S(fk) + "' references invalid table '" + S(table) + "'.", 16, 0);
}
SqlError MultiplePrimaryKeys(std::string_view table) {
  return E(8110, "Cannot add multiple PRIMARY KEY constraints to table '" + S(table) + "'.", 16, 0);
}
// A decimal(10,0) column meets this rule and a decimal(10,2) column does not. Nullability has a
// message of its own in IdentityOnNullableColumn.
SqlError IdentityColumnTypeInvalid(std::string_view column) {
  return E(2749,
           "Identity column '" + S(column) +
               "' must be of data type int, bigint, smallint, tinyint, or decimal or numeric "
               "with a scale of 0, and constrained to be nonnullable.",
           16, 2);
}
SqlError IdentityOnNullableColumn(std::string_view column, std::string_view table) {
  return E(8147, "Could not create IDENTITY attribute on nullable column '" + S(column) +
                     "', table '" + S(table) + "'.");
}
SqlError MultipleIdentityColumns(std::string_view table) {
  return E(2744,
           "Multiple identity columns specified for table '" + S(table) +
               "'. Only one identity column per table is allowed.",
           16, 2);
}
// The limit of 1024 is part of the fixed text, so it must be changed here as well if the check
// that leads to this error changes.
SqlError TooManyColumns() {
  return E(4006, "CREATE TABLE failed because column count exceeds 1024.");
}
SqlError SchemaNotFound(std::string_view schema) {
  return E(2760, "The specified schema name \"" + S(schema) +
                     "\" either does not exist or you do not have permission to use it.");
}
SqlError CannotAlterIdentityColumn(std::string_view column) {
  return E(4928, "Cannot alter column '" + S(column) + "' because it is 'IDENTITY'.");
}
SqlError CannotDropOnlyColumn(std::string_view column, std::string_view table) {
  return E(4923, "ALTER TABLE DROP COLUMN failed because '" + S(column) +
                     "' is the only data column in table '" + S(table) +
                     "'. A table must have at least one data column.");
}
// The table is the one that holds the foreign key, not the one that owns the constraint: the text
// reads "is being referenced by table ...".
SqlError ConstraintReferencedByForeignKey(std::string_view constraint, std::string_view table,
                                          std::string_view fk) {
  return E(3725,
           "The constraint '" + S(constraint) + "' is being referenced by table '" + S(table) +
               "', foreign key constraint '" + S(fk) + "'.",
           16, 0);
}

// ---- Views, routines and triggers ----

SqlError ViewFewerColumnsThanList(std::string_view view) {
  // Number and text equal those of CteColumnCountMismatch for too few columns, but this version
  // does not mark the batch.
  return E(8159, "'" + S(view) + "' has fewer columns than were specified in the column list.");
}
SqlError ViewColumnWithoutName(int column) {
  return E(4511, "Create View or Function failed because no column name was specified for column " +
                     std::to_string(column) + ".");
}
SqlError ViewColumnNameRepeated(std::string_view column, std::string_view view) {
  return E(4506, "Column names in each view or function must be unique. Column name '" + S(column) +
                     "' in view or function '" + S(view) + "' is specified more than once.");
}
SqlError ViewMoreNamesThanColumns(std::string_view view) {
  return E(4502, "View or function '" + S(view) +
                     "' has more column names specified than columns defined.");
}
SqlError TriggerTableInvalid(std::string_view table) {
  return E(8197, "The object '" + S(table) + "' does not exist or is invalid for this operation.",
           16, 6);
}
// This and the following functions up to ViewDerivedField and ViewHasUnion each give one reason
// why a view cannot be modified. None of them aborts the batch.
SqlError ViewHasAggregates(std::string_view view) {
  return E(4403, "Cannot update the view or function '" + S(view) +
                     "' because it contains aggregates, or a DISTINCT or GROUP BY clause, or "
                     "PIVOT or UNPIVOT operator.");
}
// A join view may still be changed through one of its tables; the message concerns a modification
// that touches columns of several at once.
SqlError ViewMultipleBaseTables(std::string_view view) {
  return E(4405, "View or function '" + S(view) +
                     "' is not updatable because the modification affects multiple base tables.");
}
// A view column defined as a + b or as a constant has no single base column into which a new value
// could be written.
SqlError ViewDerivedField(std::string_view view) {
  return E(4406, "Update or insert of view or function '" + S(view) +
                     "' failed because it contains a derived or constant field.");
}
SqlError ViewHasUnion(std::string_view view) {
  return E(4426, "View '" + S(view) +
                     "' is not updatable because the definition contains a UNION operator.");
}
SqlError ViewCheckOptionWithTop(std::string_view view) {
  return E(4427, "Cannot update the view \"" + S(view) +
                     "\" because it or a view it references was created with WITH CHECK OPTION "
                     "and its definition contains the TOP clause.");
}
// With a view defined as WHERE x > 10 WITH CHECK OPTION, setting x to 5 would make the row vanish
// from the view, so the change is refused. The text names no view because the option may come from
// an underlying one.
SqlError ViewCheckOptionFailed() {
  return E(550,
           "The attempted insert or update failed because the target view either specifies WITH "
           "CHECK OPTION or spans a view that specifies WITH CHECK OPTION and one or more rows "
           "resulting from the operation did not qualify under the CHECK OPTION constraint.");
}
// Only the UPDATE FROM form is refused by this text; ViewInsteadOfDeleteFrom is its twin for
// DELETE FROM.
SqlError ViewInsteadOfUpdateFrom(std::string_view view) {
  return E(4422, "View '" + S(view) +
                     "' has an INSTEAD OF UPDATE trigger and cannot be a target of an UPDATE FROM "
                     "statement.");
}
SqlError ViewInsteadOfDeleteFrom(std::string_view view) {
  return E(4423, "View '" + S(view) +
                     "' has an INSTEAD OF DELETE trigger and cannot be a target of a DELETE FROM "
                     "statement.");
}
// Four strings in a row, with two bare words among them: ("tr", "view", "v", "INSERT") gives
// "Cannot create trigger 'tr' on view 'v' because an INSTEAD OF INSERT trigger already exists on
// this object."
SqlError InsteadOfTriggerExists(std::string_view trigger, std::string_view kind,
                                std::string_view object, std::string_view event) {
  return E(2111, "Cannot create trigger '" + S(trigger) + "' on " + S(kind) + " '" + S(object) +
                     "' because an INSTEAD OF " + S(event) +
                     " trigger already exists on this object.");
}
SqlError InsteadOfTriggerOnCheckOptionView(std::string_view trigger, std::string_view view) {
  return E(2112, "Cannot create trigger '" + S(trigger) + "' on view '" + S(view) +
                     "' because the view is defined with CHECK OPTION.");
}
SqlError InsteadOfTriggerWithCascade(std::string_view trigger, std::string_view table) {
  return E(2113, "Cannot create INSTEAD OF DELETE or INSTEAD OF UPDATE TRIGGER '" + S(trigger) +
                     "' on table '" + S(table) +
                     "'. This is because the table has a FOREIGN KEY with cascading DELETE or "
                     "UPDATE.");
}
SqlError ParameterAlreadyDeclared(std::string_view name) {
  return E(2714, VariableNotUnique(name), 16, 3);
}
// The limit of 32 is written into the text, so it has to stay equal to the limit the caller
// enforces.
SqlError NestingLevelExceeded() {
  return E(217,
           "Maximum stored procedure, function, trigger, or view nesting level exceeded (limit "
           "32).");
}
// A function call reports the shortage without saying which argument is absent.
// ParameterNotSupplied, number 201, names the parameter and does not mark the batch.
SqlError TooFewFunctionArguments(std::string_view function) {
  return Batch(E(313,
                 "An insufficient number of arguments were supplied for the procedure or "
                 "function " +
                     S(function) + ".",
                 16, 2));
}
SqlError TooManyFunctionArguments(std::string_view function) {
  return Batch(E(8144, TooManyArgumentsText(function), 16, 2));
}
SqlError TooManyProcedureArguments(std::string_view procedure) {
  return E(8144, TooManyArgumentsText(procedure), 16, 2);
}
SqlError ParameterNotSupplied(std::string_view routine, std::string_view parameter) {
  return E(201,
           "Procedure or function '" + S(routine) + "' expects parameter '" + S(parameter) +
               "', which was not supplied.",
           16, 4);
}
// In EXEC p @a = 1, 2 the second argument follows a named one without a name, so the number passed
// is 2. It is printed as given and must therefore count from 1.
SqlError MustPassParametersByName(int number) {
  return E(119,
           "Must pass parameter number " + std::to_string(number) +
               " and subsequent parameters as '@name = value'. After the form '@name = value' "
               "has been used, all subsequent parameters must be passed in the form '@name = "
               "value'.",
           15);
}
// Neither name gets quotes, and the parameter opens the sentence, so it should arrive with its @
// sign.
SqlError NotAParameter(std::string_view parameter, std::string_view procedure) {
  return E(8145, S(parameter) + " is not a parameter for procedure " + S(procedure) + ".", 16, 2);
}
SqlError StoredProcedureNotFound(std::string_view name) {
  return E(2812, "Could not find stored procedure '" + S(name) + "'.", 16, 62);
}

// ---- Batches, transactions, errors and cursors ----

SqlError CharactersAfterEndOfStatement() {
  return Batch(E(3142, "Characters found after end of SQL statement."));
}
SqlError InvalidAccessStatement() {
  return Batch(E(3129,
                 "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or "
                 "'UPDATE'."));
}
// The statement opens the sentence without quotes: "CREATE DATABASE" gives "CREATE DATABASE
// statement not allowed within ...".
SqlError NotAllowedInTransaction(std::string_view statement) {
  return E(226, S(statement) + " statement not allowed within multi-statement transaction.");
}
SqlError TerminatingAbnormally(std::string_view what) {
  return E(3013, S(what) + " is terminating abnormally.");
}
SqlError BackupOrRestoreInTransaction(std::string_view what) {
  SqlError e = TerminatingAbnormally(what);
  // The error returned is 3013, which says only that the command ended; the reason, 3021, is
  // attached as a preceding error. Returning 3021 alone would lose the closing message, and 3013
  // alone would hide the cause.
  e.add_preceding(
      E(3021, "Cannot perform a backup or restore operation within a transaction.", 16, 0));
  return e;
}
SqlError SaveWithoutTransaction() {
  return E(628, "Cannot issue SAVE TRANSACTION when there is no active transaction.", 16, 0);
}
// The text itself says that the batch has been aborted, so the Batch mark must stay for the two to
// agree.
SqlError TransactionEndedInTrigger() {
  return Batch(E(3609, "The transaction ended in the trigger. The batch has been aborted."));
}
SqlError RethrowOutsideCatch() {
  return Batch(
      E(10704, "To rethrow an error, a THROW statement must be used inside a CATCH block.", 15));
}
// The number is fixed at 50000, SQL Server's number for RAISERROR with a text instead of a message
// number. Severity and state pass through unchanged, and the batch is not marked as aborted, in
// contrast to Thrown.
SqlError RaisedMessage(int severity, int state, std::string_view message) {
  return E(50000, S(message), severity, state);
}
// The missing number is used twice, as the number of this error and inside its text. For 50005, 16
// and 1 the text starts "Error 50005, severity 16, state 1 was raised".
SqlError RaisedWithoutMessage(int number, int severity, int state) {
  return E(number,
           "Error " + std::to_string(number) + ", severity " + std::to_string(severity) +
               ", state " + std::to_string(state) +
               " was raised, but no message with that error number was found in sys.messages. "
               "If error is larger than 50000, make sure the user-defined message is added using "
               "sp_addmessage.",
           severity, state);
}
// THROW accepts no severity, so 16 is fixed here, and it ends the batch where RAISERROR does not.
// The state is the second argument and the message the last.
SqlError Thrown(int number, int state, std::string_view message) {
  return Batch(E(number, S(message), 16, state));
}
// None of the cursor errors from here to CursorOutputArgumentAllocated marks the batch as aborted.
SqlError CursorDoesNotExist(std::string_view name) {
  return E(16916, "A cursor with the name '" + S(name) + "' does not exist.");
}
SqlError CursorAlreadyExists(std::string_view name) {
  return E(16915, "A cursor with the name '" + S(name) + "' already exists.");
}
SqlError CursorAlreadyOpen() {
  return E(16905, "The cursor is already open.");
}
SqlError CursorNotOpen() {
  return E(16917, "Cursor is not open.", 16, 2);
}
// FETCH NEXT FROM c INTO @a fails this way when the cursor selects two columns: the counts must be
// equal, and spare columns are not dropped.
SqlError FetchIntoCountMismatch() {
  return E(16924,
           "Cursorfetch: The number of variables declared in the INTO list must match that of "
           "selected columns.");
}
SqlError FetchTypeForwardOnly(std::string_view type) {
  return E(16911,
           "fetch: The fetch type " + S(type) + " cannot be used with forward only cursors.");
}
// An example is FETCH ABSOLUTE: the rows of a dynamic cursor can change between fetches, so a
// fixed row number has no stable meaning.
SqlError FetchTypeDynamic(std::string_view type) {
  return E(16925, "The fetch type " + S(type) + " cannot be used with dynamic cursors.");
}
SqlError CursorReadOnly() {
  return E(16929, "The cursor is READ ONLY.");
}
// Concerns a positioned change, UPDATE or DELETE with WHERE CURRENT OF, at a moment when the
// cursor stands on no row.
SqlError NoRowsInFetchBuffer() {
  return E(16931, "There are no rows in the current fetch buffer.");
}
// Here the table belongs to the cursor but the column is outside its FOR UPDATE list. If the table
// itself does not belong, the error is CursorTableNotIncluded.
SqlError ColumnNotInForUpdate() {
  return E(16932,
           "The cursor has a FOR UPDATE list and the requested column to be updated is not in "
           "this list.");
}
SqlError CursorTableNotIncluded() {
  return E(16933,
           "The cursor does not include the table being modified or the table is not updatable "
           "through the cursor.");
}
// Three errors deal with the state of a variable: this one when it is not of cursor type,
// NoCursorAllocated when it is but holds no cursor, and CursorOutputArgumentAllocated when it
// holds one where it must be empty.
SqlError NotACursorVariable(std::string_view name) {
  return E(16948, "The variable '" + S(name) +
                      "' is not a cursor variable, but it is used in a place where a cursor "
                      "variable is expected.");
}
SqlError NoCursorAllocated(std::string_view name) {
  return E(16950,
           "The variable '" + S(name) + "' does not currently have a cursor allocated to it.");
}
SqlError CursorOutputArgumentAllocated(std::string_view name) {
  return E(16951, "The variable '" + S(name) +
                      "' cannot be used as a parameter because a CURSOR OUTPUT parameter must not "
                      "have a cursor allocated to it before execution of the procedure.");
}

// The argument completes the sentence, so pass a noun phrase without a final period. BindWindow's
// text for STRING_AGG gives "The engine does not support the function STRING_AGG with an OVER
// clause."
SqlError NotSupported(std::string_view what) {
  return Batch(E(40001, "The engine does not support " + S(what) + "."));
}
SqlError LockRequestTimeout() {
  return E(1222, "Lock request time out period exceeded.", 16, 45);
}
// Being chosen as victim aborts the batch, whereas LockRequestTimeout leaves the batch unmarked.
// Client programs commonly look for number 1205 to decide on a retry, so it must not change.
SqlError DeadlockVictim(int process_id) {
  return Batch(E(1205,
                 "Transaction (Process ID " + std::to_string(process_id) +
                     ") was deadlocked on lock resources with another process and has been "
                     "chosen as the deadlock victim. Rerun the transaction.",
                 13, 51));
}
SqlError ObjectNotInDatabase(std::string_view name, std::string_view database) {
  return E(15009,
           "The object '" + S(name) + "' does not exist in database '" + S(database) +
               "' or is invalid for this operation.",
           16, 1);
}
SqlError NoTextForObject(std::string_view name) {
  return E(15197, "There is no text for object '" + S(name) + "'.", 16, 1);
}
// The object type is printed in parentheses as the user claimed it. A type that is not known at
// all belongs to RenameTypeUnrecognized.
SqlError RenameTargetAmbiguous(std::string_view objtype) {
  return E(15248,
           "Either the parameter @objname is ambiguous or the claimed @objtype (" + S(objtype) +
               ") is wrong.",
           11, 1);
}
SqlError RenameTypeUnrecognized(std::string_view objtype) {
  return E(15249, "Error: Explicit @objtype '" + S(objtype) + "' is unrecognized.", 11, 1);
}
// The kind is a bare word in the sentence: ("a", "COLUMN") gives "The new name 'a' is already in
// use as a COLUMN name ...".
SqlError RenameNameInUse(std::string_view name, std::string_view kind) {
  return E(15335,
           "Error: The new name '" + S(name) + "' is already in use as a " + S(kind) +
               " name and would cause a duplicate that is not permitted.",
           11, 1);
}
// Severity 10 makes this an informational message for SQL Server clients, a warning beside a
// rename and not a refusal.
SqlError RenameCaution() {
  return E(
      15477,
      "Caution: Changing any part of an object name could break scripts and stored procedures.", 10,
      1);
}
// The rejected value comes first and the parameter that received it second. Severity is 10 here
// and in AppLockWithoutTransaction, but 16 in AppLockNotHeld.
SqlError AppLockOptionNotRecognized(std::string_view value, std::string_view parameter) {
  return E(15625, "Option '" + S(value) + "' not recognized for '" + S(parameter) + "' parameter.",
           10, 1);
}
SqlError AppLockWithoutTransaction() {
  return E(15626,
           "You attempted to acquire a transactional application lock without an active "
           "transaction.",
           10, 1);
}
SqlError AppLockNotHeld(std::string_view principal, std::string_view resource) {
  return E(1223,
           "Cannot release the application lock (Database Principal: '" + S(principal) +
               "', Resource: '" + S(resource) + "') because it is not currently held.",
           16, 1);
}
SqlError InvalidSetOptionValue(std::string_view value) {
  return E(102, "Incorrect syntax near '" + S(value) + "'.", 15, 1);
}
SqlError UnknownSetOption(std::string_view name) {
  return Batch(E(195, "'" + S(name) + "' is not a recognized SET option.", 15, 5));
}
SqlError DateFormatInvalid(std::string_view value) {
  return E(2741, "SET DATEFORMAT date order '" + S(value) + "' is invalid.", 16, 1);
}
// The value is taken as text, so it can be shown as the user wrote it; it stands without quotes,
// unlike the one in DateFormatInvalid.
SqlError DateFirstOutOfRange(std::string_view value) {
  return E(2742, "SET DATEFIRST " + S(value) + " is out of range.", 16, 1);
}
// The argument is the entire message, with nothing added around it, so it has to be a complete
// sentence. Severity 24 lies in the range that SQL Server treats as fatal to the connection, far
// above the other errors here.
SqlError Internal(std::string_view what) {
  return Batch(E(823, S(what), 24, 2));
}

// The number is the limit that was in force, not the depth reached: a limit of 100 prints "The
// maximum recursion 100 has been exhausted".
SqlError MaxRecursionExhausted(int max_recursion) {
  return E(530, "The statement terminated. The maximum recursion " + std::to_string(max_recursion) +
                    " has been exhausted before statement completion.");
}
SqlError TopWithOffset() {
  return Batch(
      E(10741, "A TOP cannot be used in the same query or sub-query as an OFFSET.", 15, 2));
}
// This depends on the value of the expression and leaves the batch unmarked, while
// OffsetNotInteger is about the kind of expression and aborts the batch.
SqlError NegativeOffset() {
  return E(10742, "The offset specified in an OFFSET clause may not be negative.", 15);
}
SqlError OffsetNotInteger() {
  return Batch(
      E(10743, "The number of rows provided for an OFFSET clause must be an integer.", 15));
}
// Zero is refused for FETCH but allowed for OFFSET, whose message rules out only negative values:
// skipping no rows is meaningful, fetching none is not.
SqlError FetchNotPositive() {
  // SQL Server's own wording ("then").
  return E(10744, "The number of rows provided for a FETCH clause must be greater then zero.", 15);
}
// The rows of a subquery have no order of their own, so sorting there matters only when TOP or
// OFFSET uses it to choose rows, or FOR XML to arrange its output.
SqlError OrderByInvalidInSubquery() {
  return Batch(E(1033,
                 "The ORDER BY clause is invalid in views, inline functions, derived tables, "
                 "subqueries, and common table expressions, unless TOP, OFFSET or FOR XML is also "
                 "specified.",
                 15));
}
SqlError CoalesceOfNullsOnly() {
  return Batch(E(4127,
                 "At least one of the arguments to COALESCE must be an expression that is not the "
                 "NULL constant."));
}
// SUM(COUNT(*)) is the typical case; the inner aggregate has to be computed in a derived table
// first.
SqlError AggregateOfAggregate() {
  return Batch(E(130,
                 "Cannot perform an aggregate function on an expression containing an aggregate "
                 "or a subquery."));
}
SqlError DuplicateCteName(std::string_view name) {
  return Batch(E(239, "Duplicate common table expression name '" + S(name) + "' was specified."));
}
// The anchor fixes the column types of the whole query, so an int column in the anchor clashes
// with a decimal one in the recursive part. The column is the first argument and the query name
// the second.
SqlError CteAnchorTypeMismatch(std::string_view column, std::string_view cte) {
  return Batch(E(240,
                 "Types don't match between the anchor and the recursive part in column \"" +
                     S(column) + "\" of recursive query \"" + S(cte) + "\".",
                 16, 2));
}
SqlError NoAnchorMember(std::string_view cte) {
  return Batch(E(246, "No anchor member was found in recursive query \"" + S(cte) + "\"."));
}
// Differs from NoAnchorMember: there the query lacks a part that does not refer to itself, here
// the parts are not joined by UNION ALL at the top level.
SqlError RecursiveCteWithoutUnionAll(std::string_view cte) {
  return Batch(E(252, "Recursive common table expression '" + S(cte) +
                          "' does not contain a top-level UNION ALL operator."));
}
// The flag describes the query inside the expression: WITH c (a) AS (SELECT 1, 2) passes true and
// gives 8158 with "more", WITH c (a, b) AS (SELECT 1) passes false and gives 8159 with "fewer".
// Number and word must change together.
SqlError CteColumnCountMismatch(std::string_view cte, bool more_columns) {
  return Batch(
      E(more_columns ? 8158 : 8159, "'" + S(cte) + "' has " + (more_columns ? "more" : "fewer") +
                                        " columns than were specified in the column list."));
}

}  // namespace engine::errors
