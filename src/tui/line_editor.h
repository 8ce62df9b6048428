// The line editor's keys as a state machine: a key in, the new text, cursor and
// outcome out, with what the key asks of the screen and the speaker. No screen, no
// keyboard: Input::EditLine reads the keys, draws the field and beeps as it is told.
//
//            accepted character: put in at the cursor (beep when full or past the end)
//            cursor and editing keys: move, delete, clear, restore
//                 +-------+
//                 v       |
//   start --> Editing ----+---- Enter, or the at-end mark with ExitAtEnd --> Done
//                 |------------ Esc (text back to the start) ---------------> Aborted
//                 |------------ F1..F10 with FunctionKeysEnd --------------> FunctionKey
//                 +------------ Up Down PgUp PgDn with VerticalKeysEnd ----> VerticalKey
//
// Keys are the line editor's one-byte codes (FieldKeyOf). Positions count from 1.
#pragma once

#include <cstdint>
#include <string>

namespace viradav {

// Text fields accept TextChars and move by words; file-name fields are text fields that
// take FileNameChars; hex fields accept HexChars, upper-cased.
enum class FieldKind : uint8_t { Text, Hex, FileName };

struct LineEditorOptions {
  FieldKind Kind = FieldKind::Text;
  int Width = 0;                 // 0..PStringMax
  bool VerticalKeysEnd = false;  // Up, Down, PgUp, PgDn end the field (else they beep)
  bool FunctionKeysEnd = false;  // F1..F10 end the field (else they beep)
  bool ExitAtEnd = false;        // typing into the last position or a cursor/function key ends it
};

struct LineEditorState {
  std::string Text;      // always Width characters
  std::string Starting;  // what Esc and Ctrl-R bring back
  int Cursor = 1;        // may stand one past the last position
  bool InsertMode = true;
  bool FirstKeyClears = true;  // the next accepted character replaces the whole text
  bool Done = false;
  bool Aborted = false;
  bool Changed = false;
  bool FunctionKey = false;
  bool VerticalKey = false;

  bool Finished() const { return Done || Aborted || FunctionKey || VerticalKey; }
  friend bool operator==(const LineEditorState&, const LineEditorState&) = default;
};

// What one key asks of the face.
struct LineEditorEffects {
  bool RedrawChanged = false;  // draw the text again, in the changed-field colour
  bool Beep = false;           // the key was refused
  bool InsertToggled = false;  // the cursor shape and the Insert bit follow InsertMode
  friend bool operator==(const LineEditorEffects&, const LineEditorEffects&) = default;
};

// The text padded or cut to the width, the cursor on the first position, no outcome.
LineEditorState StartLineEdit(const std::string& text, const LineEditorOptions& options,
                              bool insertMode, bool firstKeyClears);

// One key. Pre: !state.Finished().
LineEditorEffects LineEditKey(LineEditorState& state, const LineEditorOptions& options,
                              uint8_t key);

}  // namespace viradav
