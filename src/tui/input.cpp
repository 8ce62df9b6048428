/*
 * Edits one-line fields key by key and writes text into the current window or, with no window,
 * straight on the screen. A field editor resets the shared state, writes its label, lets RunField
 * repeat EditLine until an ending flag is set, then writes the final text. How an edit ended stays
 * in the Field flags, LastKey and Run_.AbortFlag, which the next field overwrites. SaveScreenState
 * picks the colours the writing uses and records the screen, so it has to run before
 * RestoreScreenState.
 */
#include "tui/input.h"

#include <algorithm>

#include "core/text.h"

namespace viradav {

namespace {

// Limits instead of wrapping: 300 becomes 255 and -1 becomes 0, where a plain cast would give 44
// and 255.
uint8_t Byte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

uint8_t Input::GetKey() { return FieldKeyOf(Keyboard_.ReadKey()); }

void Input::Beep() { Speaker_.Tone(880, 100); }

// Shows the mode but does not store it, so callers set InsertMode themselves. With a hidden cursor
// the shape is left alone, yet the status bit still follows.
void Input::SetInsertMode(bool on) {
  // Line cursor for insert, block cursor for overwrite, as on every DOS editor.
  if (Video_.CursorVisible()) Video_.SetCursorType(on ? 0 : 2);
  const uint8_t status = Keyboard_.StatusByte();
  Keyboard_.SetStatusByte(on ? static_cast<uint8_t>(status | InsertStatusBit)
                             : static_cast<uint8_t>(status & ~InsertStatusBit));
}

void Input::PlaceCursor(int col, int row) {
  SetInsertMode(InsertMode);
  if (Windows_.CurrentWindow() != nullptr) {
    Windows_.WindowGotoXY(Byte(col), Byte(row));
  } else {
    Video_.SetCursorPos(col, row);
  }
}

void Input::WriteText(int col, int row, const std::string& text, uint8_t fg, uint8_t bg) {
  if (Windows_.CurrentWindow() != nullptr) {
    Windows_.WindowWrite(Byte(col), Byte(row), text, fg, bg, CharsWithAttr);
    return;
  }
  // On the bare screen, clipped at the row's end like output inside a window.
  if (col < 1 || row < 1 || col > Video_.ScreenCols) return;
  // Columns count from 1, hence the + 1: on 80 columns, text at column 78 has room for 80 - 78 + 1
  // = 3 characters.
  const int count = std::min<int>(static_cast<int>(text.size()), Video_.ScreenCols - col + 1);
  Video_.WriteRun(col, row, reinterpret_cast<const uint8_t*>(text.data()), count, fg, bg,
                  CharsWithAttr);
}

void Input::WriteAt(int col, int row, const std::string& text) {
  PlaceCursor(col, row);
  if (const Window* w = Windows_.CurrentWindow(); w != nullptr) {
    WriteText(col, row, text, w->TextFg, w->TextBg);
  } else {
    WriteText(col, row, text, Colours.ScreenFg, Colours.ScreenBg);
  }
}

// Pads the caller's own string, so EditTextField hands its text back padded although RunField
// trimmed it.
void Input::WriteField(int col, int row, std::string& text, int width, bool changed) {
  PadToWidth(text, width);
  PlaceCursor(col, row);
  WriteText(col, row, text, changed ? Colours.ChangedFg : Colours.WindowFg, Colours.WindowBg);
}

// FirstKeyClears is set here, once for each field, and not in EditLine, so a repeated pass in
// RunField goes on with the value the previous pass left.
void Input::ResetFieldState() {
  FirstKeyClears = true;
  Run_.AbortFlag = false;
  FieldChanged = false;
  FieldDone = false;
  FieldFunctionKey = false;
  LastKey = 0;
}

// Runs one pass over the field. Mode 0 reads no key and draws nothing: it pads the text and
// reports the field as done.
void Input::EditLine(uint8_t mode, int col, int row, std::string& text, int width, FieldKind kind) {
  FieldFunctionKey = false;
  Run_.AbortFlag = false;
  FieldChanged = false;
  FieldDone = false;
  FieldVerticalKey = false;
  LastKey = 0;
  const bool insertBefore = InsertMode;
  width = std::clamp(width, 0, PStringMax);

  PadToWidth(text, width);
  if (mode != 0) {
    const LineEditorOptions options{kind, width, VerticalKeysEnd, FunctionKeysEnd, ExitAtEnd};
    LineEditorState edit = StartLineEdit(text, options, InsertMode, FirstKeyClears);
    WriteField(col, row, edit.Text, width, false);
    // The editor's cursor counts from 1: with col 10 and cursor 3 it lands on column 12.
    PlaceCursor(col + edit.Cursor - 1, row);
    do {
      const uint8_t k = GetKey();
      LastRead_ = k;
      LastKey = k;
      const LineEditorEffects effects = LineEditKey(edit, options, k);
      InsertMode = edit.InsertMode;
      if (effects.Beep) Beep();
      if (effects.InsertToggled) SetInsertMode(InsertMode);
      if (effects.RedrawChanged) WriteField(col, row, edit.Text, width, true);
      // Every redraw leaves the hardware cursor at the field's start, so the cursor is
      // put back after every key, not only when it moved.
      PlaceCursor(col + edit.Cursor - 1, row);
    } while (!edit.Finished());
    text = edit.Text;
    FirstKeyClears = edit.FirstKeyClears;
    FieldDone = edit.Done;
    Run_.AbortFlag = edit.Aborted;
    FieldChanged = edit.Changed;
    FieldFunctionKey = edit.FunctionKey;
    FieldVerticalKey = edit.VerticalKey;
    WriteField(col, row, text, width, false);
  }

  // In mode 0 no key was read in this pass, so LastKey takes the one from the last edit that read
  // any.
  LastKey = LastRead_;
  // A switch made with the insert key lasts only for this pass; the mode from before it comes
  // back.
  if (InsertMode != insertBefore) {
    InsertMode = insertBefore;
    SetInsertMode(InsertMode);  // the cursor shape and the status bit follow it back
  }
  if (mode == 0) FieldDone = true;
}

// Trims after each pass, and EditLine pads again at the start of the next. Mode 0 makes a single
// pass.
void Input::RunField(uint8_t mode, int col, int row, std::string& text, int width, FieldKind kind) {
  do {
    EditLine(mode, col, row, text, width, kind);
    text = Trim(text);
  } while (!(FieldDone || Run_.AbortFlag || FieldFunctionKey || FieldVerticalKey) && mode != 0);
}

void Input::EditTextField(uint8_t mode, int col, int row, const std::string& label,
                          std::string& text, int width, FieldKind kind) {
  ResetFieldState();
  WriteAt(col, row, label);
  const int fieldCol = col + static_cast<int>(label.size());
  RunField(mode, fieldCol, row, text, width, kind);
  WriteField(fieldCol, row, text, width, false);
}

void Input::EditHexByteField(uint8_t mode, int col, int row, const std::string& label,
                             uint8_t& value) {
  ResetFieldState();
  WriteAt(col, row, label);
  const int fieldCol = col + static_cast<int>(label.size());
  std::string text = HexByte(value);
  // Leaving by a function or vertical key stores the value too; an emptied field does not.
  RunField(mode, fieldCol, row, text, 2, FieldKind::Hex);
  // Esc gives the starting text back, so the value stays as it was.
  if (mode != 0 && !Run_.AbortFlag && !text.empty()) value = HexByteValue(text);
  // Formatted anew from value, so an emptied field shows its old number again.
  text = HexByte(value);
  WriteField(fieldCol, row, text, 2, false);
}

void Input::EditHexAddressField(uint8_t mode, int col, int row, const std::string& label,
                                int32_t& value) {
  ResetFieldState();
  WriteAt(col, row, label);
  const int fieldCol = col + static_cast<int>(label.size());
  std::string text = HexAddress(value);
  RunField(mode, fieldCol, row, text, 6, FieldKind::Hex);
  // Skipped after Esc: the shown text holds only 24 bits of the value.
  if (mode != 0 && !Run_.AbortFlag && !text.empty()) value = HexAddressValue(text);
  text = HexAddress(value);
  WriteField(fieldCol, row, text, 6, false);
}

void Input::SaveScreenState() {
  InsertMode = true;
  VerticalKeysEnd = false;
  FunctionKeysEnd = false;
  ExitAtEnd = false;

  Colours = ColourSchemeFor(Video_.DisplayClass);
  AppMenuStyle = AppMenuStyleFor(Video_.DisplayClass);

  // Must come before the clearing below, or RestoreScreenState would bring back an empty screen.
  Saved_ = RecordScreen(Video_);

  Video_.ClearScreen(Colours.ScreenFg, Colours.ScreenBg);
  Video_.SetCursorPos(1, 1);
}

void Input::RestoreScreenState() { RestoreScreen(Video_, Saved_); }

}  // namespace viradav
