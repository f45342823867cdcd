// The catalogue notation: reads one product's list from its text (see README.md for the form).
//
// Thread safety: pure functions, no shared state.
#pragma once

#include <string_view>

#include "updater/catalogue/catalogue.h"

namespace updater::catalogue {

// Parses and validates one product's list: the product line, then one entry per step.
// Throws CatalogueError naming the product (when known), the line and the fault.
ProductList ParseList(std::string_view text);

}  // namespace updater::catalogue
