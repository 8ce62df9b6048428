/*
 * Renders frames of PC text cells and checks the bytes sent to the terminal in two ways. Where the
 * exact sequence matters it is compared as a string; elsewhere TerminalModel runs the bytes and
 * ExpectShows compares its cells with the Frame. The renderer sends differences from what it sent
 * before, so renderer, frame and model live on together through a test, and a model has to be
 * given the output of successive frames in order. Exact comparisons often hide the cursor, which
 * would add sequences of its own.
 */
#include "platform/terminal/terminal_render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/cp437.h"

namespace viradav {
namespace {

// A small model of a terminal with autowrap off: it runs the renderer's output and
// keeps what each cell shows. It knows only the sequences the renderer may send;
// anything else is recorded in Unknown, so a test fails on a stray byte.
class TerminalModel {
 public:
  // A colour is held either as an SGR code or as an RGB value, with the other one at -1. The
  // comparison covers all six fields, so a value left over from an earlier colour would count as a
  // difference.
  struct Cell {
    std::string Glyph = " ";
    int Fg = -1, Bg = -1;  // SGR colour codes (30-37, 90-97 / 40-47, 100-107), -1 default
    int FgRgb = -1, BgRgb = -1;
    bool Bold = false;
    bool operator==(const Cell&) const = default;
  };

  TerminalModel(int cols, int rows) : Cols(cols), Rows(rows), Cells(cols * rows) {}

  // State carries over between calls, so an update is applied to the picture already shown. A
  // sequence must be complete within one call: one that breaks off is noted as cut and not
  // continued by the next.
  void Run(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        i = Escape(bytes, i);
      } else if (b < 0x20) {
        Unknown += "control ";
        ++i;
      } else {
        // The first byte of a UTF-8 character tells its length: 0xC3 of ä gives 2, 0xE2 of ╔ gives
        // 3. The whole character fills one cell.
        size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        Put(bytes.substr(i, len));
        i += len;
      }
    }
  }

  const Cell& At(int col, int row) const { return Cells[row * Cols + col]; }

  int Cols, Rows;
  std::vector<Cell> Cells;
  int X = 0, Y = 0;
  bool CursorShown = true;
  std::string CursorShape;  // the last shape sequence
  std::string Unknown;

 private:
  void Put(const std::string& glyph) {
    Cell& cell = Cells[Y * Cols + X];
    cell.Glyph = glyph;
    cell.Fg = Fg_;
    cell.Bg = Bg_;
    cell.FgRgb = FgRgb_;
    cell.BgRgb = BgRgb_;
    cell.Bold = Bold_;
    // X stops at Cols - 1, so the index above stays within its row, and the cursor is still in the
    // last column after a glyph there.
    if (X < Cols - 1) ++X;  // autowrap off: the last column is overwritten
  }

  size_t Escape(const std::string& s, size_t i) {
    if (i + 1 >= s.size() || s[i + 1] != '[') {
      Unknown += "esc ";
      return i + 1;
    }
    size_t j = i + 2;
    std::string params;
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';' || s[j] == '?')) {
      params += s[j++];
    }
    std::string inter;
    while (j < s.size() && s[j] == ' ') inter += s[j++];
    if (j >= s.size()) {
      Unknown += "cut ";
      return j;
    }
    const char final = s[j];
    std::vector<int> p;
    bool priv = !params.empty() && params[0] == '?';
    {
      // Splits the numbers at the semicolons: 0;93;44 gives 0, 93 and 44. An empty place counts as
      // 0, and no digits at all give an empty list, which the colour branch below turns into a
      // reset.
      std::string digits = priv ? params.substr(1) : params;
      int value = 0;
      bool any = false;
      for (char c : digits) {
        if (c == ';') {
          p.push_back(any ? value : 0);
          value = 0;
          any = false;
        } else {
          value = value * 10 + (c - '0');
          any = true;
        }
      }
      if (!digits.empty()) p.push_back(any ? value : 0);
    }
    // A missing or zero parameter means the default, so \x1B[C moves by one column and \x1B[H goes
    // to the top left.
    auto param = [&](size_t k, int def) { return k < p.size() && p[k] != 0 ? p[k] : def; };
    if (!inter.empty() && final == 'q') {
      CursorShape = s.substr(i, j + 1 - i);
    } else if (priv && final == 'c') {
      CursorShape = s.substr(i, j + 1 - i);
    } else if (priv && (final == 'l' || final == 'h') && p == std::vector<int>{25}) {
      CursorShown = final == 'h';
    } else if (final == 'H' && !priv) {
      // Positions count from 1 in the sequence and from 0 here: \x1B[13;41H gives Y 12 and X 40.
      Y = std::min(param(0, 1), Rows) - 1;
      X = std::min(param(1, 1), Cols) - 1;
    } else if (final == 'C' && !priv) {
      X = std::min(X + param(0, 1), Cols - 1);
    } else if (final == 'J' && p == std::vector<int>{2}) {
      // Erasing fills the cells with the colours in force, as many terminals do. A clear without a
      // reset before it would therefore leave the screen in the last background.
      for (Cell& cell : Cells) cell = Cell{" ", Fg_, Bg_, FgRgb_, BgRgb_, false};
    } else if (final == 'm' && !priv) {
      if (p.empty()) p.push_back(0);
      for (size_t k = 0; k < p.size(); ++k) {
        const int v = p[k];
        if (v == 0) {
          Fg_ = Bg_ = FgRgb_ = BgRgb_ = -1;
          Bold_ = false;
        } else if (v == 1) {
          Bold_ = true;
        } else if (v == 22) {
          Bold_ = false;
        } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
          Fg_ = v;
          FgRgb_ = -1;
        } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
          Bg_ = v;
          BgRgb_ = -1;
        } else if ((v == 38 || v == 48) && k + 4 < p.size() && p[k + 1] == 2) {
          // 38 or 48, then 2 and three components: 170;85;0 becomes 0xAA5500. The loop's own step
          // passes one of the five numbers, k += 4 the rest.
          const int rgb = (p[k + 2] << 16) | (p[k + 3] << 8) | p[k + 4];
          (v == 38 ? FgRgb_ : BgRgb_) = rgb;
          (v == 38 ? Fg_ : Bg_) = -1;
          k += 4;
        } else {
          Unknown += "sgr" + std::to_string(v) + " ";
        }
      }
    } else {
      // Everything after the ESC up to the final byte is kept, so the failing test shows which
      // sequence was not expected.
      Unknown += s.substr(i + 1, j - i) + " ";
    }
    return j + 1;
  }

  int Fg_ = -1, Bg_ = -1, FgRgb_ = -1, BgRgb_ = -1;
  bool Bold_ = false;
};

// PC colour -> ANSI colour number (red and blue swapped).
int Ansi(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

// A frame of cells with helpers to write into it.
struct Frame {
  // Two bytes for a cell, character then attribute, as in PC text memory. The frame starts as
  // blanks in light grey on black. Screen points into Cells: moving a Frame hands the buffer over
  // and keeps the pointer right, while a copy would still point at the first frame's bytes.
  Frame(int cols = 80, int rows = 25) : Cells(cols * rows * 2) {
    Screen.Cols = cols;
    Screen.Rows = rows;
    for (size_t i = 0; i < Cells.size(); i += 2) {
      Cells[i] = ' ';
      Cells[i + 1] = 0x07;
    }
    Screen.Cells = Cells.data();
  }
  void Put(int col, int row, uint8_t ch, uint8_t attr) {
    // Column 40 of row 12 in 80 columns is byte (12 * 80 + 40) * 2 = 2000.
    const size_t at = (static_cast<size_t>(row) * Screen.Cols + col) * 2;
    Cells[at] = ch;
    Cells[at + 1] = attr;
  }
  void Text(int col, int row, const std::string& text, uint8_t attr) {
    // The text is taken byte by byte as code page 437 and is not wrapped, so it must end within
    // the row.
    for (size_t i = 0; i < text.size(); ++i) Put(col + static_cast<int>(i), row, text[i], attr);
  }
  uint8_t Char(int col, int row) const { return Cells[(row * Screen.Cols + col) * 2]; }
  uint8_t Attr(int col, int row) const { return Cells[(row * Screen.Cols + col) * 2 + 1]; }
  // Pointer stays valid: Cells never reallocates after construction.
  const VisibleScreen& View() { return Screen; }

  std::vector<uint8_t> Cells;
  VisibleScreen Screen;
};

// Every cell of the model shows the frame's glyph in the frame's colours.
void ExpectShows(const TerminalModel& term, const Frame& frame, ColourDepth depth) {
  EXPECT_EQ(term.Unknown, "");
  int bad = 0;
  // Stops after five wrong cells; a shifted picture of 80 x 25 could otherwise report up to 2000.
  for (int row = 0; row < frame.Screen.Rows && bad < 5; ++row) {
    for (int col = 0; col < frame.Screen.Cols && bad < 5; ++col) {
      const TerminalModel::Cell& cell = term.At(col, row);
      const uint8_t ch = frame.Char(col, row);
      const int fg = frame.Attr(col, row) & 0x0F;
      const int bg = frame.Attr(col, row) >> 4;
      TerminalModel::Cell want;
      want.Glyph = std::string(Cp437Utf8(ch));
      switch (depth) {
        case ColourDepth::Sixteen:
          // Attribute 0x1E: foreground 14 is bright 6, so 90 + 3 = 93; background 1 gives 40 + 4 =
          // 44.
          want.Fg = (fg & 8 ? 90 : 30) + Ansi(fg & 7);
          want.Bg = (bg & 8 ? 100 : 40) + Ansi(bg & 7);
          break;
        case ColourDepth::Eight:
          // Bright foregrounds show as bold; the bright bit of the background has no counterpart
          // and is left out of what is expected.
          want.Fg = 30 + Ansi(fg & 7);
          want.Bg = 40 + Ansi(bg & 7);
          want.Bold = fg & 8;
          break;
        case ColourDepth::TrueColour:
          want.FgRgb = want.BgRgb = 0;  // checked separately
          break;
      }
      if (depth == ColourDepth::TrueColour) {
        want.FgRgb = cell.FgRgb;
        want.BgRgb = cell.BgRgb;
      }
      if (!(cell == want)) {
        ++bad;
        ADD_FAILURE() << "cell " << col << "," << row << ": shows '" << cell.Glyph << "' fg "
                      << cell.Fg << " bg " << cell.Bg << (cell.Bold ? " bold" : "") << ", want '"
                      << want.Glyph << "' fg " << want.Fg << " bg " << want.Bg
                      << (want.Bold ? " bold" : "");
      }
    }
  }
}

// Something like the main screen: a double frame, a menu bar, a highlighted item.
Frame MainScreenLike() {
  Frame f;
  for (int col = 0; col < 80; ++col) {
    // The fill comes first, as the frame and texts below overwrite parts of it. Rows 0 and 24 keep
    // the default colours where no text reaches.
    for (int row = 1; row < 24; ++row) f.Put(col, row, ' ', 0x1E);
  }
  f.Put(0, 1, 0xC9, 0x17);
  f.Put(79, 1, 0xBB, 0x17);
  f.Put(0, 23, 0xC8, 0x17);
  f.Put(79, 23, 0xBC, 0x17);
  for (int col = 1; col < 79; ++col) {
    f.Put(col, 1, 0xCD, 0x17);
    f.Put(col, 23, 0xCD, 0x17);
  }
  for (int row = 2; row < 23; ++row) {
    f.Put(0, row, 0xBA, 0x17);
    f.Put(79, row, 0xBA, 0x17);
  }
  f.Text(0, 0, " File   Buffer   EPROM   Optionen   Info   Ende", 0x70);
  f.Text(1, 0, "File", 0x1F);
  f.Text(3, 19, "Pfad:  C:\\", 0x1E);
  f.Text(3, 20, "Datei: *.COM", 0x1E);
  // 0x18 to 0x1B are arrow glyphs in code page 437, so the frame holds the ESC byte itself. Sent
  // as it is, it would start a sequence on the terminal.
  f.Text(0, 24, "F1 Hilfe  F10 Men\x81  \x18\x19\x1A\x1B w\x84hlen  \x9A\x94\x99\x8E\xE1", 0x70);
  return f;
}

TEST(TerminalRenderer, FirstFrameClearsAndDrawsEveryCell) {
  Frame frame = MainScreenLike();
  TerminalRenderer renderer;
  std::string out;
  renderer.Render(frame.View(), out);
  EXPECT_EQ(out.rfind("\x1B[0m\x1B[H\x1B[2J", 0), 0u) << "starts with a clear screen";
  TerminalModel term(80, 25);
  term.Run(out);
  ExpectShows(term, frame, ColourDepth::Sixteen);
}

TEST(TerminalRenderer, UnchangedFrameSendsNothing) {
  Frame frame = MainScreenLike();
  TerminalRenderer renderer;
  std::string out;
  renderer.Render(frame.View(), out);
  out.clear();
  renderer.Render(frame.View(), out);
  EXPECT_EQ(out, "");
}

TEST(TerminalRenderer, OneChangedCellGivesAShortUpdate) {
  Frame frame = MainScreenLike();
  // With a hidden cursor no move is sent after the last glyph, so the terminal's cursor stays
  // behind it and the next move starts from there.
  frame.Screen.CursorShown = false;
  TerminalRenderer renderer;
  std::string first;
  renderer.Render(frame.View(), first);
  TerminalModel term(80, 25);
  term.Run(first);

  frame.Put(40, 12, 'X', 0x1E);  // the last cell drawn was grey on black
  std::string out;
  renderer.Render(frame.View(), out);
  // Row 12 and column 40 count from 1 on the terminal, hence 13;41.
  EXPECT_EQ(out, "\x1B[13;41H\x1B[93;44mX");
  term.Run(out);
  ExpectShows(term, frame, ColourDepth::Sixteen);

  frame.Put(50, 12, 'Z', 0x1E);  // colours in force already: a move and the glyph
  out.clear();
  renderer.Render(frame.View(), out);
  // The X left the cursor in column 41, and 50 - 41 = 9.
  EXPECT_EQ(out, "\x1B[9CZ");  // same row: forward is shorter than a jump
  term.Run(out);
  ExpectShows(term, frame, ColourDepth::Sixteen);

  frame.Put(51, 12, 'Y', 0x4F);  // right after it: no move; new colours, both parts
  out.clear();
  renderer.Render(frame.View(), out);
  EXPECT_EQ(out, "\x1B[97;41mY");
  term.Run(out);
  ExpectShows(term, frame, ColourDepth::Sixteen);
}

TEST(TerminalRenderer, ShortGapsAreBridgedLongOnesSkipped) {
  Frame frame = MainScreenLike();
  frame.Screen.CursorShown = false;
  TerminalRenderer renderer;
  std::string out;
  renderer.Render(frame.View(), out);
  TerminalModel term(80, 25);
  term.Run(out);

  frame.Put(10, 5, 'a', 0x1E);
  frame.Put(12, 5, 'b', 0x1E);  // one blank between: rewritten, not jumped
  frame.Put(40, 5, 'c', 0x1E);  // far away: the cursor jumps
  out.clear();
  renderer.Render(frame.View(), out);
  // After b the cursor is in column 13, and 40 - 13 = 27. The blank between a and b already has
  // the colours in force, so one byte bridges it where a move takes at least three.
  EXPECT_EQ(out, "\x1B[6;11H\x1B[93;44ma b\x1B[27Cc");
  term.Run(out);
  ExpectShows(term, frame, ColourDepth::Sixteen);
}

TEST(TerminalRenderer, ManyRandomUpdatesKeepTheTerminalRight) {
  // Frames of random edits (runs of text, colours, frame characters, the last column);
  // after each the model of the terminal must show exactly the frame.
  for (ColourDepth depth : {ColourDepth::Sixteen, ColourDepth::Eight}) {
    Frame frame = MainScreenLike();
    TerminalRenderer renderer({depth, CursorShapes::Decscusr});
    TerminalModel term(80, 25);
    std::string out;
    renderer.Render(frame.View(), out);
    term.Run(out);
    uint32_t seed = 99;
    auto next = [&](uint32_t range) {
      // Unsigned overflow wraps, as the generator needs. The lowest bits of such a generator
      // repeat after few steps, so the result is taken from bit 8 up.
      seed = seed * 1664525 + 1013904223;
      return (seed >> 8) % range;
    };
    for (int round = 0; round < 200; ++round) {
      const int edits = 1 + static_cast<int>(next(6));
      for (int e = 0; e < edits; ++e) {
        const int row = static_cast<int>(next(25));
        const int col = static_cast<int>(next(80));
        const int len = 1 + static_cast<int>(next(15));
        // About one run in four gets a random attribute. The others share 0x1E, the colours of the
        // middle of the screen, so that neighbours with no colour change come up often.
        const auto attr = static_cast<uint8_t>(next(4) == 0 ? next(256) : 0x1E);
        // Runs are cut at the right edge, which brings glyphs into the last column, where the
        // cursor does not move on.
        for (int c = col; c < std::min(80, col + len); ++c) {
          frame.Put(c, row, static_cast<uint8_t>(next(256)), attr);
        }
      }
      // The cursor's place is independent of the edits, so after the last glyph the renderer has
      // to bring it there.
      frame.Screen.CursorCol = static_cast<int>(next(80));
      frame.Screen.CursorRow = static_cast<int>(next(25));
      out.clear();
      renderer.Render(frame.View(), out);
      term.Run(out);
      ExpectShows(term, frame, depth);
      EXPECT_EQ(term.X, frame.Screen.CursorCol);
      EXPECT_EQ(term.Y, frame.Screen.CursorRow);
      if (HasFailure()) return;
    }
  }
}

TEST(TerminalRenderer, ColourMapping) {
  struct Case {
    uint8_t Attr;
    ColourDepth Depth;
    const char* Sgr;
  };
  const Case cases[] = {
      {0x07, ColourDepth::Sixteen, "\x1B[0;37;40m"},   // light grey on black
      {0x1E, ColourDepth::Sixteen, "\x1B[0;93;44m"},   // yellow on blue
      {0x4F, ColourDepth::Sixteen, "\x1B[0;97;41m"},   // white on red
      {0x03, ColourDepth::Sixteen, "\x1B[0;36;40m"},   // cyan stays cyan
      {0x06, ColourDepth::Sixteen, "\x1B[0;33;40m"},   // brown is dark yellow
      {0xC1, ColourDepth::Sixteen, "\x1B[0;34;101m"},  // bit 7: bright background, no blink
      {0x8C, ColourDepth::Sixteen, "\x1B[0;91;100m"},  // dark grey background
      {0x1E, ColourDepth::Eight, "\x1B[0;1;33;44m"},   // bright foreground as bold
      {0xC1, ColourDepth::Eight, "\x1B[0;34;41m"},     // the bright background is lost
      {0x16, ColourDepth::TrueColour, "\x1B[0;38;2;170;85;0;48;2;0;0;170m"},  // VGA brown on blue
      {0xF9, ColourDepth::TrueColour, "\x1B[0;38;2;85;85;255;48;2;255;255;255m"},
  };
  for (const Case& c : cases) {
    Frame frame(1, 1);
    frame.Put(0, 0, 'x', c.Attr);
    frame.Screen.CursorShown = false;
    TerminalRenderer renderer({c.Depth, CursorShapes::None});
    std::string out;
    renderer.Render(frame.View(), out);
    EXPECT_EQ(out, std::string("\x1B[0m\x1B[H\x1B[2J") + c.Sgr + "x\x1B[?25l")
        << "attribute " << int{c.Attr};
  }
}

TEST(TerminalRenderer, OnlyChangedColourPartsAreSent) {
  Frame frame(3, 1);
  frame.Screen.CursorShown = false;
  frame.Put(0, 0, 'a', 0x1E);
  frame.Put(1, 0, 'b', 0x1C);  // foreground only
  frame.Put(2, 0, 'c', 0x4C);  // background only
  TerminalRenderer renderer({ColourDepth::Sixteen, CursorShapes::None});
  std::string out;
  renderer.Render(frame.View(), out);
  // 0x1E to 0x1C changes foreground 14 to 12, sent as 91; 0x1C to 0x4C changes background 1 to 4,
  // sent as 41.
  EXPECT_EQ(out, "\x1B[0m\x1B[H\x1B[2J\x1B[0;93;44ma\x1B[91mb\x1B[41mc\x1B[?25l");

  Frame eight(3, 1);
  eight.Screen.CursorShown = false;
  eight.Put(0, 0, 'a', 0x0E);
  eight.Put(1, 0, 'b', 0x06);  // same colour, not bright: bold off only
  eight.Put(2, 0, 'c', 0x0E);
  TerminalRenderer dim({ColourDepth::Eight, CursorShapes::None});
  out.clear();
  dim.Render(eight.View(), out);
  // 0x0E and 0x06 share base colour 6, hence 33 for both; 22 and 1 switch bold alone.
  EXPECT_EQ(out, "\x1B[0m\x1B[H\x1B[2J\x1B[0;1;33;40ma\x1B[22mb\x1B[1mc\x1B[?25l");
}

TEST(TerminalRenderer, CodePage437GlyphsInTheOutput) {
  Frame frame(20, 2);
  frame.Put(0, 0, 0xC9, 0x07);  // ╔
  frame.Put(1, 0, 0xCD, 0x07);  // ═
  frame.Put(2, 0, 0xBB, 0x07);  // ╗
  frame.Put(3, 0, 0xDA, 0x07);  // ┌
  frame.Put(4, 0, 0xC4, 0x07);  // ─
  frame.Put(5, 0, 0xBF, 0x07);  // ┐
  frame.Text(0, 1, "\x18\x19\x1A\x1B \x84\x94\x81\x8E\x99\x9A\xE1 \x01\x7F\xFF", 0x07);
  TerminalRenderer renderer;
  std::string out;
  renderer.Render(frame.View(), out);
  EXPECT_NE(out.find("╔═╗┌─┐"), std::string::npos);
  EXPECT_NE(out.find("↑↓→← äöüÄÖÜß ☺⌂\u00A0"), std::string::npos);
  // Code page 437's control codes are glyphs: the only control byte sent is ESC.
  for (unsigned char c : out) EXPECT_TRUE(c >= 0x20 || c == 0x1B) << int{c};
}

TEST(TerminalRenderer, CursorPlacementShapeAndVisibility) {
  Frame frame(80, 25);
  frame.Screen.CursorCol = 10;
  frame.Screen.CursorRow = 5;
  frame.Screen.CursorStart = 13;  // underline of a 16-line cell: insert
  frame.Screen.CursorEnd = 14;
  TerminalRenderer renderer({ColourDepth::Sixteen, CursorShapes::Decscusr});
  std::string out;
  renderer.Render(frame.View(), out);
  // 5 + 7 + 6 = 18 bytes: shape, then place, then visibility, so the cursor appears in its right
  // form and position.
  EXPECT_EQ(out.substr(out.size() - 18), "\x1B[3 q\x1B[6;11H\x1B[?25h");

  frame.Screen.CursorStart = 0;  // full block: overwrite
  frame.Screen.CursorEnd = 15;
  out.clear();
  renderer.Render(frame.View(), out);
  EXPECT_EQ(out, "\x1B[1 q");

  frame.Screen.CursorCol = 11;  // one step on: no shape, no visibility sent again
  out.clear();
  renderer.Render(frame.View(), out);
  EXPECT_EQ(out, "\x1B[C");

  frame.Screen.CursorShown = false;
  out.clear();
  renderer.Render(frame.View(), out);
  EXPECT_EQ(out, "\x1B[?25l");
  out.clear();
  renderer.Render(frame.View(), out);
  EXPECT_EQ(out, "");

  frame.Screen.CursorShown = true;  // shown again where it is
  out.clear();
  renderer.Render(frame.View(), out);
  // No cell was drawn while it was hidden, so its place is still known and is not sent.
  EXPECT_EQ(out, "\x1B[?25h");
}

TEST(TerminalRenderer, CursorShapesOfOtherTerminals) {
  Frame frame(10, 2);
  frame.Screen.CharHeight = 8;  // an 8-line cell: 6-7 is the underline, 0-7 the block
  frame.Screen.CursorStart = 6;
  frame.Screen.CursorEnd = 7;
  TerminalRenderer linux({ColourDepth::Eight, CursorShapes::LinuxConsole});
  std::string out;
  linux.Render(frame.View(), out);
  EXPECT_NE(out.find("\x1B[?2c"), std::string::npos);
  frame.Screen.CursorStart = 0;
  out.clear();
  linux.Render(frame.View(), out);
  EXPECT_EQ(out, "\x1B[?6c");

  TerminalRenderer plain({ColourDepth::Eight, CursorShapes::None});
  out.clear();
  plain.Render(frame.View(), out);
  EXPECT_EQ(out.find(" q"), std::string::npos);
  EXPECT_EQ(out.find("?6c"), std::string::npos);
}

TEST(TerminalRenderer, GraphicsModeShowsAnEmptyScreenWithoutCursor) {
  Frame frame = MainScreenLike();
  // The cells keep their text; the mode alone has to blank them.
  frame.Screen.TextMode = false;
  TerminalRenderer renderer;
  std::string out;
  renderer.Render(frame.View(), out);
  TerminalModel term(80, 25);
  term.Run(out);
  EXPECT_FALSE(term.CursorShown);
  for (const TerminalModel::Cell& cell : term.Cells) {
    ASSERT_EQ(cell.Glyph, " ");
    // 40 is black set by the renderer; -1 would be the terminal's own default background.
    ASSERT_EQ(cell.Bg, 40);
  }
}

TEST(TerminalRenderer, TooSmallMessageThenFullRedraw) {
  EXPECT_EQ(TooSmallMessage(80, 24, 70, 20),
            "viradav braucht ein Terminal von mindestens 80 x 24 Zeichen (jetzt 70 x 20). "
            "Fenster vergrößern, oder mit Strg-C beenden (ohne zu speichern).");
  Frame frame = MainScreenLike();
  TerminalRenderer renderer;
  std::string out;
  renderer.Render(frame.View(), out);

  out.clear();
  // 80 x 24 is what is needed, 30 x 10 what there is, so the model must be that small too for the
  // wrapping to show.
  renderer.RenderTooSmall(80, 24, 30, 10, out);
  TerminalModel small(30, 10);
  small.Run(out);
  EXPECT_EQ(small.Unknown, "");
  EXPECT_FALSE(small.CursorShown);
  std::string shown;
  for (int row = 0; row < 10; ++row) {
    std::string line;
    // Glyphs may have several bytes. Cutting blanks from the end by bytes still works, as 0x20
    // does not occur inside a UTF-8 character.
    for (int col = 0; col < 30; ++col) line += small.At(col, row).Glyph;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) shown += line + "|";
  }
  // Wrapped by characters, not bytes: "vergrößern," fits with 19 others in 30.
  EXPECT_EQ(shown,
            "viradav braucht ein Terminal|von mindestens 80 x 24 Zeichen|(jetzt 30 x 10). Fenster|"
            "vergrößern, oder mit Strg-C|beenden (ohne zu speichern).|");

  out.clear();
  renderer.Render(frame.View(), out);  // big enough again: everything is drawn anew
  // A fresh, blank model: an update holding differences alone would leave cells of it empty.
  TerminalModel term(80, 25);
  term.Run(out);
  ExpectShows(term, frame, ColourDepth::Sixteen);
  EXPECT_TRUE(term.CursorShown);
}

TEST(TerminalRenderer, InvalidateRedrawsEverything) {
  Frame frame = MainScreenLike();
  TerminalRenderer renderer;
  std::string out;
  renderer.Render(frame.View(), out);
  const size_t full = out.size();
  renderer.Invalidate();
  out.clear();
  renderer.Render(frame.View(), out);
  // The same length means that colours and cursor state are forgotten too, not just the cells; a
  // kept one would save bytes.
  EXPECT_EQ(out.size(), full);
}

}  // namespace
}  // namespace viradav

namespace viradav {
namespace {

TEST(TerminalRenderer, WindowTitleIsTheTopRowWithoutItsBlanks) {
  Frame frame;
  frame.Text(4, 0, "KYR  Ger\x84t \x01", 0x70);  // code page 437: ä, a smiling face
  frame.Put(30, 1, 'x', 0x07);                   // the second row is not part of it
  // Blanks in front and behind are dropped, the two inside stay.
  EXPECT_EQ(WindowTitleOf(frame.View()), "KYR  Gerät ☺");
  std::string out;
  AppendWindowTitle(WindowTitleOf(frame.View()), out);
  EXPECT_EQ(out, "\x1B]2;KYR  Gerät ☺\a");
  Frame blank;
  EXPECT_EQ(WindowTitleOf(blank.View()), "");
  blank.Screen.TextMode = false;  // a graphics mode has no text to show
  // This x would be the title in text mode, so the empty result comes from the mode.
  blank.Put(0, 0, 'x', 0x07);
  EXPECT_EQ(WindowTitleOf(blank.View()), "");
}

}  // namespace
}  // namespace viradav
