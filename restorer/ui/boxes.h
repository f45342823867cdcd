// The restore tool's message boxes and text helpers: the plain box with an OK button, the
// application's error box with the error's own text, and the Persian font.
//
// Thread safety: the user-interface thread.
#pragma once

#include <QFont>
#include <QString>
#include <exception>
#include <string>
#include <string_view>

class QWidget;

namespace restorer::ui {

QString FromUtf8(std::string_view text);
std::string ToUtf8(const QString& text);

// Tahoma at `pixel_size`, with fonts that carry the Persian letters behind it.
QFont PersianFont(int pixel_size);

// Shows `text` and waits until the user closes the box.
void ShowMessage(QWidget* parent, std::string_view text);
// Shows `error`'s text with the error icon and waits until the user closes the box.
void ShowErrorBox(QWidget* parent, const std::exception& error);

}  // namespace restorer::ui
