/*
 * Brings up the windowed program: it checks for a display, creates the Qt application, loads the
 * settings, then builds the windows and runs the event loop. A missing display or unreadable
 * settings end it early with status 2, the first reported on the terminal, the second in an error
 * box.
 */
#include "updater/ui/program.h"

#include <QApplication>
#include <iostream>
#include <optional>

#include "client/config.h"
#include "platform/executable.h"
#include "platform/keyboard_layout.h"
#include "ui_text/message_box.h"
#include "ui_text/window.h"
#include "updater/catalogue/catalogue.h"
#include "updater/ui/appearance.h"
#include "updater/ui/query_console.h"

namespace updater::ui {

std::unique_ptr<MainWindow> CreateWindows(MainWindowSetup setup) {
  auto form = std::make_unique<MainWindow>(std::move(setup));
  platform::SetRightToLeftKeyboardLayout(platform::kPersianLayout);
  // The form is the console's parent, so Qt deletes the console with it.
  auto* console = new QueryConsole(form->state().connection, form.get());
  console->hide();
  form->SetQueryConsole(console);
  return form;
}

int RunProgram(int argc, char** argv) {
  if (!ui_text::DisplayAvailable()) {
    std::cerr
        << "schemaup: no display to show the window on; give arguments to run from the terminal\n";
    return 2;
  }
  // QApplication must exist before any widget, including the error box below.
  QApplication app(argc, argv);
  SetUpApplication(app);

  MainWindowSetup setup;
  try {
    setup.exe_dir = platform::ExecutableDir();
    std::filesystem::path conf = setup.exe_dir / platform::kSettingsFileName;
    // Without the file, the default-constructed settings stay in use.
    if (std::filesystem::exists(conf)) setup.config = platform::Settings::Load(conf);
  } catch (const std::exception& e) {
    ui_text::ShowErrorBox(nullptr, e);
    return 2;
  }
  setup.client = client::SettingsFrom(setup.config);
  setup.lookup = catalogue::ListFor;

  // Declared after `app`, so the windows are destroyed before the application object they depend
  // on.
  std::unique_ptr<MainWindow> form = CreateWindows(std::move(setup));
  form->show();
  return QApplication::exec();
}

}  // namespace updater::ui
