// The command line of the full-screen program. It takes no arguments; the command line
// answers --help and --version, and refuses anything but a command (src/cli/, which
// main hands those to) with a one-line hint instead of starting. Each option is one row of a table,
// so a new one is one more row. Nothing here prints: main writes the answer out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace viradav {

// What main does with the command line.
struct CommandLineAnswer {
  bool RunProgram = false;  // start the full-screen program
  int ExitCode = 0;         // otherwise end with this code ...
  std::string Output;       // ... after writing this to standard output
  std::string Error;        // ... and this to standard error
};

// The release of this build, as the package carries it.
std::string_view ProgramVersion();

// args without the program name.
CommandLineAnswer ReadCommandLine(const std::vector<std::string>& args);

}  // namespace viradav
