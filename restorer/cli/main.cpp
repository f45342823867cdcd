// restorer: the backup restore tool. Without arguments it opens its window (built without windows,
// it says so and exits with 2); with arguments it restores from the terminal (see
// restorer/README.md).
#include <iostream>

#include "platform/executable.h"
#include "restorer/cli/run_cli.h"
#if SCHEMAUP_WINDOWS
#include "restorer/ui/program.h"
#endif

int main(int argc, char** argv) {
  if (argc <= 1) {
#if SCHEMAUP_WINDOWS
    return restorer::ui::RunProgram(argc, argv);
#else
    std::cerr << "restorer: built without windows; give arguments to run from the terminal\n";
    return 2;
#endif
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  std::filesystem::path tool_dir;
  try {
    tool_dir = platform::ExecutableDir();
  } catch (const platform::IoError& e) {
    std::cerr << "restorer: " << e.what() << "\n";
    return restorer::cli::kNotRestored;
  }
  return restorer::cli::RunCli(args, tool_dir, std::cout, std::cerr);
}
