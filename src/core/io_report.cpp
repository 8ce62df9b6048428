/*
 * Turns a file operation's result code into shared run state and, on failure, one operator error;
 * a zero code overwrites an earlier failure.
 */
#include "core/io_report.h"

#include <string>

#include "core/operator.h"
#include "core/run_values.h"

namespace viradav {

bool ReportIoError(Operator& person, RunValues& run, uint8_t n, std::string_view fileName,
                   uint16_t code) {
  run.LastIOError = code;
  if (code == 0) return false;
  person.ReportError(n, " " + std::string(fileName) + " (" + std::to_string(code) + ")");
  return true;
}

}  // namespace viradav
