// The updater's program entry for its windows: the application, the main window, the hidden query
// console, the right-to-left keyboard layout and the message loop.
//
// Thread safety: the user-interface thread.
#pragma once

#include <memory>

#include "updater/ui/main_window.h"

namespace updater::ui {

// Creates the MainWindow, asks for the Persian layout for right-to-left input, then creates
// the QueryConsole, hidden, and hands it to the main window.
std::unique_ptr<MainWindow> CreateWindows(MainWindowSetup setup);

// The whole program with its windows; returns the process's exit status. ServerName.txt and
// schemaup.conf are looked for beside the executable.
int RunProgram(int argc, char** argv);

}  // namespace updater::ui
