// The list view: a scrollable list of text lines in a framed window in the middle of
// the screen, from which the user picks one line with the cursor keys and Enter. The
// lines come from the caller (the disk files of the file-name dialog, the device types
// of the target selection); the view knows nothing of what they stand for.
//
// The key handling is a state machine of its own (ListViewState, ListViewKey): a key
// in, the new position and what to redraw out, with no screen behind it. ListView::Run
// draws what the machine says.
//
// Owns its two windows only while Run runs. Never shows a message except error 3 in
// RoomForList. Screen positions are columns and rows of the 80 x 25 screen, from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace viradav {

class Dos;
class Input;
class Messages;
class Video;
class Windows;

// Where the list stands, counted from 1 as the user sees the lines: Count lines in all,
// Rows of them visible, line Selected highlighted, lines First to Last in the window.
struct ListViewState {
  long Count = 0;
  long Rows = 0;
  long Selected = 1;
  long First = 1;
  long Last = 1;
  friend bool operator==(const ListViewState&, const ListViewState&) = default;
};

// What a key asks of the screen: nothing; the window's lines moved down one row and
// the first row drawn anew (ScrollDown) or moved up one with the last row drawn anew
// (ScrollUp); every row drawn anew (All).
enum class ListRedraw : uint8_t { None, ScrollDown, ScrollUp, All };

// How a key leaves the list: still running, a line chosen (Enter), nothing chosen (Esc).
enum class ListEnd : uint8_t { Running, Chosen, Cancelled };

struct ListStep {
  ListEnd End = ListEnd::Running;
  ListRedraw Redraw = ListRedraw::None;
  friend bool operator==(const ListStep&, const ListStep&) = default;
};

// The visible rows for a list of `count` lines: 15 at most, 3 for an empty list.
long ListViewRows(long count);

// The start of a list of count > 0 lines with line `initial` (0-based) selected, or the
// first when it is beyond the list. An initial line below the first page shows the page
// that ends with it.
ListViewState StartListView(long count, size_t initial);

//   Up   (Ctrl-E)  one line up; at the window's top edge the lines scroll down one
//   Down (Ctrl-X)  one line down; at the bottom edge the lines scroll up one
//   Home           the first line, on the first page
//   PgUp           one page back, or to the first line from the first page
//   End            the last line, on the last page
//   PgDn           one page on, or to the last line on the last page
//   Enter          Chosen     Esc  Cancelled     any other key: nothing, no beep
// Keys that cannot move (Up on the first line, ...) change nothing. `key` is the line
// editor's code (FieldKeyOf).
ListStep ListViewKey(ListViewState& state, uint8_t key);

// The scroll marks on the bottom frame when the list is longer than the window: a blank,
// the up arrow (blank on the first page), the down arrow (blank on the last), a blank.
std::string ListScrollMarks(const ListViewState& state);

// What sets one kind of list apart on the screen: its narrowest window and the column
// header above the lines.
struct ListLayout {
  uint8_t MinWidth;
  std::string_view Header;
};

class ListView {
 public:
  ListView(Video& video, Windows& windows, Input& input, Messages& messages, Dos& dos)
      : Video_(video), Windows_(windows), Input_(input), Messages_(messages), Dos_(dos) {}

  static constexpr long MaxRows = 15;

  // Lines the free-memory rule allows now: (MemAvail - 16384) div 111.
  size_t EntryLimit();
  // False after error 3 (too little memory for ten lines), which sets AbortFlag.
  bool RoomForList();

  // Opens the windows (width the larger of the title's and MinWidth, centred; rows 5
  // to ListViewRows + 5), writes the header, runs the keys while there are lines, and
  // closes the windows again. The index of the chosen line (0-based), or -1 for Esc,
  // an empty list or windows that could not be shown.
  long Run(const ListLayout& layout, const std::string& title,
           const std::vector<std::string>& lines, size_t initial);

 private:
  Video& Video_;
  Windows& Windows_;
  Input& Input_;
  Messages& Messages_;
  Dos& Dos_;
};

}  // namespace viradav
