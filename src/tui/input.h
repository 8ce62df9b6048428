// Keyboard input and input fields: the key reader (GetKey, the line editor's one-byte
// codes of tui/key_codes.h), the line editor all fields are built on (its keys are the
// state machine of tui/line_editor.h; this draws it), the text, hex byte and hex
// address fields, positioned output relative to the current window, the error beep,
// and the program's colour scheme (tui/colour_scheme.h) and screen state
// (tui/screen_state.h) chosen and kept from start-up to shutdown. Owns the editor's options and the
// outcome of the last field (AbortFlag is the run's, shared with everyone). Never shows a message:
// refused keys beep. Field positions are relative to the current window's interior, counted from 1.
#pragma once

#include <cstdint>
#include <string>

#include "core/run_values.h"
#include "platform/interfaces/keyboard.h"
#include "platform/interfaces/speaker.h"
#include "tui/colour_scheme.h"
#include "tui/key_codes.h"
#include "tui/line_editor.h"
#include "tui/screen_state.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace viradav {

class Input {
 public:
  Input(Video& video, Windows& windows, Keyboard& keyboard, Speaker& speaker, RunValues& run)
      : Video_(video), Windows_(windows), Keyboard_(keyboard), Speaker_(speaker), Run_(run) {}

  // Options of the line editor, set by callers before a field and left as they are.
  bool InsertMode = true;        // false: overwrite. Ins toggles it inside a field only.
  bool VerticalKeysEnd = false;  // Up, Down, PgUp, PgDn end the field (else they beep)
  bool FunctionKeysEnd = false;  // F1..F10 end the field (else they beep)
  bool ExitAtEnd = false;        // typing into the last position or a cursor/function key ends it

  // Outcome of the last field; read it right after the field returns. AbortFlag (Esc)
  // is RunValues::AbortFlag.
  bool FieldDone = false;
  bool FieldChanged = false;
  bool FieldFunctionKey = false;
  bool FieldVerticalKey = false;
  uint8_t LastKey = 0;         // last key the editor read (callers may store theirs too)
  bool FirstKeyClears = true;  // the next accepted character replaces the whole text

  // Chosen by SaveScreenState from the display class.
  ColourScheme Colours = ColourVariant;
  MenuStyle AppMenuStyle = AppMenuStyleFor(2);

  // Waits for a key and gives its line-editor code (FieldKeyOf).
  uint8_t GetKey();
  // The error beep: 880 Hz for 100 ms.
  void Beep();
  // Cursor shape underline (insert) or block (overwrite) when the cursor is visible,
  // and the keyboard status Insert bit to match.
  void SetInsertMode(bool on);
  // SetInsertMode(InsertMode), then the cursor to (col, row) of the current window's
  // interior, or of the screen when no window is current.
  void PlaceCursor(int col, int row);
  // PlaceCursor, then the text in the current window's colours (screen colours without
  // a window). Clipped at the interior's right edge.
  void WriteAt(int col, int row, const std::string& text);
  // Pads or cuts text to width (the caller's text changes) and writes it in the window
  // colours of the scheme, or with the changed-field foreground when changed.
  void WriteField(int col, int row, std::string& text, int width, bool changed);

  // FirstKeyClears on, outcomes cleared, LastKey 0. Run at the start of every field.
  void ResetFieldState();
  // The line editor. mode 0 only prepares the text (padded to width) and sets FieldDone;
  // mode 1 edits until Enter, Esc, an ending key or ExitAtEnd. The text comes back
  // padded to width; after Esc it is the text the call began with.
  void EditLine(uint8_t mode, int col, int row, std::string& text, int width, FieldKind kind);
  // Label at (col, row), field right after it. The text comes back without leading
  // blanks, padded to width. kind is Text or FileName.
  void EditTextField(uint8_t mode, int col, int row, const std::string& label, std::string& text,
                     int width, FieldKind kind = FieldKind::Text);
  // Two hex digits. A non-empty entry is parsed into value; an empty one leaves it.
  void EditHexByteField(uint8_t mode, int col, int row, const std::string& label, uint8_t& value);
  // Six hex digits; what is entered is cut to 24 bits.
  void EditHexAddressField(uint8_t mode, int col, int row, const std::string& label,
                           int32_t& value);

  // Start-up: editor options to their defaults, colour scheme and AppMenuStyle for the
  // display, the screen state recorded, the screen cleared, cursor at 1, 1.
  void SaveScreenState();
  // Shutdown: the recorded mode and rows again if they changed, the screen cleared in
  // 7 on 0, the recorded cursor shape, position and visibility back.
  void RestoreScreenState();
  const SavedScreen& Saved() const { return Saved_; }

 private:
  // Writes text at an interior position (absolute without a window) in the colours.
  void WriteText(int col, int row, const std::string& text, uint8_t fg, uint8_t bg);
  // The three fields' common loop: edit, trim, redraw at rest.
  void RunField(uint8_t mode, int col, int row, std::string& text, int width, FieldKind kind);

  Video& Video_;
  Windows& Windows_;
  Keyboard& Keyboard_;
  Speaker& Speaker_;
  RunValues& Run_;
  uint8_t LastRead_ = 0;  // last key any field read; LastKey after a display-only call
  SavedScreen Saved_;
};

}  // namespace viradav
