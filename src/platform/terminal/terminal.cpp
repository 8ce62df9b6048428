#include "platform/terminal/terminal.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <cstdint>

#include "platform/host/fatal_signals.h"

namespace viradav {

namespace {
constexpr BiosKey CtrlC{0x03, 0x2E};
}  // namespace

TerminalScreen::TerminalScreen(TerminalSession& tty)
    : PcVideo(VideoHardware{}), Tty_(tty), Renderer_(tty.Profile().Render) {}

void TerminalScreen::Present() {
  const TerminalProfile& profile = Tty_.Profile();
  if (Tty_.TakeResize() || !SizeKnown_) {
    Size_ = Tty_.Size();
    SizeKnown_ = true;
    Renderer_.Invalidate();
    ShowingTooSmall_ = false;
    Title_.clear();  // after a stop and continue the terminal may show another title
  }
  VisibleScreen visible = Visible();
  Out_.clear();
  // A size of 0 means the terminal does not say (a serial line): assume it fits.
  const bool known = Size_.Cols > 0 && Size_.Rows > 0;
  const bool wide = !known || Size_.Cols >= visible.Cols;
  const bool full = wide && (!known || Size_.Rows >= visible.Rows);
  const bool oneShort = wide && !full && visible.Rows > 1 && Size_.Rows == visible.Rows - 1;
  if (!full && !oneShort) {
    if (!ShowingTooSmall_) {
      Renderer_.RenderTooSmall(visible.Cols, visible.Rows - 1, Size_.Cols, Size_.Rows, Out_);
      ShowingTooSmall_ = true;
    }
  } else {
    if (oneShort) {
      // The top row goes to the window title; the rest fills the terminal.
      const std::string title = WindowTitleOf(visible);
      if (profile.WindowTitles && (!TitleShown_ || title != Title_)) {
        AppendWindowTitle(title, Out_);
        Title_ = title;
      }
      visible.Cells += static_cast<size_t>(visible.Cols) * 2;
      visible.Rows -= 1;
      visible.CursorRow -= 1;  // a cursor in the title row is not shown
    } else if (TitleShown_ && profile.WindowTitles) {
      Out_ += profile.RestoreTitle;  // the whole screen fits again: the user's title back
      Title_.clear();
    }
    TitleShown_ = oneShort;
    Renderer_.Render(visible, Out_);
  }
  if (!Out_.empty()) {
    Tty_.Write(Out_);
    BytesWritten_ += Out_.size();
  }
}

TerminalKeyboard::TerminalKeyboard(TerminalSession& tty, TerminalScreen& screen,
                                   PresentPacer& pacer, Clock& clock)
    : Tty_(tty),
      Screen_(screen),
      Pacer_(pacer),
      Clock_(clock),
      Decoder_(tty.Profile().Keys,
               tty.OnLinuxVt()
                   ? std::function<unsigned()>([&tty] { return tty.ConsoleModifiers(); })
                   : std::function<unsigned()>(),
               tty.Profile().ControlH) {}

void TerminalKeyboard::Pump(bool wait) {
  int timeout = wait ? -1 : 0;
  if (const std::optional<uint64_t> deadline = Decoder_.Deadline()) {
    const uint64_t now = Clock_.NowMicros();
    const uint64_t left = *deadline > now ? *deadline - now : 0;
    if (wait) timeout = static_cast<int>((left + 999) / 1000);
  }
  // The third: a signal deferred to a safe point; waiting for a key is one.
  pollfd fds[3] = {
      {Tty_.InputFd(), POLLIN, 0}, {Tty_.WakeFd(), POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
  const int ready = poll(fds, 3, timeout);
  EndIfSignalled();
  if (ready < 0 && errno != EINTR) return;
  // Input first: what was typed before a resize is judged by the screen it was typed on.
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    char bytes[512];
    const long got = Tty_.Read(bytes, sizeof bytes);
    if (got < 0 || (got == 0 && (fds[0].revents & (POLLHUP | POLLERR)))) {
      DieOfSignal(SIGHUP);  // the terminal is gone; nobody can answer any more
    }
    if (got > 0)
      Decoder_.Feed(std::string_view(bytes, static_cast<size_t>(got)), Clock_.NowMicros());
  }
  if (Screen_.ShowingTooSmall() && !Announced_) DropHiddenKeys();
  if (ready > 0 && (fds[1].revents & POLLIN)) {
    Pacer_.PresentNow();  // a resize: the screen sees TakeResize and draws everything again
  }
  Decoder_.Expire(Clock_.NowMicros());
}

void TerminalKeyboard::DropHiddenKeys() {
  // Nothing waits for the rest of a sequence here: the keys go nowhere but Ctrl-C, a
  // single byte, so a lone Esc typed now must not turn into a key after a resize.
  Decoder_.Expire(UINT64_MAX);
  while (Decoder_.HasKey()) {
    if (Decoder_.TakeKey() == CtrlC) QuitWanted_ = true;
  }
}

BiosKey TerminalKeyboard::ReadKey() {
  Pacer_.PresentNow();
  for (;;) {
    while (!Decoder_.HasKey()) {
      if (QuitWanted_) {
        QuitWanted_ = false;
        if (Quit_) Quit_();
      }
      Pump(true);
    }
    const BiosKey key = Decoder_.TakeKey();
    // A key that KeyPressed announced belongs to whoever polled for it.
    if (Announced_ || !Screen_.ShowingTooSmall()) {
      Announced_ = false;
      return key;
    }
    if (key == CtrlC && Quit_) Quit_();
  }
}

bool TerminalKeyboard::KeyPressed() {
  if (Decoder_.HasKey()) return Announced_ = true;
  // Programs that poll while they work (programming a device) still show progress,
  // without a write for every poll.
  Pacer_.Tick();
  Pump(false);
  Announced_ = Decoder_.HasKey();
  return Announced_;
}

void TerminalSpeaker::Tone(unsigned hertz, unsigned milliseconds) {
  if (milliseconds == 0) return;
  if (!Tty_.StartTone(hertz, milliseconds) && hertz == ErrorBeepHertz) {
    Tty_.Write("\a");  // a terminal has one sound: it is kept for errors
  }
  Clock_.DelayMs(milliseconds);
}

}  // namespace viradav
