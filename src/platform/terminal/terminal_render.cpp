#include "platform/terminal/terminal_render.h"

#include <algorithm>
#include <array>

#include "platform/terminal/cp437.h"

namespace viradav {

namespace {

// PC colours count blue as bit 0 and red as bit 2; ANSI colours the other way round.
constexpr uint8_t AnsiColour(uint8_t pc) {
  return static_cast<uint8_t>(((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2));
}

struct Rgb {
  uint8_t R, G, B;
};

// The VGA's default text palette (brown is dark yellow with half the green).
constexpr std::array<Rgb, 16> VgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

// An unchanged stretch of at most this many cells between two changed ones is written
// again when that is shorter than moving the cursor over it.
constexpr int MaxBridge = 8;

}  // namespace

TerminalRenderer::TerminalRenderer(RenderOptions options) : Options_(options) {}

void TerminalRenderer::Invalidate() {
  Valid_ = false;
  CursorCol_ = CursorRow_ = -1;
  Attribute_ = -1;
  CursorVisible_ = -1;
  CursorBlock_ = -1;
}

void TerminalRenderer::MoveTo(int col, int row, std::string& out) {
  if (row == CursorRow_ && col == CursorCol_) return;
  // CUP counts from 1; a missing number is 1.
  std::string cup = "\x1B[";
  if (row > 0 || col > 0) AppendNumber(cup, row + 1);
  if (col > 0) {
    cup += ';';
    AppendNumber(cup, col + 1);
  }
  cup += 'H';
  if (row == CursorRow_ && CursorCol_ >= 0 && col > CursorCol_) {
    std::string cuf = "\x1B[";  // forward on the same row
    if (col - CursorCol_ > 1) AppendNumber(cuf, col - CursorCol_);
    cuf += 'C';
    if (cuf.size() < cup.size()) cup = cuf;
  }
  out += cup;
  CursorCol_ = col;
  CursorRow_ = row;
}

void TerminalRenderer::AppendColour(uint8_t colour, bool background, std::string& out) const {
  switch (Options_.Colours) {
    case ColourDepth::TrueColour: {
      const Rgb& rgb = VgaPalette[colour & 0x0F];
      out += background ? "48;2;" : "38;2;";
      AppendNumber(out, rgb.R);
      out += ';';
      AppendNumber(out, rgb.G);
      out += ';';
      AppendNumber(out, rgb.B);
      return;
    }
    case ColourDepth::Sixteen: {
      const int base = background ? ((colour & 8) ? 100 : 40) : ((colour & 8) ? 90 : 30);
      AppendNumber(out, base + AnsiColour(colour & 7));
      return;
    }
    case ColourDepth::Eight:
      AppendNumber(out, (background ? 40 : 30) + AnsiColour(colour & 7));
      return;
  }
}

void TerminalRenderer::SetAttribute(uint8_t attr, std::string& out) {
  if (Attribute_ == attr) return;
  const auto fg = static_cast<uint8_t>(attr & 0x0F);
  const auto bg = static_cast<uint8_t>(attr >> 4);
  const bool known = Attribute_ >= 0;
  const auto oldFg = static_cast<uint8_t>(Attribute_ & 0x0F);
  const auto oldBg = static_cast<uint8_t>((Attribute_ >> 4) & 0x0F);
  std::string sgr = "\x1B[";
  auto part = [&](auto append) {
    if (sgr.size() > 2) sgr += ';';
    append();
  };
  if (!known) part([&] { sgr += '0'; });  // the terminal's own colours must not show through
  if (Options_.Colours == ColourDepth::Eight) {
    // Eight colours: a bright foreground is bold; backgrounds lose their brightness.
    const bool bright = fg & 8;
    if (!known ? bright : bright != bool(oldFg & 8)) part([&] { sgr += bright ? "1" : "22"; });
    if (!known || (fg & 7) != (oldFg & 7)) part([&] { AppendColour(fg, false, sgr); });
    if (!known || (bg & 7) != (oldBg & 7)) part([&] { AppendColour(bg, true, sgr); });
  } else {
    if (!known || fg != oldFg) part([&] { AppendColour(fg, false, sgr); });
    if (!known || bg != oldBg) part([&] { AppendColour(bg, true, sgr); });
  }
  sgr += 'm';
  if (sgr.size() > 3) out += sgr;
  Attribute_ = attr;
}

void TerminalRenderer::Render(const VisibleScreen& screen, std::string& out) {
  const int cols = std::max(screen.Cols, 0);
  const int rows = std::max(screen.Rows, 0);
  const size_t size = static_cast<size_t>(cols) * static_cast<size_t>(rows) * 2;
  const uint8_t* cells = screen.Cells;
  if (!screen.TextMode || cells == nullptr) {
    Blank_.assign(size, 0);
    cells = Blank_.data();
  }
  if (!Valid_ || cols != ShownCols_ || rows != ShownRows_ || Shown_.size() != size) {
    // Start from a clean screen in the terminal's default colours; every cell is drawn.
    out += "\x1B[0m\x1B[H\x1B[2J";
    Attribute_ = -1;
    CursorCol_ = CursorRow_ = 0;
    Shown_.assign(size, 0);
    ShownCols_ = cols;
    ShownRows_ = rows;
    for (int row = 0; row < rows; ++row) {
      MoveTo(0, row, out);
      for (int col = 0; col < cols; ++col) {
        const size_t at = (static_cast<size_t>(row) * cols + col) * 2;
        SetAttribute(cells[at + 1], out);
        AppendCp437(out, cells[at]);
      }
      // After the last column the cursor may stand in the last cell or wait to wrap.
      CursorCol_ = CursorRow_ = -1;
    }
    std::copy(cells, cells + size, Shown_.begin());
    Valid_ = true;
  } else {
    auto changed = [&](int row, int col) {
      const size_t at = (static_cast<size_t>(row) * cols + col) * 2;
      return cells[at] != Shown_[at] || cells[at + 1] != Shown_[at + 1];
    };
    for (int row = 0; row < rows; ++row) {
      int col = 0;
      while (col < cols) {
        if (!changed(row, col)) {
          ++col;
          continue;
        }
        MoveTo(col, row, out);
        while (col < cols) {
          if (!changed(row, col)) {
            // Bridge a short unchanged gap when writing it costs less than a move and
            // needs no change of attribute.
            int next = col;
            while (next < cols && next - col <= MaxBridge && !changed(row, next)) ++next;
            if (next >= cols || next - col > MaxBridge) break;
            size_t bridge = 0;
            bool sameAttr = true;
            for (int c = col; c < next; ++c) {
              const size_t at = (static_cast<size_t>(row) * cols + c) * 2;
              bridge += Cp437Utf8(cells[at]).size();
              sameAttr = sameAttr && cells[at + 1] == Attribute_;
            }
            const size_t move = next - col == 1 ? 3 : 4 + (next - col >= 10);
            if (!sameAttr || bridge > move) break;
          }
          const size_t at = (static_cast<size_t>(row) * cols + col) * 2;
          SetAttribute(cells[at + 1], out);
          AppendCp437(out, cells[at]);
          Shown_[at] = cells[at];
          Shown_[at + 1] = cells[at + 1];
          ++col;
          CursorCol_ = col;
        }
        if (col >= cols) CursorCol_ = CursorRow_ = -1;  // see above: the last column
      }
    }
  }
  PlaceCursor(screen, out);
}

void TerminalRenderer::PlaceCursor(const VisibleScreen& screen, std::string& out) {
  const bool visible = screen.TextMode && screen.Cells != nullptr && screen.CursorShown &&
                       screen.CursorCol >= 0 && screen.CursorCol < screen.Cols &&
                       screen.CursorRow >= 0 && screen.CursorRow < screen.Rows;
  if (!visible) {
    if (CursorVisible_ != 0) out += "\x1B[?25l";
    CursorVisible_ = 0;
    return;
  }
  // Insert mode's underline starts in the lower half of the cell; the block fills more.
  const int block = screen.CursorStart * 2 >= screen.CharHeight ? 0 : 1;
  if (block != CursorBlock_) {
    switch (Options_.Shapes) {
      case CursorShapes::Decscusr:
        out += block ? "\x1B[1 q" : "\x1B[3 q";  // blinking block, blinking underline
        break;
      case CursorShapes::LinuxConsole:
        out += block ? "\x1B[?6c" : "\x1B[?2c";  // full block, underline
        break;
      case CursorShapes::None:
        break;
    }
    CursorBlock_ = block;
  }
  MoveTo(screen.CursorCol, screen.CursorRow, out);
  if (CursorVisible_ != 1) out += "\x1B[?25h";
  CursorVisible_ = 1;
}

std::string TooSmallMessage(int needCols, int needRows, int haveCols, int haveRows) {
  return "viradav braucht ein Terminal von mindestens " + std::to_string(needCols) + " x " +
         std::to_string(needRows) + " Zeichen (jetzt " + std::to_string(haveCols) + " x " +
         std::to_string(haveRows) + "). " + TooSmallHint;
}

std::string WindowTitleOf(const VisibleScreen& screen) {
  std::string title;
  if (!screen.TextMode || screen.Cells == nullptr || screen.Rows < 1) return title;
  int first = 0;
  int last = screen.Cols - 1;
  auto blank = [&](int col) {
    const uint8_t ch = screen.Cells[col * 2];
    return ch == ' ' || ch == 0x00 || ch == 0xFF;
  };
  while (first <= last && blank(first)) ++first;
  while (last >= first && blank(last)) --last;
  // Every code page 437 glyph is a printable character, so nothing in the title can end
  // or change the sequence that carries it.
  for (int col = first; col <= last; ++col) AppendCp437(title, screen.Cells[col * 2]);
  return title;
}

void AppendWindowTitle(const std::string& title, std::string& out) {
  out += "\x1B]2;";  // OSC 2: the window title (not the icon name)
  out += title;
  out += '\a';
}

void TerminalRenderer::RenderTooSmall(int needCols, int needRows, int haveCols, int haveRows,
                                      std::string& out) {
  out += "\x1B[0m\x1B[H\x1B[2J\x1B[?25l";
  // Word-wrapped to the width there is (counted in characters, the text is UTF-8);
  // words longer than a line are cut.
  const std::string text = TooSmallMessage(needCols, needRows, haveCols, haveRows);
  const size_t width = static_cast<size_t>(std::max(haveCols, 1));
  auto glyphs = [](std::string_view s) {
    return static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  std::vector<std::string> lines(1);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    if (glyphs(word) > width) {
      size_t cut = 0;
      for (size_t n = 0; cut < word.size(); ++cut) {
        if ((word[cut] & 0xC0) == 0x80) continue;
        if (n == width) break;
        ++n;
      }
      word.resize(cut);
    }
    if (!lines.back().empty() && glyphs(lines.back()) + 1 + glyphs(word) > width) {
      lines.emplace_back();
    }
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
    pos = end + 1;
  }
  for (size_t i = 0; i < lines.size() && static_cast<int>(i) < std::max(haveRows, 1); ++i) {
    out += "\x1B[";
    AppendNumber(out, static_cast<int>(i) + 1);
    out += 'H';
    out += lines[i];
  }
  Invalidate();
  CursorVisible_ = 0;
}

}  // namespace viradav
