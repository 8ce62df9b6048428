#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <array>

#include "platform/headless/headless.h"
#include "platform/terminal/cp437.h"

namespace viradav {

namespace {

constexpr uint8_t Esc = 0x1B;
// No escape sequence a terminal sends for a key is anywhere near this long; a longer
// one is line noise and is dropped whole. Past MaxScan bytes without an end the scan
// gives up, so noise cannot make the pending bytes grow without bound.
constexpr size_t MaxSequence = 32;
constexpr size_t MaxScan = 256;

constexpr BiosKey X(uint8_t scan) { return BiosKey::Ext(scan); }
constexpr BiosKey C(uint8_t ch, uint8_t scan) { return {ch, scan}; }
// Marks a combination the BIOS has no code for.
constexpr BiosKey None{0, 0};

struct NamedCodes {
  BiosKey Plain, Shift, Ctrl, Alt;
};

// Index = NamedKey. The codes of the PC BIOS keyboard read; the separate cursor block
// gives the codes of the keypad's cursor keys (character 0, never 0xE0).
constexpr std::array<NamedCodes, 44> NamedTable = {{
    //  plain           Shift           Ctrl            Alt
    {X(0x3B), X(0x54), X(0x5E), X(0x68)},                    // F1
    {X(0x3C), X(0x55), X(0x5F), X(0x69)},                    // F2
    {X(0x3D), X(0x56), X(0x60), X(0x6A)},                    // F3
    {X(0x3E), X(0x57), X(0x61), X(0x6B)},                    // F4
    {X(0x3F), X(0x58), X(0x62), X(0x6C)},                    // F5
    {X(0x40), X(0x59), X(0x63), X(0x6D)},                    // F6
    {X(0x41), X(0x5A), X(0x64), X(0x6E)},                    // F7
    {X(0x42), X(0x5B), X(0x65), X(0x6F)},                    // F8
    {X(0x43), X(0x5C), X(0x66), X(0x70)},                    // F9
    {X(0x44), X(0x5D), X(0x67), X(0x71)},                    // F10
    {X(0x85), X(0x87), X(0x89), X(0x8B)},                    // F11
    {X(0x86), X(0x88), X(0x8A), X(0x8C)},                    // F12
    {X(0x47), X(0x47), X(0x77), X(0x97)},                    // Home
    {X(0x48), X(0x48), X(0x8D), X(0x98)},                    // Up
    {X(0x49), X(0x49), X(0x84), X(0x99)},                    // PgUp
    {X(0x4B), X(0x4B), X(0x73), X(0x9B)},                    // Left
    {X(0x4D), X(0x4D), X(0x74), X(0x9D)},                    // Right
    {X(0x4F), X(0x4F), X(0x75), X(0x9F)},                    // End
    {X(0x50), X(0x50), X(0x91), X(0xA0)},                    // Down
    {X(0x51), X(0x51), X(0x76), X(0xA1)},                    // PgDn
    {X(0x52), X(0x52), X(0x92), X(0xA2)},                    // Ins
    {X(0x53), X(0x53), X(0x93), X(0xA3)},                    // Del
    {X(0x4C), X(0x4C), X(0x8F), None},                       // keypad 5, no NumLock
    {C(0x09, 0x0F), X(0x0F), X(0x94), X(0xA5)},              // Tab
    {C(0x0D, 0x1C), C(0x0D, 0x1C), C(0x0A, 0x1C), X(0x1C)},  // Enter
    {C(0x08, 0x0E), C(0x08, 0x0E), C(0x7F, 0x0E), X(0x0E)},  // Backspace
    {C(0x1B, 0x01), C(0x1B, 0x01), C(0x1B, 0x01), X(0x01)},  // Esc
    {C(0x0D, 0xE0), C(0x0D, 0xE0), C(0x0A, 0xE0), X(0xA6)},  // keypad Enter
    {C('*', 0x37), C('*', 0x37), X(0x96), X(0x37)},          // keypad *
    {C('-', 0x4A), C('-', 0x4A), X(0x8E), X(0x4A)},          // keypad -
    {C('+', 0x4E), C('+', 0x4E), X(0x90), X(0x4E)},          // keypad +
    {C('/', 0xE0), C('/', 0xE0), X(0x95), X(0xA4)},          // keypad /
    {C('0', 0x52), C('0', 0x52), None, None},                // keypad 0
    {C('1', 0x4F), C('1', 0x4F), None, None},                // keypad 1
    {C('2', 0x50), C('2', 0x50), None, None},                // keypad 2
    {C('3', 0x51), C('3', 0x51), None, None},                // keypad 3
    {C('4', 0x4B), C('4', 0x4B), None, None},                // keypad 4
    {C('5', 0x4C), C('5', 0x4C), None, None},                // keypad 5
    {C('6', 0x4D), C('6', 0x4D), None, None},                // keypad 6
    {C('7', 0x47), C('7', 0x47), None, None},                // keypad 7
    {C('8', 0x48), C('8', 0x48), None, None},                // keypad 8
    {C('9', 0x49), C('9', 0x49), None, None},                // keypad 9
    {C('.', 0x53), C('.', 0x53), None, None},                // keypad point
    {C('=', 0x0D), C('=', 0x0D), None, None},                // keypad = (VT keypads)
}};
static_assert(NamedTable.size() == static_cast<size_t>(NamedKey::KpEqual) + 1);

// The numbers of `CSI n ~` (and rxvt's `CSI n ^`, `$`, `@`). From 25 on they are F13 and
// up, which rxvt and the Linux console send for Shift-F3 to Shift-F10 (their Shift-F1
// and Shift-F2 are F11 and F12, so those cannot be told apart from the real F11, F12).
struct TildeCode {
  int Number;
  NamedKey Key;
  unsigned Modifiers;
};
constexpr TildeCode TildeTable[] = {
    {1, NamedKey::Home, 0},       {2, NamedKey::Ins, 0},         {3, NamedKey::Del, 0},
    {4, NamedKey::End, 0},        {5, NamedKey::PgUp, 0},        {6, NamedKey::PgDn, 0},
    {7, NamedKey::Home, 0},       {8, NamedKey::End, 0},  // rxvt
    {11, NamedKey::F1, 0},        {12, NamedKey::F2, 0},         {13, NamedKey::F3, 0},
    {14, NamedKey::F4, 0},        {15, NamedKey::F5, 0},         {17, NamedKey::F6, 0},
    {18, NamedKey::F7, 0},        {19, NamedKey::F8, 0},         {20, NamedKey::F9, 0},
    {21, NamedKey::F10, 0},       {23, NamedKey::F11, 0},        {24, NamedKey::F12, 0},
    {25, NamedKey::F3, ModShift}, {26, NamedKey::F4, ModShift},  {28, NamedKey::F5, ModShift},
    {29, NamedKey::F6, ModShift}, {31, NamedKey::F7, ModShift},  {32, NamedKey::F8, ModShift},
    {33, NamedKey::F9, ModShift}, {34, NamedKey::F10, ModShift},
};

// Final bytes shared by CSI and SS3: cursor keys, keypad 5, F1-F4, back tab.
std::optional<NamedKey> LetterKey(uint8_t final) {
  switch (final) {
    case 'A':
      return NamedKey::Up;
    case 'B':
      return NamedKey::Down;
    case 'C':
      return NamedKey::Right;
    case 'D':
      return NamedKey::Left;
    case 'H':
      return NamedKey::Home;
    case 'F':
      return NamedKey::End;
    case 'E':
      return NamedKey::KpCentre;  // xterm's Begin
    case 'P':
      return NamedKey::F1;
    case 'Q':
      return NamedKey::F2;
    case 'R':
      return NamedKey::F3;
    case 'S':
      return NamedKey::F4;
    default:
      return std::nullopt;
  }
}

// SS3 finals of the keypad in application mode.
std::optional<NamedKey> KeypadKey(uint8_t final) {
  if (final >= 'p' && final <= 'y') {
    return static_cast<NamedKey>(static_cast<int>(NamedKey::Kp0) + (final - 'p'));
  }
  switch (final) {
    case 'M':
      return NamedKey::KpEnter;
    case 'j':
      return NamedKey::KpStar;
    case 'k':
      return NamedKey::KpPlus;
    case 'l':
      return NamedKey::KpPlus;  // the VT keypad's comma key; the Linux console's +
    case 'm':
      return NamedKey::KpMinus;
    case 'n':
      return NamedKey::KpDot;
    case 'o':
      return NamedKey::KpSlash;
    case 'X':
      return NamedKey::KpEqual;
    default:
      return std::nullopt;
  }
}

// The kitty keyboard protocol's own numbers (private-use code points) for the keypad:
// 57399 keypad 0 .. 57427 keypad Begin. The keys with NumLock off have numbers of their
// own, so keypad 7 and keypad Home differ as on the PC.
std::optional<NamedKey> KittyKeypadKey(int code) {
  static constexpr NamedKey Keys[] = {
      NamedKey::Kp0,      NamedKey::Kp1,     NamedKey::Kp2,    NamedKey::Kp3,     NamedKey::Kp4,
      NamedKey::Kp5,      NamedKey::Kp6,     NamedKey::Kp7,    NamedKey::Kp8,     NamedKey::Kp9,
      NamedKey::KpDot,    NamedKey::KpSlash, NamedKey::KpStar, NamedKey::KpMinus, NamedKey::KpPlus,
      NamedKey::KpEnter,  NamedKey::KpEqual, NamedKey::KpDot,  // 57416 the separator
      NamedKey::Left,     NamedKey::Right,   NamedKey::Up,     NamedKey::Down,    NamedKey::PgUp,
      NamedKey::PgDn,     NamedKey::Home,    NamedKey::End,    NamedKey::Ins,     NamedKey::Del,
      NamedKey::KpCentre,
  };
  static_assert(std::size(Keys) == 57427 - 57399 + 1);
  if (code < 57399 || code > 57427) return std::nullopt;
  return Keys[code - 57399];
}

// rxvt's a-d finals: Shift (after CSI) or Ctrl (after SS3) with Up, Down, Right, Left.
std::optional<NamedKey> RxvtArrow(uint8_t final) {
  switch (final) {
    case 'a':
      return NamedKey::Up;
    case 'b':
      return NamedKey::Down;
    case 'c':
      return NamedKey::Right;
    case 'd':
      return NamedKey::Left;
    default:
      return std::nullopt;
  }
}

// An xterm modifier parameter (1 + bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta) in our bits;
// Meta counts as Alt. Higher bits (kitty's Hyper, Caps Lock, Num Lock) are ignored.
unsigned ModifierParam(int value) {
  if (value <= 1) return 0;
  const unsigned bits = static_cast<unsigned>(value - 1);
  unsigned mods = 0;
  if (bits & 1) mods |= ModShift;
  if (bits & (2 | 8)) mods |= ModAlt;
  if (bits & 4) mods |= ModCtrl;
  return mods;
}

// Parameters of a CSI or SS3: numbers separated by ';', an empty one is 0; a ':' starts
// sub-parameters, which are skipped. Anything else (private markers, intermediates)
// means the sequence is not a key.
std::optional<std::vector<int>> Parameters(std::string_view text) {
  std::vector<int> values;
  if (text.empty()) return values;
  int value = 0;
  bool sub = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (!sub) value = std::min(value * 10 + (c - '0'), 1 << 21);
    } else if (c == ':') {
      sub = true;
    } else if (c == ';') {
      values.push_back(value);
      value = 0;
      sub = false;
    } else {
      return std::nullopt;
    }
  }
  values.push_back(value);
  return values;
}

enum class Scan { Complete, Incomplete, Broken };

// How far the escape sequence at the front of `s` reaches (s[0] is ESC, s[1] is not
// ESC). Grammar:
//   ESC x                   x any other byte: Alt with x
//   ESC [ [ F               Linux console F1-F5
//   ESC [ P* I* F           CSI: P parameter bytes 0x30-0x3F, I intermediates 0x20-0x2F,
//   ESC O P* F              SS3  F a final byte 0x40-0x7E, or rxvt's '$'
// A byte outside the grammar breaks the sequence; it is not part of it.
Scan ScanEscape(std::string_view s, size_t& length) {
  const auto b1 = static_cast<uint8_t>(s[1]);
  if (b1 != '[' && b1 != 'O') {
    length = 2;
    return Scan::Complete;
  }
  if (b1 == '[' && s.size() >= 3 && s[2] == '[') {
    if (s.size() < 4) {
      length = s.size();
      return Scan::Incomplete;
    }
    const auto f = static_cast<uint8_t>(s[3]);
    length = (f >= 0x40 && f <= 0x7E) ? 4 : 3;
    return length == 4 ? Scan::Complete : Scan::Broken;
  }
  size_t i = 2;
  for (; i < s.size() && i < MaxScan; ++i) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (c == '$' || (c >= 0x40 && c <= 0x7E)) {
      length = i + 1;
      return length > MaxSequence ? Scan::Broken : Scan::Complete;
    }
    if (c < 0x20 || c > 0x3F) {
      length = i;
      return Scan::Broken;
    }
  }
  length = i;
  return i >= MaxScan ? Scan::Broken : Scan::Incomplete;
}

bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::optional<BiosKey> NamedBiosKey(NamedKey key, unsigned modifiers) {
  const NamedCodes& codes = NamedTable[static_cast<size_t>(key)];
  BiosKey result = codes.Plain;
  if (modifiers & ModAlt) {
    result = codes.Alt;
  } else if (modifiers & ModCtrl) {
    result = codes.Ctrl;
  } else if (modifiers & ModShift) {
    result = codes.Shift;
  }
  if (result == None) return std::nullopt;
  return result;
}

std::optional<BiosKey> CharBiosKey(char32_t ch, unsigned modifiers) {
  if (ch >= 0x80) {
    if (modifiers & (ModCtrl | ModAlt)) return std::nullopt;
    const std::optional<uint8_t> code = Cp437FromUnicode(ch);
    if (!code) return std::nullopt;
    return BiosKey{*code, 0};
  }
  const auto c = static_cast<uint8_t>(ch);
  const auto lower = static_cast<uint8_t>(IsAsciiLetter(ch) ? (c | 0x20) : c);
  if (modifiers & ModAlt) {
    switch (c) {
      case ' ':
        return C(' ', 0x39);
      case 0x08:
      case 0x7F:
        return X(0x0E);  // Alt-Backspace
      case 0x09:
        return X(0xA5);  // Alt-Tab
      case 0x0D:
        return X(0x1C);  // Alt-Enter
      case 0x1B:
        return X(0x01);  // Alt-Esc
      case 0x00:
      case 0x1C:
      case 0x1D:
      case 0x1E:
      case 0x1F:
        return std::nullopt;
      default:
        break;
    }
    // Alt gives the scan code of the key alone (a shifted character counts as its key);
    // the digit row moved to 0x78-0x83 because its own codes 2-13 are taken.
    const uint8_t scan = UsScanCode(lower);
    if (scan == 0) return std::nullopt;
    if (scan >= 0x02 && scan <= 0x0D) return X(static_cast<uint8_t>(scan + 0x76));
    return X(scan);
  }
  if (modifiers & ModCtrl) {
    if (IsAsciiLetter(ch)) return C(static_cast<uint8_t>(c & 0x1F), UsScanCode(lower));
    switch (c) {
      case '@':
      case '2':
      case ' ':
        return X(0x03);
      case '^':
      case '6':
        return C(0x1E, 0x07);
      case '_':
      case '-':
        return C(0x1F, 0x0C);
      case '[':
      case '{':
        return C(0x1B, 0x1A);
      case '\\':
      case '|':
        return C(0x1C, 0x2B);
      case ']':
      case '}':
        return C(0x1D, 0x1B);
      case 0x0D:
        return C(0x0A, 0x1C);  // Ctrl-Enter
      case 0x09:
        return X(0x94);  // Ctrl-Tab
      case 0x08:
      case 0x7F:
        return C(0x7F, 0x0E);  // Ctrl-Backspace
      default:
        break;
    }
    if (c >= 0x20) return std::nullopt;  // Ctrl-1, Ctrl-comma: no such key
    // A control character stays what it is.
  } else if (modifiers & ModShift) {
    if (c == 0x09) return X(0x0F);  // Shift-Tab
    if (c >= 'a' && c <= 'z') return C(static_cast<uint8_t>(c - 0x20), UsScanCode(c));
  }
  switch (c) {
    case 0x00:
      return X(0x03);  // Ctrl-2, Ctrl-Space
    case 0x08:
    case 0x7F:
      return C(0x08, 0x0E);  // Backspace (terminals send either)
    case 0x1C:
      return C(0x1C, 0x2B);  // Ctrl-backslash
    case 0x1D:
      return C(0x1D, 0x1B);  // Ctrl-]
    case 0x1E:
      return C(0x1E, 0x07);  // Ctrl-6
    case 0x1F:
      return C(0x1F, 0x0C);  // Ctrl-minus
    default:
      return C(c, UsScanCode(c));  // Tab, Enter, Esc, Ctrl-letters, printables
  }
}

// What a byte string stands for, before the modifiers are turned into a BIOS code.
struct KeyDecoder::Event {
  bool Named = false;
  NamedKey Key = NamedKey::Esc;
  char32_t Char = 0;
  unsigned Modifiers = 0;
  bool ExplicitModifiers = false;  // the sequence said which modifiers were held
  bool LoneBackspaceByte = false;  // byte 0x08 alone: the decoder's ControlH_

  static Event Of(NamedKey key, unsigned mods, bool explicitMods) {
    return {true, key, 0, mods, explicitMods};
  }
  static Event Character(char32_t ch, unsigned mods) {
    return {false, NamedKey::Esc, ch, mods, true};
  }
  static Event ControlH() { return {false, NamedKey::Esc, 0x08, 0, true, true}; }
};

struct KeyDecoder::Step {
  enum Kind { Key, Drop, NeedMore } What = NeedMore;
  size_t Length = 0;
  Event Ev;

  static Step Found(Event ev, size_t length) { return {Key, length, ev}; }
  static Step Dropped(size_t length) { return {Drop, std::max<size_t>(length, 1), {}}; }
  static Step More() { return {NeedMore, 0, {}}; }
};

KeyDecoder::KeyDecoder(std::vector<TerminalKeyString> terminalKeys,
                       std::function<unsigned()> consoleModifiers, BiosKey controlH)
    : ConsoleModifiers_(std::move(consoleModifiers)), ControlH_(controlH) {
  // Keep only strings that are exactly one escape sequence by the grammar; a string the
  // grammar would cut differently could never be matched.
  for (TerminalKeyString& key : terminalKeys) {
    const std::string& s = key.Sequence;
    if (s.size() < 2 || static_cast<uint8_t>(s[0]) != Esc || static_cast<uint8_t>(s[1]) == Esc) {
      continue;
    }
    size_t length = 0;
    if (ScanEscape(s, length) == Scan::Complete && length == s.size()) {
      TerminalKeys_.push_back(std::move(key));
    }
  }
}

void KeyDecoder::Feed(std::string_view bytes, uint64_t nowMicros) {
  Expire(nowMicros);
  if (bytes.empty()) return;
  if (Pending_.empty()) PendingSince_ = nowMicros;
  Pending_.append(bytes);
  const size_t before = Pending_.size();
  Decode(false);
  // What is left over arrived with this feed at the latest.
  if (!Pending_.empty() && Pending_.size() < before) PendingSince_ = nowMicros;
}

void KeyDecoder::Expire(uint64_t nowMicros) {
  if (!Pending_.empty() && nowMicros >= PendingSince_ + EscTimeoutMicros) Decode(true);
}

std::optional<uint64_t> KeyDecoder::Deadline() const {
  if (Pending_.empty()) return std::nullopt;
  return PendingSince_ + EscTimeoutMicros;
}

BiosKey KeyDecoder::TakeKey() {
  const BiosKey key = Keys_.front();
  Keys_.pop_front();
  return key;
}

// `final`: no more bytes will come for what is pending, so nothing may wait.
void KeyDecoder::Decode(bool final) {
  while (!Pending_.empty()) {
    const Step step = DecodeFront(Pending_, final);
    if (step.What == Step::NeedMore) break;
    if (step.What == Step::Key) {
      const std::optional<BiosKey> key = Resolve(step.Ev);
      if (key) {
        Keys_.push_back(*key);
      } else {
        ++Dropped_;
      }
    } else {
      ++Dropped_;
    }
    Pending_.erase(0, std::min(step.Length, Pending_.size()));
  }
}

KeyDecoder::Step KeyDecoder::DecodeFront(std::string_view bytes, bool final) const {
  const auto b = static_cast<uint8_t>(bytes[0]);
  if (b >= 0x80) return DecodeUtf8(bytes, final);
  if (b == 0x08) return Step::Found(Event::ControlH(), 1);
  if (b != Esc) return Step::Found(Event::Character(b, 0), 1);
  if (bytes.size() == 1) {
    return final ? Step::Found(Event::Of(NamedKey::Esc, 0, true), 1) : Step::More();
  }
  const auto b1 = static_cast<uint8_t>(bytes[1]);
  if (b1 == Esc) {
    // ESC ESC is two presses of Esc, except where the second ESC begins the sequence of
    // a named key that came with it: rxvt's way of sending Alt with cursor and F keys.
    if (bytes.size() == 2 && !final) return Step::More();
    if (bytes.size() >= 3 && (bytes[2] == '[' || bytes[2] == 'O')) {
      const Step inner = DecodeSequence(bytes.substr(1), final);
      if (inner.What == Step::NeedMore) return inner;
      if (inner.What == Step::Key && inner.Ev.Named) {
        Event ev = inner.Ev;
        ev.Modifiers |= ModAlt;
        ev.ExplicitModifiers = true;
        return Step::Found(ev, inner.Length + 1);
      }
    }
    return Step::Found(Event::Of(NamedKey::Esc, 0, true), 1);
  }
  if (b1 >= 0x80) {
    // Alt with a non-ASCII character: the PC keyboard has no such key; drop both.
    const Step ch = DecodeUtf8(bytes.substr(1), final);
    if (ch.What == Step::NeedMore) return ch;
    return Step::Dropped(ch.Length + 1);
  }
  return DecodeSequence(bytes, final);
}

// bytes[0] is ESC, bytes[1] neither ESC nor above 0x7F.
KeyDecoder::Step KeyDecoder::DecodeSequence(std::string_view bytes, bool final) const {
  size_t length = 0;
  switch (ScanEscape(bytes, length)) {
    case Scan::Broken:
      return Step::Dropped(length);
    case Scan::Incomplete:
      if (!final) return Step::More();
      // ESC [ or ESC O and nothing more: Alt-[ or Alt-O after all.
      if (length == 2)
        return Step::Found(Event::Character(static_cast<uint8_t>(bytes[1]), ModAlt), 2);
      return Step::Dropped(length);
    case Scan::Complete:
      break;
  }
  const std::string_view sequence = bytes.substr(0, length);
  for (const TerminalKeyString& key : TerminalKeys_) {
    if (key.Sequence == sequence) {
      return Step::Found(Event::Of(key.Key, key.Modifiers, key.Modifiers != 0), length);
    }
  }
  if (length == 2) {
    return Step::Found(Event::Character(static_cast<uint8_t>(bytes[1]), ModAlt), 2);
  }
  const std::optional<Event> event = Interpret(sequence);
  if (!event) return Step::Dropped(length);
  return Step::Found(*event, length);
}

// sequence: a complete CSI (ESC [ ...), SS3 (ESC O ...) or Linux console F key.
std::optional<KeyDecoder::Event> KeyDecoder::Interpret(std::string_view sequence) const {
  const auto final = static_cast<uint8_t>(sequence.back());
  if (sequence.size() == 4 && sequence[2] == '[') {  // Linux console: ESC [ [ A .. E
    if (final >= 'A' && final <= 'E') {
      return Event::Of(static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (final - 'A')), 0,
                       false);
    }
    return std::nullopt;
  }
  const bool ss3 = sequence[1] == 'O';
  const std::optional<std::vector<int>> params =
      Parameters(sequence.substr(2, sequence.size() - 3));
  if (!params) return std::nullopt;
  const std::vector<int>& p = *params;

  if (ss3) {
    // ESC O F, with a modifier as the last parameter in old xterms (ESC O 5 A, ESC O 2 P).
    const unsigned mods = p.empty() ? 0 : ModifierParam(p.back());
    const bool explicitMods = !p.empty();
    if (const auto key = LetterKey(final)) return Event::Of(*key, mods, explicitMods);
    if (const auto key = KeypadKey(final)) return Event::Of(*key, mods, explicitMods);
    if (const auto key = RxvtArrow(final); key && p.empty()) return Event::Of(*key, ModCtrl, true);
    return std::nullopt;
  }

  if (final == '~' && p.size() == 3 && p[0] == 27) {  // modifyOtherKeys: CSI 27 ; m ; c ~
    return Event::Character(static_cast<char32_t>(p[2]), ModifierParam(p[1]));
  }
  if (final == 'u' && (p.size() == 1 || p.size() == 2)) {  // CSI c ; m u
    const unsigned mods = p.size() == 2 ? ModifierParam(p[1]) : 0;
    if (const auto key = KittyKeypadKey(p[0])) return Event::Of(*key, mods, true);
    return Event::Character(static_cast<char32_t>(p[0]), mods);
  }
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    if (p.empty() || p.size() > 2 || (final != '~' && p.size() != 1)) return std::nullopt;
    const TildeCode* code = std::find_if(std::begin(TildeTable), std::end(TildeTable),
                                         [&](const TildeCode& t) { return t.Number == p[0]; });
    if (code == std::end(TildeTable)) return std::nullopt;
    unsigned mods = code->Modifiers;
    bool explicitMods = p.size() == 2;
    if (p.size() == 2) mods |= ModifierParam(p[1]);
    // rxvt: ^ Ctrl, $ Shift, @ Ctrl-Shift.
    if (final == '^' || final == '@') mods |= ModCtrl;
    if (final == '$' || final == '@') mods |= ModShift;
    if (final != '~') explicitMods = true;
    return Event::Of(code->Key, mods, explicitMods || code->Modifiers != 0);
  }
  if (final == 'Z' && p.size() <= 2) return Event::Of(NamedKey::Tab, ModShift, true);  // back tab
  if (final == 'G' && p.empty()) return Event::Of(NamedKey::KpCentre, 0, false);  // Linux keypad 5
  if (const auto key = LetterKey(final)) {
    // CSI 1 ; m F (xterm), CSI m F (old xterm), CSI F.
    if (p.size() == 2 && p[0] <= 1) return Event::Of(*key, ModifierParam(p[1]), true);
    if (p.size() == 1) return Event::Of(*key, ModifierParam(p[0]), p[0] > 1);
    if (p.empty()) return Event::Of(*key, 0, false);
    return std::nullopt;
  }
  if (const auto key = RxvtArrow(final); key && p.empty()) return Event::Of(*key, ModShift, true);
  return std::nullopt;
}

KeyDecoder::Step KeyDecoder::DecodeUtf8(std::string_view bytes, bool final) const {
  const auto b = static_cast<uint8_t>(bytes[0]);
  size_t length = 0;
  char32_t ch = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    ch = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    ch = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    ch = b & 0x07;
  } else {
    return Step::Dropped(1);  // a stray continuation byte or no lead byte at all
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return final ? Step::Dropped(i) : Step::More();
    const auto c = static_cast<uint8_t>(bytes[i]);
    if ((c & 0xC0) != 0x80) return Step::Dropped(i);
    ch = (ch << 6) | (c & 0x3F);
  }
  const bool overlong = (length == 3 && ch < 0x800) || (length == 4 && ch < 0x10000);
  if (overlong || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return Step::Dropped(length);
  return Step::Found(Event::Character(ch, 0), length);
}

std::optional<BiosKey> KeyDecoder::Resolve(const Event& event) const {
  if (event.LoneBackspaceByte) return ControlH_;
  if (!event.Named) return CharBiosKey(event.Char, event.Modifiers);
  NamedKey key = event.Key;
  unsigned mods = event.Modifiers;
  if (!event.ExplicitModifiers && ConsoleModifiers_) {
    const unsigned held = ConsoleModifiers_();
    // The Linux console's keymap sends F11 and F12 for Shift-F1 and Shift-F2.
    if ((held & ModShift) && (key == NamedKey::F11 || key == NamedKey::F12)) {
      key = key == NamedKey::F11 ? NamedKey::F1 : NamedKey::F2;
    }
    mods |= held;
  }
  return NamedBiosKey(key, mods);
}

std::vector<TerminalKeyString> TerminfoKeyStrings(
    const std::function<const char*(const char*)>& lookup) {
  std::vector<TerminalKeyString> keys;
  auto add = [&](const char* capability, NamedKey key, unsigned mods) {
    const char* value = lookup(capability);
    if (value != nullptr && value[0] != '\0') keys.push_back({value, key, mods});
  };
  static constexpr const char* FunctionKeys[] = {"kf1", "kf2", "kf3", "kf4",  "kf5",  "kf6",
                                                 "kf7", "kf8", "kf9", "kf10", "kf11", "kf12"};
  for (int i = 0; i < 12; ++i) {
    add(FunctionKeys[i], static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + i), 0);
  }
  struct Cursor {
    const char* Plain;
    const char* Shifted;   // the standard shifted capability
    const char* Extended;  // xterm's base name for kXXX2 .. kXXX8
    NamedKey Key;
  };
  static constexpr Cursor CursorKeys[] = {
      {"khome", "kHOM", "kHOM", NamedKey::Home}, {"kend", "kEND", "kEND", NamedKey::End},
      {"kcuu1", "kri", "kUP", NamedKey::Up},     {"kcud1", "kind", "kDN", NamedKey::Down},
      {"kcub1", "kLFT", "kLFT", NamedKey::Left}, {"kcuf1", "kRIT", "kRIT", NamedKey::Right},
      {"kpp", "kPRV", "kPRV", NamedKey::PgUp},   {"knp", "kNXT", "kNXT", NamedKey::PgDn},
      {"kich1", "kIC", "kIC", NamedKey::Ins},    {"kdch1", "kDC", "kDC", NamedKey::Del},
  };
  for (const Cursor& c : CursorKeys) {
    add(c.Plain, c.Key, 0);
    add(c.Shifted, c.Key, ModShift);
    // xterm's suffixes are its modifier parameter: 2 Shift, 3 Alt, 5 Ctrl, ...
    for (int suffix = 2; suffix <= 8; ++suffix) {
      const std::string name = std::string(c.Extended) + static_cast<char>('0' + suffix);
      add(name.c_str(), c.Key, ModifierParam(suffix));
    }
  }
  add("kcbt", NamedKey::Tab, ModShift);
  add("kent", NamedKey::KpEnter, 0);
  return keys;
}

}  // namespace viradav
