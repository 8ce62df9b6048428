/*
 * Runs the text-mode video layer on a simulated PC display adapter and checks it by reading the
 * adapter's memory, ports and BIOS data directly. Hw describes a machine, Fixture builds it and
 * calls InitScreen, and that detection step fills in the base segment, screen size and mode sets
 * that later calls depend on. Screen coordinates count from 1, while memory holds a character byte
 * and an attribute byte for each cell, row after row. Tests that move cells first fill the screen
 * with Pattern, so that a cell's content tells which row and column it came from. SpyScreen sits
 * between the two layers where port reads must be counted or made to fail.
 */
#include "tui/video.h"

#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/terminal/pc_video.h"

namespace viradav {
namespace {

Display Disp(Adapter card, bool colour) { return {card, colour}; }

// The defaults describe one display with 25 rows. Switch settings matter for an EGA; the colour
// EGA cases that leave them out expect the same result as those with 0x09.
VideoHardware Hw(Display active, uint8_t mode, std::optional<Display> second = {},
                 std::optional<uint8_t> switches = {}, uint8_t rows = 25) {
  VideoHardware hw;
  hw.Active = active;
  hw.StartMode = mode;
  hw.Second = second;
  hw.EgaSwitchSettings = switches;
  hw.StartRows = rows;
  return hw;
}

struct Fixture {
  // Pc is declared before Out because Out is built on it. InitScreen runs here, so a test that
  // must prepare registers before detection has to build the two objects itself.
  explicit Fixture(VideoHardware hw) : Pc(hw), Out(Pc) { Out.InitScreen(); }
  PcVideo Pc;
  Video Out;
  // The base is looked up on each call, so after a switch between the colour and the mono segment
  // the helpers read the new one.
  std::span<uint8_t> Memory() { return Pc.VideoMemory(Out.VideoBase); }
  // There is no page offset, so this reads page 0 whichever page is displayed. On an 80-column
  // screen the cell at column 80, row 25 is at (24 * 80 + 79) * 2 = 3998, with its attribute at
  // 3999.
  uint8_t Char(int col, int row) { return Memory()[((row - 1) * Out.ScreenCols + col - 1) * 2]; }
  uint8_t Attr(int col, int row) {
    return Memory()[((row - 1) * Out.ScreenCols + col - 1) * 2 + 1];
  }
};

// The bit index is the mode number or row count itself: Bits<56>({25, 43}) sets bits 25 and 43. A
// value of N or more makes set() throw std::out_of_range.
template <size_t N>
std::bitset<N> Bits(std::initializer_list<int> list) {
  std::bitset<N> b;
  for (int i : list) b.set(i);
  return b;
}

// A mono VGA standing alone is expected to offer these modes as well, because a single VGA can be
// switched to either class.
const std::initializer_list<int> kVgaColour = {0, 1, 2, 3, 4, 5, 6, 13, 14, 16, 17, 18, 19};
const std::initializer_list<int> kCga = {0, 1, 2, 3, 4, 5, 6};

struct DetectCase {
  const char* Name;
  VideoHardware Hardware;
  // 0 means the adapter is absent, 1 that it drives a mono display and 2 a colour one. An MCGA
  // counts as 2 even with a mono display.
  std::array<uint8_t, 6> State;  // MDA, CGA, EGA, Hercules, VGA, MCGA
  bool Two;
  // 1 for a mono display, 2 for a plain colour one, 3 for an enhanced colour one, and 0 without an
  // EGA.
  uint8_t EgaSwitches;
  // The class of the active display only: 1 is mono, at segment 0xB000, and 2 is colour, at
  // 0xB800.
  uint8_t DisplayClass;
  uint16_t Base;
  uint8_t Rows;
  // The last scan line of a character cell, counted from 0, so 13 means a cell 14 lines high and
  // 15 one of 16 lines.
  uint8_t MaxScanLine;
  // What the machine as a whole can be switched to, not just the active display. In a pair, the
  // colour sets come from the colour display and the mono sets from the mono one.
  std::bitset<24> ColourModes, MonoModes;
  std::bitset<56> ColourRows, MonoRows;
};

// The values follow the member order of DetectCase, so a new member needs a value in every entry.
// With two displays an adapter loses the modes of the other class: a lone colour VGA offers 7 and
// 15 with up to 50 mono rows, but next to an MDA the mono side shrinks to mode 7 with 25 rows.
// Swapping which display is active changes the class, base and cell height, but not the sets.
std::vector<DetectCase> DetectCases() {
  return {
      {"MDA",
       Hw(Disp(Adapter::MDA, false), 7),
       {1, 0, 0, 0, 0, 0},
       false,
       0,
       1,
       0xB000,
       25,
       13,
       {},
       Bits<24>({7}),
       {},
       Bits<56>({25})},
      {"Hercules",
       Hw(Disp(Adapter::Hercules, false), 7),
       {0, 0, 0, 1, 0, 0},
       false,
       0,
       1,
       0xB000,
       25,
       13,
       {},
       Bits<24>({7}),
       {},
       Bits<56>({25})},
      {"CGA",
       Hw(Disp(Adapter::CGA, true), 3),
       {0, 2, 0, 0, 0, 0},
       false,
       0,
       2,
       0xB800,
       25,
       7,
       Bits<24>(kCga),
       {},
       Bits<56>({25}),
       {}},
      {"EGA enhanced colour",
       Hw(Disp(Adapter::EGA, true), 3, {}, 0x09),
       {0, 0, 2, 0, 0, 0},
       false,
       3,
       2,
       0xB800,
       25,
       13,
       Bits<24>({0, 1, 2, 3, 4, 5, 6, 13, 14, 16}),
       {},
       Bits<56>({25, 43}),
       {}},
      {"EGA plain colour",
       Hw(Disp(Adapter::EGA, true), 3, {}, 0x06),
       {0, 0, 2, 0, 0, 0},
       false,
       2,
       2,
       0xB800,
       25,
       13,
       Bits<24>({0, 1, 2, 3, 4, 5, 6, 13, 14}),
       {},
       Bits<56>({25, 43}),
       {}},
      {"EGA colour 43 rows",
       Hw(Disp(Adapter::EGA, true), 3, {}, 0x08, 43),
       {0, 0, 2, 0, 0, 0},
       false,
       2,
       2,
       0xB800,
       43,
       7,
       Bits<24>({0, 1, 2, 3, 4, 5, 6, 13, 14}),
       {},
       Bits<56>({25, 43}),
       {}},
      {"EGA mono",
       Hw(Disp(Adapter::EGA, false), 7, {}, 0x0A),
       {0, 0, 1, 0, 0, 0},
       false,
       1,
       1,
       0xB000,
       25,
       13,
       {},
       Bits<24>({7, 15}),
       {},
       Bits<56>({25, 43})},
      {"VGA colour",
       Hw(Disp(Adapter::VGA, true), 3),
       {0, 0, 0, 0, 2, 0},
       false,
       0,
       2,
       0xB800,
       25,
       15,
       Bits<24>(kVgaColour),
       Bits<24>({7, 15}),
       Bits<56>({25, 30, 43, 50}),
       Bits<56>({25, 43, 50})},
      {"VGA colour 50 rows",
       Hw(Disp(Adapter::VGA, true), 3, {}, {}, 50),
       {0, 0, 0, 0, 2, 0},
       false,
       0,
       2,
       0xB800,
       50,
       7,
       Bits<24>(kVgaColour),
       Bits<24>({7, 15}),
       Bits<56>({25, 30, 43, 50}),
       Bits<56>({25, 43, 50})},
      {"VGA mono",
       Hw(Disp(Adapter::VGA, false), 7),
       {0, 0, 0, 0, 1, 0},
       false,
       0,
       1,
       0xB000,
       25,
       15,
       Bits<24>(kVgaColour),
       Bits<24>({7, 15}),
       Bits<56>({25, 30, 43, 50}),
       Bits<56>({25, 43, 50})},
      {"MCGA colour",
       Hw(Disp(Adapter::MCGA, true), 3),
       {0, 0, 0, 0, 0, 2},
       false,
       0,
       2,
       0xB800,
       25,
       15,
       Bits<24>({0, 1, 2, 3, 4, 5, 6, 17, 19}),
       {},
       Bits<56>({25, 30}),
       {}},
      {"MCGA mono",
       Hw(Disp(Adapter::MCGA, false), 3),
       {0, 0, 0, 0, 0, 2},
       false,
       0,
       2,
       0xB800,
       25,
       15,
       Bits<24>({0, 1, 2, 3, 4, 5, 6, 17, 19}),
       {},
       Bits<56>({25, 30}),
       {}},
      // Two displays: the active one first.
      {"VGA colour + MDA",
       Hw(Disp(Adapter::VGA, true), 3, Disp(Adapter::MDA, false)),
       {1, 0, 0, 0, 2, 0},
       true,
       0,
       2,
       0xB800,
       25,
       15,
       Bits<24>(kVgaColour),
       Bits<24>({7}),
       Bits<56>({25, 30, 43, 50}),
       Bits<56>({25})},
      {"MDA + VGA colour",
       Hw(Disp(Adapter::MDA, false), 7, Disp(Adapter::VGA, true)),
       {1, 0, 0, 0, 2, 0},
       true,
       0,
       1,
       0xB000,
       25,
       13,
       Bits<24>(kVgaColour),
       Bits<24>({7}),
       Bits<56>({25, 30, 43, 50}),
       Bits<56>({25})},
      {"VGA mono + CGA",
       Hw(Disp(Adapter::VGA, false), 7, Disp(Adapter::CGA, true)),
       {0, 2, 0, 0, 1, 0},
       true,
       0,
       1,
       0xB000,
       25,
       15,
       Bits<24>(kCga),
       Bits<24>({7, 15}),
       Bits<56>({25}),
       Bits<56>({25, 43, 50})},
      {"CGA + VGA mono",
       Hw(Disp(Adapter::CGA, true), 3, Disp(Adapter::VGA, false)),
       {0, 2, 0, 0, 1, 0},
       true,
       0,
       2,
       0xB800,
       25,
       7,
       Bits<24>(kCga),
       Bits<24>({7, 15}),
       Bits<56>({25}),
       Bits<56>({25, 43, 50})},
      {"EGA colour + MDA",
       Hw(Disp(Adapter::EGA, true), 3, Disp(Adapter::MDA, false)),
       {1, 0, 2, 0, 0, 0},
       true,
       3,
       2,
       0xB800,
       25,
       13,
       Bits<24>({0, 1, 2, 3, 4, 5, 6, 13, 14, 16}),
       Bits<24>({7}),
       Bits<56>({25, 43}),
       Bits<56>({25})},
      {"MDA + EGA colour",
       Hw(Disp(Adapter::MDA, false), 7, Disp(Adapter::EGA, true)),
       {1, 0, 2, 0, 0, 0},
       true,
       3,
       1,
       0xB000,
       25,
       13,
       Bits<24>({0, 1, 2, 3, 4, 5, 6, 13, 14, 16}),
       Bits<24>({7}),
       Bits<56>({25, 43}),
       Bits<56>({25})},
      {"EGA mono + CGA",
       Hw(Disp(Adapter::EGA, false), 7, Disp(Adapter::CGA, true), 0x0A),
       {0, 2, 1, 0, 0, 0},
       true,
       1,
       1,
       0xB000,
       25,
       13,
       Bits<24>(kCga),
       Bits<24>({7, 15}),
       Bits<56>({25}),
       Bits<56>({25, 43})},
      {"VGA colour + Hercules",
       Hw(Disp(Adapter::VGA, true), 3, Disp(Adapter::Hercules, false)),
       {0, 0, 0, 1, 2, 0},
       true,
       0,
       2,
       0xB800,
       25,
       15,
       Bits<24>(kVgaColour),
       Bits<24>({7}),
       Bits<56>({25, 30, 43, 50}),
       Bits<56>({25})},
      {"CGA + MDA",
       Hw(Disp(Adapter::CGA, true), 3, Disp(Adapter::MDA, false)),
       {1, 2, 0, 0, 0, 0},
       true,
       0,
       2,
       0xB800,
       25,
       7,
       Bits<24>(kCga),
       Bits<24>({7}),
       Bits<56>({25}),
       Bits<56>({25})},
      {"Hercules + CGA",
       Hw(Disp(Adapter::Hercules, false), 7, Disp(Adapter::CGA, true)),
       {0, 2, 0, 1, 0, 0},
       true,
       0,
       1,
       0xB000,
       25,
       13,
       Bits<24>(kCga),
       Bits<24>({7}),
       Bits<56>({25}),
       Bits<56>({25})},
      // A pair without sets of its own: nothing can be switched to.
      {"MCGA + MDA",
       Hw(Disp(Adapter::MCGA, true), 3, Disp(Adapter::MDA, false)),
       {1, 0, 0, 0, 0, 2},
       true,
       0,
       2,
       0xB800,
       25,
       15,
       {},
       {},
       {},
       {}},
  };
}

TEST(AdapterDetection, FindsEachAdapterAndPair) {
  for (const DetectCase& c : DetectCases()) {
    SCOPED_TRACE(c.Name);
    Fixture f(c.Hardware);
    // Checks that the simulated machine kept the second display as described, since the pair cases
    // would prove nothing without it.
    ASSERT_EQ(c.Hardware.Second.has_value(), f.Pc.Hardware().Second.has_value());
    std::array<uint8_t, 6> state = f.Out.AdapterState;
    EXPECT_EQ(state, c.State);
    EXPECT_EQ(f.Out.TwoDisplays, c.Two);
    EXPECT_EQ(f.Out.EgaSwitches, c.EgaSwitches);
    EXPECT_EQ(f.Out.DisplayClass, c.DisplayClass);
    EXPECT_EQ(f.Out.VideoBase, c.Base);
    // The start mode needs no column of its own: in these cases it is 7 for class 1 and 3 for
    // class 2.
    EXPECT_EQ(f.Out.VideoMode, c.DisplayClass == 1 ? 7 : 3);
    EXPECT_EQ(f.Out.ScreenCols, 80);
    EXPECT_EQ(f.Out.ScreenRows, c.Rows);
    EXPECT_EQ(f.Out.MaxScanLine, c.MaxScanLine);
    EXPECT_EQ(f.Out.OutputPage, 0);
    EXPECT_EQ(f.Out.ColourModes, c.ColourModes);
    EXPECT_EQ(f.Out.MonoModes, c.MonoModes);
    EXPECT_EQ(f.Out.ColourRows, c.ColourRows);
    EXPECT_EQ(f.Out.MonoRows, c.MonoRows);
  }
}

TEST(AdapterDetection, ProbePutsTheCrtRegisterBack) {
  // Built without Fixture, because the registers must hold known values before InitScreen starts
  // to probe.
  PcVideo pc(Hw(Disp(Adapter::CGA, true), 3, Disp(Adapter::MDA, false)));
  // A CRT controller register is reached in two steps, its number through the index port and its
  // value through the next port. 0x3D4 belongs to the colour adapter and 0x3B4 to the mono one.
  // The two values differ so that a mix-up between them would show.
  pc.Out(0x3D4, 0x0F);
  pc.Out(0x3D5, 0x33);
  pc.Out(0x3B4, 0x0F);
  pc.Out(0x3B5, 0x44);
  Video video(pc);
  video.InitScreen();
  // The register is selected again because detection may have left another index behind; the read
  // would then return the wrong register.
  pc.Out(0x3D4, 0x0F);
  EXPECT_EQ(pc.In(0x3D5), 0x33);
  pc.Out(0x3B4, 0x0F);
  EXPECT_EQ(pc.In(0x3B5), 0x44);
}

TEST(AdapterDetection, TakesTheDisplayedPageAsBiosPage) {
  VideoHardware hw = Hw(Disp(Adapter::VGA, true), 3);
  hw.StartPage = 2;
  Fixture f(hw);
  EXPECT_EQ(f.Out.BiosPage, 2);
  // Output still goes to page 0, so after such a start the page written and the page displayed are
  // different ones.
  EXPECT_EQ(f.Out.OutputPage, 0);
}

// ------------------------------------------------------------------ WriteRun

TEST(WriteRun, WritesEachModeAsItSays) {
  Fixture f(Hw(Disp(Adapter::VGA, true), 3));
  const uint8_t text[] = {'A', 'B', 'C'};
  // The attribute joins both colours, background in the high four bits: 0x0E on 0x01 gives 0x1E.
  f.Out.WriteRun(10, 5, text, 3, 0x0E, 0x01, CharsWithAttr);
  EXPECT_EQ(f.Char(10, 5), 'A');
  EXPECT_EQ(f.Char(12, 5), 'C');
  EXPECT_EQ(f.Attr(11, 5), 0x1E);
  EXPECT_EQ(f.Attr(13, 5), 0x07) << "past the run";

  const uint8_t other[] = {'x', 'y'};
  f.Out.WriteRun(10, 5, other, 2, 0x04, 0x02, CharsOnly);
  EXPECT_EQ(f.Char(10, 5), 'x');
  EXPECT_EQ(f.Attr(10, 5), 0x1E) << "CharsOnly keeps the attribute";

  f.Out.WriteRun(10, 5, other, 1, 0x04, 0x02, 9);  // unknown modes act as CharsOnly
  EXPECT_EQ(f.Attr(10, 5), 0x1E);

  // AttrOnly takes no characters, so a null pointer is accepted here. The run covers columns 11
  // and 12.
  f.Out.WriteRun(11, 5, nullptr, 2, 0x0F, 0x04, AttrOnly);
  EXPECT_EQ(f.Char(11, 5), 'y') << "AttrOnly keeps the character";
  EXPECT_EQ(f.Attr(11, 5), 0x4F);
  EXPECT_EQ(f.Attr(12, 5), 0x4F);

  const uint8_t cells[] = {'P', 0x71, 'Q', 0x17};
  // The count is in cells, so 2 reads four bytes. Each cell brings its own attribute and the two
  // colour arguments have no effect.
  f.Out.WriteRun(1, 1, cells, 2, 0, 0, Cells);
  EXPECT_EQ(f.Char(1, 1), 'P');
  EXPECT_EQ(f.Attr(1, 1), 0x71);
  EXPECT_EQ(f.Char(2, 1), 'Q');
  EXPECT_EQ(f.Attr(2, 1), 0x17);

  // 0x1C is cut to 0x0C and joined with background 3, giving 0x3C. Without the cut, the extra bit
  // would spill into the background.
  f.Out.FillAttrRun(1, 1, 1, 0x1C, 0x03);  // foreground keeps its low 4 bits
  EXPECT_EQ(f.Attr(1, 1), 0x3C);
  EXPECT_EQ(f.Char(1, 1), 'P');
}

TEST(WriteRun, WrapsIntoTheNextRowButStopsAtTheScreenEnd) {
  Fixture f(Hw(Disp(Adapter::VGA, true), 3));
  std::vector<uint8_t> chars(100, '#');
  // Four cells from column 79 fill 79 and 80 of row 3, then 1 and 2 of row 4.
  f.Out.WriteRun(79, 3, chars.data(), 4, 7, 0, CharsWithAttr);
  EXPECT_EQ(f.Char(80, 3), '#');
  EXPECT_EQ(f.Char(1, 4), '#');
  EXPECT_EQ(f.Char(2, 4), '#');
  EXPECT_EQ(f.Char(3, 4), ' ');

  std::vector<uint8_t> before(f.Memory().begin(), f.Memory().end());
  // Only columns 60 to 80 of the last row are left, which is 21 cells; the other 79 characters are
  // dropped.
  f.Out.WriteRun(60, 25, chars.data(), 100, 0x0F, 0x01, CharsWithAttr);
  int changed = 0;
  // The step of 2 looks at character bytes alone, so each changed cell counts once and its
  // attribute is not counted too.
  for (size_t i = 0; i < before.size(); i += 2) changed += f.Memory()[i] != before[i];
  EXPECT_EQ(changed, 21);
  EXPECT_EQ(f.Char(80, 25), '#');
  // Offset 4000 is 80 * 25 * 2, the first byte behind the visible page.
  EXPECT_EQ(f.Memory()[4000], before[4000]) << "nothing past the last cell";
}

TEST(WriteRun, DropsRunsOffTheScreenAndInGraphicsModes) {
  Fixture f(Hw(Disp(Adapter::VGA, true), 3));
  std::vector<uint8_t> before(f.Memory().begin(), f.Memory().end());
  const uint8_t text[] = {'Z', 'Z'};
  f.Out.WriteRun(5, 5, text, 0, 7, 0, CharsWithAttr);
  // Wrapping applies within a run, not to its start: column 81 is not taken as column 1 of the
  // next row, and the whole run is dropped.
  f.Out.WriteRun(81, 5, text, 2, 7, 0, CharsWithAttr);
  f.Out.WriteRun(1, 26, text, 2, 7, 0, CharsWithAttr);
  f.Out.WriteRun(0, 5, text, 2, 7, 0, CharsWithAttr);
  f.Out.FillRun(81, 1, 'Z', 300, 7, 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), f.Memory().begin()));

  // Only the field is changed, not the adapter's mode, so the memory stays as it was and can still
  // be compared.
  f.Out.VideoMode = 0x12;  // a graphics mode: the text layer leaves memory alone
  f.Out.WriteRun(1, 1, text, 2, 7, 0, CharsWithAttr);
  f.Out.FillRun(1, 1, 'Z', 10, 7, 0);
  uint8_t saved[4] = {1, 2, 3, 4};
  f.Out.SaveRect(1, 1, 2, 1, saved);
  f.Out.RestoreRect(3, 3, 4, 3, saved);
  // SaveRect leaves the caller's buffer as it was in a graphics mode, so a caller must not take
  // its content for a saved screen.
  EXPECT_EQ(saved[0], 1);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), f.Memory().begin()));
}

TEST(WriteRun, FillRunRepeatsOneCharacterAndMayBeLong) {
  Fixture f(Hw(Disp(Adapter::VGA, true), 3));
  // 400 cells are five full rows, 2 to 6, so the run ends exactly at column 80 of row 6 and row 7
  // stays blank.
  f.Out.FillRun(1, 2, 0xC4, 400, 0x0A, 0x01);
  EXPECT_EQ(f.Char(1, 2), 0xC4);
  EXPECT_EQ(f.Char(80, 6), 0xC4);
  EXPECT_EQ(f.Attr(80, 6), 0x1A);
  EXPECT_EQ(f.Char(1, 7), ' ');
}

// Counts the status port reads and can play a dead status port.
class SpyScreen : public Screen {
 public:
  explicit SpyScreen(PcVideo& pc) : Pc(pc) {}
  void VideoBios(VideoRegs& regs, std::span<uint8_t> table) override { Pc.VideoBios(regs, table); }
  std::span<uint8_t> VideoMemory(uint16_t segment) override { return Pc.VideoMemory(segment); }
  // Port 0x3DA is the status port of the colour adapters, where retrace is polled. Other ports go
  // straight through, so detection and cursor work behave as they do without the spy.
  uint8_t In(uint16_t port) override {
    if (port == 0x3DA) {
      ++StatusReads;
      // With every bit set the port reports a retrace that never ends, so waiting for it to finish
      // can't succeed.
      if (DeadStatus) return 0xFF;
    }
    return Pc.In(port);
  }
  void Out(uint16_t port, uint8_t value) override { Pc.Out(port, value); }
  uint8_t BiosData(uint16_t offset) override { return Pc.BiosData(offset); }
  void SetBiosData(uint16_t offset, uint8_t value) override { Pc.SetBiosData(offset, value); }
  // Held by reference, so the PcVideo must outlive the spy. Tests declare it first and can still
  // look at its memory directly.
  PcVideo& Pc;
  int StatusReads = 0;
  bool DeadStatus = false;
};

TEST(WriteRun, WaitsForTheRetraceOnlyOnTheCga) {
  struct Case {
    const char* Name;
    Display Shown;
    bool Waits;
  };
  const Case cases[] = {{"CGA", Disp(Adapter::CGA, true), true},
                        {"VGA", Disp(Adapter::VGA, true), false},
                        {"EGA", Disp(Adapter::EGA, true), false},
                        {"MDA", Disp(Adapter::MDA, false), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PcVideo pc(Hw(c.Shown, c.Shown.Colour ? 3 : 7));
    SpyScreen spy(pc);
    Video video(spy);
    video.InitScreen();
    // Cleared after InitScreen so that status reads made during start-up do not count towards the
    // run.
    spy.StatusReads = 0;
    const uint8_t text[] = {'a', 'b', 'c', 'd', 'e'};
    video.WriteRun(1, 1, text, 5, 7, 0, CharsWithAttr);
    if (c.Waits) {
      // Out of a retrace, then into the next one: two reads at least per cell.
      EXPECT_GE(spy.StatusReads, 10);
    } else {
      EXPECT_EQ(spy.StatusReads, 0);
    }
    std::vector<uint8_t> buffer(10);
    spy.StatusReads = 0;
    video.SaveRect(1, 1, 5, 1, buffer.data());
    video.RestoreRect(1, 2, 5, 2, buffer.data());
    // Five cells are saved and five restored, with at least two reads for each, which makes 20.
    // For the other adapters this says only that the count stays below 20.
    EXPECT_EQ(spy.StatusReads >= 20, c.Waits);
    // Byte 8 is the character of the fifth cell. The restored copy is in row 2, column 5, at cell
    // 80 + 4.
    EXPECT_EQ(buffer[8], 'e');
    EXPECT_EQ(pc.VideoMemory(video.VideoBase)[(80 + 4) * 2], 'e');
  }
}

TEST(WriteRun, DeadStatusPortDoesNotHangTheCga) {
  PcVideo pc(Hw(Disp(Adapter::CGA, true), 3));
  SpyScreen spy(pc);
  Video video(spy);
  video.InitScreen();
  spy.DeadStatus = true;
  const uint8_t text[] = {'q'};
  // The wait has to give up by itself for this call to return. The character must then be written
  // anyway, at the price of possible snow on the screen.
  video.WriteRun(1, 1, text, 1, 7, 0, CharsOnly);
  EXPECT_EQ(pc.VideoMemory(0xB800)[0], 'q');
}

// ------------------------------------------------------------------ rectangles

void Pattern(Fixture& f) {
  // The character names the row and the attribute the column modulo 16. Row 1 is 'A', row 20 'T'
  // and row 25 'Y'; from row 27 on the letters repeat. Column 10 gives attribute 10, and column 80
  // gives 0.
  for (int row = 1; row <= f.Out.ScreenRows; ++row)
    for (int col = 1; col <= f.Out.ScreenCols; ++col) {
      uint8_t ch = static_cast<uint8_t>('A' + (row - 1) % 26);
      f.Out.WriteRun(col, row, &ch, 1, static_cast<uint8_t>(col % 16), 0, CharsWithAttr);
    }
}

TEST(Rectangles, SaveAndRestoreCopyRowsWithoutGaps) {
  Fixture f(Hw(Disp(Adapter::VGA, true), 3));
  Pattern(f);
  // Three columns by four rows at two bytes a cell: 24 bytes, which the caller must provide.
  std::vector<uint8_t> buffer(3 * 4 * 2);
  f.Out.SaveRect(10, 2, 12, 5, buffer.data());
  EXPECT_EQ(buffer[0], 'B');
  EXPECT_EQ(buffer[1], 10);
  // A row takes 3 * 2 = 6 bytes in the buffer, not the 160 it takes on the screen.
  EXPECT_EQ(buffer[6], 'C');  // second row starts right after the first
  EXPECT_EQ(buffer[23], 12);  // last attribute: column 12
  f.Out.RestoreRect(50, 20, 52, 23, buffer.data());
  EXPECT_EQ(f.Char(50, 20), 'B');
  EXPECT_EQ(f.Attr(52, 23), 12);
  // One column right of the target, so row 20 still has its own letter.
  EXPECT_EQ(f.Char(53, 20), 'T');
}

TEST(Rectangles, ClampToTheScreen) {
  Fixture f(Hw(Disp(Adapter::VGA, true), 3));
  Pattern(f);
  // Asked for 0..85 x 24..30: gets columns 1..80 of rows 24..25.
  std::vector<uint8_t> buffer(80 * 2 * 2, 0xEE);
  // The buffer is sized for the clamped area, 80 columns by 2 rows. Row 25 therefore starts at
  // byte 160, and the last attribute is byte 319.
  f.Out.SaveRect(0, 24, 85, 30, buffer.data());
  EXPECT_EQ(buffer[0], 'X');
  EXPECT_EQ(buffer[160], 'Y');
  EXPECT_EQ(buffer[319], 80 % 16);

  std::vector<uint8_t> one(2, 0xEE);
  // The bottom row lies above the top one as well. Both are raised to the start, leaving the cell
  // at column 5, row 5.
  f.Out.SaveRect(5, 5, 3, 3, one.data());  // right left of left: one cell
  EXPECT_EQ(one[0], 'E');

  std::vector<uint8_t> beyond(2, 0xEE);
  // Both corners are pulled in to column 80, row 25, so the caller needs room for one cell even
  // when it asks for an area outside the screen.
  f.Out.SaveRect(90, 30, 95, 31, beyond.data());  // wholly beyond: the last cell
  EXPECT_EQ(beyond[0], 'Y');
  EXPECT_EQ(beyond[1], 0);
}

// ------------------------------------------------------------------ scrolling

TEST(Scrolling, ScrollsUpAndDownWithTheFillColours) {
  Fixture f(Hw(Disp(Adapter::VGA, true), 3));
  Pattern(f);
  // Rows 3 to 8 move up by two: row 3 takes the 'E' of row 5, row 6 the 'H' of row 8, and rows 7
  // and 8 are filled. The checks at columns 4 and 11 and in row 9 show that the move stays inside
  // the rectangle.
  f.Out.ScrollRect(5, 3, 10, 8, 2, 0x0E, 0x01, true);
  EXPECT_EQ(f.Char(5, 3), 'E');
  EXPECT_EQ(f.Char(10, 6), 'H');
  EXPECT_EQ(f.Char(7, 7), ' ');
  EXPECT_EQ(f.Attr(7, 8), 0x1E);
  EXPECT_EQ(f.Char(4, 3), 'C');
  EXPECT_EQ(f.Char(11, 3), 'C');
  EXPECT_EQ(f.Char(5, 9), 'I');

  // Down by one, row 10 is filled and its 'J' goes to row 11, 'K' goes to row 12, and the 'L' that
  // stood there is lost.
  f.Out.ScrollRect(1, 10, 80, 12, 1, 0x07, 0x04, false);
  EXPECT_EQ(f.Char(1, 10), ' ');
  EXPECT_EQ(f.Attr(80, 10), 0x47);
  EXPECT_EQ(f.Char(1, 11), 'J');
  EXPECT_EQ(f.Char(1, 12), 'K');
  EXPECT_EQ(f.Char(1, 13), 'M');
}

TEST(Scrolling, LinesAtOrAboveTheHeightClear) {
  // The rectangle is four rows high. 0 clears it too rather than doing nothing; 4 is exactly the
  // height, and 5 and 200 lie above it.
  for (int lines : {0, 4, 5, 200}) {
    SCOPED_TRACE(lines);
    Fixture f(Hw(Disp(Adapter::VGA, true), 3));
    Pattern(f);
    // Even counts scroll up and 5 scrolls down, so clearing is tried in both directions.
    f.Out.ScrollRect(20, 10, 30, 13, lines, 0x02, 0x03, lines % 2 == 0);
    for (int row = 10; row <= 13; ++row) {
      EXPECT_EQ(f.Char(20, row), ' ');
      EXPECT_EQ(f.Attr(30, row), 0x32);
    }
    EXPECT_EQ(f.Char(20, 14), 'N');
    EXPECT_EQ(f.Char(31, 10), 'J');
  }
}

TEST(Scrolling, OnAPageNotDisplayedMovesCellsLikeTheBios) {
  struct Case {
    int Lines;
    bool Up;
  };
  const Case cases[] = {{1, true}, {3, true}, {1, false}, {2, false}, {0, true}, {9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Lines) + (c.Up ? " up" : " down"));
    // The same calls run on two machines that differ only in the page displayed at the start.
    // Their page 0 must come out identical, whichever way the scroll is carried out.
    Fixture shown(Hw(Disp(Adapter::VGA, true), 3));
    VideoHardware hidden = Hw(Disp(Adapter::VGA, true), 3);
    hidden.StartPage = 1;  // the BIOS shows page 1; the program writes page 0
    Fixture other(hidden);
    // If both machines displayed the page they write to, the comparison below would pass without
    // testing the hidden page.
    ASSERT_NE(other.Out.OutputPage, other.Out.BiosPage);
    Pattern(shown);
    Pattern(other);
    shown.Out.ScrollRect(3, 4, 40, 9, c.Lines, 0x0F, 0x02, c.Up);
    other.Out.ScrollRect(3, 4, 40, 9, c.Lines, 0x0F, 0x02, c.Up);
    // 4000 bytes cover the characters and attributes of one 80 by 25 page.
    EXPECT_TRUE(
        std::equal(shown.Memory().begin(), shown.Memory().begin() + 4000, other.Memory().begin()));
    // Page 1 starts at byte 4096, just behind page 0 and its 96 unused bytes. It was never filled
    // with the pattern, so a blank is expected.
    EXPECT_EQ(other.Memory()[0x1000], 0x20) << "the displayed page is not touched";
  }
}

TEST(Scrolling, ClearScreenBlanksEverything) {
  Fixture f(Hw(Disp(Adapter::VGA, true), 3, {}, {}, 50));
  Pattern(f);
  f.Out.ClearScreen(0x0F, 0x01);
  for (int row = 1; row <= 50; ++row) {
    EXPECT_EQ(f.Char(1, row), ' ');
    EXPECT_EQ(f.Attr(80, row), 0x1F);
  }
}

// ------------------------------------------------------------------ frames

std::string FrameCells(Fixture& f, int left, int top, int right, int bottom) {
  // top-left, top, top-right, left, right, bottom-left, bottom, bottom-right
  return {static_cast<char>(f.Char(left, top)),        static_cast<char>(f.Char(left + 1, top)),
          static_cast<char>(f.Char(right, top)),       static_cast<char>(f.Char(left, top + 1)),
          static_cast<char>(f.Char(right, top + 1)),   static_cast<char>(f.Char(left, bottom)),
          static_cast<char>(f.Char(left + 1, bottom)), static_cast<char>(f.Char(right, bottom))};
}

TEST(Frames, DrawTheCharactersOfEachStyle) {
  struct Case {
    uint8_t Style;
    const char* Cells;  // as FrameCells
  };
  // The low four bits of the style each double one side: 1 left, 2 top, 4 right, 8 bottom. They
  // add up, so 5 doubles left and right, and the corner characters follow from the two sides that
  // meet. 0xB1 is no such combination and is itself the character for the whole frame.
  const Case cases[] = {
      {0, "\xDA\xC4\xBF\xB3\xB3\xC0\xC4\xD9"},   // all single
      {15, "\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC"},  // all double
      {1, "\xD6\xC4\xBF\xBA\xB3\xD3\xC4\xD9"},   // left double
      {2, "\xD5\xCD\xB8\xB3\xB3\xC0\xC4\xD9"},   // top double
      {4, "\xDA\xC4\xB7\xB3\xBA\xC0\xC4\xBD"},   // right double
      {8, "\xDA\xC4\xBF\xB3\xB3\xD4\xCD\xBE"},   // bottom double
      {5, "\xD6\xC4\xB7\xBA\xBA\xD3\xC4\xBD"},   // left and right double
      {10, "\xD5\xCD\xB8\xB3\xB3\xD4\xCD\xBE"},  // top and bottom double
      {0xB1, "\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Style));
    Fixture f(Hw(Disp(Adapter::VGA, true), 3));
    f.Out.DrawFrame(10, 5, 20, 9, c.Style, 0x0E, 0x01);
    EXPECT_EQ(FrameCells(f, 10, 5, 20, 9), c.Cells);
    // FrameCells samples only the first cell of each side. These two look at the far end, so a
    // side drawn too short is noticed.
    EXPECT_EQ(f.Char(19, 5), f.Char(11, 5)) << "whole top run";
    EXPECT_EQ(f.Char(10, 8), f.Char(10, 6)) << "whole left side";
    EXPECT_EQ(f.Attr(20, 9), 0x1E);
    EXPECT_EQ(f.Char(15, 7), ' ') << "the interior is not touched";
    EXPECT_EQ(f.Char(21, 5), ' ');
  }
}

TEST(Frames, LeaveTheCursorAsItWas) {
  // Run with the cursor shown and hidden, because drawing must put back its visibility as well as
  // its position.
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden);
    Fixture f(Hw(Disp(Adapter::VGA, true), 3));
    f.Out.SetCursorPos(33, 12);
    f.Out.HideCursor(hidden);
    f.Out.DrawFrame(2, 2, 6, 4, 0, 7, 0);
    CursorInfo c = f.Out.GetCursorPos();
    EXPECT_EQ(c.Col, 33);
    EXPECT_EQ(c.Row, 12);
    EXPECT_EQ(f.Out.CursorVisible(), !hidden);
  }
}

// ------------------------------------------------------------------ cursor

TEST(Cursor, PositionAndVisibilityRoundTrip) {
  Fixture f(Hw(Disp(Adapter::VGA, true), 3));
  f.Out.SetCursorPos(80, 25);
  CursorInfo c = f.Out.GetCursorPos();
  EXPECT_EQ(c.Col, 80);
  EXPECT_EQ(c.Row, 25);
  // The adapter counts columns from 0, so column 80 is 79 there.
  EXPECT_EQ(f.Pc.Visible().CursorCol, 79);
  EXPECT_TRUE(f.Out.CursorVisible());
  f.Out.SetCursorShape(3, 9);
  f.Out.HideCursor(true);
  EXPECT_FALSE(f.Out.CursorVisible());
  EXPECT_FALSE(f.Pc.Visible().CursorShown);
  // The shape is read while the cursor is hidden: hiding must not overwrite the scan lines, or
  // showing it again would bring back a different cursor.
  c = f.Out.GetCursorPos();
  EXPECT_EQ(c.FirstLine, 3) << "hiding keeps the shape";
  EXPECT_EQ(c.LastLine, 9);
  f.Out.HideCursor(false);
  EXPECT_TRUE(f.Pc.Visible().CursorShown);
}

TEST(Cursor, ShapeIsBoundedByTheCellAndKeepsVisibility) {
  Fixture f(Hw(Disp(Adapter::MDA, false), 7));
  ASSERT_EQ(f.Out.MaxScanLine, 13);
  f.Out.HideCursor(true);
  // A last line above the first is raised to it, so 12 to 5 becomes 12 to 12, a single line. The
  // cursor was hidden before and has to stay so.
  f.Out.SetCursorShape(12, 5);
  CursorInfo c = f.Out.GetCursorPos();
  EXPECT_EQ(c.FirstLine, 12);
  EXPECT_EQ(c.LastLine, 12);
  EXPECT_FALSE(f.Out.CursorVisible());
  f.Out.HideCursor(false);
  // Both ends are limited to MaxScanLine, so 15 to 15 becomes 13 to 13. Below, 2 to 20 ends at 13
  // in the same way.
  f.Out.SetCursorShape(15, 15);
  c = f.Out.GetCursorPos();
  EXPECT_EQ(c.FirstLine, 13);
  EXPECT_EQ(c.LastLine, 13);
  f.Out.SetCursorShape(2, 20);
  EXPECT_EQ(f.Out.GetCursorPos().LastLine, 13);
  EXPECT_TRUE(f.Out.CursorVisible());
}

TEST(Cursor, TypesGiveTheShapeOfTheAdapter) {
  struct Case {
    const char* Name;
    VideoHardware Hardware;
    bool Emulation;
    uint8_t UnderFirst, UnderLast, BlockLast;
  };
  // Cursor emulation is on unless a case turns it off, so the VGA needs these two variants. The
  // CGA, MDA and MCGA cases leave the setting alone and are still expected to report it as off.
  VideoHardware vgaOff = Hw(Disp(Adapter::VGA, true), 3);
  vgaOff.CursorEmulation = false;
  VideoHardware vga50 = Hw(Disp(Adapter::VGA, true), 3, {}, {}, 50);
  vga50.CursorEmulation = false;
  // With emulation on, shapes are given as if the cell had 8 lines, so the block ends at 7 even on
  // a VGA with 16-line cells. Without it the real cell counts: 13 to 15 for the underline at 25
  // rows, but 5 to 7 at 50 rows, where the cell has 8 lines.
  const Case cases[] = {
      {"CGA", Hw(Disp(Adapter::CGA, true), 3), false, 6, 7, 7},
      {"MDA", Hw(Disp(Adapter::MDA, false), 7), false, 12, 13, 13},
      {"VGA emulating", Hw(Disp(Adapter::VGA, true), 3), true, 6, 7, 7},
      {"VGA emulating 50 rows", Hw(Disp(Adapter::VGA, true), 3, {}, {}, 50), true, 4, 6, 7},
      {"VGA", vgaOff, false, 13, 15, 15},
      {"VGA 50 rows", vga50, false, 5, 7, 7},
      {"EGA emulating", Hw(Disp(Adapter::EGA, true), 3, {}, 9), true, 6, 7, 7},
      {"MCGA", Hw(Disp(Adapter::MCGA, true), 3), false, 14, 15, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Fixture f(c.Hardware);
    EXPECT_EQ(f.Out.CursorEmulationOn(), c.Emulation);
    f.Out.SetCursorType(0);
    CursorInfo info = f.Out.GetCursorPos();
    EXPECT_EQ(info.FirstLine, c.UnderFirst);
    EXPECT_EQ(info.LastLine, c.UnderLast);
    f.Out.SetCursorType(2);
    info = f.Out.GetCursorPos();
    EXPECT_EQ(info.FirstLine, 0);
    EXPECT_EQ(info.LastLine, c.BlockLast);
    // Types 6 and 7 hide and show the cursor; 0 and 2 set only the shape. A caller that wants a
    // visible cursor of a given shape may need both calls.
    f.Out.SetCursorType(6);
    EXPECT_FALSE(f.Out.CursorVisible());
    f.Out.SetCursorType(0);
    EXPECT_FALSE(f.Out.CursorVisible()) << "a new shape keeps the cursor hidden";
    f.Out.SetCursorType(7);
    EXPECT_TRUE(f.Out.CursorVisible());
  }
}

// ------------------------------------------------------------------ video mode

TEST(VideoModes, CheckRefusesWhatTheAdaptersCannotShow) {
  struct Case {
    const char* Name;
    VideoHardware Hardware;
    uint8_t Mode, Rows, Code;
  };
  // The code tells which check refused: 2 for a mode number not handled at all, 3 when the machine
  // has no colour modes, 4 when it has no mono modes, 5 for a row count that does not fit the
  // mode, and 6 for a colour mode this adapter lacks. Having the row count in the set is not
  // enough: the VGA set contains 30, yet mode 3 refuses it.
  const Case cases[] = {
      {"CGA 3x43", Hw(Disp(Adapter::CGA, true), 3), 3, 43, 5},
      {"CGA 7x25", Hw(Disp(Adapter::CGA, true), 3), 7, 25, 4},
      {"CGA 15x25", Hw(Disp(Adapter::CGA, true), 3), 15, 25, 4},
      {"CGA 13x25", Hw(Disp(Adapter::CGA, true), 3), 13, 25, 6},
      {"CGA 11x25", Hw(Disp(Adapter::CGA, true), 3), 11, 25, 2},
      {"CGA 9x25", Hw(Disp(Adapter::CGA, true), 3), 9, 25, 2},
      {"CGA 20x25", Hw(Disp(Adapter::CGA, true), 3), 20, 25, 2},
      {"MDA 3x25", Hw(Disp(Adapter::MDA, false), 7), 3, 25, 3},
      {"VGA 3x30", Hw(Disp(Adapter::VGA, true), 3), 3, 30, 5},
      {"VGA 17x43", Hw(Disp(Adapter::VGA, true), 3), 17, 43, 5},
      {"VGA 3x26", Hw(Disp(Adapter::VGA, true), 3), 3, 26, 5},
      {"EGA 3x50", Hw(Disp(Adapter::EGA, true), 3, {}, 9), 3, 50, 5},
      {"EGA plain 16x25", Hw(Disp(Adapter::EGA, true), 3, {}, 6), 16, 25, 6},
      {"MCGA + MDA 3x25", Hw(Disp(Adapter::MCGA, true), 3, Disp(Adapter::MDA, false)), 3, 25, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Fixture f(c.Hardware);
    uint8_t mode = f.Out.VideoMode;
    EXPECT_EQ(f.Out.SetVideoMode(c.Mode, c.Rows), c.Code);
    EXPECT_EQ(f.Out.VideoMode, mode) << "nothing changes";
    // Offset 0x49 of the BIOS data holds the current mode, so this shows that the adapter was not
    // touched either.
    EXPECT_EQ(f.Pc.BiosData(0x49), mode);
  }
}

TEST(VideoModes, SwitchesRowsAndBack) {
  Fixture f(Hw(Disp(Adapter::VGA, true), 3));
  EXPECT_EQ(f.Out.SetVideoMode(3, 50), 0);
  EXPECT_EQ(f.Out.ScreenRows, 50);
  EXPECT_EQ(f.Out.MaxScanLine, 7);
  EXPECT_EQ(f.Pc.Visible().Rows, 50);
  EXPECT_EQ(f.Out.SetVideoMode(3, 43), 0);
  EXPECT_EQ(f.Out.ScreenRows, 43);
  EXPECT_EQ(f.Out.SetVideoMode(255, 25), 0);  // the equipment word names mode 3
  EXPECT_EQ(f.Out.VideoMode, 3);
  EXPECT_EQ(f.Out.ScreenRows, 25);
  EXPECT_EQ(f.Out.MaxScanLine, 15);

  // A single VGA can change class: mode 7 moves output to the mono segment and changes its adapter
  // state from 2 to 1.
  EXPECT_EQ(f.Out.SetVideoMode(7, 25), 0);
  EXPECT_EQ(f.Out.VideoMode, 7);
  EXPECT_EQ(f.Out.DisplayClass, 1);
  EXPECT_EQ(f.Out.VideoBase, 0xB000);
  EXPECT_EQ(f.Out.AdapterState[AdVGA], 1) << "the one VGA follows its display";
  // Bits 4 and 5 of the equipment word name the start-up display, and both set means mono. Mode
  // 255 reads them, which is why the same call that gave mode 3 above now gives mode 7.
  EXPECT_EQ(f.Pc.BiosData(0x10) & 0x30, 0x30);
  EXPECT_EQ(f.Out.SetVideoMode(255, 25), 0);
  EXPECT_EQ(f.Out.VideoMode, 7);
}

TEST(VideoModes, EgaGoesToFortyThreeRows) {
  Fixture f(Hw(Disp(Adapter::EGA, true), 3, {}, 9));
  // An EGA has 350 scan lines: cells of 8 lines give 43 rows, and cells of 14 lines give 25.
  // MaxScanLine follows as 7 and 13.
  EXPECT_EQ(f.Out.SetVideoMode(3, 43), 0);
  EXPECT_EQ(f.Out.ScreenRows, 43);
  EXPECT_EQ(f.Out.MaxScanLine, 7);
  EXPECT_EQ(f.Out.SetVideoMode(3, 25), 0);
  EXPECT_EQ(f.Out.ScreenRows, 25);
  EXPECT_EQ(f.Out.MaxScanLine, 13);
}

TEST(VideoModes, WithTwoDisplaysTheModeChoosesTheDisplay) {
  Fixture f(Hw(Disp(Adapter::VGA, true), 3, Disp(Adapter::MDA, false)));
  // Mode 7 goes to the MDA rather than turning the VGA to mono, so the cell height becomes that of
  // the MDA, 14 lines.
  EXPECT_EQ(f.Out.SetVideoMode(7, 25), 0);
  EXPECT_EQ(f.Out.VideoMode, 7);
  EXPECT_EQ(f.Out.MaxScanLine, 13);
  EXPECT_EQ(f.Out.AdapterState[AdVGA], 2) << "two displays: the VGA keeps its class";
  EXPECT_TRUE(f.Out.DisplayOn(AdMDA));
  // Compares addresses, not contents: the picture shown must come from the mono adapter's own
  // memory.
  EXPECT_EQ(f.Pc.Visible().Cells, f.Pc.VideoMemory(0xB000).data());
  // The way back must restore the VGA's abilities too; 43 rows would be refused if the MDA's
  // limits still applied.
  EXPECT_EQ(f.Out.SetVideoMode(3, 43), 0);
  EXPECT_EQ(f.Out.ScreenRows, 43);
  EXPECT_TRUE(f.Out.DisplayOn(AdVGA));
}

}  // namespace
}  // namespace viradav
