// The texts of the restore window, exactly as the system words them.
#pragma once

#include <string_view>

namespace restorer::ui {

// FRestore
inline constexpr std::string_view kWindowTitle = "بازيافت نسخه پشتيبان  _  تیراس سيستم دورین";
// RadioGroup1
inline constexpr std::string_view kServerKindCaption = "نوع بانک اطلاعاتي:";
// GroupBox1
inline constexpr std::string_view kGroupCaption = "بازيافت نسخه پشتيبان";
// Label2
inline constexpr std::string_view kProductLabel = "نام برنامه:";
// Label1
inline constexpr std::string_view kPathLabel = "مسير بازيافت:";
// CheckBox1
inline constexpr std::string_view kReplaceCaption = "بازيابي به همراه جايگزيني";
// BitBtn2
inline constexpr std::string_view kRestoreCaption = "  بازيافتF2 ";
// BitBtn1
inline constexpr std::string_view kExitCaption = "خروج  ";
// OpenDialog1 (the trailing blank belongs to it)
inline constexpr std::string_view kDialogTitle = "بازيافت نسخه پشتيبان ";

}  // namespace restorer::ui
