#include "platform/terminal/terminal_profile.h"

#include <string>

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

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A TERM of this family, alone or with a suffix ("rxvt", "rxvt-unicode-256color").
bool Family(const std::string& term, const char* name) {
  const size_t n = std::char_traits<char>::length(name);
  return StartsWith(term, name) && (term.size() == n || term[n] == '-');
}

// Terminal emulators that draw the 16 colours with SGR 90-97 and 100-107, even under a
// TERM whose entry says 8 (TERM=xterm, rxvt, screen).
bool HasSixteenColours(const std::string& term) {
  for (const char* family : {"xterm", "rxvt", "screen", "tmux", "vte", "gnome", "konsole", "putty",
                             "st", "stterm", "alacritty", "kitty", "foot", "mintty", "wezterm",
                             "iterm", "iTerm2.app", "contour", "termite"}) {
    if (Family(term, family)) return true;
  }
  return false;
}

}  // namespace

TerminalProfile DescribeTerminal(const TerminalFacts& facts) {
  TerminalProfile profile;
  auto cap = [&](const char* name) -> std::string {
    return facts.String ? WithoutPadding(facts.String(name)) : std::string();
  };
  const std::string& term = facts.Term;
  profile.LinuxConsole = term == "linux" || StartsWith(term, "linux-");
  const bool rxvt = Family(term, "rxvt");  // rxvt, rxvt-unicode, rxvt-unicode-256color
  const bool st = Family(term, "st") || Family(term, "stterm");
  const bool kitty = term == "xterm-kitty" || Family(term, "kitty");
  // XTERM_VERSION is inherited by whatever runs inside xterm: only a TERM of xterm's own
  // family outside tmux is xterm itself.
  const bool xterm = facts.Xterm && !facts.InTmux && Family(term, "xterm");

  if (facts.ColorTerm == "truecolor" || facts.ColorTerm == "24bit") {
    profile.Render.Colours = ColourDepth::TrueColour;
  } else if (facts.Colours >= 16 || facts.InTmux ||
             (!profile.LinuxConsole && facts.Colours >= 8 && HasSixteenColours(term))) {
    profile.Render.Colours = ColourDepth::Sixteen;
  } else {
    // Bright foregrounds as bold: that is how the Linux console, and terminals with no
    // more than 8 colours, draw the bright ones.
    profile.Render.Colours = ColourDepth::Eight;
  }
  // tmux takes DECSCUSR and passes it on to the terminal outside, even under TERM=screen,
  // whose entry has no Ss; rxvt-unicode (9.21 on) and kitty have it without saying so.
  const std::string setShape = cap("Ss");
  if (profile.LinuxConsole) {
    profile.Render.Shapes = CursorShapes::LinuxConsole;
  } else if (!setShape.empty() || facts.InTmux || StartsWith(term, "rxvt-unicode") || kitty) {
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
  std::string smkx = cap("smkx");
  const std::string rmkx = cap("rmkx");
  if (st) {
    // st's application keypad sends the same codes for keypad 8 and keypad Up; without
    // it the cursor keys are cursor keys and the digits digits.
    for (size_t at; (at = smkx.find("\x1B=")) != std::string::npos;) smkx.erase(at, 2);
  }

  profile.WindowTitles = !profile.LinuxConsole;
  profile.Enter = smcup;
  if (profile.WindowTitles && smcup.find("\x1B[22;") == std::string::npos) {
    profile.Enter += "\x1B[22;2t";  // XTWINOPS: push the window title
  }
  profile.Enter += smkx;
  if (!profile.LinuxConsole) {
    profile.Enter += "\x1B[?1036s\x1B[?1036h";  // save, then set
    profile.Enter +=
        "\x1B[>4;2m";             // modifyOtherKeys 2: Ctrl-H, Ctrl-Enter, ... as CSI 27 ; m ; c ~
    profile.Enter += "\x1B[>1u";  // kitty keyboard protocol, push "disambiguate"
  }
  profile.Enter += "\x1B[?7l";
  profile.RestoreTitle = "\x1B[23;2t\x1B[22;2t";

  // CAN first: it ends any escape sequence a crash may have cut off half-way. Then the
  // key reports back (the kitty flags popped, modifyOtherKeys as configured) before the
  // SGR reset, so a terminal that took CSI > 4 m for an SGR has it undone at once.
  profile.Leave = "\x18";
  if (!profile.LinuxConsole) profile.Leave += "\x1B[<u\x1B[>4m";
  profile.Leave += "\x1B[0m";
  switch (profile.Render.Shapes) {
    case CursorShapes::Decscusr:
      // DECSCUSR 0 is "the terminal's default shape" nearly everywhere, but blinking
      // block in xterm, and terminfo's Se is a fixed shape; xterm gets its configured
      // cursor back from the soft reset below.
      if (!xterm) profile.Leave += "\x1B[0 q";
      break;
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
  if (profile.WindowTitles && rmcup.find("\x1B[23;") == std::string::npos) {
    profile.Leave += "\x1B[23;2t";  // pop the window title
  }
  if (xterm && profile.Render.Shapes == CursorShapes::Decscusr) {
    // DECSTR, on the normal screen (on the alternate one it would reset the cursor that
    // rmcup brings back): xterm's configured cursor shape; it also resets the SGR and
    // the keypad, which are the user's defaults by now, and autowrap, set again after.
    profile.Leave += "\x1B[!p\x1B[?7h";
  }

  auto lookup = facts.String ? facts.String : [](const char*) -> const char* { return nullptr; };
  profile.Keys = TerminfoKeyStrings(lookup);
  if (rxvt) {
    // rxvt's application keypad sends SS3 p..y only with NumLock off, for the cursor
    // functions printed on the keys; with NumLock on the digits come as digits.
    static constexpr struct {
      char Final;
      NamedKey Key;
    } Keypad[] = {{'p', NamedKey::Ins},   {'q', NamedKey::End},  {'r', NamedKey::Down},
                  {'s', NamedKey::PgDn},  {'t', NamedKey::Left}, {'u', NamedKey::KpCentre},
                  {'v', NamedKey::Right}, {'w', NamedKey::Home}, {'x', NamedKey::Up},
                  {'y', NamedKey::PgUp},  {'n', NamedKey::Del}};
    for (const auto& k : Keypad) profile.Keys.push_back({std::string("\x1BO") + k.Final, k.Key, 0});
  }
  // Where Backspace sends DEL, a lone BS is Ctrl-H, or Ctrl-Backspace where Ctrl-H comes
  // as a sequence (xterm's modifyOtherKeys, the kitty protocol).
  const std::string backspace = cap("kbs");
  const bool backspaceIsDel = backspace == "\x7F" && facts.Erase != 0x08;
  if (backspaceIsDel) {
    profile.ControlH = xterm || kitty ? BiosKey{0x7F, 0x0E} : BiosKey{0x08, 0x23};
  }
  return profile;
}

}  // namespace viradav
