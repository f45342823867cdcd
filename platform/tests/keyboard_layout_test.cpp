#include "platform/keyboard_layout.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(KeyboardLayoutTest, RequestsAreKeptApart) {
  SetRightToLeftKeyboardLayout(kPersianLayout);
  ASSERT_TRUE(ActivateKeyboardLayout(kUsEnglishLayout));
  EXPECT_EQ(RightToLeftKeyboardLayout(), "00000429");
  EXPECT_EQ(ActiveKeyboardLayout(), "00000409");
  // Activating another layout does not change the right-to-left one.
  ASSERT_TRUE(ActivateKeyboardLayout(kPersianLayout));
  EXPECT_EQ(RightToLeftKeyboardLayout(), "00000429");
  EXPECT_EQ(ActiveKeyboardLayout(), "00000429");
}

}  // namespace
}  // namespace platform
