// The programs' message boxes: the plain box with an OK button that reports to the user, and the
// application's error box that shows an error nobody caught, with the error's own text. Both are
// titled with the application's name and show their text as plain text.
//
// Thread safety: the user-interface thread.
#pragma once

#include <exception>
#include <string_view>

class QWidget;

namespace ui_text {

// Shows `text` and waits until the user closes the box. A carriage return breaks the line.
void ShowMessage(QWidget* parent, std::string_view text);

// Shows `error`'s text with the error icon and waits until the user closes the box.
void ShowErrorBox(QWidget* parent, const std::exception& error);

}  // namespace ui_text
