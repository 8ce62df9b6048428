// The device commands run on the engine without the screen: a ScriptedOperator answers
// and writes down what was asked, the range comes as values, and the result comes back
// as a DeviceResult. The same command run from the full-screen program, its dialogs
// answered with keys, must write the same port sequence.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/settings.h"
#include "core/messages.h"
#include "core/scripted_operator.h"
#include "core/text.h"
#include "platform/card/port_trace.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"
#include "programmer/detection.h"
#include "programmer/device_ops.h"
#include "programmer/programming.h"
#include "sim/sim_card.h"
#include "support/buffer_bytes.h"
#include "support/settings_file.h"

namespace viradav {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Lines = std::vector<std::string>;

// Catalogue rows used here, with a Target each takes.
struct Part {
  uint8_t Kind, Device, Vpp, Mode;
  const char* SimName;
  SimAdapter Adapter;
  int32_t Size;
};
constexpr Part P2764{1, 3, 1, 1, "2764", SimAdapter::Eprom, 0x2000};
constexpr Part P28C64{2, 17, 1, 1, "28C64", SimAdapter::Eprom, 0x2000};
constexpr Part P2716Gang{1, 1, 5, 1, "2716", SimAdapter::Gang, 0x800};
constexpr Part P8748{3, 10, 3, 1, "8748", SimAdapter::Socket8748, 0x400};
constexpr Part P8751{3, 12, 2, 1, "8751", SimAdapter::Socket8751, 0x1000};

uint8_t Pattern(int32_t a) {
  const uint8_t v = static_cast<uint8_t>(a * 37 + (a >> 8) * 11 + 0x15);
  return v == 0xFF ? uint8_t{0x5A} : v;
}

// The keys of a full-screen run, each read when a box or dialog waits for it: none of
// them is pressed while the work runs, so none stops it.
class PatientKeyboard : public ScriptedKeyboard {
 public:
  bool KeyPressed() override { return false; }
};

// One whole program on headless backends and a simulated card behind a port trace, with
// a second stack of the device modules beside the program's own that speaks through a
// ScriptedOperator. The buffer holds Pattern over the device's size.
struct Program {
  PcVideo screen;
  PatientKeyboard keyboard;
  RecordingSpeaker speaker;
  VirtualClock clock;
  DosMemory dos;
  SimCard sim{clock};
  PortTraceMemory trace{sim};
  std::unique_ptr<Application> app;
  std::unique_ptr<ScriptedOperator> person;
  std::unique_ptr<Detection> detect;
  std::unique_ptr<DeviceOps> ops;
  std::unique_ptr<Programming> prog;
  std::vector<SimChip*> chips;

  // sockets: how many chips (the gang adapter takes eight).
  void Start(const Part& p, unsigned sockets = 1) {
    dos.AddFile("C:\\VIRADAV.CFG", testing::SettingsFileBytes(
                                       testing::StartSettings(p.Kind, p.Device, p.Vpp, p.Mode)));
    sim.FitAdapter(p.Adapter);
    for (unsigned socket = 1; socket <= sockets; ++socket) {
      chips.push_back(sim.Insert(socket, p.SimName));
      ASSERT_NE(chips.back(), nullptr) << p.SimName;
    }
    app = std::make_unique<Application>(
        Platform{screen, keyboard, speaker, clock, dos, trace, clock, &trace});
    ASSERT_TRUE(app->StartUp());
    person = std::make_unique<ScriptedOperator>(app->Shared);
    detect = std::make_unique<Detection>(app->CardPort, *person, app->Store, app->Shared,
                                         app->Targets.Params);
    ops = std::make_unique<DeviceOps>(app->CardPort, *detect, app->Store, *person, app->Shared);
    prog = std::make_unique<Programming>(app->CardPort, *ops, *detect, app->Store, app->Shared,
                                         app->Targets.Params);
    BufferStore& store = app->Store;
    BufferDescriptor& b = store.CurrentBuffer;
    ASSERT_TRUE(testing::WritePattern(store, 0, p.Size - 1, Pattern));
    b.Start = 0;
    b.End = p.Size - 1;
    app->Shared.BufferLoaded = true;
    app->Shared.FillByte = FindDevice(p.Device)->ErasedValue;
  }
  // The program's own detection for a full-screen run, the engine's for an engine run;
  // the trace starts after it.
  void DetectWith(Detection& d) {
    d.StartupDetection();
    ASSERT_TRUE(d.CardPresent);
    trace.Lines.clear();
  }
  // Every chip holds Pattern (as a programmed device would).
  void Burn(int32_t size) {
    for (SimChip* chip : chips) {
      for (int32_t a = 0; a < size; ++a) chip->Cells()[static_cast<size_t>(a)] = Pattern(a);
    }
  }
};

ActionRange Whole(const Part& p) { return {0, p.Size - 1, 0, 1}; }

// The keys of the " EPROM-Aktion " dialog taking what it proposes: the two address
// fields, the width chooser (EPROMs only) and the buffer start.
std::string AcceptRange(const Part& p) { return p.Kind == 1 ? "\r\r\r\r" : "\r\r\r"; }

// --- The full-screen run and the engine run write the same port sequence ---

struct ParityCase {
  const char* what;
  Part part;
  unsigned sockets;
  bool burnt;        // the chips hold the buffer's data before the command
  std::string keys;  // the full-screen run's answers, dialogs included
  std::function<void(Application&)> screen;
  std::function<DeviceResult(Program&)> engine;
  DeviceOutcome outcome;
};

TEST(DeviceEngineParity, AnEngineRunWritesWhatTheFullScreenRunWrites) {
  const ParityCase cases[] = {
      {"blank test, 8-bit socket", P2764, 1, false, "j ",
       [](Application& a) { a.DeviceCommands.BlanktestCommand(); },
       [](Program& e) { return e.ops->BlanktestCommand(); }, DeviceOutcome::Passed},
      {"verify, 8-bit socket", P2764, 1, true, AcceptRange(P2764) + "j ",
       [](Application& a) { a.DeviceCommands.VerifyCommand(); },
       [](Program& e) { return e.ops->VerifyCommand(Whole(P2764)); }, DeviceOutcome::Passed},
      {"read, 8-bit socket", P2764, 1, true, "j" + AcceptRange(P2764) + "j",
       [](Application& a) { a.DeviceCommands.ReadDevice(); },
       [](Program& e) { return e.ops->ReadDevice(Whole(P2764), ReadInto::Overwrite); },
       DeviceOutcome::Passed},
      {"program, 8-bit socket", P2764, 1, false, AcceptRange(P2764) + "j",
       [](Application& a) { a.ProgramCommands.ProgramCommand(); },
       [](Program& e) { return e.prog->ProgramCommand(Whole(P2764)); }, DeviceOutcome::Passed},
      {"auto, 8-bit socket", P2764, 1, false, AcceptRange(P2764) + "j",
       [](Application& a) { a.ProgramCommands.AutoProgram(); },
       [](Program& e) { return e.prog->AutoProgram(Whole(P2764)); }, DeviceOutcome::Passed},
      {"clear, EEPROM", P28C64, 1, true, "j",
       [](Application& a) { a.ProgramCommands.ClearEeprom(); },
       [](Program& e) { return e.prog->ClearEeprom(); }, DeviceOutcome::Passed},
      // The gang adapter shows its sockets after the blank test and after the verify.
      {"auto, gang adapter", P2716Gang, 8, false, AcceptRange(P2716Gang) + "j  ",
       [](Application& a) { a.ProgramCommands.AutoProgram(); },
       [](Program& e) { return e.prog->AutoProgram(Whole(P2716Gang)); }, DeviceOutcome::Passed},
      {"program, 8748 socket", P8748, 1, false, AcceptRange(P8748) + "j",
       [](Application& a) { a.ProgramCommands.ProgramCommand(); },
       [](Program& e) { return e.prog->ProgramCommand(Whole(P8748)); }, DeviceOutcome::Passed},
      {"program, 8751 socket", P8751, 1, false, AcceptRange(P8751) + "j",
       [](Application& a) { a.ProgramCommands.ProgramCommand(); },
       [](Program& e) { return e.prog->ProgramCommand(Whole(P8751)); }, DeviceOutcome::Passed},
      {"security, 8751 socket", P8751, 1, true, "j ",
       [](Application& a) { a.ProgramCommands.SetSecurity(); },
       [](Program& e) { return e.prog->SetSecurity(); }, DeviceOutcome::Passed},
  };
  for (const ParityCase& c : cases) {
    SCOPED_TRACE(c.what);
    Program face;
    face.Start(c.part, c.sockets);
    if (c.burnt) face.Burn(c.part.Size);
    face.DetectWith(face.app->Detect);
    face.keyboard.Type(c.keys);
    c.screen(*face.app);
    EXPECT_EQ(face.keyboard.Pending(), 0u) << "keys left unread";
    EXPECT_EQ(face.keyboard.ReadsPastEnd, 0u) << "the run asked for more keys";

    Program engine;
    engine.Start(c.part, c.sockets);
    if (c.burnt) engine.Burn(c.part.Size);
    engine.DetectWith(*engine.detect);
    engine.person->WhenEmpty = ScriptedAnswer::Yes;
    const DeviceResult result = c.engine(engine);
    EXPECT_EQ(result.Outcome, c.outcome);
    for (const std::string& call : engine.person->Calls) {
      EXPECT_NE(call.rfind("range", 0), 0u) << "the range was given, not asked";
    }

    ASSERT_FALSE(face.trace.Lines.empty());
    EXPECT_THAT(engine.trace.Lines, ElementsAreArray(face.trace.Lines));
    EXPECT_FALSE(face.sim.SocketPowered());
    EXPECT_FALSE(engine.sim.SocketPowered());
    EXPECT_EQ(engine.sim.ViolationText(), "");
  }
}

// --- Each command through the ScriptedOperator: what was asked, and what it found ---

struct EngineTest : ::testing::Test {
  Program p;
  void Start(const Part& part, unsigned sockets = 1) {
    p.Start(part, sockets);
    p.DetectWith(*p.detect);
  }
  ScriptedOperator& Person() { return *p.person; }
};

TEST_F(EngineTest, VerifyCountsEveryMismatchAndKeepsTheFirstOnes) {
  Start(P2764);
  p.Burn(P2764.Size);
  // 20 bytes differ: the first 16 are kept with their values, all are counted.
  for (int32_t a = 0x100; a < 0x100 + 20; ++a) p.chips[0]->Cells()[static_cast<size_t>(a)] = 0x00;
  Person().WhenEmpty = ScriptedAnswer::Yes;
  const DeviceResult r = p.ops->VerifyCommand(ActionRange{0x80, 0x1FFF, 0x80, 1});
  EXPECT_EQ(r.Outcome, DeviceOutcome::Failed);
  EXPECT_EQ(r.Failures, 20u);
  EXPECT_EQ(r.Error, ErrorBadBytes);
  ASSERT_EQ(r.Mismatches.size(), MismatchesKept);
  EXPECT_EQ(r.Mismatches[0], (Mismatch{0x100, 0x00, Pattern(0x100)}));
  EXPECT_EQ(r.Mismatches[15], (Mismatch{0x10F, 0x00, Pattern(0x10F)}));
  EXPECT_EQ(r.LastAddress, 0x1FFF);
  EXPECT_FALSE(r.Gang);
  const Lines& calls = Person().Calls;
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[0], "confirm 16 Vergleichen");
  EXPECT_EQ(calls[1], "progress Verify");
  // Each mismatch: the beep, the line, the question.
  EXPECT_EQ(calls[2], "beep");
  EXPECT_EQ(calls[3], "mismatch 000100 00 " + HexByte(Pattern(0x100)));
  EXPECT_EQ(calls[4], "confirm 17");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "confirm 17"), 20);
  EXPECT_THAT(Lines(calls.end() - 3, calls.end()),
              ElementsAre("progress end", "beep", "error 30 20"));
  EXPECT_EQ(Person().LastProgress, 0x1FFF);
}

TEST_F(EngineTest, ANoToTheMismatchQuestionStopsTheVerifyThere) {
  Start(P2764);
  p.Burn(P2764.Size);
  p.chips[0]->Cells()[0x40] = 0x00;
  Person().Answer({ScriptedAnswer::Yes, ScriptedAnswer::No});
  const DeviceResult r = p.ops->VerifyCommand(Whole(P2764));
  EXPECT_EQ(r.Outcome, DeviceOutcome::Stopped);
  EXPECT_EQ(r.Failures, 1u);
  EXPECT_EQ(r.LastAddress, 0x40);
  EXPECT_THAT(Person().Calls, ElementsAre("confirm 16 Vergleichen", "progress Verify", "beep",
                                          "mismatch 000040 00 " + HexByte(Pattern(0x40)),
                                          "confirm 17", "progress end", "error 30 1"));
  EXPECT_FALSE(p.sim.SocketPowered());
}

TEST_F(EngineTest, ProgrammingReportsThePulsesEachByteNeeded) {
  Start(P2764);
  Person().WhenEmpty = ScriptedAnswer::Yes;
  const DeviceResult r = p.prog->ProgramCommand(Whole(P2764));
  EXPECT_EQ(r.Outcome, DeviceOutcome::Passed);
  EXPECT_EQ(r.Error, 0);
  EXPECT_EQ(r.Failures, 0u);
  EXPECT_THAT(Person().Calls,
              ElementsAre("confirm 16 Programmieren", "progress Program", "progress end",
                          "progress Verify", "progress end", "beep"));
  // Every byte of the pattern differs from the erased value, so every one was pulsed,
  // and an adaptive algorithm gives each between one pulse and its limit.
  EXPECT_EQ(r.Pulses.Bytes, static_cast<uint32_t>(P2764.Size));
  EXPECT_GE(r.Pulses.Least, 1);
  EXPECT_LE(r.Pulses.Most, p.app->Targets.Params.MaxPulses);
  EXPECT_LE(r.Pulses.Least, r.Pulses.Most);
  EXPECT_GE(r.Pulses.Mean(), r.Pulses.Least);
  EXPECT_LE(r.Pulses.Mean(), r.Pulses.Most);
  for (int32_t a = 0; a < P2764.Size; ++a) {
    ASSERT_EQ(p.chips[0]->Cells()[static_cast<size_t>(a)], Pattern(a)) << a;
  }
}

TEST_F(EngineTest, AStopAsksAfterTheCurrentByteAndEndsWithError31) {
  Start(P2764);
  Person().WhenEmpty = ScriptedAnswer::Yes;
  Person().AbortAtPoll(5);  // asked after each byte: the fifth byte is the last
  const DeviceResult r = p.prog->ProgramCommand(Whole(P2764));
  EXPECT_EQ(r.Outcome, DeviceOutcome::Stopped);
  EXPECT_EQ(r.Error, ErrorAborted);
  EXPECT_EQ(r.LastAddress, 4);
  EXPECT_EQ(r.Pulses.Bytes, 5u);
  EXPECT_EQ(Person().Polls, 5u);
  EXPECT_THAT(Person().Calls, ElementsAre("confirm 16 Programmieren", "progress Program", "abort",
                                          "beep", "error 31", "progress end"));
  EXPECT_EQ(p.chips[0]->Cells()[4], Pattern(4));
  EXPECT_EQ(p.chips[0]->Cells()[5], 0xFF) << "no byte after the stop";
  EXPECT_FALSE(p.sim.SocketPowered());
}

TEST_F(EngineTest, TheBlankTestCountsTheBytesNotErased) {
  Start(P2764);
  for (size_t a : {0x10, 0x11, 0x1FFF}) p.chips[0]->Cells()[a] = 0x00;
  Person().WhenEmpty = ScriptedAnswer::Yes;
  const DeviceResult r = p.ops->BlanktestCommand();
  EXPECT_EQ(r.Outcome, DeviceOutcome::Failed);
  EXPECT_EQ(r.Failures, 3u);
  EXPECT_EQ(r.Error, ErrorNotBlank);
  EXPECT_EQ(r.LastAddress, 0x1FFF);
  EXPECT_THAT(Person().Calls, ElementsAre("confirm 16 Leertest", "progress Blanktest", "beep",
                                          "error 29 3 Bytes", "progress end"));
}

// The gang adapter's sockets: a socket whose chip was programmed drops out of the blank
// test, and Auto stops there.
TEST_F(EngineTest, TheGangSocketsComeBackWithTheResult) {
  Start(P2716Gang, 8);
  p.chips[2]->Cells()[0x7F0] = 0x00;
  Person().WhenEmpty = ScriptedAnswer::Yes;
  const DeviceResult r = p.prog->AutoProgram(Whole(P2716Gang));
  EXPECT_EQ(r.Outcome, DeviceOutcome::Failed);
  EXPECT_TRUE(r.Gang);
  SocketStates expected;
  expected.fill(true);
  expected[2] = false;
  EXPECT_EQ(r.Sockets, expected);
  EXPECT_THAT(Person().Calls, ElementsAre("confirm 16 Auto-Programm", "progress Blanktest",
                                          "sockets OK OK ? OK OK OK OK OK", "progress end"));
  for (SimChip* chip : p.chips) EXPECT_EQ(chip->Cells()[0], 0xFF) << "nothing was programmed";
}

TEST_F(EngineTest, ReadAppendsBehindTheDataOrReplacesIt) {
  Start(P8748);
  p.Burn(P8748.Size);
  // Append: the data stays, the device goes behind it.
  Person().WhenEmpty = ScriptedAnswer::Yes;
  DeviceResult r = p.ops->ReadDevice(ActionRange{0, 0xFF, P8748.Size, 1}, ReadInto::Append);
  EXPECT_EQ(r.Outcome, DeviceOutcome::Passed);
  EXPECT_EQ(r.LastAddress, 0xFF);
  const BufferDescriptor& b = p.app->Store.CurrentBuffer;
  EXPECT_EQ(b.Start, 0);
  EXPECT_EQ(b.End, P8748.Size + 0xFF);
  EXPECT_THAT(Person().Calls,
              ElementsAre("confirm 16 Lesen", "progress Read", "progress end", "beep"));
  // Overwrite: the buffer holds the device range alone.
  Person().Calls.clear();
  r = p.ops->ReadDevice(ActionRange{0x10, 0x1F, 0x100, 1}, ReadInto::Overwrite);
  EXPECT_EQ(r.Outcome, DeviceOutcome::Passed);
  EXPECT_EQ(b.Start, 0x100);
  EXPECT_EQ(b.End, 0x10F);
  // Asked: question 15 first, then the range.
  Person().Calls.clear();
  Person().Answer({ScriptedAnswer::No, ScriptedAnswer::Yes});
  Person().AcceptRange();
  r = p.ops->ReadDevice();
  EXPECT_EQ(r.Outcome, DeviceOutcome::Passed);
  EXPECT_THAT(Person().Calls,
              ElementsAre("confirm 15", "range DeviceRange 000000 0003FF 000110",
                          "confirm 16 Lesen", "progress Read", "progress end", "beep"));
}

// A range given as values is checked against the device and the buffer before the
// socket is touched; the full-screen dialog cannot produce these.
TEST_F(EngineTest, AGivenRangeOutsideTheDeviceIsRefused) {
  struct Case {
    const char* what;
    ActionRange range;
    uint8_t error;
  };
  const Case cases[] = {
      {"end before start", {0x100, 0xFF, 0, 1}, ErrorStartAboveEnd},
      {"end beyond the device", {0, 0x2000, 0, 1}, ErrorEpromSizeExceeded},
      {"negative start", {-1, 0x10, 0, 1}, ErrorEpromSizeExceeded},
      {"buffer start beyond 16 MB", {0, 0x10, 0x1000000, 1}, ErrorEpromSizeExceeded},
      {"no such width", {0, 0x10, 0, 4}, ErrorBadStartParameter},
  };
  Start(P2764);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Person().Calls.clear();
    p.trace.Lines.clear();
    Person().WhenEmpty = ScriptedAnswer::Yes;
    const DeviceResult r = p.prog->ProgramCommand(c.range);
    EXPECT_EQ(r.Outcome, DeviceOutcome::Declined);
    EXPECT_EQ(r.Error, c.error);
    EXPECT_THAT(Person().Calls, ElementsAre("error " + std::to_string(c.error)));
    EXPECT_FALSE(p.sim.SocketPowered());
    EXPECT_EQ(p.chips[0]->Cells()[0], 0xFF) << "nothing was programmed";
  }
}

// The gate asks for the target when none is usable; Device Select goes to the Operator.
TEST_F(EngineTest, TheGateOffersDeviceSelectThroughTheOperator) {
  Start(P2764);
  p.app->Shared.DeviceIndex = 0;  // no target
  Person().Answer(ScriptedAnswer::No);
  DeviceResult r = p.ops->VerifyCommand(Whole(P2764));
  EXPECT_EQ(r.Outcome, DeviceOutcome::Declined);
  EXPECT_THAT(Person().Calls, ElementsAre("confirm 4"));

  Person().Calls.clear();
  Person().OnChooseTarget = [this] { p.app->Shared.DeviceIndex = P2764.Device; };
  p.Burn(P2764.Size);
  Person().WhenEmpty = ScriptedAnswer::Yes;
  r = p.ops->VerifyCommand(Whole(P2764));
  EXPECT_EQ(r.Outcome, DeviceOutcome::Passed);
  // Then the adapter the chosen device needs is asked for, and found fitted.
  ASSERT_GE(Person().Calls.size(), 4u);
  EXPECT_THAT(Lines(Person().Calls.begin(), Person().Calls.begin() + 4),
              ElementsAre("confirm 4", "choose target", "confirm 11 8 Bit-EPROM   ",
                          "confirm 16 Vergleichen"));
}

// A read into an empty buffer far from address 0 writes the fill pages before its first
// byte before the socket is switched on: a swap file that fails there ends the read with
// error 3 and the socket never powered; the buffer stays empty.
TEST_F(EngineTest, AReadWhoseFillPagesCannotBeWrittenNeverStarts) {
  Start(P2764);
  p.Burn(P2764.Size);
  p.dos.FailCall(DosCall::Write, 2, DosFailMode::FromThenOn);  // the first empties the buffer
  Person().WhenEmpty = ScriptedAnswer::Yes;
  const DeviceResult r = p.ops->ReadDevice(ActionRange{0, 0xFF, 0x8000, 1}, ReadInto::Overwrite);
  p.dos.ClearFaults();
  EXPECT_EQ(r.Outcome, DeviceOutcome::BufferError);
  EXPECT_EQ(r.Error, ErrorSwapFile);
  EXPECT_THAT(Person().Calls, ElementsAre("confirm 16 Lesen", "error 3"));
  EXPECT_FALSE(p.app->Shared.BufferLoaded);
  EXPECT_FALSE(p.ops->BufferFromDevice);
}

}  // namespace
}  // namespace viradav
