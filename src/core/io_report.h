// How a failed file operation is told: error n with the file's name and the DOS code,
// " C:\NAME.BIN (5)". One wording for every face and every file command.
#pragma once

#include <cstdint>
#include <string_view>

namespace viradav {

class Operator;
struct RunValues;

// Takes code into LastIOError; when it is not 0, reports error n with the name and the
// code. True on failure.
bool ReportIoError(Operator& person, RunValues& run, uint8_t n, std::string_view fileName,
                   uint16_t code);

}  // namespace viradav
