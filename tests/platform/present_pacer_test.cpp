// When the screen reaches the terminal while the program works: the pacer's policy on a
// clock a test moves by hand, with a screen that notes the time of every present.
#include "platform/terminal/present_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"

namespace viradav {
namespace {

constexpr uint64_t Interval = PresentPacer::IntervalMicros;

class NotingScreen : public PcVideo {
 public:
  explicit NotingScreen(Clock& clock) : PcVideo(VideoHardware{}), Clock_(clock) {}
  void Present() override { Times.push_back(Clock_.NowMicros()); }
  std::vector<uint64_t> Times;

 private:
  Clock& Clock_;
};

struct PacerTest : ::testing::Test {
  VirtualClock Time;
  NotingScreen Screen{Time};
  PresentPacer Pacer{Screen, Time};
};

TEST_F(PacerTest, TicksPresentOnceAnIntervalHasPassedAndNotMoreOften) {
  // A busy loop that passes a Tick every 100 us for a quarter of a second.
  for (int i = 0; i < 2500; ++i) {
    Pacer.Tick();
    Time.Advance(100);
  }
  ASSERT_EQ(Screen.Times.size(), 10u);  // at 0, 25 ms, ... 225 ms
  EXPECT_EQ(Screen.Times.front(), 0u);  // the first Tick presents at once
  for (size_t i = 1; i < Screen.Times.size(); ++i) {
    EXPECT_EQ(Screen.Times[i] - Screen.Times[i - 1], Interval) << "present " << i;
  }
  EXPECT_EQ(Pacer.Presents(), 10u);
}

TEST_F(PacerTest, PresentNowRestartsTheInterval) {
  Pacer.PresentNow();
  Time.Advance(Interval - 1000);
  Pacer.PresentNow();  // a key wait
  Time.Advance(Interval - 1000);
  Pacer.Tick();  // only 24 ms after the last present
  EXPECT_EQ(Screen.Times, (std::vector<uint64_t>{0, Interval - 1000}));
  Time.Advance(1000);
  Pacer.Tick();
  EXPECT_EQ(Screen.Times.size(), 3u);
}

TEST_F(PacerTest, AWaitThatWouldKeepAChangeOffTheTerminalPresentsFirst) {
  struct Case {
    uint64_t SinceLast;  // us since the last present
    uint64_t Wait;       // us the program is about to wait
    bool Presents;
  };
  const Case cases[] = {
      {1000, 100'000, true},           // "Loading File..." and the loader's 100 ms wait
      {1000, Interval - 1000, true},   // the wait ends just when the interval is over
      {1000, Interval - 1001, false},  // ends before: a later place presents in time
      {0, 1000, false},                // a short wait right after a present
      {Interval, 0, true},             // an interval has passed anyway
  };
  for (const Case& c : cases) {
    Pacer.PresentNow();
    const size_t before = Screen.Times.size();
    Time.Advance(c.SinceLast);
    Pacer.BeforeWait(c.Wait);
    EXPECT_EQ(Screen.Times.size() - before, c.Presents ? 1u : 0u)
        << "since last " << c.SinceLast << " us, wait " << c.Wait << " us";
    Time.Advance(Interval);
  }
}

TEST_F(PacerTest, PortWaitsPresentOutsidePulsesOnly) {
  Pacer.PresentNow();
  Time.Advance(10 * Interval);
  // However long since the last present, a programming pulse is never lengthened.
  Pacer.OnPulseDelay(10);
  Pacer.OnPulseDelay(500);
  EXPECT_EQ(Screen.Times.size(), 1u);
  // The short waits after the pulse: one run of ShortWaitStride of them looks at the
  // clock once.
  for (unsigned i = 0; i < PresentPacer::ShortWaitStride; ++i) Pacer.OnShortWait();
  EXPECT_EQ(Screen.Times.size(), 2u);
  for (unsigned i = 0; i < PresentPacer::ShortWaitStride; ++i) Pacer.OnShortWait();
  EXPECT_EQ(Screen.Times.size(), 2u);  // no interval has passed since
}

TEST_F(PacerTest, AReadPassOfShortWaitsPresentsWithinTheIntervalAndNotMoreOften) {
  // Reading cells on the real clock: three short waits of 20 us per cell.
  Pacer.PresentNow();
  for (int cell = 0; cell < 20'000; ++cell) {
    for (int i = 0; i < 3; ++i) {
      Pacer.OnShortWait();
      Time.Advance(20);
    }
  }
  ASSERT_GE(Screen.Times.size(), 2u);
  for (size_t i = 1; i < Screen.Times.size(); ++i) {
    const uint64_t gap = Screen.Times[i] - Screen.Times[i - 1];
    EXPECT_GE(gap, Interval) << "present " << i;
    EXPECT_LE(gap, Interval + PresentPacer::ShortWaitStride * 20) << "present " << i;
  }
  // Nor does the terminal fall behind at the end of the pass.
  EXPECT_LE(Time.NowMicros() - Screen.Times.back(), Interval + PresentPacer::ShortWaitStride * 20);
}

TEST_F(PacerTest, PortDelaysPresentBeforeTheyRunOnlyWhenTheyTakeRealTime) {
  Pacer.PresentNow();
  Pacer.PortDelaysTakeTime = false;  // a virtual clock: Delay(50) passes at once
  Pacer.OnDelayMs(50);
  EXPECT_EQ(Screen.Times.size(), 1u);
  Pacer.PortDelaysTakeTime = true;  // the host clock: 50 ms without a present otherwise
  Pacer.OnDelayMs(50);
  EXPECT_EQ(Screen.Times.size(), 2u);
  Pacer.OnDelayMs(1);  // right after a present, a 1 ms delay need not
  EXPECT_EQ(Screen.Times.size(), 2u);
}

TEST_F(PacerTest, PacedClockPresentsBeforeItsLongWaitsAndPassesTimeThrough) {
  PacedClock clock(Time, Pacer);
  Pacer.PresentNow();
  Time.Advance(1000);
  clock.DelayMs(100);
  EXPECT_EQ(Screen.Times, (std::vector<uint64_t>{0, 1000}));  // before the wait, not after
  EXPECT_EQ(clock.NowMicros(), 101'000u);
  EXPECT_EQ(clock.NowNanos(), 101'000'000u);
  EXPECT_EQ(clock.FreeRunning(), Time.FreeRunning());
  Pacer.PresentNow();
  clock.DelayMicros(10);  // a short wait right after a present
  EXPECT_EQ(Screen.Times.size(), 3u);
}

TEST(WaitObservers, TellBothInOrderAndSkipAMissingOne) {
  struct Noting : WaitObserver {
    Noting(std::vector<std::string>& log, std::string name) : Log(log), Name(std::move(name)) {}
    void OnShortWait() override { Log.push_back(Name + " S"); }
    void OnPulseDelay(uint32_t units) override {
      Log.push_back(Name + " P " + std::to_string(units));
    }
    void OnDelayMs(uint32_t ms) override { Log.push_back(Name + " M " + std::to_string(ms)); }
    std::vector<std::string>& Log;
    std::string Name;
  };
  std::vector<std::string> log;
  Noting first(log, "a"), second(log, "b");
  WaitObservers both(&first, &second);
  both.OnShortWait();
  both.OnPulseDelay(10);
  both.OnDelayMs(50);
  EXPECT_EQ(log, (std::vector<std::string>{"a S", "b S", "a P 10", "b P 10", "a M 50", "b M 50"}));
  log.clear();
  WaitObservers one(nullptr, &second);
  one.OnShortWait();
  WaitObservers none(nullptr, nullptr);
  none.OnDelayMs(1);
  EXPECT_EQ(log, (std::vector<std::string>{"b S"}));
}

}  // namespace
}  // namespace viradav
