// How the line of a message box reads, for tests that compare what the boxes said: the
// text and the ending its kind of box puts after it.
#pragma once

#include <string>

namespace viradav::testing {

inline std::string Question(const std::string& text) { return text + "  Ja/Nein"; }
// A free question (number 0) shows its text without the blank after it.
inline std::string FreeQuestion(const std::string& text) { return text + " Ja/Nein"; }
inline std::string Error(const std::string& text) { return text + ". Abbruch mit <ESC>"; }
inline std::string Notice(const std::string& text) {
  return text + ". Weiter mit beliebiger Taste";
}

}  // namespace viradav::testing
