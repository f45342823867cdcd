// Decorrelation of subqueries: a correlated subquery whose only link to the rows around it is a
// set of equalities `inner expression = outer expression` among its WHERE conjuncts becomes a
// hash join of the outer rows with the subquery read once for all keys (grouped on the inner keys
// when it aggregates): a KeyedSubquery (operators/keyed_subquery.h).
//
// Binding a subquery's block records what links it to the outer rows (CorrelationShape: the
// linking equalities, found by FROM planning, and every reference to an outer block the block
// makes, counted by the binder). It qualifies when all its references to outer blocks are in
// those equalities, it reads no variables, and it is one SELECT block with a FROM clause and no
// GROUP BY, HAVING, TOP, DISTINCT or ORDER BY; EXISTS and IN also without aggregates; and not when
// its tables are all reached by their equalities and one of them by a hashed re-read (answered
// per outer row from the shared hash, which costs less than grouping every row). The block is
// then bound once more (SpecRewrite) without the equalities, their inner sides added after the
// select list (grouped on when it aggregates), and must come out uncorrelated; their outer sides
// are bound in the outer block as the keys of each outer row. The binder's Binder::Decorrelate does
// this (planning/decorrelate.cpp).
#pragma once

#include <vector>

#include "engine/parser/ast.h"
#include "engine/types/value.h"

namespace engine {

// An equality of a subquery's WHERE (or of an inner join's ON in it) between an expression of the
// subquery's own rows (`inner`) and one of the outer rows (`outer`).
struct CorrelationLink {
  const ast::Expr* conjunct = nullptr;
  const ast::Expr* inner = nullptr;
  const ast::Expr* outer = nullptr;
  SqlType inner_type;
  int outer_refs = 0;  // the references to outer blocks binding the equality made
};

// What binding a subquery's block found of its links to the outer rows.
struct CorrelationShape {
  std::vector<CorrelationLink> links;
  int outer_refs = 0;  // every reference to an outer block made in the block or blocks inside it
  bool aggregate = false;
  // It reads variables, which a statement may assign as it goes (SELECT @v = ..., UPDATE ... SET
  // @v = ...): then read per outer row, as written.
  bool reads_variables = false;
  // Each of its sources is a table reached by an index seek: read as written, one outer row
  // costs a few seeks, not a whole table.
  bool all_seeks = true;
  // Each of its sources is reached by its equalities: an index seek or a hashed re-read (whose
  // hash of the whole table is built once per statement run and shared, operators/
  // hashed_reread.h). Then one outer row costs a few lookups as written, and the read for all
  // keys would only add the grouping and joining of every row.
  bool all_keyed = true;
};

// A subquery's block bound for all keys: the linking equalities left out of its conditions, their
// inner sides added after its select list as output columns (group keys when it aggregates).
struct SpecRewrite {
  std::vector<const ast::Expr*> left_out;
  std::vector<const ast::Expr*> keys;
};

}  // namespace engine
