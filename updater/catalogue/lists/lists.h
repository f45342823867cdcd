// The texts of the product lists, one per product, in the catalogue notation (README.md).
#pragma once

#include <string_view>

namespace updater::catalogue::lists {

extern const std::string_view kTouchpos;
extern const std::string_view kNetwork2;
extern const std::string_view kBistro;
extern const std::string_view kTreasury;
extern const std::string_view kAgency;  // empty until the agency list is written
extern const std::string_view kFolio;

}  // namespace updater::catalogue::lists
