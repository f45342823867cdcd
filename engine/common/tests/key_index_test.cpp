#include "engine/common/key_index.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

namespace engine {
namespace {

// Keys are numbered in the order first added, found again by their exact bytes (an empty key, a
// key with zero bytes, keys that differ in one byte or only in length are all distinct), and the
// numbers survive the table's growth from 16 slots to tens of thousands.
TEST(KeyIndex, NumbersKeysInFirstAddedOrderThroughGrowth) {
  KeyIndex index;
  EXPECT_EQ(index.Find(""), KeyIndex::kNone);
  std::unordered_map<std::string, size_t> expected;
  auto key_of = [](int i) {
    std::string k = std::to_string(i);
    if (i % 3 == 0) k.push_back('\0');  // "3\0" differs from "3"
    if (i % 7 == 0) k.append(40, 'x');  // longer than a short string's buffer
    return k;
  };
  const std::string special[] = {"", std::string(1, '\0'), std::string(2, '\0'), "a", "a "};
  for (const std::string& k : special) expected.emplace(k, expected.size());
  for (int i = 0; i < 50000; ++i) expected.emplace(key_of(i), expected.size());

  for (const std::string& k : special) {
    auto [n, added] = index.Insert(k);
    EXPECT_TRUE(added);
    EXPECT_EQ(n, expected.at(k));
  }
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 50000; ++i) {
      const std::string k = key_of(i);
      auto [n, added] = index.Insert(k);
      ASSERT_EQ(added, round == 0) << i;
      ASSERT_EQ(n, expected.at(k)) << i;
    }
  }
  ASSERT_EQ(index.size(), expected.size());
  for (const auto& [k, n] : expected) {
    ASSERT_EQ(index.Find(k), n);
    ASSERT_EQ(index.KeyAt(n), k);
  }
  for (const char* absent : {"50000", "3", "b", "a  "})
    EXPECT_EQ(index.Find(absent), KeyIndex::kNone);

  index.Clear();
  EXPECT_EQ(index.size(), 0u);
  EXPECT_EQ(index.Find("1"), KeyIndex::kNone);
  EXPECT_EQ(index.Insert("1"), std::make_pair(size_t{0}, true));
}

}  // namespace
}  // namespace engine
