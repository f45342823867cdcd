// The texts of the updater's windows, exactly as the system words them.
#pragma once

#include <array>
#include <string_view>

namespace updater::ui {

// the application's title (task bar, error boxes)
inline constexpr std::string_view kApplicationTitle = "آپديت بانک اطلاعاتي تیراس";
inline constexpr std::string_view kMainWindowTitle =
    "به روز رساني بانک اطلاعاتي محصولات تیراس سيستم دورین _  DataBase Updater for Tiras System "
    "Dorin's productions";
// GroupBox2
inline constexpr std::string_view kProductGroupCaption = "  نام محصول  ";
// GroupBox1
inline constexpr std::string_view kDatabaseKindCaption = "  نوع ديتا بيس  ";
// CheckBox1
inline constexpr std::string_view kAutonumCaption = "تبديل Autonum به Number معمولي";
// CheckBackup: a backup of the database before the first step.
inline constexpr std::string_view kBackupCaption =
    "پشتيبان‌گيري پيش از ارتقا";
// BitBtn2
inline constexpr std::string_view kStartCaption = "شروع عمليات ارتقاء       ";
// BitBtn3
inline constexpr std::string_view kExitCaption = "خروج                          ";
// RadioButton1
inline constexpr std::string_view kAccessCaption = "ديتا بيس Access";
// RadioButton2
inline constexpr std::string_view kSqlServerCaption = "ديتا بيس SQL Server";
// RadioButton3
inline constexpr std::string_view kOracleCaption = "ديتابيس  Oracle";
// LNameTable at start
inline constexpr std::string_view kTableLabelStart = "نام جدول";
// LNameField at start
inline constexpr std::string_view kFieldLabelStart = "نام فيلد";
// Label9
inline constexpr std::string_view kVersionCaption = "نسخه: ";
// FQuery
inline constexpr std::string_view kConsoleTitle = "اجراي دستورات";
// FQuery.BitBtn2
inline constexpr std::string_view kConsoleExecuteCaption = "اجرا";
// FQuery.BitBtn1
inline constexpr std::string_view kConsoleExitCaption = "خروج";
// FQuery's results: the tab of each result set (numbered from 1), the messages tab, and the note
// under a grid that shows only the first rows.
inline constexpr std::string_view kConsoleResultsCaption = "Results";
inline constexpr std::string_view kConsoleMessagesCaption = "Messages";
inline constexpr std::string_view kConsoleMoreRowsNote = "Only the first 10000 rows are shown.";

// CheckButton and PreviewButton: the check of what the database lacks and the list of every
// statement a run would send, each in a window of its own with this title; neither changes the
// database.
inline constexpr std::string_view kCheckCaption = "بررسي ديتا بيس";
inline constexpr std::string_view kPreviewCaption = "پيش‌نمايش دستورات";

// The items of RadioGroup1, in order.
inline constexpr std::array<std::string_view, 7> kProductCaptions = {
    "دفتر بيمه تیراس", "بازاريابي مويرگي", "اتوماسيون تیراس", "طراحي جواهرات",
    "رستوران تیراس",   "خزانه داري تیراس", "تیراس تاچ",
};
inline constexpr std::string_view kVersion = "16.01.002";

}  // namespace updater::ui
