#include "restorer/products.h"

#include "platform/executable.h"

namespace restorer {

const std::array<Product, 8> kProducts = {{
    {"Bistro", "نرم افزار مديريت فروش، ويژه کافي شاپ ها و رستوران ها"},
    {"Touchpos", "نرم افزار مديريت فروش فروشگاه هاي بزرگ و متوسط، ويژه مانيتورهاي لمسي"},
    {"Agency", "نرم افزار مالي و مديريتي نمايندگان و کارگزاران بيمه"},
    {"Linkup_net",
     "اتوماسيون تحت وب فروشندگان خدمات اينترنت، از جمله ADSL، وايمکس، واي فاي و مودم"},
    {"Folio", ""},
    {"Ledgerly", "سيستم جامع مالي"},
    {"Tiras_Sell", "سيستم جامع مالي ويژه فروشگاه هاي پارچه"},
    {"Zephyr", "نسخه اي از نرم افزار مالي و مديريتي نمايندگان بيمه"},
}};

std::string DatabaseNameFor(std::string_view product_text) {
  if (product_text == "Linkup_net") return "network2";
  if (product_text == "Tiras_Sell") return "treasury";
  return std::string(product_text);
}

std::string DeriveDatabaseName(std::string_view product_text,
                               const std::filesystem::path& tool_dir) {
  // The file is read as it always was (so an unreadable one is still reported), but the product
  // box names the database.
  platform::ReadFirstLine(tool_dir / kDatabaseNameFile);
  return DatabaseNameFor(product_text);
}

}  // namespace restorer
