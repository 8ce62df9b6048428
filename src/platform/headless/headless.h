// Headless backends for tests: a keyboard fed from a script of keys, a speaker that
// records its tones, a virtual clock that only advances when someone waits on it, and
// a screen that is a PcVideo (with any adapter set) nobody looks at.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/interfaces/clock.h"
#include "platform/interfaces/keyboard.h"
#include "platform/interfaces/speaker.h"

namespace viradav {

// Keys are delivered in script order. Reading past the end of the script is a test
// fault: it is counted in ReadsPastEnd and answered with Esc, so a program waiting for
// a key that never comes unwinds instead of hanging. A program that keeps asking after
// MaxReadsPastEnd such answers would never end: the keyboard then throws
// ScriptExhausted, which the test framework reports as a failure.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the program kept reading keys after the script ended") {}
};

class ScriptedKeyboard : public Keyboard {
 public:
  static constexpr unsigned MaxReadsPastEnd = 64;

  ScriptedKeyboard() = default;
  // Each byte of `chars` as a plain key (scan code from the US layout where known).
  void Type(const std::string& chars);
  void Press(BiosKey key) { Script_.push_back(key); }
  void PressExt(uint8_t scan) { Script_.push_back(BiosKey::Ext(scan)); }

  BiosKey ReadKey() override;
  bool KeyPressed() override;
  uint8_t StatusByte() const override { return Status_; }
  void SetStatusByte(uint8_t value) override { Status_ = value; }

  // Called before every key is taken from the script: lets a test look at the screen while a modal
  // box waits.
  std::function<void()> BeforeRead;

  size_t Pending() const { return Script_.size(); }
  unsigned ReadsPastEnd = 0;
  unsigned KeysRead = 0;

 private:
  std::deque<BiosKey> Script_;
  uint8_t Status_ = 0;
};

struct ToneRecord {
  unsigned Hertz;
  unsigned Milliseconds;
  friend bool operator==(const ToneRecord&, const ToneRecord&) = default;
};

class RecordingSpeaker : public Speaker {
 public:
  void Tone(unsigned hertz, unsigned milliseconds) override {
    Tones.push_back({hertz, milliseconds});
  }
  std::vector<ToneRecord> Tones;
};

class VirtualClock : public Clock {
 public:
  uint64_t NowMicros() override { return Now_; }
  void DelayMicros(uint64_t micros) override { Now_ += micros; }
  // Lets a test move time on without anyone waiting.
  void Advance(uint64_t micros) { Now_ += micros; }

 private:
  uint64_t Now_ = 0;
};

// US-layout scan code of a plain character key, 0 when it has none.
uint8_t UsScanCode(uint8_t ch);

}  // namespace viradav
