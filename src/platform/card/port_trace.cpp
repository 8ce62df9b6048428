/*
 * Turns port accesses and waits into text lines, handing each line to the derived class's Append.
 * Reads are logged after the inner call, which supplies the value; writes are logged before it.
 */
#include "platform/card/port_trace.h"

namespace viradav {

namespace {

std::string Hex(unsigned value, int digits) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text;
  // Runs at least once, so zero still gives a digit; `digits` is a minimum: Hex(0xA, 2) gives
  // "0A", Hex(0x301, 1) gives "301".
  do {
    text.insert(text.begin(), Digits[value & 0xF]);
    value >>= 4;
  } while (value != 0 || static_cast<int>(text.size()) < digits);
  return text;
}

}  // namespace

uint8_t PortTrace::In(uint16_t port) {
  const uint8_t value = Inner_.In(port);
  Append("R " + Hex(port, 1) + " " + Hex(value, 2));
  return value;
}

void PortTrace::Out(uint16_t port, uint8_t value) {
  Append("W " + Hex(port, 1) + " " + Hex(value, 2));
  Inner_.Out(port, value);
}

void PortTrace::OnShortWait() { Append("S"); }

void PortTrace::OnPulseDelay(uint32_t units) { Append("P " + std::to_string(units)); }

void PortTrace::OnDelayMs(uint32_t ms) { Append("M " + std::to_string(ms)); }

PortTraceFile::PortTraceFile(Ports& inner, const std::string& hostPath, bool append)
    : PortTrace(inner) {
  File_ = std::fopen(hostPath.c_str(), append ? "a" : "w");
  Ok_ = File_ != nullptr;
}

PortTraceFile::~PortTraceFile() {
  if (File_ != nullptr) std::fclose(File_);
}

void PortTraceFile::Flush() {
  if (File_ != nullptr && std::fflush(File_) != 0) Ok_ = false;
}

void PortTraceFile::OnDelayMs(uint32_t ms) {
  // The delay's own line goes in first, so the flush carries it out too.
  PortTrace::OnDelayMs(ms);
  Flush();
}

void PortTraceFile::Append(std::string_view line) {
  if (File_ == nullptr) return;
  if (std::fwrite(line.data(), 1, line.size(), File_) != line.size() ||
      std::fputc('\n', File_) == EOF) {
    // Nothing sets Ok_ back to true, so one failed write marks the whole trace.
    Ok_ = false;
  }
}

}  // namespace viradav
