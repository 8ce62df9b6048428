// Programming: golden traces of one byte of every algorithm (composed from the port
// layer's own sequences, whose traces are pinned write by write in module_port_test),
// and whole commands on the simulated card with the virtual clock: every algorithm on
// the adapters it serves, closing pulses, error 33, the AMD second pass, EEPROMs written
// in full, the gang adapter's bookkeeping, abort by key, Clear and Security. Every
// scenario ends with the socket switched off and an empty violation record.
#include "programmer/programming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/settings.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"
#include "platform/card/port_trace.h"
#include "programmer/detection.h"
#include "programmer/device_ops.h"
#include "sim/sim_card.h"
#include "support/buffer_bytes.h"
#include "support/screen_text.h"
#include "core/text.h"

namespace viradav {
namespace {

using Lines = std::vector<std::string>;
using testing::RowText;

// Catalogue rows used below.
constexpr uint8_t Row2716 = 1, Row2732 = 2, Row2764 = 3, Row27256 = 5, Row27512 = 6, Row8741 = 9,
                  Row8748 = 10, Row8749 = 11, Row8751 = 12, Row8752 = 13, Row2816 = 14, Row2864 = 15,
                  Row28C16 = 16, Row28C64 = 17, Row28C256 = 18;

constexpr uint8_t KindStandard = 1, KindFast15 = 2, KindFast25 = 3, KindQuick = 4, KindAmd = 6,
                  KindEeprom = 7, KindSecondPass = 8;

// The waits and reads of a trace: what an algorithm decides, without the port writes.
Lines Skeleton(const Lines& trace) {
  Lines out;
  for (const std::string& l : trace) {
    if (l[0] == 'P' || l[0] == 'M' || l.rfind("R 305", 0) == 0) out.push_back(l);
  }
  return out;
}

size_t CountOf(const Lines& trace, const std::string& line) {
  return static_cast<size_t>(std::count(trace.begin(), trace.end(), line));
}

// Line by line, naming the first line that differs.
void ExpectTrace(const Lines& actual, const Lines& expected) {
  const size_t common = std::min(actual.size(), expected.size());
  for (size_t i = 0; i < common; ++i) {
    if (actual[i] != expected[i]) {
      ADD_FAILURE() << "line " << i + 1 << ": got \"" << actual[i] << "\", expected \""
                    << expected[i] << "\"";
      return;
    }
  }
  EXPECT_EQ(actual.size(), expected.size()) << "traces agree for " << common << " lines";
}

// ======================================================================================
// Golden traces of one byte
// ======================================================================================

// Answers port-5 reads from a queue (then 0xFF); writes only go into the trace.
class AnsweringCard : public Ports {
 public:
  uint8_t In(uint16_t port) override {
    if (port != 0x305 || Answers.empty()) return 0xFF;
    const uint8_t v = Answers.front();
    Answers.pop_front();
    return v;
  }
  void Out(uint16_t, uint8_t) override {}
  std::deque<uint8_t> Answers;
};

// A card at 0x300 behind the trace recorder, with a target loaded from the catalogue.
struct ByteRig {
  RunValues Run;
  TargetParams Params;
  BufferDescriptor Buffer;
  VirtualClock Clock;
  PulseTimer Timer{Clock};
  AnsweringCard Card;
  PortTraceMemory Trace{Card};
  ModulePort Port{Trace, Timer, Run, Params};
  GangFlags Active{};
  GangCounts Fails{};
  ProgramAlgorithms Algorithms{Port, Run, Params, Active, Fails};

  ByteRig(uint8_t device, uint8_t mode, uint8_t vpp) {
    Run.MemoryKind = static_cast<uint8_t>(FindDevice(device)->Kind);
    Run.DeviceIndex = device;
    Run.ModeIndex = mode;
    Run.VppIndex = vpp;
    EXPECT_TRUE(LoadTarget(Run, Buffer, Params)) << "row " << int{device};
    Timer.SetObserver(&Trace);
    Active.fill(true);
  }
  void Answer(std::initializer_list<uint8_t> values) { Card.Answers.insert(Card.Answers.end(), values); }
  Lines Take() {
    Lines lines = std::move(Trace.Lines);
    Trace.Lines.clear();
    return lines;
  }
};

// What the byte should have been, told as port-layer calls on a second rig with the same
// target and the same answers: each call's trace is pinned in module_port_test.
struct Step {
  enum What { Program, Verify, Gang, GangCheck, Program8748, Program8751 } Op;
  uint16_t PulseWidth = 0;
};

Lines Expected(uint8_t device, uint8_t mode, uint8_t vpp, std::initializer_list<uint8_t> answers,
               uint32_t a, uint8_t b, std::initializer_list<Step> steps) {
  ByteRig ref(device, mode, vpp);
  ref.Answer(answers);
  for (const Step& s : steps) {
    ref.Params.PulseWidth = s.PulseWidth;
    switch (s.Op) {
      case Step::Program: ref.Port.ProgramByte(a, b); break;
      case Step::Verify: ref.Port.VerifyRead(); break;
      case Step::Gang: ref.Port.GangProgram(a, b); break;
      case Step::GangCheck: ref.Port.GangVerify(b, ref.Active, ref.Fails); break;
      case Step::Program8748: ref.Port.ProgramByte8748(a, b); break;
      case Step::Program8751: ref.Port.ProgramByte8751(a, b); break;
    }
  }
  return ref.Take();
}

TEST(ProgramByteTrace, EveryAlgorithmOnOneByte) {
  const uint32_t a = 0x0123;
  const uint8_t b = 0x5A, wrong = 0xFF;
  const Step P10{Step::Program, 10}, V{Step::Verify};
  struct Case {
    const char* What;
    uint8_t Device, Mode, Vpp, Kind;
    AdapterKind Adapter;
    std::initializer_list<uint8_t> Answers;
    std::initializer_list<Step> Steps;
    Lines Skeleton;
  };
  const Case cases[] = {
      {"Standard, 2716: one 50 ms pulse, no read", Row2716, 1, 5, KindStandard,
       AdapterKind::EpromSocket, {}, {{Step::Program, 500}}, {"P 500"}},
      {"Fast 15/4, 2764: verified at the 2nd pulse, closing 2 x 4 ms", Row2764, 2, 1, KindFast15,
       AdapterKind::EpromSocket, {wrong, b, b}, {P10, V, P10, V, {Step::Program, 80}, V},
       {"P 10", "R 305 FF", "P 10", "R 305 5A", "P 80", "R 305 5A"}},
      {"Fast 25/3, 2764: verified at the 1st pulse, closing 3 ms", Row2764, 1, 1, KindFast25,
       AdapterKind::EpromSocket, {b, b}, {P10, V, {Step::Program, 30}, V},
       {"P 10", "R 305 5A", "P 30", "R 305 5A"}},
      {"Intel Quick, 2764: 100 us pulses, no closing pulse", Row2764, 3, 2, KindQuick,
       AdapterKind::EpromSocket, {wrong, b}, {{Step::Program, 1}, V, {Step::Program, 1}, V},
       {"P 1", "R 305 FF", "P 1", "R 305 5A"}},
      {"AMD CMos, 2764: 1 ms pulses, no closing pulse", Row2764, 5, 1, KindAmd,
       AdapterKind::EpromSocket, {wrong, b}, {P10, V, P10, V},
       {"P 10", "R 305 FF", "P 10", "R 305 5A"}},
      {"AMD CMos second pass: one 2 ms pulse", Row2764, 5, 1, KindSecondPass,
       AdapterKind::EpromSocket, {}, {{Step::Program, 20}}, {"P 20"}},
      {"EEPROM, 28C256: one 200 us strobe, polled until the byte is back", Row28C256, 1, 1,
       KindEeprom, AdapterKind::EpromSocket, {0xDA, b}, {{Step::Program, 2}},
       {"P 2", "R 305 DA", "R 305 5A"}},
      {"EEPROM, 2816: 15 ms before the polling", Row2816, 1, 1, KindEeprom,
       AdapterKind::EpromSocket, {b}, {{Step::Program, 2}}, {"P 2", "M 15", "R 305 5A"}},
      {"Standard, 8748: one 50 ms pulse, the byte read back once", Row8748, 1, 3, KindStandard,
       AdapterKind::Socket8748, {b}, {{Step::Program8748, 500}}, {"P 500", "M 1", "R 305 5A"}},
      {"Standard, 8751: one 50 ms pulse", Row8751, 2, 3, KindStandard, AdapterKind::Socket8751,
       {}, {{Step::Program8751, 500}}, {"P 500"}},
      {"Fast 25/3 on the gang adapter: all matched at once, closing 3 ms", Row2764, 1, 1,
       KindFast25, AdapterKind::GangAdapter, {b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b},
       {{Step::Gang, 10}, {Step::GangCheck}, {Step::Gang, 30}, {Step::GangCheck}},
       {"P 10", "P 10", "R 305 5A", "R 305 5A", "R 305 5A", "R 305 5A", "R 305 5A", "R 305 5A",
        "R 305 5A", "R 305 5A", "P 30", "P 30", "R 305 5A", "R 305 5A", "R 305 5A", "R 305 5A",
        "R 305 5A", "R 305 5A", "R 305 5A", "R 305 5A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ByteRig rig(c.Device, c.Mode, c.Vpp);
    rig.Answer(c.Answers);
    EXPECT_TRUE(rig.Algorithms.ProgramOneByte(c.Kind, c.Adapter, a, b));
    const Lines trace = rig.Take();
    EXPECT_EQ(Skeleton(trace), c.Skeleton);
    ExpectTrace(trace, Expected(c.Device, c.Mode, c.Vpp, c.Answers, a, b, c.Steps));
  }
}

TEST(ProgramByteTrace, The8751WithIntelQuickGives25PulsesAndNoRead) {
  ByteRig rig(Row8751, 1, 3);
  EXPECT_TRUE(rig.Algorithms.ProgramOneByte(KindQuick, AdapterKind::Socket8751, 0x0800, 0x5A));
  const Lines trace = rig.Take();
  EXPECT_EQ(Skeleton(trace), Lines(25, "P 1"));
  ExpectTrace(trace, Expected(Row8751, 1, 3, {}, 0x0800, 0x5A, {{Step::Program8751, 1}}));
}

TEST(ProgramByteTrace, BlankBytesAreSkippedExceptOnAnEeprom) {
  struct Case {
    const char* What;
    uint8_t Device, Mode, Vpp, Kind;
    AdapterKind Adapter;
    uint8_t Blank;
    bool Written;
  };
  const Case cases[] = {
      {"Standard EPROM", Row2716, 1, 5, KindStandard, AdapterKind::EpromSocket, 0xFF, false},
      {"Fast 15/4", Row2764, 2, 1, KindFast15, AdapterKind::EpromSocket, 0xFF, false},
      {"Fast 25/3", Row2764, 1, 1, KindFast25, AdapterKind::EpromSocket, 0xFF, false},
      {"Intel Quick", Row2764, 3, 2, KindQuick, AdapterKind::EpromSocket, 0xFF, false},
      {"AMD CMos", Row2764, 5, 1, KindAmd, AdapterKind::EpromSocket, 0xFF, false},
      {"AMD second pass", Row2764, 5, 1, KindSecondPass, AdapterKind::EpromSocket, 0xFF, false},
      {"gang", Row2764, 1, 1, KindFast25, AdapterKind::GangAdapter, 0xFF, false},
      {"gang Standard", Row2732, 1, 1, KindStandard, AdapterKind::GangAdapter, 0xFF, false},
      {"8748: erased is 0x00", Row8748, 1, 3, KindStandard, AdapterKind::Socket8748, 0x00, false},
      {"8751 Standard", Row8751, 2, 3, KindStandard, AdapterKind::Socket8751, 0xFF, false},
      {"8751 Intel Quick", Row8751, 1, 3, KindQuick, AdapterKind::Socket8751, 0xFF, false},
      {"EEPROM: 0x00 is written too", Row28C256, 1, 1, KindEeprom, AdapterKind::EpromSocket,
       0x00, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ByteRig rig(c.Device, c.Mode, c.Vpp);
    ASSERT_EQ(rig.Run.FillByte, c.Blank);
    rig.Answer({c.Blank});
    EXPECT_TRUE(rig.Algorithms.ProgramOneByte(c.Kind, c.Adapter, 0x10, c.Blank));
    EXPECT_EQ(!rig.Take().empty(), c.Written);
  }
}

TEST(ProgramByteTrace, ByteStillWrongAfterTheLastPulse) {
  // Every read back differs. Fast 15/4 gives its closing pulse before it judges (15 x 4
  // ms); Fast 25/3 judges before its closing pulse, so gives none; Intel Quick has none;
  // AMD CMos never fails here.
  struct Case {
    const char* What;
    uint8_t Mode, Vpp, Kind;
    bool Ok;
    size_t Pulses;
    std::string LastPulse;
  };
  const Case cases[] = {
      {"Fast 15/4", 2, 1, KindFast15, false, 16, "P 600"},
      {"Fast 25/3", 1, 1, KindFast25, false, 25, "P 10"},
      {"Intel Quick", 3, 2, KindQuick, false, 25, "P 1"},
      {"AMD CMos", 5, 1, KindAmd, true, 25, "P 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ByteRig rig(Row2764, c.Mode, c.Vpp);
    EXPECT_EQ(rig.Algorithms.ProgramOneByte(c.Kind, AdapterKind::EpromSocket, 0x40, 0x12), c.Ok);
    Lines pulses;
    for (const std::string& l : rig.Take()) {
      if (l[0] == 'P') pulses.push_back(l);
    }
    ASSERT_EQ(pulses.size(), c.Pulses);
    EXPECT_EQ(pulses.back(), c.LastPulse);
  }
}

TEST(ProgramByteTrace, Fast15_4JudgesTheByteAfterItsClosingPulse) {
  // The 15th pulse still reads wrong, the closing pulse makes it: no error 33.
  ByteRig rig(Row2764, 2, 1);
  for (int i = 0; i < 15; ++i) rig.Answer({0xFF});
  rig.Answer({0x12});
  EXPECT_TRUE(rig.Algorithms.ProgramOneByte(KindFast15, AdapterKind::EpromSocket, 0x40, 0x12));
  EXPECT_EQ(rig.Algorithms.PulseCount, 15);
  EXPECT_EQ(CountOf(rig.Take(), "P 600"), 1u);
}

TEST(ProgramByteTrace, ClosingPulseTakesThePulsesTheByteNeeded) {
  struct Case {
    const char* What;
    uint8_t Mode, Kind;
    int Needed;  // the read back matches from this pulse on
    std::string Closing;
  };
  const Case cases[] = {
      {"Fast 15/4 after the 3rd pulse: 3 x 4 x 1 ms", 2, KindFast15, 3, "P 120"},
      {"Fast 15/4 after the 15th pulse: 60 ms", 2, KindFast15, 15, "P 600"},
      {"Fast 25/3 after the 2nd pulse: 6 ms", 1, KindFast25, 2, "P 60"},
      {"Fast 25/3 after the 25th pulse: 75 ms", 1, KindFast25, 25, "P 750"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ByteRig rig(Row2764, c.Mode, 1);
    for (int i = 1; i < c.Needed; ++i) rig.Answer({0x00});
    rig.Answer({0x5A, 0x5A});
    EXPECT_TRUE(rig.Algorithms.ProgramOneByte(c.Kind, AdapterKind::EpromSocket, 0, 0x5A));
    Lines pulses;
    for (const std::string& l : rig.Take()) {
      if (l[0] == 'P') pulses.push_back(l);
    }
    ASSERT_EQ(pulses.size(), static_cast<size_t>(c.Needed) + 1);
    EXPECT_EQ(pulses.back(), c.Closing);
    // The working pulse width is left at the closing pulse's; LoadTarget restores it.
    EXPECT_EQ("P " + std::to_string(rig.Params.PulseWidth), c.Closing);
  }
}

TEST(ProgramByteTrace, GangSocketBookkeeping) {
  // Per case: which sockets read back the byte at which pulse (0: never). MaxPulses 25.
  struct Case {
    const char* What;
    std::array<int, 8> MatchFrom;
    bool Ok;
    int Pulses;            // pulses of the adaptive loop (each pulses both halves)
    std::string Closing;   // the closing pulse of Fast 25/3
    std::array<bool, 8> Active;
  };
  const Case cases[] = {
      {"all at once", {1, 1, 1, 1, 1, 1, 1, 1}, true, 1, "P 30", {1, 1, 1, 1, 1, 1, 1, 1}},
      {"the slowest socket sizes the closing pulse", {1, 4, 1, 1, 2, 1, 1, 1}, true, 4, "P 90",
       {1, 1, 1, 1, 1, 1, 1, 1}},
      {"socket 5 never: dropped at the 25th pulse, no error", {1, 1, 1, 1, 0, 1, 1, 1}, true, 25,
       "P 30", {1, 1, 1, 1, 0, 1, 1, 1}},
      {"a socket matching at the 25th is not trusted", {1, 1, 25, 1, 1, 1, 1, 1}, true, 25,
       "P 30", {1, 1, 0, 1, 1, 1, 1, 1}},
      {"matching at the 24th it stays", {1, 1, 24, 1, 1, 1, 1, 1}, true, 24, "P 690",
       {1, 1, 1, 1, 1, 1, 1, 1}},
      {"every socket failing: error 33", {0, 0, 0, 0, 0, 0, 0, 0}, false, 25, "",
       {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ByteRig rig(Row2764, 1, 1);
    const uint8_t b = 0x5A;
    // GangVerify reads the active sockets in order, once per pulse; a dropped socket is
    // not read again. Answer pulse by pulse as the loop will ask.
    std::array<bool, 8> active{};
    active.fill(true);
    std::array<int, 8> fails{};
    for (int pulse = 1; pulse <= 25; ++pulse) {
      bool all = true;
      for (int s = 0; s < 8; ++s) {
        if (!active[s]) continue;
        const bool match = c.MatchFrom[s] != 0 && pulse >= c.MatchFrom[s];
        rig.Answer({match ? b : uint8_t{0xFF}});
        if (!match) {
          ++fails[s];
          all = false;
        }
      }
      if (all || pulse >= 24 + 1) break;
    }
    const bool ok = rig.Algorithms.ProgramOneByte(KindFast25, AdapterKind::GangAdapter, 0x10, b);
    EXPECT_EQ(ok, c.Ok);
    const Lines trace = rig.Take();
    Lines pulses;
    for (const std::string& l : trace) {
      if (l[0] == 'P') pulses.push_back(l);
    }
    const size_t loopPulses = 2 * static_cast<size_t>(c.Pulses);
    ASSERT_GE(pulses.size(), loopPulses);
    EXPECT_EQ(std::count(pulses.begin(), pulses.begin() + static_cast<long>(loopPulses), "P 10"),
              static_cast<long>(loopPulses));
    if (c.Ok) {
      EXPECT_EQ(pulses.size(), loopPulses + 2);
      EXPECT_EQ(pulses.back(), c.Closing);
    } else {
      EXPECT_EQ(pulses.size(), loopPulses) << "no closing pulse after error 33";
    }
    for (int s = 0; s < 8; ++s) EXPECT_EQ(rig.Active[s], c.Active[s]) << "socket " << s + 1;
  }
}

TEST(ProgramByteTrace, NecQuickAndKindsOutsideTheTableProgramNothing) {
  for (uint8_t kind : {uint8_t{0}, uint8_t{5}, uint8_t{9}, uint8_t{255}}) {
    ByteRig rig(Row2764, 1, 1);
    EXPECT_TRUE(rig.Algorithms.ProgramOneByte(kind, AdapterKind::EpromSocket, 0, 0x12));
    EXPECT_TRUE(rig.Take().empty()) << "kind " << int{kind};
  }
}

// ======================================================================================
// Whole commands on the simulated card
// ======================================================================================

// The user's keyboard. The script holds what the user answers when the program asks;
// keys typed while an operation runs are typed ahead: they are waiting from the given
// poll on (KeyPressed), and are read before the script.
class HandsKeyboard : public ScriptedKeyboard {
 public:
  // keys become waiting once `quietPolls` polls have found none.
  void TypeAhead(std::vector<BiosKey> keys, unsigned quietPolls) {
    Ahead_.assign(keys.begin(), keys.end());
    Due_ = Polls + quietPolls;
  }
  bool KeyPressed() override {
    ++Polls;
    return AheadWaiting();
  }
  BiosKey ReadKey() override {
    if (AheadWaiting()) {
      const BiosKey c = Ahead_.front();
      Ahead_.pop_front();
      return c;
    }
    return ScriptedKeyboard::ReadKey();
  }
  size_t AheadLeft() const { return Ahead_.size(); }
  unsigned Polls = 0;

 private:
  bool AheadWaiting() const { return !Ahead_.empty() && Polls > Due_; }
  std::deque<BiosKey> Ahead_;
  unsigned Due_ = 0;
};

const Lines PowerDownState = {"00", "AA", "BA", "3A", "03", "00", "00"};

std::string Question(const std::string& text) { return text + "  Ja/Nein"; }
std::string Error(const std::string& text) { return text + ". Abbruch mit <ESC>"; }
std::string Notice(const std::string& text) { return text + ". Weiter mit beliebiger Taste"; }
const std::string ReadyToProgram = Question("Fertig zum Programmieren?");
const std::string ReadyToAuto = Question("Fertig zum Auto-Programm?");
const std::string ReadyToClear = Question("Fertig zum L\x94schen?");
const std::string Mismatch = Question("Vergleichsfehler. WEITER?");
const std::string Aborted = Error("Aktion abgebrochen");
const std::string Failed = Error("Fehlerhafte Programmierung");
const std::string AskSecurity = Question("Leseschutz aktivieren?");
const std::string SecuritySet = Notice("Leseschutz aktiviert");
const std::string OnlyEeprom = Error("Clear nur f\x81r Einzel-EEPROM");
const std::string Only8751 = Error("Security-Funktion nur bei 8751");
const std::string NotBlank(int n) { return Error("Nicht gel\x94scht: " + std::to_string(n) + " Bytes"); }
std::string BadBytes(int n) { return Error("Fehlerhafte Bytes: " + std::to_string(n)); }
const std::string SocketStatus = "socket status";

// A pattern of data bytes with no erased value in it (so every address gets pulses).
uint8_t Data(uint32_t a) {
  const uint8_t v = static_cast<uint8_t>(a * 37 + (a >> 8) * 11 + 0x15);
  return v == 0xFF || v == 0x00 ? uint8_t{0x5A} : v;
}

// A whole program on headless backends with the programmer's modules on the simulated
// card (optionally behind the trace recorder). Every box seen at a key read is recorded,
// and the socket status when it waits for its key.
struct Bench {
  PcVideo screen;
  HandsKeyboard keyboard;
  RecordingSpeaker speaker;
  VirtualClock clock;
  DosMemory dos;
  SimCard sim{clock};
  SimCard appCard{clock};  // the program's own card, apart from the one the test drives
  PortTraceMemory trace{sim};
  std::unique_ptr<Application> app;
  std::unique_ptr<PulseTimer> timer;
  std::unique_ptr<ModulePort> port;
  std::unique_ptr<Detection> detect;
  std::unique_ptr<DeviceOps> ops;
  std::unique_ptr<Programming> prog;
  std::vector<std::string> shown;
  std::vector<std::string> shownPowered;  // boxes shown while the socket was powered
  std::string socketMarks;  // row 11 of the last socket status, from column 28

  // Called with each box recorded, before its key is read.
  std::function<void(const std::string&)> OnBox;

  Bench() { keyboard.BeforeRead = [this] { Record(); }; }

  // The target from the settings file, the adapter fitted, the card detected.
  void Start(uint8_t device, uint8_t mode, uint8_t vpp, SimAdapter adapter, bool traced = false) {
    const DeviceEntry* d = FindDevice(device);
    Settings s;
    s.IoBase = 0x300;
    s.MemoryKind = static_cast<uint8_t>(d->Kind);
    s.DeviceIndex = device;
    s.VppIndex = vpp;
    s.ModeIndex = mode;
    s.DefaultFileName = "*.COM";
    s.ModifyAllowed = 1;
    const SettingsRecord bytes = EncodeSettings(s);
    dos.AddFile("C:\\VIRADAV.CFG", std::string(bytes.begin(), bytes.end()));
    sim.FitAdapter(adapter);
    app = std::make_unique<Application>(Platform{screen, keyboard, speaker, clock, dos, appCard});
    ASSERT_TRUE(app->StartUp());
    app->Shared.FillByte = d->ErasedValue;
    timer = std::make_unique<PulseTimer>(clock);
    Ports& ports = traced ? static_cast<Ports&>(trace) : static_cast<Ports&>(sim);
    if (traced) timer->SetObserver(&trace);
    TargetParams& params = app->Targets.Params;
    port = std::make_unique<ModulePort>(ports, *timer, app->Shared, params);
    // The program's own face: its boxes, dialogs and progress line, on this keyboard.
    detect = std::make_unique<Detection>(*port, app->Person, app->Store, app->Shared, params);
    ops = std::make_unique<DeviceOps>(*port, *detect, app->Store, app->Person, app->Shared);
    prog = std::make_unique<Programming>(*port, *ops, *detect, app->Store, app->Shared, params);
    detect->StartupDetection();
    ASSERT_TRUE(detect->CardPresent);
    shown.clear();
    trace.Lines.clear();
  }

  // The type name the simulated card knows the row under.
  static std::string SimName(uint8_t device) { return Trim(std::string(FindDevice(device)->Name)); }
  SimChip* Insert(uint8_t device, unsigned socket = 1) {
    SimChip* chip = sim.Insert(socket, SimName(device));
    EXPECT_NE(chip, nullptr) << SimName(device);
    return chip;
  }

  // Buffer bytes first..last from the pattern; the buffer then counts as loaded.
  template <typename F>
  void Seed(int32_t first, int32_t last, F pattern) {
    BufferStore& store = app->Store;
    BufferDescriptor& b = store.CurrentBuffer;
    ASSERT_TRUE(testing::WritePattern(store, first, last,
                                      [&](int32_t a) { return pattern(static_cast<uint32_t>(a)); }));
    b.Start = first;
    b.End = last;
    app->Shared.BufferLoaded = true;
  }
  void Seed(int32_t first, int32_t last) { Seed(first, last, Data); }

  // Keys of the " EPROM-Aktion " dialog: start, end and buffer start (empty: as
  // proposed), with the width chooser's Enter for EPROMs.
  std::string Dialog(int32_t start, int32_t end, int32_t offset = -1) const {
    const bool eprom = app->Shared.MemoryKind == 1;
    return HexAddress(start) + "\r" + HexAddress(end) + "\r" + (eprom ? "\r" : "") +
           (offset >= 0 ? HexAddress(offset) : "") + "\r";
  }

  void Record() {
    const size_t before = shown.size();
    RecordBox();
    if (shown.size() > before && shown.back() != "?") {
      if (sim.SocketPowered()) shownPowered.push_back(shown.back());
      if (OnBox) OnBox(shown.back());
    }
  }
  void RecordBox() {
    const std::string row = RowText(screen, 12);
    const size_t left = row.find('\xBA');
    const size_t right = row.rfind('\xBA');
    if (left != std::string::npos && right > left) {
      shown.push_back(Trim(row.substr(left + 1, right - left - 1)));
      return;
    }
    if (RowText(screen, 13).find("Bitte eine Taste") != std::string::npos) {
      socketMarks = RowText(screen, 11, 28, 40);
      shown.push_back(SocketStatus);
      return;
    }
    shown.push_back("?");  // a key read where no box stood: a dialog
  }
  // The mark under socket s (1..8) in the last socket status: "OK" or "?".
  std::string Mark(unsigned s) const { return Trim(socketMarks.substr(5 * (s - 1), 2)); }

  // Runs a command on the scripted keys: every key used, no more asked for.
  void Drive(const std::string& keys, const std::function<void()>& command) {
    keyboard.Type(keys);
    const unsigned pastEnd = keyboard.ReadsPastEnd;
    command();
    EXPECT_EQ(keyboard.ReadsPastEnd, pastEnd) << "the program asked for more keys than the script holds";
    EXPECT_EQ(keyboard.Pending(), 0u) << "keys left unread";
  }
  // The boxes shown, without the keys read in the dialogs.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes;
    for (const std::string& s : shown) {
      if (s != "?") boxes.push_back(s);
    }
    return boxes;
  }
  // The pulse waits of the trace ("P n").
  Lines Pulses() const {
    Lines pulses;
    for (const std::string& l : trace.Lines) {
      if (l[0] == 'P') pulses.push_back(l);
    }
    return pulses;
  }

  // Every way out: the socket in the switched-off state, nothing the card objected to.
  // While a box waits the user may take the device out: the socket is off then, except
  // at the verify's mismatch question, which asks in the middle of the pass.
  void ExpectSocketOffAndNoViolation() const {
    for (const std::string& box : shownPowered) {
      EXPECT_EQ(box, Mismatch) << "shown with the socket powered";
    }
    Lines regs;
    for (unsigned r = 0; r < 7; ++r) regs.push_back(HexByte(sim.Register(r)));
    EXPECT_EQ(regs, PowerDownState) << "socket not switched off";
    EXPECT_FALSE(sim.SocketPowered());
    EXPECT_EQ(sim.ViolationText(), "");
  }
  bool EndedWithBeep() const {
    return !speaker.Tones.empty() && speaker.Tones.back() == ToneRecord{880, 100};
  }
  // Cells first..last of the chip hold the buffer's pattern at offset + (a - first).
  static void ExpectCells(const SimChip& chip, uint32_t first, uint32_t last, int32_t offset,
                          uint8_t step = 1) {
    for (uint32_t a = first; a <= last; ++a) {
      const uint32_t b = static_cast<uint32_t>(offset) + (a - first) * step;
      if (chip.Cells()[a] != Data(b)) {
        ADD_FAILURE() << "cell " << HexAddress(static_cast<int32_t>(a)) << " holds "
                      << HexByte(chip.Cells()[a]) << ", buffer " << HexByte(Data(b));
        return;
      }
    }
  }
  static void ExpectErased(const SimChip& chip, uint32_t first, uint32_t last) {
    for (uint32_t a = first; a <= last; ++a) {
      if (chip.Cells()[a] != chip.Spec().Erased || chip.PulseCount(a) != 0) {
        ADD_FAILURE() << "cell " << HexAddress(static_cast<int32_t>(a)) << " was programmed";
        return;
      }
    }
  }
};

struct ProgramTest : ::testing::Test, Bench {};

// ---- Every algorithm on the adapters it serves ----

TEST(ProgramCommand, EveryAlgorithmProgramsTheRangeAndVerifies) {
  struct Case {
    const char* What;
    uint8_t Device, Mode, Vpp;
    SimAdapter Adapter;
    int32_t First, Last;  // the device range, and the buffer start (= First)
  };
  const Case cases[] = {
      {"2716 Standard", Row2716, 1, 5, SimAdapter::Eprom, 0, 0x3F},
      {"2732 Standard", Row2732, 1, 3, SimAdapter::Eprom, 0, 0x3F},
      {"2732 Fast 25/3", Row2732, 2, 3, SimAdapter::Eprom, 0, 0xFF},
      {"2764 Fast 25/3", Row2764, 1, 1, SimAdapter::Eprom, 0, 0x1FF},
      {"2764 Fast 15/4", Row2764, 2, 1, SimAdapter::Eprom, 0, 0x1FF},
      {"2764 Intel Quick", Row2764, 3, 2, SimAdapter::Eprom, 0, 0x1FF},
      {"2764 Standard", Row2764, 4, 3, SimAdapter::Eprom, 0, 0x3F},
      {"2764 AMD CMos", Row2764, 5, 1, SimAdapter::Eprom, 0, 0x1FF},
      {"27256 Fast 15/4 across A14", Row27256, 2, 1, SimAdapter::Eprom, 0x3FC0, 0x403F},
      {"27512 Intel Quick", Row27512, 3, 2, SimAdapter::Eprom, 0xFF00, 0xFFFF},
      {"27512 AMD CMos", Row27512, 4, 1, SimAdapter::Eprom, 0, 0x1FF},
      {"2816 EEPROM", Row2816, 1, 1, SimAdapter::Eprom, 0, 0x1F},
      {"2864 EEPROM", Row2864, 1, 1, SimAdapter::Eprom, 0, 0x1F},
      {"28C16 EEPROM", Row28C16, 1, 1, SimAdapter::Eprom, 0, 0x7F},
      {"28C64 EEPROM", Row28C64, 1, 1, SimAdapter::Eprom, 0x1F80, 0x1FFF},
      {"28C256 EEPROM across A14", Row28C256, 1, 1, SimAdapter::Eprom, 0x3FE0, 0x401F},
      {"8741 Standard", Row8741, 1, 5, SimAdapter::Socket8748, 0, 0x1F},
      {"8748 Standard", Row8748, 1, 3, SimAdapter::Socket8748, 0x3E0, 0x3FF},
      {"8749 Standard", Row8749, 1, 3, SimAdapter::Socket8748, 0x7F0, 0x7FF},
      {"8751 Intel Quick", Row8751, 1, 2, SimAdapter::Socket8751, 0xF80, 0xFFF},
      {"8751 Standard", Row8751, 2, 3, SimAdapter::Socket8751, 0, 0x1F},
      {"8752 Intel Quick across 0x1000 and 0x2000", Row8752, 1, 2, SimAdapter::Socket8752, 0xFC0, 0x103F},
      {"8752 Intel Quick at its end", Row8752, 1, 2, SimAdapter::Socket8752, 0x1FC0, 0x1FFF},
      {"gang 2716 Standard", Row2716, 1, 5, SimAdapter::Gang, 0, 0x1F},
      {"gang 2732 Fast 25/3", Row2732, 2, 3, SimAdapter::Gang, 0, 0x3F},
      {"gang 2764 Fast 25/3", Row2764, 1, 1, SimAdapter::Gang, 0, 0xFF},
      {"gang 2764 Fast 15/4", Row2764, 2, 1, SimAdapter::Gang, 0, 0xFF},
      {"gang 27512 Intel Quick", Row27512, 3, 2, SimAdapter::Gang, 0, 0xFF},
      {"gang 2764 AMD CMos", Row2764, 5, 1, SimAdapter::Gang, 0, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Bench t;
    t.Start(c.Device, c.Mode, c.Vpp, c.Adapter);
    const bool gang = c.Adapter == SimAdapter::Gang;
    const unsigned sockets = gang ? 8 : 1;
    std::vector<SimChip*> chips;
    for (unsigned s = 1; s <= sockets; ++s) chips.push_back(t.Insert(c.Device, s));
    t.Seed(0, c.Last);
    t.Drive(t.Dialog(c.First, c.Last, c.First) + "J" + (gang ? " " : ""),
          [&] { t.prog->ProgramCommand(); });
    std::vector<std::string> boxes = {ReadyToProgram};
    if (gang) boxes.push_back(SocketStatus);
    EXPECT_EQ(t.Boxes(), boxes);
    for (unsigned s = 1; s <= sockets; ++s) {
      SCOPED_TRACE("socket " + std::to_string(s));
      const SimChip& chip = *chips[s - 1];
      Bench::ExpectCells(chip, static_cast<uint32_t>(c.First), static_cast<uint32_t>(c.Last), c.First);
      if (chip.Spec().Family != SimFamily::Eeprom) {
        Bench::ExpectErased(chip, static_cast<uint32_t>(c.Last) + 1,
                            std::min<uint32_t>(static_cast<uint32_t>(c.Last) + 0x40, chip.Spec().Size - 1));
      }
      if (gang) {
        EXPECT_EQ(t.Mark(s), "OK");
      }
    }
    t.ExpectSocketOffAndNoViolation();
    EXPECT_TRUE(t.EndedWithBeep());
    EXPECT_EQ(RowText(t.screen, 16, 5, 40), std::string(40, ' ')) << "progress line cleared";
  }
}

TEST_F(ProgramTest, WordOddProgramsTheOddBufferBytes) {
  Start(Row2764, 1, 1, SimAdapter::Eprom);
  SimChip* chip = Insert(Row2764);
  Seed(0, 0x3F);
  keyboard.Type("0\r1F\r");
  keyboard.PressExt(0x50);  // Down: WORD odd
  Drive("\r\rJ", [&] { prog->ProgramCommand(); });
  EXPECT_EQ(Boxes(), std::vector<std::string>{ReadyToProgram});
  ExpectCells(*chip, 0, 0x1F, 1, 2);
  ExpectErased(*chip, 0x20, 0x3F);
  ExpectSocketOffAndNoViolation();
}

TEST_F(ProgramTest, ARangeBeyondTheBufferSkipsTheRestOfAnEprom) {
  Start(Row2764, 1, 1, SimAdapter::Eprom);
  SimChip* chip = Insert(Row2764);
  Seed(0, 0x0F);
  Drive(Dialog(0, 0xFF) + "J", [&] { prog->ProgramCommand(); });
  EXPECT_EQ(Boxes(), std::vector<std::string>{ReadyToProgram});
  ExpectCells(*chip, 0, 0x0F, 0);
  ExpectErased(*chip, 0x10, 0xFF);  // the FillByte is skipped: no pulse at all
  ExpectSocketOffAndNoViolation();
}

// ---- Closing pulses and error 33 on the simulated card ----

TEST(ProgramCommand, ClosingPulseFollowsThePulsesTheCellNeeded) {
  struct Case {
    const char* What;
    uint8_t Mode;
    uint16_t Need;  // 100 us units the cell needs (pulses of 1 ms)
    Lines Pulses;
  };
  const Case cases[] = {
      {"Fast 15/4 after the 3rd pulse: 3 x 4 x 1 ms", 2, 25, {"P 10", "P 10", "P 10", "P 120"}},
      {"Fast 25/3 after the 2nd pulse: 6 ms", 1, 15, {"P 10", "P 10", "P 60"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Bench t;
    t.Start(Row2764, c.Mode, 1, SimAdapter::Eprom, true);
    SimChip* chip = t.Insert(Row2764);
    chip->Faults.Need = c.Need;
    t.Seed(0, 0);
    t.Drive(t.Dialog(0, 0) + "J", [&] { t.prog->ProgramCommand(); });
    EXPECT_EQ(t.Boxes(), std::vector<std::string>{ReadyToProgram});
    EXPECT_EQ(t.Pulses(), c.Pulses);
    EXPECT_EQ(chip->Cells()[0], Data(0));
    EXPECT_EQ(chip->PulseCount(0), c.Pulses.size());
    t.ExpectSocketOffAndNoViolation();
  }
}

// Intel Quick gives at most 25 pulses of one unit: a cell that needs 25 units takes its
// byte at the 25th pulse (not earlier), one that needs 26 is error 33.
TEST(ProgramCommand, IntelQuickCellTakesAtThePulseThatMeetsItsNeed) {
  struct Case {
    const char* What;
    uint16_t Need;
    bool Error33;
  };
  const Case cases[] = {
      {"need 24", 24, false},
      {"need 25: the last pulse", 25, false},
      {"need 26: beyond the limit", 26, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Bench t;
    t.Start(Row2764, 3, 2, SimAdapter::Eprom, true);
    SimChip* chip = t.Insert(Row2764);
    chip->Faults.Need = c.Need;
    t.Seed(0, 3);
    t.Drive(t.Dialog(0, 3) + "J" + (c.Error33 ? "\x1B" : ""), [&] { t.prog->ProgramCommand(); });
    const std::vector<std::string> boxes =
        c.Error33 ? std::vector<std::string>{ReadyToProgram, Failed}
                  : std::vector<std::string>{ReadyToProgram};
    EXPECT_EQ(t.Boxes(), boxes);
    const uint32_t pulses = c.Error33 ? 25 : c.Need;
    const uint32_t bytes = c.Error33 ? 1 : 4;
    for (uint32_t a = 0; a < bytes; ++a) {
      EXPECT_EQ(chip->PulseCount(a), pulses) << a;
      EXPECT_EQ(chip->Cells()[a] == Data(a), !c.Error33) << a;
    }
    EXPECT_EQ(t.Pulses(), Lines(bytes * pulses, "P 1"));
    t.ExpectSocketOffAndNoViolation();
  }
}

TEST(ProgramCommand, ByteThatDoesNotTakeItsDataReportsError33AndStopsThere) {
  struct Case {
    const char* What;
    uint8_t Mode, Vpp;
    bool Dead;       // the cell never programs; otherwise it needs 30 ms
    bool Error33;
    uint32_t Pulses;  // given to the failing cell
  };
  const Case cases[] = {
      {"Fast 15/4, dead cell: 15 pulses and the closing pulse", 2, 1, true, true, 16},
      {"Fast 25/3, dead cell: 25 pulses, no closing pulse", 1, 1, true, true, 25},
      {"Intel Quick, dead cell: 25 pulses", 3, 2, true, true, 25},
      {"Fast 15/4, a slow cell: the closing pulse of 60 ms makes it", 2, 1, false, false, 16},
      {"Fast 25/3, a slow cell: judged before the closing pulse", 1, 1, false, true, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Bench t;
    t.Start(Row2764, c.Mode, c.Vpp, SimAdapter::Eprom);
    SimChip* chip = t.Insert(Row2764);
    if (c.Dead) {
      chip->Faults.DeadCells = {0x20};
    } else {
      chip->Faults.Need = 300;
    }
    t.Seed(0, 0x3F);
    // A slow cell is every cell of the chip: the range is that one byte.
    const std::string range = c.Dead ? t.Dialog(0, 0x3F) : t.Dialog(0x20, 0x20, 0x20);
    t.Drive(range + "J" + (c.Error33 ? "\x1B" : ""), [&] { t.prog->ProgramCommand(); });
    // After error 33 programming stops at the byte, and there is no verify.
    const std::vector<std::string> boxes =
        c.Error33 ? std::vector<std::string>{ReadyToProgram, Failed}
                  : std::vector<std::string>{ReadyToProgram};
    EXPECT_EQ(t.Boxes(), boxes);
    EXPECT_EQ(chip->PulseCount(0x20), c.Pulses);
    EXPECT_EQ(chip->Cells()[0x20] == Data(0x20), !c.Error33);
    if (c.Dead) {
      Bench::ExpectCells(*chip, 0, 0x1F, 0);
      Bench::ExpectErased(*chip, 0x21, 0x3F);
    }
    t.ExpectSocketOffAndNoViolation();
    EXPECT_TRUE(t.EndedWithBeep());
  }
}

TEST_F(ProgramTest, AmdCmosGivesASecondPassAndNeverError33) {
  Start(Row2764, 5, 1, SimAdapter::Eprom, true);
  SimChip* chip = Insert(Row2764);
  chip->Faults.DeadCells = {0x08};
  Seed(0, 0x0F);  // 0x10..0x1F read as the FillByte
  Drive(Dialog(0, 0x1F) + "JJ\x1B", [&] { prog->ProgramCommand(); });
  // The verify finds the dead cell: question 17, then the count.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{ReadyToProgram, Mismatch, BadBytes(1)}));
  const Lines pulses = Pulses();
  EXPECT_EQ(CountOf(pulses, "P 20"), 16u) << "one 2 ms pulse per non-blank byte";
  EXPECT_EQ(pulses.back(), "P 20");
  // The second pass runs at the code with bits 2 and 3 cleared: 0x26 -> 0x22.
  const auto second = std::find(trace.Lines.begin(), trace.Lines.end(), "P 20");
  ASSERT_NE(second, trace.Lines.end());
  const auto vpp = std::find(trace.Lines.begin(), second, "W 304 22");
  ASSERT_NE(vpp, second);
  EXPECT_EQ(*(vpp + 1), "M 100");
  EXPECT_EQ(chip->PulseCount(0x08), 26u);  // 25 of the first pass, 1 of the second
  for (uint32_t a = 0; a < 0x10; ++a) {
    if (a != 0x08) {
      EXPECT_EQ(chip->Cells()[a], Data(a)) << a;
    }
  }
  ExpectErased(*chip, 0x10, 0x1F);
  ExpectSocketOffAndNoViolation();
}

// ---- EEPROMs ----

TEST_F(ProgramTest, AnEepromIsWrittenInFullZerosAndFillBytesIncluded) {
  Start(Row28C256, 1, 1, SimAdapter::Eprom, true);
  SimChip* chip = Insert(Row28C256);
  chip->Load(std::vector<uint8_t>(0x8000, 0x55));
  auto pattern = [](uint32_t a) { return a % 4 == 0 ? uint8_t{0x00} : Data(a); };
  Seed(0, 0x0F, pattern);
  Drive(Dialog(0, 0x3F) + "J", [&] { prog->ProgramCommand(); });
  EXPECT_EQ(Boxes(), std::vector<std::string>{ReadyToProgram});
  for (uint32_t a = 0; a < 0x10; ++a) EXPECT_EQ(chip->Cells()[a], pattern(a)) << a;
  for (uint32_t a = 0x10; a < 0x40; ++a) EXPECT_EQ(chip->Cells()[a], 0x00) << "FillByte at " << a;
  EXPECT_EQ(chip->Cells()[0x40], 0x55) << "outside the range";
  EXPECT_EQ(CountOf(Pulses(), "P 2"), 0x40u) << "one write strobe per byte";
  ExpectSocketOffAndNoViolation();
}

TEST_F(ProgramTest, The2816Waits15msAfterEveryWriteBeforePolling) {
  Start(Row2816, 1, 1, SimAdapter::Eprom, true);
  SimChip* chip = Insert(Row2816);
  Seed(0, 3);
  Drive(Dialog(0, 3) + "J", [&] { prog->ProgramCommand(); });
  EXPECT_EQ(Boxes(), std::vector<std::string>{ReadyToProgram});
  unsigned strobes = 0;
  for (size_t i = 0; i < trace.Lines.size(); ++i) {
    if (trace.Lines[i] != "P 2") continue;
    ++strobes;
    // After the strobe the set-up state (three writes), then the 15 ms, then the polls.
    ASSERT_LT(i + 5, trace.Lines.size());
    EXPECT_EQ(trace.Lines[i + 4], "M 15");
    EXPECT_EQ(trace.Lines[i + 5].substr(0, 5), "W 303");
  }
  EXPECT_EQ(strobes, 4u);
  EXPECT_EQ(CountOf(trace.Lines, "M 15"), 4u);
  ExpectCells(*chip, 0, 3, 0);
  ExpectSocketOffAndNoViolation();
}

TEST_F(ProgramTest, AnEepromThatNeverAnswersEndsProgrammingWithoutAnError) {
  Start(Row28C64, 1, 1, SimAdapter::Eprom, true);
  SimChip* chip = Insert(Row28C64);
  chip->Faults.NeverReady = true;
  Seed(0, 0x0F);
  Drive(Dialog(0, 0x0F) + "JN", [&] { prog->ProgramCommand(); });
  // No error of its own: the verify shows the byte.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{ReadyToProgram, Mismatch}));
  EXPECT_EQ(CountOf(Pulses(), "P 2"), 1u) << "stopped after the first byte";
  ExpectSocketOffAndNoViolation();
}

// ---- The gang adapter ----

TEST_F(ProgramTest, GangSocket5FailingIsDroppedAtThe25thPulseWithoutError33) {
  Start(Row2764, 1, 1, SimAdapter::Gang, true);
  std::vector<SimChip*> chips;
  for (unsigned s = 1; s <= 8; ++s) {
    chips.push_back(Insert(Row2764, s));
    chips.back()->Faults.Need = 5;  // every other cell verifies at the first pulse
  }
  chips[4]->Faults.DeadCells = {0x10};
  Seed(0, 0x1F);
  Drive(Dialog(0, 0x1F) + "J ", [&] { prog->ProgramCommand(); });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{ReadyToProgram, SocketStatus}));
  for (unsigned s = 1; s <= 8; ++s) {
    SCOPED_TRACE("socket " + std::to_string(s));
    EXPECT_EQ(chips[s - 1]->PulseCount(0x10), 26u) << "25 pulses and the closing pulse";
    EXPECT_EQ(chips[s - 1]->PulseCount(0x11), 2u);
    EXPECT_EQ(Mark(s), s == 5 ? "?" : "OK");
    for (uint32_t a = 0; a < 0x20; ++a) {
      if (s != 5 || a != 0x10) {
        EXPECT_EQ(chips[s - 1]->Cells()[a], Data(a)) << a;
      }
    }
  }
  // Each gang pulse is two waits (sockets 1-4, then 5-8). The closing pulse of the
  // byte at 0x10 is 3 ms like every other byte's: the slowest socket left needed one.
  const Lines pulses = Pulses();
  EXPECT_EQ(CountOf(pulses, "P 10"), 2u * (31 + 25));
  EXPECT_EQ(CountOf(pulses, "P 30"), 2u * 32);
  EXPECT_EQ(Lines(pulses.begin() + 2 * 16 * 2, pulses.begin() + 2 * 16 * 2 + 52),
            [] {
              Lines l(50, "P 10");
              l.insert(l.end(), 2, "P 30");
              return l;
            }());
  ExpectSocketOffAndNoViolation();
}

TEST_F(ProgramTest, GangWithEverySocketFailingReportsError33) {
  Start(Row2764, 1, 1, SimAdapter::Gang);
  for (unsigned s = 1; s <= 8; ++s) Insert(Row2764, s)->Faults.DeadCells = {0x04};
  Seed(0, 0x0F);
  Drive(Dialog(0, 0x0F) + "J\x1B", [&] { prog->ProgramCommand(); });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{ReadyToProgram, Failed}));
  for (unsigned s = 1; s <= 8; ++s) ExpectErased(*sim.Chip(s), 0x05, 0x0F);
  ExpectSocketOffAndNoViolation();
}

// EEPROMs on the gang adapter: every byte is written (0x00 too, as on the 8-bit socket)
// and each active socket's write cycle is waited for before the next byte. Sockets
// without a part, or with one that never finishes, drop out and show "?".
TEST(ProgramCommand, GangEepromsGetEveryByteAndTheirWriteCycle) {
  struct Case {
    const char* What;
    uint8_t Device;
    std::vector<unsigned> Sockets;  // sockets with a part
    unsigned NeverReady;            // a socket whose part never finishes (0: none)
  };
  const Case cases[] = {
      {"28C64 in sockets 1 and 2", Row28C64, {1, 2}, 0},
      {"28C64 in all eight sockets", Row28C64, {1, 2, 3, 4, 5, 6, 7, 8}, 0},
      {"2864 (10 ms) in sockets 3 and 6", Row2864, {3, 6}, 0},
      {"2816 in sockets 1 and 8: 15 ms, then polling", Row2816, {1, 8}, 0},
      {"28C256 in socket 5, a busy 28C256 in socket 4", Row28C256, {4, 5}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Bench t;
    t.Start(c.Device, 1, 1, SimAdapter::Gang, true);
    for (unsigned s : c.Sockets) {
      SimChip* chip = t.Insert(c.Device, s);
      chip->Faults.NeverReady = s == c.NeverReady;
    }
    // 40h bytes with 0x00 among them (the EEPROMs' FillByte), on parts that read 0xFF.
    t.Seed(0, 0x3F, [](uint32_t a) { return a % 8 == 3 ? uint8_t{0x00} : Data(a); });
    t.Drive(t.Dialog(0, 0x3F) + "J ", [&] { t.prog->ProgramCommand(); });
    EXPECT_EQ(t.Boxes(), (std::vector<std::string>{ReadyToProgram, SocketStatus}));
    for (unsigned s = 1; s <= 8; ++s) {
      SCOPED_TRACE("socket " + std::to_string(s));
      const bool fitted = std::count(c.Sockets.begin(), c.Sockets.end(), s) > 0;
      const bool good = fitted && s != c.NeverReady;
      EXPECT_EQ(t.Mark(s), good ? "OK" : "?");
      if (!good) continue;
      const SimChip& chip = *t.sim.Chip(s);
      for (uint32_t a = 0; a < 0x40; ++a) {
        ASSERT_EQ(chip.Cells()[a], a % 8 == 3 ? 0x00 : Data(a)) << "cell " << a;
      }
    }
    // One write strobe per byte and half (sockets 1-4, 5-8), none skipped.
    EXPECT_EQ(CountOf(t.Pulses(), "P 2"), 2u * 0x40);
    EXPECT_EQ(CountOf(t.trace.Lines, "M 15"), c.Device == Row2816 ? 0x40u : 0u);
    t.ExpectSocketOffAndNoViolation();
  }
}

// Every socket without an answer: the pass stops after the first byte, and the verify
// finds no socket left.
TEST_F(ProgramTest, GangEepromsThatNeverAnswerStopTheProgramming) {
  Start(Row28C64, 1, 1, SimAdapter::Gang, true);
  for (unsigned s = 1; s <= 2; ++s) Insert(Row28C64, s)->Faults.NeverReady = true;
  Seed(0, 0x0F);
  Drive(Dialog(0, 0x0F) + "J ", [&] { prog->ProgramCommand(); });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{ReadyToProgram, SocketStatus}));
  EXPECT_EQ(CountOf(Pulses(), "P 2"), 2u) << "stopped after the first byte";
  for (unsigned s = 1; s <= 8; ++s) EXPECT_EQ(Mark(s), "?") << s;
  ExpectSocketOffAndNoViolation();
}

// ---- Abort by key ----

TEST(ProgramCommand, AKeyStopsAfterTheCurrentByteAndLeavesNoKeyBehind) {
  struct Case {
    const char* What;
    bool Auto;
    std::vector<BiosKey> Typed;
  };
  const Case cases[] = {
      {"Program, one key", false, {{'x', 0x2D}}},
      {"Program, three keys, one extended", false, {{'a', 0x1E}, BiosKey::Ext(0x3B), {'b', 0x30}}},
      {"Auto, after the blank test", true, {{0x1B, 0x01}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Bench t;
    t.Start(Row2764, 1, 1, SimAdapter::Eprom);
    SimChip* chip = t.Insert(Row2764);
    t.Seed(0, 0xFF);
    t.keyboard.TypeAhead(c.Typed, 6);  // waiting at the 7th poll: after the 7th byte
    t.app->Fields.LastKey = 'J';
    t.Drive(t.Dialog(0, 0xFF) + "J\x1B", [&] {
      if (c.Auto) {
        t.prog->AutoProgram();
      } else {
        t.prog->ProgramCommand();
      }
    });
    // No verify after the abort.
    EXPECT_EQ(t.Boxes(), (std::vector<std::string>{c.Auto ? ReadyToAuto : ReadyToProgram, Aborted}));
    EXPECT_EQ(t.keyboard.AheadLeft(), 0u) << "keys left in the keyboard buffer";
    EXPECT_EQ(t.app->Fields.LastKey, 0);
    Bench::ExpectCells(*chip, 0, 6, 0);
    Bench::ExpectErased(*chip, 7, 0xFF);
    t.ExpectSocketOffAndNoViolation();
    EXPECT_EQ(RowText(t.screen, 16, 5, 40), std::string(40, ' '));
  }
}

// ---- Auto ----

TEST_F(ProgramTest, AutoEndsWithTheBeepAlone) {
  Start(Row2764, 1, 1, SimAdapter::Eprom);
  SimChip* chip = Insert(Row2764);
  Seed(0, 0x1FF);
  Drive(Dialog(0, 0x1FF) + "J", [&] { prog->AutoProgram(); });
  EXPECT_EQ(Boxes(), std::vector<std::string>{ReadyToAuto});
  ExpectCells(*chip, 0, 0x1FF, 0);
  EXPECT_TRUE(EndedWithBeep());
  ExpectSocketOffAndNoViolation();
}

TEST_F(ProgramTest, AutoProgramsNothingWhenTheDeviceIsNotBlank) {
  Start(Row2764, 1, 1, SimAdapter::Eprom);
  SimChip* chip = Insert(Row2764);
  chip->Cells()[0x1ABC] = 0x00;
  chip->Cells()[0x1FFF] = 0x7F;
  Seed(0, 0xFF);
  Drive(Dialog(0, 0xFF) + "J\x1B", [&] { prog->AutoProgram(); });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{ReadyToAuto, NotBlank(2)}));
  ExpectErased(*chip, 0, 0xFF);
  ExpectSocketOffAndNoViolation();
}

TEST_F(ProgramTest, AutoCountsTheBytesTheVerifyFound) {
  // Standard gives one pulse without reading back: a stuck bit shows only in the verify.
  Start(Row2716, 1, 5, SimAdapter::Eprom);
  SimChip* chip = Insert(Row2716);
  ASSERT_EQ(Data(5) & 1, 0);
  ASSERT_EQ(Data(9) & 1, 0);
  chip->Faults.StuckBits = {{5, 0, true}, {9, 0, true}};
  Seed(0, 0x1F);
  Drive(Dialog(0, 0x1F) + "JJJ\x1B", [&] { prog->AutoProgram(); });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{ReadyToAuto, Mismatch, Mismatch, BadBytes(2)}));
  ExpectSocketOffAndNoViolation();
}

TEST_F(ProgramTest, AutoAfterADeviceReadProposesBufferStartZero) {
  Start(Row2764, 1, 1, SimAdapter::Eprom);
  SimChip* chip = Insert(Row2764);
  Seed(0, 0x3F);
  ops->BufferFromDevice = true;
  app->Store.SecondBuffer.Offset = 0x20;
  Drive(Dialog(0, 0x3F) + "J", [&] { prog->AutoProgram(); });
  EXPECT_FALSE(ops->BufferFromDevice);
  ExpectCells(*chip, 0, 0x3F, 0);
  ExpectSocketOffAndNoViolation();
}

// ---- Every way out switches the socket off ----

TEST(ProgramCommand, EscOrNoInAnyQuestionLeavesTheSocketOff) {
  struct Case {
    const char* What;
    std::string Keys;  // after the dialog
    std::vector<std::string> Boxes;
    bool Auto;
  };
  const Case cases[] = {
      {"Esc at Fertig zum Programmieren?", "\x1B", {ReadyToProgram}, false},
      {"No at Fertig zum Programmieren?", "N", {ReadyToProgram}, false},
      {"Esc at Fertig zum Auto-Programm?", "\x1B", {ReadyToAuto}, true},
      {"Esc at the verify's mismatch", "J\x1B", {ReadyToProgram, Mismatch}, false},
      {"No at the verify's mismatch", "JN", {ReadyToProgram, Mismatch}, false},
      {"Auto, Esc at the verify's mismatch", "J\x1B", {ReadyToAuto, Mismatch}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Bench t;
    t.Start(Row2716, 1, 5, SimAdapter::Eprom);
    t.Insert(Row2716)->Faults.StuckBits = {{5, 0, true}};
    t.Seed(0, 0x1F);
    t.Drive(t.Dialog(0, 0x1F) + c.Keys, [&] {
      if (c.Auto) {
        t.prog->AutoProgram();
      } else {
        t.prog->ProgramCommand();
      }
    });
    EXPECT_EQ(t.Boxes(), c.Boxes);
    t.ExpectSocketOffAndNoViolation();
  }
}

TEST_F(ProgramTest, EscInTheRangeDialogProgramsNothing) {
  Start(Row2764, 1, 1, SimAdapter::Eprom);
  SimChip* chip = Insert(Row2764);
  Seed(0, 0x1F);
  Drive("\x1B", [&] { prog->ProgramCommand(); });
  EXPECT_TRUE(Boxes().empty());
  ExpectErased(*chip, 0, 0x1F);
  ExpectSocketOffAndNoViolation();
}

TEST_F(ProgramTest, AnEmptyBufferIsRefusedWithError28) {
  Start(Row2764, 1, 1, SimAdapter::Eprom);
  Insert(Row2764);
  Drive("\x1B", [&] { prog->ProgramCommand(); });
  EXPECT_EQ(Boxes(), std::vector<std::string>{Error("Kein File geladen")});
  ExpectSocketOffAndNoViolation();
}

TEST_F(ProgramTest, AnUnreadableBufferPageStopsWithError23) {
  Start(Row27256, 2, 1, SimAdapter::Eprom);
  SimChip* chip = Insert(Row27256);
  Seed(0, 0x7FFF);  // two pages; the second is resident
  dos.FailCall(DosCall::Read, 1, DosFailMode::FromThenOn);
  Drive(Dialog(0, 0x7FFF) + "J\x1B", [&] { prog->ProgramCommand(); });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{ReadyToProgram, Error("VIRADAV.$$$ nicht ge\x94" "ffnet")}));
  ExpectErased(*chip, 0, 0x7FFF);
  ExpectSocketOffAndNoViolation();
}

// ---- Clear ----

TEST_F(ProgramTest, ClearErasesAnEepromAndBlankTestsIt) {
  Start(Row28C256, 1, 1, SimAdapter::Eprom);
  SimChip* chip = Insert(Row28C256);
  std::vector<uint8_t> image(0x8000);
  for (uint32_t a = 0; a < image.size(); ++a) image[a] = Data(a);
  chip->Load(image);
  Drive("J", [&] { prog->ClearEeprom(); });
  // A passed blank test shows nothing.
  EXPECT_EQ(Boxes(), std::vector<std::string>{ReadyToClear});
  EXPECT_TRUE(std::all_of(chip->Cells().begin(), chip->Cells().end(),
                          [&](uint8_t v) { return v == chip->Spec().Erased; }));
  EXPECT_EQ(app->Targets.Params.PulseWidth, ClearPulseWidth);
  ExpectSocketOffAndNoViolation();
}

TEST_F(ProgramTest, ClearOfAnEepromThatStaysWrittenIsReportedByTheBlankTest) {
  Start(Row2864, 1, 1, SimAdapter::Eprom);
  SimChip* chip = Insert(Row2864);
  chip->Load(std::vector<uint8_t>(0x2000, 0x00));
  chip->Faults.StuckBits = {{0x100, 3, true}, {0x1000, 0, false}};
  chip->Cells()[0x1000] = 0x01;
  Drive("J\x1B", [&] { prog->ClearEeprom(); });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{ReadyToClear, NotBlank(1)}));
  ExpectSocketOffAndNoViolation();
}

TEST(ProgramCommand, ClearRefusals) {
  struct Case {
    const char* What;
    uint8_t Device, Mode, Vpp;
    SimAdapter Adapter;
    std::string Keys;
    std::vector<std::string> Boxes;
  };
  const Case cases[] = {
      {"an EPROM: error 34", Row2764, 1, 1, SimAdapter::Eprom, "\x1B", {OnlyEeprom}},
      {"a controller: error 34", Row8751, 1, 2, SimAdapter::Socket8751, "\x1B", {OnlyEeprom}},
      {"an EEPROM on the gang adapter", Row28C64, 1, 1, SimAdapter::Gang, "N",
       {Question("Falscher Adapter. WECHSELN?")}},
      {"Esc at Fertig zum Löschen?", Row28C64, 1, 1, SimAdapter::Eprom, "\x1B", {ReadyToClear}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Bench t;
    t.Start(c.Device, c.Mode, c.Vpp, c.Adapter);
    SimChip* chip = t.Insert(c.Device);
    chip->Cells()[0] = 0x12;
    t.Drive(c.Keys, [&] { t.prog->ClearEeprom(); });
    EXPECT_EQ(t.Boxes(), c.Boxes);
    EXPECT_EQ(chip->Cells()[0], 0x12);
    t.ExpectSocketOffAndNoViolation();
  }
}

// ---- Security ----

TEST(ProgramCommand, SecuritySetsBothLockBitsAndTheDeviceReadsBackProtected) {
  struct Case {
    const char* What;
    uint8_t Device, Mode, Vpp;
    SimAdapter Adapter;
    std::string Pulse;
    size_t PulsesPerBit;
  };
  const Case cases[] = {
      {"8751 Intel Quick: 25 pulses of 100 us per bit", Row8751, 1, 2, SimAdapter::Socket8751, "P 1", 25},
      {"8751 Standard: one pulse of 50 ms per bit", Row8751, 2, 3, SimAdapter::Socket8751, "P 500", 1},
      {"8752 on the 8751/52 socket", Row8752, 1, 2, SimAdapter::Socket8752, "P 1", 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Bench t;
    t.Start(c.Device, c.Mode, c.Vpp, c.Adapter, true);
    SimChip* chip = t.Insert(c.Device);
    std::vector<uint8_t> image(0x100);
    for (uint32_t a = 0; a < image.size(); ++a) image[a] = Data(a);
    chip->Load(image);
    t.Drive("J ", [&] { t.prog->SetSecurity(); });
    EXPECT_EQ(t.Boxes(), (std::vector<std::string>{AskSecurity, SecuritySet}));
    EXPECT_EQ(chip->LockBits(), 3);
    // Each pulse: ALE/PROG low for the pulse, then high for 100 us.
    size_t pulses = 0;
    for (size_t i = 0; i + 1 < t.trace.Lines.size(); ++i) {
      if (t.trace.Lines[i] == "W 303 39") {
        ++pulses;
        EXPECT_EQ(t.trace.Lines[i + 1], c.Pulse);
      }
    }
    EXPECT_EQ(pulses, 2 * c.PulsesPerBit);
    t.ExpectSocketOffAndNoViolation();
    EXPECT_EQ(t.speaker.Tones.back(), (ToneRecord{880, 100}));
    // Read back through the socket: the contents are hidden now.
    t.port->PowerUp(AdapterKind::Socket8751);
    EXPECT_EQ(t.port->ReadByte8751(0x10), 0xFF);
    t.port->PowerDown();
    EXPECT_EQ(chip->Cells()[0x10], Data(0x10));
  }
}

TEST(ProgramCommand, SecurityRefusals) {
  struct Case {
    const char* What;
    uint8_t Device, Mode, Vpp;
    SimAdapter Adapter;
    std::string Keys;
    std::vector<std::string> Boxes;
  };
  const Case cases[] = {
      {"an EPROM: error 37", Row2764, 1, 1, SimAdapter::Eprom, "\x1B", {Only8751}},
      {"an 8748: error 37", Row8748, 1, 3, SimAdapter::Socket8748, "\x1B", {Only8751}},
      {"an 8751 with the EPROM socket fitted: error 37", Row8751, 1, 2, SimAdapter::Eprom, "\x1B",
       {Only8751}},
      {"No at Leseschutz aktivieren?", Row8751, 1, 2, SimAdapter::Socket8751, "N", {AskSecurity}},
      {"Esc at Leseschutz aktivieren?", Row8751, 1, 2, SimAdapter::Socket8751, "\x1B", {AskSecurity}},
      {"an 8752 on the plain 8751 socket", Row8752, 1, 2, SimAdapter::Socket8751, "N",
       {Question("Falscher Adapter. WECHSELN?")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Bench t;
    t.Start(c.Device, c.Mode, c.Vpp, c.Adapter);
    SimChip* chip = t.Insert(c.Device);
    t.Drive(c.Keys, [&] { t.prog->SetSecurity(); });
    EXPECT_EQ(t.Boxes(), c.Boxes);
    EXPECT_EQ(chip->LockBits(), 0);
    t.ExpectSocketOffAndNoViolation();
  }
}

// Hand-written traces of the 8751 socket; its power-up takes the port-4 code AND 0xF0.
Lines PowerUp8751For(const std::string& code) {
  return {"W 304 " + code, "M 50", "W 302 9A", "W 301 A7", "W 303 3F",
          "M 1000",        "W 300 00", "W 305 FF", "W 306 FF", "M 50"};
}
// Mode 2, Standard, 21 V: code 0x42.
const Lines PowerUp8751 = PowerUp8751For("42");
const Lines PowerDownTrace = {"W 300 00", "W 301 AA", "W 302 BA", "W 303 3A",
                              "W 304 03", "W 305 00", "W 306 00"};
Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// The adapter identification of the gate, answered at the first attempt: it ends with
// the socket off and 100 ms.
Lines IdentifyTrace(const Lines& reads) {
  return Join({PowerDownTrace, {"M 50", "W 304 02"}, reads, PowerDownTrace, {"M 100"}});
}

// EPROM/Security from the command's start: the gate's identification (which leaves the
// socket off), question 23, the power-up, both lock bits, the switch-off. No other
// switch-off: not before the gate, not after a no.
TEST(ProgramCommand, SecurityTraceFromTheCommandsStart) {
  const auto lockBit = [](unsigned pulses, const std::string& width) {
    Lines l;
    for (unsigned i = 0; i < pulses; ++i) {
      l.insert(l.end(), {"W 303 39", "P " + width, "W 303 3D", "P 1"});
    }
    return l;
  };
  const auto security = [&](const std::string& code, unsigned pulses, const std::string& width) {
    return Join({PowerUp8751For(code),
                 {"W 301 A5", "P 1", "W 303 3D", "P 15"}, lockBit(pulses, width),  // lock bit 1
                 {"W 301 A9", "P 2"}, lockBit(pulses, width),                      // lock bit 2
                 {"W 303 3F", "P 500", "W 303 3E", "P 50"}, PowerDownTrace});
  };
  const Lines id8751 = IdentifyTrace({"R 306 F7", "R 306 F7"});
  const Lines id8752 = IdentifyTrace({"R 306 E7", "R 306 E7"});
  struct Case {
    const char* What;
    uint8_t Device, Mode, Vpp;
    SimAdapter Adapter;
    std::string Keys;
    Lines Trace;
    uint8_t LockBits;
  };
  const Case cases[] = {
      {"8751 Standard at 21 V", Row8751, 2, 3, SimAdapter::Socket8751, "J ",
       Join({id8751, security("42", 1, "500")}), 3},
      {"8751 Intel Quick at 12,7 V", Row8751, 1, 2, SimAdapter::Socket8751, "J ",
       Join({id8751, security("82", 25, "1")}), 3},
      {"8752 Intel Quick on the 8751/52 socket", Row8752, 1, 2, SimAdapter::Socket8752, "J ",
       Join({id8752, security("82", 25, "1")}), 3},
      {"no to question 23: nothing after the identification", Row8751, 2, 3,
       SimAdapter::Socket8751, "N", id8751, 0},
      {"Esc at question 23", Row8752, 1, 2, SimAdapter::Socket8752, "\x1B", id8752, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Bench t;
    t.Start(c.Device, c.Mode, c.Vpp, c.Adapter, true);
    t.Insert(c.Device);
    t.Drive(c.Keys, [&] { t.prog->SetSecurity(); });
    ExpectTrace(t.trace.Lines, c.Trace);
    EXPECT_EQ(t.sim.Chip(1)->LockBits(), c.LockBits);
    t.ExpectSocketOffAndNoViolation();
  }
}

// EPROM/Clear of a 28C256 from the command's start: identification, the confirmation's
// switch-off and power-up, the chip clear, one switch-off, then the blank test over the
// whole device, which ends with its own switch-off and 100 ms. Nothing follows.
TEST_F(ProgramTest, ClearTraceOfThe28C256FromTheCommandsStart) {
  Start(Row28C256, 1, 1, SimAdapter::Eprom, true);
  SimChip* chip = Insert(Row28C256);
  std::vector<uint8_t> image(0x8000);
  for (uint32_t a = 0; a < image.size(); ++a) image[a] = Data(a);
  chip->Load(image);
  Drive("J", [&] { prog->ClearEeprom(); });
  EXPECT_EQ(Boxes(), std::vector<std::string>{ReadyToClear});
  // 28C256: ReadSelect 40 02, ReadPrepare 01, ReadStrobe 00, Idle 40 02 05; Setup 40 02
  // 01, Pulse 00 02 01. A14 goes to port-1 bit 7.
  Lines expected = Join({IdentifyTrace({"R 306 FD"}),
                         PowerDownTrace, {"M 100"},                            // confirmation
                         {"W 304 02", "M 50", "W 301 EA", "W 302 B8", "W 303 3F",  // power-up
                          "W 300 00", "W 305 FF", "W 306 FF", "M 50"},
                         {"W 305 00", "W 304 03", "W 300 00", "W 301 EA", "W 302 B8",  // clear
                          "W 303 3D", "S", "W 303 39", "S", "W 301 AA", "W 302 B8", "P 100",
                          "W 301 EA", "W 302 B8", "S", "W 303 3D", "S", "W 303 3F"},
                         PowerDownTrace});
  // The cleared chip reads 0xFF throughout: the first byte is not 0x00, so the blank
  // test reads it a second time and expects 0xFF from there on.
  for (uint32_t a = 0; a < 0x8000; ++a) {
    uint8_t mid = static_cast<uint8_t>((a >> 8) & 0x7F);
    if (mid > 0x3F) mid = static_cast<uint8_t>((mid & 0xBF) | 0x80);
    const std::string port1 = "W 301 " + HexByte(static_cast<uint8_t>((mid | 0x40) ^ 0xAA));
    for (int read = 0; read < (a == 0 ? 2 : 1); ++read) {
      expected.insert(expected.end(),
                      {"W 304 02", "W 300 " + HexByte(static_cast<uint8_t>(a & 0xFF)), port1,
                       "W 302 B8", "S", "W 303 3B", "S", "W 303 3A", "S", "R 305 FF", port1,
                       "W 302 B8", "W 303 3F"});
    }
  }
  expected.insert(expected.end(), PowerDownTrace.begin(), PowerDownTrace.end());
  expected.push_back("M 100");
  ExpectTrace(trace.Lines, expected);
  ExpectSocketOffAndNoViolation();
}

// A refused Clear writes nothing after the gate's identification.
TEST_F(ProgramTest, ClearRefusedByTheGateEndsWithTheIdentification) {
  Start(Row28C64, 1, 1, SimAdapter::Gang, true);
  Insert(Row28C64);
  Drive("N", [&] { prog->ClearEeprom(); });
  EXPECT_EQ(Boxes(), std::vector<std::string>{Question("Falscher Adapter. WECHSELN?")});
  ExpectTrace(trace.Lines, IdentifyTrace({"R 306 FE"}));
  ExpectSocketOffAndNoViolation();
}

TEST_F(ProgramTest, ProgramTraceOnThe8751AroundTheRange) {
  // One erased byte: the programming pass writes nothing to the card, so what stands
  // between the power-ups is the frame of the 8751 socket alone.
  Start(Row8751, 2, 3, SimAdapter::Socket8751, true);
  Insert(Row8751);
  Seed(0, 0, [](uint32_t) { return uint8_t{0xFF}; });
  OnBox = [this](const std::string& box) {
    if (box == ReadyToProgram) trace.Lines.clear();
  };
  Drive(Dialog(0, 0) + "J", [&] { prog->ProgramCommand(); });
  ExpectTrace(trace.Lines,
              Join({{"M 100"}, PowerUp8751,                       // the confirmation
                    PowerUp8751, {"M 100", "W 304 42", "M 100"},  // programming voltage on
                    {"W 303 3D", "M 500", "W 303 3F", "M 500"},   // EA/Vpp around the range
                    PowerDownTrace,
                    {"M 300", "M 700"}, PowerUp8751,              // the pause, then the verify
                    {"W 304 42", "W 303 3F", "W 300 00", "W 301 A7", "S", "W 301 A6", "S",
                     "R 305 FF", "W 301 A7", "S"},
                    PowerDownTrace, PowerDownTrace, PowerDownTrace}));
  ExpectSocketOffAndNoViolation();
}

TEST_F(ProgramTest, An8751ProgrammedWithIntelQuickThenProtected) {
  Start(Row8751, 1, 2, SimAdapter::Socket8751);
  SimChip* chip = Insert(Row8751);
  Seed(0, 0xFF);
  Drive(Dialog(0, 0xFF) + "J", [&] { prog->ProgramCommand(); });
  EXPECT_EQ(Boxes(), std::vector<std::string>{ReadyToProgram});
  ExpectCells(*chip, 0, 0xFF, 0);
  for (uint32_t a = 0; a < 0x100; ++a) ASSERT_EQ(chip->PulseCount(a), 25u) << a;
  shown.clear();
  Drive("J ", [&] { prog->SetSecurity(); });
  EXPECT_EQ(chip->LockBits(), 3);
  // The verify now reads 0xFF everywhere: every byte differs.
  shown.clear();
  Drive(Dialog(0, 0) + "J\x1B\x1B", [&] { ops->VerifyCommand(); });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Question("Fertig zum Vergleichen?"), Mismatch, BadBytes(1)}));
  ExpectSocketOffAndNoViolation();
}

// The commands as the menu reaches them: the program's own port layer on the card.
TEST(ProgramCommandTable, EpromMenuItemsReachTheProgrammingCommands) {
  struct Case {
    const char* What;
    uint8_t Device, Mode, Vpp;
    SimAdapter Adapter;
    uint8_t Item;
    std::string Keys;
    std::vector<std::string> Boxes;
  };
  const Case cases[] = {
      {"3,1 Auto", Row2764, 1, 1, SimAdapter::Eprom, 1, "0\r1F\r\r\rJ", {ReadyToAuto}},
      {"3,3 Program", Row2764, 1, 1, SimAdapter::Eprom, 3, "0\r1F\r\r\rJ", {ReadyToProgram}},
      {"3,6 Clear", Row28C64, 1, 1, SimAdapter::Eprom, 6, "J", {ReadyToClear}},
      {"3,7 Security", Row8751, 1, 2, SimAdapter::Socket8751, 7, "J ", {AskSecurity, SecuritySet}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    PcVideo screen;
    ScriptedKeyboard keyboard;
    RecordingSpeaker speaker;
    VirtualClock clock;
    DosMemory dos;
    SimCard sim{clock};
    sim.FitAdapter(c.Adapter);
    SimChip* chip = sim.Insert(1, Bench::SimName(c.Device));
    ASSERT_NE(chip, nullptr);
    if (c.Item == 6) chip->Cells()[0x100] = 0x00;  // written: Clear must erase it
    Settings s;
    s.IoBase = 0x300;
    s.MemoryKind = static_cast<uint8_t>(FindDevice(c.Device)->Kind);
    s.DeviceIndex = c.Device;
    s.VppIndex = c.Vpp;
    s.ModeIndex = c.Mode;
    s.DefaultFileName = "*.COM";
    s.ModifyAllowed = 1;
    const SettingsRecord bytes = EncodeSettings(s);
    dos.AddFile("C:\\VIRADAV.CFG", std::string(bytes.begin(), bytes.end()));
    Application app(Platform{screen, keyboard, speaker, clock, dos, sim, clock});
    ASSERT_TRUE(app.StartUp());
    // Start-up detection (Security asks for the adapter found there).
    app.Detect.StartupDetection();
    // Data in the buffer for Auto and Program.
    app.Shared.FillByte = FindDevice(c.Device)->ErasedValue;
    ASSERT_TRUE(testing::WritePattern(app.Store, 0, 0x1F, Data));
    app.Store.CurrentBuffer.End = 0x1F;
    app.Shared.BufferLoaded = true;
    std::vector<std::string> boxes;
    keyboard.BeforeRead = [&] {
      const std::string row = RowText(screen, 12);
      const size_t left = row.find('\xBA');
      const size_t right = row.rfind('\xBA');
      if (left != std::string::npos && right > left) boxes.push_back(Trim(row.substr(left + 1, right - left - 1)));
    };
    keyboard.Type(c.Keys);
    app.RunCommand(Command{3, c.Item});
    EXPECT_EQ(boxes, c.Boxes);
    EXPECT_EQ(keyboard.Pending(), 0u);
    EXPECT_EQ(keyboard.ReadsPastEnd, 0u);
    switch (c.Item) {
      case 1:
      case 3:
        for (uint32_t a = 0; a < 0x20; ++a) EXPECT_EQ(chip->Cells()[a], Data(a)) << a;
        break;
      case 6:
        EXPECT_EQ(chip->Cells()[0x100], chip->Spec().Erased);
        break;
      case 7:
        EXPECT_EQ(chip->LockBits(), 3);
        break;
    }
    EXPECT_FALSE(sim.SocketPowered());
    EXPECT_EQ(sim.ViolationText(), "");
  }
}

}  // namespace
}  // namespace viradav
