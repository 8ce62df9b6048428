#include "buffer/screen/data_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/data_rig.h"
#include "core/text.h"
#include "programmer/catalogue.h"

namespace viradav {
namespace {

using namespace viradav::testing;

// The DataWindow's interior begins at screen column 2, row 3; the block's rows are
// interior rows 4 to 19, byte j of a row has its hex digits at interior column
// 10 + 3j + j div 4 and its character at 62 + j.
int ScreenHexCol(int i) { return 1 + 10 + 3 * (i % 16) + (i % 16) / 4; }
int ScreenCharCol(int i) { return 1 + 62 + i % 16; }
int ScreenRow(int i) { return 2 + 4 + i / 16; }
constexpr uint8_t WindowAttr = 0x1E;     // yellow on blue
constexpr uint8_t HighlightAttr = 0x4F;  // white on red: changed bytes

uint8_t DeviceNamed(std::string_view name) {
  for (uint8_t i = 1; i <= DeviceCount; ++i) {
    if (Trim(std::string(FindDevice(i)->Name)) == name) return i;
  }
  return 0;
}

// What the screen showed each time a key was read.
struct Shot {
  std::string Cells;
  int CursorCol, CursorRow;  // 1-based
  bool CursorShown;
  std::string Text(int row, int col, int count) const {
    std::string t;
    for (int c = col; c < col + count; ++c) t += Cells[((row - 1) * 80 + c - 1) * 2];
    return t;
  }
  uint8_t Attr(int col, int row) const {
    return static_cast<uint8_t>(Cells[((row - 1) * 80 + col - 1) * 2 + 1]);
  }
  // The block's first address as the top row shows it.
  std::string Block() const { return Text(6, 3, 6); }
  std::string Hex(int i) const { return Text(ScreenRow(i), ScreenHexCol(i), 2); }
  uint8_t Char(int i) const {
    return static_cast<uint8_t>(Cells[((ScreenRow(i) - 1) * 80 + ScreenCharCol(i) - 1) * 2]);
  }
  // Hex cells and character cell of byte i all in one attribute, else 0.
  uint8_t ByteAttr(int i) const {
    const uint8_t a = Attr(ScreenHexCol(i), ScreenRow(i));
    if (Attr(ScreenHexCol(i) + 1, ScreenRow(i)) != a) return 0;
    if (Attr(ScreenCharCol(i), ScreenRow(i)) != a) return 0;
    return a;
  }
  bool CursorOnHex(int i) const {
    return CursorRow == ScreenRow(i) && CursorCol == ScreenHexCol(i);
  }
  bool CursorOnChar(int i) const {
    return CursorRow == ScreenRow(i) && CursorCol == ScreenCharCol(i);
  }
};

struct DataViewTest : DataRig {
  std::vector<Shot> Shots;

  void SetUp() override {
    DataRig::SetUp();
    Look = [this] {
      const VisibleScreen v = Screen.Visible();
      Shots.push_back({Snapshot(Screen), v.CursorCol + 1, v.CursorRow + 1, v.CursorShown});
    };
  }
  void TearDown() override {
    EXPECT_EQ(Keys.ReadsPastEnd, 0u) << "a box or field waited for a key the test did not give";
    EXPECT_EQ(Keys.Pending(), 0u) << "keys left over";
    EXPECT_EQ(View.DataWindow, nullptr);
  }
  const Shot& Last() const { return Shots.back(); }
};

// --- The dump ------------------------------------------------------------------------

TEST_F(DataViewTest, DumpLaysOutTheBlockInItsColumns) {
  Seed(0, 0x1FF, [](int64_t a) { return static_cast<uint8_t>(a); });  // every byte value
  Cur().FileName = "C:\\TEST.BIN";
  Type("\x1B");
  View.DataDump();
  ASSERT_EQ(Shots.size(), 1u);
  const Shot& s = Shots[0];

  EXPECT_EQ(s.Text(2, 35, 11), " File View ");  // centred in the top frame line
  EXPECT_EQ(s.Text(3, 3, 12), "C:\\TEST.BIN ");
  EXPECT_EQ(s.Text(6, 1, 80),
            "\xB3 000000  00 01 02 03  04 05 06 07  08 09 0A 0B  0C 0D 0E 0F  " +
                std::string("\0\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F", 16) +
                " \xB3");
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.Hex(i), HexByte(static_cast<uint8_t>(i)));
    EXPECT_EQ(s.Char(i), i);  // shown as it is, control codes too
    EXPECT_EQ(s.ByteAttr(i), WindowAttr);
  }
  for (int r = 0; r < 16; ++r) EXPECT_EQ(s.Text(6 + r, 3, 8), HexAddress(16 * r) + "  ") << r;
  EXPECT_EQ(s.Text(22, 2, 78), std::string(78, ' '));  // interior rows 20, 21 stay empty
  // The key line's window begins at column 3.
  EXPECT_EQ(s.Text(25, 3, 40), "            Pg\x12  <ESC>-Exit    F9-GoTo  ");
  EXPECT_FALSE(s.CursorShown);
  EXPECT_EQ(Cur().Start, 0);
  EXPECT_EQ(Cur().End, 0x1FF);
}

// Data from 180 to 2C0: the blocks 100 and 200, both only partly inside the range.
TEST_F(DataViewTest, DumpPagesOnlyInsideTheRange) {
  Seed(0x180, 0x2C0);
  Cur().Offset = 0x77;
  Press(ScPgUp);  // on 100: nothing
  Press(ScPgDn);  // 200
  Press(ScPgDn);  // on 200: nothing
  Press(ScUp);    // counts as PgUp: 100
  Press(ScDown);  // counts as PgDn: 200
  Type("x");      // beeps
  Type("\x1B");
  View.DataDump();
  std::vector<std::string> blocks;
  for (const Shot& s : Shots) blocks.push_back(s.Block());
  EXPECT_EQ(blocks, (std::vector<std::string>{"000100", "000100", "000200", "000200", "000100",
                                              "000200", "000200"}));
  EXPECT_EQ(Beeps(), 1u);
  // Bytes outside the range show what the page holds.
  EXPECT_EQ(Shots[0].Hex(0x7F), "FF");
  EXPECT_EQ(Shots[0].Hex(0x80), HexByte(Pattern(0x180)));
  EXPECT_EQ(Shots[2].Hex(0xC0), HexByte(Pattern(0x2C0)));
  // The real range is back, Offset 0.
  EXPECT_EQ(Cur().Start, 0x180);
  EXPECT_EQ(Cur().End, 0x2C0);
  EXPECT_EQ(Cur().Offset, 0);
  EXPECT_TRUE(Shots.back().Text(25, 1, 80).find("-GoTo") != std::string::npos);
}

TEST_F(DataViewTest, DumpOfAnEmptyBufferAsksFirstAndShowsTheWholeDevice) {
  Run.DeviceIndex = DeviceNamed("2764");
  ASSERT_NE(Run.DeviceIndex, 0);
  Type("J");
  for (int i = 0; i < 32; ++i) Press(ScPgDn);  // the 32nd finds the last block
  Type("\x1B");
  View.DataDump();
  ASSERT_EQ(Shots.size(), 34u);
  EXPECT_TRUE(SawBox(" Kein File geladen. WEITER? "));
  EXPECT_EQ(Shots[1].Block(), "000000");
  EXPECT_EQ(Shots[32].Block(), "001F00");
  EXPECT_EQ(Shots[33].Block(), "001F00");
  for (const Shot* s : {&Shots[1], &Shots[33]}) {
    for (int i = 0; i < 256; ++i) ASSERT_EQ(s->Hex(i), "FF") << i;
  }
  EXPECT_EQ(Cur().Start, 0);
  EXPECT_EQ(Cur().End, 0x1FFF);
  EXPECT_TRUE(Boxes.size() == 1) << "no error on the way";
}

TEST_F(DataViewTest, DeclinedQuestion7ShowsNothing) {
  Seed(0, 0xFF);
  Run.BufferLoaded = false;  // data written, but neither loaded nor changed
  const std::string before = Snapshot(Screen);
  Type("N");
  View.DataDump();
  EXPECT_EQ(Shots.size(), 1u);
  EXPECT_EQ(Snapshot(Screen), before);
  EXPECT_EQ(Cur().End, 0xFF) << "no reset";
}

// An empty buffer over a 27512 spans four pages of which the swap file holds none.
TEST_F(DataViewTest, BlocksThePagesNeverReachedShowTheFillByteAndCanBeStored) {
  Run.DeviceIndex = DeviceNamed("27512");
  ASSERT_NE(Run.DeviceIndex, 0);
  Run.FillByte = 0xFF;
  Type("J");
  Press(ScF(9));
  Type("8040\r");  // goto: block 8000, in page 2
  Type("5A");      // byte 0 of it
  Press(ScF(5));
  Press(ScPgDn);  // 8100
  Type("\x1B");
  View.DataEdit();
  EXPECT_FALSE(SawBox(Error3));
  // The shot before "5": block 8000, all FF.
  const Shot* goneTo = nullptr;
  for (const Shot& s : Shots) {
    if (s.Block() == "008000") {
      goneTo = &s;
      break;
    }
  }
  ASSERT_NE(goneTo, nullptr);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(goneTo->Hex(i), "FF") << i;
  EXPECT_EQ(Last().Block(), "008100");
  const std::string file = SwapFile();
  ASSERT_EQ(file.size(), 3u * Page);
  EXPECT_EQ(ByteOf(file, 0x8000), 0x5A);
  EXPECT_EQ(file.find_first_not_of('\xFF'), 0x8000u);
  EXPECT_EQ(file.find_first_not_of('\xFF', 0x8001), std::string::npos);
  EXPECT_TRUE(Run.BufferModified);
  EXPECT_EQ(Cur().End, 0xFFFF) << "editing does not change the range";
}

TEST_F(DataViewTest, GotoStaysInsideTheRange) {
  Seed(0x100, 0x5FF);
  std::vector<std::string> proposals;  // the goto field each time it opened
  struct Case {
    std::string typed;
    const char* block;
    const char* what;
  };
  const Case cases[] = {
      {"350\r", "000300", "inside: its block"},
      {"9000\r", "000500", "beyond the range: the last block"},
      {"50\r", "000500", "below the range: the view stays"},
      {"1FF\r", "000100", "the first block"},
  };
  for (const Case& c : cases) {
    Press(ScF(9));
    Type(c.typed);
  }
  Type("\x1B");
  View.DataDump();
  // Each goto reads one key for F9 and one per typed character; the block shows at the
  // key after the dialog.
  size_t at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Shot& beforeF9 = Shots[at];
    const Shot& inDialog = Shots[at + 1];
    EXPECT_FALSE(beforeF9.CursorShown);
    EXPECT_TRUE(inDialog.CursorShown) << "the cursor is shown for the dialog";
    EXPECT_EQ(inDialog.Text(10, 17, 13), " File-Offset ");
    EXPECT_EQ(inDialog.Text(12, 31, 6), beforeF9.Block()) << "the block shown is the proposal";
    at += 1 + c.typed.size();
    EXPECT_EQ(Shots[at].Block(), c.block);
    EXPECT_FALSE(Shots[at].CursorShown);
  }
}

TEST_F(DataViewTest, EscInTheGotoDialogEndsTheDump) {
  Seed(0, 0x3FF);
  Press(ScF(9));
  Type("\x1B");
  View.DataDump();
  EXPECT_EQ(Shots.size(), 2u);
  EXPECT_EQ(Cur().End, 0x3FF);
}

// --- The editor ----------------------------------------------------------------------

TEST_F(DataViewTest, EditorShowsItsTitleKeyLineAndTheCursorOnByteZero) {
  Seed(0, 0xFF);
  Type("\x1B");
  View.DataEdit();
  ASSERT_EQ(Shots.size(), 1u);
  const Shot& s = Shots[0];
  EXPECT_EQ(s.Text(2, 35, 11), " File Edit ");
  EXPECT_EQ(s.Text(25, 3, 76),
            "     <\xC4\x12\xC4>  Pg\x12  <ESC>-Exit    F5-Update  F6-Cancel  F8-ASCII/Hex  "
            "F9-GoTo  ");
  EXPECT_TRUE(s.CursorOnHex(0));
  EXPECT_TRUE(s.CursorShown);
  EXPECT_FALSE(In.ExitAtEnd);
  EXPECT_FALSE(In.FunctionKeysEnd);
  EXPECT_FALSE(In.VerticalKeysEnd);
}

TEST_F(DataViewTest, TwoHexDigitsChangeTheByteMarkItAndMoveOn) {
  Seed(0, 0xFF);
  const std::string file = SwapFile();
  Type("4");
  Type("2");
  Type("\x1B");  // leave: question 8
  Type("N");
  View.DataEdit();
  ASSERT_EQ(Shots.size(), 4u);
  const Shot& afterTyping = Shots[2];
  EXPECT_EQ(afterTyping.Hex(0), "42");
  EXPECT_EQ(afterTyping.Char(0), 'B');
  EXPECT_EQ(afterTyping.ByteAttr(0), HighlightAttr);
  EXPECT_EQ(afterTyping.ByteAttr(1), WindowAttr);
  EXPECT_TRUE(afterTyping.CursorOnHex(1));
  EXPECT_TRUE(
      SawBox(" \x8Enderungen \x81"
             "bernehmen? "));
  EXPECT_EQ(SwapFile(), file) << "no: nothing stored";
  EXPECT_FALSE(Run.BufferModified);
}

TEST_F(DataViewTest, CursorKeysMoveTheBytePosition) {
  Seed(0, 0xFF);
  struct Step {
    uint8_t scan;  // 0: Enter
    int position;  // after the key
  };
  const Step steps[] = {
      {ScRight, 1}, {ScLeft, 0},   {ScLeft, 0},    {ScDown, 16}, {ScUp, 0},   {ScUp, 0},
      {ScEnd, 255}, {ScDown, 255}, {ScRight, 255}, {ScUp, 239},  {ScHome, 0}, {0, 1},
  };
  for (const Step& s : steps) {
    if (s.scan == 0) {
      Type("\r");
    } else {
      Press(s.scan);
    }
  }
  Press(ScF(1));  // no meaning: a beep
  Type("\x1B");
  View.DataEdit();
  ASSERT_EQ(Shots.size(), std::size(steps) + 2);
  for (size_t k = 0; k < std::size(steps); ++k) {
    EXPECT_TRUE(Shots[k + 1].CursorOnHex(steps[k].position))
        << "after key " << k << " the cursor is at " << Shots[k + 1].CursorCol << ", "
        << Shots[k + 1].CursorRow;
  }
  EXPECT_EQ(Beeps(), 1u);
}

// Every byte of a row typed over, in hex on row 1 and as characters on row 2: each
// field sits on the byte it edits, and each change is marked where that byte is shown.
TEST_F(DataViewTest, EditFieldsAndMarksSitOnTheBytesTheyEdit) {
  Seed(0, 0xFF);
  Press(ScDown);  // byte 16
  for (int j = 0; j < 16; ++j) Type(HexByte(static_cast<uint8_t>(0xA0 + j)));
  Press(ScF(8));
  for (int j = 0; j < 16; ++j) Type(std::string(1, static_cast<char>('a' + j)));
  Type("\x1B");
  Type("N");
  View.DataEdit();
  ASSERT_EQ(Shots.size(), 1 + 32 + 1 + 16 + 2u);
  for (int j = 0; j < 16; ++j) {
    EXPECT_TRUE(Shots[1 + 2 * j].CursorOnHex(16 + j)) << j;
    EXPECT_TRUE(Shots[1 + 32 + 1 + j].CursorOnChar(32 + j)) << j;
  }
  const Shot& marked = Shots[Shots.size() - 2];  // before Esc
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    if (i >= 16 && i < 32) {
      EXPECT_EQ(marked.Hex(i), HexByte(static_cast<uint8_t>(0xA0 + i - 16)));
      EXPECT_EQ(marked.Char(i), 0xA0 + i - 16);
      EXPECT_EQ(marked.ByteAttr(i), HighlightAttr);
    } else if (i >= 32 && i < 48) {
      EXPECT_EQ(marked.Hex(i), HexByte(static_cast<uint8_t>('a' + i - 32)));
      EXPECT_EQ(marked.Char(i), 'a' + i - 32);
      EXPECT_EQ(marked.ByteAttr(i), HighlightAttr);
    } else {
      EXPECT_EQ(marked.Hex(i), HexByte(Pattern(i)));
      EXPECT_EQ(marked.ByteAttr(i), WindowAttr);
    }
  }
}

TEST_F(DataViewTest, AtTheLastByteThePositionStays) {
  Seed(0, 0xFF);
  Press(ScEnd);
  Type("12");
  Type("34");  // byte 255 again
  Press(ScF(5));
  Type("\x1B");
  View.DataEdit();
  EXPECT_TRUE(Shots[3].CursorOnHex(255)) << "after 12";
  EXPECT_EQ(Shots[3].Hex(255), "12");
  EXPECT_EQ(Shots[5].Hex(255), "34");
  EXPECT_TRUE(Last().CursorOnHex(0)) << "F5 returns to byte 0";
  EXPECT_EQ(ByteOf(SwapFile(), 0xFF), 0x34);
  EXPECT_EQ(ByteOf(SwapFile(), 0xFE), Pattern(0xFE));
  EXPECT_FALSE(SawBox("bernehmen?")) << "nothing left to ask about";
}

TEST_F(DataViewTest, F5StoresTheBlockAndClearsTheMarks) {
  Seed(0, 0x1FF);
  Run.BufferModified = false;
  Press(ScPgDn);
  Press(ScRight);
  Type("AB");
  Press(ScF(5));
  Type("\x1B");
  View.DataEdit();
  const Shot& stored = Last();
  EXPECT_EQ(stored.Block(), "000100");
  EXPECT_EQ(stored.Hex(1), "AB");
  EXPECT_EQ(stored.ByteAttr(1), WindowAttr);
  EXPECT_TRUE(stored.CursorOnHex(0));
  EXPECT_TRUE(Run.BufferModified);
  std::vector<uint8_t> model(Page, 0xFF);
  for (int a = 0; a <= 0x1FF; ++a) model[static_cast<size_t>(a)] = Pattern(a);
  model[0x101] = 0xAB;
  ExpectSwapFile(model);
  ExpectResidentMatchesFile();
  EXPECT_EQ(Cur().Start, 0);
  EXPECT_EQ(Cur().End, 0x1FF);
}

// A byte edited in the part of the first or last block outside the range, once stored,
// widens the range to take it in, as a fill does; edits inside change nothing, and
// edits dropped never widen it.
TEST_F(DataViewTest, AStoredEditOutsideTheRangeWidensIt) {
  struct Case {
    const char* what;
    int32_t first, last;         // the range before
    std::vector<uint8_t> scans;  // keys before the two digits typed
    uint8_t storeScan;           // F5 or F6 after them, or 0
    const char* leave;           // then: Esc and the answer to question 8, if asked
    int32_t start, end;          // the range after
    int32_t at;                  // the byte typed
    bool stored;
  };
  const Case cases[] = {
      {"behind the end, F5", 0, 0x17F, {ScPgDn, ScEnd}, ScF(5), "\x1B", 0, 0x1FF, 0x1FF, true},
      {"behind the end, question 8 yes",
       0,
       0x17F,
       {ScPgDn, ScEnd},
       0,
       "\x1BJ",
       0,
       0x1FF,
       0x1FF,
       true},
      {"before the start, F5", 0x180, 0x2C0, {ScHome}, ScF(5), "\x1B", 0x100, 0x2C0, 0x100, true},
      {"inside the range", 0x180, 0x2C0, {ScEnd}, ScF(5), "\x1B", 0x180, 0x2C0, 0x1FF, true},
      {"behind the end, dropped with F6",
       0,
       0x17F,
       {ScPgDn, ScEnd},
       ScF(6),
       "\x1B",
       0,
       0x17F,
       0x1FF,
       false},
      {"behind the end, question 8 no",
       0,
       0x17F,
       {ScPgDn, ScEnd},
       0,
       "\x1BN",
       0,
       0x17F,
       0x1FF,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartOver();
    Seed(c.first, c.last);
    Run.BufferModified = false;
    StatusRedraws = 0;
    for (uint8_t scan : c.scans) Press(scan);
    Type("AA");
    if (c.storeScan != 0) Press(c.storeScan);
    Type(c.leave);
    View.DataEdit();
    EXPECT_EQ(Cur().Start, c.start);
    EXPECT_EQ(Cur().End, c.end);
    EXPECT_EQ(Run.BufferModified, c.stored);
    const bool inData = c.at >= c.first && c.at <= c.last;
    EXPECT_EQ(ByteOf(SwapFile(), c.at), c.stored ? 0xAA : inData ? Pattern(c.at) : 0xFF);
    EXPECT_EQ(StatusRedraws, c.start != c.first || c.end != c.last ? 1 : 0)
        << "the status lines show the new range";
  }
}

TEST_F(DataViewTest, F6DropsTheChangesAndReturnsToByteZero) {
  Seed(0, 0xFF);
  const std::string file = SwapFile();
  Press(ScRight);
  Type("AB");
  Press(ScF(6));
  Type("\x1B");  // nothing changed any more: no question
  View.DataEdit();
  const Shot& dropped = Last();
  EXPECT_EQ(dropped.Hex(1), HexByte(Pattern(1)));
  EXPECT_EQ(dropped.ByteAttr(1), WindowAttr);
  EXPECT_TRUE(dropped.CursorOnHex(0));
  EXPECT_EQ(SwapFile(), file);
  EXPECT_FALSE(Run.BufferModified);
  EXPECT_FALSE(SawBox("bernehmen?"));
}

TEST_F(DataViewTest, F8TypesCharactersAndSwitchesBack) {
  Seed(0, 0xFF);
  Press(ScF(8));
  Type("A");  // byte 0 as a character
  Type("z");  // byte 1
  Press(ScF(8));
  Type("7F");  // byte 2 in hex again
  Press(ScF(5));
  Type("\x1B");
  View.DataEdit();
  EXPECT_TRUE(Shots[1].CursorOnChar(0));
  EXPECT_EQ(Shots[2].Hex(0), "41");  // the other representation follows
  EXPECT_EQ(Shots[2].ByteAttr(0), HighlightAttr);
  EXPECT_TRUE(Shots[2].CursorOnChar(1));
  EXPECT_TRUE(Shots[4].CursorOnHex(2));
  const std::string file = SwapFile();
  EXPECT_EQ(ByteOf(file, 0), 'A');
  EXPECT_EQ(ByteOf(file, 1), 'z');
  EXPECT_EQ(ByteOf(file, 2), 0x7F);
  EXPECT_EQ(Shots[6].Char(2), 0x7F);
}

// A changed block left by PgDn (or F10) asks question 8; yes stores it, no drops it.
TEST_F(DataViewTest, LeavingAChangedBlockAsksQuestion8) {
  struct Case {
    uint8_t leave;
    const char* answer;
    bool stored;
    const char* lastBlock;  // empty: the editor ended
  };
  const Case cases[] = {
      {ScPgDn, "N", false, "000100"}, {ScPgDn, "J", true, "000100"}, {ScF(10), "J", true, ""},
      {ScF(10), "N", false, ""},      {ScF(9), "J", true, "000100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.leave) << " " << c.answer);
    StartOver();
    Seed(0, 0x1FF);
    Shots.clear();
    Boxes.clear();
    Type("AB");
    Press(c.leave);
    Type(c.answer);
    if (c.leave == ScF(9)) Type("100\r");
    if (c.lastBlock[0] != '\0') Type("\x1B");
    View.DataEdit();
    EXPECT_EQ(BoxCount("bernehmen?"), 1);
    EXPECT_EQ(ByteOf(SwapFile(), 0), c.stored ? 0xAB : Pattern(0));
    EXPECT_EQ(Run.BufferModified, c.stored);
    if (c.lastBlock[0] != '\0') {
      EXPECT_EQ(Last().Block(), c.lastBlock);
      EXPECT_EQ(Last().Hex(0), HexByte(Pattern(0x100)));
      EXPECT_EQ(Last().ByteAttr(0), WindowAttr) << "the next block has no marks";
    }
  }
}

TEST_F(DataViewTest, OneDigitThenPgDnStillAsksQuestion8) {
  Seed(0, 0x1FF);
  Type("7");
  Press(ScPgDn);
  Type("J");
  Type("\x1B");
  View.DataEdit();
  EXPECT_EQ(BoxCount("bernehmen?"), 1);
  EXPECT_EQ(ByteOf(SwapFile(), 0), 0x07);
  EXPECT_EQ(Last().Block(), "000100");
}

TEST_F(DataViewTest, AFailedStoreShowsError3AndLeavesTheSwapFileAsItWas) {
  Seed(0, 0xFF);
  Run.BufferModified = false;
  const std::string file = SwapFile();
  Type("AB");
  Drive.FailCall(DosCall::Write, 1);
  Press(ScF(5));
  Type("\x1B");  // the error box; the editor ends with it
  View.DataEdit();
  Drive.ClearFaults();
  EXPECT_TRUE(SawBox(Error3));
  EXPECT_EQ(SwapFile(), file);
  EXPECT_FALSE(Run.BufferModified);
  ExpectResidentMatchesFile();
  EXPECT_TRUE(View.BlockModified) << "the block stays marked as changed";
}

TEST_F(DataViewTest, APageThatCannotBeReadEndsTheDumpWithError3) {
  Seed(0, 0x7FFF);  // page 1 resident after the seed: the dump must read page 0
  Drive.FailCall(DosCall::Read, 1);
  Type("\x1B");
  View.DataDump();
  EXPECT_TRUE(SawBox(Error3));
  EXPECT_EQ(Shots.size(), 1u) << "only the error box waited";
}

}  // namespace
}  // namespace viradav
