// restorer: the backup restore tool. Without arguments it opens its window; with arguments it
// restores from the terminal (see restorer/README.md).
#include <iostream>

#include "platform/executable.h"
#include "restorer/cli/run_cli.h"
#include "restorer/ui/program.h"

int main(int argc, char** argv) {
  if (argc <= 1) return restorer::ui::RunProgram(argc, argv);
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
