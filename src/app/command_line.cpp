/*
 * Turns the arguments into an answer for main to carry out: start the full-screen program, or
 * write a text and end. ReadCommandLine looks the first argument up in the Options table and calls
 * the function its row points to. Help walks the same table, and the command rows after it, to
 * build its text. An argument that fits nowhere ends in Refuse, with a message for standard error.
 */
#include "app/command_line.h"

#include <utility>

#include "cli/cli_options.h"

#ifndef VIRADAV_VERSION
// Used when the build defines none; --version then begins with "viradav 0".
#define VIRADAV_VERSION "0"
#endif

namespace viradav {

namespace {

constexpr std::string_view About =
    "viradav is the control program of the KYR OMNIBRENNER EPROM programmer:\n"
    "a full-screen program with German menus for a terminal of at least\n"
    "80 x 24 characters, started without arguments. Start it in the folder\n"
    "that holds your files; the program shows that folder as drive C: and\n"
    "keeps its own files there:\n"
    "\n"
    "  VIRADAV.CFG  the settings, written by Options / Save Options. Until\n"
    "               it exists, every start shows error 32 \"Konfiguration\n"
    "               nicht geladen\" (Esc closes the box).\n"
    "  VIRADAV.$$$  the buffer while the program runs, removed at its end.\n"
    "  VIRADAV.HW   the programmer hardware, set up with viradav-hw. Without\n"
    "               it the program drives a simulated card with an erased\n"
    "               2764 in its socket.\n"
    "\n"
    "Keys: on the menu bar the arrows and Enter (or Alt and the first letter)\n"
    "open a menu; in a menu Enter chooses and Esc goes back to the bar. F2 to\n"
    "F8 run the commands the bottom line names. F10 and then J (Ja) end the\n"
    "program.\n";

// Declared ahead because the Options table needs their addresses, while Help itself loops over
// that table.
CommandLineAnswer Help();
CommandLineAnswer Version();

// Leaves RunProgram false and ExitCode 0, so main writes the text and ends with success.
CommandLineAnswer Say(std::string output) {
  CommandLineAnswer answer;
  answer.Output = std::move(output);
  return answer;
}

struct Option {
  std::string_view Name;
  std::string_view Alias;  // "" for none
  std::string_view Summary;
  CommandLineAnswer (*Answer)();
};

constexpr Option Options[] = {
    {"--help", "-h", "this text", Help},
    {"--version", "", "the version of this build", Version},
};

CommandLineAnswer Help() {
  std::string text =
      "usage: viradav [--help | --version]\n"
      "       viradav COMMAND [OPTIONS] [FILE]\n\n" +
      std::string(About) + "\nOptions:\n";
  for (const Option& option : Options) {
    std::string names = std::string(option.Name);
    if (!option.Alias.empty()) names += ", " + std::string(option.Alias);
    // Pads to a column: "--help, -h" has 10 characters and gets 6 spaces. A longer entry than 16
    // would be cut.
    names.resize(16, ' ');
    text += "  " + names + std::string(option.Summary) + "\n";
  }
  text +=
      "\nCommands, for scripts: one device operation on the same catalogue and\n"
      "hardware, with the default target of VIRADAV.CFG (viradav COMMAND --help\n"
      "tells more):\n";
  for (const CommandRow& command : CommandRows) {
    std::string name(command.Name);
    name.resize(10, ' ');
    text += "  " + name + std::string(command.Summary) + "\n";
  }
  return Say(text);
}

CommandLineAnswer Version() {
  return Say("viradav " + std::string(ProgramVersion()) +
             ", the control program of the KYR OMNIBRENNER EPROM programmer\n");
}

const Option* FindOption(const std::string& arg) {
  for (const Option& option : Options) {
    // Without the test for an empty alias, an empty argument would match --version, whose alias is
    // "".
    if (arg == option.Name || (!option.Alias.empty() && arg == option.Alias)) return &option;
  }
  return nullptr;
}

// The argument as it may be echoed to a terminal: control bytes would be taken as
// terminal commands, so they show as "?".
std::string Printable(const std::string& arg) {
  std::string shown;
  for (char ch : arg) {
    const auto byte = static_cast<unsigned char>(ch);
    // Compared as unsigned: where char is signed, 0xE4 would be -28, fall below 0x20 and show as
    // "?".
    shown += byte < 0x20 || byte == 0x7F ? '?' : ch;
  }
  return shown;
}

CommandLineAnswer Refuse(const std::string& arg) {
  CommandLineAnswer answer;
  // Not zero, so a calling script can tell a refusal from a printed help text.
  answer.ExitCode = 2;
  answer.Error = "viradav: unknown argument \"" + Printable(arg) +
                 "\"; it is no command, and the full-screen program takes none (viradav "
                 "--help tells more)\n";
  return answer;
}

}  // namespace

std::string_view ProgramVersion() { return VIRADAV_VERSION; }

CommandLineAnswer ReadCommandLine(const std::vector<std::string>& args) {
  if (args.empty()) {
    CommandLineAnswer answer;
    answer.RunProgram = true;
    return answer;
  }
  const Option* option = FindOption(args[0]);
  if (option == nullptr) return Refuse(args[0]);
  // An option must stand alone: "--help x" is refused and the message names x, not --help.
  if (args.size() > 1) return Refuse(args[1]);
  return option->Answer();
}

}  // namespace viradav
