// What the running terminal can do, and the bytes that set it up for the program and
// put it back, worked out from its terminfo entry and the environment. Pure: the caller
// hands in the look-ups, so every TERM can be tried in a test without a terminal.
//
// Set-up: the alternate screen (smcup), the window title saved, the keypad in
// application mode (smkx; not where its codes cannot be told from the digits), xterm's
// metaSendsEscape (without it xterm turns Alt-d into a character with bit 7 set, which
// arrives as an umlaut) saved first, the key reports that tell modified keys apart
// (xterm's modifyOtherKeys 2, the kitty keyboard protocol's "disambiguate"; terminals
// that have neither ignore both), autowrap off (the last cell of a row must not wrap or
// scroll). Leaving undoes each in reverse and gives the cursor the user's shape back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_render.h"

namespace viradav {

struct TerminalFacts {
  std::string Term;       // $TERM
  std::string ColorTerm;  // $COLORTERM
  bool InTmux = false;    // $TMUX is set: tmux speaks its own language whatever TERM says
  bool Xterm = false;     // $XTERM_VERSION is set: xterm itself (not a look-alike under its TERM)
  int Colours = -1;       // terminfo "colors", -1 when unknown
  int Erase = -1;         // the tty's erase character (what Backspace sends), -1 unknown
  // A terminfo string capability, nullptr when the terminal has none.
  std::function<const char*(const char* capability)> String;
};

struct TerminalProfile {
  RenderOptions Render;
  bool LinuxConsole = false;  // TERM says the Linux console (here or at the far end of SSH)
  std::string Enter;          // sent once at the start
  std::string Leave;          // sent at every way out; safe to send after a cut-off sequence
  bool WindowTitles = false;  // the terminal has a window title to set
  std::string RestoreTitle;   // puts the user's title back and keeps it saved
  std::vector<TerminalKeyString> Keys;
  // What a lone byte 0x08 stands for: Backspace where that key sends it; where it sends
  // 0x7F, Ctrl-H, or Ctrl-Backspace where Ctrl-H arrives as a sequence of its own.
  BiosKey ControlH{0x08, 0x0E};
};

TerminalProfile DescribeTerminal(const TerminalFacts& facts);

// A terminfo string without its padding ("$<5>", "$<2*/>"), which only slow terminals need.
std::string WithoutPadding(const char* capability);

}  // namespace viradav
