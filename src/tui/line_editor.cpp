#include "tui/line_editor.h"

#include <algorithm>

#include "core/text.h"
#include "tui/key_codes.h"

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

bool Accepts(FieldKind kind, uint8_t k) {
  switch (kind) {
    case FieldKind::Text:
      return TextChars(k);
    case FieldKind::FileName:
      return FileNameChars(k);
    case FieldKind::Hex:
      return HexChars(k);
  }
  return false;
}

// An accepted character at the cursor. True when the at-end mark is to be set.
bool PutCharacter(LineEditorState& s, const LineEditorOptions& o, uint8_t k,
                  LineEditorEffects& effects) {
  const int width = o.Width;
  int& c = s.Cursor;
  if (c > width) {
    effects.Beep = true;
    return false;
  }
  bool placed = false;
  if (s.FirstKeyClears) {
    s.Text = Blanks(width);
    placed = true;  // the old contents are gone even if nothing fits
  }
  const uint8_t ch = o.Kind == FieldKind::Hex ? UpcaseChar(k) : k;
  const bool atEnd = c >= width;
  if (s.InsertMode) {
    if (LastNonBlank(s.Text, width) + 1 > width) {
      effects.Beep = true;  // full: inserting would push a character out of the field
    } else {
      // The trailing blank that falls out is cut off below.
      s.Text.insert(static_cast<size_t>(c - 1), 1, static_cast<char>(ch));
      ++c;
      placed = true;
    }
  } else {
    s.Text[static_cast<size_t>(c - 1)] = static_cast<char>(ch);
    c = std::min(c + 1, width);
    placed = true;
  }
  // A refused character leaves the text as it was: not a change.
  if (placed) {
    s.Changed = true;
    effects.RedrawChanged = true;
  }
  return atEnd;
}

// A key that is not an accepted character.
void ActOnKey(LineEditorState& s, const LineEditorOptions& o, uint8_t k,
              LineEditorEffects& effects) {
  const int width = o.Width;
  int& c = s.Cursor;
  std::string& text = s.Text;
  auto at = [&](int pos) { return static_cast<uint8_t>(text[static_cast<size_t>(pos - 1)]); };
  auto changed = [&] {
    effects.RedrawChanged = true;
    s.Changed = true;
  };
  const bool clearsBefore = s.FirstKeyClears;
  s.FirstKeyClears = false;
  switch (k) {
    case InputKey::None:
      break;
    case InputKey::Enter:
      s.Done = true;
      break;
    case InputKey::Esc:
      s.Aborted = true;
      s.Changed = false;
      text = s.Starting;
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
        changed();
      }
      break;
    case InputKey::Backspace:
      if (c > 1) {
        --c;
        text.erase(static_cast<size_t>(c - 1), 1);
        changed();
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
      if (o.Kind != FieldKind::Hex && c > 1) {
        // Start of the previous word: back over blanks (and the empty tail), then over
        // the word itself.
        const int last = LastNonBlank(text, width);
        --c;
        while (c >= 1 && (c > last || at(c) == ' ')) --c;
        while (c >= 1 && at(c) != ' ') --c;
        ++c;
      }
      break;
    case InputKey::CtrlRight:
      if (o.Kind != FieldKind::Hex && c <= width) {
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
      changed();
      break;
    case InputKey::CtrlT:
      if (c <= static_cast<int>(text.size())) text.resize(static_cast<size_t>(c - 1));
      changed();
      break;
    case InputKey::CtrlR:
      text = s.Starting;
      c = 1;
      effects.RedrawChanged = true;
      s.Changed = false;
      break;
    case InputKey::Ins:
      s.InsertMode = !s.InsertMode;
      effects.InsertToggled = true;
      break;
    case InputKey::Down:
    case InputKey::Up:
    case InputKey::PgUp:
    case InputKey::PgDn:
      s.VerticalKey = o.VerticalKeysEnd;
      effects.Beep = !o.VerticalKeysEnd;
      break;
    default:
      if (IsFunctionKey(k)) {
        s.FunctionKey = o.FunctionKeysEnd;
        effects.Beep = !o.FunctionKeysEnd;
      } else {
        // Not a key of the editor: a hex field still clears on the next digit.
        s.FirstKeyClears = clearsBefore;
        effects.Beep = true;
      }
      break;
  }
}

}  // namespace

LineEditorState StartLineEdit(const std::string& text, const LineEditorOptions& options,
                              bool insertMode, bool firstKeyClears) {
  LineEditorState s;
  s.Text = FitText(text, options.Width);
  s.Starting = s.Text;
  s.InsertMode = insertMode;
  s.FirstKeyClears = firstKeyClears;
  return s;
}

LineEditorEffects LineEditKey(LineEditorState& s, const LineEditorOptions& o, uint8_t key) {
  LineEditorEffects effects;
  bool atEnd = false;
  if (Accepts(o.Kind, key)) {
    atEnd = PutCharacter(s, o, key, effects);
    s.FirstKeyClears = false;
  } else if (o.ExitAtEnd && EndsAtExit(key)) {
    atEnd = true;
  } else {
    ActOnKey(s, o, key, effects);
  }
  if (o.Kind != FieldKind::Hex) s.FirstKeyClears = false;
  if (atEnd && o.ExitAtEnd) s.Done = true;
  PadToWidth(s.Text, o.Width);
  return effects;
}

}  // namespace viradav
