// The restore tool's product list: the texts of the product box, the database each stands for and
// the one-line description shown under the box.
//
// Thread safety: constants and plain functions.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace restorer {

struct Product {
  std::string_view text;         // as the product box lists it
  std::string_view description;  // empty: the description label is emptied
};

// The items of ComboBox1, in order.
extern const std::array<Product, 8> kProducts;

// The item selected when the tool starts ("Zephyr").
inline constexpr int kStartProductItem = 7;

// The file beside the tool that may name a database; DeriveDatabaseName reads it but the product
// box always decides.
inline constexpr const char* kDatabaseNameFile = "NameDataBase.txt";

// The database a product box text restores into: "Linkup_net" gives "network2", "Tiras_Sell"
// gives "treasury", any other text (a typed one included) gives itself, exactly.
std::string DatabaseNameFor(std::string_view product_text);

// DatabaseName as the tool derives it on every product change: NameDataBase.txt in `tool_dir` is
// read when present (an unreadable one throws platform::IoError), then the product box's text
// decides the name.
std::string DeriveDatabaseName(std::string_view product_text,
                               const std::filesystem::path& tool_dir);

}  // namespace restorer
