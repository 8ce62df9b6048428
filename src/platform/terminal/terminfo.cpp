#include "platform/terminal/terminfo.h"

#include <term.h>  // last: it defines a macro for every capability name
#include <termios.h>

#include <cstdlib>

namespace viradav {

TerminalProfile ProfileOfTerminal(int fd) {
  const char* term = std::getenv("TERM");
  const char* colorTerm = std::getenv("COLORTERM");
  const char* tmux = std::getenv("TMUX");
  const char* xtermVersion = std::getenv("XTERM_VERSION");
  TerminalFacts facts;
  facts.Term = term != nullptr ? term : "";
  facts.ColorTerm = colorTerm != nullptr ? colorTerm : "";
  facts.InTmux = tmux != nullptr && tmux[0] != '\0';
  facts.Xterm = xtermVersion != nullptr && xtermVersion[0] != '\0';
  termios modes{};
  if (tcgetattr(fd, &modes) == 0) facts.Erase = static_cast<unsigned char>(modes.c_cc[VERASE]);
  int status = 0;
  // With a status pointer setupterm reports a missing entry instead of printing it.
  const bool found = term != nullptr && setupterm(term, fd, &status) == 0;  // curses.h calls 0 OK
  if (found) {
    facts.Colours = tigetnum("colors");
    facts.String = [](const char* capability) -> const char* {
      const char* value = tigetstr(capability);
      // (char*)-1: not a string capability; nullptr: the terminal has none.
      // NOLINTNEXTLINE(performance-no-int-to-ptr): tigetstr's own "not a string" mark
      if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return nullptr;
      return value;
    };
  }
  TerminalProfile profile = DescribeTerminal(facts);  // copies every string it keeps
  if (found) del_curterm(cur_term);
  return profile;
}

}  // namespace viradav
