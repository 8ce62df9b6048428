// viradav: the control program of the OMNIBRENNER EPROM programmer.
// For now only the terminal backend: an empty screen until Esc. The application's own
// start-up replaces this once the main screen exists.
#include <cstdio>
#include <span>
#include <string>

#include "platform/host_clock.h"
#include "platform/terminal.h"

int main() {
  using namespace viradav;
  std::string error;
  const auto tty = TerminalSession::Open(&error);
  if (!tty) {
    std::fprintf(stderr, "viradav: %s\n", error.c_str());
    return 1;
  }
  MonotonicClock clock;
  TerminalScreen screen(*tty);
  TerminalKeyboard keyboard(*tty, screen, clock);
  const std::span<uint8_t> cells = screen.VideoMemory(0xB800);
  for (size_t i = 0; i + 1 < 80 * 25 * 2 && i + 1 < cells.size(); i += 2) {
    cells[i] = ' ';
    cells[i + 1] = 0x07;
  }
  for (;;) {
    const uint8_t ch = keyboard.ReadKey();
    if (ch == 27) break;
    if (ch == 0) keyboard.ReadKey();  // the scan code of an extended key
  }
  return 0;  // the session puts the terminal back
}
