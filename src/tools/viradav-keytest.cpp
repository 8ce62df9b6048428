// viradav-keytest: what the terminal backend makes of this terminal. Draws a code page
// 437 test card (a double and a single frame, the arrows, the German umlauts, the 16
// colours as foreground and background) and shows every key as the BIOS would deliver
// it ("key 00 3F" for F5, "key 84 00" for ä: character, then scan code, in hex), with a
// list of the last keys. Ins switches the cursor between underline and block.
//
// Ends when Esc is pressed twice in a row. Every other key, Ctrl-C included, is only
// shown: in raw mode Ctrl-C is a key like any other, and the test wants to see it. Only
// while the terminal is too small for the card (below 80 x 24) Ctrl-C ends it, as it
// ends the program.
//
//   viradav-keytest [LOGFILE]       or   VIRADAV_KEYLOG=LOGFILE viradav-keytest
//
// With a log file, one line is appended for each key ("key 00 3F"), "ready" once the
// card is on the screen and "end" at the end, each flushed at once (the tmux test reads it).
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "platform/host/host_clock.h"
#include "platform/terminal/terminal.h"

namespace viradav {
namespace {

constexpr uint8_t Normal = 0x07;
constexpr uint8_t Title = 0x70;
constexpr uint8_t Card = 0x1E;  // yellow on blue
constexpr uint8_t Frame = 0x1F;

class Card437 {
 public:
  explicit Card437(TerminalScreen& screen) : Screen_(screen), Cells_(screen.VideoMemory(0xB800)) {}

  void Put(int col, int row, uint8_t ch, uint8_t attr) {
    const size_t at = (static_cast<size_t>(row) * 80 + col) * 2;
    if (col < 0 || col >= 80 || row < 0 || row >= 25 || at + 1 >= Cells_.size()) return;
    Cells_[at] = ch;
    Cells_[at + 1] = attr;
  }
  // Text in code page 437 bytes.
  void Text(int col, int row, const std::string& text, uint8_t attr) {
    for (unsigned char c : text) Put(col++, row, c, attr);
  }
  void Fill(int row, uint8_t attr) {
    for (int col = 0; col < 80; ++col) Put(col, row, ' ', attr);
  }
  // Corners and sides: top-left, top-right, bottom-left, bottom-right, horizontal, vertical.
  void Box(int left, int top, int right, int bottom, const uint8_t (&ch)[6], uint8_t attr) {
    for (int row = top; row <= bottom; ++row) {
      for (int col = left; col <= right; ++col) Put(col, row, ' ', attr);
    }
    for (int col = left + 1; col < right; ++col) {
      Put(col, top, ch[4], attr);
      Put(col, bottom, ch[4], attr);
    }
    for (int row = top + 1; row < bottom; ++row) {
      Put(left, row, ch[5], attr);
      Put(right, row, ch[5], attr);
    }
    Put(left, top, ch[0], attr);
    Put(right, top, ch[1], attr);
    Put(left, bottom, ch[2], attr);
    Put(right, bottom, ch[3], attr);
  }
  void Cursor(int col, int row, bool block) {
    VideoRegs regs;
    regs.AH = 0x02;
    regs.DL = static_cast<uint8_t>(col);
    regs.DH = static_cast<uint8_t>(row);
    Screen_.VideoBios(regs);
    regs = {};
    regs.AH = 0x01;  // shapes for an 8-line cell; the VGA BIOS scales them
    regs.CH = block ? 0 : 6;
    regs.CL = 7;
    Screen_.VideoBios(regs);
  }

 private:
  TerminalScreen& Screen_;
  std::span<uint8_t> Cells_;
};

std::string Hex2(unsigned value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

// A readable name for the diagnostic list (code page 437 bytes).
std::string KeyName(BiosKey key) {
  static const char* const Function[] = {"F1", "F2", "F3", "F4", "F5",
                                         "F6", "F7", "F8", "F9", "F10"};
  if (key.Char == 0) {
    const uint8_t s = key.Scan;
    if (s >= 0x3B && s <= 0x44) return Function[s - 0x3B];
    if (s >= 0x54 && s <= 0x5D) return std::string("Shift-") + Function[s - 0x54];
    if (s >= 0x5E && s <= 0x67) return std::string("Ctrl-") + Function[s - 0x5E];
    if (s >= 0x68 && s <= 0x71) return std::string("Alt-") + Function[s - 0x68];
    switch (s) {
      case 0x85:
        return "F11";
      case 0x86:
        return "F12";
      case 0x87:
        return "Shift-F11";
      case 0x88:
        return "Shift-F12";
      case 0x89:
        return "Ctrl-F11";
      case 0x8A:
        return "Ctrl-F12";
      case 0x8B:
        return "Alt-F11";
      case 0x8C:
        return "Alt-F12";
      case 0x47:
        return "Home";
      case 0x48:
        return "\x18 Up";
      case 0x49:
        return "PgUp";
      case 0x4B:
        return "\x1B Left";
      case 0x4C:
        return "keypad 5";
      case 0x4D:
        return "\x1A Right";
      case 0x4F:
        return "End";
      case 0x50:
        return "\x19 Down";
      case 0x51:
        return "PgDn";
      case 0x52:
        return "Ins";
      case 0x53:
        return "Del";
      case 0x73:
        return "Ctrl-Left";
      case 0x74:
        return "Ctrl-Right";
      case 0x75:
        return "Ctrl-End";
      case 0x76:
        return "Ctrl-PgDn";
      case 0x77:
        return "Ctrl-Home";
      case 0x84:
        return "Ctrl-PgUp";
      case 0x8D:
        return "Ctrl-Up";
      case 0x91:
        return "Ctrl-Down";
      case 0x92:
        return "Ctrl-Ins";
      case 0x93:
        return "Ctrl-Del";
      case 0x0F:
        return "Shift-Tab";
      case 0x94:
        return "Ctrl-Tab";
      case 0x03:
        return "Ctrl-2";
      default:
        break;
    }
    if (s >= 0x97 && s <= 0xA3) return "Alt-cursor block";
    if (s >= 0x78 && s <= 0x81) return "Alt-digit";
    return "Alt or other extended key";
  }
  switch (key.Char) {
    case 8:
      return "Backspace";
    case 9:
      return "Tab";
    case 13:
      return key.Scan == 0xE0 ? "keypad Enter" : "Enter";
    case 27:
      return "Esc";
    default:
      break;
  }
  if (key.Char < 32) return std::string("Ctrl-") + static_cast<char>('@' + key.Char);
  std::string name = "'";
  name += static_cast<char>(key.Char);
  name += "'";
  if (key.Scan >= 0x47 && key.Scan <= 0x53 && key.Char >= '*' && key.Char <= '9') name += " keypad";
  if (key.Scan == 0xE0) name += " keypad";
  return name;
}

void DrawCard(Card437& card, const std::string& term) {
  for (int row = 0; row < 25; ++row) card.Fill(row, Normal);
  card.Fill(0, Title);
  card.Text(1, 0, "viradav-keytest: Tasten, Zeichensatz, Farben        Ende: zweimal Esc", Title);
  static constexpr uint8_t Double[6] = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
  static constexpr uint8_t Single[6] = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
  card.Box(0, 1, 39, 6, Double, Frame);
  card.Box(40, 1, 79, 6, Single, Frame);
  card.Text(2, 2, "Doppelrahmen", Card);
  card.Text(2, 3, "Pfeile:  \x18 \x19 \x1A \x1B", Card);
  card.Text(2, 4, "Umlaute: \x84 \x94 \x81 \x8E \x99 \x9A \xE1", Card);
  card.Text(42, 2, "Einfacher Rahmen", Card);
  card.Text(42, 3, "Zeichen: \xB0\xB1\xB2\xDB\xDC\xDF \xF9\xFA\xFE \x01\x02\x7F", Card);
  card.Text(42, 4, "Rahmen:  \xDA\xC4\xC2\xBF \xC9\xCD\xCB\xBB \xC3\xC5\xB4 \xCC\xCE\xB9", Card);
  card.Text(1, 8, "Vordergrund:", Normal);
  card.Text(1, 9, "Hintergrund:", Normal);
  for (int colour = 0; colour < 16; ++colour) {
    const auto digit = static_cast<uint8_t>("0123456789ABCDEF"[colour]);
    card.Put(14 + colour * 2, 8, digit, static_cast<uint8_t>(colour));
    // Black digits on the light backgrounds, white on the dark ones.
    card.Put(14 + colour * 2, 9, digit,
             static_cast<uint8_t>(colour << 4 | ((colour == 7 || colour >= 9) ? 0x00 : 0x0F)));
  }
  card.Text(50, 8, "TERM=" + term.substr(0, 25), Normal);
  card.Text(1, 11, "Letzte Taste:", Normal);
  card.Text(1, 12, std::string(78, '\xC4'), Normal);
}

}  // namespace
}  // namespace viradav

int main(int argc, char** argv) {
  using namespace viradav;
  const char* logName = argc > 1 ? argv[1] : std::getenv("VIRADAV_KEYLOG");
  std::FILE* log = logName != nullptr && logName[0] != '\0' ? std::fopen(logName, "a") : nullptr;
  if (logName != nullptr && logName[0] != '\0' && log == nullptr) {
    std::fprintf(stderr, "viradav-keytest: cannot open %s\n", logName);
    return 1;
  }
  auto note = [&](const std::string& line) {
    if (log == nullptr) return;
    std::fprintf(log, "%s\n", line.c_str());
    std::fflush(log);
  };

  std::string error;
  auto tty = TerminalSession::Open(&error);
  if (!tty) {
    std::fprintf(stderr, "viradav-keytest: %s\n", error.c_str());
    return 1;
  }
  MonotonicClock clock;
  TerminalScreen screen(*tty);
  PresentPacer pacer(screen, clock);
  TerminalKeyboard keyboard(*tty, screen, pacer, clock);
  keyboard.SetQuitHandler([&] {  // Ctrl-C while the terminal is too small for the card
    note("end");
    tty->Restore();
    std::exit(0);
  });
  const char* term = std::getenv("TERM");
  Card437 card(screen);
  DrawCard(card, term != nullptr ? term : "(leer)");

  bool block = false;
  card.Cursor(15, 11, block);
  std::deque<std::string> recent;
  unsigned count = 0;
  bool lastWasEsc = false;
  bool ready = false;
  for (;;) {
    card.Fill(24, Title);
    card.Text(1, 24,
              "Tasten: " + std::to_string(count) +
                  "   verworfen: " + std::to_string(keyboard.Dropped()) +
                  "   Bytes: " + std::to_string(screen.BytesWritten()) +
                  "   Cursor: " + (block ? "Block" : "Unterstrich") + " (Ins)",
              Title);
    if (!ready) {
      screen.Present();
      note("ready");
      ready = true;
    }
    const BiosKey key = keyboard.ReadKey();
    ++count;
    const std::string code = "key " + Hex2(key.Char) + " " + Hex2(key.Scan);
    note(code);
    if (key == BiosKey::Ext(0x52)) {
      block = !block;
      keyboard.SetStatusByte(keyboard.StatusByte() ^ InsertStatusBit);
    }
    card.Text(15, 11, std::string(40, ' '), Normal);
    card.Text(15, 11, code + "  " + KeyName(key), 0x0F);
    card.Cursor(15, 11, block);
    recent.push_back(code + "  " + KeyName(key));
    if (recent.size() > 11) recent.pop_front();
    for (int i = 0; i < 11; ++i) {
      card.Text(1, 13 + i, std::string(60, ' '), Normal);
      if (i < static_cast<int>(recent.size())) card.Text(1, 13 + i, recent[i], Normal);
    }
    const bool isEsc = key.Char == 27;
    if (isEsc && lastWasEsc) break;
    lastWasEsc = isEsc;
  }
  note("end");
  if (log != nullptr) std::fclose(log);
  return 0;
}
