// The restore tool's message boxes and text helpers: those of both programs (ui_text/).
//
// Thread safety: the user-interface thread.
#pragma once

#include "ui_text/message_box.h"
#include "ui_text/text.h"

namespace restorer::ui {

using ui_text::FromUtf8;
using ui_text::PersianFont;
using ui_text::ToUtf8;

using ui_text::ShowErrorBox;
using ui_text::ShowMessage;

}  // namespace restorer::ui
