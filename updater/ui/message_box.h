// The updater's message boxes: those of both programs (ui_text/message_box.h).
#pragma once

#include "ui_text/message_box.h"

namespace updater::ui {

using ui_text::ShowErrorBox;
using ui_text::ShowMessage;

}  // namespace updater::ui
