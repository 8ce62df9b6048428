// The running terminal's profile from the environment (TERM, COLORTERM, TMUX) and TERM's
// terminfo entry, read with libtinfo. Kept apart because <term.h> defines a macro for
// every capability name. Without an entry the profile is the common xterm-like one.
#pragma once

#include "platform/terminal/terminal_profile.h"

namespace viradav {

TerminalProfile ProfileOfTerminal(int fd);

}  // namespace viradav
