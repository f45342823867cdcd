// Policy-agency product: the entries of its views and stored procedures, in the catalogue
// notation (updater/catalogue/README.md); they join the table steps of agency.cpp by number.
#include "updater/catalogue/lists/lists.h"

namespace updater::catalogue::lists {

const std::string_view kAgencyViews = "";

}  // namespace updater::catalogue::lists
