// The trace recorder: a Ports that passes every access on to the backend it wraps
// (the simulated card or the real one) and, as the pulse timer's WaitObserver, sees
// every wait, writing one line per event in the order they happen:
//   W 301 AA   a write (absolute port, value; upper-case hexadecimal)
//   R 305 FF   a read and the value the backend answered
//   S          a ShortWait
//   P 10       a PulseDelay of 10 units (decimal)
//   M 50       a delay of 50 ms (decimal)
// PortTraceFile writes the lines to a host file, PortTraceMemory keeps them in a
// vector for tests. Neither changes a value or a wait.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/interfaces/ports.h"
#include "platform/interfaces/wait_observer.h"

namespace viradav {

class PortTrace : public Ports, public WaitObserver {
 public:
  explicit PortTrace(Ports& inner) : Inner_(inner) {}
  PortTrace(const PortTrace&) = delete;
  PortTrace& operator=(const PortTrace&) = delete;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  void OnShortWait() override;
  void OnPulseDelay(uint32_t units) override;
  void OnDelayMs(uint32_t ms) override;

 protected:
  // One event's line, without the line end.
  virtual void Append(std::string_view line) = 0;

 private:
  Ports& Inner_;
};

class PortTraceMemory : public PortTrace {
 public:
  explicit PortTraceMemory(Ports& inner) : PortTrace(inner) {}
  std::vector<std::string> Lines;

 protected:
  void Append(std::string_view line) override { Lines.emplace_back(line); }
};

// Lines end in "\n". The file is buffered and flushed at every millisecond delay (the
// power-up and the pauses of every operation, so a trace is complete up to the last
// one), by Flush and at the end. A file that cannot be opened or written leaves Ok()
// false; the accesses still reach the backend.
class PortTraceFile : public PortTrace {
 public:
  // append: add to an existing file; otherwise it is created or emptied.
  PortTraceFile(Ports& inner, const std::string& hostPath, bool append = false);
  ~PortTraceFile() override;
  bool Ok() const { return Ok_; }
  void Flush();
  void OnDelayMs(uint32_t ms) override;

 protected:
  void Append(std::string_view line) override;

 private:
  std::FILE* File_ = nullptr;
  bool Ok_ = false;
};

}  // namespace viradav
