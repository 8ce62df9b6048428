#include "platform/host/host_clock.h"

#include <time.h>

#include <cerrno>

namespace viradav {

uint64_t MonotonicClock::NowMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
}

uint64_t MonotonicClock::NowNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000 + static_cast<uint64_t>(now.tv_nsec);
}

void MonotonicClock::DelayMicros(uint64_t micros) {
  timespec left{static_cast<time_t>(micros / 1'000'000),
                static_cast<long>((micros % 1'000'000) * 1000)};
  // A signal (a resize) cuts the sleep short; nanosleep says how much is left.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace viradav
