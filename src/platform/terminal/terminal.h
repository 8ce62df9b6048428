// The terminal backend: the PC's screen, keyboard and speaker on the controlling
// terminal (a TerminalSession). The screen is a PcVideo (a VGA with a colour display,
// 80 x 25) whose Present draws what its monitor would show. A terminal one row short
// (80 x 24, the usual size of a new terminal window) shows rows 2 to 25, and the top row,
// the program's title line, becomes the window title; a smaller one gets a message
// instead, and a resized one is redrawn whole. The keyboard decodes the terminal's bytes
// into BIOS keys and presents the screen (through the PresentPacer) before it waits, so
// whatever was written is on view while the user decides, and as it is polled. While
// the message shows, the keys are held back from the program (nobody sees what they
// would do) except the one the message names. The speaker uses the Linux console's tone
// where there is one; elsewhere only the error beep (880 Hz) rings the bell.
//
// Curses is not used for input: it has no Alt, loses modified keys under common TERM
// values and waits a second after Esc. Owns no terminal state itself; the session does.
#pragma once

#include <functional>
#include <string>

#include "platform/interfaces/clock.h"
#include "platform/interfaces/keyboard.h"
#include "platform/interfaces/speaker.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/pc_video.h"
#include "platform/terminal/present_pacer.h"
#include "platform/terminal/terminal_render.h"
#include "platform/terminal/terminal_tty.h"

namespace viradav {

class TerminalScreen : public PcVideo {
 public:
  explicit TerminalScreen(TerminalSession& tty);

  // Draws the changes since the last Present in one write. After a resize everything
  // is drawn again; below 80 x 24 the message of TooSmallMessage shows.
  void Present() override;

  // The too-small message is on the terminal (as of the last Present).
  bool ShowingTooSmall() const { return ShowingTooSmall_; }
  // The top row is in the window title instead of on the screen (the last Present).
  bool TitleInWindow() const { return TitleShown_; }
  // Bytes sent to the terminal so far (for the diagnostic program).
  uint64_t BytesWritten() const { return BytesWritten_; }

 private:
  TerminalSession& Tty_;
  TerminalRenderer Renderer_;
  std::string Out_;
  TerminalSize Size_;
  bool SizeKnown_ = false;
  bool ShowingTooSmall_ = false;
  bool TitleShown_ = false;
  std::string Title_;  // the window title last sent
  uint64_t BytesWritten_ = 0;
};

class TerminalKeyboard : public Keyboard {
 public:
  // The pacer presents `screen` before every wait; `clock` times the Esc key.
  TerminalKeyboard(TerminalSession& tty, TerminalScreen& screen, PresentPacer& pacer, Clock& clock);

  // Called when Ctrl-C is pressed while the too-small message shows, during a wait for a
  // key; pressed while a key is only polled (a device operation may be under way), at
  // the next wait. It is meant to end the program; if it returns, the key is dropped.
  // Other keys typed while the message shows are dropped (a key that KeyPressed has
  // already announced is still delivered).
  void SetQuitHandler(std::function<void()> quit) { Quit_ = std::move(quit); }

  // Presents the screen, then waits for a key (redrawing on resizes meanwhile).
  BiosKey ReadKey() override;
  // Lets the pacer present (at most every PresentPacer::IntervalMicros), then looks for
  // input without waiting.
  bool KeyPressed() override;
  uint8_t StatusByte() const override { return Status_; }
  void SetStatusByte(uint8_t value) override { Status_ = value; }

  unsigned Dropped() const { return Decoder_.Dropped(); }

 private:
  // Reads what the terminal sent, waiting at most until the decoder's Esc deadline, or
  // without limit when `wait` and nothing is pending. A hang-up ends the process as
  // SIGHUP would (exit steps and signal cleanups), and so does a deferred signal.
  void Pump(bool wait);
  // While the too-small message shows: settles what is pending and drops the keys,
  // noting a Ctrl-C.
  void DropHiddenKeys();

  TerminalSession& Tty_;
  TerminalScreen& Screen_;
  PresentPacer& Pacer_;
  Clock& Clock_;
  KeyDecoder Decoder_;
  std::function<void()> Quit_;
  bool Announced_ = false;   // KeyPressed said yes: the next read delivers that key
  bool QuitWanted_ = false;  // Ctrl-C came while the message showed
  uint8_t Status_ = 0;
};

// A tone takes its time, as on the PC: Tone returns after `milliseconds`.
class TerminalSpeaker : public Speaker {
 public:
  TerminalSpeaker(TerminalSession& tty, Clock& clock) : Tty_(tty), Clock_(clock) {}
  void Tone(unsigned hertz, unsigned milliseconds) override;

  static constexpr unsigned ErrorBeepHertz = 880;

 private:
  TerminalSession& Tty_;
  Clock& Clock_;
};

}  // namespace viradav
