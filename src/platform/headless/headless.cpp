/*
 * Finds US scan codes for characters and plays a script of keys to the program under test. Type
 * queues each byte with its scan code, and ReadKey hands the queue out from the front.
 */
#include "platform/headless/headless.h"

#include <cstring>

namespace viradav {

uint8_t UsScanCode(uint8_t ch) {
  // Rows of the US keyboard with the scan code of their first key.
  struct Row {
    uint8_t FirstScan;
    const char* Plain;
    const char* Shifted;
  };
  static constexpr Row Rows[] = {
      {0x02, "1234567890-=", "!@#$%^&*()_+"},
      {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
      {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
      {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
  };
  if (ch == ' ') return 0x39;
  if (ch == 13) return 0x1C;
  if (ch == 27) return 0x01;
  if (ch == 8) return 0x0E;
  if (ch == 9) return 0x0F;
  // Enter, Esc, Backspace and Tab are answered above, so codes 8, 9 and 13 do not count as
  // Ctrl-letters. Ctrl-C (3) becomes 'c', the fourth key of the last row: 0x2B + 3 = 0x2E.
  if (ch >= 1 && ch <= 26) {  // Ctrl-letter: the letter's key
    return UsScanCode(static_cast<uint8_t>('a' + ch - 1));
  }
  for (const Row& row : Rows) {
    for (const char* keys : {row.Plain, row.Shifted}) {
      // strchr would match 0 with the string's terminator and give a false scan code.
      if (ch == 0) break;
      const char* hit = std::strchr(keys, static_cast<char>(ch));
      if (hit != nullptr) return static_cast<uint8_t>(row.FirstScan + (hit - keys));
    }
  }
  return 0;
}

void ScriptedKeyboard::Type(const std::string& chars) {
  for (char c : chars) {
    const auto ch = static_cast<uint8_t>(c);
    Script_.push_back({ch, UsScanCode(ch)});
  }
}

BiosKey ScriptedKeyboard::ReadKey() {
  // Runs before the script is looked at, so keys the callback queues can answer this very read.
  if (BeforeRead) BeforeRead();
  BiosKey key{27, 0x01};
  if (Script_.empty()) {
    // The first 64 reads past the end get Esc; the 65th throws and is not counted in KeysRead.
    if (++ReadsPastEnd > MaxReadsPastEnd) throw ScriptExhausted();
  } else {
    key = Script_.front();
    Script_.pop_front();
  }
  ++KeysRead;
  return key;
}

bool ScriptedKeyboard::KeyPressed() { return !Script_.empty(); }

}  // namespace viradav
