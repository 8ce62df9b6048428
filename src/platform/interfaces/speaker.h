// The PC speaker: a tone of a frequency for a number of milliseconds, then silence.
#pragma once

namespace viradav {

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Tone(unsigned hertz, unsigned milliseconds) = 0;
};

}  // namespace viradav
