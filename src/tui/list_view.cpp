/*
 * Shows a list in two nested windows and lets the user pick a line. Run builds the windows, then
 * loops: it paints the scroll marks and the highlight, reads a key, hands it to ListViewKey and
 * redraws what the returned ListStep asks for. The ListViewState made by StartListView carries the
 * position from one pass to the next; it counts lines from 1, while the caller's vector and Run's
 * result count from 0. EntryLimit and RoomForList are separate memory checks that Run does not
 * call, so a caller that needs them has to ask first.
 */
#include "tui/list_view.h"

#include <algorithm>

#include "core/messages.h"
#include "core/text.h"
#include "platform/interfaces/dos.h"
#include "tui/input.h"
#include "tui/key_codes.h"
#include "tui/messages.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace viradav {

namespace {

// The memory rule: every line counts 111 bytes, and 16 KB stay free for the rest of
// the program.
constexpr int32_t MemoryReserve = 16384;
constexpr int32_t EntryBytes = 111;
constexpr size_t MinimumEntries = 10;

constexpr int FirstRow = 5;          // the header row; lines start on the row below
constexpr uint8_t TitleTopLeft = 2;  // title position: top frame row, from the left

// Takes screen positions, not window positions: the header and the scroll marks both lie outside
// the inner window that holds the lines.
void WriteAbsolute(Video& video, int col, int row, const std::string& text, uint8_t fg,
                   uint8_t bg) {
  video.WriteRun(col, row, reinterpret_cast<const uint8_t*>(text.data()),
                 static_cast<int>(text.size()), fg, bg, CharsWithAttr);
}

}  // namespace

long ListViewRows(long count) { return count == 0 ? 3 : std::min(count, ListView::MaxRows); }

ListViewState StartListView(long count, size_t initial) {
  ListViewState v;
  v.Count = count;
  v.Rows = ListViewRows(count);
  v.Selected = static_cast<long>(initial) + 1;
  if (v.Selected > count) v.Selected = 1;
  v.First = 1;
  v.Last = v.Rows;
  if (v.Selected > v.Last) {
    v.Last = v.Selected;
    v.First = v.Selected - v.Rows + 1;
  }
  return v;
}

// For a list with lines this keeps First <= Selected <= Last <= Count and exactly Rows lines from
// First to Last. Moves inside the window return ListRedraw::None although the highlight changes,
// because Run repaints the highlight before it reads the next key.
ListStep ListViewKey(ListViewState& v, uint8_t key) {
  const long n = v.Count;
  const long r = v.Rows;
  long& s = v.Selected;
  long& f = v.First;
  long& l = v.Last;
  switch (key) {
    case InputKey::Enter:
      return {ListEnd::Chosen, ListRedraw::None};
    case InputKey::Esc:
      return {ListEnd::Cancelled, ListRedraw::None};
    case InputKey::Up:
      if (s < 2) break;
      --s;
      if (s < f && f > 1) {
        --f;
        --l;
        return {ListEnd::Running, ListRedraw::ScrollDown};
      }
      break;
    case InputKey::Down:
      if (s >= n) break;
      ++s;
      if (s > l && l < n) {
        ++f;
        ++l;
        return {ListEnd::Running, ListRedraw::ScrollUp};
      }
      break;
    case InputKey::Home:
      if (s < 2) break;
      s = 1;
      f = 1;
      l = r;
      return {ListEnd::Running, ListRedraw::All};
    case InputKey::PgUp:
      if (s < 2) break;
      if (f > r) {
        f -= r;
        s -= r;
        l -= r;
      } else {
        f = 1;
        s = 1;
        l = r;
      }
      return {ListEnd::Running, ListRedraw::All};
    case InputKey::End:
      if (s >= n) break;
      s = n;
      if (n <= r) break;  // everything is in view already
      f = n - r + 1;
      l = n;
      return {ListEnd::Running, ListRedraw::All};
    case InputKey::PgDn:
      if (s >= n) break;
      if (n < l + r) {
        f = n - r + 1;
        s = n;
        l = n;
      } else {
        f += r;
        s += r;
        l += r;
      }
      return {ListEnd::Running, ListRedraw::All};
    default:
      break;  // any other key: ignored, without a beep
  }
  return {};
}

std::string ListScrollMarks(const ListViewState& v) {
  std::string marks = " ";
  marks += v.First == 1 ? ' ' : '\x18';
  marks += v.Last >= v.Count ? ' ' : '\x19';
  marks += ' ';
  return marks;
}

size_t ListView::EntryLimit() {
  const int32_t free = Dos_.MemAvail();
  // Returning here keeps a negative difference from turning into a huge size_t. Ten entries need
  // 16384 + 10 * 111 = 17494 free bytes.
  if (free <= MemoryReserve) return 0;
  return static_cast<size_t>((free - MemoryReserve) / EntryBytes);
}

bool ListView::RoomForList() {
  if (EntryLimit() >= MinimumEntries) return true;
  Messages_.ReportError(ErrorSwapFile, "");
  return false;
}

long ListView::Run(const ListLayout& layout, const std::string& title,
                   const std::vector<std::string>& lines, size_t initial) {
  const MenuStyle& style = Input_.AppMenuStyle;
  const long n = static_cast<long>(lines.size());
  const int w = std::max<int>(static_cast<int>(title.size()), layout.MinWidth);
  // A width of 30 gives x = 24 and right = 53.
  const int x = (79 - w) / 2;
  const long r = ListViewRows(n);
  const int right = x + w - 1;
  const int bottom = FirstRow + static_cast<int>(r);

  Window* outer = Windows_.CreateWindow(x, FirstRow, right, bottom, 0, 0, style.TextFg,
                                        style.TextBg, 0, style.FrameFg, style.FrameBg);
  // Starts one row below the outer window and so has exactly r rows; the header row stays out of
  // reach when the lines scroll.
  Window* inner = Windows_.CreateWindow(x, FirstRow + 1, right, bottom, 0, 0, style.TextFg,
                                        style.TextBg, NoFrame, style.TextFg, style.TextBg);
  if (outer != nullptr) {
    Windows_.SetWindowTitle(outer, title, style.FrameFg, style.FrameBg, TitleTopLeft);
  }
  const bool shown = outer != nullptr && inner != nullptr && Windows_.ShowWindow(outer) &&
                     Windows_.ShowWindow(inner);
  long result = -1;
  if (shown) {
    WriteAbsolute(Video_, x, FirstRow, std::string(layout.Header), style.HotFg, style.HotBg);
  }
  if (shown && n > 0) {
    ListViewState v = StartListView(n, initial);
    // Row `row` of the window shows line First + row - 1; rows past the end are blank.
    auto drawRow = [&](long row) {
      const size_t index = static_cast<size_t>(v.First + row - 2);
      const std::string text = index < lines.size() ? lines[index] : Blanks(70);
      Windows_.WindowWrite(1, static_cast<uint8_t>(row), text, style.TextFg, style.TextBg,
                           CharsWithAttr);
    };
    Video_.SetCursorType(6);
    for (long row = 1; row <= r; ++row) drawRow(row);
    for (;;) {
      if (n > r) {
        WriteAbsolute(Video_, x + w - 5, bottom + 1, ListScrollMarks(v), style.HotFg, style.HotBg);
      }
      // Repaints the colours of every visible row, which also clears the previous highlight and
      // any highlight that a scroll carried along. The bar is MinWidth wide, even when a longer
      // title has widened the window.
      for (long row = 1; row <= v.Last - v.First + 1; ++row) {
        const bool selected = v.First + row - 1 == v.Selected;
        Windows_.WindowFillAttr(1, static_cast<uint8_t>(row), layout.MinWidth,
                                selected ? style.HighlightFg : style.TextFg,
                                selected ? style.HighlightBg : style.TextBg);
      }
      const ListStep step = ListViewKey(v, Input_.GetKey());
      if (step.End == ListEnd::Chosen) result = v.Selected - 1;
      if (step.End != ListEnd::Running) break;
      switch (step.Redraw) {
        case ListRedraw::None:
          break;
        case ListRedraw::ScrollDown:
          // The scroll moves the lines already on the screen; ListViewKey has changed First by
          // then, so drawRow(1) fetches the line that has just come into view.
          Windows_.WindowScroll(1, style.TextFg, style.TextBg, false);
          drawRow(1);
          break;
        case ListRedraw::ScrollUp:
          Windows_.WindowScroll(1, style.TextFg, style.TextBg, true);
          drawRow(r);
          break;
        case ListRedraw::All:
          for (long row = 1; row <= r; ++row) drawRow(row);
          break;
      }
    }
    Video_.SetCursorType(7);
  }
  Windows_.DisposeWindow(inner);
  Windows_.DisposeWindow(outer);
  return result;
}

}  // namespace viradav
