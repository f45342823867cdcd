/*
 * Runs the restore tool with its window: it checks for a display, reads the optional settings file
 * beside the executable, derives the client settings from it and hands both to one window, whose
 * event loop supplies the exit status.
 */
#include "restorer/ui/program.h"

#include <QApplication>
#include <iostream>

#include "client/config.h"
#include "platform/executable.h"
#include "restorer/ui/restore_window.h"
#include "ui_text/message_box.h"
#include "ui_text/text.h"
#include "ui_text/window.h"

namespace restorer::ui {

int RunProgram(int argc, char** argv) {
  // Has to come before QApplication, whose constructor aborts the process when it cannot reach a
  // display.
  if (!ui_text::DisplayAvailable()) {
    std::cerr
        << "restorer: no display to show the window on; give arguments to run from the terminal\n";
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  app.setFont(ui_text::PersianFont(13));

  RestoreWindowSetup setup;
  try {
    setup.tool_dir = platform::ExecutableDir();
    std::filesystem::path conf = setup.tool_dir / kSettingsFileName;
    if (std::filesystem::exists(conf)) setup.config = platform::Settings::Load(conf);
  } catch (const std::exception& e) {
    ui_text::ShowErrorBox(nullptr, e);
    return 2;
  }
  setup.client = client::SettingsFrom(setup.config);

  RestoreWindow window(std::move(setup));
  window.show();
  return QApplication::exec();
}

}  // namespace restorer::ui
