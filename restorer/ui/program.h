// The restore tool's program entry for its window: the application, the RestoreWindow and the
// message loop.
//
// Thread safety: the user-interface thread.
#pragma once

namespace restorer::ui {

// The whole program with its window; returns the process's exit status. ServerName.txt,
// NameDataBase.txt and restorer.conf are looked for beside the executable.
int RunProgram(int argc, char** argv);

}  // namespace restorer::ui
