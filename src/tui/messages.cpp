/*
 * Builds one-line message boxes on the window layer and waits inside them until the user answers.
 * The box methods compose a line, note whether the cursor is visible, open the box, hide the
 * cursor, read keys and close the box again. The outcome travels back through the return value and
 * Run_.AbortFlag, which say different things: a question's false can mean no, Esc or no box at
 * all. The DOS result checks feed the error box, while the key line methods work on a window
 * passed in and put the previously current one back.
 */
#include "tui/messages.h"

#include "core/messages.h"
#include "core/run_values.h"
#include "core/text.h"
#include "platform/interfaces/dos.h"
#include "tui/input.h"
#include "tui/windows.h"

namespace viradav {

namespace {

constexpr uint8_t BoxFrame = 15;  // all sides double

std::string Cut(std::string text) {
  if (text.size() > static_cast<size_t>(PStringMax)) text.resize(PStringMax);
  return text;
}

// Widest box interior that keeps its frame: a window touching the screen edge gets none.
constexpr size_t MaxInterior = 78;

// Keeps the end of a text (where a path has its file name) within `room` characters,
// marking the cut with "...".
std::string KeepEnd(const std::string& text, size_t room) {
  if (text.size() <= room) return text;
  const std::string mark = "...";
  // With no room for the mark plus some text, the bare end is returned. With room for 10,
  // "C:\DATA\FILE.BIN" becomes "...ILE.BIN": three dots and the last seven characters.
  if (room <= mark.size()) return text.substr(text.size() - room);
  return mark + text.substr(text.size() - (room - mark.size()));
}

}  // namespace

// Centred on column 39. The widest lines would start in column 1 or 0 and so lose the
// frame; they start in column 2 instead, which still leaves the right frame column free
// for an interior of up to 78 columns.
int Messages::BoxLeft(int lineLength) {
  // A 20-character line starts in column 29. A 78-character one would give 0, so it starts in
  // column 2 and ends in 79.
  const int x = 39 - lineLength / 2;
  return x < 2 ? 2 : x;
}

int Messages::BoxRow() const { return Windows_.Output().ScreenRows / 2; }

// The box is centred by the line's length, not by `width`, so a box one column wider than its line
// keeps the same start. A window that was created but cannot be shown is disposed here, so a null
// result leaves the caller nothing to close.
Window* Messages::OpenBox(const std::string& line, int width, bool error, std::string_view title) {
  const ColourScheme& c = Input_.Colours;
  const uint8_t fg = error ? c.ErrorFg : c.BoxFg;
  const uint8_t bg = error ? c.ErrorBg : c.BoxBg;
  const int x = BoxLeft(static_cast<int>(line.size()));
  const int y = BoxRow();
  Window* box = Windows_.CreateWindow(static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                      static_cast<uint8_t>(x + width - 1), static_cast<uint8_t>(y),
                                      0, 0, fg, bg, BoxFrame, fg, bg);
  if (box == nullptr) return nullptr;
  Windows_.SetWindowTitle(box, std::string(title), fg, bg, 0);
  if (!Windows_.ShowWindow(box)) {
    Windows_.DisposeWindow(box);
    return nullptr;
  }
  Windows_.WindowWrite(1, 1, line, fg, bg, CharsOnly);
  return box;
}

// Recolours cells of row 1 and leaves their characters alone. No window is passed, so this has to
// follow OpenBox while the box is still the current window.
void Messages::Highlight(int col, int count, bool error) {
  const ColourScheme& c = Input_.Colours;
  Windows_.WindowFillAttr(static_cast<uint8_t>(col), 1, static_cast<uint16_t>(count),
                          error ? c.ErrorHighlight : c.BoxHighlight, error ? c.ErrorBg : c.BoxBg);
}

void Messages::CloseBox(Window* box, bool cursorWasVisible) {
  // A cursor that was hidden before the box opened stays hidden.
  Windows_.Output().HideCursor(!cursorWasVisible);
  Windows_.DisposeWindow(box);
}

void Messages::ReportError(uint8_t n, const std::string& detail) {
  std::string line;
  if (n >= 1 && n <= LastError) {
    line = " " + std::string(ErrorTexts[n]);
    // The detail goes in whole or not at all: text and detail together must stay under 58
    // characters.
    if (!detail.empty() && line.size() + detail.size() + 18 < 76) line += " " + detail;
  } else if (detail.empty()) {
    line = std::string(ErrorTexts[0]) + std::to_string(n);
  } else {
    // The detail alone can be any length; keep its end and room for the suffix.
    const size_t suffix = 2 + ErrorSuffix.size() + 1;
    line = KeepEnd(detail, MaxInterior - suffix);
  }
  // The suffix follows two characters after the text and has its "<" in thirteenth place, so a
  // 20-character line puts it in column 35.
  const int k = static_cast<int>(line.size()) + 15;  // column of the "<" of "<ESC>"
  line = Cut(line + ". " + std::string(ErrorSuffix) + " ");

  const bool cursorWasVisible = Windows_.Output().CursorVisible();
  Window* box = OpenBox(line, static_cast<int>(line.size()), true, ErrorTitle);
  if (box != nullptr) {
    Highlight(k, 5, true);
    Windows_.Output().HideCursor(true);
    while (Input_.GetKey() != InputKey::Esc) Input_.Beep();
    CloseBox(box, cursorWasVisible);
  }
  // Set even when the box could not be opened, so callers see the failure either way.
  Run_.AbortFlag = true;
}

bool Messages::AskYesNo(uint8_t n, const std::string& parameter) {
  // Cleared first, so that an early return below cannot be taken for an Esc left over from an
  // earlier box.
  Run_.AbortFlag = false;
  std::string line = parameter;
  // A number outside the table makes the parameter itself the question.
  if (n >= 1 && n <= LastQuestion) {
    line = " " + std::string(QuestionTexts[n]) + " ";
    const size_t at = line.find('@');
    if (at != std::string::npos) {
      line.erase(at, 1);
      // A parameter of 30 or more characters is left out; the "@" is gone in both cases.
      if (parameter.size() < 30) line.insert(at, parameter);
    }
  }
  line = Cut(line);
  if (line.empty() || line.size() > 68) return false;
  const int p = static_cast<int>(line.size());
  line += QuestionSuffix;

  const bool cursorWasVisible = Windows_.Output().CursorVisible();
  Window* box = OpenBox(line, static_cast<int>(line.size()) + 1, false, NoticeTitle);
  if (box == nullptr) return false;
  // p is the length before the suffix, so these are the suffix's second and fifth characters.
  Highlight(p + 2, 1, false);
  Highlight(p + 5, 1, false);
  Windows_.Output().HideCursor(true);
  uint8_t key = 0;
  for (;;) {
    key = Input_.GetKey();
    if (key == InputKey::Esc || key == 'J' || key == 'j' || key == 'N' || key == 'n') break;
    Input_.Beep();
  }
  CloseBox(box, cursorWasVisible);
  Run_.AbortFlag = key == InputKey::Esc;
  return key == 'J' || key == 'j';
}

void Messages::ShowNotice(uint8_t n) {
  if (n < 1 || n > LastNotice) return;
  const std::string line =
      " " + std::string(NoticeTexts[n]) + ". " + std::string(NoticeSuffix) + " ";
  const bool cursorWasVisible = Windows_.Output().CursorVisible();
  Window* box = OpenBox(line, static_cast<int>(line.size()) + 1, false, NoticeTitle);
  if (box == nullptr) return;
  Windows_.Output().HideCursor(true);
  Input_.GetKey();
  CloseBox(box, cursorWasVisible);
}

bool Messages::IOCheck(uint8_t n, const std::string& fileName) {
  return IOCheckCode(n, fileName, Dos_.IOResult());
}

bool Messages::IOCheckCode(uint8_t n, const std::string& fileName, uint16_t code) {
  // Stored on success too, so LastIOError is 0 after a good operation. Code 2 for A.BIN produces
  // the detail " A.BIN (2)".
  Run_.LastIOError = code;
  if (code == 0) return false;
  ReportError(n, " " + fileName + " (" + std::to_string(code) + ")");
  return true;
}

// Merges two 80-column strings into one row: a key character shows, highlighted, where the text
// has a blank, and is dropped where the text has a character. "   Help" with "F1" gives "F1 Help".
void Messages::ShowKeyLine(Window* window, const std::string& text, const std::string& keys) {
  Window* remembered = Windows_.CurrentWindow();
  // Without its window the legend would land in whatever window is current.
  if (!Windows_.ShowWindow(window)) return;
  const std::string t = FitText(text, 80);
  const std::string k = FitText(keys, 80);
  const ColourScheme& c = Input_.Colours;
  const uint8_t plain = static_cast<uint8_t>(c.BoxBg * 16 + c.BoxFg);
  const uint8_t marked = static_cast<uint8_t>(c.BoxBg * 16 + c.BoxHighlight);
  uint8_t cells[160];
  for (int i = 0; i < 80; ++i) {
    const bool key = t[i] == ' ' && k[i] != ' ';
    cells[2 * i] = static_cast<uint8_t>(key ? k[i] : t[i]);
    cells[2 * i + 1] = key ? marked : plain;
  }
  Windows_.WindowWrite(1, 1, cells, 80, c.BoxFg, c.BoxBg, Cells);
  if (remembered != nullptr) Windows_.SelectWindow(remembered);
}

void Messages::RestoreKeyLine(Window* window) {
  Window* remembered = Windows_.CurrentWindow();
  if (window == nullptr || !Windows_.SelectWindow(window)) return;
  // HideWindow takes no window and acts on the current one, hence the selection above. If the key
  // line itself was current, nothing is selected afterwards.
  Windows_.HideWindow();
  if (remembered != nullptr && remembered != window) Windows_.SelectWindow(remembered);
}

}  // namespace viradav
