// The command line drives the card exactly as the full-screen program does: for each
// command and each socket adapter, the whole port trace of viradav COMMAND (start-up
// detection included) equals the trace of a full-screen session that starts, loads the
// same file, runs the same command from the EPROM menu on the same range and width,
// answers its questions with yes, and quits. And both leave the part the same.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_engine.h"
#include "cli/device_run.h"
#include "cli/full_screen_session.h"
#include "core/run_values.h"
#include "platform/files/text_sink.h"

namespace viradav {
namespace {

using testing::FullScreenSession;

constexpr uint8_t Row2764 = 3, Row8748 = 10, Row8751 = 12, Row28C64 = 17;

// Bytes of the file: a pattern with erased bytes in it, so that programming skips some.
std::string FileBytes(size_t size, uint8_t erased) {
  std::string bytes(size, static_cast<char>(erased));
  for (size_t a = 0; a < size; ++a) {
    if (a % 5 != 4) bytes[a] = static_cast<char>((a * 37 + 11) & 0xFF);
  }
  return bytes;
}

struct ParityCase {
  const char* note;
  Target target;
  SimAdapter adapter;
  unsigned sockets;  // parts inserted (8 for the gang adapter)
  CliCommand command;
  bool blankFirst;        // program: Auto (true) or Program
  int32_t start, end;     // the device range
  uint8_t width;          // 1 BYTE, 2 WORD odd, 3 WORD even
  bool programmed;        // the parts hold the file before the command
  std::string rangeKeys;  // the keys of the " EPROM-Aktion " dialog, "" for none
  std::string afterKeys;  // the keys after "Fertig zum ...?", one for each wait for a key
};

int MenuItem(const ParityCase& c) {
  switch (c.command) {
    case CliCommand::Program:
      return c.blankFirst ? 1 : 3;
    case CliCommand::Blank:
      return 2;
    case CliCommand::Verify:
      return 4;
    case CliCommand::Read:
      return 5;
    case CliCommand::Erase:
      return 6;
    case CliCommand::Protect:
      return 7;
    case CliCommand::Devices:
      break;
  }
  return 0;
}

bool LoadsFile(CliCommand command) {
  return command == CliCommand::Program || command == CliCommand::Verify;
}

// Whole device of 2764 and its first 256 bytes; the dialog's fields: start, end, the
// width chooser (EPROMs), the buffer start.
const std::string Eprom = "\r\r\r\r";
const std::string EpromPart = "0\r FF\r\r\r";
const std::string Other = "\r\r\r";
// The first 256 device addresses onto the odd bytes of the file from buffer address 0.
const std::string EpromOdd = "0\r FF\rv\r\r";

const ParityCase Cases[] = {
    {"8-bit socket, auto",
     {1, Row2764, 1, 1},
     SimAdapter::Eprom,
     1,
     CliCommand::Program,
     true,
     0,
     0x1FFF,
     1,
     false,
     Eprom,
     ""},
    {"8-bit socket, program a part of it",
     {1, Row2764, 1, 1},
     SimAdapter::Eprom,
     1,
     CliCommand::Program,
     false,
     0,
     0xFF,
     1,
     false,
     EpromPart,
     ""},
    {"8-bit socket, verify",
     {1, Row2764, 1, 1},
     SimAdapter::Eprom,
     1,
     CliCommand::Verify,
     true,
     0,
     0x1FFF,
     1,
     true,
     Eprom,
     " "},
    {"8-bit socket, read",
     {1, Row2764, 1, 1},
     SimAdapter::Eprom,
     1,
     CliCommand::Read,
     true,
     0,
     0x1FFF,
     1,
     true,
     Eprom,
     ""},
    {"8-bit socket, blank",
     {1, Row2764, 1, 1},
     SimAdapter::Eprom,
     1,
     CliCommand::Blank,
     true,
     0,
     0x1FFF,
     1,
     false,
     "",
     " "},
    {"8-bit socket, EEPROM erase",
     {2, Row28C64, 1, 1},
     SimAdapter::Eprom,
     1,
     CliCommand::Erase,
     true,
     0,
     0x1FFF,
     1,
     true,
     "",
     " "},
    // The gang sockets' status waits for a key after the blank test and after the verify.
    {"gang, auto",
     {1, Row2764, 1, 1},
     SimAdapter::Gang,
     8,
     CliCommand::Program,
     true,
     0,
     0x1FFF,
     1,
     false,
     Eprom,
     "  "},
    {"gang, verify",
     {1, Row2764, 1, 1},
     SimAdapter::Gang,
     8,
     CliCommand::Verify,
     true,
     0,
     0x1FFF,
     1,
     true,
     Eprom,
     " "},
    {"gang, blank",
     {1, Row2764, 1, 1},
     SimAdapter::Gang,
     8,
     CliCommand::Blank,
     true,
     0,
     0x1FFF,
     1,
     false,
     "",
     "  "},
    {"8-bit socket, program WORD odd",
     {1, Row2764, 1, 1},
     SimAdapter::Eprom,
     1,
     CliCommand::Program,
     false,
     0,
     0xFF,
     2,
     false,
     EpromOdd,
     ""},
    {"8748 socket, auto",
     {3, Row8748, 3, 1},
     SimAdapter::Socket8748,
     1,
     CliCommand::Program,
     true,
     0,
     0x3FF,
     1,
     false,
     Other,
     ""},
    {"8748 socket, read",
     {3, Row8748, 3, 1},
     SimAdapter::Socket8748,
     1,
     CliCommand::Read,
     true,
     0,
     0x3FF,
     1,
     true,
     Other,
     ""},
    {"8751 socket, auto",
     {3, Row8751, 2, 1},
     SimAdapter::Socket8751,
     1,
     CliCommand::Program,
     true,
     0,
     0xFFF,
     1,
     false,
     Other,
     ""},
    {"8751 socket, verify",
     {3, Row8751, 2, 1},
     SimAdapter::Socket8751,
     1,
     CliCommand::Verify,
     true,
     0,
     0xFFF,
     1,
     true,
     Other,
     " "},
    {"8751 socket, protect",
     {3, Row8751, 2, 1},
     SimAdapter::Socket8751,
     1,
     CliCommand::Protect,
     true,
     0,
     0xFFF,
     1,
     false,
     "",
     " "},
};

void PrintTo(const ParityCase& c, std::ostream* os) { *os << c.note; }

// Every socket's cells and lock bits, one after the other.
std::vector<uint8_t> Parts(const SimCard& card, unsigned sockets) {
  std::vector<uint8_t> all;
  for (unsigned s = 1; s <= sockets; ++s) {
    const SimChip* chip = card.Chip(s);
    all.insert(all.end(), chip->Cells().begin(), chip->Cells().end());
    all.push_back(chip->LockBits());
  }
  return all;
}

struct Bench {
  const ParityCase& c;
  std::string file;

  explicit Bench(const ParityCase& parity) : c(parity) {
    const DeviceEntry& device = *FindDevice(c.target.DeviceIndex);
    file = FileBytes(static_cast<size_t>(device.DevicePages) * 256, device.ErasedValue);
  }

  void SetUp(SimCard& card) const {
    card.FitAdapter(c.adapter);
    const std::string type = testing::Trimmed(std::string(FindDevice(c.target.DeviceIndex)->Name));
    for (unsigned s = 1; s <= c.sockets; ++s) {
      SimChip* chip = card.Insert(s, type);
      ASSERT_NE(chip, nullptr) << type;
      if (c.programmed) {
        for (size_t a = 0; a < chip->Cells().size() && a < file.size(); ++a) {
          chip->Cells()[a] = static_cast<uint8_t>(file[a]);
        }
      }
    }
  }

  std::vector<std::string> FullScreen(std::vector<uint8_t>* cells,
                                      std::vector<std::string>* boxes) {
    FullScreenSession s(c.target);
    SetUp(s.card);
    s.dos.AddFile("C:\\DATA.BIN", file);
    if (LoadsFile(c.command)) s.Load();
    s.Choose(MenuItem(c));
    // In the dialog's keys, Down stands as "v" (it moves the width chooser).
    for (char key : c.rangeKeys + "J") {
      if (key == 'v') {
        s.keyboard.PressExt(testing::ScanDown);
      } else {
        s.keyboard.Type(std::string(1, key));
      }
    }
    // Each key after the command answers a wait of its own.
    for (char key : c.afterKeys) {
      s.keyboard.NextStage();
      s.keyboard.Type(std::string(1, key));
    }
    s.Quit(c.command == CliCommand::Read);
    std::vector<std::string> lines = s.Run();
    *cells = Parts(s.card, c.sockets);
    *boxes = s.boxes;
    return lines;
  }

  std::vector<std::string> CommandLine(std::vector<uint8_t>* cells, CliOutcome* outcome) {
    VirtualClock clock;
    SimCard card{clock};
    SetUp(card);
    PortTraceMemory trace(card);
    RunValues run;
    StringSink err;
    CliOperator person(run, err, false, clock, [] { return false; });
    CommandEngine engine(trace, clock, &trace, person, run);
    DeviceJob job;
    job.Command = c.command;
    job.Chosen = c.target;
    job.Start = c.start;
    job.End = c.end;
    job.Width = c.width;
    job.BlankFirst = c.blankFirst;
    job.Format = 1;
    job.File = "data.bin";
    std::string error;
    EXPECT_TRUE(
        DecodeImage(file, false, FindDevice(c.target.DeviceIndex)->ErasedValue, job, error));
    EngineParts parts = engine.Parts();
    if (c.command == CliCommand::Read) job.File = "/dev/null";
    *outcome = RunDeviceJob(job, parts, person);
    *cells = Parts(card, c.sockets);
    return trace.Lines;
  }
};

struct TraceParity : ::testing::TestWithParam<ParityCase> {};

TEST_P(TraceParity, TheCommandLineWritesTheFullScreenSessionsPortTrace) {
  Bench bench(GetParam());
  std::vector<uint8_t> screenCells, cliCells;
  std::vector<std::string> boxes;
  CliOutcome outcome;
  const std::vector<std::string> screenTrace = bench.FullScreen(&screenCells, &boxes);
  const std::vector<std::string> cliTrace = bench.CommandLine(&cliCells, &outcome);
  std::string shown;
  for (const std::string& b : boxes) shown += "\n  " + b;
  EXPECT_EQ(outcome.Verdict, CliVerdict::Done)
      << outcome.Message << "; the session showed:" << shown;
  ASSERT_GT(screenTrace.size(), 20u);
  // The first line that differs, rather than two traces of 100 000 lines.
  const size_t n = std::min(screenTrace.size(), cliTrace.size());
  size_t first = 0;
  while (first < n && screenTrace[first] == cliTrace[first]) ++first;
  EXPECT_EQ(first, screenTrace.size())
      << "the traces part at line " << first + 1 << ": session "
      << (first < screenTrace.size() ? screenTrace[first] : "(end)") << ", command line "
      << (first < cliTrace.size() ? cliTrace[first] : "(end)") << "; the session showed:" << shown;
  EXPECT_EQ(cliTrace.size(), screenTrace.size());
  EXPECT_TRUE(screenCells == cliCells) << "the parts differ afterwards";
  if (GetParam().command == CliCommand::Protect) {
    EXPECT_EQ(cliCells.back(), 3) << "lock bits";
  }
}

INSTANTIATE_TEST_SUITE_P(CommandsAndAdapters, TraceParity, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<ParityCase>& param) {
                           std::string n;
                           for (const char* s = param.param.note; *s; ++s) {
                             if (std::isalnum(static_cast<unsigned char>(*s))) n += *s;
                           }
                           return n;
                         });

}  // namespace
}  // namespace viradav
