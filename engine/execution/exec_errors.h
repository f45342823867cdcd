// Factories for the errors the executor raises, one per message, worded as SQL Server words them.
#pragma once

#include <string>
#include <string_view>

#include "engine/common/error.h"

namespace engine::errors {

SqlError InvalidObjectName(std::string_view name);          // 208
SqlError InvalidColumnName(std::string_view name);          // 207
SqlError AmbiguousColumnName(std::string_view name);        // 209
SqlError MultiPartNotBound(std::string_view text);          // 4104
SqlError MustDeclareScalarVariable(std::string_view name);  // 137
SqlError MustDeclareTableVariable(std::string_view name);   // 1087
SqlError InsertExecNested();                                // 8164
SqlError VariableAlreadyDeclared(std::string_view name);    // 134
SqlError ObjectAlreadyExists(std::string_view name);        // 2714
SqlError TypeNotFound(std::string_view name);               // 2715
SqlError SubqueryReturnedMany();                            // 512
SqlError NotInAggregateOrGroupBy(std::string_view column);  // 8120
SqlError AggregateInWhere();                                // 147
// Window functions, APPLY, PIVOT and UNPIVOT.
SqlError WindowedFunctionPlacement();                                  // 4108
SqlError WindowedFunctionInAggregate();                                // 4109
SqlError WindowOrderRequired(std::string_view fn);                     // 4112
SqlError OverClauseRequired(std::string_view fn);                      // 10753
SqlError WindowFrameNotAllowed(std::string_view fn);                   // 10752
SqlError DistinctWithOver();                                           // 10759
SqlError UnpivotTypeConflict(std::string_view column);                 // 8167
SqlError OrderByNotInSelectDistinct();                                 // 145
SqlError UnionColumnCountMismatch();                                   // 205
SqlError UnknownFunction(std::string_view name);                       // 195
SqlError WrongArgumentCount(std::string_view name, int min_args);      // 174
SqlError InvalidDatePart(std::string_view fn, std::string_view part);  // 155
SqlError NoColumnNameForDerived(int column, std::string_view alias);   // 8155
SqlError InsertMoreColumnsThanValues();                                // 109
SqlError InsertFewerColumnsThanValues();                               // 110
SqlError InsertSelectColumnMismatch(bool more_columns);                // 120/121
SqlError ColumnNameRepeatedInInsert(std::string_view column);          // 264
SqlError IdentityInsertOff(std::string_view table);                    // 544
SqlError IdentityValueRequired(std::string_view table);                // 545
SqlError IdentityInsertNeedsColumnList(std::string_view table);        // 8101
SqlError TableHasNoIdentity(std::string_view table);                   // 8106
SqlError IdentityInsertAlreadyOn(std::string_view qualified_on,
                                 std::string_view table);  // 8107
SqlError OutputWithTriggers(std::string_view table);       // 334
SqlError MergeRowMatchedTwice();                           // 8672
SqlError CannotUpdateIdentity(std::string_view column);    // 8102
SqlError NullNotAllowed(std::string_view column, std::string_view qualified_table,
                        std::string_view verb);  // 515
SqlError StringTruncated();                      // 8152
SqlError DuplicateKeyConstraint(bool primary_key, std::string_view constraint,
                                std::string_view table, std::string_view key);  // 2627
SqlError DuplicateKeyIndex(std::string_view table, std::string_view index,
                           std::string_view key);  // 2601
SqlError ForeignKeyConflict(std::string_view verb, std::string_view constraint,
                            std::string_view database, std::string_view table,
                            std::string_view column);  // 547 (FOREIGN KEY)
SqlError ReferenceConflict(std::string_view verb, std::string_view constraint,
                           std::string_view database, std::string_view table,
                           std::string_view column);  // 547 (REFERENCE)
SqlError CheckConflict(std::string_view verb, std::string_view constraint,
                       std::string_view database, std::string_view table,
                       std::string_view column);                                // 547 (CHECK)
SqlError StatementTerminated();                                                 // 3621 (severity 0)
SqlError CreateTableNoColumns(std::string_view name);                           // 102 on the name
SqlError DuplicateColumnName(std::string_view column, std::string_view table);  // 2705
SqlError ColumnSpecifiedTwice(std::string_view column, std::string_view table);  // 2705 (CREATE)
SqlError AddNotNullColumnToNonEmpty(std::string_view column, std::string_view table);  // 4901
SqlError AlterColumnMissing(std::string_view column, std::string_view table);          // 4924
// 5074; kind is "index" for a plain index, "object" for a constraint.
SqlError ObjectDependsOnColumn(std::string_view kind, std::string_view object,
                               std::string_view column);
SqlError AlterColumnFailed(std::string_view column);                          // 4922 (ALTER COLUMN)
SqlError DropColumnFailed(std::string_view column);                           // 4922 (DROP COLUMN)
SqlError DropColumnMissing(std::string_view column, std::string_view table);  // 4924 variant
SqlError NotAConstraint(std::string_view name);                               // 3728
SqlError CouldNotDropConstraint();                                            // 3727
SqlError TableAlreadyHasPrimaryKey(std::string_view table);                   // 1779
SqlError CouldNotCreateConstraint();                                          // 1750
SqlError PrimaryKeyOnNullable(std::string_view table);                        // 8111
SqlError DuplicateKeyOnCreateIndex(std::string_view table, std::string_view index,
                                   std::string_view key);                      // 1505
SqlError NoCandidateKey(std::string_view ref_table, std::string_view fk);      // 1776
SqlError ForeignKeyCascadePaths(std::string_view fk, std::string_view table);  // 1785
SqlError ConstraintDoesNotExist(std::string_view name);                        // 4917
SqlError CannotEnableConstraint(std::string_view name);                        // 11415
SqlError CouldNotEnableConstraints();                                          // 4916
SqlError ForeignKeyColumnCountMismatch(std::string_view fk);                   // 8139
SqlError ForeignKeyTypeMismatch(std::string_view column, std::string_view ref_column,
                                std::string_view fk);                               // 1778
SqlError ColumnNotInTable(std::string_view column);                                 // 1911
SqlError ForeignKeyRefColumnMissing(std::string_view column, std::string_view fk);  // 1770
SqlError DropTableReferenced(std::string_view table);                               // 3726
SqlError CannotDrop(std::string_view kind, std::string_view name);                  // 3701
SqlError IndexAlreadyExists(std::string_view index, std::string_view table);        // 1913
SqlError CannotDropIndex(std::string_view table_dot_index);                         // 3701 (index)
SqlError TruncateReferenced(std::string_view table);                                // 4712
SqlError DatabaseAlreadyExists(std::string_view name);                              // 1801
SqlError DatabaseDoesNotExist(std::string_view name);                               // 911
SqlError BackupDatabaseDoesNotExist(std::string_view name);  // 911 (state 11, BACKUP)
SqlError CannotDropDatabase(std::string_view name);          // 3701 (database)
SqlError CannotDropLogin(std::string_view name);             // 15151
SqlError CommitWithoutBegin();                               // 3902
SqlError RollbackWithoutBegin();                             // 3903
SqlError IndexColumnTypeInvalid(std::string_view column, std::string_view table);  // 1919
// ---- Binding ----
SqlError SubqueryNotIntroducedWithExists();                                           // 116
SqlError CannotFindColumnOrFunction(std::string_view schema, std::string_view name);  // 4121
SqlError OrderByNotInSelectListWithUnion();                                           // 104
SqlError MustSpecifyTableToSelectFrom();                                              // 263
SqlError OrderByPositionOutOfRange(std::string_view position);                        // 108
SqlError AssignmentWithDataRetrieval();                                               // 141

// ---- Built-in functions ----
SqlError CoalesceArgumentCount(std::string_view function);  // 189
// 189 The concat_ws function requires 3 to 254 arguments.
SqlError FunctionArgumentRange(std::string_view function, int min_args, int max_args);
// 8133 At least one of the result expressions in a CASE specification must be an expression
// other than the NULL constant.
SqlError AllCaseResultsNull();
// 289 Cannot construct data type datetime, some of the arguments have values which are not valid.
SqlError CannotConstructDate(std::string_view type);
// 443 Invalid use of a side-effecting operator 'INSERT' within a function.
SqlError SideEffectInFunction(std::string_view op);
// 9818 The culture parameter 'fa-IR' provided in the function call is not supported.
SqlError CultureNotSupported(std::string_view culture);
// 214 Procedure expects parameter 'separator' of type 'nchar(1)/nvarchar(1)'.
SqlError ParameterTypeExpected(std::string_view parameter, std::string_view type);
SqlError InvalidSubstringLength();                           // 537
SqlError InvalidLengthParameter(std::string_view function);  // 536 (LEFT, RIGHT, ...)
SqlError InvalidFloatingPointOperation();                    // 3623
SqlError StackLimitReached();                                // 8631 (severity 17)
SqlError InvalidCursorScope(std::string_view scope);         // 16999

// ---- Data and schema statements ----
SqlError ValuesDoNotMatchTable();                           // 213
SqlError SelectIntoColumnWithoutName();                     // 1038 (state 4)
SqlError CannotFindObjectToIndex(std::string_view name);    // 1088
SqlError CannotFindTableToTruncate(std::string_view name);  // 4701
SqlError CannotFindTableToAlter(std::string_view name);     // 4902
SqlError DuplicateColumnInIndex(std::string_view column);   // 1909
SqlError ExplicitDropOfConstraintIndex(std::string_view table_dot_index,
                                       bool primary_key);                            // 3723
SqlError SecondClusteredIndex(std::string_view table, std::string_view existing);    // 1902
SqlError ColumnAlreadyHasDefault();                                                  // 1781
SqlError ForeignKeyRefTableInvalid(std::string_view fk, std::string_view table);     // 1767
SqlError MultiplePrimaryKeys(std::string_view table);                                // 8110
SqlError IdentityColumnTypeInvalid(std::string_view column);                         // 2749
SqlError IdentityOnNullableColumn(std::string_view column, std::string_view table);  // 8147
SqlError MultipleIdentityColumns(std::string_view table);                            // 2744
SqlError TooManyColumns();                                                           // 4006
SqlError SchemaNotFound(std::string_view schema);                                    // 2760
SqlError CannotAlterIdentityColumn(std::string_view column);                         // 4928
SqlError CannotDropOnlyColumn(std::string_view column, std::string_view table);      // 4923
SqlError ConstraintReferencedByForeignKey(std::string_view constraint, std::string_view table,
                                          std::string_view fk);  // 3725

// ---- Views, routines and triggers ----
SqlError ViewFewerColumnsThanList(std::string_view view);                         // 8159
SqlError ViewColumnWithoutName(int column);                                       // 4511
SqlError ViewColumnNameRepeated(std::string_view column, std::string_view view);  // 4506
SqlError ViewMoreNamesThanColumns(std::string_view view);                         // 4502
SqlError TriggerTableInvalid(std::string_view table);                             // 8197
// Modifications through a view (or a common table expression), named as the statement names it.
SqlError ViewHasAggregates(std::string_view view);        // 4403
SqlError ViewMultipleBaseTables(std::string_view view);   // 4405
SqlError ViewDerivedField(std::string_view view);         // 4406
SqlError ViewHasUnion(std::string_view view);             // 4426
SqlError ViewCheckOptionWithTop(std::string_view view);   // 4427
SqlError ViewCheckOptionFailed();                         // 550
SqlError ViewInsteadOfUpdateFrom(std::string_view view);  // 4422
SqlError ViewInsteadOfDeleteFrom(std::string_view view);  // 4423
// `kind` is "table" or "view"; `event` INSERT, UPDATE or DELETE.
SqlError InsteadOfTriggerExists(std::string_view trigger, std::string_view kind,
                                std::string_view object, std::string_view event);  // 2111
SqlError InsteadOfTriggerOnCheckOptionView(std::string_view trigger,
                                           std::string_view view);                       // 2112
SqlError InsteadOfTriggerWithCascade(std::string_view trigger, std::string_view table);  // 2113
SqlError ParameterAlreadyDeclared(std::string_view name);      // 2714 (state 3)
SqlError NestingLevelExceeded();                               // 217
SqlError TooFewFunctionArguments(std::string_view function);   // 313
SqlError TooManyFunctionArguments(std::string_view function);  // 8144
// 8144 for EXEC; an empty name leaves the procedure unnamed, as sp_executesql's text does.
SqlError TooManyProcedureArguments(std::string_view procedure);
SqlError ParameterNotSupplied(std::string_view routine, std::string_view parameter);  // 201
SqlError MustPassParametersByName(int number);                                        // 119
SqlError NotAParameter(std::string_view parameter, std::string_view procedure);       // 8145
SqlError StoredProcedureNotFound(std::string_view name);                              // 2812

// ---- Batches, transactions, errors and cursors ----
SqlError CharactersAfterEndOfStatement();  // 3142
SqlError InvalidAccessStatement();         // 3129
// 226; `statement` is "CREATE DATABASE" or "DROP DATABASE".
SqlError NotAllowedInTransaction(std::string_view statement);
// 3013: "BACKUP DATABASE is terminating abnormally."; `what` names the operation.
SqlError TerminatingAbnormally(std::string_view what);
// 3013 preceded by 3021: BACKUP or RESTORE inside a transaction.
SqlError BackupOrRestoreInTransaction(std::string_view what);
SqlError SaveWithoutTransaction();     // 628
SqlError TransactionEndedInTrigger();  // 3609
SqlError RethrowOutsideCatch();        // 10704
// RAISERROR with a message text: error 50000 at the user's severity and state.
SqlError RaisedMessage(int severity, int state, std::string_view message);
// RAISERROR with a message number: this engine holds no user-defined messages.
SqlError RaisedWithoutMessage(int number, int severity, int state);
SqlError Thrown(int number, int state, std::string_view message);  // THROW with arguments
SqlError CursorDoesNotExist(std::string_view name);                // 16916
SqlError CursorAlreadyExists(std::string_view name);               // 16915
SqlError CursorAlreadyOpen();                                      // 16905
SqlError CursorNotOpen();                                          // 16917
SqlError FetchIntoCountMismatch();                                 // 16924
SqlError FetchTypeForwardOnly(std::string_view type);              // 16911
SqlError FetchTypeDynamic(std::string_view type);                  // 16925
SqlError CursorReadOnly();                                         // 16929
SqlError NoRowsInFetchBuffer();                                    // 16931
SqlError ColumnNotInForUpdate();                                   // 16932
SqlError CursorTableNotIncluded();                                 // 16933
SqlError NotACursorVariable(std::string_view name);                // 16948
SqlError NoCursorAllocated(std::string_view name);                 // 16950
SqlError CursorOutputArgumentAllocated(std::string_view name);     // 16951

// ---- Sessions sharing a database ----
SqlError LockRequestTimeout();            // 1222
SqlError DeadlockVictim(int process_id);  // 1205 (ends the batch)
// Application locks: 15625 and 15626 are informational (level 10), sent as messages.
SqlError AppLockOptionNotRecognized(std::string_view value, std::string_view parameter);  // 15625
SqlError AppLockWithoutTransaction();                                                     // 15626
SqlError AppLockNotHeld(std::string_view principal, std::string_view resource);           // 1223
// 102 on a SET option's value that is not one it takes (a LOCK_TIMEOUT that is no number, a flag
// set to neither ON nor OFF).
SqlError InvalidSetOptionValue(std::string_view value);
SqlError UnknownSetOption(std::string_view name);      // 195
SqlError NoSuchSavepoint(std::string_view name);       // 6401
SqlError UncommittableTransaction();                   // 3930
SqlError UncommittableAtEndOfBatch();                  // 3998
SqlError TranCountMismatch(int before, int after);     // 266
SqlError DateFormatInvalid(std::string_view value);    // 2741
SqlError DateFirstOutOfRange(std::string_view value);  // 2742

// The help procedures (sp_help, sp_helptext, sp_rename).
SqlError ObjectNotInDatabase(std::string_view name, std::string_view database);  // 15009
SqlError NoTextForObject(std::string_view name);                                 // 15197
SqlError RenameTargetAmbiguous(std::string_view objtype);                        // 15248
SqlError RenameTypeUnrecognized(std::string_view objtype);                       // 15249
SqlError RenameNameInUse(std::string_view name, std::string_view kind);          // 15335
SqlError RenameCaution();  // 15477, informational

SqlError NotSupported(std::string_view what);  // 40000-range: ours
SqlError Internal(std::string_view what);      // storage failures

// Query shape: common table expressions, OFFSET/FETCH, ORDER BY placement, aggregates.
SqlError MaxRecursionExhausted(int max_recursion);                              // 530
SqlError TopWithOffset();                                                       // 10741
SqlError NegativeOffset();                                                      // 10742
SqlError OffsetNotInteger();                                                    // 10743
SqlError FetchNotPositive();                                                    // 10744
SqlError OrderByInvalidInSubquery();                                            // 1033
SqlError CoalesceOfNullsOnly();                                                 // 4127
SqlError AggregateOfAggregate();                                                // 130
SqlError DuplicateCteName(std::string_view name);                               // 239
SqlError CteAnchorTypeMismatch(std::string_view column, std::string_view cte);  // 240
SqlError NoAnchorMember(std::string_view cte);                                  // 246
SqlError RecursiveCteWithoutUnionAll(std::string_view cte);                     // 252
SqlError CteColumnCountMismatch(std::string_view cte, bool more_columns);       // 8158/8159

}  // namespace engine::errors
