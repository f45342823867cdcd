// What the updater's windows share in looks: the Persian font and UTF-8 texts as Qt strings
// (those of both programs' windows), and the application's set-up.
//
// Thread safety: the user-interface thread.
#pragma once

#include "ui_text/text.h"

class QApplication;

namespace updater::ui {

using ui_text::FromUtf8;
using ui_text::PersianFont;
using ui_text::ToUtf8;

// The application's name (its title on the task bar and on its message boxes), its right-to-left
// reading order and its font. The program calls it at start; tests call it too.
void SetUpApplication(QApplication& app);

}  // namespace updater::ui
