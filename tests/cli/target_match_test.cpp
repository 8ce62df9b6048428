// The device, mode and voltage of the command line against the catalogue: names match
// whatever their case and blanks, the settings' default target fills in what is left
// out, and a combination the catalogue does not allow is refused with the choices.
#include "cli/target_match.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace viradav {
namespace {

using ::testing::HasSubstr;

constexpr uint8_t Row2764 = 3;
constexpr uint8_t Row27010 = 7;
constexpr uint8_t Row8751 = 12;
constexpr uint8_t Row28C256 = 18;

// A request as the options give it; nullptr for an option left out.
TargetRequest Ask(const char* device, const char* mode = nullptr, const char* vpp = nullptr,
                  bool force = false) {
  TargetRequest r;
  if (device != nullptr) r.Device = device;
  if (mode != nullptr) r.Mode = mode;
  if (vpp != nullptr) r.Vpp = vpp;
  r.Force = force;
  return r;
}

TEST(TargetMatch, NamesMatchWhateverTheirCaseAndBlanks) {
  const struct {
    const char* text;
    uint8_t row;
  } devices[] = {
      {"2764", Row2764},
      {" 2764 ", Row2764},
      {"28c256", Row28C256},
      {"28C 256", Row28C256},
      {"8751", Row8751},
      {"2765", 0},
      {"", 0},
      {"27", 0},
  };
  for (const auto& d : devices) EXPECT_EQ(MatchDevice(d.text), d.row) << d.text;

  const DeviceEntry& eprom = *FindDevice(Row2764);
  EXPECT_EQ(MatchMode(eprom, "Fast 25/3"), 1);
  EXPECT_EQ(MatchMode(eprom, "fast25/3"), 1);
  EXPECT_EQ(MatchMode(eprom, "INTEL QUICK"), 3);
  EXPECT_EQ(MatchMode(eprom, "NEC Quick"), 0);  // another device's mode

  const struct {
    const char* text;
    uint8_t level;
  } volts[] = {
      {"12.5", 1}, {"12,5", 1}, {"12.5V", 1}, {"12,5 V", 1}, {"12.50", 1}, {"12.7", 2},
      {"21", 3},   {"21.0", 3}, {"25v", 5},   {"13", 0},     {"", 0},      {"12.", 0},
  };
  for (const auto& v : volts) EXPECT_EQ(MatchVpp(v.text), v.level) << v.text;
}

TEST(TargetMatch, TheDefaultsFillInWhatIsLeftOut) {
  const Target defaults{1, Row2764, 1, 2};  // 2764, 12.5 V, Fast 15/4
  // Nothing named: the settings' target as it is.
  TargetChoice c = ChooseTarget({}, defaults);
  ASSERT_TRUE(c.Ok) << c.Refusal;
  EXPECT_EQ(c.Chosen.DeviceIndex, Row2764);
  EXPECT_EQ(c.Chosen.ModeIndex, 2);
  // The same device named: its mode and voltage from the settings.
  c = ChooseTarget(Ask("2764"), defaults);
  EXPECT_EQ(c.Chosen.ModeIndex, 2);
  EXPECT_EQ(c.Chosen.VppIndex, 1);
  // Another device: its first mode and its own voltage, as the selection proposes.
  c = ChooseTarget(Ask("27010"), defaults);
  ASSERT_TRUE(c.Ok) << c.Refusal;
  EXPECT_EQ(c.Chosen.MemoryKind, 1);
  EXPECT_EQ(c.Chosen.ModeIndex, 1);
  EXPECT_EQ(c.Chosen.VppIndex, FindDevice(Row27010)->DefaultVpp);
  // An EEPROM has its one mode.
  c = ChooseTarget(Ask("28c256"), defaults);
  ASSERT_TRUE(c.Ok) << c.Refusal;
  EXPECT_EQ(c.Chosen.MemoryKind, 2);
  EXPECT_EQ(c.Chosen.ModeIndex, 1);
}

TEST(TargetMatch, ACombinationTheCatalogueDoesNotAllowIsRefusedWithTheChoices) {
  const Target none{};
  const struct {
    const char* note;
    TargetRequest request;
    const char* says;
  } rows[] = {
      {"no device at all", {}, "no device"},
      {"unknown device", Ask("2765"), "2716, 2732, 2764"},
      {"mode of another device", Ask("2764", "NEC Quick"),
       "its modes: Fast 25/3, Fast 15/4, Intel Quick, Standard, AMD CMos"},
      {"voltage not in the card", Ask("2764", nullptr, "13"), "12.5, 12.7, 21.0, 23.0 or 25.0"},
      {"voltage the mode does not permit", Ask("2764", "Fast 25/3", "25"),
       "does not permit 25.0 V; permitted: 12.5"},
  };
  for (const auto& row : rows) {
    const TargetChoice c = ChooseTarget(row.request, none);
    EXPECT_FALSE(c.Ok) << row.note;
    EXPECT_THAT(c.Refusal, HasSubstr(row.says)) << row.note;
  }
  // --force takes the voltage anyway, as a yes to "Wahl unzulässig. VERWENDEN?" does.
  const TargetChoice forced = ChooseTarget(Ask("2764", "Fast 25/3", "25", true), none);
  ASSERT_TRUE(forced.Ok) << forced.Refusal;
  EXPECT_EQ(forced.Chosen.VppIndex, 5);
}

TEST(TargetMatch, AnUnusableDefaultTargetCountsAsNone) {
  const Target eepromNamedAsEprom{1, Row28C256, 1, 1};
  EXPECT_FALSE(ChooseTarget({}, eepromNamedAsEprom).Ok);
  const TargetChoice c = ChooseTarget(Ask("28C256"), eepromNamedAsEprom);
  ASSERT_TRUE(c.Ok);
  EXPECT_EQ(c.Chosen.MemoryKind, 2);
}

}  // namespace
}  // namespace viradav
