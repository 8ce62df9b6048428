/*
 * Checks an emulated PC video adapter from the side of the programs that use it. A test describes
 * the hardware, builds a PcVideo from it, then drives it through BIOS register calls, CRT port
 * reads and writes, and bytes of the BIOS data area. The results are compared with the text memory
 * and with what Visible() reports, so that these views of one state must agree. Mode, equipment
 * bits, font and cursor persist between calls on one PcVideo, so the order of the calls within a
 * test matters.
 */
#include "platform/terminal/pc_video.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace viradav {
namespace {

// Leaves Second unset, so a test that wants two displays fills it in afterwards. The mode is a
// request: a monochrome EGA given the default 3 starts in 7, as the last test shows.
VideoHardware One(Adapter card, bool colour, uint8_t mode = 3) {
  VideoHardware hw;
  hw.Active = {card, colour};
  hw.StartMode = mode;
  return hw;
}

// Works on its own copy of the registers and returns it as the call left it. A register that still
// holds its input value shows that the adapter did not answer.
VideoRegs Call(PcVideo& pc, VideoRegs regs) {
  pc.VideoBios(regs);
  return regs;
}

const char* Name(Adapter a) {
  switch (a) {
    case Adapter::MDA:
      return "MDA";
    case Adapter::CGA:
      return "CGA";
    case Adapter::EGA:
      return "EGA";
    case Adapter::Hercules:
      return "Hercules";
    case Adapter::VGA:
      return "VGA";
    case Adapter::MCGA:
      return "MCGA";
  }
  // Reached just for a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new adapter lacks a case.
  return "?";
}

// What each adapter answers to the questions of the start-up detection.
struct AdapterCase {
  Display Shown;
  bool AnswersCombination;  // AX = 1A00h
  uint8_t Code;             // its display combination code
  // Also decides the font query below: these adapters report 24 in DL, the others leave it at 0.
  bool AnswersEgaInfo;      // AH = 12h, BL = 10h
  uint8_t MonoFlag;
  bool AnswersState;  // AX = 1B00h
  uint8_t Mode;       // power-on mode
  uint8_t CharHeight;
  // MonoCrt stands for index port 3B4h, ColourCrt for 3D4h. ColourCrt also says whether bit 0 of
  // 3DAh must toggle.
  bool MonoCrt, ColourCrt;  // which CRT controller answers
  bool Hercules;            // bit 7 of 3BAh toggles
};

// MDA and Hercules differ in the last column alone, so the toggling bit is what tells them apart.
// The monochrome MCGA still starts in mode 3 with its controller at the colour address, unlike the
// monochrome EGA and VGA.
const AdapterCase kAdapters[] = {
    {{Adapter::MDA, false}, false, 0, false, 0, false, 7, 14, true, false, false},
    {{Adapter::Hercules, false}, false, 0, false, 0, false, 7, 14, true, false, true},
    {{Adapter::CGA, true}, false, 0, false, 0, false, 3, 8, false, true, false},
    {{Adapter::EGA, true}, false, 0, true, 0, false, 3, 14, false, true, false},
    {{Adapter::EGA, false}, false, 0, true, 1, false, 7, 14, true, false, false},
    {{Adapter::VGA, true}, true, 8, true, 0, true, 3, 16, false, true, false},
    {{Adapter::VGA, false}, true, 7, true, 1, true, 7, 16, true, false, false},
    {{Adapter::MCGA, true}, true, 0x0C, false, 0, false, 3, 16, false, true, false},
    {{Adapter::MCGA, false}, true, 0x0B, false, 0, false, 3, 16, false, true, false},
};

std::string Label(const Display& d) {
  return std::string(Name(d.Card)) + (d.Colour ? " colour" : " mono");
}

// Writes 5Ah into CRT register 0Fh and reads it back, as the adapter probe does.
bool CrtAnswers(PcVideo& pc, uint16_t indexPort) {
  // The index must be written first, since it selects the register that the data port one above
  // reaches. An absent controller reads FFh, which cannot be mistaken for 5Ah.
  pc.Out(indexPort, 0x0F);
  pc.Out(indexPort + 1, 0x5A);
  return pc.In(indexPort + 1) == 0x5A;
}

// Compares up to 1000 further reads with the first one. The limit turns a bit that stands still,
// as on an absent port reading FFh, into false instead of an endless loop.
bool BitToggles(PcVideo& pc, uint16_t port, uint8_t mask) {
  uint8_t first = pc.In(port) & mask;
  for (int i = 0; i < 1000; ++i)
    if ((pc.In(port) & mask) != first) return true;
  return false;
}

TEST(PcVideo, EachAdapterAnswersTheBiosAndPortsLikeTheRealCard) {
  for (const AdapterCase& c : kAdapters) {
    SCOPED_TRACE(Label(c.Shown));
    PcVideo pc(One(c.Shown.Card, c.Shown.Colour, c.Mode));

    VideoRegs combination = Call(pc, {.AH = 0x1A, .AL = 0x00});
    EXPECT_EQ(combination.AL == 0x1A, c.AnswersCombination);
    if (c.AnswersCombination) {
      EXPECT_EQ(combination.BL, c.Code);
      EXPECT_EQ(combination.BH, 0);
    }

    VideoRegs ega = Call(pc, {.AH = 0x12, .BL = 0x10});
    if (c.AnswersEgaInfo) {
      EXPECT_EQ(ega.BL, 3);
      EXPECT_EQ(ega.BH, c.MonoFlag);
      EXPECT_LT(ega.CL, 12);
    } else {
      EXPECT_EQ(ega.BL, 0x10) << "registers must stay as they were";
      EXPECT_EQ(ega.BH, 0);
    }

    VideoRegs mode = Call(pc, {.AH = 0x0F});
    EXPECT_EQ(mode.AL, c.Mode);
    EXPECT_EQ(mode.AH, 80);
    EXPECT_EQ(mode.BH, 0);

    // Filled with EEh, a value the checks below do not expect from an answer, so an untouched
    // table can be recognised.
    std::vector<uint8_t> table(64, 0xEE);
    VideoRegs state{.AH = 0x1B, .AL = 0x00};
    pc.VideoBios(state, table);
    EXPECT_EQ(state.AL == 0x1B, c.AnswersState);
    if (c.AnswersState) {
      EXPECT_EQ(table[4], c.Mode);
      // Words in the table are stored low byte first: 80 columns are 50h, 00h.
      EXPECT_EQ(table[5] | table[6] << 8, 80);
      EXPECT_EQ(table[0x1D], 0);
      EXPECT_EQ(table[0x22], 25);
      EXPECT_EQ(table[0x23] | table[0x24] << 8, c.CharHeight);
    } else {
      EXPECT_EQ(table[4], 0xEE) << "no table from an adapter without the function";
    }

    VideoRegs font = Call(pc, {.AH = 0x11, .AL = 0x30});
    // DL is the number of rows less one, so 25 rows give 24.
    EXPECT_EQ(font.DL, c.AnswersEgaInfo ? 24 : 0);

    EXPECT_EQ(CrtAnswers(pc, 0x3B4), c.MonoCrt);
    EXPECT_EQ(CrtAnswers(pc, 0x3D4), c.ColourCrt);
    EXPECT_EQ(BitToggles(pc, 0x3BA, 0x80), c.Hercules);
    EXPECT_EQ(BitToggles(pc, 0x3DA, 0x01), c.ColourCrt) << "retrace waits must end";

    VisibleScreen v = pc.Visible();
    EXPECT_EQ(v.CharHeight, c.CharHeight);
    EXPECT_TRUE(v.TextMode);
    EXPECT_EQ(v.Cells, pc.VideoMemory(c.Mode == 7 ? 0xB000 : 0xB800).data());
    // Bits 4 and 5 of the equipment byte name the display: 30h monochrome, 20h colour with 80
    // columns.
    EXPECT_EQ(pc.BiosData(0x10) & 0x30, c.Mode == 7 ? 0x30 : 0x20);
    EXPECT_EQ(pc.BiosData(0x49), c.Mode);
  }
}

TEST(PcVideo, AbsentCrtControllerReadsFF) {
  PcVideo pc(One(Adapter::CGA, true));
  pc.Out(0x3B4, 0x0F);
  pc.Out(0x3B5, 0x12);
  EXPECT_EQ(pc.In(0x3B5), 0xFF);
  EXPECT_EQ(pc.In(0x3BA), 0xFF);
  pc.Out(0x3D4, 0x0F);
  pc.Out(0x3D5, 0x34);
  EXPECT_EQ(pc.In(0x3D5), 0x34);
  EXPECT_TRUE(pc.VideoMemory(0xA000).empty());
}

TEST(PcVideo, TwoDisplaysReportBothCodesAndAnswerAtBothCrtAddresses) {
  struct Pair {
    Display Active, Second;
    uint8_t Mode;
    // In these pairs a combination answer needs a VGA on either side; Hercules reports the same
    // code 1 as the MDA.
    uint8_t ActiveCode, SecondCode;  // 0: no combination answer
  };
  const Pair pairs[] = {
      {{Adapter::VGA, true}, {Adapter::MDA, false}, 3, 8, 1},
      {{Adapter::MDA, false}, {Adapter::VGA, true}, 7, 1, 8},
      {{Adapter::VGA, false}, {Adapter::CGA, true}, 7, 7, 2},
      {{Adapter::CGA, true}, {Adapter::VGA, false}, 3, 2, 7},
      {{Adapter::VGA, true}, {Adapter::Hercules, false}, 3, 8, 1},
      {{Adapter::EGA, true}, {Adapter::MDA, false}, 3, 0, 0},
      {{Adapter::EGA, false}, {Adapter::CGA, true}, 7, 0, 0},
      {{Adapter::CGA, true}, {Adapter::Hercules, false}, 3, 0, 0},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(Label(p.Active) + " + " + Label(p.Second));
    VideoHardware hw = One(p.Active.Card, p.Active.Colour, p.Mode);
    hw.Second = p.Second;
    PcVideo pc(hw);
    // Stops here if the second display was refused, because the codes and ports below would then
    // mean nothing.
    ASSERT_TRUE(pc.Hardware().Second.has_value());
    VideoRegs r = Call(pc, {.AH = 0x1A, .AL = 0x00});
    if (p.ActiveCode) {
      EXPECT_EQ(r.AL, 0x1A);
      EXPECT_EQ(r.BL, p.ActiveCode);
      EXPECT_EQ(r.BH, p.SecondCode);
    } else {
      // AL still holds the 00h it was called with.
      EXPECT_EQ(r.AL, 0x00);
    }
    EXPECT_TRUE(CrtAnswers(pc, 0x3B4));
    EXPECT_TRUE(CrtAnswers(pc, 0x3D4));
    EXPECT_EQ(Call(pc, {.AH = 0x0F}).AL, p.Mode);
  }
}

TEST(PcVideo, ClashingSecondDisplayIsNotFitted) {
  VideoHardware hw = One(Adapter::VGA, true);
  hw.Second = Display{Adapter::CGA, true};  // both at 3D4h
  // The constructor drops a second display that cannot coexist, and Hardware() tells what was
  // really fitted.
  EXPECT_FALSE(PcVideo(hw).Hardware().Second.has_value());
  hw.Second = Display{Adapter::EGA, false};  // two EGA-class cards
  EXPECT_FALSE(PcVideo(hw).Hardware().Second.has_value());
}

TEST(PcVideo, ModeSetGoesToTheDisplayTheEquipmentWordNames) {
  VideoHardware hw = One(Adapter::VGA, true);
  hw.Second = Display{Adapter::MDA, false};
  PcVideo pc(hw);
  // Only bits 4 and 5 are replaced. This has to come before the mode set, which reads them to
  // choose the display.
  pc.SetBiosData(0x10, static_cast<uint8_t>((pc.BiosData(0x10) & ~0x30) | 0x30));
  Call(pc, {.AH = 0x00, .AL = 7});
  EXPECT_EQ(Call(pc, {.AH = 0x0F}).AL, 7);
  EXPECT_EQ(pc.Visible().Cells, pc.VideoMemory(0xB000).data());
  // 14 lines prove that the MDA took mode 7; a monochrome VGA would show 16.
  EXPECT_EQ(pc.Visible().CharHeight, 14);
  VideoRegs r = Call(pc, {.AH = 0x1A, .AL = 0x00});
  // The active display's code comes first, so the codes change places after the switch.
  EXPECT_EQ(r.BL, 1);
  EXPECT_EQ(r.BH, 8);

  pc.SetBiosData(0x10, static_cast<uint8_t>((pc.BiosData(0x10) & ~0x30) | 0x20));
  Call(pc, {.AH = 0x00, .AL = 3});
  EXPECT_EQ(Call(pc, {.AH = 0x0F}).AL, 3);
  EXPECT_EQ(pc.Visible().CharHeight, 16);
}

TEST(PcVideo, ModeSetClearsMemoryAndHomesTheCursor) {
  PcVideo pc(One(Adapter::VGA, true));
  auto mem = pc.VideoMemory(0xB800);
  mem[0] = 'X';
  mem[1] = 0x1E;
  Call(pc, {.AH = 0x02, .BH = 0, .DH = 10, .DL = 20});
  Call(pc, {.AH = 0x00, .AL = 3});
  EXPECT_EQ(mem[0], 0x20);
  EXPECT_EQ(mem[1], 0x07);
  VideoRegs r = Call(pc, {.AH = 0x03});
  EXPECT_EQ(r.DH, 0);
  EXPECT_EQ(r.DL, 0);

  mem[0] = 'X';
  Call(pc, {.AH = 0x00, .AL = 0x83});  // bit 7: keep the memory
  EXPECT_EQ(mem[0], 'X');

  Call(pc, {.AH = 0x00, .AL = 0x0B});  // a mode no adapter has: nothing happens
  EXPECT_EQ(Call(pc, {.AH = 0x0F}).AL, 3);
}

TEST(PcVideo, CursorShapeAndPositionGoThroughTheBiosDataArea) {
  PcVideo pc(One(Adapter::CGA, true));
  Call(pc, {.AH = 0x01, .CH = 0x02, .CL = 0x05});
  Call(pc, {.AH = 0x02, .BH = 0, .DH = 4, .DL = 9});
  VideoRegs r = Call(pc, {.AH = 0x03, .BH = 0});
  EXPECT_EQ(r.CH, 0x02);
  EXPECT_EQ(r.CL, 0x05);
  EXPECT_EQ(r.DH, 4);
  EXPECT_EQ(r.DL, 9);
  // The low byte of each cursor word holds the column or the end line, the high byte the row or
  // the start line.
  EXPECT_EQ(pc.BiosData(0x50), 9);
  EXPECT_EQ(pc.BiosData(0x51), 4);
  EXPECT_EQ(pc.BiosData(0x61), 0x02);
  EXPECT_EQ(pc.BiosData(0x60), 0x05);
  VisibleScreen v = pc.Visible();
  EXPECT_TRUE(v.CursorShown);
  EXPECT_EQ(v.CursorCol, 9);
  EXPECT_EQ(v.CursorRow, 4);
  EXPECT_EQ(v.CursorStart, 2);
  EXPECT_EQ(v.CursorEnd, 5);

  Call(pc, {.AH = 0x01, .CH = 0x22, .CL = 0x05});  // bit 5: hidden
  EXPECT_FALSE(pc.Visible().CursorShown);
  Call(pc, {.AH = 0x01, .CH = 0x06, .CL = 0x03});  // start below end
  EXPECT_FALSE(pc.Visible().CursorShown);
}

TEST(PcVideo, VgaEmulationStretchesEightLineShapes) {
  PcVideo on(One(Adapter::VGA, true));
  EXPECT_EQ(on.BiosData(0x87) & 1, 0);
  Call(on, {.AH = 0x01, .CH = 6, .CL = 7});
  EXPECT_EQ(on.Visible().CursorStart, 12);
  EXPECT_EQ(on.Visible().CursorEnd, 15);
  Call(on, {.AH = 0x01, .CH = 13, .CL = 15});  // not an 8-line shape: taken as it is
  EXPECT_EQ(on.Visible().CursorStart, 13);
  EXPECT_EQ(on.Visible().CursorEnd, 15);

  VideoHardware hw = One(Adapter::VGA, true);
  hw.CursorEmulation = false;
  PcVideo off(hw);
  EXPECT_EQ(off.BiosData(0x87) & 1, 1);
  Call(off, {.AH = 0x01, .CH = 6, .CL = 7});
  EXPECT_EQ(off.Visible().CursorStart, 6);
  EXPECT_EQ(off.Visible().CursorEnd, 7);
}

TEST(PcVideo, ScrollMovesTheWindowAndBlanksWithTheFillAttribute) {
  PcVideo pc(One(Adapter::VGA, true));
  auto mem = pc.VideoMemory(0xB800);
  // Gives the character byte of a cell; its attribute is the byte after it.
  auto at = [&](int row, int col) -> uint8_t& { return mem[(row * 80 + col) * 2]; };
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) at(row, col) = static_cast<uint8_t>('A' + row);

  // Up by one in rows 2 to 5, columns 10 to 20: row 2 receives row 3's D, row 4 receives row 5's
  // F, and row 5 is blanked.
  Call(pc, {.AH = 0x06, .AL = 1, .BH = 0x1F, .CH = 2, .CL = 10, .DH = 5, .DL = 20});
  EXPECT_EQ(at(2, 10), 'D');
  EXPECT_EQ(at(4, 20), 'F');
  EXPECT_EQ(at(5, 15), ' ');
  EXPECT_EQ(mem[(5 * 80 + 15) * 2 + 1], 0x1F);
  EXPECT_EQ(at(2, 9), 'C') << "outside the window";
  EXPECT_EQ(at(2, 21), 'C');
  EXPECT_EQ(at(6, 15), 'G');

  // Down by two in rows 10 to 14: row 12 receives row 10's K, row 14 receives row 12's M, and rows
  // 10 and 11 are blanked.
  Call(pc, {.AH = 0x07, .AL = 2, .BH = 0x20, .CH = 10, .CL = 0, .DH = 14, .DL = 79});
  EXPECT_EQ(at(10, 0), ' ');
  EXPECT_EQ(at(11, 5), ' ');
  EXPECT_EQ(at(12, 5), 'K');
  EXPECT_EQ(at(14, 79), 'M');
  EXPECT_EQ(at(15, 0), 'P');

  // A count of 0 blanks the whole window instead of moving it.
  Call(pc, {.AH = 0x06, .AL = 0, .BH = 0x70, .CH = 0, .CL = 0, .DH = 24, .DL = 79});
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(at(row, 0), ' ');
    EXPECT_EQ(mem[(row * 80 + 79) * 2 + 1], 0x70);
  }
}

TEST(PcVideo, EightLineFontGivesFortyThreeAndFiftyRows) {
  struct Case {
    Adapter Card;
    uint8_t ScanLineCode;  // AH = 12h, BL = 30h
    int Rows;
  };
  // Rows are scan lines divided by 8, rounded down: 350 give 43 and 400 give 50. The EGA does not
  // take the scan line call and stays at 350, hence 43 despite code 2.
  const Case cases[] = {{Adapter::VGA, 1, 43}, {Adapter::VGA, 2, 50}, {Adapter::EGA, 2, 43}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Name(c.Card)) + " " + std::to_string(c.Rows));
    PcVideo pc(One(c.Card, true));
    VideoRegs lines = Call(pc, {.AH = 0x12, .AL = c.ScanLineCode, .BL = 0x30});
    EXPECT_EQ(lines.AL == 0x12, c.Card == Adapter::VGA);
    // The scan line choice takes effect at a mode set, and the 8-line font is loaded after it,
    // because a mode set brings back the mode's own font.
    Call(pc, {.AH = 0x00, .AL = 3});
    Call(pc, {.AH = 0x11, .AL = 0x12, .BL = 0});
    EXPECT_EQ(Call(pc, {.AH = 0x11, .AL = 0x30}).DL, c.Rows - 1);
    EXPECT_EQ(pc.BiosData(0x84), c.Rows - 1);
    EXPECT_EQ(pc.BiosData(0x85), 8);
    EXPECT_EQ(pc.Visible().Rows, c.Rows);
    EXPECT_EQ(pc.Visible().CharHeight, 8);
  }
  PcVideo cga(One(Adapter::CGA, true));
  Call(cga, {.AH = 0x11, .AL = 0x12});
  EXPECT_EQ(cga.Visible().Rows, 25);
}

TEST(PcVideo, StartOptionsSetRowsPageAndMode) {
  VideoHardware hw = One(Adapter::VGA, true);
  hw.StartRows = 50;
  PcVideo tall(hw);
  EXPECT_EQ(tall.Visible().Rows, 50);
  // 80 * 50 cells of two bytes are 8000 bytes; the page size is rounded up to 2000h, or 8192.
  EXPECT_EQ(tall.BiosData(0x4C) | tall.BiosData(0x4D) << 8, 0x2000);

  hw = One(Adapter::VGA, true);
  hw.StartPage = 1;
  PcVideo paged(hw);
  EXPECT_EQ(Call(paged, {.AH = 0x0F}).BH, 1);
  // A 25-row page needs 4000 bytes and takes 1000h, so page 1 begins there.
  EXPECT_EQ(paged.Visible().Cells, paged.VideoMemory(0xB800).data() + 0x1000);

  PcVideo mono(One(Adapter::EGA, false, 3));  // a monochrome display cannot start in mode 3
  EXPECT_EQ(Call(mono, {.AH = 0x0F}).AL, 7);
  PcVideo graphics(One(Adapter::VGA, true, 0x12));
  EXPECT_FALSE(graphics.Visible().TextMode);
  // Mode 12h has 480 lines, which makes 30 rows of 16.
  EXPECT_EQ(graphics.Visible().Rows, 30);
}

}  // namespace
}  // namespace viradav
