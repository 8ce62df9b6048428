// Message boxes and status lines: numbered errors (ReportError), yes/no questions
// (AskYesNo) and notices (ShowNotice), each in a one-line framed box in the middle of
// the screen; the check of the last file operation (IOCheck); the bottom key line;
// the running command's name in the top frame line. AbortFlag is the channel back to
// the callers: an error always sets it, a question sets it when Esc ended it.
// Boxes are modal and leave the screen as they found it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace viradav {

class Dos;
class Input;
class Windows;
struct RunValues;
struct Window;

class Messages {
 public:
  Messages(Windows& windows, Input& input, Dos& dos, RunValues& run)
      : Windows_(windows), Input_(input), Dos_(dos), Run_(run) {}

  // Shows error n with an optional detail, waits for Esc, sets AbortFlag.
  void ReportError(uint8_t n, const std::string& detail);
  // Asks question n ("@" replaced by the parameter). True for yes; Esc sets AbortFlag.
  bool AskYesNo(uint8_t n, const std::string& parameter);
  // Shows notice n until any key.
  void ShowNotice(uint8_t n);
  // Takes the result of the last DOS file operation (Dos::IOResult) into LastIOError;
  // when it failed, reports error n with the file name and the code. True on failure.
  bool IOCheck(uint8_t n, const std::string& fileName);
  // The same for a code the caller has taken already.
  bool IOCheckCode(uint8_t n, const std::string& fileName, uint16_t code);
  void ShowKeyLine(Window* window, const std::string& text, const std::string& keys);
  void RestoreKeyLine(Window* window);

 private:
  static int BoxLeft(int lineLength);
  int BoxRow() const;
  // Creates, titles and shows a one-row box of the given interior width holding the
  // line; none when it cannot be shown.
  Window* OpenBox(const std::string& line, int width, bool error, std::string_view title);
  void Highlight(int col, int count, bool error);
  void CloseBox(Window* box, bool cursorWasVisible);

  Windows& Windows_;
  Input& Input_;
  Dos& Dos_;
  RunValues& Run_;
};

}  // namespace viradav
