// The terminal renderer: turns frames of PC text cells (character and attribute in
// code page 437) into the bytes that bring a terminal's screen up to date. It keeps the
// last frame it sent and writes only the runs of cells that changed, moves the cursor
// only where it jumps and sends only the attributes that changed. It produces a string
// and never touches a terminal itself, so tests and benchmarks can count its bytes.
//
// Colours: PC colour numbers become ANSI ones (red and blue swap places); attribute
// bit 7 is a bright background, never blink. With 16 colours the bright ones are
// 90-97 and 100-107, with 8 bright foregrounds are bold and backgrounds stay dark, with
// true colour each is the VGA palette's exact RGB. The cursor shape follows the PC's
// scan lines: a shape starting in the lower half of the cell is an underline (insert),
// a taller one a block (overwrite).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/pc_video.h"

namespace viradav {

enum class ColourDepth : uint8_t { Eight, Sixteen, TrueColour };

enum class CursorShapes : uint8_t {
  None,          // the terminal cannot change its cursor's shape
  Decscusr,      // CSI n SP q (xterm, tmux and most others)
  LinuxConsole,  // CSI ? n c, the Linux console's own
};

struct RenderOptions {
  ColourDepth Colours = ColourDepth::Sixteen;
  CursorShapes Shapes = CursorShapes::Decscusr;
};

class TerminalRenderer {
 public:
  explicit TerminalRenderer(RenderOptions options = {});

  // Appends to `out` what turns the terminal's screen from the last frame into
  // `screen`; nothing when nothing changed. The first frame, and the first after
  // Invalidate, clears the terminal and draws every cell. A graphics mode shows as an
  // empty black screen without a cursor.
  void Render(const VisibleScreen& screen, std::string& out);

  // Forget what the terminal shows (it was resized, or something else wrote to it):
  // the next Render redraws everything.
  void Invalidate();

  // Appends a screen that says the terminal (have) is smaller than the frame (need),
  // and invalidates, so the frame is drawn whole once the terminal is big enough.
  void RenderTooSmall(int needCols, int needRows, int haveCols, int haveRows, std::string& out);

  const RenderOptions& Options() const { return Options_; }

 private:
  void MoveTo(int col, int row, std::string& out);
  void SetAttribute(uint8_t attr, std::string& out);
  void AppendColour(uint8_t colour, bool background, std::string& out) const;
  void PlaceCursor(const VisibleScreen& screen, std::string& out);

  RenderOptions Options_;
  std::vector<uint8_t> Shown_;  // the cells the terminal shows, 2 bytes each
  int ShownCols_ = 0;
  int ShownRows_ = 0;
  bool Valid_ = false;
  int CursorCol_ = -1;  // where the terminal's cursor is; -1 when not known
  int CursorRow_ = -1;
  int Attribute_ = -1;          // the attribute in force; -1 when not known
  int CursorVisible_ = -1;      // 0 hidden, 1 shown, -1 not known
  int CursorBlock_ = -1;        // 0 underline, 1 block, -1 not known
  std::vector<uint8_t> Blank_;  // cells for a graphics mode
};

// The message of RenderTooSmall: "viradav braucht ein Terminal von mindestens 80 x 24
// Zeichen", the present size and what to do (TooSmallHint).
std::string TooSmallMessage(int needCols, int needRows, int haveCols, int haveRows);
// The key it names ends the program (see TerminalKeyboard).
inline constexpr const char* TooSmallHint =
    "Fenster vergrößern, oder mit Strg-C beenden (ohne zu speichern).";

// The top row of the screen as a window title: its glyphs in UTF-8 without the blanks
// around them.
std::string WindowTitleOf(const VisibleScreen& screen);
// Appends the sequence that makes `title` the terminal's window title.
void AppendWindowTitle(const std::string& title, std::string& out);

}  // namespace viradav
