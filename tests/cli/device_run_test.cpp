// The command line's device commands on the engine and the simulated card: what each
// outcome says, its exit status, the differences of a verify, the gang sockets, the
// pulse statistics, a read's file, Ctrl-C, and the JSON object.
#include "cli/device_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "cli/cli_options.h"
#include "cli/command_engine.h"
#include "core/run_values.h"
#include "files/hex_records.h"
#include "files/hex_text.h"
#include "platform/files/text_sink.h"
#include "platform/headless/headless.h"
#include "sim/sim_card.h"
#include "support/temp_folder.h"

namespace viradav {
namespace {

using ::testing::HasSubstr;

// Runs whole device jobs against a simulated card and checks both sides: the outcome that comes
// back and the cells left in the simulated chips. A test puts chips in sockets, may spoil cells or
// plan an interrupt, builds a job with Job and passes it to Run, which makes a new operator and
// engine for it. The card and the run state outlive each Run, so a second job in the same test
// meets the chip as the first one left it. Text and JSON are made from the returned outcome
// afterwards.
constexpr uint8_t Row2764 = 3, Row8748 = 10;
const Target T2764{1, Row2764, 1, 1};  // Fast 25/3, 12.5 V

struct DeviceRunTest : ::testing::Test {
  VirtualClock clock;
  // Takes clock in its initialiser, so clock has to stay declared above it: members are built in
  // order of declaration.
  SimCard card{clock};
  RunValues run;
  StringSink err;
  uint32_t pollsBeforeCtrlC = 0;  // 0: never
  // Counts on across the Runs of one test, and only while pollsBeforeCtrlC is not 0, since the
  // test for 0 comes first in the callback.
  uint32_t polls = 0;

  // The job of a command on the whole device, its file's bytes at 0.
  DeviceJob Job(CliCommand command, const Target& target, const std::vector<uint8_t>& image = {}) {
    DeviceJob job;
    job.Command = command;
    job.Chosen = target;
    // End is inclusive: 32 pages of 256 bytes give 0x1FFF for the 2764. The target's device index
    // must name a known device, as the result of FindDevice is used unchecked.
    job.End = FindDevice(target.DeviceIndex)->DevicePages * 256 - 1;
    job.Image = image;
    // Also inclusive. An empty image gets 0 here, where size minus one would give -1.
    job.ImageEnd = image.empty() ? 0 : static_cast<int32_t>(image.size()) - 1;
    job.File = "data.bin";
    return job;
  }

  // The same operator goes to the engine and to RunDeviceJob, so what the engine reports to it is
  // at hand when the outcome is made. The socket power is checked after each job, whether it
  // succeeded, failed or was interrupted.
  CliOutcome Run(DeviceJob& job) {
    CliOperator person(run, err, false, clock,
                       [this] { return pollsBeforeCtrlC != 0 && ++polls >= pollsBeforeCtrlC; });
    CommandEngine engine(card, clock, nullptr, person, run);
    EngineParts parts = engine.Parts();
    CliOutcome outcome = RunDeviceJob(job, parts, person);
    EXPECT_FALSE(card.SocketPowered()) << "the socket was left on";
    return outcome;
  }

  SimChip* Insert(unsigned socket, const char* type) {
    SimChip* chip = card.Insert(socket, type);
    EXPECT_NE(chip, nullptr);
    return chip;
  }
};

// A byte depends on its address alone, not on size, so a short pattern can stand for the start of
// a long one. The values wrap at 256: address 0x10 gives 16 * 7 + 3 = 0x73, and address 0x24 gives
// 0xFF, the same as an erased cell.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t a = 0; a < size; ++a) bytes[a] = static_cast<uint8_t>(a * 7 + 3);
  return bytes;
}

TEST_F(DeviceRunTest, AProgrammedPartVerifiesAndTellsThePulsesItNeeded) {
  Insert(1, "2764");
  const std::vector<uint8_t> image = Pattern(0x2000);
  DeviceJob program = Job(CliCommand::Program, T2764, image);
  const CliOutcome done = Run(program);
  EXPECT_EQ(done.Verdict, CliVerdict::Done) << done.Message;
  EXPECT_EQ(ExitStatusOf(done.Verdict), 0);
  ASSERT_TRUE(done.Pulses.has_value());
  // Only the order least, mean, most and a minimum of one pulse are fixed, not exact counts.
  EXPECT_GT(done.Pulses->Bytes, 0u);
  EXPECT_GE(done.Pulses->Least, 1u);
  EXPECT_LE(done.Pulses->Least, done.Pulses->Most);
  EXPECT_GE(done.Pulses->Mean, done.Pulses->Least);
  EXPECT_LE(done.Pulses->Mean, done.Pulses->Most);
  EXPECT_EQ(card.Chip(1)->Cells(), image);

  // The chip is still in its socket with the bytes just programmed, so this verify reads the first
  // job's result.
  DeviceJob verify = Job(CliCommand::Verify, T2764, image);
  const CliOutcome same = Run(verify);
  EXPECT_EQ(same.Verdict, CliVerdict::Done) << same.Message;
  EXPECT_EQ(same.Message, "verify: Verify OK");
  EXPECT_EQ(same.DifferenceCount, 0u);
}

TEST_F(DeviceRunTest, AVerifyThatDiffersCountsAndShowsTheFirstDifferences) {
  SimChip* chip = Insert(1, "2764");
  std::vector<uint8_t> image = Pattern(0x2000);
  // Cells gives access to the chip's own memory, so the contents are set without programming
  // through the card.
  chip->Cells() = image;
  chip->Cells()[0x10] = 0x00;  // expected 0x73: bits would have to go back to 1
  chip->Cells()[0x20] = 0xFF;  // expected 0xE3: programming can still get there
  DeviceJob verify = Job(CliCommand::Verify, T2764, image);
  const CliOutcome o = Run(verify);
  EXPECT_EQ(o.Verdict, CliVerdict::DeviceFailed);
  EXPECT_EQ(ExitStatusOf(o.Verdict), 1);
  EXPECT_EQ(o.DifferenceCount, 2u);
  ASSERT_EQ(o.Differences.size(), 2u);
  EXPECT_EQ(o.Differences[0].Address, 0x10);
  EXPECT_EQ(o.Differences[0].Device, 0x00);
  EXPECT_EQ(o.Differences[0].Expected, image[0x10]);
  EXPECT_TRUE(o.Differences[0].NeedsErase());
  EXPECT_EQ(o.Differences[1].Address, 0x20);
  EXPECT_FALSE(o.Differences[1].NeedsErase());
  const std::string text = OutcomeText(o);
  EXPECT_THAT(text, HasSubstr("verify: Fehlerhafte Bytes: 2"));
  // The columns are address, device byte and expected byte, followed by the hint for a difference
  // that programming cannot cure.
  EXPECT_THAT(text, HasSubstr("000010   00      73        needs an erase"));
}

TEST_F(DeviceRunTest, ACellThatNeverProgramsFailsAtItsAddress) {
  SimChip* chip = Insert(1, "2764");
  // The pattern wants 0x73 at this address, so the dead cell has bits to clear and cannot pass by
  // chance.
  chip->Faults.DeadCells = {0x10};
  DeviceJob program = Job(CliCommand::Program, T2764, Pattern(0x2000));
  const CliOutcome o = Run(program);
  EXPECT_EQ(o.Verdict, CliVerdict::DeviceFailed);
  EXPECT_EQ(o.Message, "program: Fehlerhafte Programmierung at 000010");
  // Cells before it took their bytes.
  EXPECT_EQ(chip->Cells()[0x0F], Pattern(0x10)[0x0F]);
}

TEST_F(DeviceRunTest, ANotBlankPartFailsTheBlankTestAndAutoStopsBeforeProgramming) {
  SimChip* chip = Insert(1, "2764");
  chip->Cells()[0x1234] = 0x00;
  DeviceJob blank = Job(CliCommand::Blank, T2764);
  const CliOutcome o = Run(blank);
  EXPECT_EQ(o.Verdict, CliVerdict::DeviceFailed);
  EXPECT_EQ(o.Message, "blank: Nicht gelöscht: 1 Bytes");
  // BlankFirst keeps its default here, unlike in the gang and Ctrl-C tests, so the blank test runs
  // ahead of programming and meets the cell at 0x1234.
  DeviceJob program = Job(CliCommand::Program, T2764, Pattern(0x2000));
  EXPECT_EQ(Run(program).Verdict, CliVerdict::DeviceFailed);
  // The pattern's first byte is 0x03, so 0xFF here means that not even the first address was
  // programmed.
  EXPECT_EQ(chip->Cells()[0], 0xFF) << "programmed although not blank";
}

TEST_F(DeviceRunTest, HardwareThatDoesNotFitEndsWithStatus3) {
  const struct {
    const char* note;
    SimAdapter adapter;
    bool present;
    Target target;
    const char* says;
  } rows[] = {
      {"no card", SimAdapter::Eprom, false, T2764, "no card"},
      {"no adapter", SimAdapter::None, true, T2764, "no socket adapter"},
      {"an 8748 in the EPROM socket", SimAdapter::Eprom, true, Target{3, Row8748, 3, 1},
       "the 8748 needs the 8748-Sockel, not the 8 Bit-EPROM"},
  };
  for (const auto& row : rows) {
    // Both settings are made anew for each row, because the card is shared: the second row has to
    // bring back the card that the first one took away.
    card.FitAdapter(row.adapter);
    card.SetPresent(row.present);
    DeviceJob blank = Job(CliCommand::Blank, row.target);
    const CliOutcome o = Run(blank);
    EXPECT_EQ(o.Verdict, CliVerdict::Hardware) << row.note << ": " << o.Message;
    EXPECT_EQ(ExitStatusOf(o.Verdict), 3) << row.note;
    EXPECT_THAT(o.Message, HasSubstr(row.says)) << row.note;
  }
}

TEST_F(DeviceRunTest, ReadWritesTheDeviceIntoAHexFileThatReadsBack) {
  SimChip* chip = Insert(1, "2764");
  chip->Cells() = Pattern(0x2000);
  testing::TempFolder folder;
  DeviceJob read = Job(CliCommand::Read, T2764);
  read.File = (folder.Path / "out.s28").string();
  read.Format = FormatExormax;
  read.Start = 0x100;
  read.End = 0x1FF;
  // Device addresses 0x100 to 0x1FF go to file addresses 0x4000 to 0x40FF: the offset replaces the
  // start address and is not added to it.
  read.Offset = 0x4000;
  const CliOutcome o = Run(read);
  ASSERT_EQ(o.Verdict, CliVerdict::Done) << o.Message;
  std::ifstream in(read.File);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::vector<int64_t> addresses;
  std::vector<uint8_t> bytes;
  const HexTextResult r =
      ReadHexText(text, FormatExormax, [&](int64_t a, const uint8_t* d, uint16_t n) {
        for (uint16_t i = 0; i < n; ++i) {
          addresses.push_back(a + i);
          bytes.push_back(d[i]);
        }
        return true;
      });
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(bytes.size(), 0x100u);
  EXPECT_EQ(addresses.front(), 0x4000);  // the device's first byte at the offset
  for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], chip->Cells()[0x100 + i]) << i;
}

TEST_F(DeviceRunTest, TheGangAdapterTellsEverySocket) {
  card.FitAdapter(SimAdapter::Gang);
  for (unsigned s = 1; s <= 8; ++s) {
    if (s != 3) Insert(s, "2764");  // socket 3 stays empty
  }
  // The pattern's byte at 0x40 is 0xC3, so this socket must fail there while the others can go on.
  card.Chip(6)->Faults.DeadCells = {0x40};
  DeviceJob program = Job(CliCommand::Program, T2764, Pattern(0x2000));
  program.BlankFirst = false;
  const CliOutcome o = Run(program);
  ASSERT_TRUE(o.Sockets.has_value());
  for (unsigned s = 1; s <= 8; ++s) {
    // Sockets are numbered from 1 but stored from 0, so socket 6 is entry 5 here and in the JSON
    // array below.
    const SocketLine& line = (*o.Sockets)[s - 1];
    const SocketLine::State expected = s == 3   ? SocketLine::State::Empty
                                       : s == 6 ? SocketLine::State::Failed
                                                : SocketLine::State::Ok;
    EXPECT_EQ(line.Is, expected) << "socket " << s;
  }
  EXPECT_EQ((*o.Sockets)[5].Address, 0x40);
  EXPECT_EQ(o.Verdict, CliVerdict::DeviceFailed);
  const std::string text = OutcomeText(o);
  // The two are the empty socket 3 and the failed socket 6; six good sockets do not save the
  // verdict.
  EXPECT_EQ(o.Message, "program: 2 of 8 sockets failed or are empty");
  EXPECT_THAT(text, HasSubstr("socket 3: empty"));
  EXPECT_THAT(text, HasSubstr("socket 5: OK"));
  EXPECT_THAT(text, HasSubstr("socket 6: failed at 000040"));
  const nlohmann::json j = nlohmann::json::parse(OutcomeJson(program, o));
  EXPECT_EQ(j["sockets"][5]["state"], "failed");
  EXPECT_EQ(j["sockets"][5]["address"], "000040");
  EXPECT_EQ(j["sockets"][2]["state"], "empty");
}

TEST_F(DeviceRunTest, CtrlCStopsProgrammingAfterTheByteWithTheSocketOff) {
  SimChip* chip = Insert(1, "2764");
  // The first 99 polls answer no; the hundredth and later ones answer yes.
  pollsBeforeCtrlC = 100;
  DeviceJob program = Job(CliCommand::Program, T2764, Pattern(0x2000));
  program.BlankFirst = false;
  const CliOutcome o = Run(program);
  EXPECT_EQ(o.Verdict, CliVerdict::Interrupted) << o.Message;
  EXPECT_EQ(ExitStatusOf(o.Verdict), 130);
  // Programming stopped somewhere after the poll, every byte before it whole.
  size_t programmed = 0;
  // Stops at the first cell that differs from the pattern, which gives the length of the part that
  // was programmed whole.
  while (programmed < 0x2000 && chip->Cells()[programmed] == Pattern(0x2000)[programmed]) {
    ++programmed;
  }
  EXPECT_GE(programmed, 99u);
  EXPECT_LT(programmed, 0x2000u);
  // Starts one past the first differing cell, which is itself not checked; the cells after it must
  // still be erased.
  for (size_t a = programmed + 1; a < 0x2000; ++a) ASSERT_EQ(chip->Cells()[a], 0xFF) << a;
}

TEST_F(DeviceRunTest, TheJsonObjectCarriesTheResult) {
  SimChip* chip = Insert(1, "2764");
  std::vector<uint8_t> image = Pattern(0x2000);
  chip->Cells() = image;
  chip->Cells()[0x10] = 0x00;
  DeviceJob verify = Job(CliCommand::Verify, T2764, image);
  verify.Format = FormatIntellec8;
  const CliOutcome o = Run(verify);
  const nlohmann::json j = nlohmann::json::parse(OutcomeJson(verify, o));
  EXPECT_EQ(j["operation"], "verify");
  EXPECT_EQ(j["device"], "2764");
  EXPECT_EQ(j["mode"], "Fast 25/3");
  EXPECT_EQ(j["vpp"], "12.5");
  // Addresses are strings of six upper-case hex digits, while the exit status and the difference
  // count are numbers.
  EXPECT_EQ(j["range"]["start"], "000000");
  EXPECT_EQ(j["range"]["end"], "001FFF");
  EXPECT_EQ(j["width"], "byte");
  EXPECT_EQ(j["format"], "intel");
  EXPECT_EQ(j["result"], "failed");
  EXPECT_EQ(j["exit"], 1);
  EXPECT_EQ(j["differences"]["count"], 1);
  EXPECT_EQ(j["differences"]["first"][0]["address"], "000010");
  EXPECT_EQ(j["differences"]["first"][0]["device"], "00");
  EXPECT_EQ(j["differences"]["first"][0]["needs_erase"], true);
  // j is const, and on a const object the library's operator[] requires the key to exist, so both
  // keys must be written with null when a job has no such result.
  EXPECT_TRUE(j["sockets"].is_null());
  EXPECT_TRUE(j["pulses"].is_null());
}

}  // namespace
}  // namespace viradav
