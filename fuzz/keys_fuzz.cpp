// libFuzzer target for the terminal key decoder: any bytes, in any chunks, at any
// arrival times, with any terminal key strings and held modifiers.
//
// Input: byte 0 says how many terminal key strings follow (low 2 bits) and which
// modifiers the console reports as held (bits 2-4); each key string is a length byte and
// that many bytes (its key and modifiers from the first byte). The rest is a list of
// events: a control byte, then for a feed its length byte and bytes. Control bits 0-1:
// 0 feed, 1 Expire, 2 take every key, 3 Expire at the pending Deadline exactly; bits 2-7
// the time step before it (a few fixed steps around the Esc timeout, else
// proportional). Times only move forward.
// The target aborts when the decoder breaks a promise: a Deadline in the past or more
// than the Esc timeout ahead, bytes still pending once the timeout has run out, a key
// from nothing.
// Build and run: fuzz/run.sh keys.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"

using namespace viradav;

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

constexpr uint64_t Timeout = KeyDecoder::EscTimeoutMicros;

// Steps that land on the edges of the Esc timeout, then steps that grow with the byte.
uint64_t TimeStep(uint8_t code) {
  switch (code) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return Timeout - 1;
    case 3:
      return Timeout;
    case 4:
      return Timeout + 1;
    case 5:
      return Timeout / 2;
    default:
      return uint64_t{code} * code * 37;  // up to about 143 ms
  }
}

struct Reader {
  const uint8_t* Data;
  size_t Size;
  size_t Pos = 0;
  bool More() const { return Pos < Size; }
  uint8_t Byte() { return Pos < Size ? Data[Pos++] : 0; }
  std::string_view Bytes(size_t n) {
    if (n > Size - Pos) n = Size - Pos;
    std::string_view s(reinterpret_cast<const char*>(Data + Pos), n);
    Pos += n;
    return s;
  }
};

void CheckDeadline(const KeyDecoder& d, uint64_t now) {
  if (const auto deadline = d.Deadline()) {
    if (*deadline <= now) Broken("a pending deadline that has already passed");
    if (*deadline > now + Timeout) Broken("a deadline further off than the Esc timeout");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const uint8_t head = in.Byte();
  std::vector<TerminalKeyString> strings;
  for (int i = 0; i < (head & 3); ++i) {
    const uint8_t length = in.Byte();
    const uint8_t meaning = in.Byte();
    strings.push_back({std::string(in.Bytes(length % 16)),
                       static_cast<NamedKey>(meaning % (static_cast<int>(NamedKey::KpEqual) + 1)),
                       (meaning >> 6) & 7u});
  }
  const unsigned held = (head >> 2) & 7u;
  KeyDecoder decoder(std::move(strings), held ? std::function<unsigned()>([held] { return held; })
                                              : std::function<unsigned()>());

  uint64_t now = 1'000'000;
  size_t fed = 0;
  size_t keys = 0;
  while (in.More()) {
    const uint8_t control = in.Byte();
    now += TimeStep(control >> 2);
    switch (control & 3) {
      case 0: {
        const std::string_view bytes = in.Bytes(in.Byte());
        decoder.Feed(bytes, now);
        fed += bytes.size();
        CheckDeadline(decoder, now);
        break;
      }
      case 1:
        decoder.Expire(now);
        CheckDeadline(decoder, now);
        break;
      case 2:
        while (decoder.HasKey()) {
          decoder.TakeKey();
          ++keys;
        }
        break;
      case 3:
        if (const auto deadline = decoder.Deadline()) {
          now = *deadline;
          decoder.Expire(now);
          if (decoder.Deadline()) Broken("bytes still pending at their deadline");
        }
        break;
    }
  }
  // No more bytes: once the Esc timeout has run out, nothing may be left waiting.
  now += Timeout;
  decoder.Expire(now);
  if (decoder.Deadline()) Broken("bytes still pending after the Esc timeout");
  while (decoder.HasKey()) {
    decoder.TakeKey();
    ++keys;
  }
  // Every byte becomes at most one key (a UTF-8 character or a sequence is one key).
  if (keys > fed) Broken("more keys than bytes");
  return 0;
}
