// The controlling terminal as the terminal backend uses it: /dev/tty in raw mode (no
// echo, no line editing, no signals from Ctrl-C, no flow control on Ctrl-S / Ctrl-Q, no
// output processing), set up for the program (alternate screen, keypad application mode,
// metaSendsEscape, autowrap off), its size, its resize notices and the Linux console's
// extras (tone, modifier state). Owns the terminal's file descriptors and its saved
// state; puts the terminal back exactly as it found it on every way out: Restore, the
// destructor, exit() (atexit) and every terminating or crash signal (through
// fatal_signals.h, with a restore string worked out in advance).
//
// One session per process: the signal path is process-wide. Never decodes or renders.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_profile.h"

namespace viradav {

struct TerminalSize {
  int Cols = 0;  // 0 when the terminal does not say
  int Rows = 0;
};

class TerminalSession {
 public:
  // Takes over /dev/tty, with TERM's terminfo entry (libtinfo) for the capabilities.
  // Empty, with the reason in `error`, when there is no terminal or a session is
  // already open; the terminal is untouched then.
  static std::unique_ptr<TerminalSession> Open(std::string* error = nullptr);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Puts the terminal back as it was. Safe to call more than once; later writes and
  // reads then go to a terminal in its own modes.
  void Restore();

  const TerminalProfile& Profile() const { return Profile_; }
  int InputFd() const { return Fd_; }
  // Becomes readable when a signal wants the program's attention (a resize); poll it
  // with the input and call TakeResize afterwards.
  int WakeFd() const { return WakeRead_; }
  // True once after one or more resizes; also drains WakeFd.
  bool TakeResize();
  TerminalSize Size() const;

  // Writes every byte, retrying after interruptions. False when the terminal is gone.
  bool Write(std::string_view bytes);
  // What the terminal has sent, without waiting: the byte count, 0 when nothing is
  // there, -1 when the terminal hung up.
  long Read(char* buffer, size_t size);

  // The Linux console's own services, false / 0 elsewhere (also over SSH).
  bool OnLinuxVt() const { return LinuxVt_; }
  // Starts a tone on the PC speaker (KDMKTONE); it stops by itself.
  bool StartTone(unsigned hertz, unsigned milliseconds);
  // The modifier keys held now (TIOCLINUX 6) as KeyModifier bits.
  unsigned ConsoleModifiers() const;

 private:
  TerminalSession() = default;

  int Fd_ = -1;
  int WakeRead_ = -1;
  int WakeWrite_ = -1;
  bool LinuxVt_ = false;
  int CleanupHandle_ = -1;
  TerminalProfile Profile_;
};

}  // namespace viradav
