#include "updater/ui/program.h"

#include <QApplication>
#include <iostream>
#include <optional>

#include "client/config.h"
#include "engine/server/server.h"
#include "platform/executable.h"
#include "platform/keyboard_layout.h"
#include "ui_text/window.h"
#include "updater/catalogue/catalogue.h"
#include "updater/ui/appearance.h"
#include "updater/ui/message_box.h"
#include "updater/ui/uquery.h"

namespace updater::ui {

std::unique_ptr<TForm1> CreateWindows(MainWindowSetup setup) {
  auto form = std::make_unique<TForm1>(std::move(setup));
  platform::SetRightToLeftKeyboardLayout(platform::kPersianLayout);
  auto* console = new TFQuery(form->state().connection, form.get());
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
  QApplication app(argc, argv);
  SetUpApplication(app);

  MainWindowSetup setup;
  try {
    setup.exe_dir = platform::ExecutableDir();
    std::filesystem::path conf = setup.exe_dir / platform::kSettingsFileName;
    if (std::filesystem::exists(conf)) setup.config = platform::Settings::Load(conf);
  } catch (const std::exception& e) {
    ShowErrorBox(nullptr, e);
    return 2;
  }
  setup.client = client::SettingsFrom(setup.config);
  setup.lookup = catalogue::ListFor;

  std::unique_ptr<TForm1> form = CreateWindows(std::move(setup));
  form->show();
  return QApplication::exec();
}

}  // namespace updater::ui
