// Policy-agency product: the entries of its functions and triggers, in the catalogue
// notation (updater/catalogue/README.md); they join the table steps of agency.cpp by number.
#include "updater/catalogue/lists/lists.h"

namespace updater::catalogue::lists {

const std::string_view kAgencyRoutines = "";

}  // namespace updater::catalogue::lists
