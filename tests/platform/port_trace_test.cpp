/*
 * Drives a fixed series of port accesses and waits through the two recorders and compares their
 * lines with one expected list. OneOfEach feeds the events and EchoPorts sits below the recorder
 * as the hardware, so a test sees both sides: the lines recorded and the writes that came through.
 * The file tests read the trace back from a temporary folder, so they depend on when the recorder
 * writes out its lines and when its destructor runs.
 */
#include "platform/card/port_trace.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

namespace viradav {
namespace {

using Lines = std::vector<std::string>;

// Keeps what reached it, answers reads with a value of the port.
class EchoPorts : public Ports {
 public:
  uint8_t In(uint16_t port) override { return static_cast<uint8_t>(port ^ 0x5A); }
  void Out(uint16_t port, uint8_t value) override { Writes.emplace_back(port, value); }
  std::vector<std::pair<uint16_t, uint8_t>> Writes;
};

// Drives one of every event through a recorder.
void OneOfEach(PortTrace& trace) {
  trace.Out(0x301, 0xAA);
  trace.Out(0x2F8, 0x0B);  // single digit: two digits in the line
  EXPECT_EQ(trace.In(0x305), 0x5F);  // the low byte of 0x305 ^ 0x5A
  trace.OnShortWait();
  trace.OnPulseDelay(10);
  trace.OnPulseDelay(500);
  trace.OnDelayMs(50);
  trace.OnDelayMs(1000);
}

// Order and form must match OneOfEach: the port in three hex digits, the data in two, the waits in
// decimal.
const Lines OneOfEachLines = {"W 301 AA", "W 2F8 0B", "R 305 5F", "S", "P 10", "P 500", "M 50", "M 1000"};

TEST(PortTraceMemory, RecordsEveryEventInItsLineFormAndPassesAccessesOn) {
  EchoPorts inner;
  PortTraceMemory trace(inner);
  OneOfEach(trace);
  EXPECT_EQ(trace.Lines, OneOfEachLines);
  EXPECT_EQ(inner.Writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x301, 0xAA}, {0x2F8, 0x0B}}));
}

using testing::TempFolder;

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Joined(const Lines& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

TEST(PortTraceFile, WritesOneLinePerEventAndIsCompleteAfterEachDelay) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path.empty());
  const auto file = folder.Path / "ports.trc";
  EchoPorts inner;
  {
    // The inner block ends the recorder's life before the second read: the write to 0x300 has no
    // delay after it, so its line is sure to be in the file once the recorder is gone.
    PortTraceFile trace(inner, file.string());
    ASSERT_TRUE(trace.Ok());
    OneOfEach(trace);
    // The last event was a delay: everything is on disk while the recorder still runs.
    EXPECT_EQ(Contents(file), Joined(OneOfEachLines));
    trace.Out(0x300, 0x00);
  }
  EXPECT_EQ(Contents(file), Joined(OneOfEachLines) + "W 300 00\n");
}

TEST(PortTraceFile, StartsEmptyOrAppendsAsAsked) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path.empty());
  const auto file = folder.Path / "ports.trc";
  EchoPorts inner;
  { PortTraceFile(inner, file.string()).OnShortWait(); }
  { PortTraceFile(inner, file.string(), true).OnPulseDelay(1); }
  // Both recorders above are temporaries that die at their semicolon, so the first has closed the
  // file before the second opens it.
  EXPECT_EQ(Contents(file), "S\nP 1\n");
  { PortTraceFile(inner, file.string()).OnDelayMs(5); }
  EXPECT_EQ(Contents(file), "M 5\n");
}

TEST(PortTraceFile, AFileThatCannotBeOpenedStillLetsTheCardWork) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path.empty());
  EchoPorts inner;
  // The folder missing is never created, so opening a file in it fails.
  PortTraceFile trace(inner, (folder.Path / "missing" / "ports.trc").string());
  EXPECT_FALSE(trace.Ok());
  trace.Out(0x304, 0x03);
  EXPECT_EQ(trace.In(0x306), 0x5C);
  trace.OnDelayMs(50);
  EXPECT_EQ(inner.Writes.size(), 1u);
}

}  // namespace
}  // namespace viradav
