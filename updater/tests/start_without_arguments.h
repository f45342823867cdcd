// Starting schemaup or restorer without arguments and without a display, as the tests of both
// programs do: the window needs a display, so the program says so and exits with 2; built
// without windows, it says that instead.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testing_programs {

struct Outcome {
  int exit_status = -1;  // -1 when the program did not exit normally
  std::string error_text;
};

// Runs `binary` followed by `args` (each with its leading blank) with no display named.
inline Outcome StartWithoutDisplay(const std::string& binary, const std::string& args) {
  const std::filesystem::path errors = std::filesystem::temp_directory_path() /
                                       ("start_without_display_" + std::to_string(getpid()));
  const int status = std::system(("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + binary +
                                  args + " >/dev/null 2>" + errors.string())
                                     .c_str());
  Outcome outcome;
  if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  std::ostringstream text;
  text << std::ifstream(errors).rdbuf();
  outcome.error_text = text.str();
  std::filesystem::remove(errors);
  return outcome;
}

// What `program` says when started without arguments and without a display.
inline std::string NoWindowText(const std::string& program) {
#if SCHEMAUP_WINDOWS
  return program + ": no display to show the window on; give arguments to run from the terminal\n";
#else
  return program + ": built without windows; give arguments to run from the terminal\n";
#endif
}

}  // namespace testing_programs
