// What the running terminal can do, and the bytes that set it up for the program and
// put it back, worked out from its terminfo entry and the environment. Pure: the caller
// hands in the look-ups, so every TERM can be tried in a test without a terminal.
//
// Set-up: the alternate screen (smcup), the keypad in application mode (smkx), xterm's
// metaSendsEscape (without it xterm turns Alt-d into a character with bit 7 set, which
// arrives as an umlaut) saved first, autowrap off (the last cell of a row must not
// wrap or scroll). Leaving undoes each in reverse and shows a normal cursor.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/terminal_render.h"

namespace viradav {

struct TerminalFacts {
  std::string Term;       // $TERM
  std::string ColorTerm;  // $COLORTERM
  bool InTmux = false;    // $TMUX is set: tmux speaks its own language whatever TERM says
  int Colours = -1;       // terminfo "colors", -1 when unknown
  // A terminfo string capability, nullptr when the terminal has none.
  std::function<const char*(const char* capability)> String;
};

struct TerminalProfile {
  RenderOptions Render;
  bool LinuxConsole = false;  // TERM says the Linux console (here or at the far end of SSH)
  std::string Enter;          // sent once at the start
  std::string Leave;          // sent at every way out; safe to send after a cut-off sequence
  std::vector<TerminalKeyString> Keys;
};

TerminalProfile DescribeTerminal(const TerminalFacts& facts);

// A terminfo string without its padding ("$<5>", "$<2*/>"), which only slow terminals need.
std::string WithoutPadding(const char* capability);

}  // namespace viradav
