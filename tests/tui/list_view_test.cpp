/*
 * Checks the scrolling list as plain numbers: how many lines and rows there are, which line is
 * selected and which lines the page shows. StartListView sets up that state, and ListViewKey then
 * changes it key by key and returns whether the list has ended and what has to be redrawn. Lines
 * count from 1 in the state, while the initial line passed in counts from 0. The key table checks
 * state and result after each key, since a right final state could hide a wrong redraw on the way.
 */
#include "tui/list_view.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "tui/key_codes.h"

namespace viradav {

// Prints the members in the order the expected values are written in, so a failure can be held
// against its table row directly.
std::ostream& operator<<(std::ostream& os, const ListViewState& v) {
  return os << "{n " << v.Count << ", r " << v.Rows << ", s " << v.Selected << ", f " << v.First
            << ", l " << v.Last << "}";
}
std::ostream& operator<<(std::ostream& os, const ListStep& s) {
  // Indexed by the enum's value, so the names must stay in the order of the enumerators; the same
  // holds for the redraw names.
  const char* ends[] = {"Running", "Chosen", "Cancelled"};
  const char* redraws[] = {"None", "ScrollDown", "ScrollUp", "All"};
  return os << ends[static_cast<int>(s.End)] << "/" << redraws[static_cast<int>(s.Redraw)];
}

namespace {

// The empty braces rely on the member defaults meaning a running list with nothing to redraw. Rows
// expect it also when the selection moves within the page.
constexpr ListStep Stay{};
// The name gives the way the lines move, not the key: Up past the top edge scrolls the page down,
// and Down past the bottom edge gives UpOne.
constexpr ListStep DownOne{ListEnd::Running, ListRedraw::ScrollDown};
constexpr ListStep UpOne{ListEnd::Running, ListRedraw::ScrollUp};
constexpr ListStep Redraw{ListEnd::Running, ListRedraw::All};

// The row count follows the line count up to 15, so a short list gets a short window; an empty one
// still gets 3 rows.
TEST(ListViewRows, FifteenAtMostThreeWhenEmpty) {
  EXPECT_EQ(ListViewRows(0), 3);
  EXPECT_EQ(ListViewRows(1), 1);
  EXPECT_EQ(ListViewRows(15), 15);
  EXPECT_EQ(ListViewRows(127), 15);
}

TEST(StartListView, SelectsTheInitialLineOnAPageThatShowsIt) {
  struct Case {
    const char* Name;
    long Count;
    size_t Initial;
    ListViewState Expected;
  };
  const Case cases[] = {
      {"first line", 20, 0, {20, 15, 1, 1, 15}},
      {"last line of the first page", 20, 14, {20, 15, 15, 1, 15}},
      {"below the first page: the page ends with it", 20, 17, {20, 15, 18, 4, 18}},
      {"beyond the list: the first line", 5, 9, {5, 5, 1, 1, 5}},
      {"a short list", 3, 2, {3, 3, 3, 1, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartListView(c.Count, c.Initial), c.Expected) << c.Name;
  }
}

// Each case starts a list and feeds it keys; every key is checked for the state it
// leaves and what it asks to be redrawn.
TEST(ListViewKey, KeysMoveTheSelectionAndThePage) {
  // One key and what it must leave behind. The steps of a case build on each other, so each starts
  // from the state the step before has left.
  struct Step {
    uint8_t Key;
    long Selected, First, Last;
    ListStep Result;
  };
  struct Case {
    const char* Name;
    long Count;
    size_t Initial;
    std::vector<Step> Steps;
  };
  using K = uint8_t;
  const Case cases[] = {
      {"End shows the last page, PgUp goes back to the first line",
       20,
       0,
       {{InputKey::End, 20, 6, 20, Redraw}, {InputKey::PgUp, 1, 1, 15, Redraw}}},
      {"Up on the first line and Down on the last do nothing",
       20,
       0,
       {{InputKey::Up, 1, 1, 15, Stay},
        {InputKey::End, 20, 6, 20, Redraw},
        {InputKey::Down, 20, 6, 20, Stay},
        {InputKey::End, 20, 6, 20, Stay},
        {InputKey::PgDn, 20, 6, 20, Stay}}},
      {"Down past the bottom edge scrolls one line, Up past the top edge back",
       20,
       14,
       {{InputKey::Down, 16, 2, 16, UpOne},
        {InputKey::Up, 15, 2, 16, Stay},
        {InputKey::Home, 1, 1, 15, Redraw},
        {InputKey::Home, 1, 1, 15, Stay}}},
      {"Up at the top edge of a scrolled page",
       20,
       17,
       {{InputKey::Up, 17, 4, 18, Stay},
        {InputKey::Up, 16, 4, 18, Stay},
        {InputKey::Up, 15, 4, 18, Stay},
        {InputKey::Up, 14, 4, 18, Stay},
        {InputKey::Up, 13, 4, 18, Stay},
        {InputKey::Up, 12, 4, 18, Stay},
        {InputKey::Up, 11, 4, 18, Stay},
        {InputKey::Up, 10, 4, 18, Stay},
        {InputKey::Up, 9, 4, 18, Stay},
        {InputKey::Up, 8, 4, 18, Stay},
        {InputKey::Up, 7, 4, 18, Stay},
        {InputKey::Up, 6, 4, 18, Stay},
        {InputKey::Up, 5, 4, 18, Stay},
        {InputKey::Up, 4, 4, 18, Stay},
        {InputKey::Up, 3, 3, 17, DownOne}}},
      {"PgDn by pages, the last one ends on the last line",
       40,
       0,
       {{InputKey::PgDn, 16, 16, 30, Redraw},
        {InputKey::PgDn, 40, 26, 40, Redraw},
        {InputKey::PgUp, 25, 11, 25, Redraw},
        {InputKey::PgUp, 1, 1, 15, Redraw},  // from the second page: the first line
        {InputKey::PgUp, 1, 1, 15, Stay}}},
      {"a list that fits: End moves without a redraw",
       5,
       0,
       {{InputKey::End, 5, 1, 5, Stay},
        {InputKey::PgUp, 1, 1, 5, Redraw},
        {InputKey::PgDn, 5, 1, 5, Redraw},
        {InputKey::Home, 1, 1, 5, Redraw}}},
      {"other keys are ignored",
       20,
       3,
       {{K{'x'}, 4, 1, 15, Stay},
        {InputKey::Tab, 4, 1, 15, Stay},
        {InputKey::F1, 4, 1, 15, Stay},
        {InputKey::Left, 4, 1, 15, Stay},
        {InputKey::None, 4, 1, 15, Stay}}},
      {"Enter chooses the selected line", 20, 3, {{InputKey::Enter, 4, 1, 15, {ListEnd::Chosen}}}},
      {"Esc chooses nothing", 20, 3, {{InputKey::Esc, 4, 1, 15, {ListEnd::Cancelled}}}},
      {"a one-line list", 1, 0, {{InputKey::Down, 1, 1, 1, Stay}, {InputKey::PgDn, 1, 1, 1, Stay}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ListViewState v = StartListView(c.Count, c.Initial);
    for (size_t i = 0; i < c.Steps.size(); ++i) {
      const Step& s = c.Steps[i];
      const ListStep result = ListViewKey(v, s.Key);
      // Count and Rows are taken from the case again, so the comparison also proves that no key
      // has changed them.
      const ListViewState expected{c.Count, ListViewRows(c.Count), s.Selected, s.First, s.Last};
      // The key is cast to int because a uint8_t would be printed as a character.
      EXPECT_EQ(v, expected) << "key " << i + 1 << " (" << int(s.Key) << ")";
      EXPECT_EQ(result, s.Result) << "key " << i + 1 << " (" << int(s.Key) << ")";
    }
  }
}

TEST(ListScrollMarks, ArrowsSayWhereMoreLinesAre) {
  // The result has four characters in all three cases. The second shows lines hidden above (First
  // greater than 1), the third lines hidden below (Last less than Count), and a blank stands where
  // there are none.
  EXPECT_EQ(ListScrollMarks({20, 15, 1, 1, 15}), "  \x19 ");
  EXPECT_EQ(ListScrollMarks({20, 15, 10, 3, 17}), " \x18\x19 ");
  EXPECT_EQ(ListScrollMarks({20, 15, 20, 6, 20}), " \x18  ");
}

}  // namespace
}  // namespace viradav
