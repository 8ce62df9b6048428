// The waveform recording seen from the card's side: an EEPROM's data polling answers the
// same with the recording on (the recorder looks at the part without moving its toggle
// bit), a part replaced during the run leaves its scope at x with a comment, and parts
// that do not fit the adapter get no scope.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/card/port_trace.h"
#include "platform/files/text_sink.h"
#include "sim/sequences.h"
#include "sim/sim_card.h"
#include "support/vcd.h"

namespace viradav {
namespace {

using simtest::Driver;
using simtest::RowOf;

TEST(SimWaveCard, DataPollingAnswersTheSameWhileRecorded) {
  std::vector<std::string> traces[2];
  for (int recorded = 0; recorded < 2; ++recorded) {
    VirtualClock clock;
    SimCard card(clock);
    card.Insert(1, "28C256");
    PortTraceMemory trace(card);
    StringSink vcd;
    if (recorded) card.RecordWave(&vcd);
    Driver d(trace, clock, RowOf("28C256"));
    d.ProgramPass({{0x0010, 0x5A}, {0x0011, 0xA5}});
    traces[recorded] = trace.Lines;
    EXPECT_TRUE(card.Violations().empty()) << card.ViolationText();
    if (recorded) {
      // The polls show bit 6 toggling on the data lines, as the reads got it.
      const testing::VcdFile wave = testing::ParseVcd(vcd.Text);
      bool toggled = false;
      std::string last;
      for (const testing::VcdChange& c : wave.Signals.at("socket1_28C256.D")) {
        if (wave.At("socket1_28C256.D_by_part", c.Order) != "1") continue;
        if (!last.empty() && last[1] != c.Value[1] && last[0] == c.Value[0]) toggled = true;
        last = c.Value;
      }
      EXPECT_TRUE(toggled);
    }
  }
  EXPECT_EQ(traces[0], traces[1]);
}

TEST(SimWaveCard, APartReplacedDuringTheRunIsNotRecordedFurther) {
  VirtualClock clock;
  SimCard card(clock);
  card.FitAdapter(SimAdapter::Gang);
  card.Insert(1, "2764");
  card.Insert(2, "8751");  // does not fit the gang adapter: no scope
  card.Insert(3, "27128");
  StringSink vcd;
  card.RecordWave(&vcd);
  Driver d(card, clock, RowOf("2764"));
  d.PowerUp();
  d.PowerDown();
  clock.DelayMs(1);
  card.Insert(3, "27256");
  d.PowerUp();
  d.PowerDown();
  card.RecordWave(nullptr);
  const testing::VcdFile wave = testing::ParseVcd(vcd.Text);
  EXPECT_TRUE(wave.Errors.empty()) << wave.Errors.front();
  EXPECT_TRUE(wave.Has("socket1_2764./PGM"));
  EXPECT_TRUE(wave.Has("socket3_27128./PGM"));
  EXPECT_FALSE(wave.Has("socket2_8751.ALE/PROG"));
  EXPECT_FALSE(wave.Has("socket3_27256./CE"));
  ASSERT_EQ(wave.Comments.size(), 1u);
  EXPECT_EQ(wave.Comments[0], "socket3_27128: part replaced; not recorded from here on");
  // From the replacement on, its lines stay at x; socket 1 goes on.
  const auto& ce3 = wave.Signals.at("socket3_27128./CE");
  EXPECT_EQ(ce3.back().Value, "x");
  EXPECT_EQ(ce3.back().Time, 101'000'000u) << "at the replacement, after a power-up's 100 ms and 1 ms";
  EXPECT_GT(wave.Signals.at("socket1_2764./CE").back().Time, ce3.back().Time);
}

}  // namespace
}  // namespace viradav
