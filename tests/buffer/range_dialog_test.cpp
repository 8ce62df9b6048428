/*
 * Runs the range dialogs on a headless screen with scripted keys and checks what they draw, what
 * they write into the buffer descriptor and when they beep. The label, length and kind-table
 * functions are tested first, without a screen. In the dialog tests the whole key script is queued
 * before the dialog is called, because the call returns only after the form has ended. A hook
 * records the screen, cursor and tone count just before a key is taken, so shots[0] is what the
 * first key met. The dialog also shares run values with the tests: the abort flag, the memory kind
 * and the data width.
 */
#include "buffer/screen/range_dialog.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/run_values.h"
#include "core/text.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"
#include "support/screen_stack.h"
#include "support/screen_text.h"
#include "tui/input.h"
#include "tui/main_screen.h"
#include "tui/menus.h"
#include "tui/messages.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace viradav {
namespace {

using testing::Snapshot;

// Beeps() compares whole records with this one, so a tone of another pitch or length is not
// counted as an error beep.
constexpr ToneRecord ErrorBeep{880, 100};
constexpr uint8_t ScUp = 0x48, ScDown = 0x50, ScRight = 0x4D, ScF2 = 0x3C;
// The character that fills a label between its text and the closing " $".
constexpr char Dot = '\xFA';

// A character key carries its scan code as well as its character; Ext below builds the keys that
// have only a scan code, such as the arrows.
BiosKey Ch(uint8_t c) { return BiosKey{c, UsScanCode(c)}; }
BiosKey Ext(uint8_t scan) { return BiosKey::Ext(scan); }

std::string Dots(int n) { return std::string(static_cast<size_t>(n), Dot); }

// Every field of a descriptor, for comparing whole descriptors with a readable failure.
std::string Describe(const BufferDescriptor& d) {
  // The int casts matter for byte-sized fields: a uint8_t streamed directly comes out as a
  // character, so a fill value of A5 would be unreadable in a failure message.
  std::ostringstream s;
  s << std::hex << "name=" << d.FileName << " fmt=" << int(d.Format) << " start=" << d.Start
    << " end=" << d.End << " offset=" << d.Offset << " cursor=" << d.Cursor
    << " fill=" << int(d.FillValue);
  return s.str();
}

// Each address differs from the others, so a value written to the wrong field shows up in a
// comparison. Start 100 and end 1FF give the round length 100 that the window tests expect, and
// the offset 40 lies outside that range.
BufferDescriptor Sample() {
  BufferDescriptor d;
  d.FileName = "C:\\TEST.BIN";
  d.Format = 2;
  d.Start = 0x100;
  d.End = 0x1FF;
  d.Offset = 0x40;
  d.Cursor = 0x123;
  d.FillValue = 0xA5;
  return d;
}

// Names a kind for failure traces. The switch has no default; the "?" after it is reached only by
// a value that is none of the listed kinds.
const char* Name(RangeKind kind) {
  switch (kind) {
    case RangeKind::FileRange:
      return "FileRange";
    case RangeKind::FillRange:
      return "FillRange";
    case RangeKind::DeviceRange:
      return "DeviceRange";
    case RangeKind::FileOffset:
      return "FileOffset";
    case RangeKind::DataRange:
      return "DataRange";
    case RangeKind::IoRange:
      return "IoRange";
  }
  return "?";
}

// The order of the members is the order of construction: messages takes dos, main takes messages,
// and dialogs takes both messages and main. Moving one above something it depends on would hand it
// an object not yet constructed.
struct RangeDialogTest : testing::ScreenStack<::testing::Test> {
  DosMemory dos;
  Messages messages{Win, In, dos, Run};
  MainScreen main{Vid, Win, MenuEngine, In, messages};
  RangeDialogs dialogs{Win, In, MenuEngine, messages, main, Run};

  // The screen and the cursor (1-based) each time a key was taken from the script.
  struct Shot {
    std::string Cells;
    int CursorCol, CursorRow;
    // Number of tones sounded up to this moment, of any kind; it tells whether a beep came before
    // or after a given key.
    size_t Tones;
  };
  // Grows by one with each key taken. Tests that loop over cases clear it first, so that index 0
  // is again the first key of the current case.
  std::vector<Shot> shots;

  void SetUp() override {
    StartScreen(true);
    main.InitMainScreen();
    // Installed after the main screen is drawn. The visible cursor position counts from 0, hence
    // the + 1 to match the 1-based rows and columns used throughout the tests.
    Keys.BeforeRead = [this] {
      const VisibleScreen v = Screen.Visible();
      shots.push_back({Snapshot(Screen), v.CursorCol + 1, v.CursorRow + 1, Speaker.Tones.size()});
    };
  }

  // Only appends to the script, so calls can be mixed with Type() and the dialog later reads the
  // keys in the order they were queued.
  void PressKeys(const std::vector<BiosKey>& keys) {
    for (const BiosKey& k : keys) Keys.Press(k);
  }
  // Typed characters; "\r" is Enter, "\x1B" Esc.
  void Type(const std::string& text) { Keys.Type(text); }

  // A snapshot holds 80 cells per row and two bytes per cell, the character first and its
  // attribute second. Row 12, column 11 is therefore cell 11 * 80 + 10 = 890, with its character
  // at byte 1780.
  static std::string TextIn(const std::string& shot, int row, int col, int count) {
    std::string text;
    for (int c = col; c < col + count; ++c) text += shot[((row - 1) * 80 + c - 1) * 2];
    return text;
  }
  // Takes the column before the row, the reverse of TextIn; swapping them still compiles and reads
  // another cell.
  static uint8_t AttrIn(const std::string& shot, int col, int row) {
    return static_cast<uint8_t>(shot[((row - 1) * 80 + col - 1) * 2 + 1]);
  }
  // Counts since the tone list was last emptied, so a test that loops over several dialogs must
  // clear Speaker.Tones between them.
  size_t Beeps() const {
    size_t n = 0;
    for (const ToneRecord& t : Speaker.Tones) n += t == ErrorBeep;
    return n;
  }
};

// --- Labels -------------------------------------------------------------------------

TEST(RangeLabels, PrefixWordDotsAndDollar) {
  struct Case {
    std::string_view prefix, word;
    std::string expected;
  };
  // Text and dots together fill 18 characters, then " $" brings the label to 20: "Speicher-Start"
  // has 14 characters and gets 4 dots. A word that would push the text past 18 is dropped as a
  // whole, and the dots then fill up after the prefix alone.
  const Case cases[] = {
      {"Speicher-", "Start", "Speicher-Start" + Dots(4) + " $"},
      {"Speicher-", "Ende", "Speicher-Ende" + Dots(5) + " $"},
      {"Speicher-", "L\x84nge", "Speicher-L\x84nge" + Dots(4) + " $"},
      {"EPROM-", "Start", "EPROM-Start" + Dots(7) + " $"},
      {"EPROM-", "Ende", "EPROM-Ende" + Dots(8) + " $"},
      {"Ziel-", "Start", "Ziel-Start" + Dots(8) + " $"},
      {"IO-", "Start", "IO-Start" + Dots(10) + " $"},
      {"F\x81llbyte", "", "F\x81llbyte" + Dots(10) + " $"},            // no word
      {"", "Start", "Start" + Dots(13) + " $"},                        // no prefix
      {"ABCDEFGHIJKLM", "Start", "ABCDEFGHIJKLMStart $"},              // 18: still laid
      {"ABCDEFGHIJKLMN", "Start", "ABCDEFGHIJKLMN" + Dots(4) + " $"},  // 19: left out
  };
  for (const Case& c : cases) {
    const std::string label = RangeLabel(c.prefix, c.word);
    EXPECT_EQ(label, c.expected) << "prefix \"" << c.prefix << "\" word \"" << c.word << "\"";
    // The fixed width keeps the address digits of all fields in one column, whatever the wording.
    EXPECT_EQ(label.size(), 20u) << "prefix \"" << c.prefix << "\"";
  }
}

TEST(RangeLabels, FillByteLabelEndsWithTheAddressDigits) {
  const std::string label = FillByteLabel();
  EXPECT_EQ(label, "F\x81llbyte" + Dots(14) + " $");
  // Two digits after 24 characters end where six digits end after 20.
  EXPECT_EQ(label.size() + 2, RangeLabel("Speicher-", "Start").size() + 6);
}

TEST(RangeLabels, LengthIsEndMinusStartPlusOne) {
  struct Case {
    int32_t start, end;
    const char* expected;
  };
  // Both ends belong to the range, so equal addresses give 1 and not 0: FFFFFF - 10 + 1 = FFFFF0.
  const Case cases[] = {
      {0, 0, "000001"},
      {0x100, 0x1FF, "000100"},
      {0x10, 0xFFFFFF, "FFFFF0"},
      {0, 0xFFFFFF, "1000000"},  // the whole address space: six digits would say 000000
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RangeLengthText(c.start, c.end), c.expected) << std::hex << c.start << ".." << c.end;
  }
}

TEST(RangeKindTable, EveryKindHasItsRowAndFieldsMatchTheHeight) {
  for (const RangeKindRow& row : RangeKinds) {
    SCOPED_TRACE(Name(row.Kind));
    // Compares addresses, not contents: the lookup must return this very row. Two rows with the
    // same kind could not both pass.
    EXPECT_EQ(&RangeKindOf(row.Kind), &row);
    ASSERT_GE(row.Fields, 1);
    ASSERT_LE(row.Fields, 3);
    // One field needs height 1, two need 3 because the length line follows them, and three need 5
    // with the blank row before the last field.
    EXPECT_EQ(row.Height, 2 * row.Fields - 1);  // field 3 sits on row 6, after a gap
    EXPECT_NE(row.Field1, RangeField::None);
    // Field2, Field3 and the second prefix must agree with the field count in both directions:
    // present when the count reaches them, absent otherwise.
    EXPECT_EQ(row.Field2 != RangeField::None, row.Fields >= 2);
    EXPECT_EQ(row.Field3 != RangeField::None, row.Fields >= 3);
    EXPECT_EQ(!row.Prefix2.empty(), row.Fields >= 3);
    EXPECT_FALSE(row.Title.empty());
    EXPECT_EQ(row.Title.front(), ' ');
    EXPECT_EQ(row.Title.back(), ' ');
  }
}

// --- The window of each kind ----------------------------------------------------------

TEST_F(RangeDialogTest, EachKindShowsItsTitleFieldsAndLengthLine) {
  struct Case {
    RangeKind kind;
    std::string title;
    int height;
    std::vector<std::string> rows;  // interior rows 1.. from column 2, "" for blank
  };
  // The length line shared by the kinds that work on memory: 1FF - 100 + 1 = 100.
  const std::string l1 = "Speicher-L\x84nge" + Dots(4) + " $000100";
  const Case cases[] = {
      {RangeKind::FileRange,
       " File-Bereich ",
       3,
       {"", "Speicher-Start" + Dots(4) + " $000100", "Speicher-Ende" + Dots(5) + " $0001FF", l1}},
      {RangeKind::FillRange,
       " Bereich f\x81llen ",
       5,
       {"", "Speicher-Start" + Dots(4) + " $000100", "Speicher-Ende" + Dots(5) + " $0001FF", l1, "",
        "F\x81llbyte" + Dots(14) + " $A5"}},
      {RangeKind::DeviceRange,
       " EPROM-Aktion ",
       5,
       {"", "EPROM-Start" + Dots(7) + " $000100", "EPROM-Ende" + Dots(8) + " $0001FF",
        "EPROM-L\x84nge" + Dots(7) + " $000100", "", "Speicher-Start" + Dots(4) + " $000040"}},
      {RangeKind::FileOffset,
       " File-Offset ",
       1,
       {"", "Speicher-Start" + Dots(4) + " $000040"}},  // the one field edits Offset
      {RangeKind::DataRange,
       " Data-Aktion ",
       5,
       {"", "Speicher-Start" + Dots(4) + " $000100", "Speicher-Ende" + Dots(5) + " $0001FF", l1, "",
        "Ziel-Start" + Dots(8) + " $000040"}},
      {RangeKind::IoRange, " IO-Adre\xE1raum ", 1, {"", "IO-Start" + Dots(10) + " $000100"}},
  };
  Run.MemoryKind = 1;  // the width chooser comes only after the end field is left
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.kind));
    shots.clear();
    const std::string before = Snapshot(Screen);
    BufferDescriptor d = Sample();
    Type("\x1B");
    EXPECT_FALSE(dialogs.RangeDialog(d, c.kind));
    // Esc is the only key, so the single shot shows the complete form as it stands before any
    // input.
    ASSERT_EQ(shots.size(), 1u);
    const std::string& s = shots[0].Cells;

    // Interior columns 10..37 from row 11 (25 rows: 25 div 2 - 1); single frame around.
    const int top = 11, bottom = top + c.height;
    EXPECT_EQ(TextIn(s, top - 1, 9, 1), "\xDA");
    EXPECT_EQ(TextIn(s, top - 1, 38, 1), "\xBF");
    EXPECT_EQ(TextIn(s, bottom + 1, 9, 1), "\xC0");
    EXPECT_EQ(TextIn(s, bottom + 1, 38, 1), "\xD9");
    // The title is centred over the 28 interior columns: " File-Offset " has 13 characters, (28 -
    // 13) / 2 = 7, so it starts at column 17.
    const int titleCol = 10 + (28 - static_cast<int>(c.title.size())) / 2;
    EXPECT_EQ(TextIn(s, top - 1, titleCol, static_cast<int>(c.title.size())), c.title);
    EXPECT_EQ(AttrIn(s, titleCol, top - 1), 0x1E);
    ASSERT_EQ(static_cast<int>(c.rows.size()), c.height + 1);
    for (int r = 0; r <= c.height; ++r) {
      // The added blank is interior column 1, and the row is compared over its full width so that
      // leftovers behind the text would fail too.
      EXPECT_EQ(TextIn(s, top + r, 10, 28), FitText(" " + c.rows[r], 28)) << "row " << r + 1;
    }
    EXPECT_EQ(AttrIn(s, 11, top + 1), 0x1E);  // window colours, yellow on blue
    // The cursor waits in the first field, after its 20-character label.
    EXPECT_EQ(shots[0].CursorRow, top + 1);
    EXPECT_EQ(shots[0].CursorCol, 10 + 1 + 20);

    // The key line: $-HEX, <─┘ and <ESC>-Exit with the key names highlighted.
    EXPECT_EQ(TextIn(s, 25, 3, 26), "    $-HEX  <\xC4\xD9  <ESC>-Exit");
    EXPECT_EQ(AttrIn(s, 7, 25), 0x74);   // $
    EXPECT_EQ(AttrIn(s, 8, 25), 0x70);   // -HEX
    EXPECT_EQ(AttrIn(s, 14, 25), 0x74);  // <─┘
    EXPECT_EQ(AttrIn(s, 19, 25), 0x74);  // <ESC>
    EXPECT_EQ(AttrIn(s, 24, 25), 0x70);  // -Exit

    EXPECT_EQ(Snapshot(Screen), before) << "window and key line leave no trace";
  }
  EXPECT_EQ(Keys.ReadsPastEnd, 0u);
}

// --- Enter and Esc --------------------------------------------------------------------

TEST_F(RangeDialogTest, EnterAtOnceKeepsTheDescriptor) {
  BufferDescriptor d = Sample();
  const std::string before = Describe(d);
  Type("\r\r");
  EXPECT_TRUE(dialogs.RangeDialog(d, RangeKind::FileRange));
  EXPECT_FALSE(Run.AbortFlag);
  EXPECT_EQ(Describe(d), before);
  EXPECT_EQ(Keys.ReadsPastEnd, 0u);
  EXPECT_EQ(Keys.Pending(), 0u);
}

TEST_F(RangeDialogTest, EnterWritesBackOnlyTheEditedFields) {
  struct Case {
    RangeKind kind;
    std::string keys;
    int32_t start, end, offset;
    uint8_t fill;
  };
  // The device and data rows type 1F0 because those kinds refuse an end above the descriptor's
  // own, here 1FF; the file and fill rows may go up to 300. Their third field edits Offset.
  // IoRange has no end field, so a start of 2F8 above the untouched end 1FF is accepted without
  // error 20.
  const Case cases[] = {
      {RangeKind::FileRange, "80\r300\r", 0x80, 0x300, 0x40, 0xA5},
      {RangeKind::FillRange, "80\r300\r00\r", 0x80, 0x300, 0x40, 0x00},
      {RangeKind::DeviceRange, "180\r1F0\r2000\r", 0x180, 0x1F0, 0x2000, 0xA5},
      {RangeKind::FileOffset, "4000\r", 0x100, 0x1FF, 0x4000, 0xA5},
      {RangeKind::DataRange, "180\r1F0\r2000\r", 0x180, 0x1F0, 0x2000, 0xA5},
      {RangeKind::IoRange, "2F8\r", 0x2F8, 0x1FF, 0x40, 0xA5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.kind));
    // Starting from the same sample on both sides means the comparison also covers the fields no
    // dialog should touch, such as name, format and cursor.
    BufferDescriptor d = Sample();
    BufferDescriptor expected = Sample();
    expected.Start = c.start;
    expected.End = c.end;
    expected.Offset = c.offset;
    expected.FillValue = c.fill;
    Type(c.keys);
    EXPECT_TRUE(dialogs.RangeDialog(d, c.kind));
    EXPECT_FALSE(Run.AbortFlag);
    EXPECT_EQ(Describe(d), Describe(expected));
    EXPECT_EQ(Keys.Pending(), 0u);
  }
  EXPECT_EQ(Keys.ReadsPastEnd, 0u);
}

TEST_F(RangeDialogTest, EscInTheLastFieldLeavesTheDescriptorUntouched) {
  // Every field but the last is changed and confirmed, the last one changed and left
  // with Esc.
  struct Case {
    RangeKind kind;
    std::string keys;
  };
  const Case cases[] = {
      {RangeKind::FileRange, "80\r300\x1B"},       {RangeKind::FillRange, "80\r300\r0\x1B"},
      {RangeKind::DeviceRange, "180\r1F0\r7\x1B"}, {RangeKind::FileOffset, "4000\x1B"},
      {RangeKind::DataRange, "180\r1F0\r7\x1B"},   {RangeKind::IoRange, "2F8\x1B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.kind));
    BufferDescriptor d = Sample();
    const std::string before = Describe(d);
    Type(c.keys);
    EXPECT_FALSE(dialogs.RangeDialog(d, c.kind));
    EXPECT_TRUE(Run.AbortFlag);
    // Fields already confirmed with Enter must not have reached the descriptor: the result is all
    // or nothing, decided by how the last field is left.
    EXPECT_EQ(Describe(d), before);
    EXPECT_EQ(Keys.Pending(), 0u);
  }
  EXPECT_EQ(Keys.ReadsPastEnd, 0u);
}

TEST_F(RangeDialogTest, EscInTheFirstFieldEndsAtOnce) {
  BufferDescriptor d = Sample();
  const std::string before = Describe(d);
  Type("123\x1B");
  Type("\r\r");  // must stay unread
  EXPECT_FALSE(dialogs.RangeDialog(d, RangeKind::DataRange));
  EXPECT_TRUE(Run.AbortFlag);
  EXPECT_EQ(Describe(d), before);
  // Esc ends the form itself and does not move on to the next field, so both Enters are still in
  // the script.
  EXPECT_EQ(Keys.Pending(), 2u);
}

// --- Start above end ------------------------------------------------------------------

TEST_F(RangeDialogTest, StartAboveEndGivesError20AndReturnsToTheStartField) {
  BufferDescriptor d = Sample();
  d.Start = 0;
  Type("200\r100\r");  // start 200, end 100
  Type("\x1B");        // closes the error box
  Type("50\r\r");      // start 50, end stays 100
  EXPECT_TRUE(dialogs.RangeDialog(d, RangeKind::FileRange));
  EXPECT_FALSE(Run.AbortFlag);
  EXPECT_EQ(d.Start, 0x50);
  EXPECT_EQ(d.End, 0x100);

  // Keys 1-4 "200\r", 5-8 "100\r", 9 Esc in the box, 10 the first key back in the form.
  ASSERT_EQ(shots.size(), 13u);
  const std::string box = TextIn(shots[8].Cells, 12, 1, 80);
  EXPECT_NE(box.find(" SpeicherStart > SpeicherEnde. Abbruch mit <ESC> "), std::string::npos);
  EXPECT_EQ(shots[8].Tones, 1u);  // the beep came before the box
  const Shot& back = shots[9];
  EXPECT_EQ(back.CursorRow, 12);  // the start field
  EXPECT_EQ(back.CursorCol, 31);
  // The rejected values stay in the form, so the user corrects 200 and does not have to type the
  // end again.
  EXPECT_EQ(TextIn(back.Cells, 12, 11, 26), "Speicher-Start" + Dots(4) + " $000200");
  EXPECT_EQ(TextIn(back.Cells, 13, 11, 26), "Speicher-Ende" + Dots(5) + " $000100");
  EXPECT_EQ(Beeps(), 1u);
  EXPECT_EQ(Keys.ReadsPastEnd, 0u);
}

TEST_F(RangeDialogTest, LengthLineFollowsTheEnteredRange) {
  BufferDescriptor d = Sample();
  Type("1000\r17FF\r");  // then the fill-byte field waits
  Type("\x1B");
  EXPECT_FALSE(dialogs.RangeDialog(d, RangeKind::FillRange));
  ASSERT_FALSE(shots.empty());
  // The last key, Esc, was read in the fill-byte field, so the last shot shows the length line
  // after the end field was confirmed: 17FF - 1000 + 1 = 800.
  const Shot& atFill = shots.back();
  EXPECT_EQ(TextIn(atFill.Cells, 14, 11, 26), "Speicher-L\x84nge" + Dots(4) + " $000800");
  EXPECT_EQ(atFill.CursorRow, 16);
  EXPECT_EQ(atFill.CursorCol, 10 + 1 + 24);  // after the 24-character fill-byte label
}

// --- Limits of the device and data ranges ---------------------------------------------

TEST_F(RangeDialogTest, DeviceAndDataRangesKeepStartAndEndAtOrBelowTheEnd) {
  // Data ending at 1FFF. The end 2000 beeps and the field stays open; start 1500 over
  // end 1000 is error 20, and from then on 1000, the end accepted last, is the limit.
  for (RangeKind kind : {RangeKind::DataRange, RangeKind::DeviceRange}) {
    SCOPED_TRACE(Name(kind));
    // Both kinds run the same script and each must beep four times, so the count starts again for
    // each.
    Speaker.Tones.clear();
    BufferDescriptor d = Sample();
    d.Start = 0;
    d.End = 0x1FFF;
    d.Offset = 0;
    Type("1500\r");  // accepted
    Type("2000\r");  // refused: beep, the end field again
    Type("1000\r");  // accepted, but below the start: error 20
    Type("\x1B");    // closes the error box
    // This Enter confirms the proposed 1500 unchanged; it passed earlier only because the limit
    // was still 1FFF.
    Type("\r");      // start 1500 is now above the limit 1000: refused
    Type("0800\r");  // accepted
    Type("1001\r");  // refused; the field offers 1001 again
    Type("1000\r");  // accepted
    Type("3000\r");  // the third field has no limit
    EXPECT_TRUE(dialogs.RangeDialog(d, kind));
    EXPECT_EQ(d.Start, 0x800);
    EXPECT_EQ(d.End, 0x1000);
    EXPECT_EQ(d.Offset, 0x3000);
    EXPECT_EQ(Beeps(), 4u);  // 2000, error 20, 1500, 1001
    EXPECT_EQ(Keys.Pending(), 0u);
  }
  EXPECT_EQ(Keys.ReadsPastEnd, 0u);
}

TEST_F(RangeDialogTest, OtherKindsTakeAnEndAboveTheOldOne) {
  BufferDescriptor d = Sample();
  // The first Enter keeps start 100; the end 2000 lies far above the sample's 1FF, which the
  // device and data kinds would refuse.
  Type("\r2000\r");
  EXPECT_TRUE(dialogs.RangeDialog(d, RangeKind::FileRange));
  EXPECT_EQ(d.End, 0x2000);
  EXPECT_EQ(Beeps(), 0u);
}

TEST_F(RangeDialogTest, StartAboveTheEndBeepsWhenShownAndCannotBeConfirmed) {
  BufferDescriptor d = Sample();
  d.Start = 0x3000;
  d.End = 0x1FFF;
  Type("\r");  // 3000 refused
  // Start 0 is valid and confirmed by the first Enter; the other two confirm the end and the
  // target field.
  Type("0\r\r\r");
  EXPECT_TRUE(dialogs.RangeDialog(d, RangeKind::DataRange));
  ASSERT_FALSE(shots.empty());
  EXPECT_EQ(shots[0].Tones, 1u);  // the display pass already beeped
  EXPECT_EQ(d.Start, 0);
  EXPECT_EQ(d.End, 0x1FFF);
  // One beep when the form was drawn and one for the refused Enter.
  EXPECT_EQ(Beeps(), 2u);
  EXPECT_EQ(Keys.Pending(), 0u);
}

// --- Addresses are 24 bits ------------------------------------------------------------

TEST_F(RangeDialogTest, ConfirmedAddressesAreCutTo24Bits) {
  BufferDescriptor d = Sample();
  // The descriptor holds 32-bit values, and only the low 24 bits survive: 01000010 becomes 10 and
  // 7F123456 becomes 123456. The first shot shows that the start is already cut when displayed.
  d.Start = 0x01000010;
  d.End = 0x7F123456;
  Type("\r\r");
  EXPECT_TRUE(dialogs.RangeDialog(d, RangeKind::FileRange));
  EXPECT_EQ(d.Start, 0x10);
  EXPECT_EQ(d.End, 0x123456);
  ASSERT_FALSE(shots.empty());
  EXPECT_EQ(TextIn(shots[0].Cells, 12, 31, 6), "000010");
}

TEST_F(RangeDialogTest, AnAddressWithABlankBetweenDigitsBecomesZero) {
  BufferDescriptor d = Sample();
  Type("12");
  // The arrow steps over one cell without typing, which leaves the blank between 12 and 3.
  PressKeys({Ext(ScRight)});
  Type("3\r");  // the field holds "12 3"
  EXPECT_TRUE(dialogs.RangeDialog(d, RangeKind::FileOffset));
  // The old offset 40 is overwritten: unreadable input counts as 0 and does not keep the earlier
  // value.
  EXPECT_EQ(d.Offset, 0);
}

TEST_F(RangeDialogTest, FillByteFieldProposesTheDescriptorsFillValue) {
  BufferDescriptor d = Sample();
  d.FillValue = 0xFF;
  Type("\r\r");
  Type("\r");
  EXPECT_TRUE(dialogs.RangeDialog(d, RangeKind::FillRange));
  EXPECT_EQ(d.FillValue, 0xFF);
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(TextIn(shots[2].Cells, 16, 11, 26), FillByteLabel() + "FF");
}

// --- Moving between fields ------------------------------------------------------------

TEST_F(RangeDialogTest, VerticalKeysJumpToTheFirstOrLastField) {
  // With this set, the up and down keys end a field as Enter does, and the dialog then chooses the
  // next field from the key.
  In.VerticalKeysEnd = true;
  BufferDescriptor d = Sample();
  d.Start = 0;
  d.End = 0x1FFF;
  d.Offset = 0;
  PressKeys({Ext(ScDown)});  // from the start field straight to the target field
  Type("10");
  PressKeys({Ext(ScUp)});  // the target takes 10, back to the start field
  // Each of the three fields gets its Enter in turn; the target keeps the 10 it took when it was
  // left upwards.
  Type("20\r\r\r");
  EXPECT_TRUE(dialogs.RangeDialog(d, RangeKind::DataRange));
  EXPECT_EQ(d.Start, 0x20);
  EXPECT_EQ(d.End, 0x1FFF);
  EXPECT_EQ(d.Offset, 0x10);
  EXPECT_EQ(Keys.Pending(), 0u);
  EXPECT_EQ(Keys.ReadsPastEnd, 0u);
}

TEST_F(RangeDialogTest, AFunctionKeyConfirmsTheGotoField) {
  // Lets a function key end the field. The offset form has one field, so ending it confirms the
  // whole dialog.
  In.FunctionKeysEnd = true;
  BufferDescriptor d = Sample();
  Type("1234");
  PressKeys({Ext(ScF2)});
  EXPECT_TRUE(dialogs.RangeDialog(d, RangeKind::FileOffset));
  EXPECT_FALSE(Run.AbortFlag);
  EXPECT_EQ(d.Offset, 0x1234);
}

// --- The data width -------------------------------------------------------------------

TEST_F(RangeDialogTest, ChooseWidthOpensOnTheGivenWidth) {
  struct Case {
    uint8_t w;
    std::vector<BiosKey> keys;
    uint8_t expected;
  };
  const BiosKey enter = Ch('\r'), esc = Ch(27);
  // A result of 0 means no width was chosen, either because Esc was pressed or because the given
  // width was not 1 to 3.
  const Case cases[] = {
      {1, {enter}, 1}, {1, {Ext(ScDown), enter}, 2},
      {3, {enter}, 3}, {3, {Ext(ScDown), enter}, 1},  // wraps
      {2, {esc}, 0},   {0, {}, 0},                    // not a width: no chooser, no key read
      {4, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.w));
    shots.clear();
    const std::string before = Snapshot(Screen);
    // The counter runs on through all cases, so only the difference shows how many keys this call
    // took.
    const unsigned read = Keys.KeysRead;
    PressKeys(c.keys);
    EXPECT_EQ(dialogs.ChooseWidth(c.w), c.expected);
    EXPECT_EQ(Keys.KeysRead - read, c.keys.size());
    EXPECT_EQ(Snapshot(Screen), before);
    if (c.keys.empty()) continue;
    ASSERT_FALSE(shots.empty());
    const std::string& s = shots[0].Cells;
    // Interior 40..50, rows 14..16, framed, titled " Breite "; the highlight on row w.
    EXPECT_NE(TextIn(s, 13, 39, 13).find(" Breite "), std::string::npos);
    EXPECT_EQ(TextIn(s, 14, 40, 11), " BYTE      ");
    EXPECT_EQ(TextIn(s, 15, 40, 11), " WORD odd  ");
    EXPECT_EQ(TextIn(s, 16, 40, 11), " WORD even ");
    for (int row = 1; row <= 3; ++row) {
      // Comparing the two conditions checks both directions at once: row w is highlighted and the
      // other two are not.
      EXPECT_EQ(AttrIn(s, 40, 13 + row) == 0x4F, row == c.w) << "row " << row;
    }
  }
  EXPECT_EQ(Keys.ReadsPastEnd, 0u);
}

TEST_F(RangeDialogTest, EpromActionAsksTheWidthAfterTheEndField) {
  Run.MemoryKind = 1;
  // The chooser opens on the current width, so one step down from 1 and Enter gives 2.
  Run.DataWidth = 1;
  BufferDescriptor d = Sample();
  Type("\r\r");
  PressKeys({Ext(ScDown), Ch('\r')});  // WORD odd
  Type("\r");
  EXPECT_TRUE(dialogs.RangeDialog(d, RangeKind::DeviceRange));
  EXPECT_EQ(Run.DataWidth, 2);
  // The chooser stood beside the dialog while the dialog's values were kept.
  ASSERT_EQ(shots.size(), 5u);
  EXPECT_EQ(TextIn(shots[2].Cells, 14, 40, 11), " BYTE      ");
  EXPECT_EQ(TextIn(shots[2].Cells, 13, 11, 26), "EPROM-Ende" + Dots(8) + " $0001FF");
  // Back in the dialog: the length line is drawn and the cursor is in the third field.
  EXPECT_EQ(TextIn(shots[4].Cells, 14, 11, 26), "EPROM-L\x84nge" + Dots(7) + " $000100");
  EXPECT_EQ(TextIn(shots[4].Cells, 14, 40, 11), std::string(11, ' ')) << "chooser gone";
  EXPECT_EQ(shots[4].CursorRow, 16);
  EXPECT_EQ(Keys.ReadsPastEnd, 0u);
}

TEST_F(RangeDialogTest, EscInTheWidthChooserEndsTheEpromAction) {
  Run.MemoryKind = 1;
  Run.DataWidth = 3;
  BufferDescriptor d = Sample();
  const std::string before = Describe(d);
  // Start is changed to 180 first, so the unchanged descriptor below shows that Esc in the chooser
  // also drops fields confirmed before it.
  Type("180\r\r");
  Type("\x1B");
  EXPECT_FALSE(dialogs.RangeDialog(d, RangeKind::DeviceRange));
  EXPECT_TRUE(Run.AbortFlag);
  EXPECT_EQ(Describe(d), before);
  EXPECT_EQ(Run.DataWidth, 3);
  EXPECT_EQ(Keys.Pending(), 0u);
}

TEST_F(RangeDialogTest, AWidthChosenStaysWhenTheLastFieldIsLeftWithEsc) {
  Run.MemoryKind = 1;
  Run.DataWidth = 1;
  BufferDescriptor d = Sample();
  const std::string before = Describe(d);
  Type("\r\r");
  // Up from the first entry wraps to the third.
  PressKeys({Ext(ScUp), Ch('\r')});  // WORD even
  Type("\x1B");
  EXPECT_FALSE(dialogs.RangeDialog(d, RangeKind::DeviceRange));
  // The width is stored as soon as the chooser is confirmed and is not taken back, unlike the
  // descriptor, which stays as it was.
  EXPECT_EQ(Run.DataWidth, 3);
  EXPECT_EQ(Describe(d), before);
}

TEST_F(RangeDialogTest, OnlyEpromActionsOnEpromsAskTheWidth) {
  struct Case {
    RangeKind kind;
    uint8_t memoryKind;
  };
  const Case cases[] = {
      {RangeKind::DeviceRange, 2},  // EEPROM
      {RangeKind::DeviceRange, 3},  // controller
      {RangeKind::DataRange, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.kind));
    Run.MemoryKind = c.memoryKind;
    Run.DataWidth = 2;
    BufferDescriptor d = Sample();
    // One Enter for each of the three fields. Had the chooser opened, it would have taken the
    // third one and left width 2 in place; the last field would then have read past the end of the
    // script, which the check after the loop catches.
    Type("\r\r\r");
    EXPECT_TRUE(dialogs.RangeDialog(d, c.kind));
    EXPECT_EQ(Run.DataWidth, 2);
    EXPECT_EQ(Keys.Pending(), 0u);
  }
  EXPECT_EQ(Keys.ReadsPastEnd, 0u);
}

}  // namespace
}  // namespace viradav
