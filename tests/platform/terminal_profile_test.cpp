#include "platform/terminal_profile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace viradav {
namespace {

// Capabilities as infocmp shows them for a few entries (only those used).
using Entry = std::map<std::string, std::string>;

const Entry XtermEntry = {
    {"smcup", "\x1B[?1049h\x1B[22;0;0t"}, {"rmcup", "\x1B[?1049l\x1B[23;0;0t"},
    {"smkx", "\x1B[?1h\x1B="},            {"rmkx", "\x1B[?1l\x1B>"},
    {"Ss", "\x1B[%p1%d q"},               {"Se", "\x1B[2 q"},
    {"kf1", "\x1BOP"},                    {"khome", "\x1BOH"},
};
const Entry ScreenEntry = {
    {"smcup", "\x1B[?1049h"}, {"rmcup", "\x1B[?1049l"}, {"smkx", "\x1B[?1h\x1B="},
    {"rmkx", "\x1B[?1l\x1B>"}, {"kf1", "\x1BOP"},       {"khome", "\x1B[1~"},
};
const Entry LinuxEntry = {{"kf1", "\x1B[[A"}, {"khome", "\x1B[1~"}, {"kcbt", "\x1B\t"}};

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
  EXPECT_EQ(p.Enter, "\x1B[?1049h\x1B[22;0;0t\x1B[?1h\x1B=\x1B[?1036s\x1B[?1036h\x1B[?7l");
  EXPECT_EQ(p.Leave,
            "\x18\x1B[0m\x1B[2 q\x1B[?25h\x1B[?7h\x1B[?1036r\x1B[?1l\x1B>"
            "\x1B[?1049l\x1B[23;0;0t");
  EXPECT_EQ(p.Keys.size(), 2u);
}

TEST(TerminalProfile, TmuxWhateverTermSays) {
  // TERM=screen has 8 colours and no Ss, but tmux does 16 colours and cursor shapes.
  const TerminalProfile p = DescribeTerminal(Facts(ScreenEntry, "screen", 8, true));
  EXPECT_EQ(p.Render.Colours, ColourDepth::Sixteen);
  EXPECT_EQ(p.Render.Shapes, CursorShapes::Decscusr);
  EXPECT_TRUE(Contains(p.Leave, "\x1B[0 q"));
  // GNU screen itself, outside tmux: what the entry says.
  const TerminalProfile screen = DescribeTerminal(Facts(ScreenEntry, "screen", 8, false));
  EXPECT_EQ(screen.Render.Colours, ColourDepth::Eight);
  EXPECT_EQ(screen.Render.Shapes, CursorShapes::None);
  EXPECT_FALSE(Contains(screen.Leave, " q"));
}

TEST(TerminalProfile, LinuxConsole) {
  const TerminalProfile p = DescribeTerminal(Facts(LinuxEntry, "linux", 8));
  EXPECT_TRUE(p.LinuxConsole);
  EXPECT_EQ(p.Render.Colours, ColourDepth::Eight);
  EXPECT_EQ(p.Render.Shapes, CursorShapes::LinuxConsole);
  EXPECT_EQ(p.Enter, "\x1B[?7l");  // no alternate screen, no keypad mode, no 1036
  EXPECT_EQ(p.Leave, "\x18\x1B[0m\x1B[?0c\x1B[?25h\x1B[?7h\x1B[H\x1B[2J");
  ASSERT_EQ(p.Keys.size(), 3u);
}

TEST(TerminalProfile, TrueColourFromColorterm) {
  EXPECT_EQ(DescribeTerminal(Facts(XtermEntry, "xterm-256color", 256, false, "truecolor"))
                .Render.Colours,
            ColourDepth::TrueColour);
  EXPECT_EQ(DescribeTerminal(Facts(XtermEntry, "xterm", 8, false, "24bit")).Render.Colours,
            ColourDepth::TrueColour);
  EXPECT_EQ(DescribeTerminal(Facts(XtermEntry, "xterm", 8, false, "yes")).Render.Colours,
            ColourDepth::Eight);
}

TEST(TerminalProfile, UnknownTerminalGetsTheCommonModes) {
  const Entry none;
  const TerminalProfile p = DescribeTerminal(Facts(none, "dumb-but-xterm-like", -1));
  EXPECT_TRUE(Contains(p.Enter, "\x1B[?1049h"));
  EXPECT_TRUE(Contains(p.Leave, "\x1B[?1049l"));
  EXPECT_TRUE(p.Keys.empty());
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
