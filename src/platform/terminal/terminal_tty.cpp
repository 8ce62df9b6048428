#include "platform/terminal/terminal_tty.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <linux/keyboard.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host/fatal_signals.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminfo.h"

namespace viradav {

namespace {

// What the signal handlers and atexit need to put the terminal back. Process-wide by
// necessity: they can reach nothing else. Filled before the terminal is changed.
struct RestoreState {
  std::atomic<bool> Active{false};
  int Fd = -1;
  termios Saved{};
  char Bytes[1024] = {};
  size_t Length = 0;
  int WakeWrite = -1;
  volatile sig_atomic_t Resized = 0;
  struct sigaction OldWinch {};
  // To take the terminal over again after a stop (SIGTSTP, or SIGSTOP from outside).
  termios Raw{};
  char EnterBytes[1024] = {};
  size_t EnterLength = 0;
  struct sigaction OldTstp {};
  struct sigaction OldCont {};
};
RestoreState State;
std::atomic<bool> SessionOpen{false};
std::atomic<bool> AtExitRegistered{false};

bool WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

// From a signal handler the write must not hang (a stalled SSH link): the descriptor
// goes non-blocking and gets about a second to take the bytes.
void WriteFromSignal(int fd, const char* bytes, size_t length) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  for (int attempt = 0; length > 0 && attempt < 100;) {
    const ssize_t written = write(fd, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<size_t>(written);
    } else if (written < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    } else {
      const timespec pause{0, 10'000'000};
      nanosleep(&pause, nullptr);
      ++attempt;
    }
  }
}

void RestoreTerminal(bool fromSignal) {
  if (!State.Active.exchange(false)) return;
  if (fromSignal) {
    WriteFromSignal(State.Fd, State.Bytes, State.Length);
    tcsetattr(State.Fd, TCSANOW, &State.Saved);
  } else {
    WriteAll(State.Fd, State.Bytes, State.Length);
    tcsetattr(State.Fd, TCSADRAIN, &State.Saved);
  }
}

void RestoreOnSignal(void*) {
  const int savedErrno = errno;
  RestoreTerminal(true);
  errno = savedErrno;
}

void RestoreAtExit() { RestoreTerminal(false); }

void OnWindowChange(int) {
  const int savedErrno = errno;
  State.Resized = 1;
  if (State.WakeWrite >= 0) {
    const char byte = 'w';
    [[maybe_unused]] const ssize_t ignored = write(State.WakeWrite, &byte, 1);
  }
  errno = savedErrno;
}

// Ctrl-Z of a shell's job control (sent from outside: in raw mode Ctrl-Z is a key):
// give the terminal back as it was, then stop as the default action would.
void OnTerminalStop(int) {
  const int savedErrno = errno;
  RestoreTerminal(true);
  kill(getpid(), SIGSTOP);
  errno = savedErrno;
}

// Continued after a stop (also one by SIGSTOP, which cannot be caught): the shell has
// had the terminal meanwhile, so its modes are set again and the screen is drawn anew
// (the resize path redraws everything).
void OnTerminalContinue(int) {
  const int savedErrno = errno;
  if (State.Fd >= 0) {
    tcsetattr(State.Fd, TCSANOW, &State.Raw);
    WriteFromSignal(State.Fd, State.EnterBytes, State.EnterLength);
    // The signal-time writes left the descriptor non-blocking; the program's own
    // writes expect it blocking again.
    const int flags = fcntl(State.Fd, F_GETFL);
    if (flags >= 0) fcntl(State.Fd, F_SETFL, flags & ~O_NONBLOCK);
    State.Active = true;
    OnWindowChange(SIGWINCH);
  }
  errno = savedErrno;
}

}  // namespace

std::unique_ptr<TerminalSession> TerminalSession::Open(std::string* error) {
  auto fail = [&](std::string reason) {
    if (error != nullptr) *error = std::move(reason);
    return std::unique_ptr<TerminalSession>();
  };
  if (SessionOpen.exchange(true)) return fail("a terminal session is already open");
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios saved{};
  if (fd < 0 || tcgetattr(fd, &saved) != 0) {
    const std::string reason = std::string("no terminal (/dev/tty): ") + std::strerror(errno);
    if (fd >= 0) close(fd);
    SessionOpen = false;
    return fail(reason);
  }
  int wake[2];
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    const std::string reason = std::string("no pipe: ") + std::strerror(errno);
    close(fd);
    SessionOpen = false;
    return fail(reason);
  }

  std::unique_ptr<TerminalSession> session(new TerminalSession());
  session->Fd_ = fd;
  session->WakeRead_ = wake[0];
  session->WakeWrite_ = wake[1];
  session->Profile_ = ProfileOfTerminal(fd);
  char keyboardType = 0;
  session->LinuxVt_ = ioctl(fd, KDGKBTYPE, &keyboardType) == 0;

  // Everything the way back needs is in place before the terminal is touched.
  State.Fd = fd;
  State.Saved = saved;
  const std::string& leave = session->Profile_.Leave;
  State.Length = std::min(leave.size(), sizeof State.Bytes);
  std::memcpy(State.Bytes, leave.data(), State.Length);
  State.WakeWrite = wake[1];
  State.Resized = 0;
  session->CleanupHandle_ = AddSignalCleanup(RestoreOnSignal, nullptr);
  if (!AtExitRegistered.exchange(true)) std::atexit(RestoreAtExit);
  struct sigaction winch {};
  winch.sa_handler = OnWindowChange;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, &State.OldWinch);
  State.Active = true;

  termios raw = saved;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;  // reads never wait; poll does the waiting
  raw.c_cc[VTIME] = 0;
  State.Raw = raw;
  const std::string& enter = session->Profile_.Enter;
  State.EnterLength = std::min(enter.size(), sizeof State.EnterBytes);
  std::memcpy(State.EnterBytes, enter.data(), State.EnterLength);
  struct sigaction stop {};
  stop.sa_handler = OnTerminalStop;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &stop, &State.OldTstp);
  struct sigaction cont {};
  cont.sa_handler = OnTerminalContinue;
  sigemptyset(&cont.sa_mask);
  cont.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &cont, &State.OldCont);
  tcsetattr(fd, TCSAFLUSH, &raw);
  session->Write(session->Profile_.Enter);
  return session;
}

TerminalSession::~TerminalSession() {
  Restore();
  RemoveSignalCleanup(CleanupHandle_);
  sigaction(SIGWINCH, &State.OldWinch, nullptr);
  sigaction(SIGTSTP, &State.OldTstp, nullptr);
  sigaction(SIGCONT, &State.OldCont, nullptr);
  State.WakeWrite = -1;
  State.Fd = -1;
  close(WakeRead_);
  close(WakeWrite_);
  close(Fd_);
  SessionOpen = false;
}

void TerminalSession::Restore() { RestoreTerminal(false); }

bool TerminalSession::TakeResize() {
  char drain[64];
  while (read(WakeRead_, drain, sizeof drain) > 0) {
  }
  if (!State.Resized) return false;
  State.Resized = 0;
  return true;
}

TerminalSize TerminalSession::Size() const {
  winsize size{};
  if (ioctl(Fd_, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row};
}

bool TerminalSession::Write(std::string_view bytes) {
  return WriteAll(Fd_, bytes.data(), bytes.size());
}

long TerminalSession::Read(char* buffer, size_t size) {
  const ssize_t got = read(Fd_, buffer, size);
  if (got >= 0) return static_cast<long>(got);
  return errno == EINTR || errno == EAGAIN ? 0 : -1;
}

bool TerminalSession::StartTone(unsigned hertz, unsigned milliseconds) {
  if (!LinuxVt_ || hertz == 0) return false;
  // The argument: duration in ms in the high word, the timer chip's divisor in the low.
  const unsigned long divisor = std::min<unsigned long>(1193180UL / hertz, 0xFFFF);
  const unsigned long arg = (std::min(milliseconds, 0xFFFFu) << 16) | divisor;
  return ioctl(Fd_, KDMKTONE, arg) == 0;
}

unsigned TerminalSession::ConsoleModifiers() const {
  if (!LinuxVt_) return 0;
  char arg = 6;  // TIOCLINUX 6: the shift state, bits by KG_SHIFT, KG_CTRL, KG_ALT
  if (ioctl(Fd_, TIOCLINUX, &arg) != 0) return 0;
  const auto state = static_cast<unsigned char>(arg);
  unsigned mods = 0;
  if (state & (1 << KG_SHIFT)) mods |= ModShift;
  if (state & (1 << KG_CTRL)) mods |= ModCtrl;
  if (state & (1 << KG_ALT)) mods |= ModAlt;
  return mods;
}

}  // namespace viradav
