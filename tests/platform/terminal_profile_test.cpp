/*
 * Describes terminals by hand and checks what DescribeTerminal makes of them: the strings for
 * entering and leaving, colour depth, cursor shapes and key table. Facts turns a map of terminfo
 * capabilities, a TERM name and a few flags into the input, so the entries under test do not come
 * from the host's terminfo. Strings are compared whole where the order of their parts matters and
 * searched for a part elsewhere. One test carries the result on into a KeyDecoder.
 */
#include "platform/terminal/terminal_profile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace viradav {
namespace {

// Capabilities as infocmp shows them for a few entries (only those used).
using Entry = std::map<std::string, std::string>;

const Entry XtermEntry = {
    {"smcup", "\x1B[?1049h\x1B[22;0;0t"},
    {"rmcup", "\x1B[?1049l\x1B[23;0;0t"},
    {"smkx", "\x1B[?1h\x1B="},
    {"rmkx", "\x1B[?1l\x1B>"},
    {"Ss", "\x1B[%p1%d q"},
    {"Se", "\x1B[2 q"},
    {"kf1", "\x1BOP"},
    {"khome", "\x1BOH"},
};
const Entry ScreenEntry = {
    {"smcup", "\x1B[?1049h"},  {"rmcup", "\x1B[?1049l"}, {"smkx", "\x1B[?1h\x1B="},
    {"rmkx", "\x1B[?1l\x1B>"}, {"kf1", "\x1BOP"},        {"khome", "\x1B[1~"},
};
const Entry LinuxEntry = {{"kf1", "\x1B[[A"}, {"khome", "\x1B[1~"}, {"kcbt", "\x1B\t"}};

// The literals are split after \x1B because a hex escape takes in all hex digits that follow:
// \x1B7 in one piece would be read as one number, not as ESC and the digit 7.
const Entry RxvtEntry = {
    {"smcup",
     "\x1B"
     "7\x1B[?47h"},
    {"rmcup",
     "\x1B[2J\x1B[?47l\x1B"
     "8"},
    {"smkx", "\x1B="},
    {"rmkx", "\x1B>"},
    {"kbs", "\x7F"},
    {"kent", "\x1BOM"},
};
const Entry StEntry = {
    {"smcup", "\x1B[?1049h"},  {"rmcup", "\x1B[?1049l"}, {"smkx", "\x1B[?1h\x1B="},
    {"rmkx", "\x1B[?1l\x1B>"}, {"Ss", "\x1B[%p1%d q"},   {"kbs", "\x7F"},
};

// The look-up keeps a reference to entry, so the map must outlive the returned facts; the tests
// pass file constants or locals that live to the end of the test. Erase and Xterm keep their
// defaults unless a test sets them afterwards.
TerminalFacts Facts(const Entry& entry, const char* term, int colours, bool inTmux = false,
                    const char* colorTerm = "") {
  TerminalFacts facts;
  facts.Term = term;
  facts.Colours = colours;
  facts.InTmux = inTmux;
  facts.ColorTerm = colorTerm;
  facts.String = [&entry](const char* cap) -> const char* {
    const auto it = entry.find(cap);
    return it == entry.end() ? nullptr : it->second.c_str();
  };
  return facts;
}

bool Contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

TEST(TerminalProfile, XtermWith256Colours) {
  const TerminalProfile p = DescribeTerminal(Facts(XtermEntry, "xterm-256color", 256));
  EXPECT_EQ(p.Render.Colours, ColourDepth::Sixteen);
  EXPECT_EQ(p.Render.Shapes, CursorShapes::Decscusr);
  EXPECT_FALSE(p.LinuxConsole);
  // The entry saves the title itself; the keypad in application mode; the key reports.
  EXPECT_EQ(p.Enter,
            "\x1B[?1049h\x1B[22;0;0t\x1B[?1h\x1B=\x1B[?1036s\x1B[?1036h\x1B[>4;2m\x1B[>1u"
            "\x1B[?7l");
  // Not the entry's Se (a steady block): the terminal's default shape.
  EXPECT_EQ(p.Leave,
            "\x18\x1B[<u\x1B[>4m\x1B[0m\x1B[0 q\x1B[?25h\x1B[?7h\x1B[?1036r\x1B[?1l\x1B>"
            "\x1B[?1049l\x1B[23;0;0t");
  EXPECT_TRUE(p.WindowTitles);
  // Of the eight capabilities two describe keys, kf1 and khome; the others must not end up in the
  // key table.
  EXPECT_EQ(p.Keys.size(), 2u);
}

TEST(TerminalProfile, XtermItselfGetsItsConfiguredCursorBackBySoftReset) {
  TerminalFacts facts = Facts(XtermEntry, "xterm", 8);
  facts.Xterm = true;
  const TerminalProfile p = DescribeTerminal(facts);
  // DECSCUSR 0 would be a blinking block in xterm; DECSTR comes after the normal screen
  // is back (it resets the saved cursor that rmcup restores), then autowrap again.
  EXPECT_FALSE(Contains(p.Leave, " q"));
  EXPECT_TRUE(p.Leave.ends_with("\x1B[?1049l\x1B[23;0;0t\x1B[!p\x1B[?7h")) << p.Leave;
  // XTERM_VERSION inherited by tmux or screen running inside xterm: not xterm.
  facts.InTmux = true;
  EXPECT_FALSE(Contains(DescribeTerminal(facts).Leave, "[!p"));
  facts.InTmux = false;
  facts.Term = "screen";
  EXPECT_FALSE(Contains(DescribeTerminal(facts).Leave, "[!p"));
}

TEST(TerminalProfile, SixteenColoursWhereTheTerminalHasThemWhateverTheEntrySays) {
  // An empty entry offers no Ss and no other hint, so the result can come from the name and the
  // number of colours alone.
  const Entry none;
  struct Case {
    const char* Term;
    int Colours;
    ColourDepth Want;
  };
  const Case cases[] = {
      {"xterm", 8, ColourDepth::Sixteen},  // xterm's own entry says 8
      {"xterm-color", 8, ColourDepth::Sixteen},
      {"rxvt", 8, ColourDepth::Sixteen},
      {"rxvt-unicode", 88, ColourDepth::Sixteen},
      {"st", 8, ColourDepth::Sixteen},
      {"screen", 8, ColourDepth::Sixteen},
      {"vte", 8, ColourDepth::Sixteen},
      {"alacritty", 256, ColourDepth::Sixteen},
      {"linux", 8, ColourDepth::Eight},     // bright foregrounds by bold
      {"ansi", 8, ColourDepth::Eight},      // unknown: what the entry says
      {"xtermish", 8, ColourDepth::Eight},  // not of xterm's family
      {"vt100", -1, ColourDepth::Eight},
      {"xterm-mono", -1, ColourDepth::Eight},  // no colours at all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DescribeTerminal(Facts(none, c.Term, c.Colours)).Render.Colours, c.Want)
        << "TERM=" << c.Term;
  }
}

TEST(TerminalProfile, CursorShapesWhereTheTerminalHasThemWithoutSs) {
  const Entry none;
  struct Case {
    const char* Term;
    CursorShapes Want;
  };
  const Case cases[] = {
      {"rxvt-unicode", CursorShapes::Decscusr},
      {"rxvt-unicode-256color", CursorShapes::Decscusr},
      {"xterm-kitty", CursorShapes::Decscusr},
      {"rxvt", CursorShapes::None},  // the old rxvt has no DECSCUSR
      {"vt220", CursorShapes::None},
  };
  for (const Case& c : cases) {
    const TerminalProfile p = DescribeTerminal(Facts(none, c.Term, 88));
    EXPECT_EQ(p.Render.Shapes, c.Want) << "TERM=" << c.Term;
    EXPECT_EQ(Contains(p.Leave, "\x1B[0 q"), c.Want == CursorShapes::Decscusr) << "TERM=" << c.Term;
  }
}

TEST(TerminalProfile, RxvtKeypadMeansTheCursorKeys) {
  const TerminalProfile p = DescribeTerminal(Facts(RxvtEntry, "rxvt-unicode", 88));
  EXPECT_TRUE(Contains(p.Enter, "\x1B="));  // keypad Enter, + and - stay distinct
  KeyDecoder decoder(p.Keys, {}, p.ControlH);
  // Application keypad codes are ESC O and a letter: w, x, n, p and u become Home, Up, Del, Ins
  // and the centre key, with the extended codes 0x47, 0x48, 0x53, 0x52 and 0x4C. M is keypad Enter
  // and k keypad plus. The 7 after k is a plain digit and must come out as the key of the top row.
  // The last two bytes are DEL and BS, told apart with the help of ControlH.
  decoder.Feed("\x1BOw\x1BOx\x1BOn\x1BOp\x1BOu\x1BOM\x1BOk7\x7F\x08", 0);
  std::vector<BiosKey> keys;
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  const std::vector<BiosKey> want = {
      BiosKey::Ext(0x47),  BiosKey::Ext(0x48), BiosKey::Ext(0x53),
      BiosKey::Ext(0x52),  BiosKey::Ext(0x4C), BiosKey{0x0D, 0xE0},
      BiosKey{'+', 0x4E},  BiosKey{'7', 0x08}, BiosKey{0x08, 0x0E},  // Backspace sends DEL ...
      BiosKey{0x08, 0x23},                                           // ... so BS is Ctrl-H
  };
  EXPECT_EQ(keys, want);
}

TEST(TerminalProfile, StKeepsTheKeypadNumericItsCodesAreAmbiguous) {
  const TerminalProfile p = DescribeTerminal(Facts(StEntry, "st-256color", 256));
  EXPECT_TRUE(Contains(p.Enter, "\x1B[?1h"));  // the cursor keys still in application mode
  // The entry's smkx holds both modes in one string, so the keypad part has to be cut out of it
  // while the cursor key part stays.
  EXPECT_FALSE(Contains(p.Enter, "\x1B="));
}

TEST(TerminalProfile, WhatALoneBackspaceByteMeans) {
  struct Case {
    const char* What;
    const Entry* Which;
    const char* Term;
    bool Xterm;
    // The byte the tty takes as erase; where it disagrees with kbs, as in the second row, the tty
    // wins.
    int Erase;
    // Character and scan code for a lone BS byte: 0x08 with 0x0E is Backspace, 0x08 with 0x23 is
    // Ctrl-H, 0x7F with 0x0E is Ctrl-Backspace. If the Backspace key sends BS, the byte must mean
    // that key. If it sends DEL, BS is free for Ctrl-H, or for Ctrl-Backspace where Ctrl-H arrives
    // as a sequence of its own.
    BiosKey Want;
  };
  const Entry bsIsBs = {{"kbs", "\x08"}};
  const Case cases[] = {
      {"Backspace sends BS", &bsIsBs, "vt100", false, 0x08, {0x08, 0x0E}},
      {"entry says DEL, tty says BS", &RxvtEntry, "rxvt", false, 0x08, {0x08, 0x0E}},
      {"Backspace sends DEL", &StEntry, "st", false, 0x7F, {0x08, 0x23}},
      {"xterm: Ctrl-H is a sequence", &StEntry, "xterm", true, 0x7F, {0x7F, 0x0E}},
      {"kitty: Ctrl-H is a sequence", &StEntry, "xterm-kitty", false, 0x7F, {0x7F, 0x0E}},
  };
  for (const Case& c : cases) {
    TerminalFacts facts = Facts(*c.Which, c.Term, 8);
    facts.Xterm = c.Xterm;
    facts.Erase = c.Erase;
    EXPECT_EQ(DescribeTerminal(facts).ControlH, c.Want) << c.What;
  }
}

TEST(TerminalProfile, TmuxWhateverTermSays) {
  // TERM=screen has 8 colours and no Ss, but tmux does 16 colours and cursor shapes.
  const TerminalProfile p = DescribeTerminal(Facts(ScreenEntry, "screen", 8, true));
  EXPECT_EQ(p.Render.Colours, ColourDepth::Sixteen);
  EXPECT_EQ(p.Render.Shapes, CursorShapes::Decscusr);
  EXPECT_TRUE(Contains(p.Leave, "\x1B[0 q"));
  // GNU screen itself, outside tmux: 16 colours, no cursor shapes (its entry has no Ss).
  const TerminalProfile screen = DescribeTerminal(Facts(ScreenEntry, "screen", 8, false));
  EXPECT_EQ(screen.Render.Colours, ColourDepth::Sixteen);
  EXPECT_EQ(screen.Render.Shapes, CursorShapes::None);
  EXPECT_FALSE(Contains(screen.Leave, " q"));
}

TEST(TerminalProfile, LinuxConsole) {
  const TerminalProfile p = DescribeTerminal(Facts(LinuxEntry, "linux", 8));
  EXPECT_TRUE(p.LinuxConsole);
  EXPECT_EQ(p.Render.Colours, ColourDepth::Eight);
  EXPECT_EQ(p.Render.Shapes, CursorShapes::LinuxConsole);
  EXPECT_EQ(p.Enter, "\x1B[?7l");  // no alternate screen, keypad mode, 1036, key reports
  EXPECT_FALSE(p.WindowTitles);
  // With no rmcup to bring an old screen back, leaving goes to the top left and clears. The
  // leading \x18 is CAN, which makes the terminal drop a sequence that was cut off halfway.
  EXPECT_EQ(p.Leave, "\x18\x1B[0m\x1B[?0c\x1B[?25h\x1B[?7h\x1B[H\x1B[2J");
  ASSERT_EQ(p.Keys.size(), 3u);
}

TEST(TerminalProfile, TrueColourFromColorterm) {
  EXPECT_EQ(
      DescribeTerminal(Facts(XtermEntry, "xterm-256color", 256, false, "truecolor")).Render.Colours,
      ColourDepth::TrueColour);
  EXPECT_EQ(DescribeTerminal(Facts(XtermEntry, "xterm", 8, false, "24bit")).Render.Colours,
            ColourDepth::TrueColour);
  EXPECT_EQ(DescribeTerminal(Facts(XtermEntry, "xterm", 8, false, "yes")).Render.Colours,
            ColourDepth::Sixteen);
}

TEST(TerminalProfile, UnknownTerminalGetsTheCommonModes) {
  const Entry none;
  const TerminalProfile p = DescribeTerminal(Facts(none, "dumb-but-xterm-like", -1));
  // The entry has no smcup or rmcup, so these strings are the profile's own fallback; entering and
  // leaving must use the same pair or the normal screen would not come back.
  EXPECT_TRUE(Contains(p.Enter, "\x1B[?1049h"));
  EXPECT_TRUE(Contains(p.Leave, "\x1B[?1049l"));
  EXPECT_TRUE(p.Keys.empty());
  // String is left unset as well, so the profile has to test it before calling it.
  TerminalFacts nothing;  // no look-up at all
  EXPECT_NO_FATAL_FAILURE(DescribeTerminal(nothing));
}

TEST(TerminalProfile, PaddingIsStripped) {
  EXPECT_EQ(WithoutPadding("\x1B[?1049h$<5>x$<2*/>"), "\x1B[?1049hx");
  EXPECT_EQ(WithoutPadding("cost $5"), "cost $5");
  EXPECT_EQ(WithoutPadding("open $<never closed"), "open $<never closed");
  EXPECT_EQ(WithoutPadding(nullptr), "");
}

}  // namespace
}  // namespace viradav
