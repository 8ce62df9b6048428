// The command line's parser, its --help and the man page's synopsis, all made from the
// one option table.
#include "cli/cli_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace viradav {
namespace {

using ::testing::HasSubstr;

TEST(CliOptions, ParsesACommandWithItsOptionsAndFile) {
  const CliParse p = ParseCliArguments({"program", "-d", "2764", "-m", "Fast 25/3", "--vpp", "12,5",
                                        "--range", "0:FF", "--no-blank", "--json", "fw.hex"});
  ASSERT_TRUE(p.Run) << p.Error;
  EXPECT_EQ(p.Request.Command, CliCommand::Program);
  EXPECT_EQ(p.Request.Device, "2764");
  EXPECT_EQ(p.Request.Mode, "Fast 25/3");
  EXPECT_EQ(p.Request.Vpp, "12,5");
  EXPECT_EQ(p.Request.Range, "0:FF");
  EXPECT_FALSE(p.Request.Offset.has_value());
  EXPECT_TRUE(p.Request.NoBlank);
  EXPECT_TRUE(p.Request.Json);
  EXPECT_FALSE(p.Request.Quiet);
  EXPECT_EQ(p.Request.File, "fw.hex");
}

TEST(CliOptions, BadUsageEndsWithStatus2AndHelpWith0) {
  const struct {
    std::vector<std::string> args;
    int code;
  } rows[] = {
      {{"program"}, ExitUsage},              // FILE missing
      {{"blank", "extra.bin"}, ExitUsage},   // blank takes no file
      {{"blank", "--no-blank"}, ExitUsage},  // an option of another command
      {{"read", "-d"}, ExitUsage},           // a value missing
      {{"devices", "--frobnicate"}, ExitUsage},
      {{"verify", "--help"}, ExitDone},
  };
  for (const auto& row : rows) {
    const CliParse p = ParseCliArguments(row.args);
    EXPECT_FALSE(p.Run) << row.args[0];
    EXPECT_EQ(p.ExitCode, row.code) << row.args[0] << " " << p.Error;
    if (row.code == ExitUsage) {
      EXPECT_EQ(p.Error.rfind("viradav: ", 0), 0u) << p.Error;
    }
  }
}

TEST(CliOptions, HelpListsTheCommandsOptionsAndExitStatuses) {
  const CliParse p = ParseCliArguments({"program", "--help"});
  for (const OptionRow& row : OptionRows) {
    if (row.Commands & OnProgram) {
      EXPECT_THAT(p.Output, HasSubstr(std::string(row.Long))) << row.Long;
    }
  }
  EXPECT_THAT(p.Output, HasSubstr(CommandUsage(*FindCommand("program"))));
  for (const ExitRow& row : ExitRows) {
    EXPECT_THAT(p.Output, HasSubstr(std::string(row.Meaning))) << row.Code;
  }
  EXPECT_EQ(CommandUsage(*FindCommand("erase")),
            "viradav erase [-d NAME] [-m NAME] [--vpp VOLTS] [--force] [--json] [-q]");
}

// The man page carries the synopsis the table makes, word for word, and every exit
// status; a new option in the table without the page fails here.
TEST(CliOptions, TheManPageHasTheSynopsisAndExitStatusesOfTheTable) {
  std::ifstream in(std::string(VIRADAV_SOURCE_DIR) + "/doc/viradav.1");
  ASSERT_TRUE(in) << "doc/viradav.1";
  const std::string page((std::istreambuf_iterator<char>(in)), {});
  EXPECT_THAT(page, HasSubstr(".SH SYNOPSIS\n" + ManSynopsis()));
  for (const ExitRow& row : ExitRows) {
    EXPECT_THAT(page, HasSubstr(".B " + std::to_string(row.Code) + "\n")) << row.Code;
  }
}

}  // namespace
}  // namespace viradav
