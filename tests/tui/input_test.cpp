/*
 * Checks the line input: how keys map to codes, how the editor changes a field, which colours it
 * draws, and how the screen state is saved and restored. A test queues keys on a scripted
 * keyboard, calls one method of Input, then compares the caller's variable, the cells of the
 * headless screen, the result flags and the error tones. A hook run before each key read shows the
 * screen in the middle of an edit. Rows of a table share one Input object, so the loops put
 * options, tones and unread keys right between rows.
 */
#include "tui/input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/run_values.h"
#include "core/text.h"
#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace viradav {
namespace {

// Scan codes of the extended keys the tests press.
constexpr uint8_t ScUp = 0x48, ScDown = 0x50, ScLeft = 0x4B, ScRight = 0x4D;
constexpr uint8_t ScCtrlLeft = 0x73, ScCtrlRight = 0x74, ScIns = 0x52, ScDel = 0x53;
constexpr uint8_t ScHome = 0x47, ScEnd = 0x4F, ScPgUp = 0x49, ScPgDn = 0x51;
constexpr uint8_t ScF1 = 0x3B, ScF10 = 0x44, ScF11 = 0x85;

BiosKey Ch(uint8_t c) { return BiosKey{c, UsScanCode(c)}; }
BiosKey Ext(uint8_t scan) { return BiosKey::Ext(scan); }
const BiosKey Enter = Ch(13);
const BiosKey Esc = Ch(27);

// A scripted keyboard that lets a test look at the screen each time a key is read.
class WatchingKeyboard : public ScriptedKeyboard {
 public:
  BiosKey ReadKey() override {
    // The hook runs while the key is still queued, so Pending() counts the key about to be read,
    // and the screen shows the result of the keys before it.
    if (BeforeRead) BeforeRead();
    return ScriptedKeyboard::ReadKey();
  }
  void Script(const std::vector<BiosKey>& keys) {
    for (const BiosKey& k : keys) Press(k);
  }
  // Tests store lambdas here that refer to their own locals; one that goes on reading keys after
  // those locals are gone has to set this to nullptr first.
  std::function<void()> BeforeRead;
};

// The program's screen stack on a headless PC, with a dialog window shown whose own
// colours (2 on 3) differ from the scheme's field colours.
class InputTest : public testing::Test {
 protected:
  // The hardware is a parameter so that a derived fixture can run the same setup on another
  // display adapter; Pc takes it before Vid is built on Pc.
  explicit InputTest(VideoHardware hardware = {}) : Pc(hardware) {}

  void SetUp() override {
    // The order matters: SaveScreenState clears the screen, so a dialog shown before it would be
    // wiped. It also turns InsertMode on and the three options for ending keys off, which is the
    // state the tests start from.
    Vid.InitScreen();
    Wins.InitWindows();
    In.SaveScreenState();
    // Columns 10 to 60 give an interior 51 wide, so interior column 1 is screen column 10. The
    // colours 2 on 3 appear as attribute 0x32, which tells text in the window's colours from field
    // text at 0x1E.
    Dialog = Wins.CreateWindow(10, 5, 60, 12, 6, 7, 2, 3, 0, 7, 1);
    ASSERT_NE(Dialog, nullptr);
    ASSERT_TRUE(Wins.ShowWindow(Dialog));
  }

  // Screen cells by absolute position from 1.
  uint8_t CharAt(int col, int row) const {
    const VisibleScreen v = Pc.Visible();
    // A cell is two bytes, character then attribute, stored row by row. With 80 columns, column 3
    // of row 2 starts at byte (80 + 2) * 2 = 164.
    return v.Cells[((row - 1) * v.Cols + col - 1) * 2];
  }
  uint8_t AttrAt(int col, int row) const {
    const VisibleScreen v = Pc.Visible();
    return v.Cells[((row - 1) * v.Cols + col - 1) * 2 + 1];
  }
  std::string TextAt(int col, int row, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(CharAt(col + i, row));
    return s;
  }
  // Interior positions of the dialog.
  int AbsCol(int col) const { return Dialog->Left + col - 1; }
  int AbsRow(int row) const { return Dialog->Top + row - 1; }

  int Beeps() const {
    int n = 0;
    // Only a tone of exactly 880 and 100 counts, so another sound would not pass for the error
    // tone. The count covers all of Spk.Tones, which is why table loops clear it for each row.
    for (const ToneRecord& t : Spk.Tones) n += t == ToneRecord{880, 100} ? 1 : 0;
    return n;
  }

  // Declared in the order of use: Vid is built on Pc, Wins on Vid, and In on all of the members
  // from Vid to Run. Members are initialised in this order, so In has to stay after them.
  PcVideo Pc;
  Video Vid{Pc};
  Windows Wins{Vid};
  WatchingKeyboard Keys;
  RecordingSpeaker Spk;
  RunValues Run;
  Input In{Vid, Wins, Keys, Spk, Run};
  Window* Dialog = nullptr;
};

// ---------------------------------------------------------------- GetKey, Beep

TEST_F(InputTest, GetKeyMapsExtendedKeysToTheirTable) {
  // Cursor and editing keys share the code of a control letter, its place in the alphabet: E is 5,
  // X is 24. Home, End, the page keys and F1 to F10 give their scan code plus 128, for example
  // Home 71 + 128 = 199. The other extended keys in the table give 0.
  struct {
    BiosKey Key;
    uint8_t Code;
    const char* Name;
  } const cases[] = {
      {Ch('a'), 'a', "plain character"},
      {Ch(0x84), 0x84, "umlaut as it comes"},
      {Ch(13), 13, "Enter"},
      {Ch(27), 27, "Esc"},
      {Ch(8), 8, "Backspace"},
      {Ch(5), 5, "Ctrl-E"},
      {Ext(ScUp), 5, "Up = Ctrl-E"},
      {Ext(ScDown), 24, "Down = Ctrl-X"},
      {Ext(ScLeft), 19, "Left = Ctrl-S"},
      {Ext(ScRight), 4, "Right = Ctrl-D"},
      {Ext(ScCtrlLeft), 1, "Ctrl-Left = Ctrl-A"},
      {Ext(ScCtrlRight), 6, "Ctrl-Right = Ctrl-F"},
      {Ext(ScIns), 22, "Ins = Ctrl-V"},
      {Ext(ScDel), 7, "Del = Ctrl-G"},
      {Ext(ScHome), 199, "Home"},
      {Ext(ScPgUp), 201, "PgUp"},
      {Ext(ScEnd), 207, "End"},
      {Ext(ScPgDn), 209, "PgDn"},
      {Ext(ScF1), 187, "F1"},
      {Ext(0x40), 192, "F6"},
      {Ext(ScF10), 196, "F10"},
      {Ext(ScF11), 0, "F11"},
      {Ext(0x54), 0, "Shift-F1"},
      {Ext(0x2D), 0, "Alt-X"},
      {Ext(0x77), 0, "Ctrl-Home"},
  };
  // The whole table is queued before the first read, so a GetKey that took two keys for one, or
  // skipped a key it maps to 0, would shift the comparisons after it.
  for (const auto& c : cases) Keys.Press(c.Key);
  for (const auto& c : cases) EXPECT_EQ(In.GetKey(), c.Code) << c.Name;
  EXPECT_EQ(Keys.ReadsPastEnd, 0u);
}

TEST_F(InputTest, BeepIsTheErrorTone) {
  In.Beep();
  ASSERT_EQ(Spk.Tones.size(), 1u);
  EXPECT_EQ(Spk.Tones[0], (ToneRecord{880, 100}));
}

// ---------------------------------------------------------------- insert mode, cursor

TEST_F(InputTest, SetInsertModeSetsCursorShapeAndStatusBit) {
  Keys.SetStatusByte(0x21);  // other status bits stay as they are
  // The cursor has to be visible here, because SetInsertMode leaves the shape of a hidden cursor
  // alone.
  Vid.HideCursor(false);

  In.SetInsertMode(false);
  const CursorInfo block = Vid.GetCursorPos();
  EXPECT_EQ(block.FirstLine, 0) << "overwrite shows the block cursor";
  EXPECT_EQ(Keys.StatusByte(), 0x21);

  In.SetInsertMode(true);
  const CursorInfo line = Vid.GetCursorPos();
  EXPECT_GT(line.FirstLine, 0) << "insert shows the line cursor";
  // Together with the check before it, this allows a line of at most four scan lines that does not
  // start at the top: with a last line of 7, the first must be 4 or more.
  EXPECT_GT(line.FirstLine, line.LastLine - 4);
  // Bit 7 of the keyboard status byte is the insert state. It is added to 0x21 and taken away
  // again, with the other bits kept.
  EXPECT_EQ(Keys.StatusByte(), 0x21 | 0x80);

  In.SetInsertMode(false);
  EXPECT_EQ(Keys.StatusByte(), 0x21);
  EXPECT_TRUE(Vid.CursorVisible());
}

TEST_F(InputTest, SetInsertModeKeepsAHiddenCursorHidden) {
  In.SetInsertMode(true);
  const CursorInfo before = Vid.GetCursorPos();
  Vid.HideCursor(true);
  In.SetInsertMode(false);
  EXPECT_FALSE(Vid.CursorVisible());
  EXPECT_EQ(Vid.GetCursorPos().FirstLine, before.FirstLine) << "shape untouched while hidden";
  // The status bit follows the mode even when the cursor is hidden; only the shape is left alone.
  EXPECT_EQ(Keys.StatusByte() & 0x80, 0);
}

TEST_F(InputTest, WriteAtAndPlaceCursorAreRelativeToTheWindow) {
  In.WriteAt(3, 2, "Hallo");
  // Interior position (3, 2) of a window at column 10, row 5 is screen position (12, 6).
  EXPECT_EQ(TextAt(AbsCol(3), AbsRow(2), 5), "Hallo");
  EXPECT_EQ(AttrAt(AbsCol(3), AbsRow(2)), 0x32) << "the window's own colours";
  const CursorInfo cur = Vid.GetCursorPos();
  EXPECT_EQ(cur.Col, AbsCol(3));
  EXPECT_EQ(cur.Row, AbsRow(2));
  EXPECT_EQ(Keys.StatusByte() & 0x80, 0x80) << "PlaceCursor applies InsertMode";

  // Cut at the interior's right edge (51 columns wide).
  In.WriteAt(49, 3, "ABCDEF");
  // Interior column 49 is screen column 58, so A, B and C fill columns 58 to 60. The D would fall
  // on column 61, where the frame stands.
  EXPECT_EQ(TextAt(AbsCol(49), AbsRow(3), 3), "ABC");
  EXPECT_NE(CharAt(Dialog->Right + 1, AbsRow(3)), 'D') << "frame not overwritten";
}

TEST_F(InputTest, WriteAtWithoutWindowUsesScreenColours) {
  // With no window shown, positions count from the screen's own corner. From column 70 there is
  // room for 11 characters up to column 80, hence "0123456789A".
  ASSERT_TRUE(Wins.HideWindow());
  In.WriteAt(70, 24, "0123456789ABCDE");
  EXPECT_EQ(TextAt(70, 24, 11), "0123456789A");
  EXPECT_EQ(CharAt(1, 25), ' ') << "cut at the row's end, not wrapped";
  EXPECT_EQ(AttrAt(70, 24), 0x07);
  EXPECT_EQ(Vid.GetCursorPos().Col, 70);
  EXPECT_EQ(Vid.GetCursorPos().Row, 24);
}

TEST_F(InputTest, WriteFieldPadsOrCutsTheCallersText) {
  std::string text = "ab";
  In.WriteField(2, 1, text, 5, false);
  // The caller's string itself is changed to the field width, so that it matches what is on the
  // screen.
  EXPECT_EQ(text, "ab   ");
  EXPECT_EQ(TextAt(AbsCol(2), AbsRow(1), 5), "ab   ");
  // Column 6 is the last of the five cells from column 2: the padding gets the field colours too.
  EXPECT_EQ(AttrAt(AbsCol(6), AbsRow(1)), 0x1E) << "window text 14 on 1";

  text = "abcdefgh";
  In.WriteField(2, 1, text, 3, true);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(AttrAt(AbsCol(2), AbsRow(1)), 0x1F) << "changed field 15 on 1";
  // The field now covers columns 2 to 4. A 'd' in column 5 would mean that the text was drawn
  // before it was cut.
  EXPECT_EQ(CharAt(AbsCol(5), AbsRow(1)), ' ');
}

// ---------------------------------------------------------------- the line editor

struct EditCase {
  const char* Name;
  const char* Start;
  // Also the most characters the field takes: in insert mode a key beeps when no trailing blank is
  // left to drop.
  int Width;
  bool Insert;
  std::vector<BiosKey> Keys;  // an Enter is added at the end
  const char* Result;         // padded to Width
  // Counts from 1 and can be Width + 1, because End and Right may put the cursor one past a full
  // field: "abcde" in width 5 gives 6.
  int CursorAtEnter;          // field cursor c when Enter was read
  bool Changed;
  int Beeps;
};

// The first character typed replaces the whole text, but any editing key before it ends that, even
// one that is ignored such as F11. So 'x' alone turns "abc def" into "x", while Home and then 'x'
// gives "xabc def". Ctrl-R brings the text back without arming the replacement again: the '#'
// after it is inserted and gives "#abc def".
TEST_F(InputTest, TextEditorKeys) {
  // Two moves from one past the end are special. In width 5, End goes to 6; Left from there goes
  // to 4, not 5, so '#' in overwrite gives "abc#e". A second End at 6 steps back to 5. In a field
  // one wide, Left stops at 1.
  const BiosKey home = Ext(ScHome), end = Ext(ScEnd), left = Ext(ScLeft), right = Ext(ScRight);
  const BiosKey cl = Ext(ScCtrlLeft), cr = Ext(ScCtrlRight), del = Ext(ScDel);
  // Typing in overwrite stays on the last position: in "abc", Right and then x, y, z puts x at 2
  // and y at 3, and z replaces y, giving "axz". Only cursor keys reach the position past the end,
  // where a character beeps.
  const EditCase cases[] = {
      {"first key clears", "abc def", 10, true, {Ch('x')}, "x", 2, true, 0},
      {"first key clears in overwrite", "abc def", 10, false, {Ch('x')}, "x", 2, true, 0},
      {"Home then insert", "abc def", 10, true, {home, Ch('x')}, "xabc def", 2, true, 0},
      {"End goes after the text", "abc def", 10, true, {end, Ch('#')}, "abc def#", 9, true, 0},
      {"End when full", "abcde", 5, true, {end}, "abcde", 6, false, 0},
      {"End beyond the field", "abcde", 5, true, {end, right, end}, "abcde", 5, false, 0},
      {"Right moves one", "abc def", 10, true, {right, right, Ch('#')}, "ab#c def", 4, true, 0},
      {"Right stops one past the end",
       "abc",
       3,
       true,
       {right, right, right, right, right},
       "abc",
       4,
       false,
       0},
      {"character past the end beeps", "abc", 3, false, {end, Ch('x')}, "abc", 4, false, 1},
      {"Left moves one",
       "abc def",
       10,
       true,
       {right, right, right, left, Ch('#')},
       "ab#c def",
       4,
       true,
       0},
      {"Left at 1 stays", "abc", 5, true, {left, Ch('#')}, "#abc", 2, true, 0},
      {"Left from past the end goes to width-1",
       "abcde",
       5,
       false,
       {end, left, Ch('#')},
       "abc#e",
       5,
       true,
       0},
      {"Left from the last position",
       "abcde",
       5,
       false,
       {right, right, right, right, left},
       "abcde",
       4,
       false,
       0},
      {"Left in a one-wide field", "a", 1, false, {right, left}, "a", 1, false, 0},
      {"overwrite stops at the last position",
       "abc",
       3,
       false,
       {right, Ch('x'), Ch('y'), Ch('z')},
       "axz",
       3,
       true,
       0},
      {"insert drops the trailing blank", "abc", 4, true, {home, Ch('x')}, "xabc", 2, true, 0},
      {"insert into a full field beeps", "abcd", 4, true, {home, Ch('x')}, "abcd", 1, false, 1},
      {"Del at the cursor", "abc def", 10, true, {home, del}, "bc def", 1, true, 0},
      {"Ctrl-G is Del", "abc def", 10, true, {right, Ch(7)}, "ac def", 2, true, 0},
      {"Del past the end does nothing", "abc", 3, true, {end, del}, "abc", 4, false, 0},
      {"Backspace", "abc def", 10, true, {right, right, Ch(8)}, "ac def", 2, true, 0},
      {"Backspace at 1 does nothing", "abc", 5, true, {Ch(8)}, "abc", 1, false, 0},
      {"Ctrl-Left from the end", "abc def", 10, true, {end, cl, Ch('#')}, "abc #def", 6, true, 0},
      {"Ctrl-Left twice", "abc def", 10, true, {end, cl, cl}, "abc def", 1, false, 0},
      {"Ctrl-Left from inside a word",
       "abc defg",
       10,
       true,
       {end, left, left, cl},
       "abc defg",
       5,
       false,
       0},
      {"Ctrl-Left over leading blanks", "  ab", 6, true, {end, cl, cl}, "  ab", 1, false, 0},
      {"Ctrl-S is Left", "abc", 5, true, {right, right, Ch(19)}, "abc", 2, false, 0},
      {"Ctrl-Right to the next word", "abc def", 10, true, {cr, Ch('#')}, "abc #def", 6, true, 0},
      {"Ctrl-Right twice stops after the text",
       "abc def",
       10,
       true,
       {cr, cr, cr},
       "abc def",
       8,
       false,
       0},
      {"Ctrl-Right over blanks", "ab   cd", 10, true, {right, right, cr}, "ab   cd", 6, false, 0},
      {"Ctrl-Right from past the text", "ab", 10, true, {end, right, right, cr}, "ab", 3, false, 0},
      {"Ctrl-F is Ctrl-Right", "abc def", 10, true, {Ch(6)}, "abc def", 5, false, 0},
      {"Ctrl-Y clears", "abc def", 10, true, {right, Ch(25)}, "", 1, true, 0},
      {"Ctrl-Y then type", "abc def", 10, true, {right, Ch(25), Ch('x')}, "x", 2, true, 0},
      {"Ctrl-T cuts to the end",
       "abc def",
       10,
       true,
       {right, right, right, Ch(20)},
       "abc",
       4,
       true,
       0},
      {"Ctrl-R brings the start back",
       "abc def",
       10,
       true,
       {Ch('x'), Ch('y'), Ch(18)},
       "abc def",
       1,
       false,
       0},
      {"Ctrl-R, then edit again",
       "abc def",
       10,
       true,
       {Ch('x'), Ch(18), Ch('#')},
       "#abc def",
       2,
       true,
       0},
      {"Ins toggles to overwrite",
       "abc def",
       10,
       true,
       {Ext(ScIns), Ch('X')},
       "Xbc def",
       2,
       true,
       0},
      {"Ctrl-V toggles to insert", "abc", 5, false, {Ch(22), Ch('X')}, "Xabc", 2, true, 0},
      {"umlauts are text", "", 5, true, {Ch(0x84), Ch(0xE1)}, "\x84\xE1", 3, true, 0},
      {"@ is refused", "abc", 5, true, {Ch('@')}, "abc", 1, false, 1},
      {"Tab is refused", "abc", 5, true, {Ch(9)}, "abc", 1, false, 1},
      {"F11 is ignored", "abc", 5, true, {Ext(ScF11)}, "abc", 1, false, 0},
      {"F11 still ends first-key-clears",
       "abc",
       5,
       true,
       {Ext(ScF11), Ch('x')},
       "xabc",
       2,
       true,
       0},
      {"Up beeps and stays", "abc", 5, true, {Ext(ScUp), Ch('x')}, "xabc", 2, true, 1},
      {"PgDn beeps and stays", "abc", 5, true, {Ext(ScPgDn)}, "abc", 1, false, 1},
      {"F1 beeps and stays", "abc", 5, true, {Ext(ScF1)}, "abc", 1, false, 1},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Spk.Tones.clear();
    // Set for each row, because EditLine puts InsertMode back to its value at the start, also
    // after Ins was pressed.
    In.InsertMode = c.Insert;
    // These tests call EditLine directly and reset the field state themselves; the tests through
    // EditTextField and the hex fields do without this call.
    In.ResetFieldState();
    Keys.Script(c.Keys);
    Keys.Press(Enter);
    // Stays -1 if the editor ends before it asks for Enter, which no expected cursor position
    // matches.
    int cursorAtEnter = -1;
    Keys.BeforeRead = [&] {
      // One pending key means that Enter is about to be read. The field starts at interior column
      // 4, screen column 13, so a cursor at screen column 14 is field position 2.
      if (Keys.Pending() == 1) cursorAtEnter = Vid.GetCursorPos().Col - AbsCol(4) + 1;
    };
    std::string text = c.Start;
    In.EditLine(1, 4, 2, text, c.Width, FieldKind::Text);
    // The hook refers to cursorAtEnter, which ends with this pass of the loop.
    Keys.BeforeRead = nullptr;

    EXPECT_EQ(text, FitText(c.Result, c.Width));
    // The variable and the screen are checked apart, since an edit could change one and fail to
    // redraw the other.
    EXPECT_EQ(TextAt(AbsCol(4), AbsRow(2), c.Width), FitText(c.Result, c.Width));
    EXPECT_EQ(cursorAtEnter, c.CursorAtEnter);
    EXPECT_EQ(In.FieldChanged, c.Changed);
    EXPECT_EQ(Beeps(), c.Beeps);
    EXPECT_TRUE(In.FieldDone);
    EXPECT_FALSE(Run.AbortFlag);
    EXPECT_EQ(In.LastKey, 13);
    EXPECT_EQ(In.InsertMode, c.Insert) << "InsertMode comes back after the field";
    EXPECT_EQ(Keys.Pending(), 0u);
    EXPECT_EQ(Keys.ReadsPastEnd, 0u);
  }
}

TEST_F(InputTest, EscRestoresTheStartingText) {
  // The x replaces "abc", y makes "xy", Home and Del leave "y". Esc then has to bring back the
  // text from before the first key, not undo one step.
  Keys.Script({Ch('x'), Ch('y'), Ext(ScHome), Ext(ScDel), Esc});
  In.ResetFieldState();
  std::string text = "abc";
  In.EditLine(1, 2, 1, text, 6, FieldKind::Text);
  EXPECT_EQ(text, "abc   ");
  EXPECT_EQ(TextAt(AbsCol(2), AbsRow(1), 6), "abc   ");
  EXPECT_EQ(AttrAt(AbsCol(2), AbsRow(1)), 0x1E) << "drawn at rest";
  EXPECT_TRUE(Run.AbortFlag);
  EXPECT_FALSE(In.FieldChanged);
  // After Esc the field counts as neither done nor changed; the caller learns of it from AbortFlag
  // in the shared run values.
  EXPECT_FALSE(In.FieldDone);
  EXPECT_EQ(In.LastKey, 27);
}

TEST_F(InputTest, OverwriteShowsTheBlockCursorWhileEditing) {
  std::vector<uint8_t> firstLines;
  std::vector<uint8_t> status;
  Keys.BeforeRead = [&] {
    firstLines.push_back(Vid.GetCursorPos().FirstLine);
    status.push_back(Keys.StatusByte() & 0x80);
  };
  // Four keys give four samples, each taken before its key acts. Sample 1 therefore shows the
  // effect of the first Ins, and sample 3 that of the second.
  Keys.Script({Ext(ScIns), Ch('a'), Ext(ScIns), Enter});
  In.ResetFieldState();
  std::string text;
  In.EditLine(1, 2, 1, text, 4, FieldKind::Text);
  ASSERT_EQ(firstLines.size(), 4u);
  EXPECT_GT(firstLines[0], 0);  // insert: line cursor
  EXPECT_EQ(firstLines[1], 0);  // after Ins: block
  EXPECT_EQ(firstLines[2], 0);
  EXPECT_GT(firstLines[3], 0);  // Ins again: line
  EXPECT_EQ(status, (std::vector<uint8_t>{0x80, 0, 0, 0x80}));

  // Left in overwrite, the field ends: InsertMode and the status bit come back.
  Keys.BeforeRead = nullptr;
  // One Ins only, so the editor is still in overwrite when Enter ends the field.
  Keys.Script({Ext(ScIns), Enter});
  In.EditLine(1, 2, 1, text, 4, FieldKind::Text);
  EXPECT_TRUE(In.InsertMode);
  EXPECT_EQ(Keys.StatusByte() & 0x80, 0x80);
}

TEST_F(InputTest, EndingKeysWhenTheirOptionIsOn) {
  struct {
    const char* Name;
    BiosKey Key;
    bool Vertical;
    bool Function;
    uint8_t Code;
  } const cases[] = {
      {"Up", Ext(ScUp), true, false, 5},           {"Down", Ext(ScDown), true, false, 24},
      {"PgUp", Ext(ScPgUp), true, false, 201},     {"PgDn", Ext(ScPgDn), true, false, 209},
      {"Ctrl-X is Down", Ch(24), true, false, 24}, {"F1", Ext(ScF1), false, true, 187},
      {"F10", Ext(ScF10), false, true, 196},
  };
  // Both options are on for all rows, so the flag that a row expects to be false shows that the
  // two groups of keys are kept apart.
  In.VerticalKeysEnd = true;
  In.FunctionKeysEnd = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Spk.Tones.clear();
    In.ResetFieldState();
    // The q is typed first to show that these keys keep the edit, unlike Esc. It replaces "abc",
    // which leaves "q" and four blanks.
    Keys.Press(Ch('q'));
    Keys.Press(c.Key);
    std::string text = "abc";
    In.EditLine(1, 2, 1, text, 5, FieldKind::Text);
    EXPECT_EQ(In.FieldVerticalKey, c.Vertical);
    EXPECT_EQ(In.FieldFunctionKey, c.Function);
    EXPECT_FALSE(In.FieldDone);
    EXPECT_EQ(In.LastKey, c.Code);
    EXPECT_TRUE(In.FieldChanged) << "the typed q stays";
    EXPECT_EQ(text, "q    ");
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(Keys.Pending(), 0u);
  }
}

TEST_F(InputTest, ExitAtEndKeysEndTheFieldWithoutActing) {
  // The other two options stay off. Up and F1 would only beep then, but here they end the field,
  // and they report it through FieldDone, not through their own flags.
  In.ExitAtEnd = true;
  const BiosKey keys[] = {Ext(ScCtrlLeft), Ext(ScRight), Ext(ScUp),  Ext(ScCtrlRight),
                          Ext(ScLeft),     Ext(ScDown),  Ext(ScF1),  Ext(ScF10),
                          Ext(ScHome),     Ext(ScPgUp),  Ext(ScEnd), Ext(ScPgDn)};
  for (const BiosKey& key : keys) {
    SCOPED_TRACE(testing::Message() << "scan " << int(key.Scan));
    In.ResetFieldState();
    Keys.Press(key);
    Keys.Press(Ch('z'));  // must stay unread
    std::string text = "abc";
    In.EditLine(1, 2, 1, text, 5, FieldKind::Text);
    EXPECT_TRUE(In.FieldDone);
    EXPECT_FALSE(In.FieldVerticalKey);
    EXPECT_FALSE(In.FieldFunctionKey);
    EXPECT_EQ(text, "abc  ");
    EXPECT_EQ(Keys.Pending(), 1u);
    // Takes the unread 'z' off the queue, or the next row would read it before its own key.
    Keys.ReadKey();
  }
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(InputTest, DisplayOnlyCallReadsNoKey) {
  // A real edit comes first, so that LastKey and KeysRead hold values which the display-only call
  // could disturb.
  Keys.Script({Ch('x'), Ext(ScPgDn)});
  In.VerticalKeysEnd = true;
  std::string first = "abc";
  In.EditTextField(1, 1, 1, "Name: ", first, 8);
  ASSERT_EQ(In.LastKey, 209);

  std::string text = "  shown";
  // A first argument of 0 draws the field and returns. The text is still treated as after an edit:
  // the two leading blanks go, and "shown" is padded to 10.
  In.EditTextField(0, 1, 2, "Pfad: ", text, 10);
  EXPECT_TRUE(In.FieldDone);
  EXPECT_FALSE(In.FieldChanged);
  EXPECT_EQ(In.LastKey, 209) << "the most recent key read";
  EXPECT_EQ(Keys.KeysRead, 2u);  // 'x' and PgDn
  EXPECT_EQ(text, "shown     ");
  EXPECT_EQ(TextAt(AbsCol(1), AbsRow(2), 16), "Pfad: shown     ");
}

// ---------------------------------------------------------------- fields on screen

TEST_F(InputTest, TextFieldColoursAtRestAndWhileChanged) {
  std::vector<uint8_t> fieldAttr;
  // The label "Name: " takes six columns from column 3, so the field's first cell is interior
  // column 9.
  const int fieldCol = AbsCol(3 + 6);
  Keys.BeforeRead = [&] { fieldAttr.push_back(AttrAt(fieldCol, AbsRow(4))); };
  Keys.Script({Ext(ScRight), Ch('x'), Enter});
  std::string text = "Otto";
  In.EditTextField(1, 3, 4, "Name: ", text, 8);
  Keys.BeforeRead = nullptr;

  EXPECT_EQ(text, "Oxtto   ");
  EXPECT_EQ(TextAt(AbsCol(3), AbsRow(4), 14), "Name: Oxtto   ");
  EXPECT_EQ(AttrAt(AbsCol(3), AbsRow(4)), 0x32) << "label in the window's colours";
  ASSERT_EQ(fieldAttr.size(), 3u);
  EXPECT_EQ(fieldAttr[0], 0x1E) << "at rest";
  EXPECT_EQ(fieldAttr[1], 0x1E) << "a cursor key changes nothing";
  EXPECT_EQ(fieldAttr[2], 0x1F) << "changed";
  EXPECT_EQ(AttrAt(fieldCol, AbsRow(4)), 0x1E) << "at rest again after Enter";
  EXPECT_TRUE(In.FieldChanged);
}

TEST_F(InputTest, TextFieldLosesLeadingBlanks) {
  // Home ends the first-key replacement, so the blanks are inserted before "ab". Leaving the field
  // then removes them from both the variable and the screen.
  Keys.Script({Ext(ScHome), Ch(' '), Ch(' '), Enter});
  std::string text = "ab";
  In.EditTextField(1, 1, 1, "", text, 6);
  EXPECT_EQ(text, "ab    ");
  EXPECT_EQ(TextAt(AbsCol(1), AbsRow(1), 6), "ab    ");
}

TEST_F(InputTest, OnlyFileNameFieldsTakeUnderscoreAndTilde) {
  struct Case {
    FieldKind Kind;
    const char* Result;
    int Beeps;
  } cases[] = {
      {FieldKind::FileName, "FW_V~1.HEX  ", 0},
      {FieldKind::Text, "FWV1.HEX    ", 2},
  };
  // Both rows type the same ten characters. In the Text field the underscore and the tilde each
  // beep and are left out, which makes "FWV1.HEX" and two beeps.
  for (const Case& c : cases) {
    Spk.Tones.clear();
    std::vector<BiosKey> keys;
    for (char ch : std::string("FW_V~1.HEX")) keys.push_back(Ch(ch));
    keys.push_back(Enter);
    Keys.Script(keys);
    std::string text;
    In.EditTextField(1, 1, 1, "", text, 12, c.Kind);
    EXPECT_EQ(text, c.Result);
    EXPECT_EQ(Beeps(), c.Beeps);
  }
}

struct ByteCase {
  const char* Name;
  bool Insert;
  bool ExitAtEnd;
  // Includes the ending key, unlike EditCase, because some rows end with Esc or by themselves.
  std::vector<BiosKey> Keys;  // the whole script
  uint8_t Value;              // from 0x3F
  const char* Shown;
  // Changed tells that the field was edited, not that the value differs: Ctrl-Y and Enter keep
  // 0x3F but still set it.
  bool Done, Abort, Changed;
  int Beeps;
  size_t Left;  // keys left unread
};

// The field starts as "3F" and is always full, so after Right a 7 overwrites to "37" in one mode
// and beeps in the other. A refused key such as 'g' does not count as the first key: the 5 after
// it still replaces the text and gives 05. With ExitAtEnd, the second digit ends the field without
// Enter.
TEST_F(InputTest, HexByteField) {
  const BiosKey right = Ext(ScRight);
  const ByteCase cases[] = {
      {"first digit replaces", true, false, {Ch('7'), Enter}, 0x07, "07", true, false, true, 0, 0},
      {"Right, 7 in overwrite",
       false,
       false,
       {right, Ch('7'), Enter},
       0x37,
       "37",
       true,
       false,
       true,
       0,
       0},
      {"Right, 7 in insert: full",
       true,
       false,
       {right, Ch('7'), Enter},
       0x3F,
       "3F",
       true,
       false,
       false,
       1,
       0},
      {"lower case is upper-cased",
       true,
       false,
       {Ch('a'), Ch('b'), Enter},
       0xAB,
       "AB",
       true,
       false,
       true,
       0,
       0},
      {"third digit beeps",
       true,
       false,
       {Ch('1'), Ch('2'), Ch('3'), Enter},
       0x12,
       "12",
       true,
       false,
       true,
       1,
       0},
      {"refused key keeps first-key-clears",
       true,
       false,
       {Ch('g'), Ch('5'), Enter},
       0x05,
       "05",
       true,
       false,
       true,
       1,
       0},
      {"editing key ends first-key-clears",
       true,
       false,
       {Ext(ScHome), Ch('5'), Enter},
       0x3F,
       "3F",
       true,
       false,
       false,
       1,
       0},
      {"Esc leaves the value", true, false, {Ch('1'), Esc}, 0x3F, "3F", false, true, false, 0, 0},
      {"empty entry leaves the value",
       true,
       false,
       {Ch(25), Enter},
       0x3F,
       "3F",
       true,
       false,
       true,
       0,
       0},
      {"Ctrl-Left does nothing in hex",
       false,
       false,
       {Ext(ScCtrlLeft), Ch('4'), Enter},
       0x4F,
       "4F",
       true,
       false,
       true,
       0,
       0},
      {"ExitAtEnd: second digit ends",
       true,
       true,
       {Ch('1'), Ch('2'), Ch('3')},
       0x12,
       "12",
       true,
       false,
       true,
       0,
       1},
      {"ExitAtEnd: overwrite too",
       false,
       true,
       {Ch('9'), Ch('8'), Ch('3')},
       0x98,
       "98",
       true,
       false,
       true,
       0,
       1},
      {"ExitAtEnd: Right ends at once",
       true,
       true,
       {right, Ch('3')},
       0x3F,
       "3F",
       true,
       false,
       false,
       0,
       1},
      {"ExitAtEnd: one digit, Enter",
       true,
       true,
       {Ch('1'), Enter},
       0x01,
       "01",
       true,
       false,
       true,
       0,
       0},
  };
  for (const ByteCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Spk.Tones.clear();
    In.InsertMode = c.Insert;
    In.ExitAtEnd = c.ExitAtEnd;
    Keys.Script(c.Keys);
    uint8_t value = 0x3F;
    In.EditHexByteField(1, 2, 3, "Wert $", value);
    EXPECT_EQ(value, c.Value);
    // The label fills columns 2 to 7 and the two digits columns 8 and 9. The value is redrawn from
    // the variable, so a single digit 7 shows as "07".
    EXPECT_EQ(TextAt(AbsCol(2), AbsRow(3), 8), std::string("Wert $") + c.Shown);
    EXPECT_EQ(AttrAt(AbsCol(8), AbsRow(3)), 0x1E);
    EXPECT_EQ(In.FieldDone, c.Done);
    EXPECT_EQ(Run.AbortFlag, c.Abort);
    EXPECT_EQ(In.FieldChanged, c.Changed);
    EXPECT_EQ(Beeps(), c.Beeps);
    EXPECT_EQ(Keys.Pending(), c.Left);
    while (Keys.Pending() > 0) Keys.ReadKey();
  }
  EXPECT_EQ(Keys.ReadsPastEnd, 0u);
}

// The entry is six hex digits, 24 bits of a 32-bit variable. Enter stores what is shown, so
// 0x01000010 becomes 0x10 even without an edit, while Esc leaves the variable alone. Right can
// leave a gap: 1, 2, Right, 3, 4 makes "12 34", which is no number and stores 0.
TEST_F(InputTest, HexAddressField) {
  const BiosKey right = Ext(ScRight);
  struct {
    const char* Name;
    int32_t Start;
    std::vector<BiosKey> Keys;
    int32_t Value;
    const char* Shown;
    int Beeps;
  } const cases[] = {
      {"six digits",
       0x1234,
       {Ch('a'), Ch('b'), Ch('c'), Ch('d'), Ch('e'), Ch('f'), Enter},
       0xABCDEF,
       "ABCDEF",
       0},
      {"seventh digit is refused",
       0x1234,
       {Ch('1'), Ch('2'), Ch('3'), Ch('4'), Ch('5'), Ch('6'), Ch('7'), Enter},
       0x123456,
       "123456",
       1},
      {"short entry", 0x1234, {Ch('8'), Ch('0'), Ch('0'), Enter}, 0x800, "000800", 0},
      {"blank between digits gives 0",
       0x1234,
       {Ch('1'), Ch('2'), right, Ch('3'), Ch('4'), Enter},
       0,
       "000000",
       0},
      {"Enter alone cuts to 24 bits", 0x01000010, {Enter}, 0x10, "000010", 0},
      {"Esc keeps even the top byte", 0x01000010, {Ch('5'), Esc}, 0x01000010, "000010", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Spk.Tones.clear();
    Keys.Script(c.Keys);
    int32_t value = c.Start;
    In.EditHexAddressField(1, 1, 5, "Start $", value);
    EXPECT_EQ(value, c.Value);
    EXPECT_EQ(TextAt(AbsCol(1), AbsRow(5), 13), std::string("Start $") + c.Shown);
    EXPECT_EQ(Beeps(), c.Beeps);
    EXPECT_EQ(Keys.Pending(), 0u);
  }
}

TEST_F(InputTest, DisplayOnlyHexFieldsShowTheValue) {
  uint8_t b = 0xA5;
  int32_t a = 0x7F0123;
  In.EditHexByteField(0, 1, 1, "Byte ", b);
  In.EditHexAddressField(0, 1, 2, "Adr ", a);
  EXPECT_EQ(TextAt(AbsCol(1), AbsRow(1), 7), "Byte A5");
  EXPECT_EQ(TextAt(AbsCol(1), AbsRow(2), 10), "Adr 7F0123");
  EXPECT_EQ(b, 0xA5);
  EXPECT_EQ(a, 0x7F0123);
  EXPECT_TRUE(In.FieldDone);
  // The hex fields pass the 0 on as well: no key is read, and both variables keep their values.
  EXPECT_EQ(Keys.KeysRead, 0u);
}

// ---------------------------------------------------------------- screen state

TEST(InputColours, SchemeVariantsAndAppMenuStyle) {
  EXPECT_EQ(ColourSchemeFor(2).WindowFg, 14);
  EXPECT_EQ(ColourSchemeFor(2).WindowBg, 1);
  EXPECT_EQ(ColourSchemeFor(2).ErrorBg, 4);
  EXPECT_EQ(ColourSchemeFor(1).WindowFg, 7);
  EXPECT_EQ(ColourSchemeFor(1).WindowBg, 0);
  EXPECT_EQ(ColourSchemeFor(1).BoxHighlight, 0);
  EXPECT_EQ(ColourSchemeFor(1).ErrorBg, 7);

  for (uint8_t displayClass : {uint8_t{1}, uint8_t{2}}) {
    // The expected style is the default with the two frame colours copied in. Comparing the whole
    // structure by its bytes also covers members that have no check of their own here.
    MenuStyle expected = DefaultMenuStyle(displayClass);
    const MenuStyle app = AppMenuStyleFor(displayClass);
    EXPECT_EQ(app.FrameFg, displayClass == 1 ? 15 : 7);
    EXPECT_EQ(app.FrameBg, displayClass == 1 ? 0 : 1);
    expected.FrameFg = app.FrameFg;
    expected.FrameBg = app.FrameBg;
    EXPECT_EQ(std::memcmp(&app, &expected, sizeof app), 0) << "only the frame colours differ";
  }
  EXPECT_EQ(AppMenuStyleFor(2).HighlightFg, 15);
  EXPECT_EQ(AppMenuStyleFor(2).HighlightBg, 4);
  EXPECT_EQ(AppMenuStyleFor(1).HighlightFg, 0);
  EXPECT_EQ(AppMenuStyleFor(1).HighlightBg, 7);
}

class MonochromeInputTest : public InputTest {
 protected:
  // MdaHardware() runs before the base class is built, so it has to be static and must not use
  // members of the fixture.
  MonochromeInputTest() : InputTest(MdaHardware()) {}
  static VideoHardware MdaHardware() {
    VideoHardware hw;
    hw.Active = {Adapter::MDA, false};
    // Mode 7 is the monochrome text mode of the MDA, the counterpart of colour mode 3.
    hw.StartMode = 7;
    return hw;
  }
};

TEST_F(MonochromeInputTest, FieldsUseTheMonochromeScheme) {
  // Stops here if the adapter was not taken as monochrome, since the colours below would then all
  // fail for that one reason.
  ASSERT_EQ(Vid.DisplayClass, 1);
  EXPECT_EQ(In.Colours.WindowFg, 7);
  EXPECT_EQ(In.AppMenuStyle.FrameFg, 15);
  EXPECT_EQ(In.AppMenuStyle.FrameBg, 0);

  std::vector<uint8_t> fieldAttr;
  Keys.BeforeRead = [&] { fieldAttr.push_back(AttrAt(AbsCol(1), AbsRow(1))); };
  Keys.Script({Ch('x'), Enter});
  std::string text = "abc";
  In.EditTextField(1, 1, 1, "", text, 4);
  ASSERT_EQ(fieldAttr.size(), 2u);
  EXPECT_EQ(fieldAttr[0], 0x07);
  // 15 on 0: the changed field differs from the field at rest by its brighter text alone.
  EXPECT_EQ(fieldAttr[1], 0x0F);
  EXPECT_EQ(AttrAt(AbsCol(1), AbsRow(1)), 0x07);
}

class ScreenStateTest : public testing::Test {
 protected:
  PcVideo Pc;
  Video Vid{Pc};
  Windows Wins{Vid};
  ScriptedKeyboard Keys;
  RecordingSpeaker Spk;
  RunValues Run;
  Input In{Vid, Wins, Keys, Spk, Run};

  // Checks character and attribute of all cells, since a blank left in other colours would still
  // show as a coloured patch.
  bool ScreenIsBlank(uint8_t attr) const {
    const VisibleScreen v = Pc.Visible();
    for (int i = 0; i < v.Cols * v.Rows; ++i) {
      if (v.Cells[i * 2] != ' ' || v.Cells[i * 2 + 1] != attr) return false;
    }
    return true;
  }
};

TEST_F(ScreenStateTest, SaveRecordsAndClearsRestorePutsBack) {
  Vid.InitScreen();
  Wins.InitWindows();
  // Screen, cursor and options get values that differ from those after the save, so the checks
  // below can tell a recorded value from a default.
  Vid.FillRun(1, 1, 'X', 80, 4, 2);
  Vid.SetCursorShape(3, 9);
  Vid.SetCursorPos(12, 7);
  Vid.HideCursor(true);
  In.InsertMode = false;
  In.ExitAtEnd = In.VerticalKeysEnd = In.FunctionKeysEnd = true;

  In.SaveScreenState();
  EXPECT_TRUE(In.InsertMode);
  EXPECT_FALSE(In.ExitAtEnd || In.VerticalKeysEnd || In.FunctionKeysEnd);
  EXPECT_EQ(In.Colours.WindowFg, 14);
  EXPECT_EQ(In.AppMenuStyle.FrameFg, 7);
  EXPECT_EQ(In.AppMenuStyle.FrameBg, 1);
  EXPECT_TRUE(ScreenIsBlank(0x07));
  EXPECT_EQ(Vid.GetCursorPos().Col, 1);
  EXPECT_EQ(Vid.GetCursorPos().Row, 1);
  // The cursor now stands at (1, 1), yet (12, 7) was saved: the state has to be recorded before
  // the screen is cleared.
  EXPECT_EQ(In.Saved().CursorCol, 12);
  EXPECT_EQ(In.Saved().CursorRow, 7);
  EXPECT_EQ(In.Saved().CursorStart, 3);
  EXPECT_EQ(In.Saved().CursorEnd, 9);
  EXPECT_FALSE(In.Saved().CursorShown);

  // The program changes everything...
  Vid.HideCursor(false);
  Vid.SetCursorType(2);
  Vid.SetCursorPos(40, 20);
  Vid.FillRun(1, 10, 'Y', 80, 14, 1);

  In.RestoreScreenState();
  // The contents of the screen are not kept: neither the X row from before the save nor the Y row
  // comes back. Only the cursor's place, shape and visibility return.
  EXPECT_TRUE(ScreenIsBlank(0x07));
  const CursorInfo cur = Vid.GetCursorPos();
  EXPECT_EQ(cur.Col, 12);
  EXPECT_EQ(cur.Row, 7);
  EXPECT_EQ(cur.FirstLine, 3);
  EXPECT_EQ(cur.LastLine, 9);
  EXPECT_FALSE(Vid.CursorVisible());
}

TEST_F(ScreenStateTest, RestoreShowsACursorThatWasVisible) {
  Vid.InitScreen();
  Wins.InitWindows();
  ASSERT_TRUE(Vid.CursorVisible());
  In.SaveScreenState();
  Vid.SetCursorType(6);  // the list browser hides it
  In.RestoreScreenState();
  EXPECT_TRUE(Vid.CursorVisible());
}

TEST_F(ScreenStateTest, RestoreSetsTheStartModeAgain) {
  Vid.InitScreen();
  Wins.InitWindows();
  ASSERT_EQ(Vid.ScreenRows, 25);
  In.SaveScreenState();
  // SetVideoMode gives 0 on success. The switch to 50 rows stands for a program that changed the
  // mode during its run.
  ASSERT_EQ(Vid.SetVideoMode(3, 50), 0);
  ASSERT_EQ(Vid.ScreenRows, 50);
  In.RestoreScreenState();
  EXPECT_EQ(Vid.VideoMode, 3);
  EXPECT_EQ(Vid.ScreenRows, 25);
  // ScreenRows is what Video keeps for itself; this asks the simulated hardware whether the mode
  // was really set.
  EXPECT_EQ(Pc.Visible().Rows, 25);
  EXPECT_TRUE(ScreenIsBlank(0x07));
}

}  // namespace
}  // namespace viradav
