// Policy-agency product. Its 69 steps are written here in the same notation as the other lists
// (product line "product Agency · steps 69 · reconnect after ..."); until then the text is empty
// and the product has no list.
#include "updater/catalogue/lists/lists.h"

namespace updater::catalogue::lists {

const std::string_view kAgency = "";

}  // namespace updater::catalogue::lists
