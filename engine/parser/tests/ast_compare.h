// Structural comparison of two parse trees, for tests that print a tree and parse it again.
//
// Two trees are equal when they hold the same nodes with the same values, whatever text they were
// parsed from: source positions (`line`) and the kept source texts (a statement's `source`, a
// routine's `definition`, a batch's `text`) are not compared.
//
// Thread safety: stateless free functions.
#pragma once

#include <optional>
#include <string>

#include "engine/parser/ast.h"

namespace engine::ast {

// The first difference between `a` and `b`, as the path to it and the two values
// ("statements[0].query.block.where: null / set"); nullopt when the trees are equal.
std::optional<std::string> FirstDifference(const Batch& a, const Batch& b);

}  // namespace engine::ast
