/*
 * Drives card detection, adapter identification, the check before device operations, Module Select
 * and the IO address dialog at the level of single port accesses. The fixture builds a whole
 * Application on headless backends, gives it a fake or simulated card, and feeds it scripted keys.
 * Just before a key is read, the screen is looked at and what stands there goes into a list, so a
 * test compares the boxes in the order the user would meet them. The fake card logs its port
 * traffic and the timer's waits in one list, which fixes their order relative to each other. Tests
 * set the hardware either before start-up, to shape what start-up finds, or after it, to shape the
 * command under test. Some codes and address rules are checked directly, without the fixture.
 */
#include "programmer/detection.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/settings.h"
#include "core/text.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"
#include "platform/interfaces/ports.h"
#include "platform/interfaces/wait_observer.h"
#include "platform/terminal/pc_video.h"
#include "programmer/module_port.h"
#include "sim/sim_card.h"
#include "support/box_text.h"
#include "support/key_script.h"
#include "support/screen_text.h"
#include "support/settings_file.h"
#include "tui/main_screen.h"

namespace viradav {
namespace {

using testing::RowText;

std::string Hex2(unsigned v) { return HexByte(static_cast<uint8_t>(v)); }

// The card as detection sees it, with a jumper base. Port 5 reads back the card's latch
// while port 4 bit 0 is set (nothing drives the device lines otherwise: 0xFF). Port 6
// reads the adapter's code; a card with Port6Echo reads back its socket latch instead
// while port 2 bit 7 is clear, and StuckBits read 0 there. Nothing at an address (no
// card, or another base) reads a floating bus: 0xFF. Logs every access as "W5=55",
// "R6=FD" (offsets from the jumper; other ports as "W@2F8=.."), and the pulse timer's
// waits beside them ("D50", "S", "P10").
class FakeCard : public Ports, public WaitObserver {
 public:
  // The same value as the default ioBase of Start, so card and program agree unless a test moves
  // one of them.
  uint16_t Jumper = 0x300;
  bool Fitted = true;
  uint8_t Adapter = CodeEpromSocket;
  // The card test reads port 6 too and takes an entry when that read is not an echo. Fill this
  // after Start and run the identification alone, or the first code is used up before it counts.
  std::deque<uint8_t> FirstCodes;  // read from port 6 before Adapter, one per read
  // Compared with PresenceTests, which Start sets back to 0. Set after Start, a value of 2 makes
  // the next two tests fail and lets the third pass.
  unsigned DeafTests = 0;          // presence tests whose port-5 echo is missing
  bool Port6Echo = false;
  uint8_t StuckBits = 0;

  // Called before the first access of all.
  std::function<void()> OnFirstAccess;

  unsigned PresenceTests = 0;
  unsigned CodeReads = 0;  // identification reads: port 6 with port 4 at 0x02
  std::vector<std::string> Log;

  uint8_t In(uint16_t port) override {
    FirstAccess();
    const uint8_t value = Answer(port);
    // The value is worked out first and logged afterwards, so the entry shows exactly what the
    // caller gets.
    Log.push_back("R" + Name(port) + "=" + Hex2(value));
    return value;
  }
  void Out(uint16_t port, uint8_t value) override {
    FirstAccess();
    Log.push_back("W" + Name(port) + "=" + Hex2(value));
    // A write the card does not decode is still in the log but leaves the latches alone, so a
    // program at the wrong base cannot prepare an echo.
    if (!Decoded(port)) return;
    const unsigned offset = port - Jumper;
    Latch[offset] = value;
    // A presence test is recognised by its first pattern, 0x55 on port 5 with port 4 bit 0 already
    // set. The deafness decided here lasts until the next 0x55, so the 0xAA half of the same test
    // goes unanswered too.
    if (offset == PortData && value == 0x55 && (Latch[PortVpp] & 1)) {
      ++PresenceTests;
      deaf = PresenceTests <= DeafTests;
    }
  }
  void OnShortWait() override { Log.push_back("S"); }
  void OnPulseDelay(uint32_t units) override { Log.push_back("P" + std::to_string(units)); }
  void OnDelayMs(uint32_t ms) override { Log.push_back("D" + std::to_string(ms)); }

 private:
  void FirstAccess() {
    // The callback is taken out of the member before it runs, so it fires once, even if it should
    // touch the ports itself.
    if (OnFirstAccess) std::exchange(OnFirstAccess, nullptr)();
  }
  bool Decoded(uint16_t port) const {
    return Fitted && port >= Jumper && port < Jumper + CardPortCount;
  }
  std::string Name(uint16_t port) const {
    // Goes by the jumper alone and not by Fitted, so accesses to the place of a missing card are
    // still logged as offsets. An '@' in the log therefore means a port outside the jumpered
    // eight.
    if (port >= Jumper && port < Jumper + CardPortCount) return std::to_string(port - Jumper);
    return "@" + HexWord(port).substr(1);
  }
  uint8_t Answer(uint16_t port) {
    if (!Decoded(port)) return 0xFF;
    switch (port - Jumper) {
      case PortData:
        // An undriven or deaf port 5 gives 0xFF, which equals neither 0x55 nor 0xAA, so it cannot
        // pass for an echo.
        if ((Latch[PortVpp] & 1) && !deaf) return Latch[PortData];
        return 0xFF;
      case PortSockets:
        // PowerDown writes 0xBA to port 2, which sets bit 7, and the card test writes 0x3A, which
        // clears it. So an echoing card still gives its adapter code to the identification that
        // follows a PowerDown.
        if (Port6Echo && !(Latch[PortAddressHigh] & 0x80)) {
          return static_cast<uint8_t>(Latch[PortSockets] & ~StuckBits);
        }
        // The card test reads port 6 with port 4 at 0x03, so its read is not counted here, though
        // it can still take an entry from FirstCodes.
        if (Latch[PortVpp] == 0x02) ++CodeReads;
        if (!FirstCodes.empty()) {
          const uint8_t code = FirstCodes.front();
          FirstCodes.pop_front();
          return code;
        }
        return Adapter;
      default:
        return 0xFF;
    }
  }

  // Starts at zero, so port 4 bit 0 is clear and port 5 floats until the program has written port
  // 4.
  uint8_t Latch[CardPortCount] = {};
  bool deaf = false;
};

// Used both inside the full traces and by EndsSwitchedOff. The comparison is in order, so writing
// the same values in another sequence fails the tests.
const std::vector<std::string> PowerDownWrites = {"W0=00", "W1=AA", "W2=BA", "W3=3A",
                                                  "W4=03", "W5=00", "W6=00"};

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Texts as the boxes show them, trimmed at both ends.
using testing::Error;
using testing::FreeQuestion;
using testing::Question;
const std::string JumpersSet =
    FreeQuestion("Ist das RE-Vader auf die neue IO-Adresse eingestellt?");
const std::string NoCard = Error("RE-Vader nicht vorhanden");
const std::string NoSocket = Error("Kein Sockel angeschlossen");
const std::string SystemIo = Error("IO von System belegt");
const std::string WrongAdapter = Question("Falscher Adapter. WECHSELN?");
// Umlauts are code page 437 bytes, as in the screen memory. A hex escape runs on over following
// hex digits; here it ends because 'h' is none. A text with a letter from a to f after the escape
// must be split into two literals.
const std::string ChooseTarget = Question("EPROM-Typ ausw\x84hlen?");
const std::string Undocumented = FreeQuestion("IO-Adresse ist nicht dokumentiert. BELEGEN?");
// The name goes in with its padding, as in "8751-Sockel   ", so the blanks before "wechseln" are
// part of what is compared. An empty name leaves the two blanks that stood around it.
std::string ChangeTo(const std::string& name) {
  return Question("Nach " + name + " wechseln: FERTIG?");
}
std::string Reserved(const std::string& name) {
  return Question("IO f\x81r " + name + " reserviert. BELEGEN?");
}
std::string Adjusted(const std::string& hex) {
  return Question("IO-Adresse auf $" + hex + " justiert. OK?");
}
// Not a text from the screen but the label Record makes for an opened dialog. The value has the
// six digits of the entry field, such as 000300, while the question about the adjusted address
// shows four.
std::string IoDialog(const std::string& value) { return "IO-Dialog $" + value; }

std::string AdapterLine(const std::string& name) { return "Angeschlossener Adapter: " + name; }

// A whole program on headless backends with a fake card (or the simulated one) at its
// ports; start-up has detected it. The interaction is recorded at every key read: the
// box on row 12 (every read), or the IO dialog with its value (once each time it opens).
struct DetectionTest : ::testing::Test {
  PcVideo screen;
  ScriptedKeyboard keyboard;
  RecordingSpeaker speaker;
  // Must stay above sim, which takes a reference to it during construction.
  VirtualClock clock;
  DosMemory dos;
  FakeCard card;
  SimCard sim{clock};
  // Start hands this to the new Application, so a test that wants the simulated card has to change
  // it before calling Start.
  Ports* ports = &card;  // what answers at the ports: the fake card or the simulated one
  // Declared after the backends and the cards it uses, so it is destroyed before them.
  std::unique_ptr<Application> app;
  // This and detect point into app. They go stale when Start replaces the application and are set
  // again there.
  ModulePort* port = nullptr;
  Detection* detect = nullptr;
  // Start empties this before and after start-up, but Run does not. A test that runs several
  // commands either clears it in between or expects the boxes of them all.
  std::vector<std::string> shown;
  // What start-up did at the ports and showed.
  std::vector<std::string> startLog, startShown;
  std::vector<std::string> keyLines;  // row 25, columns 3-78, at each box
  // Called with each box before its key is read: the user changing the hardware.
  std::function<void(const std::string&)> OnBox;

  void SetUp() override {
    // The hook runs while the box is still on the screen and before its key is delivered, which is
    // what lets OnBox change the hardware ahead of the answer.
    keyboard.BeforeRead = [this] {
      testing::StopAtScriptEnd(keyboard);
      Record();
    };
  }

  // startKeys answer what start-up shows (error 25 or 26 when the card is not there).
  void Start(uint8_t kind, uint8_t device, uint8_t vpp, uint8_t mode, uint16_t ioBase = 0x300,
             const std::string& startKeys = "") {
    // These settings reach the program through the file alone; nothing is set in the application
    // directly. Start-up therefore has to read and decode the record before the target and IO base
    // can take effect.
    Settings s = testing::StartSettings(kind, device, vpp, mode);
    s.IoBase = ioBase;
    dos.AddFile("C:\\VIRADAV.CFG", testing::SettingsFileBytes(s));
    shown.clear();
    card.Log.clear();
    // Without this, make_unique would build the new application while the old one still existed,
    // both on the same screen, keyboard and files.
    app.reset();
    // The clock fills two places of the platform. The wait observer is passed for the fake card
    // alone, as the simulated one keeps no log, so with sim the card's Log stays empty.
    app = std::make_unique<Application>(Platform{screen, keyboard, speaker, clock, dos, *ports,
                                                 clock, ports == &card ? &card : nullptr});
    port = &app->CardPort;
    detect = &app->Detect;
    Keys(startKeys);
    bool started = false;
    Run([&] { started = app->StartUp(); });
    ASSERT_TRUE(started);
    // Start-up's traffic and boxes are set aside and the live lists emptied, so that what a test
    // finds in Log and shown comes from its own command.
    startLog = card.Log;
    startShown = shown;
    shown.clear();
    keyLines.clear();
    card.Log.clear();
    // The counters go back to 0, but Adapter, Jumper, FirstCodes, DeafTests and the latches stay
    // as they are. Values set before Start are therefore still in force for the command after it.
    card.CodeReads = 0;
    card.PresenceTests = 0;
  }
  // A 2764 (EPROM, Fast 25/3, 12,5 V) on the 8-bit socket.
  void StartWith2764() { Start(1, 3, 1, 1); }

  // Sorts the screen into three cases: a message or question box on row 12, the IO dialog known by
  // its title on row 10, or anything else. The box is tried first and wins if both are there.
  void Record() {
    const std::string row = RowText(screen, 12);
    const size_t left = row.find('\xBA');
    const size_t right = row.rfind('\xBA');
    // Takes the outermost double frame lines of the row. If there is just one, left and right are
    // equal and the test fails, so no empty box is recorded.
    if (left != std::string::npos && right > left) {
      const std::string box = Trim(row.substr(left + 1, right - left - 1));
      // A frame on row 12 is not enough, since other dialogs may have one there. What makes it a
      // box to record is the answer it asks for.
      if (box.find("Ja/Nein") != std::string::npos || box.find("<ESC>") != std::string::npos) {
        shown.push_back(box);
        keyLines.push_back(RowText(screen, 25, 3, 76));
        if (OnBox) OnBox(box);
        return;
      }
    }
    if (RowText(screen, 10).find(" IO-Adre\xE1raum ") != std::string::npos) {
      // Skips the blank and the dollar sign and takes the six digits of the entry field.
      const size_t dollar = row.find(" $");
      const std::string entry = IoDialog(row.substr(dollar + 2, 6));
      // The dialog reads a key for each character typed, so reads that follow a dialog entry
      // directly are dropped. Typing 280 over 000300 leaves the one entry "IO-Dialog $000300". A
      // box in between makes the next opening count as a new one.
      if (shown.empty() || shown.back().rfind("IO-Dialog", 0) != 0) shown.push_back(entry);
      return;
    }
    // One mark per key read, so the four keys of Device Select (memory type, device, voltage,
    // mode) give four marks in the expected lists.
    shown.push_back("?");  // a key read where neither stood: some other dialog
  }

  // Runs a command on the scripted keys; every key must be used, and no more.
  template <typename F>
  void Run(F command) {
    testing::RunOnScript(keyboard, command);
  }
  bool Check(bool allowGang) {
    bool ready = false;
    Run([&] { ready = detect->CheckTargetReady(allowGang); });
    return ready;
  }
  void Keys(const std::string& keys) { keyboard.Type(keys); }

  // The row is 39 columns wide because the label has 25 characters and a name 14.
  std::string AdapterRow() const { return RowText(screen, 21, 40, 39); }
  std::string KeyRow() const { return RowText(screen, 25); }
  Settings SavedSettings() const {
    const auto contents = dos.Contents("C:\\VIRADAV.CFG");
    Settings s;
    SettingsRecord bytes{};
    // A missing or short file leaves the default Settings, so comparing against a value that
    // differs from the default also shows that the file was there.
    if (contents && contents->size() >= bytes.size()) {
      std::copy_n(contents->begin(), bytes.size(), bytes.begin());
      DecodeSettings(bytes, s);
    }
    return s;
  }
  // The socket was left switched off: the last seven writes are PowerDown's.
  bool EndsSwitchedOff() const {
    // Reads and waits are passed over, because a wait such as "D100" may follow the last write.
    std::vector<std::string> writes;
    for (const auto& e : card.Log) {
      if (e[0] == 'W') writes.push_back(e);
    }
    // The length is checked first, since end() - 7 on a shorter list would point before its start.
    return writes.size() >= 7 &&
           std::equal(PowerDownWrites.begin(), PowerDownWrites.end(), writes.end() - 7);
  }
};

// --- Codes, names and the match rule ---

TEST(AdapterCodes, OnlyTheFiveCodesNameAnAdapter) {
  // Each code is given as both reads, so a code that needs a second one is confirmed by it. The
  // counter is wider than a byte, as a uint8_t would wrap at 0xFF and never end the loop. 0xF7 and
  // 0xE7 differ in bit 4 alone, and those are the two that ask for the second read.
  for (unsigned code = 0; code <= 0xFF; ++code) {
    const AdapterReading r = DecodeAdapter(static_cast<uint8_t>(code), static_cast<uint8_t>(code));
    const bool known = code == 0xFD || code == 0xFE || code == 0xFB || code == 0xF7 || code == 0xE7;
    EXPECT_EQ(r.Kind != AdapterKind::None, known) << "code " << Hex2(code);
    EXPECT_EQ(r.Variant8752, code == 0xE7) << "code " << Hex2(code);
    EXPECT_EQ(NeedsSecondRead(static_cast<uint8_t>(code)), code == 0xF7 || code == 0xE7);
  }
}

// The fixed width makes any adapter line fill the same 39 columns, so on redrawing no tail of a
// longer name can remain.
TEST(AdapterCodes, ShownNamesAreFourteenCharacters) {
  struct Case {
    AdapterKind kind;
    bool variant;
    const char* name;
  };
  const Case cases[] = {
      {AdapterKind::None, false, "Kein Sockel   "},
      {AdapterKind::EpromSocket, false, "8 Bit-EPROM   "},
      {AdapterKind::GangAdapter, false, "8 Bit-Multi   "},
      {AdapterKind::Socket8748, false, "8748-Sockel   "},
      {AdapterKind::Socket8751, false, "8751-Sockel   "},
      {AdapterKind::Socket8751, true, "8751/52-Sockel"},
      {AdapterKind::EpromSocket, true, "8 Bit-EPROM   "},  // the variant is the 8751's only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownAdapterName(c.kind, c.variant), c.name);
    EXPECT_EQ(AdapterLineText(c.kind, c.variant), AdapterLine(c.name));
  }
}

// Blanks around the name do not count, but the rest has to match as a whole: "87521" merely begins
// like an 8752, and the blank inside "8752 FB" makes it another name.
TEST(AdapterCodes, OnlyThe8752And8751FBNeedTheVariantSocket) {
  struct Case {
    const char* name;
    bool needs;
  };
  const Case cases[] = {
      {"8752", true},  {" 8752  ", true},  {"8751FB", true}, {"  8751FB ", true},
      {"8751", false}, {" 8751  ", false}, {"87521", false}, {"8752 FB", false},
      {"", false},     {"  2764", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NameNeeds8752Socket(c.name), c.needs) << c.name;
}

TEST(MatchRule, DeviceAdapterVariantAndGang) {
  // A copy, so the changed name and quirk do not reach the catalogue row that d8751 points to
  // below.
  DeviceEntry fb = *FindDevice(12);  // an 8751FB: an 8751 that only the variant takes
  fb.Name = " 8751FB ";
  fb.Quirks.Needs8752Socket = true;  // as its row says
  struct Case {
    const char* what;
    const DeviceEntry* device;
    AdapterKind detected;
    bool variant, allowGang, matches;
  };
  using A = AdapterKind;
  const DeviceEntry* d2764 = FindDevice(3);
  const DeviceEntry* d2816 = FindDevice(14);
  const DeviceEntry* d8748 = FindDevice(10);
  const DeviceEntry* d8751 = FindDevice(12);
  const DeviceEntry* d8752 = FindDevice(13);
  // The rows pin down three rules. The gang adapter takes EPROMs and EEPROMs, and those only with
  // allowGang set. A controller needs its own socket, whatever allowGang says. The variant socket
  // takes the plain 8751 as well, but a device that needs the variant is refused on the plain one.
  const Case cases[] = {
      {"2764 on its socket", d2764, A::EpromSocket, false, false, true},
      {"2764 on the gang, gang allowed", d2764, A::GangAdapter, false, true, true},
      {"2764 on the gang, single only", d2764, A::GangAdapter, false, false, false},
      {"EEPROM 2816 on the gang, gang allowed", d2816, A::GangAdapter, false, true, true},
      {"2764 on the 8748 socket", d2764, A::Socket8748, false, true, false},
      {"2764 without a socket", d2764, A::None, false, true, false},
      {"8748 on its socket", d8748, A::Socket8748, false, false, true},
      {"8748 on the gang", d8748, A::GangAdapter, false, true, false},
      {"8748 on the 8751 socket", d8748, A::Socket8751, false, true, false},
      {"8751 on the plain 8751 socket", d8751, A::Socket8751, false, false, true},
      {"8751 on the variant socket", d8751, A::Socket8751, true, false, true},
      {"8752 on the plain 8751 socket", d8752, A::Socket8751, false, true, false},
      {"8752 on the variant socket", d8752, A::Socket8751, true, false, true},
      {"8752 on the gang", d8752, A::GangAdapter, true, true, false},
      {"8751FB on the plain socket", &fb, A::Socket8751, false, false, false},
      {"8751FB on the variant socket", &fb, A::Socket8751, true, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AdapterMatches(*c.device, c.detected, c.variant, c.allowGang), c.matches) << c.what;
  }
}

// --- The card test and the identification ---

TEST_F(DetectionTest, StartupDetectionTestsTheCardThenReadsTheAdapterAfter50ms) {
  Start(0, 0, 0, 0);
  // 0x55 and 0xAA are complements, so each data line is seen both high and low. Port 6 is tried
  // next with port 2 bit 7 cleared. It answers 0xFD instead of 0x55, so it does not echo on this
  // card, the result of port 5 stands, and no 0xAA is written to port 6.
  const std::vector<std::string> presence = {"D50",   "W4=03", "W5=55", "R5=55", "W5=AA",
                                             "R5=AA", "W2=3A", "W6=55", "R6=FD"};
  // 0xFD is settled by one read. A code of the 8751 sockets would add a second read of port 6.
  const std::vector<std::string> identify = {"D50", "W4=02", "R6=FD"};
  // Both steps begin and end with the power-down writes, so the socket is switched off between
  // them and afterwards. The waits are part of the comparison: dropping or moving one fails the
  // test just as a changed write does.
  const std::vector<std::string> trace = Concat({PowerDownWrites,
                                                 presence,
                                                 PowerDownWrites,
                                                 {"D50"},
                                                 {"D50"},
                                                 PowerDownWrites,
                                                 identify,
                                                 PowerDownWrites,
                                                 {"D100"}});
  EXPECT_EQ(startLog, trace);
  EXPECT_TRUE(detect->CardPresent);
  EXPECT_EQ(detect->DetectedAdapter, AdapterKind::EpromSocket);
  EXPECT_EQ(AdapterRow(), AdapterLine("8 Bit-EPROM   "));
  // The first and last cells of the 39 columns, so the colour is checked at both ends of the line.
  EXPECT_EQ(testing::CellAttr(screen, 40, 21), 0x07);  // the screen colours
  EXPECT_EQ(testing::CellAttr(screen, 78, 21), 0x07);
  EXPECT_TRUE(startShown.empty());

  // Run again (as after a new IO address): the same, write for write.
  Run([this] { detect->StartupDetection(); });
  // The latches still hold what the first run left in them, so equality also shows that detection
  // does not depend on the state it starts from.
  EXPECT_EQ(card.Log, trace);
}

TEST_F(DetectionTest, StartUpDetectsOnceTheSwapFileExistsAtTheBaseOfTheSettings) {
  bool swapFile = false;
  card.Jumper = 0x280;
  card.Adapter = Code8748Socket;
  // Looks for the file at the very first port access, not after start-up, so it tests the order:
  // swap file first, then detection.
  card.OnFirstAccess = [&] { swapFile = dos.Exists("C:\\VIRADAV.$$$"); };
  Start(3, 10, 3, 1, 0x280);  // 8748
  EXPECT_TRUE(swapFile);
  EXPECT_TRUE(app->PulseTiming.Initialized());
  EXPECT_TRUE(detect->CardPresent);
  EXPECT_EQ(port->Base(), 0x280);
  EXPECT_EQ(AdapterRow(), AdapterLine("8748-Sockel   "));
  EXPECT_TRUE(startShown.empty());
}

// Settings that put the card on the PC's own ports (060h, the keyboard controller):
// error 27 as the IO dialog gives it, and the run uses 300h, where the card answers;
// no port outside the card's eight is ever touched.
TEST_F(DetectionTest, StartUpRefusesAnIoBaseOnThePcsOwnPortsAndUses300) {
  Start(1, 3, 1, 1, 0x060, "\x1B");
  EXPECT_EQ(startShown, std::vector<std::string>{Error("IO von System belegt")});
  EXPECT_EQ(app->Shared.IoBase, 0x300);
  EXPECT_EQ(port->Base(), 0x300);
  EXPECT_TRUE(detect->CardPresent);
  EXPECT_EQ(AdapterRow(), AdapterLine("8 Bit-EPROM   "));
  ASSERT_FALSE(startLog.empty());
  // With the jumper at 0x300, a name with '@' is a port outside 0x300 to 0x307. One such line
  // would mean that the refused base had been touched.
  for (const std::string& line : startLog) {
    EXPECT_EQ(line.find('@'), std::string::npos) << line;
  }
}

TEST_F(DetectionTest, StartUpWithoutTheCardShowsError25AndGoesOn) {
  card.Fitted = false;
  Start(1, 3, 1, 1, 0x300, "\x1B");
  EXPECT_EQ(startShown, std::vector<std::string>{NoCard});
  EXPECT_FALSE(detect->CardPresent);
  // Nothing was identified, so the line was never drawn. This differs from a card lost later,
  // where the old text stays.
  EXPECT_EQ(AdapterRow(), std::string(39, ' '));
  EXPECT_TRUE(dos.Exists("C:\\VIRADAV.$$$"));
}

TEST_F(DetectionTest, TheCommandTableRunsModuleSelectAndIoAdresse) {
  StartWith2764();
  // The first question tells the two commands apart, and a no ends each there, before anything is
  // changed.
  Keys("n");
  Run([this] { app->RunCommand(Command{2, 3}); });
  EXPECT_EQ(shown, std::vector<std::string>{ChangeTo("")});
  shown.clear();
  Keys("n");
  Run([this] { app->RunCommand(Command{5, 5}); });
  EXPECT_EQ(shown, std::vector<std::string>{JumpersSet});
}

TEST_F(DetectionTest, PresenceTestRetriesUpToSixTimes) {
  struct Case {
    unsigned deafTests;
    bool present;
    unsigned testsMade;
  };
  const Case cases[] = {
      {0, true, 1},
      {2, true, 3},
      {5, true, 6},   // the sixth attempt still counts
      {6, false, 6},  // and there is no seventh
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("deaf tests " + std::to_string(c.deafTests));
    // Assigning a fresh card resets latches, counters and settings but keeps the address, which
    // the application of the previous round still holds until Start replaces it.
    card = FakeCard{};
    Start(0, 0, 0, 0);
    // Set after Start, so start-up still finds the card and the retries belong to DetectCard
    // alone.
    card.DeafTests = c.deafTests;
    // Run fails on a key left over, so Esc is typed just where error 25 will ask for it.
    if (!c.present) Keys("\x1B");
    Run([this] { detect->DetectCard(); });
    EXPECT_EQ(detect->CardPresent, c.present);
    EXPECT_EQ(card.PresenceTests, c.testsMade);
    EXPECT_EQ(shown, c.present ? std::vector<std::string>{} : std::vector<std::string>{NoCard});
    EXPECT_EQ(app->Shared.AbortFlag, !c.present);
    EXPECT_TRUE(EndsSwitchedOff());
  }
}

TEST_F(DetectionTest, NoCardOrAnotherJumperGivesError25AndKeepsTheAdapterLine) {
  struct Case {
    const char* what;
    bool fitted;
    uint16_t jumper;
  };
  // 0x308 is the nearest neighbour: the card then answers at 0x308 to 0x30F, none of which falls
  // in the eight ports the program tries at 0x300.
  const Case cases[] = {
      {"no card at all", false, 0x300},
      {"card jumpered to 0x280", true, 0x280},
      {"card jumpered to 0x308", true, 0x308},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    card = FakeCard{};
    StartWith2764();
    // Makes sure that the line has a text at all, or the check at the end that it was kept would
    // prove nothing.
    ASSERT_EQ(AdapterRow(), AdapterLine("8 Bit-EPROM   "));
    card.Fitted = c.fitted;
    card.Jumper = c.jumper;
    Keys("\x1B");
    Run([this] { detect->StartupDetection(); });
    EXPECT_FALSE(detect->CardPresent);
    EXPECT_EQ(detect->DetectedAdapter, AdapterKind::None);
    EXPECT_EQ(shown, std::vector<std::string>{NoCard});
    EXPECT_EQ(card.CodeReads, 0u) << "no identification without a card";
    EXPECT_EQ(AdapterRow(), AdapterLine("8 Bit-EPROM   "));
  }
}

TEST_F(DetectionTest, Port6EchoDecidesWhereTheCardEchoesIt) {
  struct Case {
    const char* what;
    bool echo;
    uint8_t stuck;
    unsigned deafTests;
    bool present;
  };
  // The stuck bits are chosen against the patterns. With 0x80, 0x55 comes back whole but 0xAA
  // comes back as 0x2A: port 6 has shown that it echoes and then fails, so there is no card. With
  // 0x01, 0x55 comes back as 0x54, port 6 does not count as echoing, and port 5 decides.
  const Case cases[] = {
      {"port 6 reads the code only: port 5 decides", false, 0x00, 0, true},
      {"port 6 echoes both patterns", true, 0x00, 0, true},
      {"port 6 echoes 0x55 but not 0xAA", true, 0x80, 0, false},
      {"port 6 echoes nothing of 0x55: port 5 decides", true, 0x01, 0, true},
      {"port 6 echoes, port 5 does not: no card", true, 0x00, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    card = FakeCard{};
    Start(0, 0, 0, 0);
    card.DeafTests = c.deafTests;
    card.Port6Echo = c.echo;
    card.StuckBits = c.stuck;
    if (!c.present) Keys("\x1B");
    Run([this] { detect->DetectCard(); });
    EXPECT_EQ(detect->CardPresent, c.present);
    // A failed port 6 echo costs an attempt just as a deaf port 5 does, so both kinds of failure
    // use up all six.
    EXPECT_EQ(card.PresenceTests, c.present ? 1u : 6u);
  }
}

TEST_F(DetectionTest, EveryAdapterCodeIsDecodedAndShown) {
  struct Case {
    std::vector<uint8_t> codes;  // the reads of port 6, in order
    AdapterKind kind;
    bool variant;
    const char* name;
    unsigned reads;
  };
  using A = AdapterKind;
  // The variant is accepted when both reads give 0xE7. A 0xF7 in either place makes it the plain
  // 8751 socket. In the last row five unknown codes are followed by 0xFB, which is still taken as
  // the sixth and last read.
  const Case cases[] = {
      {{0xFD}, A::EpromSocket, false, "8 Bit-EPROM   ", 1},
      {{0xFE}, A::GangAdapter, false, "8 Bit-Multi   ", 1},
      {{0xFB}, A::Socket8748, false, "8748-Sockel   ", 1},
      {{0xF7, 0xF7}, A::Socket8751, false, "8751-Sockel   ", 2},
      {{0xF7, 0xE7}, A::Socket8751, false, "8751-Sockel   ", 2},
      {{0xE7, 0xE7}, A::Socket8751, true, "8751/52-Sockel", 2},
      {{0xE7, 0xF7}, A::Socket8751, false, "8751-Sockel   ", 2},
      // Unknown codes are read again, up to six attempts.
      {{0xFF, 0x00, 0xFE}, A::GangAdapter, false, "8 Bit-Multi   ", 3},
      {{0x7F, 0xFC, 0xEF, 0xFA, 0xFF, 0xFB}, A::Socket8748, false, "8748-Sockel   ", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("first code " + Hex2(c.codes[0]) + ", reads " + std::to_string(c.reads));
    card = FakeCard{};
    Start(1, 3, 1, 1);
    // The codes must go in after Start, whose own detection would use them up. They also have to
    // reach the identification untouched: a card test ahead of it would take the first one.
    card.FirstCodes.assign(c.codes.begin(), c.codes.end());
    card.Adapter = 0x00;  // beyond the list: no socket
    Run([this] { detect->DetectAdapter(); });
    EXPECT_EQ(detect->DetectedAdapter, c.kind);
    EXPECT_EQ(detect->Socket8752Variant, c.variant);
    EXPECT_EQ(card.CodeReads, c.reads);
    EXPECT_EQ(AdapterRow(), AdapterLine(c.name));
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(EndsSwitchedOff());
    // The adapter line comes with the target lines.
    EXPECT_EQ(RowText(screen, 22, 40, 6), "EPROM ");
  }
}

TEST_F(DetectionTest, NoKnownCodeAfterSixAttemptsGivesError26) {
  // 0xFC has the low bits of 0xFD and 0xFE together, which names no adapter, as a code must match
  // exactly.
  for (const uint8_t code : {uint8_t{0xFF}, uint8_t{0x00}, uint8_t{0xFC}}) {
    SCOPED_TRACE("code " + Hex2(code));
    card = FakeCard{};
    // Start-up sees the gang adapter so that the text expected at the end can only have come from
    // there.
    card.Adapter = CodeGangAdapter;
    Start(1, 3, 1, 1);
    card.Adapter = code;
    Keys("\x1B");
    Run([this] { detect->DetectAdapter(); });
    EXPECT_EQ(detect->DetectedAdapter, AdapterKind::None);
    EXPECT_EQ(card.CodeReads, 6u);
    EXPECT_EQ(shown, std::vector<std::string>{NoSocket});
    EXPECT_TRUE(app->Shared.AbortFlag);
    EXPECT_EQ(AdapterRow(), AdapterLine("8 Bit-Multi   ")) << "the line keeps its text";
    EXPECT_TRUE(EndsSwitchedOff());
  }
}

// --- The gate of the device operations ---

TEST_F(DetectionTest, MatchingAdapterStartsAtOnceWithTheTargetLoaded) {
  StartWith2764();
  // Emptied by hand, so the values checked below must have been loaded by the gate itself.
  app->Targets.Params = TargetParams{};
  EXPECT_TRUE(Check(false));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(card.CodeReads, 1u) << "the adapter is read again";
  const TargetParams& p = app->Targets.Params;
  EXPECT_TRUE(p.Valid);
  EXPECT_EQ(p.Name, "  2764");
  EXPECT_EQ(p.IoBase, 0x300);
  EXPECT_EQ(p.Port4Code, 0x26);
  EXPECT_TRUE(EndsSwitchedOff());
}

TEST_F(DetectionTest, GangAdapterTakesEpromsOnlyWhereGangIsAllowed) {
  StartWith2764();
  // Changed after start-up, so the gate can pass or refuse correctly only by reading the adapter
  // again.
  card.Adapter = CodeGangAdapter;
  EXPECT_TRUE(Check(true));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(detect->DetectedAdapter, AdapterKind::GangAdapter);
  EXPECT_EQ(AdapterRow(), AdapterLine("8 Bit-Multi   "));

  // Clear and Security: question 18; no ends the operation.
  Keys("n");
  EXPECT_FALSE(Check(false));
  EXPECT_EQ(shown, std::vector<std::string>{WrongAdapter});
  EXPECT_FALSE(app->Shared.AbortFlag);
  shown.clear();
  // No and Esc both make the gate return false; the difference is AbortFlag, which a no leaves
  // clear and Esc sets.
  Keys("\x1B");
  EXPECT_FALSE(Check(false));
  EXPECT_EQ(shown, std::vector<std::string>{WrongAdapter});
  EXPECT_TRUE(app->Shared.AbortFlag);
}

TEST_F(DetectionTest, NoSocketAtTheGateGivesError26ThenQuestion18) {
  StartWith2764();
  card.Adapter = 0xFF;  // the adapter was pulled off
  Keys("\x1B");         // error 26
  Keys("n");            // question 18
  EXPECT_FALSE(Check(true));
  // Esc at the error box merely closes it and does not end the gate. Question 18 still follows,
  // and its no is what refuses the operation.
  EXPECT_EQ(shown, (std::vector<std::string>{NoSocket, WrongAdapter}));
  EXPECT_EQ(detect->DetectedAdapter, AdapterKind::None);
  EXPECT_EQ(AdapterRow(), AdapterLine("8 Bit-EPROM   ")) << "the line keeps its text";
}

TEST_F(DetectionTest, An8752OnThePlainSocketIsTakenOnceTheVariantIsFitted) {
  card.Adapter = Code8751Socket;
  Start(3, 13, 2, 1);  // 8752 at 12,7 V
  ASSERT_EQ(AdapterRow(), AdapterLine("8751-Sockel   "));
  Keys("j");     // question 18: change
  Keys("\r");    // Memory-Typ: Controller as it stands
  Keys("\r");    // device list: the 8752 as it stands
  Keys("\r\r");  // its voltage and mode
  Keys("j");     // question 11: the plain socket is still fitted
  Keys("j");     // question 11 again, now with the variant
  int asked = 0;
  OnBox = [&](const std::string& box) {
    // Runs before the key of the second question 11 is read. The first yes therefore still reads
    // the plain socket and leads to the same question again, and the second yes finds the variant.
    if (box == ChangeTo("8751-Sockel   ") && ++asked == 2) card.Adapter = Code8752Socket;
  };
  EXPECT_TRUE(Check(true));
  // The question names the plain socket both times, although the 8752 needs the variant; the
  // adapter line shows the variant's name once it has been read.
  EXPECT_EQ(shown,
            (std::vector<std::string>{WrongAdapter, "?", "?", "?", "?", ChangeTo("8751-Sockel   "),
                                      ChangeTo("8751-Sockel   ")}));
  EXPECT_TRUE(detect->Socket8752Variant);
  EXPECT_EQ(AdapterRow(), AdapterLine("8751/52-Sockel"));
  EXPECT_TRUE(app->Targets.Params.Valid);
  EXPECT_EQ(app->Targets.Params.Name, " 8752  ");
}

TEST_F(DetectionTest, An8751IsTakenOnBothSocketVariants) {
  for (const uint8_t code : {Code8751Socket, Code8752Socket}) {
    SCOPED_TRACE("code " + Hex2(code));
    card = FakeCard{};
    card.Adapter = code;
    Start(3, 12, 2, 1);
    EXPECT_TRUE(Check(false));
    EXPECT_TRUE(shown.empty());
  }
}

TEST_F(DetectionTest, QuestionElevenRereadsOnlyAfterYesAndEndsWithEsc) {
  StartWith2764();
  card.Adapter = Code8748Socket;
  Keys("j");         // question 18: change
  Keys("\r\r\r\r");  // Device Select: EPROM, the 2764 where the list stands, voltage, mode
  Keys("n");         // question 11: not yet
  Keys("n");         // asked again
  Keys("\x1B");      // given up
  std::vector<unsigned> reads;  // adapter reads so far, at each question 11
  OnBox = [&](const std::string& box) {
    // Taken before the answer is read: the first value stands before the first no, the third after
    // the second no. If they are equal, neither answer went to the card.
    if (box == ChangeTo("8 Bit-EPROM   ")) reads.push_back(card.CodeReads);
  };
  EXPECT_FALSE(Check(true));
  EXPECT_TRUE(app->Shared.AbortFlag);
  EXPECT_EQ(shown,
            (std::vector<std::string>{WrongAdapter, "?", "?", "?", "?", ChangeTo("8 Bit-EPROM   "),
                                      ChangeTo("8 Bit-EPROM   "), ChangeTo("8 Bit-EPROM   ")}));
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[0], reads[2]) << "a no must not read the adapter";
  EXPECT_TRUE(EndsSwitchedOff());
}

TEST_F(DetectionTest, WithoutATargetQuestion4LeadsToDeviceSelect) {
  // No memory kind is chosen here, so the gate asks for a target before it can compare any
  // adapter.
  Start(0, 0, 0, 0);
  // No and Esc end it.
  Keys("n");
  EXPECT_FALSE(Check(true));
  EXPECT_FALSE(app->Shared.AbortFlag);
  Keys("\x1B");
  EXPECT_FALSE(Check(true));
  EXPECT_TRUE(app->Shared.AbortFlag);
  EXPECT_EQ(shown, (std::vector<std::string>{ChooseTarget, ChooseTarget}));
  shown.clear();

  // Yes: Device Select of a 2764, then question 11 names the 8-bit socket, and the
  // adapter is read before the target is taken.
  Keys("j");
  Keys("\r");  // Memory-Typ: EPROM
  // 0x50 is the PC's extended key code for cursor down. Two steps take the bar to the 2764, the
  // device with index 3 below.
  keyboard.PressExt(0x50);
  keyboard.PressExt(0x50);
  Keys("\r\r\r");  // 2764, its voltage, its first mode
  Keys("j");       // question 11
  // The two refused runs belong to the same count, so the check is on the difference. It is 1
  // because the EPROM code needs no second read.
  const unsigned readsBefore = card.CodeReads;
  EXPECT_TRUE(Check(true));
  EXPECT_EQ(shown.front(), ChooseTarget);
  EXPECT_EQ(shown.back(), ChangeTo("8 Bit-EPROM   "));
  EXPECT_EQ(card.CodeReads, readsBefore + 1);
  EXPECT_EQ(app->Shared.DeviceIndex, 3);
  EXPECT_TRUE(app->Targets.Params.Valid);
}

TEST_F(DetectionTest, AMissingCardEndsTheGateWithError25) {
  StartWith2764();
  // The gate goes by this flag. Clearing it makes the gate look for the card again instead of
  // relying on what start-up found.
  detect->CardPresent = false;
  card.Fitted = false;
  Keys("\x1B");
  EXPECT_FALSE(Check(true));
  EXPECT_EQ(shown, std::vector<std::string>{NoCard});

  // A card fitted since: found again, and the operation may start.
  card.Fitted = true;
  shown.clear();
  EXPECT_TRUE(Check(true));
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(detect->CardPresent);
}

// A target the catalogue does not know as such (however it came into the run) is asked
// for as one never chosen; no to question 4 ends the gate, and nothing is loaded.
TEST_F(DetectionTest, ATargetTheCatalogueRefusesIsAskedForAsNoTarget) {
  struct Case {
    const char* what;
    uint8_t kind, device, vpp, mode;
  };
  const Case cases[] = {
      {"device row 99", 1, 99, 1, 1},
      {"2716 in mode 3", 1, 1, 5, 3},
      {"2764 at voltage 9", 1, 3, 9, 1},
      {"the 2764 row as an EEPROM", 2, 3, 1, 1},
      {"the 28C64 row as an EPROM", 1, 17, 1, 1},
      {"the 8751 row as an EPROM", 1, 12, 2, 1},
      {"a kind outside the table", 7, 3, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    card = FakeCard{};
    StartWith2764();
    // Put straight into the shared state after a valid start, so the test reaches the gate's own
    // check and does not depend on how the settings file or Device Select treats such values.
    app->Shared.MemoryKind = c.kind;
    app->Shared.DeviceIndex = c.device;
    app->Shared.VppIndex = c.vpp;
    app->Shared.ModeIndex = c.mode;
    Keys("n");
    EXPECT_FALSE(Check(true));
    EXPECT_EQ(shown, std::vector<std::string>{ChooseTarget});
    EXPECT_FALSE(app->Targets.Params.Valid);
    EXPECT_EQ(card.CodeReads, 0u) << "the adapter was read for a target that is none";
  }
}

// --- Module Select ---

TEST_F(DetectionTest, ModuleSelectAsksWithNoAdapterNamedAndRereadsOnYes) {
  StartWith2764();
  card.Adapter = CodeGangAdapter;
  // The changed adapter stays unnoticed through a no and an Esc: the code is not read and the line
  // keeps the old name. Only the yes further down brings the line up to date.
  Keys("n");
  Run([this] { detect->ModuleSelect(); });
  EXPECT_EQ(shown, std::vector<std::string>{ChangeTo("")});
  EXPECT_EQ(ChangeTo(""), "Nach  wechseln: FERTIG?  Ja/Nein");  // two blanks
  EXPECT_EQ(card.CodeReads, 0u);
  EXPECT_EQ(AdapterRow(), AdapterLine("8 Bit-EPROM   "));

  Keys("\x1B");
  Run([this] { detect->ModuleSelect(); });
  EXPECT_EQ(card.CodeReads, 0u);

  Keys("j");
  Run([this] { detect->ModuleSelect(); });
  EXPECT_EQ(card.CodeReads, 1u);
  EXPECT_EQ(detect->DetectedAdapter, AdapterKind::GangAdapter);
  EXPECT_EQ(AdapterRow(), AdapterLine("8 Bit-Multi   "));
  EXPECT_TRUE(EndsSwitchedOff());
}

TEST_F(DetectionTest, ModuleSelectWithoutTheCardLooksForIt) {
  card.Fitted = false;
  Start(1, 3, 1, 1, 0x300, "\x1B");
  ASSERT_EQ(startShown, std::vector<std::string>{NoCard});
  ASSERT_FALSE(detect->CardPresent);

  // With no card known the question is skipped and the card is looked for at once, so this one key
  // belongs to error 25.
  Keys("\x1B");
  Run([this] { detect->ModuleSelect(); });
  EXPECT_EQ(shown, std::vector<std::string>{NoCard});
  shown.clear();

  // Fitted now: found and identified without a question.
  card.Fitted = true;
  card.Adapter = Code8748Socket;
  Run([this] { detect->ModuleSelect(); });
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(detect->CardPresent);
  EXPECT_EQ(AdapterRow(), AdapterLine("8748-Sockel   "));
}

// --- IO - Adresse ---

TEST(IoAddresses, AlignAndClassify) {
  struct Case {
    // Wider than a port address because the dialog's field takes six digits, up to 0xFFFFFF.
    int32_t entered;
    uint16_t aligned;
    IoVerdict verdict;
    const char* name;
  };
  using V = IoVerdict;
  // Aligning keeps the bits of 0x3F8. The low three go because the card takes eight ports, and
  // those from 0x400 up are dropped. So 0x37F becomes 0x378, 0x705 becomes 0x300, and 0x400 wraps
  // to 0x000, a system address. The verdict is given on the aligned address, and a name comes with
  // Named alone.
  const Case cases[] = {
      {0x000, 0x000, V::System, ""},        {0x0FF, 0x0F8, V::System, ""},
      {0x100, 0x100, V::Undocumented, ""},  {0x1EF, 0x1E8, V::Undocumented, ""},
      {0x1F0, 0x1F0, V::System, ""},        {0x1FF, 0x1F8, V::System, ""},
      {0x200, 0x200, V::Named, "JoyStick"}, {0x207, 0x200, V::Named, "JoyStick"},
      {0x208, 0x208, V::Undocumented, ""},  {0x210, 0x210, V::System, ""},
      {0x218, 0x218, V::Undocumented, ""},  {0x27A, 0x278, V::Named, "LPT2"},
      {0x280, 0x280, V::Undocumented, ""},  {0x2F8, 0x2F8, V::Named, "COM2"},
      {0x300, 0x300, V::Free, ""},          {0x305, 0x300, V::Free, ""},
      {0x31F, 0x318, V::Free, ""},          {0x320, 0x320, V::Undocumented, ""},
      {0x360, 0x360, V::Named, "LAN"},      {0x36C, 0x368, V::Named, "LAN"},
      {0x370, 0x370, V::Undocumented, ""},  {0x37F, 0x378, V::Named, "LPT1"},
      {0x3B0, 0x3B0, V::System, ""},        {0x3BC, 0x3B8, V::System, ""},
      {0x3C0, 0x3C0, V::Undocumented, ""},  {0x3D4, 0x3D0, V::System, ""},
      {0x3F5, 0x3F0, V::System, ""},        {0x3FA, 0x3F8, V::Named, "COM1"},
      {0x400, 0x000, V::System, ""},        {0x705, 0x300, V::Free, ""},
      {0xFFFFFF, 0x3F8, V::Named, "COM1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("entered " + HexAddress(c.entered));
    const uint16_t a = AlignIoAddress(c.entered);
    EXPECT_EQ(a, c.aligned);
    const IoAddressUse use = ClassifyIoAddress(a);
    EXPECT_EQ(use.Verdict, c.verdict);
    EXPECT_EQ(use.Name, c.name);
  }
}

TEST_F(DetectionTest, IoAddressVerdictsOfTheDialog) {
  struct Case {
    const char* entered;
    std::vector<std::string> after;  // what follows the dialog, answered yes
    const char* aligned;
  };
  // The question about the use of the address comes before the one about the adjusted value.
  // Addresses from 0x300 to 0x31F have no first question. The second one is asked even when
  // nothing was adjusted, as with 280.
  const Case cases[] = {
      {"305", {Adjusted("0300")}, "0300"},
      {"31F", {Adjusted("0318")}, "0318"},
      {"3FA", {Reserved("COM1"), Adjusted("03F8")}, "03F8"},
      {"2FC", {Reserved("COM2"), Adjusted("02F8")}, "02F8"},
      {"37A", {Reserved("LPT1"), Adjusted("0378")}, "0378"},
      {"27F", {Reserved("LPT2"), Adjusted("0278")}, "0278"},
      {"201", {Reserved("JoyStick"), Adjusted("0200")}, "0200"},
      {"368", {Reserved("LAN"), Adjusted("0368")}, "0368"},
      {"280", {Undocumented, Adjusted("0280")}, "0280"},
      {"100", {Undocumented, Adjusted("0100")}, "0100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("entered ") + c.entered);
    card = FakeCard{};
    Start(1, 3, 1, 1);
    card.Jumper = static_cast<uint16_t>(HexWordValue(c.aligned));  // the jumper moved
    Keys("j");
    Keys(std::string(c.entered) + "\r");
    // One yes for each expected box. A missing or an extra question would leave the script with a
    // key too many or too few.
    for (size_t k = 0; k < c.after.size(); ++k) Keys("j");
    Run([this] { app->IoDialog.SetIoAddress(); });
    // The list ends with the second question, so the detection that follows at the new base raised
    // no error box.
    EXPECT_EQ(shown, Concat({{JumpersSet, IoDialog("000300")}, c.after}));
    EXPECT_EQ(app->Shared.IoBase, HexWordValue(c.aligned));
    EXPECT_EQ(port->Base(), HexWordValue(c.aligned));
    EXPECT_EQ(SavedSettings().IoBase, HexWordValue(c.aligned));
    EXPECT_TRUE(detect->CardPresent);
    EXPECT_EQ(AdapterRow(), AdapterLine("8 Bit-EPROM   "));
    EXPECT_EQ(KeyRow(), FunctionKeyLine);
  }
}

TEST_F(DetectionTest, SystemAddressesAreRefusedAndTheDialogReopensWithTheOldOne) {
  // The entries are judged after aligning: 3F5 counts as 0x3F0, 217 as 0x210, FF as 0x0F8, and 400
  // wraps to 0x000.
  for (const char* entered : {"3F5", "1F0", "0", "FF", "217", "3B8", "3DF", "400"}) {
    SCOPED_TRACE(std::string("entered ") + entered);
    card = FakeCard{};
    // A base other than 0x300, so that keeping the old address cannot be mistaken for falling back
    // to the usual one.
    card.Jumper = 0x318;
    Start(1, 3, 1, 1, 0x318);
    Keys("j");
    Keys(std::string(entered) + "\r");
    Keys("\x1B");  // the error box
    Keys("\x1B");  // the dialog again: leave
    Run([this] { app->IoDialog.SetIoAddress(); });
    EXPECT_EQ(shown, (std::vector<std::string>{JumpersSet, IoDialog("000318"), SystemIo,
                                               IoDialog("000318")}));
    EXPECT_EQ(app->Shared.IoBase, 0x318);
    EXPECT_EQ(SavedSettings().IoBase, 0x318) << "nothing written";
    // The log holds waits as well as port accesses, so empty means that not even a delay of the
    // detection ran.
    EXPECT_TRUE(card.Log.empty()) << "nothing detected";
    EXPECT_EQ(KeyRow(), FunctionKeyLine);
  }
}

TEST_F(DetectionTest, ANoReopensTheDialogWithTheAlignedAddress) {
  Start(1, 3, 1, 1);
  Keys("j");
  Keys("3FA\r");
  Keys("n");      // question 21: not COM1
  Keys("285\r");  // 0x280
  Keys("j");      // not documented: take it
  Keys("\x1B");   // question 22 with Esc: not adjusted
  Keys("305\r");
  Keys("j");  // question 22
  card.Jumper = 0x300;
  Run([this] { app->IoDialog.SetIoAddress(); });
  // After a no or an Esc the dialog offers the address just turned down, in aligned form: 3FA
  // comes back as 0003F8 and 285 as 000280. This differs from a refused system address, after
  // which the old base is offered again.
  EXPECT_EQ(shown, (std::vector<std::string>{JumpersSet, IoDialog("000300"), Reserved("COM1"),
                                             IoDialog("0003F8"), Undocumented, Adjusted("0280"),
                                             IoDialog("000280"), Adjusted("0300")}));
  EXPECT_EQ(app->Shared.IoBase, 0x300);
}

TEST_F(DetectionTest, TheKeyLineIsBlankWhileTheAddressIsChosenAndComesBack) {
  Start(1, 3, 1, 1);
  // The keys in order: yes to the jumper question, 280 and Enter, yes to the undocumented address,
  // yes to the adjusted one.
  Keys("j280\rjj");
  card.Jumper = 0x280;
  Run([this] { app->IoDialog.SetIoAddress(); });
  // One line per box: the dialog's own key reads go into shown but add nothing to keyLines.
  ASSERT_EQ(keyLines.size(), 3u);
  // Screen columns count from 1 and string positions from 0, so columns 3 to 78 are 76 characters
  // from position 2.
  EXPECT_EQ(keyLines[0], FunctionKeyLine.substr(2, 76)) << "not yet cleared at the question";
  EXPECT_EQ(keyLines[1], std::string(76, ' '));
  EXPECT_EQ(keyLines[2], std::string(76, ' '));
  EXPECT_EQ(KeyRow(), FunctionKeyLine);
}

TEST_F(DetectionTest, LeavingIoAdresseChangesNothing) {
  struct Case {
    const char* what;
    const char* keys;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"no to the first question", "n", {JumpersSet}},
      {"Esc at the first question", "\x1B", {JumpersSet}},
      {"Esc in the dialog", "j\x1B", {JumpersSet, IoDialog("000300")}},
      {"Esc in the dialog after typing", "j280\x1B", {JumpersSet, IoDialog("000300")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    card = FakeCard{};
    Start(1, 3, 1, 1);
    // Taken after start-up, so anything start-up writes to the file is not blamed on the dialog.
    // The whole contents are compared, not just the IO base.
    const auto before = dos.Contents("C:\\VIRADAV.CFG");
    Keys(c.keys);
    Run([this] { app->IoDialog.SetIoAddress(); });
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(app->Shared.IoBase, 0x300);
    EXPECT_EQ(dos.Contents("C:\\VIRADAV.CFG"), before);
    EXPECT_TRUE(card.Log.empty());
    EXPECT_EQ(KeyRow(), FunctionKeyLine);
  }
}

TEST_F(DetectionTest, ANewAddressWithoutTheCardThereIsStillWritten) {
  StartWith2764();
  Keys("j280\rjj");
  Keys("\x1B");  // error 25: the jumper still says 0x300
  // The address is changed and saved although the card is not found there, so the program stays at
  // the new base until the jumper is moved or another address is chosen.
  Run([this] { app->IoDialog.SetIoAddress(); });
  EXPECT_EQ(shown.back(), NoCard);
  EXPECT_FALSE(detect->CardPresent);
  EXPECT_EQ(app->Shared.IoBase, 0x280);
  EXPECT_EQ(SavedSettings().IoBase, 0x280);
  // The rest of the record is what Save Options writes: the settings of the run.
  EXPECT_EQ(SavedSettings().DeviceIndex, 3);
  EXPECT_EQ(SavedSettings().ModifyAllowed, 1);
}

// --- On the simulated card ---

TEST_F(DetectionTest, TheSimulatedCardIdentifiesEveryAdapter) {
  struct Case {
    SimAdapter fitted;
    AdapterKind kind;
    bool variant;
    const char* name;
  };
  const Case cases[] = {
      {SimAdapter::Eprom, AdapterKind::EpromSocket, false, "8 Bit-EPROM   "},
      {SimAdapter::Gang, AdapterKind::GangAdapter, false, "8 Bit-Multi   "},
      {SimAdapter::Socket8748, AdapterKind::Socket8748, false, "8748-Sockel   "},
      {SimAdapter::Socket8751, AdapterKind::Socket8751, false, "8751-Sockel   "},
      {SimAdapter::Socket8752, AdapterKind::Socket8751, true, "8751/52-Sockel"},
  };
  // Nothing is logged with the simulated card, so these tests judge by the screen, the detection
  // state and the rule violations the simulation reports.
  ports = &sim;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(AdapterText(c.fitted)));
    sim.FitAdapter(c.fitted);
    Start(1, 3, 1, 1);
    EXPECT_TRUE(detect->CardPresent);
    EXPECT_EQ(detect->DetectedAdapter, c.kind);
    EXPECT_EQ(detect->Socket8752Variant, c.variant);
    EXPECT_EQ(AdapterRow(), AdapterLine(c.name));
    EXPECT_TRUE(startShown.empty());
    // Stands in for EndsSwitchedOff, which needs the fake card's log.
    EXPECT_FALSE(sim.SocketPowered());
  }
  EXPECT_EQ(sim.ViolationText(), "");
}

TEST_F(DetectionTest, TheSimulatedCardIsMissedWhereItIsNot) {
  ports = &sim;
  struct Case {
    const char* what;
    bool present;
    uint16_t jumper;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"no card", false, 0x300, {NoCard}},
      {"jumpered to 0x280", true, 0x280, {NoCard}},
      {"no adapter fitted", true, 0x300, {NoSocket}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.SetPresent(c.present);
    sim.SetJumper(c.jumper);
    // The adapter follows from the error expected. In the two error 25 rows one is fitted, so its
    // absence cannot be the cause of the error.
    sim.FitAdapter(c.shown[0] == NoSocket ? SimAdapter::None : SimAdapter::Eprom);
    // One Esc for one box: when the card is missing, error 26 must not follow error 25.
    Start(1, 3, 1, 1, 0x300, "\x1B");
    EXPECT_EQ(startShown, c.shown);
    EXPECT_EQ(detect->DetectedAdapter, AdapterKind::None);
  }
  EXPECT_EQ(sim.ViolationText(), "");
}

TEST_F(DetectionTest, OnTheSimulatedCardModuleSelectAndANewIoAddress) {
  ports = &sim;
  Start(2, 15, 1, 1);  // EEPROM 2864
  ASSERT_EQ(AdapterRow(), AdapterLine("8 Bit-EPROM   "));

  // The gang adapter goes on while question 11 waits.
  OnBox = [this](const std::string& box) {
    // The swap happens before the yes is read, so the reading that follows the answer already
    // finds the gang adapter.
    if (box == ChangeTo("")) sim.FitAdapter(SimAdapter::Gang);
  };
  Keys("j");
  Run([this] { detect->ModuleSelect(); });
  EXPECT_EQ(AdapterRow(), AdapterLine("8 Bit-Multi   "));
  EXPECT_TRUE(Check(true)) << "the gang adapter takes the 2864 where gang is allowed";
  OnBox = nullptr;

  // The card's jumper moves to 0x280, and so does the program.
  sim.SetJumper(0x280);
  shown.clear();
  Keys("j280\rjj");
  Run([this] { app->IoDialog.SetIoAddress(); });
  // The last box is the question itself, so no error 25 came after it: the card was found at the
  // new base.
  EXPECT_EQ(shown.back(), Adjusted("0280"));
  EXPECT_TRUE(detect->CardPresent);
  EXPECT_EQ(detect->DetectedAdapter, AdapterKind::GangAdapter);
  EXPECT_EQ(SavedSettings().IoBase, 0x280);
  EXPECT_EQ(sim.ViolationText(), "");
}

}  // namespace
}  // namespace viradav
