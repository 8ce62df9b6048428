/*
 * Each shown window holds the cells it covers in its SaveArea, and the list order says whose cells
 * lie under whose, so screen, save areas and order must change together. ShowWindow saves the
 * cells, draws and makes the window current; HideWindow puts them back and hands over to the
 * nearest shown window below, or to the desktop state. Each handover stores the old cursor first,
 * then lets ApplyEnvironment set rectangle, cursor and colours. BringWindowToFront rebuilds the
 * save areas before a covered window is selected. Video's screen size must be filled in before
 * InitWindows runs.
 */
#include "tui/windows.h"

#include <algorithm>

namespace viradav {

namespace {

// Background in the high four bits, foreground in the low four: fg 7 on bg 1 gives 0x17. The cast
// drops higher bits of bg.
uint8_t Attribute(uint8_t fg, uint8_t bg) { return static_cast<uint8_t>(bg * 16 + fg % 16); }

bool HasFrame(const Window& w) { return w.Frame != NoFrame; }

}  // namespace

// Destroys every Window record, so pointers handed out earlier are dead afterwards. Cells on the
// screen and TextAttr stay as they are.
void Windows::InitWindows() {
  WindowList_.clear();
  Current_ = nullptr;
  RectLeft_ = RegionLeft = 1;
  RectTop_ = RegionTop = 1;
  RectRight_ = RegionRight = Video_.ScreenCols;
  RectBottom_ = RegionBottom = Video_.ScreenRows;
}

std::list<std::unique_ptr<Window>>::iterator Windows::Find(const Window* window) {
  return std::find_if(WindowList_.begin(), WindowList_.end(),
                      [window](const std::unique_ptr<Window>& w) { return w.get() == window; });
}

bool Windows::Contains(const Window* window) const {
  return window != nullptr &&
         std::any_of(WindowList_.begin(), WindowList_.end(),
                     [window](const std::unique_ptr<Window>& w) { return w.get() == window; });
}

// The result is at least one cell wide and high, even if the screen has shrunk below the window's
// position.
Windows::Rect Windows::Outer(const Window& w) const {
  int ring = HasFrame(w) ? 1 : 0;
  // Kept on the screen as the video layer's rectangle copies keep it, so buffers sized
  // from it always match what SaveRect and RestoreRect move.
  int cols = std::max<int>(Video_.ScreenCols, 1), rows = std::max<int>(Video_.ScreenRows, 1);
  Rect r{std::clamp(w.Left - ring, 1, cols), std::clamp(w.Top - ring, 1, rows), 0, 0};
  r.Right = std::max(std::min(w.Right + ring, cols), r.Left);
  r.Bottom = std::max(std::min(w.Bottom + ring, rows), r.Top);
  return r;
}

Window* Windows::CreateWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom,
                              uint8_t cursorStart, uint8_t cursorEnd, uint8_t textFg,
                              uint8_t textBg, uint8_t frame, uint8_t frameFg, uint8_t frameBg) {
  int cols = Video_.ScreenCols, rows = Video_.ScreenRows;
  // Left never reaches the last column; Top may be the last row.
  int l = std::clamp<int>(left, 1, std::max(cols - 1, 1));
  int t = std::clamp<int>(top, 1, std::max(rows, 1));
  // The lower bound is the clamped left edge, so a reversed pair collapses to a single column:
  // left 20, right 10 gives 20 to 20. The rows work the same way.
  int r = std::clamp<int>(right, l, std::max(cols, l));
  int b = std::clamp<int>(bottom, t, std::max(rows, t));

  if (WindowList_.empty()) Current_ = nullptr;
  // The record lives on the heap, so the returned pointer stays valid however the list is
  // reordered. Nothing is drawn until ShowWindow.
  WindowList_.push_back(std::make_unique<Window>());
  Window& w = *WindowList_.back();
  w.Left = static_cast<uint8_t>(l);
  w.Top = static_cast<uint8_t>(t);
  w.Right = static_cast<uint8_t>(r);
  w.Bottom = static_cast<uint8_t>(b);
  w.CursorStart = cursorStart;
  w.CursorEnd = cursorEnd;
  w.TextFg = textFg;
  w.TextBg = textBg;
  // A window on the screen's edge has no room for a frame.
  bool edge = l == 1 || t == 1 || r == cols || b == rows;
  if (!edge) {
    w.Frame = frame;
    w.FrameFg = frameFg;
    w.FrameBg = frameBg;
  }
  int ring = HasFrame(w) ? 2 : 0;
  // Two bytes per cell, frame included: columns 10 to 20 and rows 5 to 8 with a frame give 6 * 13
  // * 2 = 156.
  w.SaveSize = static_cast<uint16_t>((b - t + 1 + ring) * (r - l + 1 + ring) * 2);
  return &w;
}

void Windows::MoveToTop(Window* window) {
  auto it = Find(window);
  // Splicing relinks the node without copying the record, so Window pointers survive it.
  if (it != WindowList_.end()) WindowList_.splice(WindowList_.end(), WindowList_, it);
}

// Must run before ApplyEnvironment moves the cursor. With Left 10 and the cursor in column 12 it
// stores 3, which 10 - 1 + 3 later turns back into 12.
void Windows::StoreCursor(Window& w) {
  CursorInfo c = Video_.GetCursorPos();
  w.CursorCol = static_cast<uint8_t>(c.Col - (w.Left - 1));
  w.CursorRow = static_cast<uint8_t>(c.Row - (w.Top - 1));
}

void Windows::ApplyEnvironment(const Window& env, int col, int row) {
  RectLeft_ = RegionLeft = env.Left;
  RectTop_ = RegionTop = env.Top;
  RectRight_ = RegionRight = env.Right;
  RectBottom_ = RegionBottom = env.Bottom;
  Video_.SetCursorShape(env.CursorStart, env.CursorEnd);
  TextAttr = Attribute(env.TextFg, env.TextBg);
  Video_.SetCursorPos(col, row);
}

void Windows::DrawTitle(const Window& w) {
  // Positions 0 to 2 lie on the top frame row and 3 to 5 on the bottom one; higher values draw no
  // title.
  if (w.Title.empty() || w.TitlePos > 5) return;
  int width = w.Right - w.Left + 1;
  int n = std::min<int>(static_cast<int>(w.Title.size()), width);
  int col = w.Left;
  // The remainder picks the alignment: 0 centred, 1 right, 2 left. With Left 11, width 20 and 5
  // characters, centred starts at column 18 and right at 26.
  switch (w.TitlePos % 3) {
    case 0:
      col = w.Left + (width - n) / 2;
      break;
    case 1:
      col = w.Left + width - n;
      break;
    default:
      break;
  }
  int row = w.TitlePos < 3 ? w.Top - 1 : w.Bottom + 1;
  Video_.WriteRun(col, row, reinterpret_cast<const uint8_t*>(w.Title.data()), n, w.TitleFg,
                  w.TitleBg, CharsWithAttr);
}

bool Windows::ShowWindow(Window* window) {
  if (!Contains(window)) return false;
  Window& w = *window;
  // A shown window under others is raised first: drawing it where it lies would leave
  // the save areas of the windows above it holding stale cells, and hiding them later
  // would paint those back.
  if (w.Shown && window != Current_) BringWindowToFront(window);
  Rect outer = Outer(w);
  // Only a hidden window saves what is beneath it. Saving again for a shown one would capture its
  // own cells, and hiding it would then leave it on the screen.
  if (!w.Shown) {
    w.Shown = true;
    w.SaveArea.assign(outer.Cells() * 2, 0);
    Video_.SaveRect(outer.Left, outer.Top, outer.Right, outer.Bottom, w.SaveArea.data());
  }
  if (Current_ != nullptr) {
    StoreCursor(*Current_);
  } else {
    // The first window on the screen: remember how the screen was without any.
    CursorInfo c = Video_.GetCursorPos();
    Desktop_.Left = 1;
    Desktop_.Top = 1;
    Desktop_.Right = Video_.ScreenCols;
    Desktop_.Bottom = Video_.ScreenRows;
    Desktop_.CursorCol = c.Col;
    Desktop_.CursorRow = c.Row;
    Desktop_.CursorStart = c.FirstLine;
    Desktop_.CursorEnd = c.LastLine;
    // Splits the attribute the way Attribute joins it, so that HideWindow can put the same colours
    // back: 0x17 becomes 7 and 1.
    Desktop_.TextFg = TextAttr & 0x0F;
    Desktop_.TextBg = TextAttr >> 4;
  }
  if (HasFrame(w)) {
    Video_.DrawFrame(w.Left - 1, w.Top - 1, w.Right + 1, w.Bottom + 1, w.Frame, w.FrameFg,
                     w.FrameBg);
    DrawTitle(w);
  }
  // Zero lines asks for the whole interior to be cleared, as in WindowScroll.
  Video_.ScrollRect(w.Left, w.Top, w.Right, w.Bottom, 0, w.TextFg, w.TextBg, true);
  ApplyEnvironment(w, w.Left, w.Top);
  MoveToTop(window);
  Current_ = window;
  return true;
}

bool Windows::HideWindow() {
  if (Current_ == nullptr) return false;
  Window& w = *Current_;
  Rect outer = Outer(w);
  if (!w.SaveArea.empty())
    Video_.RestoreRect(outer.Left, outer.Top, outer.Right, outer.Bottom, w.SaveArea.data());
  // Swapping with a temporary frees the memory as well. An empty SaveArea marks the window as off
  // the screen for the search below and for BringWindowToFront.
  std::vector<uint8_t>().swap(w.SaveArea);
  w.Shown = false;

  // The next lower window that is on the screen takes over.
  Window* next = nullptr;
  // The hidden window keeps its place in the list, so the search starts there and goes down.
  auto it = Find(Current_);
  while (it != WindowList_.begin()) {
    --it;
    if (!(*it)->SaveArea.empty()) {
      next = it->get();
      break;
    }
  }
  Current_ = next;
  if (next != nullptr) {
    ApplyEnvironment(*next, next->Left - 1 + next->CursorCol, next->Top - 1 + next->CursorRow);
  } else {
    // Desktop_ spans the whole screen, so its stored cursor position is already absolute.
    ApplyEnvironment(Desktop_, Desktop_.CursorCol, Desktop_.CursorRow);
  }
  return true;
}

bool Windows::SelectWindow(Window* window) {
  // Without the null test, a null window would count as selected while nothing is current.
  if (window == Current_ && window != nullptr) return true;
  if (!Contains(window) || !window->Shown) return false;
  if (Current_ != nullptr) StoreCursor(*Current_);
  // Only cursor, colours and output rectangle change here; no cells are redrawn. A window that
  // others cover has to go through BringWindowToFront.
  ApplyEnvironment(*window, window->Left - 1 + window->CursorCol,
                   window->Top - 1 + window->CursorRow);
  MoveToTop(window);
  Current_ = window;
  return true;
}

bool Windows::BringWindowToFront(Window* window) {
  if (window == Current_ && window != nullptr) return true;
  if (!Contains(window) || !window->Shown) return false;
  Window& w = *window;
  int cols = Video_.ScreenCols, rows = Video_.ScreenRows;
  // The restacking is worked out in this copy, so the intermediate stages never appear on the
  // screen.
  std::vector<uint8_t> snapshot(static_cast<size_t>(cols) * rows * 2);
  Video_.SaveRect(1, 1, cols, rows, snapshot.data());

  // Copies between the screen snapshot and a rectangle buffer (rows without gaps).
  auto take = [&](const Rect& r, std::vector<uint8_t>& into) {
    into.resize(r.Cells() * 2);
    size_t width = static_cast<size_t>(r.Right - r.Left + 1) * 2;
    // Rows and columns count from 1 and a cell takes 2 bytes: column 11 of row 3 on 80 columns
    // starts at (160 + 10) * 2 = 340.
    for (int row = r.Top; row <= r.Bottom; ++row)
      std::copy_n(snapshot.begin() + ((row - 1) * cols + r.Left - 1) * 2, width,
                  into.begin() + (row - r.Top) * width);
  };
  auto put = [&](const Rect& r, const std::vector<uint8_t>& from) {
    size_t width = static_cast<size_t>(r.Right - r.Left + 1) * 2;
    for (int row = r.Top; row <= r.Bottom; ++row)
      std::copy_n(from.begin() + (row - r.Top) * width, width,
                  snapshot.begin() + ((row - 1) * cols + r.Left - 1) * 2);
  };

  Rect mine = Outer(w);
  struct Above {
    Window* Win;
    Rect Outer;
    std::vector<uint8_t> Look;
  };
  std::vector<Above> above;  // from just above w to the top
  for (auto it = std::next(Find(window)); it != WindowList_.end(); ++it) {
    Window* other = it->get();
    if (other->SaveArea.empty()) continue;
    Rect r = Outer(*other);
    // Edges are inclusive, so sharing a single row or column of cells is already an overlap.
    bool overlaps = r.Left <= mine.Right && mine.Left <= r.Right && r.Top <= mine.Bottom &&
                    mine.Top <= r.Bottom;
    if (overlaps) above.push_back({other, r, {}});
  }

  // Peel the windows above off the snapshot, topmost first: keep each one's look and
  // lay bare what lies under it.
  for (auto it = above.rbegin(); it != above.rend(); ++it) {
    take(it->Outer, it->Look);
    // The order matters: a window's SaveArea shows the lower windows as they lay beneath it, so it
    // only fits once everything higher is gone.
    put(it->Outer, it->Win->SaveArea);
  }
  if (!above.empty()) {
    std::vector<uint8_t> look;
    take(mine, look);  // w now uncovered: its full look
    // Takes w out of the snapshot too, so that the save areas collected next no longer contain its
    // cells.
    put(mine, w.SaveArea);
    // Stack the others again without w, lowest first, then w on top of them all.
    for (Above& a : above) {
      // Save before drawing, as ShowWindow does. If A lay over w, A now saves the background in
      // place of w, and w afterwards saves A.
      take(a.Outer, a.Win->SaveArea);
      put(a.Outer, a.Look);
    }
    take(mine, w.SaveArea);
    // Only w's rectangle is written to the screen; the restacking of the others stays in memory.
    Video_.RestoreRect(mine.Left, mine.Top, mine.Right, mine.Bottom, look.data());
  }
  return SelectWindow(window);
}

// The caller's pointer is set to null; other copies of it dangle after the erase.
bool Windows::DisposeWindow(Window*& window) {
  auto it = Find(window);
  if (window == nullptr || it == WindowList_.end()) return false;
  if (window->Shown) {
    // HideWindow acts on the current window only, so this one has to be made current first, which
    // also repairs the cells of windows above it.
    BringWindowToFront(window);
    HideWindow();
  }
  if (Current_ == window) Current_ = nullptr;
  WindowList_.erase(Find(window));
  window = nullptr;
  return true;
}

bool Windows::SetWindowTitle(Window* window, const std::string& title, uint8_t fg, uint8_t bg,
                             uint8_t pos) {
  if (!Contains(window) || !HasFrame(*window)) return false;
  Window& w = *window;
  w.TitlePos = pos;
  w.Title = title.substr(0, 80);
  w.TitleFg = fg;
  w.TitleBg = bg;
  // For a window that is not current the title is only stored, and ShowWindow draws it later.
  // Redrawing the frame first wipes an old title that was longer or placed elsewhere.
  if (window == Current_) {
    Video_.DrawFrame(w.Left - 1, w.Top - 1, w.Right + 1, w.Bottom + 1, w.Frame, w.FrameFg,
                     w.FrameBg);
    DrawTitle(w);
  }
  return true;
}

void Windows::WindowGotoXY(uint8_t col, uint8_t row) {
  int width = RectRight_ - RectLeft_ + 1, height = RectBottom_ - RectTop_ + 1;
  int c = col, r = row;
  if (c == 0) c = 1;
  if (c > width) {
    // Surplus columns carry into rows before the row is wrapped. With width 20, column 45 of row 2
    // becomes column 5 of row 4, while column 40 stays column 20 of the next row, thanks to the -
    // 1.
    int q = (c - 1) / width;
    c -= q * width;
    r += q;
  }
  if (r == 0) r = 1;
  // Rows past the bottom start again at the top: row 7 in a height of 5 becomes row 2.
  if (r > height) r = (r - 1) % height + 1;
  Video_.SetCursorPos(RectLeft_ - 1 + c, RectTop_ - 1 + r);
}

void Windows::WindowWhereXY(uint8_t& col, uint8_t& row, uint8_t& cursorStart, uint8_t& cursorEnd) {
  CursorInfo c = Video_.GetCursorPos();
  col = static_cast<uint8_t>(c.Col - (RectLeft_ - 1));
  row = static_cast<uint8_t>(c.Row - (RectTop_ - 1));
  cursorStart = c.FirstLine;
  cursorEnd = c.LastLine;
}

void Windows::WindowWrite(uint8_t col, uint8_t row, const uint8_t* chars, uint16_t count,
                          uint8_t fg, uint8_t bg, uint8_t mode) {
  int width = RectRight_ - RectLeft_ + 1, height = RectBottom_ - RectTop_ + 1;
  int c = col == 0 ? 1 : col, r = row == 0 ? 1 : row;
  if (c > width || r > height || count == 0) return;
  // With width 20, a run of 10 from column 18 is cut to 3 cells.
  int n = std::min<int>(count, width - c + 1);  // no wrapping inside a window
  Video_.WriteRun(RectLeft_ - 1 + c, RectTop_ - 1 + r, chars, n, fg, bg, mode);
}

// Clips as WindowWrite does, but changes colours only and leaves the characters.
void Windows::WindowFillAttr(uint8_t col, uint8_t row, uint16_t count, uint8_t fg, uint8_t bg) {
  int width = RectRight_ - RectLeft_ + 1, height = RectBottom_ - RectTop_ + 1;
  int c = col == 0 ? 1 : col, r = row == 0 ? 1 : row;
  if (c > width || r > height || count == 0) return;
  int n = std::min<int>(count, width - c + 1);
  Video_.FillAttrRun(RectLeft_ - 1 + c, RectTop_ - 1 + r, n, fg, bg);
}

void Windows::WindowScroll(uint8_t lines, uint8_t fg, uint8_t bg, bool upward) {
  int l = lines;
  // Compares with the height less one: in 5 rows, 4 lines still keep one row, 5 clear them all.
  if (l > RectBottom_ - RectTop_) l = 0;  // the whole height or more: clear
  Video_.ScrollRect(RectLeft_, RectTop_, RectRight_, RectBottom_, l, fg, bg, upward);
}

}  // namespace viradav
