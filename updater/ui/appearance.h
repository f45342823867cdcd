// What the updater's windows share in looks: the Persian font and UTF-8 texts as Qt strings.
//
// Thread safety: the user-interface thread.
#pragma once

#include <QFont>
#include <QString>
#include <string>
#include <string_view>

class QApplication;

namespace updater::ui {

QString FromUtf8(std::string_view text);
std::string ToUtf8(const QString& text);

// Tahoma at `pixel_size`, falling back to fonts that carry the Persian letters when the machine
// has no Tahoma.
QFont PersianFont(int pixel_size);

// The application's name (its title on the task bar and on its message boxes), its right-to-left
// reading order and its font. The program calls it at start; tests call it too.
void SetUpApplication(QApplication& app);

}  // namespace updater::ui
