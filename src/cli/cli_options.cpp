/*
 * Builds the parser and its printed descriptions from the same tables, so that they agree on which
 * option belongs to which command. CommandBit links the two tables: it turns a command into the
 * bit that is tested against an option row's command set. ParseCliArguments makes one CLI11
 * subcommand per command and binds its options straight to the members of a CliRequest. Success
 * sets Run; help and errors both arrive as exceptions and leave it false, with the text and exit
 * code filled in.
 */
#include "cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <sstream>

namespace viradav {

namespace {

constexpr uint8_t OnFileCommands = OnRead | OnVerify | OnProgram;

constexpr std::string_view About =
    "viradav COMMAND runs one device operation of the OMNIBRENNER programmer from a shell,\n"
    "on the same engine, catalogue and hardware (VIRADAV.HW) as the full-screen program;\n"
    "the default target comes from VIRADAV.CFG. Without a command, viradav starts the\n"
    "full-screen program.";

uint8_t CommandBit(CliCommand command) {
  // The order of CliCommand must match the bits of CommandSet: Read has the value 2, so it gives 1
  // << 2, which is OnRead.
  return static_cast<uint8_t>(1u << static_cast<unsigned>(command));
}

// CLI11 takes the spellings of one option as a comma-separated list, such as "-d,--device".
std::string OptionNames(const OptionRow& row) {
  std::string names;
  if (!row.Short.empty()) names = std::string(row.Short) + ",";
  return names + std::string(row.Long);
}

// "[-d NAME]" or "[--force]": the shortest spelling, as a usage line shows it.
std::string UsageWord(const OptionRow& row) {
  std::string word = std::string(row.Short.empty() ? row.Long : row.Short);
  if (!row.Value.empty()) word += " " + std::string(row.Value);
  return "[" + word + "]";
}

// A roff line: option names bold, values italic, brackets plain.
std::string RoffWord(const OptionRow& row) {
  const std::string_view name = row.Short.empty() ? row.Long : row.Short;
  std::string word = "[\\fB" + std::string(name) + "\\fR";
  if (!row.Value.empty()) word += " \\fI" + std::string(row.Value) + "\\fR";
  std::string escaped;
  // The escaping runs last, over name and value together; the font codes hold no hyphen and stay
  // intact. The range option becomes [\fB\-\-range\fR \fISTART:END\fR].
  for (char c : word + "]") {
    if (c == '-') escaped += '\\';  // a hyphen, not a minus sign
    escaped += c;
  }
  return escaped;
}

}  // namespace

// Each row sets exactly one of the last two pointers: Text for an option with a value, Flag for a
// switch. The parser tests Text first and otherwise uses Flag, so a row with neither would
// dereference a null member pointer. The order here is also the order in usage lines and the
// synopsis.
const std::vector<OptionRow> OptionRows = {
    {"-d", "--device", "NAME",
     "a catalogue name (2716 ... 27020, 8741 ... 8752, 2816 ... 28C256); case and blanks do not "
     "matter",
     OnDeviceCommands, &CliRequest::Device, nullptr},
    {"-m", "--mode", "NAME", "the programming mode as the catalogue names it, e.g. \"Fast 25/3\"",
     OnDeviceCommands, &CliRequest::Mode, nullptr},
    {"", "--vpp", "VOLTS", "the programming voltage: 12.5, 12.7, 21, 23 or 25 (12,5 and 12.5V too)",
     OnDeviceCommands, &CliRequest::Vpp, nullptr},
    {"", "--force", "", "take a voltage the mode does not permit", OnDeviceCommands, nullptr,
     &CliRequest::Force},
    {"", "--width", "byte|odd|even",
     "the data width: every buffer byte, or the odd or even bytes (EPROMs; default byte)",
     OnFileCommands, &CliRequest::Width, nullptr},
    {"", "--range", "START:END", "device addresses in hex (default: the whole device)",
     OnFileCommands, &CliRequest::Range, nullptr},
    {"", "--offset", "ADDR", "the file address of the range's first byte, in hex (default 0)",
     OnFileCommands, &CliRequest::Offset, nullptr},
    {"-f", "--format", "bin|intel|mcs86|s19|s28|s37|tek",
     "the format of FILE; read from the content when left out on input, from the extension (.hex, "
     ".s19, .s28, .s37, .srec, .bin) on output",
     OnFileCommands, &CliRequest::Format, nullptr},
    {"", "--no-blank", "", "program and verify without the blank test first", OnProgram, nullptr,
     &CliRequest::NoBlank},
    {"", "--json", "", "print one JSON object with the result on standard output", OnAll, nullptr,
     &CliRequest::Json},
    {"-q", "--quiet", "", "print nothing but errors", OnAll, nullptr, &CliRequest::Quiet},
};

const CommandRow* FindCommand(std::string_view name) {
  for (const CommandRow& row : CommandRows) {
    if (row.Name == name) return &row;
  }
  return nullptr;
}

// For devices only the rows with OnAll apply, which gives "viradav devices [--json] [-q]".
std::string CommandUsage(const CommandRow& command) {
  std::string line = "viradav " + std::string(command.Name);
  for (const OptionRow& row : OptionRows) {
    if (row.Commands & CommandBit(command.Command)) line += " " + UsageWord(row);
  }
  if (command.TakesFile) line += " FILE";
  return line;
}

std::string ManSynopsis() {
  std::string text = ".B viradav\n.br\n";
  for (const CommandRow& command : CommandRows) {
    text += "\\fBviradav " + std::string(command.Name) + "\\fR";
    for (const OptionRow& row : OptionRows) {
      if (row.Commands & CommandBit(command.Command)) text += " " + RoffWord(row);
    }
    if (command.TakesFile) text += " \\fIFILE\\fR";
    text += "\n.br\n";
  }
  return text;
}

std::string ExitStatusText() {
  std::string text = "Exit status:\n";
  for (const ExitRow& row : ExitRows) {
    std::string code = std::to_string(row.Code);
    // Pads the code to five columns, so that the meanings line up behind both "0" and "130".
    code.resize(5, ' ');
    text += "  " + code + std::string(row.Meaning) + "\n";
  }
  return text;
}

CliParse ParseCliArguments(const std::vector<std::string>& args) {
  CliParse parse;
  CLI::App app{std::string(About), "viradav"};
  // Exactly one command has to be given; none or a second one is a parse error.
  app.require_subcommand(1, 1);
  app.footer(ExitStatusText());
  CliRequest& request = parse.Request;
  for (const CommandRow& command : CommandRows) {
    CLI::App* sub = app.add_subcommand(std::string(command.Name), std::string(command.Summary));
    sub->footer("In short:\n  " + CommandUsage(command) + "\n\n" + ExitStatusText());
    // Capturing by reference works because command refers to an element of the static table, not
    // to a loop copy, and request lives in parse, which outlasts the call to app.parse.
    sub->callback([&request, &command] { request.Command = command.Command; });
    for (const OptionRow& row : OptionRows) {
      // An option that does not belong to the command is never registered, so the parser rejects
      // it: "blank --offset 0" ends with ExitUsage.
      if (!(row.Commands & CommandBit(command.Command))) continue;
      if (row.Text != nullptr) {
        // An option left out leaves its optional empty, so later code can tell it from one that
        // was typed. The value is stored as text without being checked here.
        sub->add_option(OptionNames(row), request.*row.Text, std::string(row.Help))
            ->type_name(std::string(row.Value));
      } else {
        sub->add_flag(OptionNames(row), request.*row.Flag, std::string(row.Help));
      }
    }
    if (command.TakesFile) {
      sub->add_option("FILE", request.File, "the file")->required()->type_name("");
    }
  }
  // The parser expects the program name in argv[0], which args lacks. The other pointers refer
  // into args, which stays unchanged during the parse.
  std::vector<const char*> argv{"viradav"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::ostringstream out;
  std::ostringstream err;
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help as an exception with code 0 and writes it to out; real errors carry its
    // own nonzero codes and go to err. The codes are reduced to this program's two statuses.
    const int code = app.exit(e, out, err);
    parse.ExitCode = code == 0 ? ExitDone : ExitUsage;
    parse.Output = out.str();
    parse.Error = err.str();
    // The rfind from position 0 tests only for a prefix, so a message that already starts with the
    // program's name does not get it twice.
    if (code != 0 && parse.Error.rfind("viradav: ", 0) != 0)
      parse.Error = "viradav: " + parse.Error;
    return parse;
  }
  parse.Run = true;
  return parse;
}

}  // namespace viradav
