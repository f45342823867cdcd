// Keyboard layouts: the layout the application asks for when a right-to-left control takes the
// focus, and loading and activating a layout at once. Layouts are named by their Windows layout
// identifiers ("00000429" Persian, "00000409" US English).
//
// On Windows these are the system's own keyboard layouts. Elsewhere the requests are recorded
// (the desktop's input method decides the layout there), so a window and its tests can tell what
// was asked for.
//
// Thread safety: the calls and the record belong to the user-interface thread.
#pragma once

#include <string>
#include <string_view>

namespace platform {

inline constexpr const char* kPersianLayout = "00000429";
inline constexpr const char* kUsEnglishLayout = "00000409";

// Sets the layout for right-to-left input: on a system with a Middle-Eastern locale it is
// activated whenever a control with right-to-left reading order receives the focus.
void SetRightToLeftKeyboardLayout(std::string_view layout_id);
// The layout set by SetRightToLeftKeyboardLayout, or empty text.
std::string RightToLeftKeyboardLayout();

// Loads the layout and makes it the active one. Returns whether the system did so (always true
// where requests are only recorded).
bool ActivateKeyboardLayout(std::string_view layout_id);
// The layout last activated through ActivateKeyboardLayout, or empty text.
std::string ActiveKeyboardLayout();

}  // namespace platform
