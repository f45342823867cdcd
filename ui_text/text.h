// What both programs' windows share in looks: UTF-8 texts as Qt strings and back, and the
// Persian font.
//
// Thread safety: the user-interface thread (fonts).
#pragma once

#include <QFont>
#include <QString>
#include <string>
#include <string_view>

namespace ui_text {

QString FromUtf8(std::string_view text);
std::string ToUtf8(const QString& text);

// Tahoma at `pixel_size`, falling back to fonts that carry the Persian letters when the machine
// has no Tahoma.
QFont PersianFont(int pixel_size);

}  // namespace ui_text
