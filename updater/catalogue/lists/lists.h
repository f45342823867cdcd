// The texts of the product lists, one per product, in the catalogue notation (README.md).
#pragma once

#include <string_view>

namespace updater::catalogue::lists {

extern const std::string_view kTouchpos;
extern const std::string_view kNetwork2;
extern const std::string_view kBistro;
extern const std::string_view kTreasury;
// The agency list in three texts: its table steps; the entries of its functions and triggers;
// those of its views and stored procedures.
extern const std::string_view kAgency;
extern const std::string_view kAgencyRoutines;
extern const std::string_view kAgencyViews;
extern const std::string_view kFolio;

}  // namespace updater::catalogue::lists
