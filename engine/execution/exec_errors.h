// Factories for the errors the executor raises, one per message, worded as SQL Server words them.
#pragma once

#include <string>
#include <string_view>

#include "engine/common/error.h"

namespace engine::errors {

SqlError InvalidObjectName(std::string_view name);                     // 208
SqlError InvalidColumnName(std::string_view name);                     // 207
SqlError AmbiguousColumnName(std::string_view name);                   // 209
SqlError MultiPartNotBound(std::string_view text);                     // 4104
SqlError MustDeclareScalarVariable(std::string_view name);             // 137
SqlError VariableAlreadyDeclared(std::string_view name);               // 134
SqlError ObjectAlreadyExists(std::string_view name);                   // 2714
SqlError TypeNotFound(std::string_view name);                          // 2715
SqlError SubqueryReturnedMany();                                       // 512
SqlError NotInAggregateOrGroupBy(std::string_view column);             // 8120
SqlError AggregateInWhere();                                           // 147
SqlError OrderByNotInSelectDistinct();                                 // 145
SqlError UnionColumnCountMismatch();                                   // 205
SqlError UnknownFunction(std::string_view name);                       // 195
SqlError NotRecognizedBuiltin(std::string_view name);                  // 195 variant
SqlError WrongArgumentCount(std::string_view name, int min_args);      // 174
SqlError InvalidDatePart(std::string_view fn, std::string_view part);  // 155
SqlError CoalesceArgumentCount(std::string_view name);                 // 189
SqlError InvalidSubstringLength();                                     // 537
SqlError InvalidLengthParameter(std::string_view fn);                  // 536 (LEFT, RIGHT)
SqlError InvalidFloatingPointOperation();                              // 3623
SqlError StackLimitReached();                                          // 8631 (severity 17)
SqlError InvalidCursorScope(std::string_view scope);                   // 16999
SqlError NoColumnNameForDerived(int column, std::string_view alias);   // 8155
SqlError InsertMoreColumnsThanValues();                                // 109
SqlError InsertFewerColumnsThanValues();                               // 110
SqlError InsertSelectColumnMismatch(bool more_columns);                // 120/121
SqlError ColumnNameRepeatedInInsert(std::string_view column);          // 264
SqlError IdentityInsertOff(std::string_view table);                    // 544
SqlError CannotUpdateIdentity(std::string_view column);                // 8102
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
                                   std::string_view key);                  // 1505
SqlError NoCandidateKey(std::string_view ref_table, std::string_view fk);  // 1776
SqlError ForeignKeyColumnCountMismatch(std::string_view fk);               // 8139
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
SqlError CannotDropDatabase(std::string_view name);  // 3701 (database)
SqlError CommitWithoutBegin();                       // 3902
SqlError RollbackWithoutBegin();                     // 3903
SqlError IndexColumnTypeInvalid(std::string_view column, std::string_view table);  // 1919
SqlError NotSupported(std::string_view what);  // 40000-range: ours
SqlError Internal(std::string_view what);      // storage failures

}  // namespace engine::errors
