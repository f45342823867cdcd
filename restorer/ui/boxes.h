// The restore tool's message boxes and text helpers: the plain box with an OK button, the
// application's error box with the error's own text, and the Persian font.
//
// Thread safety: the user-interface thread.
#pragma once

#include <exception>
#include <string_view>

#include "ui_text/text.h"

class QWidget;

namespace restorer::ui {

using ui_text::FromUtf8;
using ui_text::PersianFont;
using ui_text::ToUtf8;

// Shows `text` and waits until the user closes the box.
void ShowMessage(QWidget* parent, std::string_view text);
// Shows `error`'s text with the error icon and waits until the user closes the box.
void ShowErrorBox(QWidget* parent, const std::exception& error);

}  // namespace restorer::ui
