// schemaup: the database updater. Without arguments it opens its window (built without windows,
// it says so and exits with 2); with arguments it runs headless (see updater/README.md).
#include <unistd.h>

#include <iostream>

#include "platform/executable.h"
#include "updater/cli/run_cli.h"
#if SCHEMAUP_WINDOWS
#include "updater/ui/program.h"
#endif

int main(int argc, char** argv) {
  if (argc <= 1) {
#if SCHEMAUP_WINDOWS
    return updater::ui::RunProgram(argc, argv);
#else
    std::cerr << "schemaup: built without windows; give arguments to run from the terminal\n";
    return 2;
#endif
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  std::filesystem::path exe_dir;
  try {
    exe_dir = platform::ExecutableDir();
  } catch (const platform::IoError& e) {
    std::cerr << "schemaup: " << e.what() << "\n";
    return updater::cli::kRunFailed;
  }
  return updater::cli::RunCli(args, exe_dir, std::cout, std::cerr, isatty(STDOUT_FILENO) != 0);
}
