// The key decoder: turns the bytes a terminal sends into keys as the classic PC BIOS
// keyboard read delivers them (a character with its scan code, or character 0 and the
// scan code of an extended key). It knows CSI and SS3 sequences with xterm modifiers,
// the keypad in application mode, rxvt's and the Linux console's own forms,
// modifyOtherKeys and CSI u (with the kitty keyboard protocol's keypad keys),
// ESC-prefixed Alt, UTF-8 (into code page 437) and the terminfo key strings of the
// running terminal, which are handed in at construction.
//
// It is pure: bytes come in through Feed with the time they arrived, keys go out through
// TakeKey; it never reads a file descriptor, never blocks and never throws. Time counts
// only for the Esc key: an ESC that is not followed by another byte within
// EscTimeoutMicros is a lone Esc press (Expire delivers it). A sequence that is not a
// key is dropped whole, never read as the keys of its bytes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/interfaces/keyboard.h"

namespace viradav {

// Modifier bits as xterm counts them (its parameter is 1 + these bits).
enum KeyModifier : unsigned { ModShift = 1, ModAlt = 2, ModCtrl = 4 };

// Keys that have no character of their own; each has a BIOS code for plain, Shift,
// Ctrl and Alt (see the table in key_decoder.cpp).
enum class NamedKey : uint8_t {
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Home,
  Up,
  PgUp,
  Left,
  Right,
  End,
  Down,
  PgDn,
  Ins,
  Del,
  KpCentre,  // keypad 5 without NumLock
  Tab,
  Enter,
  Backspace,
  Esc,
  KpEnter,
  KpStar,
  KpMinus,
  KpPlus,
  KpSlash,  // the keypad's operator keys
  Kp0,
  Kp1,
  Kp2,
  Kp3,
  Kp4,
  Kp5,
  Kp6,
  Kp7,
  Kp8,
  Kp9,
  KpDot,
  KpEqual,
};

// The BIOS key of a named key with modifiers: Alt wins over Ctrl, Ctrl over Shift, as in
// the BIOS's own translation. Empty where the BIOS has no code (Alt-keypad 5).
std::optional<BiosKey> NamedBiosKey(NamedKey key, unsigned modifiers);

// The BIOS key of a character typed with modifiers (a code point; Ctrl and Alt apply to
// ASCII only). Empty where the PC keyboard has no such key (Ctrl-1, Alt-ä).
std::optional<BiosKey> CharBiosKey(char32_t ch, unsigned modifiers);

// One key string of the running terminal (from terminfo) and the key it stands for.
struct TerminalKeyString {
  std::string Sequence;
  NamedKey Key;
  unsigned Modifiers = 0;
};

// The terminal's key strings from terminfo capabilities. `lookup` returns a
// capability's string or nullptr when the terminal has none. Only capabilities whose
// meaning does not depend on the terminal's numbering are taken: kf1-kf12 (kf13 and up
// mean Shift-F1 on xterm but Shift-F3 on rxvt and the Linux console), the cursor block,
// kcbt, kent and xterm's modified names (kLFT5, kDC3, ...). The keypad's corner
// capabilities (ka1, kb2, ...) are left out: in application mode they are the digits.
std::vector<TerminalKeyString> TerminfoKeyStrings(
    const std::function<const char*(const char* capability)>& lookup);

class KeyDecoder {
 public:
  // A lone Esc is told from the start of a sequence by the gap after it.
  static constexpr uint64_t EscTimeoutMicros = 40'000;

  // `terminalKeys` are tried before the built-in forms, so a terminal's own meaning of
  // an ambiguous string wins; strings that are not one escape sequence are ignored.
  // `consoleModifiers`, when given, reports the modifier keys held right now (the Linux
  // console sends F1 and Ctrl-F1 alike and tells the difference only this way); it is
  // asked for keys whose sequence carries no modifier of its own.
  // `controlH` is the key a lone byte 0x08 stands for (Backspace unless the terminal's
  // Backspace sends 0x7F).
  explicit KeyDecoder(std::vector<TerminalKeyString> terminalKeys = {},
                      std::function<unsigned()> consoleModifiers = {},
                      BiosKey controlH = {0x08, 0x0E});

  // Bytes that arrived at `nowMicros`. A pending ESC whose time ran out before them is
  // settled first, so it is not glued to bytes that came later.
  void Feed(std::string_view bytes, uint64_t nowMicros);
  // Settles pending bytes whose time ran out: a lone ESC becomes Esc, a sequence that
  // never finished is dropped.
  void Expire(uint64_t nowMicros);
  // When Expire should be called next; empty when nothing is pending.
  std::optional<uint64_t> Deadline() const;

  bool HasKey() const { return !Keys_.empty(); }
  // Pre: HasKey().
  BiosKey TakeKey();
  // Sequences and bytes dropped so far (for the diagnostic program).
  unsigned Dropped() const { return Dropped_; }

 private:
  struct Event;
  struct Step;
  void Decode(bool final);
  Step DecodeFront(std::string_view bytes, bool final) const;
  Step DecodeSequence(std::string_view bytes, bool final) const;
  Step DecodeUtf8(std::string_view bytes, bool final) const;
  std::optional<Event> Interpret(std::string_view sequence) const;
  std::optional<BiosKey> Resolve(const Event& event) const;

  std::vector<TerminalKeyString> TerminalKeys_;
  std::function<unsigned()> ConsoleModifiers_;
  BiosKey ControlH_;
  std::string Pending_;
  uint64_t PendingSince_ = 0;
  std::deque<BiosKey> Keys_;
  unsigned Dropped_ = 0;
};

}  // namespace viradav
