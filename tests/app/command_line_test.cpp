/*
 * Checks how ReadCommandLine turns an argument list into an answer, without starting the program
 * or writing to a terminal. The answer says whether to run and carries an exit code and the texts
 * for output and error, so each test compares plain values. An empty list runs the program, a
 * single known option gives text and exit code 0, and the other lists tried give one error line
 * and exit code 2.
 */
#include "app/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace viradav {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

TEST(CommandLine, NoArgumentsStartsTheProgram) {
  const CommandLineAnswer answer = ReadCommandLine({});
  EXPECT_TRUE(answer.RunProgram);
  EXPECT_EQ(answer.Output, "");
  EXPECT_EQ(answer.Error, "");
}

TEST(CommandLine, HelpTellsWhatTheProgramIsItsFilesAndHowToQuit) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const CommandLineAnswer answer = ReadCommandLine({option});
    EXPECT_FALSE(answer.RunProgram);
    EXPECT_EQ(answer.ExitCode, 0);
    EXPECT_EQ(answer.Error, "");
    const std::string& text = answer.Output;
    EXPECT_THAT(text, HasSubstr("usage: viradav [--help | --version]"));
    EXPECT_THAT(text, HasSubstr("EPROM programmer"));
    EXPECT_THAT(text, HasSubstr("started without arguments."));
    // The commands of the command line, each with its summary.
    for (const CommandRow& command : CommandRows) {
      // The space after the name keeps a longer word that merely begins with it from counting as a
      // match.
      EXPECT_THAT(text, HasSubstr(std::string(command.Name) + " ")) << command.Name;
      EXPECT_THAT(text, HasSubstr(std::string(command.Summary))) << command.Name;
    }
    for (const char* file : {"VIRADAV.CFG", "VIRADAV.$$$", "VIRADAV.HW"}) {
      EXPECT_THAT(text, HasSubstr(file));
    }
    // The line break is part of the expected text, so wrapping the help differently means changing
    // this string too.
    EXPECT_THAT(text, HasSubstr("F10 and then J (Ja) end the\nprogram"));
    EXPECT_THAT(text, HasSubstr("--version"));
    // Fits an 80-column terminal.
    size_t start = 0;
    // Measures each line without its newline: 80 characters pass, 81 fail. Text after the last
    // newline would not be measured.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    }
  }
}

TEST(CommandLine, VersionNamesTheRelease) {
  EXPECT_THAT(std::string(ProgramVersion()), MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+"));
  const CommandLineAnswer answer = ReadCommandLine({"--version"});
  EXPECT_FALSE(answer.RunProgram);
  EXPECT_EQ(answer.ExitCode, 0);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test; the text after the comma is left free.
  EXPECT_EQ(answer.Output.rfind("viradav " + std::string(ProgramVersion()) + ", ", 0), 0u)
      << answer.Output;
  EXPECT_EQ(answer.Error, "");
}

// Anything else is refused with one line that names the argument and points to --help;
// the program does not start.
TEST(CommandLine, OtherArgumentsAreRefusedWithAHint) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  // A known option counts only when it stands alone and in lower case. With two arguments the
  // second is the one named, even if it is itself a known option.
  const Case cases[] = {
      {{"-x"}, "\"-x\""},
      {{"file.hex"}, "\"file.hex\""},
      {{""}, "\"\""},
      {{"--help", "more"}, "\"more\""},
      {{"--version", "--help"}, "\"--help\""},
      {{"--HELP"}, "\"--HELP\""},
      {{"\x1B]0;owned\x07"}, "\"?]0;owned?\""},  // control bytes never reach the terminal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const CommandLineAnswer answer = ReadCommandLine(c.args);
    EXPECT_FALSE(answer.RunProgram);
    EXPECT_EQ(answer.ExitCode, 2);
    EXPECT_EQ(answer.Output, "");
    EXPECT_THAT(answer.Error, HasSubstr("viradav: unknown argument " + c.named));
    EXPECT_THAT(answer.Error, HasSubstr("viradav --help"));
    // One newline in total, and the next check finds it at the end, so the message is exactly one
    // finished line.
    EXPECT_EQ(std::count(answer.Error.begin(), answer.Error.end(), '\n'), 1);
    EXPECT_EQ(answer.Error.back(), '\n');
  }
}

}  // namespace
}  // namespace viradav
