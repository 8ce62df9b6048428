#include "tui/input.h"

#include <algorithm>

#include "core/text.h"

namespace viradav {

namespace {

bool IsFunctionKey(uint8_t k) { return k >= InputKey::F1 && k <= InputKey::F10; }

// Keys that end a field at once while ExitAtEnd is on: the cursor keys the hex editor
// moves by, and the function keys.
bool EndsAtExit(uint8_t k) {
  switch (k) {
    case InputKey::CtrlLeft:
    case InputKey::Right:
    case InputKey::Up:
    case InputKey::CtrlRight:
    case InputKey::Left:
    case InputKey::Down:
    case InputKey::Home:
    case InputKey::PgUp:
    case InputKey::End:
    case InputKey::PgDn:
      return true;
    default:
      return IsFunctionKey(k);
  }
}

uint8_t Byte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

uint8_t Input::GetKey() { return FieldKeyOf(Keyboard_.ReadKey()); }

void Input::Beep() { Speaker_.Tone(880, 100); }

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

void Input::WriteField(int col, int row, std::string& text, int width, bool changed) {
  PadToWidth(text, width);
  PlaceCursor(col, row);
  WriteText(col, row, text, changed ? Colours.ChangedFg : Colours.WindowFg, Colours.WindowBg);
}

void Input::ResetFieldState() {
  FirstKeyClears = true;
  Run_.AbortFlag = false;
  FieldChanged = false;
  FieldDone = false;
  FieldFunctionKey = false;
  LastKey = 0;
}

void Input::EditLine(uint8_t mode, int col, int row, std::string& text, int width, FieldKind kind) {
  FieldFunctionKey = false;
  Run_.AbortFlag = false;
  FieldChanged = false;
  FieldDone = false;
  FieldVerticalKey = false;
  LastKey = 0;
  int c = 1;  // field cursor, 1-based; may stand one past the last position
  const bool insertBefore = InsertMode;
  width = std::clamp(width, 0, PStringMax);

  PadToWidth(text, width);
  if (mode != 0) {
    const std::string starting = text;
    auto at = [&](int pos) { return static_cast<uint8_t>(text[static_cast<size_t>(pos - 1)]); };
    auto redrawChanged = [&] { WriteField(col, row, text, width, true); };
    bool atEnd = false;

    WriteField(col, row, text, width, false);
    PlaceCursor(col + c - 1, row);
    do {
      const uint8_t k = GetKey();
      LastRead_ = k;
      LastKey = k;
      const bool accepted = kind == FieldKind::Text       ? TextChars(k)
                            : kind == FieldKind::FileName ? FileNameChars(k)
                                                          : HexChars(k);
      if (accepted) {
        if (c > width) {
          Beep();
        } else {
          bool placed = false;
          if (FirstKeyClears) {
            text = Blanks(width);
            placed = true;  // the old contents are gone even if nothing fits
          }
          const uint8_t ch = kind == FieldKind::Hex ? UpcaseChar(k) : k;
          atEnd = c >= width;
          if (InsertMode) {
            if (LastNonBlank(text, width) + 1 > width) {
              Beep();  // full: inserting would push a character out of the field
            } else {
              text.insert(static_cast<size_t>(c - 1), 1, static_cast<char>(ch));
              ++c;
              placed = true;
            }
          } else {
            text[static_cast<size_t>(c - 1)] = static_cast<char>(ch);
            c = std::min(c + 1, width);
            placed = true;
          }
          // A refused character leaves the text as it was: not a change.
          if (placed) {
            FieldChanged = true;
            redrawChanged();
          }
        }
        FirstKeyClears = false;
      } else if (ExitAtEnd && EndsAtExit(k)) {
        atEnd = true;
      } else {
        const bool clearsBefore = FirstKeyClears;
        FirstKeyClears = false;
        switch (k) {
          case InputKey::None:
            break;
          case InputKey::Enter:
            FieldDone = true;
            break;
          case InputKey::Esc:
            Run_.AbortFlag = true;
            FieldChanged = false;
            text = starting;
            break;
          case InputKey::Home:
            c = 1;
            break;
          case InputKey::End:
            c = c <= width ? LastNonBlank(text, width) + 1 : width;
            break;
          case InputKey::Del:
            if (c <= width) {
              text.erase(static_cast<size_t>(c - 1), 1);
              redrawChanged();
              FieldChanged = true;
            }
            break;
          case InputKey::Backspace:
            if (c > 1) {
              --c;
              text.erase(static_cast<size_t>(c - 1), 1);
              redrawChanged();
              FieldChanged = true;
            }
            break;
          case InputKey::Left:
            if (c > 1) {
              const bool fromEnd = c >= width;
              --c;
              if (fromEnd) c = width - 1;
              c = std::max(c, 1);
            }
            break;
          case InputKey::Right:
            if (c <= width) ++c;
            break;
          case InputKey::CtrlLeft:
            if (kind != FieldKind::Hex && c > 1) {
              // Start of the previous word: back over blanks (and the empty tail),
              // then over the word itself.
              const int last = LastNonBlank(text, width);
              --c;
              while (c >= 1 && (c > last || at(c) == ' ')) --c;
              while (c >= 1 && at(c) != ' ') --c;
              ++c;
            }
            break;
          case InputKey::CtrlRight:
            if (kind != FieldKind::Hex && c <= width) {
              // Start of the next word, or just after the text when there is none.
              const int last = LastNonBlank(text, width);
              ++c;
              while (c <= last && at(c) != ' ') ++c;
              while (c <= last && at(c) == ' ') ++c;
              c = std::min(c, last + 1);
            }
            break;
          case InputKey::CtrlY:
            text = Blanks(width);
            c = 1;
            redrawChanged();
            FieldChanged = true;
            break;
          case InputKey::CtrlT:
            if (c <= static_cast<int>(text.size())) text.resize(static_cast<size_t>(c - 1));
            redrawChanged();
            FieldChanged = true;
            break;
          case InputKey::CtrlR:
            text = starting;
            c = 1;
            redrawChanged();
            FieldChanged = false;
            break;
          case InputKey::Ins:
            InsertMode = !InsertMode;
            SetInsertMode(InsertMode);
            break;
          case InputKey::Down:
          case InputKey::Up:
          case InputKey::PgUp:
          case InputKey::PgDn:
            FieldVerticalKey = VerticalKeysEnd;
            if (!VerticalKeysEnd) Beep();
            break;
          default:
            if (IsFunctionKey(k)) {
              FieldFunctionKey = FunctionKeysEnd;
              if (!FunctionKeysEnd) Beep();
            } else {
              // Not a key of the editor: a hex field still clears on the next digit.
              FirstKeyClears = clearsBefore;
              Beep();
            }
            break;
        }
      }
      // Every redraw leaves the hardware cursor at the field's start, so the cursor is
      // put back after every key, not only when c moved.
      PlaceCursor(col + c - 1, row);
      if (kind != FieldKind::Hex) FirstKeyClears = false;
      if (atEnd && ExitAtEnd) FieldDone = true;
    } while (!(FieldFunctionKey || Run_.AbortFlag || FieldDone || FieldVerticalKey));
    WriteField(col, row, text, width, false);
  }

  LastKey = LastRead_;
  if (InsertMode != insertBefore) {
    InsertMode = insertBefore;
    SetInsertMode(InsertMode);  // the cursor shape and the status bit follow it back
  }
  if (mode == 0) FieldDone = true;
}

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
  RunField(mode, fieldCol, row, text, 2, FieldKind::Hex);
  // Esc gives the starting text back, so the value stays as it was.
  if (mode != 0 && !Run_.AbortFlag && !text.empty()) value = HexByteValue(text);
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

  const CursorInfo cursor = Video_.GetCursorPos();
  Saved_.CursorCol = cursor.Col;
  Saved_.CursorRow = cursor.Row;
  Saved_.CursorStart = cursor.FirstLine;
  Saved_.CursorEnd = cursor.LastLine;
  Saved_.CursorShown = Video_.CursorVisible();
  Saved_.VideoMode = Video_.VideoMode;
  Saved_.ScreenRows = Video_.ScreenRows;

  Video_.ClearScreen(Colours.ScreenFg, Colours.ScreenBg);
  Video_.SetCursorPos(1, 1);
}

void Input::RestoreScreenState() {
  if (Video_.VideoMode != Saved_.VideoMode || Video_.ScreenRows != Saved_.ScreenRows) {
    // A refused mode is ignored: there is nothing better to do at the very end.
    Video_.SetVideoMode(Saved_.VideoMode, Saved_.ScreenRows);
  }
  Video_.ClearScreen(7, 0);
  Video_.SetCursorShape(Saved_.CursorStart, Saved_.CursorEnd);
  Video_.SetCursorPos(Saved_.CursorCol, Saved_.CursorRow);
  // Shown again too if the program left it hidden: the user gets the cursor they had.
  Video_.HideCursor(!Saved_.CursorShown);
}

}  // namespace viradav
