// The command line's words: its commands, its options and its exit statuses, each one
// row of a table, from which the parser, the --help texts and the man page's synopsis
// are all made (a new option is one more row). Parsing is CLI11's; nothing here runs a
// command or touches the hardware.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viradav {

enum class CliCommand : uint8_t { Devices, Blank, Read, Verify, Program, Erase, Protect };

struct CommandRow {
  CliCommand Command;
  std::string_view Name;
  bool TakesFile;  // FILE follows the options
  std::string_view Summary;
};

inline constexpr CommandRow CommandRows[] = {
    {CliCommand::Devices, "devices", false,
     "list the catalogue: kind, name, size, modes, default Vpp"},
    {CliCommand::Blank, "blank", false, "blank-test the device"},
    {CliCommand::Read, "read", true, "read the device into FILE"},
    {CliCommand::Verify, "verify", true, "compare the device with FILE"},
    {CliCommand::Program, "program", true, "blank test, program and verify the device from FILE"},
    {CliCommand::Erase, "erase", false, "clear a single EEPROM"},
    {CliCommand::Protect, "protect", false, "set the read protection of an 8751 or 8752"},
};

// What one command line asks for, as typed (checked when the command runs).
struct CliRequest {
  CliCommand Command = CliCommand::Devices;
  std::optional<std::string> Device;
  std::optional<std::string> Mode;
  std::optional<std::string> Vpp;
  bool Force = false;
  std::optional<std::string> Width;
  std::optional<std::string> Range;
  std::optional<std::string> Offset;
  std::optional<std::string> Format;
  bool NoBlank = false;
  bool Json = false;
  bool Quiet = false;
  std::string File;
};

// The commands an option belongs to.
enum CommandSet : uint8_t {
  OnDevices = 1 << 0,
  OnBlank = 1 << 1,
  OnRead = 1 << 2,
  OnVerify = 1 << 3,
  OnProgram = 1 << 4,
  OnErase = 1 << 5,
  OnProtect = 1 << 6,
  OnDeviceCommands = OnBlank | OnRead | OnVerify | OnProgram | OnErase | OnProtect,
  OnAll = OnDevices | OnDeviceCommands,
};

struct OptionRow {
  std::string_view Short;  // "-d" or ""
  std::string_view Long;   // "--device"
  std::string_view Value;  // "NAME", or "" for a flag
  std::string_view Help;
  uint8_t Commands;  // CommandSet bits
  // Where the value goes: a text or a flag of CliRequest.
  std::optional<std::string> CliRequest::*Text;
  bool CliRequest::*Flag;
};

extern const std::vector<OptionRow> OptionRows;

struct ExitRow {
  int Code;
  std::string_view Meaning;
};
inline constexpr int ExitDone = 0;
inline constexpr int ExitDeviceFailed = 1;
inline constexpr int ExitUsage = 2;
inline constexpr int ExitHardware = 3;
inline constexpr int ExitInterrupted = 130;
inline constexpr ExitRow ExitRows[] = {
    {ExitDone, "done"},
    {ExitDeviceFailed, "the device failed: not blank, differs, a byte did not program, protected"},
    {ExitUsage, "usage or input error: bad option, unreadable or bad file"},
    {ExitHardware, "hardware: no card, no or wrong adapter, the part needs another socket"},
    {ExitInterrupted, "stopped by Ctrl-C (the socket is switched off)"},
};

// The command of a first argument; nullptr when it names none.
const CommandRow* FindCommand(std::string_view name);

struct CliParse {
  bool Run = false;  // Request holds a command to run
  CliRequest Request;
  int ExitCode = 0;    // otherwise end with this code ...
  std::string Output;  // ... after this on standard output (--help)
  std::string Error;   // ... and this on standard error
};
// args without the program name; args[0] is a command.
CliParse ParseCliArguments(const std::vector<std::string>& args);

// The usage line of a command, as --help and the man page show it:
// "viradav read [-d NAME] ... FILE".
std::string CommandUsage(const CommandRow& command);
// The man page's SYNOPSIS lines for every command, in roff.
std::string ManSynopsis();
// The exit statuses as --help lists them.
std::string ExitStatusText();

}  // namespace viradav
