/*
 * Checks the field editor on its state alone, with no screen or keyboard behind it. A table row
 * holds options, a start text, keys and the expected outcome. RunCase starts an edit from the row
 * and passes the keys one by one to LineEditKey, which changes the state in place and returns
 * effects; RunCase adds these up and compares the whole state at the end. Rows share nothing, so
 * they can be added or moved freely, but a key that finishes the edit has to be the last one in
 * its row.
 */
#include "tui/line_editor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tui/key_codes.h"

namespace viradav {

// Lets a failed EXPECT_EQ print the state in readable form. It stands in viradav and not in the
// unnamed namespace below, because googletest finds it through the namespace of the argument's
// type. Starting is left out: RunCase copies it from the tested state, so it can't cause a
// mismatch there.
std::ostream& operator<<(std::ostream& os, const LineEditorState& s) {
  os << "{\"" << s.Text << "\" at " << s.Cursor << (s.InsertMode ? " ins" : " ovr");
  if (s.FirstKeyClears) os << " clears";
  if (s.Done) os << " done";
  if (s.Aborted) os << " aborted";
  if (s.Changed) os << " changed";
  if (s.FunctionKey) os << " fkey";
  if (s.VerticalKey) os << " vkey";
  return os << "}";
}

namespace {

// Outcome flags of a finished or running edit, for the table.
enum Flag : unsigned {
  // Each flag is a bit of its own, so a row joins them with |. A row with 0 expects a running,
  // unchanged edit in insert mode whose first-key clearing is over.
  Done = 1,
  Aborted = 2,
  Changed = 4,
  FunctionKey = 8,
  VerticalKey = 16,
  Clears = 32,     // FirstKeyClears still on
  Overwrite = 64,  // InsertMode off
};

// Rows fill these members by position, so a new member belongs at the end with a default, as
// Toggles has, or all the tables must change.
struct Case {
  const char* Name;
  LineEditorOptions Options;
  std::string Text;
  bool Insert;
  std::vector<uint8_t> Keys;
  // After the last key:
  std::string Text2;
  // Counts from 1. Width + 1 is the place past the last position, so 4 is the largest value for a
  // field of three.
  int Cursor;
  unsigned Flags;
  // This and the next two are sums over all keys of the row, not the effect of the last key: two
  // accepted characters give 2 redraws.
  int Beeps;
  int Redraws;
  int Toggles = 0;
};

// The members are set by position and exitAtEnd is the fifth. Swapping the bool members of
// LineEditorOptions would still compile and give these rows other options.
LineEditorOptions Hex(int width, bool exitAtEnd = false) {
  return {FieldKind::Hex, width, false, false, exitAtEnd};
}
// Options not named here keep their defaults. The rows where vertical and function keys only beep
// rely on those defaults being off.
LineEditorOptions Text(int width) { return {FieldKind::Text, width}; }

using namespace InputKey;

// The true passed to StartLineEdit turns FirstKeyClears on, so each row starts with a field that
// its first accepted character would replace.
void RunCase(const Case& c) {
  SCOPED_TRACE(c.Name);
  LineEditorState s = StartLineEdit(c.Text, c.Options, c.Insert, true);
  int beeps = 0, redraws = 0, toggles = 0;
  for (size_t i = 0; i < c.Keys.size(); ++i) {
    // The assertion leaves RunCase only, so the remaining rows of the table still run.
    ASSERT_FALSE(s.Finished()) << "finished before key " << i + 1;
    const LineEditorEffects e = LineEditKey(s, c.Options, c.Keys[i]);
    beeps += e.Beep;
    redraws += e.RedrawChanged;
    toggles += e.InsertToggled;
    // The text stays filled up with blanks to the field width after each key. That is why Text2 is
    // written with its trailing blanks, such as "7 " for a field of two.
    EXPECT_EQ(s.Text.size(), static_cast<size_t>(c.Options.Width)) << "after key " << i + 1;
  }
  LineEditorState expected;
  expected.Text = c.Text2;
  // Copied so that the comparison below doesn't depend on it; the StartLineEdit test checks
  // Starting itself.
  expected.Starting = s.Starting;
  expected.Cursor = c.Cursor;
  // The flag is the opposite of the member: a row that doesn't name Overwrite expects insert mode.
  expected.InsertMode = !(c.Flags & Overwrite);
  expected.FirstKeyClears = c.Flags & Clears;
  expected.Done = c.Flags & Done;
  expected.Aborted = c.Flags & Aborted;
  expected.Changed = c.Flags & Changed;
  expected.FunctionKey = c.Flags & FunctionKey;
  expected.VerticalKey = c.Flags & VerticalKey;
  EXPECT_EQ(s, expected);
  EXPECT_EQ(beeps, c.Beeps);
  EXPECT_EQ(redraws, c.Redraws);
  EXPECT_EQ(toggles, c.Toggles);
}

TEST(LineEditKey, CharactersReplaceInsertAndOverwrite) {
  // Insert mode needs a blank at the end to push into: "abc" in five positions takes an x at 2 and
  // becomes "axbc ", while "abc" in three refuses it with a beep and keeps the cursor. Overwrite
  // has no such limit, but its cursor stops on the last position: after End on "ab" in three, x
  // gives "abx" and y then replaces the x. A refused character changes neither text nor cursor.
  const Case cases[] = {
      {"the first digit replaces the whole byte",
       Hex(2),
       "3F",
       true,
       {'7', Enter},
       "7 ",
       2,
       Done | Changed,
       0,
       1},
      {"Right first keeps the text: overwrite gives 37",
       Hex(2),
       "3F",
       false,
       {Right, '7'},
       "37",
       2,
       Changed | Overwrite,
       0,
       1},
      {"hex digits are upper-cased",
       Hex(6),
       "000000",
       true,
       {'a', 'b'},
       "AB    ",
       3,
       Changed,
       0,
       2},
      {"a full field refuses in insert mode",
       Text(3),
       "abc",
       true,
       {Right, 'x'},
       "abc",
       2,
       0,
       1,
       0},
      {"insert pushes the tail right",
       Text(5),
       "abc",
       true,
       {Right, 'x'},
       "axbc ",
       3,
       Changed,
       0,
       1},
      {"overwrite stops at the last position",
       Text(3),
       "ab",
       false,
       {End, 'x', 'y'},
       "aby",
       3,
       Changed | Overwrite,
       0,
       2},
      {"past the end a character beeps",
       Text(3),
       "ab",
       true,
       {End, Right, Right, 'x'},
       "ab ",
       4,
       0,
       1,
       0},
      {"a character outside the class beeps",
       Text(4),
       "ab",
       true,
       {'@', '_', '~'},
       "ab  ",
       1,
       0,
       3,
       0},
      {"a file name takes _ and ~",
       {FieldKind::FileName, 8},
       "",
       true,
       {'a', '_', '~'},
       "a_~     ",
       4,
       Changed,
       0,
       3},
      {"umlauts are text", Text(3), "", true, {0x84, 0x94}, "\x84\x94 ", 3, Changed, 0, 2},
  };
  for (const Case& c : cases) RunCase(c);
}

TEST(LineEditKey, FirstKeyClearsUntilAnEditingKey) {
  // The two field kinds differ on a refused key. In the hex field G beeps and clearing stays on,
  // so 5 still wipes "3F" to "5 ". In the text field @ beeps and ends clearing, so x is inserted
  // before "abc". The row without keys shows the state as StartLineEdit leaves it.
  const Case cases[] = {
      {"a refused key leaves a hex field clearing",
       Hex(2),
       "3F",
       true,
       {'G', '5'},
       "5 ",
       2,
       Changed,
       1,
       1},
      {"a refused key ends clearing in a text field",
       Text(5),
       "abc",
       true,
       {'@', 'x'},
       "xabc ",
       2,
       Changed,
       1,
       1},
      {"an extended key without a code (F11) is nothing, but ends clearing",
       Hex(2),
       "3F",
       false,
       {None, '5'},
       "5F",
       2,
       Changed | Overwrite,
       0,
       1},
      {"Home ends clearing", Text(4), "ab", true, {Home}, "ab  ", 1, 0, 0, 0},
      {"no key yet: still clearing", Text(4), "ab", true, {}, "ab  ", 1, Clears, 0, 0},
  };
  for (const Case& c : cases) RunCase(c);
}

TEST(LineEditKey, CursorAndWordMoves) {
  // Exactly 14 characters long, so it fills its field and can serve as both start text and
  // expected text without padding.
  const std::string words = "one two  three";  // words start at 1, 5 and 10
  // End alternates: on "abc" in three it goes to 4, and from there to 3. Left from 4 lands on 2.
  // In the Ctrl-Left row the two Ends therefore give 15 and 14, and the four moves give 10, 5, 1
  // and 1 again.
  const Case cases[] = {
      {"End goes after the text", Text(6), "ab", true, {End}, "ab    ", 3, 0, 0, 0},
      {"End from past the end goes to the last position",
       Text(3),
       "abc",
       true,
       {End, End},
       "abc",
       3,
       0,
       0,
       0},
      {"Left from the end goes to width - 1", Text(3), "abc", true, {End, Left}, "abc", 2, 0, 0, 0},
      {"Left on the first position stays", Text(3), "abc", true, {Left}, "abc", 1, 0, 0, 0},
      {"Right stops one past the last position",
       Text(2),
       "ab",
       true,
       {Right, Right, Right},
       "ab",
       3,
       0,
       0,
       0},
      {"Ctrl-Right to each word start, then after the text",
       Text(14),
       words,
       true,
       {CtrlRight, CtrlRight, CtrlRight},
       words,
       15,
       0,
       0,
       0},
      {"Ctrl-Left back to each word start",
       Text(14),
       words,
       true,
       {End, End, CtrlLeft, CtrlLeft, CtrlLeft, CtrlLeft},
       words,
       1,
       0,
       0,
       0},
      {"Ctrl-Left over the empty tail",
       Text(10),
       "ab cd",
       true,
       {End, Right, Right, CtrlLeft},
       "ab cd     ",
       4,
       0,
       0,
       0},
      {"hex fields have no word moves",
       Hex(6),
       "12 456",
       true,
       {CtrlRight, CtrlRight},
       "12 456",
       1,
       0,
       0,
       0},
  };
  for (const Case& c : cases) RunCase(c);
}

TEST(LineEditKey, DeletingClearingAndRestoring) {
  // Ctrl-R and Esc both bring Starting back and drop Changed, but Ctrl-R also returns the cursor
  // to 1 and counts as a redraw, while Esc leaves the cursor at 3 and reports no redraw of its
  // own. Deleting where there is nothing to delete is silent: no beep, no redraw.
  const Case cases[] = {
      {"Del at the cursor", Text(3), "abc", true, {Right, Del}, "ac ", 2, Changed, 0, 1},
      {"Del past the end does nothing",
       Text(2),
       "ab",
       true,
       {End, End, Right, Del},
       "ab",
       3,
       0,
       0,
       0},
      {"Backspace before the cursor",
       Text(3),
       "abc",
       true,
       {Right, Backspace},
       "bc ",
       1,
       Changed,
       0,
       1},
      {"Backspace on the first position does nothing",
       Text(3),
       "abc",
       true,
       {Backspace},
       "abc",
       1,
       0,
       0,
       0},
      {"Ctrl-Y blanks the field", Text(3), "abc", true, {Right, CtrlY}, "   ", 1, Changed, 0, 1},
      {"Ctrl-T deletes to the end",
       Text(4),
       "abcd",
       true,
       {Right, Right, CtrlT},
       "ab  ",
       3,
       Changed,
       0,
       1},
      {"Ctrl-R brings the start back and is no change",
       Text(3),
       "abc",
       true,
       {Home, 'x', CtrlR},
       "abc",
       1,
       0,
       1,
       1},
      {"Ctrl-R after a real change", Text(4), "abc", true, {Right, 'x', CtrlR}, "abc ", 1, 0, 0, 2},
      {"Esc brings the start back",
       Text(4),
       "abc",
       true,
       {Right, 'x', Esc},
       "abc ",
       3,
       Aborted,
       0,
       1},
      {"Ins switches to overwrite (and ends clearing)",
       Text(3),
       "abc",
       true,
       {Ins, 'x'},
       "xbc",
       2,
       Changed | Overwrite,
       0,
       1,
       1},
  };
  for (const Case& c : cases) RunCase(c);
}

TEST(LineEditKey, KeysThatEndTheField) {
  // The two option sets differ from the plain field in one switch each, so a row shows the effect
  // of that switch alone.
  LineEditorOptions vertical = Text(3);
  vertical.VerticalKeysEnd = true;
  LineEditorOptions function = Text(3);
  function.FunctionKeysEnd = true;
  // With ExitAtEnd a cursor or function key gives Done, not FunctionKey, and leaves FirstKeyClears
  // on. For typed digits the edit ends once the cursor passes the field: 1 and 2 in a field of two
  // leave it at 3.
  const Case cases[] = {
      {"vertical keys beep unless they end",
       Text(3),
       "abc",
       true,
       {Up, Down, PgUp, PgDn},
       "abc",
       1,
       0,
       4,
       0},
      {"Down ends with VerticalKeysEnd",
       vertical,
       "abc",
       true,
       {Down},
       "abc",
       1,
       VerticalKey,
       0,
       0},
      {"PgUp ends with VerticalKeysEnd",
       vertical,
       "abc",
       true,
       {PgUp},
       "abc",
       1,
       VerticalKey,
       0,
       0},
      {"function keys beep unless they end",
       Text(3),
       "abc",
       true,
       {F1, F(5), F10},
       "abc",
       1,
       0,
       3,
       0},
      {"F9 ends with FunctionKeysEnd", function, "abc", true, {F(9)}, "abc", 1, FunctionKey, 0, 0},
      {"ExitAtEnd: the second digit of a byte ends it",
       Hex(2, true),
       "3F",
       true,
       {'1', '2'},
       "12",
       3,
       Done | Changed,
       0,
       2},
      {"ExitAtEnd: a cursor key ends it unchanged",
       Hex(2, true),
       "3F",
       true,
       {Right},
       "3F",
       1,
       Done | Clears,
       0,
       0},
      {"ExitAtEnd: a function key ends it too",
       Hex(2, true),
       "3F",
       true,
       {F(8)},
       "3F",
       1,
       Done | Clears,
       0,
       0},
      {"ExitAtEnd: Enter and Esc as ever", Hex(2, true), "3F", true, {Esc}, "3F", 1, Aborted, 0, 0},
  };
  for (const Case& c : cases) RunCase(c);
}

TEST(StartLineEdit, PadsOrCutsToTheWidth) {
  const LineEditorState s = StartLineEdit("abcdef", Text(4), false, true);
  EXPECT_EQ(s.Text, "abcd");
  // Starting holds the text after cutting, so Ctrl-R and Esc bring back "abcd" and not the six
  // characters passed in.
  EXPECT_EQ(s.Starting, "abcd");
  EXPECT_EQ(s.Cursor, 1);
  EXPECT_FALSE(s.InsertMode);
  EXPECT_TRUE(s.FirstKeyClears);
  EXPECT_FALSE(s.Finished());
  EXPECT_EQ(StartLineEdit("ab", Text(4), true, false).Text, "ab  ");
}

}  // namespace
}  // namespace viradav
