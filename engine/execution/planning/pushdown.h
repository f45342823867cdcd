// Conditions of a block moved into a view it reads. A condition of the reader's WHERE that reads
// only the view's columns (and constants and variables) is also written into the WHERE of each of
// the view's blocks where those columns are plain columns of the block's sources or scalar
// subqueries, so that the block's planner can seek with it and its other columns are computed
// only for the rows that qualify. The reader keeps the condition, so a block left out changes
// nothing but speed.
//
// A condition is not moved into a block that looks at its rows as a whole (grouping, aggregates,
// window functions, TOP, OFFSET), nor into a view on the null-supplying side of an outer join or
// the right side of an APPLY (there, a row the condition removes would come back as NULLs).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/parser/ast.h"
#include "engine/types/value.h"

namespace engine {

// The conditions moved into the blocks of one view's query, in the blocks' own terms.
struct PushedConditions {
  std::vector<ast::ExprPtr> owned;
  std::vector<std::pair<const ast::QuerySpec*, const ast::Expr*>> by_block;
};

// The view read under the name `exposed`, its query `q`, its columns' names and types as the
// reader sees them; `only_source`: the view is the reader's only source, so that an unqualified
// name of one of its columns names it. Adds to `out` the conditions of `conjuncts` (the reader's
// WHERE, split at its ANDs) that move, for each block they move into.
void PushIntoView(const ast::QueryExpr& q, const std::string& exposed, bool only_source,
                  const std::vector<std::string>& names, const std::vector<SqlType>& types,
                  const std::vector<const ast::Expr*>& conjuncts, PushedConditions* out);

}  // namespace engine
