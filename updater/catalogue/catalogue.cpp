/*
 * Parses the built-in list texts into one map keyed by product and answers lookups from it. A
 * blank text adds no entry, so ListFor gives null for it as for an unknown key. Two texts with the
 * same key throw CatalogueError.
 */
#include "updater/catalogue/catalogue.h"

#include <vector>

#include "updater/catalogue/lists/lists.h"
#include "updater/catalogue/notation.h"

namespace updater::catalogue {
namespace {

bool HoldsNothing(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

Catalogue Build() {
  Catalogue all;
  struct Texts {
    std::string_view first;
    std::vector<std::string_view> more;
  };
  const Texts texts[] = {
      {lists::kTouchpos, {}},
      {lists::kNetwork2, {}},
      {lists::kBistro, {}},
      {lists::kTreasury, {}},
      {lists::kAgency, {lists::kAgencyRoutines, lists::kAgencyViews}},
      {lists::kFolio, {}},
  };
  for (const Texts& t : texts) {
    if (HoldsNothing(t.first)) continue;
    ProductList list = ParseList(t.first, t.more);
    // Copied because the move below empties list, and the error text needs the key too.
    const std::string key = list.key;
    if (!all.emplace(key, std::move(list)).second) {
      throw CatalogueError("catalogue: two lists for product " + key);
    }
  }
  return all;
}

}  // namespace

const Catalogue& Catalogues() {
  // Built on the first call; if Build throws, the next call tries again.
  static const Catalogue all = Build();
  return all;
}

const ProductList* ListFor(std::string_view product_key) {
  const Catalogue& all = Catalogues();
  const auto it = all.find(product_key);
  return it == all.end() ? nullptr : &it->second;
}

}  // namespace updater::catalogue
