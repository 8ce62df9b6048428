/*
 * Pins the byte layout of the settings record by encoding sample settings, looking at single bytes
 * and decoding them again. The further tests take the file name to its 79-byte capacity, past it,
 * and to a length byte that claims too much.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/settings.h"

namespace viradav {
namespace {

// The two bytes of IoBase differ, so a swapped order would show.
Settings Sample() {
  return Settings{.IoBase = 0x0318,
                  .DeviceIndex = 3,
                  .VppIndex = 1,
                  .MemoryKind = 1,
                  .ModeIndex = 2,
                  .DefaultFileName = "C:\\DATA\\*.HEX",
                  .ModifyAllowed = 1};
}

// ---- The record's bytes ----

TEST(SettingsRecordLayout, FieldsSitAtTheirOffsetsLittleEndian) {
  const SettingsRecord r = EncodeSettings(Sample());
  EXPECT_EQ(r[0], 0x18);  // IoBase low byte first
  EXPECT_EQ(r[1], 0x03);
  EXPECT_EQ(r[2], 3);   // DeviceIndex
  EXPECT_EQ(r[3], 1);   // VppIndex
  EXPECT_EQ(r[4], 1);   // MemoryKind
  EXPECT_EQ(r[5], 2);   // ModeIndex
  EXPECT_EQ(r[6], 13);  // length of "C:\DATA\*.HEX"
  EXPECT_EQ(std::string(r.begin() + 7, r.begin() + 20), "C:\\DATA\\*.HEX");
  // The name field runs from byte 7 to 85. The name's 13 characters end at 19, and the rest must
  // be zero.
  for (size_t i = 20; i < 86; ++i) EXPECT_EQ(r[i], 0) << "byte " << i;
  EXPECT_EQ(r[86], 1);  // ModifyAllowed

  Settings back;
  EXPECT_TRUE(DecodeSettings(r, back));
  EXPECT_EQ(back, Sample());
}

TEST(SettingsRecordLayout, RoundTripsAtTheNameCapacityAndCutsBeyond) {
  Settings s = Sample();
  s.DefaultFileName = std::string(79, 'N');
  s.ModifyAllowed = 0;
  Settings back;
  ASSERT_TRUE(DecodeSettings(EncodeSettings(s), back));
  EXPECT_EQ(back, s);

  // 82 characters: the last three are dropped and the length byte says 79.
  s.DefaultFileName = std::string(79, 'N') + "XYZ";
  const SettingsRecord r = EncodeSettings(s);
  EXPECT_EQ(r[6], 79);
  EXPECT_EQ(r[86], 0);  // the cut name did not spill into ModifyAllowed
  ASSERT_TRUE(DecodeSettings(r, back));
  EXPECT_EQ(back.DefaultFileName, std::string(79, 'N'));
}

TEST(SettingsRecordLayout, LengthByteAbove79IsClampedToTheField) {
  SettingsRecord r = EncodeSettings(Sample());
  r[6] = 200;
  for (size_t i = 7; i < 86; ++i) r[i] = 'A';
  r[86] = 0x5A;
  Settings back;
  // Decoding reports false yet still fills the settings, so a caller must look at the result
  // before using them.
  EXPECT_FALSE(DecodeSettings(r, back));
  EXPECT_EQ(back.DefaultFileName, std::string(79, 'A'));
  EXPECT_EQ(back.ModifyAllowed, 0x5A);
  EXPECT_EQ(back.IoBase, 0x0318);
}

}  // namespace
}  // namespace viradav
