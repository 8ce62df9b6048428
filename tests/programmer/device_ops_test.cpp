/*
 * Runs the blank test, verify and read commands of a whole program against a simulated card and
 * checks what the user saw, what reached the swap file and how the socket was left. A typical test
 * calls Start, fills buffer and chips, queues its answers with Keys and lets Run execute the
 * command. Before a key is taken, the keyboard hook calls Record, which turns the waiting screen
 * into an entry of shown, with progress line and socket power at the same index. Clear separates
 * two commands after one Start, and TearDown checks the card last.
 */
#include "programmer/device_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/settings.h"
#include "core/text.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"
#include "programmer/detection.h"
#include "programmer/module_port.h"
#include "sim/sim_card.h"
#include "support/box_text.h"
#include "support/key_script.h"
#include "support/screen_text.h"
#include "support/settings_file.h"

namespace viradav {
namespace {

using testing::RowText;

using testing::Error;
using testing::Notice;
using testing::Question;
std::string Ready(const std::string& title) { return Question("Fertig zum " + title + "?"); }
const std::string BlankOk = Notice("Blanktest OK");
const std::string VerifyOk = Notice("Verify OK");
const std::string Mismatch = Question("Vergleichsfehler. WEITER?");
const std::string Overwrite = Question("Daten im Speicher. OVERWRITE?");
const std::string NoBlankTest = Question("Kein Blanktest. WEITER?");
const std::string NoData = Error("Kein File geladen");
const std::string SwapError = Error("Fehler mit VIRADAV.$$$");
// The literal is split after \x94 because a hex escape takes as many hex digits as follow: the two
// f of "ffnet" would become part of the number. In "gel\x94scht" below no split is needed, since s
// is not a hex digit.
const std::string SwapNotOpen = Error(
    "VIRADAV.$$$ nicht ge\x94"
    "ffnet");
std::string NotBlank(unsigned n) {
  return Error("Nicht gel\x94scht: " + std::to_string(n) + " Bytes");
}
std::string BadBytes(unsigned n) { return Error("Fehlerhafte Bytes: " + std::to_string(n)); }
std::string Status(const std::string& marks) { return "Sockets " + marks; }
// Row 16 from column 5, wide enough for a mismatch line.
constexpr int ProgressSeen = 66;
// Pads the expected line to the same 66 columns that Push reads, so the comparison also proves
// that nothing else stands behind the text. The caller pads the title itself: "Verify    " and
// "Blanktest " are both ten characters, which keeps the address in one column.
std::string Progress(const std::string& title, const std::string& text) {
  return FitText(title + "  EPROM-Adresse: $" + text, ProgressSeen);
}

// The bytes of `file` from `at` on are `bytes`; names the first that is not.
::testing::AssertionResult SameBytes(const std::string& file, size_t at,
                                     const std::vector<uint8_t>& bytes) {
  // Bytes of the file behind the compared stretch are not looked at, so a caller that cares about
  // the length checks the buffer's End as well. A missing swap file arrives here as an empty
  // string and fails at the first byte.
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (at + i >= file.size()) {
      return ::testing::AssertionFailure()
             << "the file ends at " << HexAddress(int32_t(file.size()));
    }
    // The cast matters where char is signed: a stored 0xFF would otherwise compare as -1 with 255
    // and be reported as different.
    if (static_cast<uint8_t>(file[at + i]) != bytes[i]) {
      return ::testing::AssertionFailure()
             << "at " << HexAddress(int32_t(at + i)) << ": " << HexByte(uint8_t(file[at + i]))
             << " instead of " << HexByte(bytes[i]);
    }
  }
  return ::testing::AssertionSuccess();
}

// Catalogue rows used here, with a Target each takes at its default voltage.
struct Part {
  // Kind is 1 for an EPROM, 2 for an EEPROM and 3 for a controller. The four numbers go into the
  // settings file; SimName and Adapter set up the simulated card and have to describe the same
  // part.
  uint8_t Kind, Device, Vpp, Mode;
  const char* SimName;
  SimAdapter Adapter;
};
constexpr Part P2764{1, 3, 1, 1, "2764", SimAdapter::Eprom};
constexpr Part P27256{1, 5, 1, 1, "27256", SimAdapter::Eprom};
constexpr Part P28C64{2, 17, 1, 1, "28C64", SimAdapter::Eprom};
constexpr Part P2716Gang{1, 1, 5, 1, "2716", SimAdapter::Gang};  // the smallest part
constexpr Part P8748{3, 10, 3, 1, "8748", SimAdapter::Socket8748};
constexpr Part P8751{3, 12, 2, 1, "8751", SimAdapter::Socket8751};

// Neighbouring bytes differ, by 37 inside a block of 256, so a shift by one address is noticed.
// The i >> 8 term keeps blocks apart: 256 * 37 is 0 modulo 256, and without it the pattern would
// repeat every 0x100 bytes. With seed 1, byte 0 is 0x0B, byte 0x100 is 0x0C and byte 0x10 is 0x5B.
// Two neighbouring seeds differ by 11 at every index.
std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<uint8_t>((i * 37 + seed * 11 + (i >> 8)) & 0xFF);
  return bytes;
}

// A whole program on headless backends, with the port layer, the detection and the
// device operations on the simulated card. Every box (row 12), every socket status and
// every opening of the " EPROM-Aktion " dialog (with its proposed buffer start) is
// recorded at the key read that answers it, with the progress line and whether the
// socket was powered at that moment.
struct DeviceOpsTest : ::testing::Test {
  PcVideo screen;
  ScriptedKeyboard keyboard;
  RecordingSpeaker speaker;
  VirtualClock clock;
  DosMemory dos;
  SimCard sim{clock};
  std::unique_ptr<Application> app;
  // Both point into app, which owns the objects. Start sets them anew when it replaces app, so a
  // copy kept from an earlier Start must not be used.
  Detection* detect = nullptr;
  DeviceOps* ops = nullptr;
  // shown, progress and powered grow together in Push and are emptied together in Clear; an index
  // found in one is valid in the other two.
  std::vector<std::string> shown;
  std::vector<std::string> progress;  // row 16, columns 5-44, at each entry of shown
  std::vector<bool> powered;          // the socket powered, at each entry of shown
  std::function<void(const std::string&)> OnBox;

  // The hook runs before the key is taken, while the box that the key will answer is still on the
  // screen. Recording after the read would find the screen already restored.
  void SetUp() override {
    keyboard.BeforeRead = [this] {
      testing::StopAtScriptEnd(keyboard);
      Record();
    };
  }
  // Applies to every test of the fixture, so a test need not repeat that the socket is off at its
  // end. The power is looked at once, after the last command; a test that cares about the state at
  // a certain box checks powered itself.
  void TearDown() override {
    EXPECT_EQ(sim.ViolationText(), "");
    EXPECT_FALSE(sim.SocketPowered()) << "the socket was left switched on";
  }

  // May be called once per case in a loop: the new Application works on the same screen, disk,
  // clock and card as the one before. The settings file has to exist before StartUp and the
  // adapter has to be fitted before the detection looks for it. dataWidth is 1 for BYTE, 2 for
  // WORD odd and 3 for WORD even.
  void Start(const Part& p, uint8_t dataWidth = 1) {
    dos.AddFile("C:\\VIRADAV.CFG", testing::SettingsFileBytes(
                                       testing::StartSettings(p.Kind, p.Device, p.Vpp, p.Mode)));
    sim.FitAdapter(p.Adapter);
    // The program's own port layer, detection and device operations, on the simulated
    // card and its virtual clock.
    app =
        std::make_unique<Application>(Platform{screen, keyboard, speaker, clock, dos, sim, clock});
    Run([this] { ASSERT_TRUE(app->StartUp()); });
    detect = &app->Detect;
    ops = &app->DeviceCommands;
    Run([this] { detect->StartupDetection(); });
    ASSERT_TRUE(detect->CardPresent);
    app->Shared.DataWidth = dataWidth;
    // Drops whatever start-up and detection recorded, so that shown[0] is the first thing the
    // command under test displays.
    Clear();
  }
  void Clear() {
    shown.clear();
    progress.clear();
    powered.clear();
  }

  void Push(const std::string& entry) {
    shown.push_back(entry);
    progress.push_back(RowText(screen, ProgressRow, ProgressCol, ProgressSeen));
    powered.push_back(sim.SocketPowered());
  }
  // Looks for a message box, then for the gang socket status, then for the range dialog, and
  // returns at the first one found: one key read adds at most one entry. A key read with none of
  // the three on the screen adds nothing.
  void Record() {
    const std::string row = RowText(screen, 12);
    const size_t left = row.find('\xBA');
    const size_t right = row.rfind('\xBA');
    // \xBA is the double vertical frame line of the PC character set. With a single frame
    // character in the row, find and rfind give the same column, so right > left demands two of
    // them.
    if (left != std::string::npos && right > left) {
      const std::string box = Trim(row.substr(left + 1, right - left - 1));
      // A framed row counts as a box when it carries one of the three prompts for a key. Other
      // framed text in row 12, such as part of a dialog, falls through to the checks below.
      if (box.find("Ja/Nein") != std::string::npos || box.find("<ESC>") != std::string::npos ||
          box.find("Weiter mit") != std::string::npos) {
        Push(box);
        if (OnBox) OnBox(box);
        return;
      }
    }
    // The prompt stands three rows below the heading and the marks one row below it. Testing for
    // the prompt makes sure that the status is complete when its marks are read.
    if (RowText(screen, SocketStatusRow + 3).find("Bitte eine Taste bet\x84tigen...") !=
        std::string::npos) {
      std::string marks;
      for (unsigned s = 1; s <= GangSocketCount; ++s) {
        // Two columns hold either "OK" or a question mark with a blank, and Trim removes the
        // blank. With socket 2 dropped, the entry reads "Sockets OK ? OK OK OK OK OK OK".
        marks +=
            (s > 1 ? " " : "") + Trim(RowText(screen, SocketStatusRow + 1, SocketMarkCol(s), 2));
      }
      Push(Status(marks));
      return;
    }
    // The dialog's row is searched for instead of assumed. The six characters behind the " $" that
    // follows the label are the buffer start, which gives for example "Dialog $003000".
    for (int r = 1; r <= 25; ++r) {
      const std::string text = RowText(screen, r);
      const size_t at = text.find("Speicher-Start");
      if (at == std::string::npos) continue;
      const std::string entry = "Dialog $" + text.substr(text.find(" $", at) + 2, 6);
      // The dialog reads a key many times, once for every digit and Enter, and adds an entry at
      // the first read alone. That entry therefore holds the proposal and not what is typed later.
      // Two openings with nothing recorded between them would merge into one entry, so call Clear
      // between two commands.
      if (shown.empty() || shown.back().rfind("Dialog", 0) != 0) Push(entry);
      return;
    }
  }

  template <typename F>
  void Run(F command) {
    testing::RunOnScript(keyboard, command);
  }
  // Queues the keys only. The whole script must be queued before Run, including the key that
  // closes the last box.
  void Keys(const std::string& keys) { keyboard.Type(keys); }

  // Uses EXPECT because an ASSERT may stand only in a function that returns void. Note the order
  // of the arguments: the type comes first here, the socket first in the simulator.
  SimChip* Insert(const char* type, unsigned socket = 1) {
    SimChip* chip = sim.Insert(socket, type);
    EXPECT_NE(chip, nullptr) << type;
    return chip;
  }

  // Bytes into the buffer through the store, as a load puts them there.
  void PutBuffer(int32_t at, const std::vector<uint8_t>& bytes) {
    BufferStore& s = app->Store;
    BufferDescriptor& c = s.CurrentBuffer;
    // Has to be worked out before BufferLoaded is set below. An empty buffer takes over the new
    // range as it is; one with data is widened to cover both. Bytes at 0..0xFF followed by bytes
    // at 0x100..0x1FF give the range 0..0x1FF.
    const bool empty = !app->Shared.BufferLoaded && !app->Shared.BufferModified;
    ASSERT_TRUE(s.Write(at, bytes));
    // Without the flush the bytes could still sit in the resident page alone, and a test that
    // compares SwapFile before and after a command would see the late write as a change.
    ASSERT_TRUE(s.Flush());
    const int32_t last = at + static_cast<int32_t>(bytes.size()) - 1;
    c.Start = empty ? at : std::min(c.Start, at);
    c.End = empty ? last : std::max(c.End, last);
    app->Shared.BufferLoaded = true;
  }
  // The buffer as the swap file holds it.
  std::string SwapFile() const { return dos.Contents(app->Store.SwapFileName()).value_or(""); }
  // Gives 0 past the end of the file. The values 0xFF and 0x11 that tests look for in gaps and old
  // data cannot be confused with that.
  uint8_t SwapByte(int32_t a) const {
    const std::string file = SwapFile();
    return a < static_cast<int32_t>(file.size())
               ? static_cast<uint8_t>(file[static_cast<size_t>(a)])
               : 0;
  }
  // The range of the data in the buffer, while Range below is what a command works on: Start and
  // End are device addresses there and Offset is the buffer address that Start maps to. Both
  // references end with the next Start.
  BufferDescriptor& Current() { return app->Store.CurrentBuffer; }
  BufferDescriptor& Range() { return app->Store.SecondBuffer; }
};

// --- Address mapping ---

TEST(DeviceAddressMapping, StepAndFirstBufferAddressByKindAndWidth) {
  struct Case {
    uint8_t kind, width;
    uint8_t step;
    int32_t first;  // for Offset 0x100
  };
  const Case cases[] = {
      {1, 1, 1, 0x100},  // EPROM, BYTE
      {1, 2, 2, 0x101},  // EPROM, WORD odd: the odd bytes
      {1, 3, 2, 0x100},  // EPROM, WORD even: the even bytes
      {2, 2, 1, 0x100},  // an EEPROM ignores the width
      {3, 3, 1, 0x100},  // so does a controller
      {1, 0, 1, 0x100},  // a width outside the chooser counts as BYTE
  };
  for (const Case& c : cases) {
    // The casts to int make the message show numbers; a uint8_t would be streamed as a character.
    EXPECT_EQ(AddressStepFor(c.kind, c.width), c.step) << int(c.kind) << "/" << int(c.width);
    EXPECT_EQ(FirstBufferAddress(0x100, c.kind, c.width), c.first)
        << int(c.kind) << "/" << int(c.width);
  }
  // WORD odd: device address a of a range from Start goes to Offset + 1 + 2 (a - Start).
  EXPECT_EQ(BufferAddressOf(0x15, 0x10, 0x200, 1, 2), 0x200 + 1 + 2 * 5);
  // Device address 0x15 is the sixth of the range, five steps of two behind its start: 0x20A for
  // the even bytes and 0x20B for the odd ones above.
  EXPECT_EQ(BufferAddressOf(0x15, 0x10, 0x200, 1, 3), 0x200 + 2 * 5);
  // The result is 0x107FFFE, beyond the last six-digit buffer address 0xFFFFFF. The mapping
  // neither wraps nor clips, so a caller can compare the result with its limit.
  EXPECT_EQ(BufferAddressOf(0x3FFFF, 0, 0xFFFFFF, 1, 2), int64_t{0xFFFFFF} + 1 + 2 * 0x3FFFF);
}

// --- Blank test ---

TEST_F(DeviceOpsTest, BlankTestOfAnErasedAndOfAProgrammedEprom) {
  struct Case {
    const char* what;
    std::vector<uint32_t> programmed;  // cells that hold 0x00
    std::vector<std::string> shown;
    // An empty string stands for a blank line: after a clean pass the line is gone before the
    // notice appears, while the error box still shows the last address tested. 0x1FFF is the last
    // cell of the 8 KB part, so the case also proves that the pass reaches the end.
    const char* lastProgress;  // the progress line at the last box
  };
  const Case cases[] = {
      {"erased", {}, {Ready("Leertest"), BlankOk}, ""},
      {"three bytes programmed, the last cell among them",
       {0x0000, 0x1000, 0x1FFF},
       {Ready("Leertest"), NotBlank(3)},
       "001FFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(P2764);
    SimChip* chip = Insert("2764");
    for (uint32_t a : c.programmed) chip->Cells()[a] = 0x00;
    Keys("j\x1B");  // the notice takes any key, the error box Esc
    Run([this] { ops->BlanktestCommand(); });
    EXPECT_EQ(shown, c.shown);
    EXPECT_FALSE(powered[0]) << "question 16 is asked with the socket off";
    EXPECT_FALSE(powered[1]) << "the result is shown with the socket off";
    const std::string last = c.lastProgress;
    EXPECT_EQ(progress[1], last.empty() ? Blanks(ProgressSeen) : Progress("Blanktest ", last));
    EXPECT_EQ(RowText(screen, ProgressRow, ProgressCol, ProgressWidth), Blanks(40));
  }
}

// An EEPROM may be erased to 0x00 or to 0xFF. The pass starts out accepting 0x00, switches at the
// first other byte to expecting 0xFF and never switches back, which is why zeros in the first half
// and ones in the second pass as blank.
TEST_F(DeviceOpsTest, BlankTestOfEepromsTakesZerosThenOnes) {
  struct Case {
    const char* what;
    std::function<uint8_t(uint32_t)> cell;
    unsigned failures;
  };
  // The failures follow from that one switch. With 0xFF at address 0 it happens at once, and the
  // zeros at 0x10 and 0x1FFF count as 2. With 0x5A at 0x20 the byte itself is not 0xFF and fails,
  // and so do the 0x1FDF zeros behind it: 0x1FE0 in all.
  const Case cases[] = {
      {"all 0x00", [](uint32_t) { return uint8_t{0x00}; }, 0},
      {"all 0xFF", [](uint32_t) { return uint8_t{0xFF}; }, 0},
      {"0x00 in the first half, 0xFF in the second",
       [](uint32_t a) { return uint8_t(a < 0x1000 ? 0x00 : 0xFF); }, 0},
      {"0xFF at 0, 0x00 at 0x10 and 0x1FFF",
       [](uint32_t a) { return uint8_t(a == 0x10 || a == 0x1FFF ? 0x00 : 0xFF); }, 2},
      {"0x00 again after the switch to 0xFF",
       [](uint32_t a) { return uint8_t(a < 0x100 || (a >= 0x800 && a < 0x810) ? 0x00 : 0xFF); },
       16},
      // The first byte that is not 0x00 switches to 0xFF: every 0x00 after it fails.
      {"a data byte amid 0x00", [](uint32_t a) { return uint8_t(a == 0x20 ? 0x5A : 0x00); },
       0x2000 - 0x20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(P28C64);
    SimChip* chip = Insert("28C64");
    for (uint32_t a = 0; a < 0x2000; ++a) chip->Cells()[a] = c.cell(a);
    // Esc serves both endings, since the notice takes any key and the error box takes Esc; the
    // cases need no keys of their own.
    Keys("j\x1B");
    Run([this] { ops->BlanktestCommand(); });
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], c.failures == 0 ? BlankOk : NotBlank(c.failures));
  }
}

// The erased value depends on the part and not on its kind: both are controllers, yet what is
// blank on one is programmed data on the other. The same chip is tested erased and then with two
// altered cells.
TEST_F(DeviceOpsTest, BlankTestOfControllersExpectsTheirErasedValue) {
  struct Case {
    const char* what;
    Part part;
    uint8_t other;  // a value that is not erased on this part
  };
  const Case cases[] = {
      {"8748, erased 0x00", P8748, 0xFF},
      {"8751, erased 0xFF", P8751, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.part);
    SimChip* chip = Insert(c.part.SimName);
    Keys("j ");
    Run([this] { ops->BlanktestCommand(); });
    EXPECT_EQ(shown, (std::vector<std::string>{Ready("Leertest"), BlankOk}));

    chip->Cells()[0x3FF] = c.other;  // the last cell of the smaller of the two
    chip->Cells()[0x005] = c.other;
    Clear();
    Keys("j\x1B");
    Run([this] { ops->BlanktestCommand(); });
    EXPECT_EQ(shown, (std::vector<std::string>{Ready("Leertest"), NotBlank(2)}));
  }
}

// The blank test covers the whole device but must hand back the range and address it found,
// because AutoProgram runs it before it programs the range it was given. The values set here
// differ from those of a pass over 0..0x1FFF, so a field left behind by the pass would show.
TEST_F(DeviceOpsTest, BlankTestLeavesTheRangeAndTheAddressAsItFoundThem) {
  Start(P2764);
  Insert("2764");
  Range().Start = 0x100;
  Range().End = 0x1FF;
  Range().Offset = 0x4000;
  ops->DeviceAddress = 0x1234;
  Keys("j");
  bool blank = false;
  // Calls the two steps directly, without BlanktestCommand around them; BlankTest runs only after
  // a yes. TearDown then shows that the socket is off after this way out as well.
  Run([&] { blank = ops->ConfirmStart("Leertest") && ops->BlankTest(); });
  EXPECT_TRUE(blank);
  EXPECT_EQ(Range().Start, 0x100);
  EXPECT_EQ(Range().End, 0x1FF);
  EXPECT_EQ(Range().Offset, 0x4000);
  EXPECT_EQ(ops->DeviceAddress, 0x1234);
}

// --- Verify ---

TEST_F(DeviceOpsTest, VerifyOkAndWithMismatches) {
  struct Case {
    const char* what;
    std::vector<uint32_t> wrong;  // device cells that differ from the buffer
    std::string answers;          // to question 17, one per mismatch shown
    std::vector<std::string> shown;
    std::vector<std::string> lines;  // progress line at each question 17
  };
  // A no and an Esc both end the pass, but only after the mismatch in question has been counted:
  // "n" at the first gives 1 bad byte, "j" and Esc give 2.
  const Case cases[] = {
      {"equal", {}, "", {"Dialog $000000", Ready("Vergleichen"), VerifyOk}, {}},
      {"three differ, each passed over",
       {0x10, 0x800, 0x1FFF},
       "jjj",
       {"Dialog $000000", Ready("Vergleichen"), Mismatch, Mismatch, Mismatch, BadBytes(3)},
       {"000010: EPROM $", "000800: EPROM $", "001FFF: EPROM $"}},
      {"no at the first",
       {0x10, 0x800},
       "n",
       {"Dialog $000000", Ready("Vergleichen"), Mismatch, BadBytes(1)},
       {"000010: EPROM $"}},
      {"Esc at the second",
       {0x10, 0x800},
       "j\x1B",
       {"Dialog $000000", Ready("Vergleichen"), Mismatch, Mismatch, BadBytes(2)},
       {"000010: EPROM $", "000800: EPROM $"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(P2764);
    const std::vector<uint8_t> data = Pattern(0x2000, 1);
    PutBuffer(0, data);
    SimChip* chip = Insert("2764");
    std::copy(data.begin(), data.end(), chip->Cells().begin());
    // The XOR with a non-zero value makes the cell differ whatever the pattern holds, and the
    // expected line can be worked out from it. Cell 0x10 holds 0xFE against 0x5B in the buffer,
    // shown as "000010: EPROM $FE <> Speicher $5B".
    for (uint32_t a : c.wrong) chip->Cells()[a] = static_cast<uint8_t>(data[a] ^ 0xA5);
    Range().Offset = 0x1234;  // Verify proposes buffer start 0 whatever stood there
    // Four Enters take the dialog's start, end, width and buffer start, and j answers the start
    // question. The answers to question 17 follow, and the final Esc closes either the notice or
    // the error box.
    Keys("\r\r\r\rj" + c.answers + "\x1B");
    Run([this] { ops->VerifyCommand(); });
    EXPECT_EQ(shown, c.shown);
    std::vector<std::string> lines;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (shown[i] != Mismatch) continue;
      EXPECT_TRUE(powered[i]) << "question 17 interrupts the pass";
      // Fifteen characters from the address column are the six digits and ": EPROM $". The two
      // values behind them are checked in full below, with the address read back from the line.
      lines.push_back(progress[i].substr(ProgressAddressCol - ProgressCol, 15));
      const uint32_t a = static_cast<uint32_t>(std::stoul(lines.back().substr(0, 6), nullptr, 16));
      EXPECT_EQ(progress[i], Progress("Verify    ", HexAddress(static_cast<int32_t>(a)) +
                                                        ": EPROM $" + HexByte(data[a] ^ 0xA5) +
                                                        " <> Speicher $" + HexByte(data[a])));
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_FALSE(powered.back()) << "the result is shown with the socket off";
    // Holds in every case because a mismatch takes exactly one answer, the one that ends the pass
    // included.
    EXPECT_EQ(ops->MismatchCount, c.answers.size());
    EXPECT_EQ(RowText(screen, ProgressRow, ProgressCol, ProgressWidth), Blanks(40));
  }
}

// The verify covers the whole device although the buffer holds only 0x100 bytes. The cells behind
// them are still erased and match the FillByte 0xFF, so the first pass is clean.
TEST_F(DeviceOpsTest, VerifyBeyondTheBuffersDataComparesWithTheFillByte) {
  Start(P2764);
  const std::vector<uint8_t> data = Pattern(0x100, 2);
  PutBuffer(0, data);
  // The resident page holds other bytes past the data's end; they are not the buffer's.
  PutBuffer(0x100, std::vector<uint8_t>(0x100, 0xAA));
  // PutBuffer has just widened the range to 0x1FF; setting End back leaves the 0xAA bytes in the
  // page but outside the data. A verify that took them from the page would report a mismatch at
  // 0x100.
  Current().End = 0xFF;
  SimChip* chip = Insert("2764");
  std::copy(data.begin(), data.end(), chip->Cells().begin());
  Keys("\r\r\r\rj ");
  Run([this] { ops->VerifyCommand(); });
  EXPECT_EQ(shown.back(), VerifyOk);

  // 0xAA equals the stray bytes in the page but not the FillByte, and the line must name 0xFF as
  // the buffer's value. The address lies far behind both stretches put into the buffer.
  chip->Cells()[0x1800] = 0xAA;
  Clear();
  Keys("\r\r\r\rjj\x1B");
  Run([this] { ops->VerifyCommand(); });
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[2], Mismatch);
  EXPECT_EQ(progress[2], Progress("Verify    ", "001800: EPROM $AA <> Speicher $FF"));
  EXPECT_EQ(shown[3], BadBytes(1));
}

TEST_F(DeviceOpsTest, VerifyMapsDeviceAddressesByDataWidth) {
  struct Case {
    const char* what;
    uint8_t width;
    std::string start, offset;  // typed into the dialog ("" keeps the proposal)
    int32_t deviceStart, bufferOffset;
  };
  const Case cases[] = {
      {"BYTE", 1, "", "", 0, 0},
      {"WORD odd", 2, "", "", 0, 0},
      {"WORD even", 3, "", "", 0, 0},
      {"WORD odd from device 10 and buffer 100", 2, "10", "100", 0x10, 0x100},
      {"WORD even from device 10 and buffer 101", 3, "10", "101", 0x10, 0x101},
      {"BYTE from device 1000 and buffer 0", 1, "1000", "", 0x1000, 0},
  };
  // Long enough for the highest address used: WORD even from device 0x10 and buffer 0x101 ends at
  // 0x101 + 2 * 0x1FEF = 0x40DF.
  const std::vector<uint8_t> data = Pattern(0x4200, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(P2764, c.width);
    PutBuffer(0, data);
    SimChip* chip = Insert("2764");
    // Cells below the typed start keep 0x5A, so a pass that began too low would meet bytes that do
    // not belong to the buffer.
    std::fill(chip->Cells().begin(), chip->Cells().end(), uint8_t{0x5A});
    for (int32_t a = c.deviceStart; a < 0x2000; ++a) {
      // For WORD odd from device 0x10 and buffer 0x100, cell 0x10 gets data[0x101] and cell 0x11
      // gets data[0x103]. The mapping function is used here to build the chip; its own numbers are
      // pinned in DeviceAddressMapping.
      const int64_t b = BufferAddressOf(a, c.deviceStart, c.bufferOffset, 1, c.width);
      chip->Cells()[static_cast<size_t>(a)] = data[static_cast<size_t>(b)];
    }
    // An empty string leaves just the Enter, which keeps the proposal; typed digits replace it.
    Keys(c.start + "\r\r\r" + c.offset + "\rj ");
    Run([this] { ops->VerifyCommand(); });
    EXPECT_EQ(shown.back(), VerifyOk);
    EXPECT_EQ(ops->DeviceAddress, 0x2000) << "one past the range";

    // The neighbouring byte of the buffer is not the device's.
    const uint8_t other = c.width == 2 ? 3 : 2;
    Clear();
    app->Shared.DataWidth = c.width == 1 ? 2 : other;
    // The first Esc answers question 17 and ends the pass, the second closes the error box.
    Keys(c.start + "\r\r\r" + c.offset + "\rj\x1B\x1B");
    Run([this] { ops->VerifyCommand(); });
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[2], Mismatch);
    EXPECT_EQ(progress[2].substr(ProgressAddressCol - ProgressCol, 6), HexAddress(c.deviceStart));
  }
}

TEST_F(DeviceOpsTest, VerifyWithAnEmptyBufferReportsErrorTwentyEightOnly) {
  Start(P2764);
  Insert("2764");
  // Taken before the command so that the comparison at the end shows the voltage register as it
  // was: the missing data is reported without the dialog, the start question or a new voltage
  // setting.
  const uint8_t latch = sim.Register(PortVpp);
  Keys("\x1B");
  Run([this] { ops->VerifyCommand(); });
  EXPECT_EQ(shown, std::vector<std::string>{NoData});
  EXPECT_EQ(sim.Register(PortVpp), latch);
}

TEST_F(DeviceOpsTest, VerifyStoppedByAnUnreadablePageShowsErrorTwentyThree) {
  Start(P27256);
  const std::vector<uint8_t> data = Pattern(0x8000, 4);
  PutBuffer(0, data);  // page 1 is resident now
  SimChip* chip = Insert("27256");
  std::copy(data.begin(), data.end(), chip->Cells().begin());
  // The 32 KB fill two pages of 0x4000 bytes. The verify begins in page 0, which is no longer
  // resident and has to be read from the file. The fault is armed after PutBuffer, so that filling
  // the buffer still works. The pass ends with the file error alone; no count of bad bytes
  // follows.
  dos.FailCall(DosCall::Read, 1, DosFailMode::FromThenOn);
  Keys("\r\r\r\rj\x1B");
  Run([this] { ops->VerifyCommand(); });
  EXPECT_EQ(shown, (std::vector<std::string>{"Dialog $000000", Ready("Vergleichen"), SwapNotOpen}));
  EXPECT_FALSE(powered.back());
  EXPECT_EQ(RowText(screen, ProgressRow, ProgressCol, ProgressWidth), Blanks(40));
}

// --- Read ---

TEST_F(DeviceOpsTest, ReadIntoAnEmptyBuffer) {
  Start(P2764);
  const std::vector<uint8_t> data = Pattern(0x2000, 5);
  SimChip* chip = Insert("2764");
  std::copy(data.begin(), data.end(), chip->Cells().begin());
  // An empty buffer brings no overwrite question, and a successful read ends with a tone and no
  // box, so the j to the start question is the last key.
  Keys("\r\r\r\rj");
  Run([this] { ops->ReadDevice(); });
  EXPECT_EQ(shown, (std::vector<std::string>{"Dialog $000000", Ready("Lesen")}));
  EXPECT_TRUE(SameBytes(SwapFile(), 0, data));
  EXPECT_EQ(Current().Start, 0);
  EXPECT_EQ(Current().End, 0x1FFF);
  EXPECT_TRUE(app->Shared.BufferLoaded);
  EXPECT_TRUE(app->Shared.BufferModified);
  EXPECT_TRUE(ops->BufferFromDevice);
  EXPECT_EQ(app->Store.SpareBuffer.End, 0x1FFF);
  EXPECT_EQ(ops->DeviceAddress, 0x2000);
  EXPECT_FALSE(speaker.Tones.empty());
  EXPECT_EQ(RowText(screen, ProgressRow, ProgressCol, ProgressWidth), Blanks(40));
}

TEST_F(DeviceOpsTest, ReadOverwritesOrAppendsToTheBuffersData) {
  const std::vector<uint8_t> old = Pattern(0x3000, 6);
  const std::vector<uint8_t> data = Pattern(0x2000, 7);
  struct Case {
    const char* what;
    const char* answer;
    const char* proposed;  // the dialog's buffer start
    int32_t at;            // where the device's bytes went
    int32_t start, end;
    bool oldKept;
  };
  // Appending proposes the address after the last data byte: 0x2FFF + 1 = 0x3000, and 0x2000 bytes
  // from there end at 0x4FFF. Overwriting leaves the device's range alone, although the old data
  // reached further.
  const Case cases[] = {
      {"overwrite", "j", "Dialog $000000", 0, 0, 0x1FFF, false},
      {"append", "n", "Dialog $003000", 0x3000, 0, 0x4FFF, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(P2764);
    PutBuffer(0, old);
    SimChip* chip = Insert("2764");
    std::copy(data.begin(), data.end(), chip->Cells().begin());
    Keys(std::string(c.answer) + "\r\r\r\rj");
    Run([this] { ops->ReadDevice(); });
    EXPECT_EQ(shown, (std::vector<std::string>{Overwrite, c.proposed, Ready("Lesen")}));
    const std::string file = SwapFile();
    EXPECT_TRUE(SameBytes(file, static_cast<size_t>(c.at), data));
    if (c.oldKept) {
      EXPECT_TRUE(SameBytes(file, 0, old));
    }
    EXPECT_EQ(Current().Start, c.start);
    EXPECT_EQ(Current().End, c.end);
    EXPECT_TRUE(app->Shared.BufferLoaded && app->Shared.BufferModified);
  }
}

TEST_F(DeviceOpsTest, EscAtTheOverwriteQuestionChangesNothing) {
  Start(P2764);
  PutBuffer(0x100, Pattern(0x80, 8));
  Insert("2764");
  const std::string before = SwapFile();
  // A copy and not a reference: Current() gives access to the live descriptor, and comparing that
  // with itself would prove nothing.
  const BufferDescriptor current = Current();
  const uint8_t port3 = sim.Register(PortControl);
  Keys("\x1B");
  Run([this] { ops->ReadDevice(); });
  EXPECT_EQ(shown, std::vector<std::string>{Overwrite});
  EXPECT_EQ(SwapFile(), before);
  EXPECT_EQ(Current().Start, current.Start);
  EXPECT_EQ(Current().End, current.End);
  EXPECT_EQ(sim.Register(PortControl), port3);
  EXPECT_FALSE(ops->BufferFromDevice);
}

// "Overwrite" empties the buffer only when the read starts: a read given up after the
// yes to question 15 leaves the data, the range and the flags as they were.
TEST_F(DeviceOpsTest, AnOverwriteGivenUpBeforeTheReadKeepsTheBuffer) {
  struct Case {
    const char* what;
    std::string keys;  // after the yes to question 15
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"Esc in the range dialog", "\x1B", {Overwrite, "Dialog $000000"}},
      {"no to Fertig zum Lesen?", "\r\r\r\rn", {Overwrite, "Dialog $000000", Ready("Lesen")}},
      {"Esc to Fertig zum Lesen?", "\r\r\r\r\x1B", {Overwrite, "Dialog $000000", Ready("Lesen")}},
  };
  const std::vector<uint8_t> old = Pattern(0x3000, 17);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(P2764);
    PutBuffer(0x100, old);
    // PutBuffer does not set this flag. It is set here, as the file name is below, so that an
    // emptying done too early would be seen in both.
    app->Shared.BufferModified = true;
    Current().FileName = "C:\\OLD.BIN";
    const BufferDescriptor before = Current();
    const std::string file = SwapFile();
    Insert("2764");
    Keys("j" + c.keys);
    Run([this] { ops->ReadDevice(); });
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(SwapFile(), file);
    EXPECT_TRUE(SameBytes(SwapFile(), 0x100, old));
    EXPECT_EQ(Current().FileName, before.FileName);
    EXPECT_EQ(Current().Start, before.Start);
    EXPECT_EQ(Current().End, before.End);
    EXPECT_TRUE(app->Shared.BufferLoaded);
    EXPECT_TRUE(app->Shared.BufferModified);
    EXPECT_FALSE(ops->BufferFromDevice);
    // The resident page is still the one the descriptor names: a byte read through the
    // store is the swap file's.
    uint8_t byte = 0;
    // Read through the store and not from the file, because a page dropped or exchanged too early
    // would leave the file correct and still give a wrong byte here.
    ASSERT_TRUE(app->Store.ReadByte(0x100, byte));
    EXPECT_EQ(byte, old[0]);
  }
}

// The emptying happens with the socket still off, after the yes to "Fertig zum Lesen?":
// a swap file that cannot be truncated is error 3 with the socket off, and the read
// never starts.
TEST_F(DeviceOpsTest, AnOverwriteWhoseTruncationFailsShowsErrorThreeWithTheSocketOff) {
  Start(P2764);
  PutBuffer(0, Pattern(0x100, 18));
  Insert("2764");
  Keys("j\r\r\r\rj\x1B");
  // PutBuffer has already flushed its page, so the next write call is the one of the emptying. A
  // page still waiting to be written would have used up the single failure.
  dos.FailCall(DosCall::Write, 1);  // the swap file's truncation
  Run([this] { ops->ReadDevice(); });
  dos.ClearFaults();
  EXPECT_EQ(shown,
            (std::vector<std::string>{Overwrite, "Dialog $000000", Ready("Lesen"), SwapError}));
  EXPECT_FALSE(powered.back());
  EXPECT_FALSE(ops->BufferFromDevice);
  EXPECT_TRUE(app->Shared.BufferLoaded) << "the flags as they were";
}

// The bytes go from the dialog's buffer start on whatever the EPROM start is, and the
// buffer's range is the bytes written: not the device addresses.
TEST_F(DeviceOpsTest, ReadFromANonZeroEpromStartKeepsTheRangeExact) {
  struct Case {
    const char* what;
    uint8_t width;
    std::string keys;            // the dialog: start, end, width, buffer start
    bool withData;               // 0x100 bytes at 0x2000 before the read (appended: answer no)
    // The bytes lie at first, first + step and so on. start and end are the buffer's range
    // afterwards, which can begin before the first byte written: WORD odd to buffer 0 writes 1, 3
    // .. 0x1F and gives the range 0..0x1F.
    int32_t first, step, count;  // where the bytes went
    int32_t start, end;
  };
  // WORD even to 0x200 writes sixteen bytes and ends at 0x200 + 2 * 15 = 0x21E. With data at
  // 0x2000..0x20FF, a read to 0x40 widens the range downwards to 0x40 and keeps the end; a read
  // behind the data starts at the proposed 0x2100 and ends at 0x21FF.
  const Case cases[] = {
      {"empty, device 100..1FF to buffer 40", 1, "100\r1FF\r\r40\r", false, 0x40, 1, 0x100, 0x40,
       0x13F},
      {"empty, device 1000..1FFF to buffer 0", 1, "1000\r\r\r0\r", false, 0, 1, 0x1000, 0, 0xFFF},
      {"empty, device 0..FF to buffer 8000, two fill pages before it", 1, "0\rFF\r\r8000\r", false,
       0x8000, 1, 0x100, 0x8000, 0x80FF},
      {"empty, WORD odd, device 10..1F to buffer 0", 2, "10\r1F\r\r0\r", false, 1, 2, 0x10, 0,
       0x1F},
      {"empty, WORD even, device 10..1F to buffer 200", 3, "10\r1F\r\r200\r", false, 0x200, 2, 0x10,
       0x200, 0x21E},
      {"data at 2000, device 100..1FF to buffer 40", 1, "100\r1FF\r\r40\r", true, 0x40, 1, 0x100,
       0x40, 0x20FF},
      {"data at 2000, device 100..1FF behind it", 1, "100\r1FF\r\r\r", true, 0x2100, 1, 0x100,
       0x2000, 0x21FF},
  };
  const std::vector<uint8_t> data = Pattern(0x2000, 9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(P2764, c.width);
    if (c.withData) PutBuffer(0x2000, std::vector<uint8_t>(0x100, 0x11));
    SimChip* chip = Insert("2764");
    std::copy(data.begin(), data.end(), chip->Cells().begin());
    Keys((c.withData ? "n" : "") + c.keys + "j");
    Run([this] { ops->ReadDevice(); });
    ASSERT_EQ(shown.back(), Ready("Lesen"));
    // The device start is taken from the typed keys, as the hex digits before the first Enter, so
    // a case states it once. Each case therefore has to type its start.
    const int32_t deviceStart =
        static_cast<int32_t>(std::stoul(c.keys.substr(0, c.keys.find('\r')), nullptr, 16));
    for (int32_t i = 0; i < c.count; ++i) {
      ASSERT_EQ(SwapByte(c.first + i * c.step), data[static_cast<size_t>(deviceStart + i)]) << i;
    }
    EXPECT_EQ(Current().Start, c.start);
    EXPECT_EQ(Current().End, c.end);
    if (c.step == 2) {
      // For WORD odd this is address 2, for WORD even 0x201: places that the other device of the
      // pair would fill. They must not keep whatever the page held before.
      EXPECT_EQ(SwapByte(c.first + 1), 0xFF) << "the byte between two read holds the FillByte";
    }
    if (c.withData) {
      EXPECT_EQ(SwapByte(0x2000), 0x11);
    }
  }
}

// Two 32 KB devices make up one 64 KB image, even bytes from the first and odd bytes from the
// second. The second read must leave every byte of the first in place, although both go through
// the same pages.
TEST_F(DeviceOpsTest, TwoReadsWordEvenThenWordOddInterleaveTwoDevices) {
  Start(P27256, 3);
  const std::vector<uint8_t> even = Pattern(0x8000, 10);
  const std::vector<uint8_t> odd = Pattern(0x8000, 11);
  SimChip* chip = Insert("27256");
  std::copy(even.begin(), even.end(), chip->Cells().begin());
  Keys("\r\r\r\rj");
  Run([this] { ops->ReadDevice(); });
  // The last even address is 2 * 0x7FFF = 0xFFFE, which makes the second read propose 0xFFFF as
  // its start.
  EXPECT_EQ(Current().End, 0xFFFE);

  // The second device, with WORD odd chosen in the width chooser and buffer start 0.
  chip = Insert("27256");
  std::copy(odd.begin(), odd.end(), chip->Cells().begin());
  Clear();
  // The answer is n because overwriting would empty the buffer and lose the first device. The two
  // Enters keep the device range, Up and Enter choose the width, and the typed 0 replaces the
  // proposed 0xFFFF.
  Keys("n\r\r");
  keyboard.PressExt(0x48);  // Up: the chooser opens on WORD even
  Keys("\r0\rj");
  Run([this] { ops->ReadDevice(); });
  EXPECT_EQ(shown, (std::vector<std::string>{Overwrite, "Dialog $00FFFF", Ready("Lesen")}));
  EXPECT_EQ(app->Shared.DataWidth, 2);
  // Taken once for the loop: each call of SwapFile copies the whole file.
  const std::string file = SwapFile();
  ASSERT_GE(file.size(), 0x10000u);
  for (size_t a = 0; a < 0x8000; ++a) {
    ASSERT_EQ(static_cast<uint8_t>(file[2 * a]), even[a]) << a;
    ASSERT_EQ(static_cast<uint8_t>(file[2 * a + 1]), odd[a]) << a;
  }
  EXPECT_EQ(Current().Start, 0);
  EXPECT_EQ(Current().End, 0xFFFF);
}

TEST_F(DeviceOpsTest, ASwapFileErrorStopsTheReadAndKeepsWhatWasRead) {
  struct Case {
    const char* what;
    DosFailMode mode;
    bool kept;  // the first page's bytes reached the buffer
  };
  // The stop tries the failed page once more. If that write succeeds, the buffer keeps the first
  // page, 0..0x3FFF, and counts as read from the device. If it fails too, the buffer stays empty
  // and the second failure brings no second error box.
  const Case cases[] = {
      {"the write fails once: written again at the stop", DosFailMode::Once, true},
      {"every write fails: nothing reached the buffer", DosFailMode::FromThenOn, false},
  };
  const std::vector<uint8_t> data = Pattern(0x8000, 12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(P27256);
    SimChip* chip = Insert("27256");
    std::copy(data.begin(), data.end(), chip->Cells().begin());
    // Page 0 is written when the read moves on to page 1.
    dos.FailCall(DosCall::Write, 1, c.mode);
    Keys("\r\r\r\rj\x1B");
    Run([this] { ops->ReadDevice(); });
    EXPECT_EQ(shown, (std::vector<std::string>{"Dialog $000000", Ready("Lesen"), SwapError}))
        << "error 3 once";
    EXPECT_FALSE(powered.back());
    // The flags are checked afterwards, but the next case needs a disk that can be written again.
    dos.ClearFaults();
    EXPECT_EQ(app->Shared.BufferLoaded, c.kept);
    EXPECT_EQ(ops->BufferFromDevice, c.kept);
    if (c.kept) {
      EXPECT_TRUE(
          SameBytes(SwapFile(), 0, std::vector<uint8_t>(data.begin(), data.begin() + 0x4000)));
      EXPECT_EQ(Current().Start, 0);
      EXPECT_EQ(Current().End, 0x3FFF);
    }
    EXPECT_EQ(RowText(screen, ProgressRow, ProgressCol, ProgressWidth), Blanks(40));
  }
}

// Controllers and EEPROMs ignore the data width: no width chooser, every buffer byte.
TEST_F(DeviceOpsTest, ControllersAndEepromsReadAndVerifyByteForByte) {
  struct Case {
    Part part;
    size_t size;
  };
  const Case cases[] = {{P8748, 0x400}, {P8751, 0x1000}, {P28C64, 0x2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part.SimName);
    Start(c.part, 2);  // WORD odd stands, and must not count
    const std::vector<uint8_t> data = Pattern(c.size, 16);
    SimChip* chip = Insert(c.part.SimName);
    std::copy(data.begin(), data.end(), chip->Cells().begin());
    // Three Enters instead of four, because the dialog has no width field for these kinds. A
    // fourth would reach the start question and shift the rest of the script.
    Keys("\r\r\rj");
    Run([this] { ops->ReadDevice(); });
    EXPECT_EQ(shown, (std::vector<std::string>{"Dialog $000000", Ready("Lesen")}));
    EXPECT_TRUE(SameBytes(SwapFile(), 0, data));
    // With the width taken into account the 8748 would end at 1 + 2 * 0x3FF = 0x7FF; byte for byte
    // it is 0x3FF.
    EXPECT_EQ(Current().End, static_cast<int32_t>(c.size) - 1);

    Clear();
    Keys("\r\r\rj ");
    Run([this] { ops->VerifyCommand(); });
    EXPECT_EQ(shown.back(), VerifyOk);

    // Inverting all bits differs from the buffer for any value. The last cell is chosen so that
    // the verify has to run through the whole device to find it.
    chip->Cells()[c.size - 1] = static_cast<uint8_t>(~data[c.size - 1]);
    Clear();
    Keys("\r\r\rjj\x1B");
    Run([this] { ops->VerifyCommand(); });
    EXPECT_EQ(shown, (std::vector<std::string>{"Dialog $000000", Ready("Vergleichen"), Mismatch,
                                               BadBytes(1)}));
    EXPECT_EQ(progress[2].substr(ProgressAddressCol - ProgressCol, 6),
              HexAddress(static_cast<int32_t>(c.size) - 1));
  }
}

// --- The socket on every way out ---

TEST_F(DeviceOpsTest, NoOrEscAtFertigZumLeavesTheSocketOffAndTheBufferAlone) {
  struct Case {
    const char* what;
    std::string keys;
    std::function<void(DeviceOps&)> command;
    std::string title;
  };
  // The blank test asks at once, without a range dialog, so its keys have no Enters. Both answers
  // that refuse have to lead to the same end.
  const Case cases[] = {
      {"Blanktest, Esc", "\x1B", [](DeviceOps& o) { o.BlanktestCommand(); }, "Leertest"},
      {"Blanktest, no", "n", [](DeviceOps& o) { o.BlanktestCommand(); }, "Leertest"},
      {"Verify, Esc", "\r\r\r\r\x1B", [](DeviceOps& o) { o.VerifyCommand(); }, "Vergleichen"},
      {"Read, Esc", "\r\r\r\r\x1B", [](DeviceOps& o) { o.ReadDevice(); }, "Lesen"},
      {"Read, no", "\r\r\r\rn", [](DeviceOps& o) { o.ReadDevice(); }, "Lesen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(P2764);
    Insert("2764");
    const bool verify = c.title == "Vergleichen";
    // A verify with an empty buffer would end with the error for missing data and never reach the
    // question. The reads start empty, so BufferLoaded afterwards has to equal verify.
    if (verify) PutBuffer(0, Pattern(0x10, 13));
    Keys(c.keys);
    Run([&] { c.command(*ops); });
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), Ready(c.title));
    EXPECT_FALSE(powered.back());
    EXPECT_EQ(app->Shared.BufferLoaded, verify);
    EXPECT_FALSE(ops->BufferFromDevice);
  }
}

// The dialog is the only entry: had the command gone on to the start question, a second one would
// follow.
TEST_F(DeviceOpsTest, EscInTheRangeDialogEndsBeforeTheQuestion) {
  Start(P2764);
  Insert("2764");
  Keys("\x1B");
  Run([this] { ops->ReadDevice(); });
  EXPECT_EQ(shown, std::vector<std::string>{"Dialog $000000"});
  EXPECT_FALSE(app->Shared.BufferLoaded);
}

// --- The gang adapter ---

TEST_F(DeviceOpsTest, GangBlankTestDropsTheSocketsThatAreNotBlank) {
  struct Case {
    const char* what;
    std::function<void(DeviceOpsTest&)> fit;
    std::vector<std::string> shown;
  };
  // The OK notice appears only when all sockets pass. With a socket dropped, the status alone
  // reports the failure, with no error box and no count of bytes.
  const Case cases[] = {
      {"eight erased",
       [](DeviceOpsTest&) {},
       {Ready("Leertest"), Status("OK OK OK OK OK OK OK OK"), BlankOk}},
      // An empty socket reads the pull-ups' 0xFF, the EPROMs' erased value.
      {"socket 3 empty, socket 6 programmed at 7FF",
       [](DeviceOpsTest& t) {
         t.sim.Remove(3);
         t.sim.Chip(6)->Cells()[0x7FF] = 0x7F;
       },
       {Ready("Leertest"), Status("OK OK OK OK OK ? OK OK")}},
      {"all programmed at 0",
       [](DeviceOpsTest& t) {
         for (unsigned s = 1; s <= 8; ++s) t.sim.Chip(s)->Cells()[0] = 0;
       },
       {Ready("Leertest"), Status("? ? ? ? ? ? ? ?")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(P2716Gang);
    for (unsigned s = 1; s <= 8; ++s) Insert("2716", s);
    c.fit(*this);
    // One key answers the start question and one closes the status; a third is needed only where
    // the OK notice follows.
    Keys(c.shown.size() == 3 ? "j  " : "j ");
    Run([this] { ops->BlanktestCommand(); });
    EXPECT_EQ(shown, c.shown);
    for (size_t i = 0; i < powered.size(); ++i) EXPECT_FALSE(powered[i]) << shown[i];
  }
}

// Failing sockets drop out while the others are compared further, so no question 17 interrupts the
// pass. The status is the whole result, and MismatchCount stays 0 even when sockets fail.
TEST_F(DeviceOpsTest, GangVerifyShowsFailedSocketsAndNoCount) {
  const std::vector<uint8_t> data = Pattern(0x800, 14);
  struct Case {
    const char* what;
    std::function<void(DeviceOpsTest&)> fit;
    std::string marks;
  };
  const Case cases[] = {
      {"all equal", [](DeviceOpsTest&) {}, "OK OK OK OK OK OK OK OK"},
      {"socket 3 empty, socket 6 wrong at 400",
       [&](DeviceOpsTest& t) {
         // The empty socket that passes a blank test fails here: its 0xFF is compared with the
         // pattern, whose first byte for seed 14 is 0x9A.
         t.sim.Remove(3);
         t.sim.Chip(6)->Cells()[0x400] = static_cast<uint8_t>(~data[0x400]);
       },
       "OK OK ? OK OK ? OK OK"},
      {"all empty: no socket left at the first byte",
       [](DeviceOpsTest& t) {
         for (unsigned s = 1; s <= 8; ++s) t.sim.Remove(s);
       },
       "? ? ? ? ? ? ? ?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(P2716Gang);
    PutBuffer(0, data);
    for (unsigned s = 1; s <= 8; ++s) {
      SimChip* chip = Insert("2716", s);
      std::copy(data.begin(), data.end(), chip->Cells().begin());
    }
    c.fit(*this);
    Keys("\r\r\r\rj ");
    Run([this] { ops->VerifyCommand(); });
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Dialog $000000", Ready("Vergleichen"), Status(c.marks)}));
    EXPECT_FALSE(powered.back());
    EXPECT_EQ(ops->MismatchCount, 0u);
  }
}

TEST_F(DeviceOpsTest, GangSocketStatusLayout) {
  Start(P2716Gang);
  ops->SocketActive.fill(true);
  // SocketActive counts from 0 while the screen counts from 1, so index 1 is the mark under 2.
  ops->SocketActive[1] = false;  // socket 2
  ops->SocketActive[7] = false;  // socket 8
  std::vector<std::string> rows;
  // Replaces the fixture's hook, with its recording and its end-of-script check, to copy the four
  // rows while the status waits for its key. ShowSocketStatus is called without Run for the same
  // reason, and the one key it reads is queued below.
  keyboard.BeforeRead = [&] {
    for (int r = 10; r <= 13; ++r) rows.push_back(RowText(screen, r, 15, 50));
  };
  Keys(" ");
  ops->ShowSocketStatus();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], FitText("Sockel Nr.   1    2    3    4    5    6    7    8", 50));
  EXPECT_EQ(rows[1], FitText("             OK   ?    OK   OK   OK   OK   OK   ?", 50));
  EXPECT_EQ(rows[2], Blanks(50));
  EXPECT_EQ(rows[3], FitText("Bitte eine Taste bet\x84tigen...", 50));
  // After the key the rows have to be blank again, the prompt included; Record would otherwise
  // take a leftover prompt for a new status.
  for (int r = 10; r <= 13; ++r) EXPECT_EQ(RowText(screen, r, 15, 50), Blanks(50)) << r;
  EXPECT_EQ(speaker.Tones.back(), (ToneRecord{880, 100}));
}

TEST_F(DeviceOpsTest, GangReadTakesSocketOne) {
  Start(P2716Gang);
  const std::vector<uint8_t> data = Pattern(0x800, 15);
  for (unsigned s = 1; s <= 8; ++s) {
    SimChip* chip = Insert("2716", s);
    // The other seven chips stay erased, so bytes taken from any of them would fail the
    // comparison.
    if (s == 1) std::copy(data.begin(), data.end(), chip->Cells().begin());
  }
  Keys("\r\r\r\rj");
  Run([this] { ops->ReadDevice(); });
  EXPECT_EQ(shown.back(), Ready("Lesen(EPROM im Sockel 1)"));
  EXPECT_TRUE(SameBytes(SwapFile(), 0, data));
}

// For an EEPROM in the gang adapter the command asks whether to go on without a blank test. After
// a yes it shows the OK notice with no socket status before it; after a no it ends without another
// box. No chip is inserted for this.
TEST_F(DeviceOpsTest, GangBlankTestOfAnEepromAsksQuestionTwelve) {
  for (const char* answer : {"j", "n"}) {
    SCOPED_TRACE(answer);
    Start({2, 17, 1, 1, "28C64", SimAdapter::Gang});
    // The first j answers the start question, and the blank is added only after a yes, when the
    // notice is waiting for a key.
    Keys(std::string("j") + answer + (answer[0] == 'j' ? " " : ""));
    Run([this] { ops->BlanktestCommand(); });
    std::vector<std::string> expected{Ready("Leertest"), NoBlankTest};
    if (answer[0] == 'j') expected.push_back(BlankOk);
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(powered[1]);
  }
}

}  // namespace
}  // namespace viradav
