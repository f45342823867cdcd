// The catalogue notation: reads one product's list from its text (see README.md for the form).
//
// Thread safety: pure functions, no shared state.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "updater/catalogue/catalogue.h"

namespace updater::catalogue {

// Parses and validates one product's list: the product line, then one entry per step. A long list
// may go on in `more` texts holding entries only; each text keeps its entries in order, and the
// whole list is put in order of step numbers.
// Throws CatalogueError naming the product (when known), the line and the fault.
ProductList ParseList(std::string_view text, std::span<const std::string_view> more = {});

// The entries of a text that holds entries only (a later text of a list), in the order written,
// each checked as ParseList checks it; the product's default gauge advance is 0 here.
std::vector<Step> ParseEntries(std::string_view text);

}  // namespace updater::catalogue
