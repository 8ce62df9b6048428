#include "platform/terminal_profile.h"

namespace viradav {

std::string WithoutPadding(const char* capability) {
  std::string out;
  if (capability == nullptr) return out;
  for (const char* p = capability; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end != '\0' && *end != '>') ++end;
      if (*end == '>') {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

TerminalProfile DescribeTerminal(const TerminalFacts& facts) {
  TerminalProfile profile;
  auto cap = [&](const char* name) -> std::string {
    return facts.String ? WithoutPadding(facts.String(name)) : std::string();
  };
  profile.LinuxConsole = facts.Term == "linux" || facts.Term.rfind("linux-", 0) == 0;

  if (facts.ColorTerm == "truecolor" || facts.ColorTerm == "24bit") {
    profile.Render.Colours = ColourDepth::TrueColour;
  } else if (facts.Colours >= 16 || facts.InTmux) {
    profile.Render.Colours = ColourDepth::Sixteen;
  } else {
    profile.Render.Colours = ColourDepth::Eight;
  }
  // tmux takes DECSCUSR and passes it on to the terminal outside, even under TERM=screen,
  // whose entry has no Ss.
  const std::string setShape = cap("Ss");
  if (profile.LinuxConsole) {
    profile.Render.Shapes = CursorShapes::LinuxConsole;
  } else if (!setShape.empty() || facts.InTmux) {
    profile.Render.Shapes = CursorShapes::Decscusr;
  } else {
    profile.Render.Shapes = CursorShapes::None;
  }

  std::string smcup = cap("smcup");
  std::string rmcup = cap("rmcup");
  if (smcup.empty() && !profile.LinuxConsole) {
    smcup = "\x1B[?1049h";  // every xterm-like terminal has it, whatever its entry says
    rmcup = "\x1B[?1049l";
  }
  const std::string smkx = cap("smkx");
  const std::string rmkx = cap("rmkx");

  profile.Enter = smcup + smkx;
  if (!profile.LinuxConsole) profile.Enter += "\x1B[?1036s\x1B[?1036h";  // save, then set
  profile.Enter += "\x1B[?7l";

  // CAN first: it ends any escape sequence a crash may have cut off half-way.
  profile.Leave = "\x18\x1B[0m";
  switch (profile.Render.Shapes) {
    case CursorShapes::Decscusr: {
      const std::string reset = cap("Se");
      profile.Leave += reset.empty() ? std::string("\x1B[0 q") : reset;
      break;
    }
    case CursorShapes::LinuxConsole:
      profile.Leave += "\x1B[?0c";
      break;
    case CursorShapes::None:
      break;
  }
  profile.Leave += "\x1B[?25h\x1B[?7h";
  if (!profile.LinuxConsole) profile.Leave += "\x1B[?1036r";  // metaSendsEscape as it was
  profile.Leave += rmkx;
  // Without an alternate screen (the Linux console) the program's screen is cleared.
  profile.Leave += rmcup.empty() ? std::string("\x1B[H\x1B[2J") : rmcup;

  profile.Keys = TerminfoKeyStrings(facts.String ? facts.String
                                                 : [](const char*) -> const char* { return nullptr; });
  return profile;
}

}  // namespace viradav
