/*
 * Checks the device and algorithm tables and the step that turns a selection into programming
 * parameters. The first tests walk the tables through the lookup functions, testing rows for inner
 * consistency and then against literal values. The next ones feed the lookups numbers outside the
 * tables and expect nullptr, empty text or false. The last ones pass a selection and a buffer
 * descriptor to LoadTarget and look at the parameters, the fill byte and the buffer range, after
 * success and after refusal. Device, mode and voltage numbers count from 1, and 0 stands for
 * nothing chosen.
 */
#include "programmer/catalogue.h"

#include <gtest/gtest.h>

#include <string>

#include "buffer/buffer_descriptor.h"
#include "core/run_values.h"
#include "programmer/detection.h"

namespace viradav {
namespace {

std::string Row(int i) { return "device row " + std::to_string(i); }

// Empty text counts as blank too, because find_first_not_of returns npos when there is no
// character to find.
bool Blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// ---- Self-check of every row ----

TEST(CatalogueTables, EveryDeviceRowIsConsistent) {
  for (int i = 1; i <= DeviceCount; ++i) {
    SCOPED_TRACE(Row(i));
    const DeviceEntry* d = FindDevice(static_cast<uint8_t>(i));
    // ASSERT rather than EXPECT, because the following lines dereference d and a failed EXPECT
    // would carry on into a null pointer.
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(Blank(d->Name));
    EXPECT_LE(d->Name.size(), NameCapacity);
    EXPECT_FALSE(Blank(d->SizeText));
    EXPECT_LE(d->SizeText.size(), SizeTextCapacity);

    // The size text, the page count and both halves of the address mask agree.
    const uint32_t bytes = uint32_t{d->DevicePages} * 256;
    // stoul skips the leading blanks and stops at the "k". For the 28C256, " 32k" gives 32 * 1024
    // = 32768 bytes, which is 128 pages of 256 bytes and so needs the address mask 0x7F.
    EXPECT_EQ(std::stoul(std::string(d->SizeText)) * 1024, bytes);
    EXPECT_EQ(uint32_t{d->AddressMask} + 1, d->DevicePages);
    EXPECT_EQ((bytes - 1) >> 8, d->AddressMask);

    EXPECT_EQ(d->DataBits, 8);
    EXPECT_LE(d->Attribute, 1);
    EXPECT_NE(MemoryKindName(static_cast<uint8_t>(d->Kind)), "");
    EXPECT_NE(AdapterName(static_cast<uint8_t>(d->Adapter)), "");
    // AdapterKind::None has a display name of its own, so the name check above does not exclude
    // it.
    EXPECT_NE(d->Adapter, AdapterKind::None);
    EXPECT_NE(d->Adapter, AdapterKind::GangAdapter);  // reached only through allowGang
    EXPECT_NE(VppLevelName(d->DefaultVpp), "");

    // Used modes are contiguous from mode 1 and name a row of the algorithm table.
    const ModeEntry* first = FindUsedMode(*d, 1);
    ASSERT_NE(first, nullptr) << "mode 1 unused";
    // Latches at the first unused mode (Algorithm 0). With modes 1 and 2 used and 3 unused, a used
    // mode 4 would find it set and fail.
    bool ended = false;
    for (uint8_t m = 1; m <= ModeCount; ++m) {
      const ModeEntry* mode = FindMode(*d, m);
      ASSERT_NE(mode, nullptr);
      if (mode->Algorithm == 0) {
        ended = true;
        continue;
      }
      // The cast to int makes the stream print a number; a uint8_t would come out as a character.
      EXPECT_FALSE(ended) << "mode " << int(m) << " used after an unused mode";
      EXPECT_NE(FindAlgorithm(mode->Algorithm), nullptr) << "mode " << int(m);
      // The NEC Quick row exists in the algorithm table, but no device mode may refer to it.
      EXPECT_NE(mode->Algorithm, static_cast<uint8_t>(AlgorithmId::NecQuick)) << "mode " << int(m);
    }
    // A newly chosen device proposes mode 1 at DefaultVpp; the Modes window must not
    // answer that proposal with "Wahl unzulässig" (EEPROMs never see the window).
    uint8_t proposed = 0;
    // Must stop on failure: proposed would still be 0, whose clear bit 0 reads as a permitted
    // voltage, and the check below would pass for nothing.
    ASSERT_TRUE(VppCodeFor(*first, d->DefaultVpp, proposed));
    if (d->Kind != MemoryKind::Eeprom) {
      EXPECT_TRUE(VppPermitted(proposed)) << "mode 1 at DefaultVpp";
    }

    // Kind, adapter and the control fields go together.
    switch (d->Kind) {
      case MemoryKind::Eprom:
        EXPECT_EQ(d->Adapter, AdapterKind::EpromSocket);
        EXPECT_EQ(d->ErasedValue, 0xFF);
        break;
      case MemoryKind::Eeprom:
        EXPECT_EQ(d->Adapter, AdapterKind::EpromSocket);
        EXPECT_EQ(d->ErasedValue, 0x00);
        EXPECT_EQ(first->Algorithm, static_cast<uint8_t>(AlgorithmId::Eeprom));
        break;
      case MemoryKind::Controller:
        EXPECT_TRUE(d->Adapter == AdapterKind::Socket8748 || d->Adapter == AdapterKind::Socket8751);
        // A bit set in one of these fields survives the OR, so a single comparison with 0 proves
        // that a controller row leaves them all empty. A failure shows the combined bits, not the
        // field they came from.
        EXPECT_EQ(d->Idle.Port1 | d->Idle.Port2 | d->Idle.Port3 | d->ReadSelect.Port1 |
                      d->ReadSelect.Port2 | d->ProgramPulse.Port3 | d->VerifyPrepare,
                  0);
        break;
      // A value outside the enumeration matches no case here; the MemoryKindName check further up
      // is what reports it.
      case MemoryKind::None:
        ADD_FAILURE() << "no memory kind";
        break;
    }
    if (d->Kind != MemoryKind::Controller) {
      // Port 5 is sampled only while bit 0 of the logical port-3 value is 0: clear in
      // the strobes, set in every other port-3 value.
      EXPECT_EQ(d->ReadStrobe & 1, 0);
      // On the 2764, VerifyPrepare is 0x21 and VerifyStrobe 0x20, so the two differ in just this
      // bit.
      EXPECT_EQ(d->VerifyStrobe & 1, 0);
      for (uint8_t p3 : {d->ReadPrepare, d->VerifyPrepare, d->Idle.Port3, d->ProgramSetup.Port3,
                         d->ProgramPulse.Port3, d->ProgramHold.Port3}) {
        EXPECT_EQ(p3 & 1, 1) << "port-3 value 0x" << std::hex << int(p3);
      }
    }
  }
}

TEST(CatalogueTables, DeviceNamesAreUnique) {
  // The device list finds the chosen row by its name.
  for (int i = 1; i <= DeviceCount; ++i) {
    // Starting at i + 1 compares each pair once and never a row with itself. Padding counts in the
    // comparison: two names that differ only in blanks pass as different.
    for (int j = i + 1; j <= DeviceCount; ++j) {
      EXPECT_NE(FindDevice(i)->Name, FindDevice(j)->Name) << Row(i) << " and " << Row(j);
    }
  }
}

// The quirks are the rows the port sequences and the commands used to pick by number or
// by name: the 2716's pulse on the gang line (row 1), the 2816's 15 ms write time (row
// 14), the lock bits of the names "8751", "8751FB" and "8752", and the variant socket
// of the names that NameNeeds8752Socket gives.
TEST(CatalogueTables, QuirksAreTheRowsTheRulesName) {
  // The counter is a byte, so DeviceCount has to stay below 255; at 255 the counter would wrap to
  // 0 and the loop would not end.
  for (uint8_t i = 1; i <= DeviceCount; ++i) {
    const DeviceEntry& d = *FindDevice(i);
    // Relies on the name holding something other than blanks; otherwise find_first_not_of gives
    // npos and substr throws. "  28C256" becomes "28C256".
    const std::string name(d.Name.substr(d.Name.find_first_not_of(' ')));
    // The index of the last non-blank plus one is the length to keep: for "8751" followed by
    // blanks it is 3 + 1 = 4. Without the trimming, the exact comparisons below would miss padded
    // names.
    const std::string trimmed = name.substr(0, name.find_last_not_of(' ') + 1);
    const bool lockName = trimmed == "8751" || trimmed == "8751FB" || trimmed == "8752";
    EXPECT_EQ(d.Quirks.PulseOnGangLine, i == 1) << Row(i) << " " << trimmed;
    EXPECT_EQ(d.Quirks.SlowWrite, i == 14) << Row(i) << " " << trimmed;
    EXPECT_EQ(d.Quirks.LockBits, lockName) << Row(i) << " " << trimmed;
    EXPECT_EQ(d.Quirks.Needs8752Socket, NameNeeds8752Socket(d.Name)) << Row(i) << " " << trimmed;
    // Each quirk belongs to the kind of device its step serves.
    if (d.Quirks.PulseOnGangLine) {
      EXPECT_EQ(d.Adapter, AdapterKind::EpromSocket) << Row(i);
    }
    if (d.Quirks.SlowWrite) {
      EXPECT_EQ(d.Kind, MemoryKind::Eeprom) << Row(i);
    }
    if (d.Quirks.LockBits || d.Quirks.Needs8752Socket) {
      EXPECT_EQ(d.Adapter, AdapterKind::Socket8751) << Row(i);
    }
  }
}

TEST(CatalogueTables, EveryAlgorithmRowIsConsistent) {
  for (int i = 1; i <= AlgorithmCount; ++i) {
    SCOPED_TRACE("algorithm row " + std::to_string(i));
    const AlgorithmEntry* a = FindAlgorithm(static_cast<uint8_t>(i));
    ASSERT_NE(a, nullptr);
    // Algorithm names and pulse texts must fill their width exactly, whereas device names may be
    // shorter than NameCapacity.
    EXPECT_EQ(a->Name.size(), NameCapacity);
    EXPECT_EQ(a->PulseText.size(), PulseTextCapacity);
    EXPECT_GT(a->PulseWidth, 0);
    EXPECT_GT(a->MaxPulses, 0);
  }
}

TEST(CatalogueTables, AlgorithmTableAsPrinted) {
  struct Case {
    AlgorithmId id;
    std::string_view name, pulseText;
    // Counted in steps of 100 microseconds: 50 ms is 500, 1 ms is 10, 200 us is 2.
    uint16_t width;
    uint8_t maxPulses, factor, tolerance;
  };
  // The escape \xE6 ends before the "s" only because "s" is no hex digit; a letter from a to f
  // there would be read as part of the number. In the two Fast rows the figures in the name are
  // maxPulses and factor, so 25/3 means 25 and 3.
  const Case cases[] = {
      {AlgorithmId::Standard, " Standard   ", " 50 ms", 500, 1, 0, 10},
      {AlgorithmId::Fast15_4, " Fast 15/4  ", "  1 ms", 10, 15, 4, 5},
      {AlgorithmId::Fast25_3, " Fast 25/3  ", "  1 ms", 10, 25, 3, 5},
      {AlgorithmId::IntelQuick, " Intel Quick", "100 \xE6s", 1, 25, 0, 5},  // micro sign, cp437
      {AlgorithmId::NecQuick, " NEC Quick  ", "100 \xE6s", 1, 10, 4, 5},
      {AlgorithmId::AmdCmos, " AMD CMos   ", "  1 ms", 10, 25, 0, 5},
      {AlgorithmId::Eeprom, " EEPROM     ", "200 us", 2, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const AlgorithmEntry* a = FindAlgorithm(static_cast<uint8_t>(c.id));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Name, c.name);
    EXPECT_EQ(a->PulseText, c.pulseText) << c.name;
    EXPECT_EQ(a->PulseWidth, c.width) << c.name;
    EXPECT_EQ(a->MaxPulses, c.maxPulses) << c.name;
    EXPECT_EQ(a->OverprogramFactor, c.factor) << c.name;
    EXPECT_EQ(a->PulseTolerance, c.tolerance) << c.name;
  }
}

// A pulse is within the data sheet up to nominal plus the tolerance, whatever the unit;
// the EEPROM's write pulse has no upper limit.
TEST(CatalogueTables, PulseWithinDataSheetAtTheLimit) {
  const AlgorithmEntry& quick = *FindAlgorithm(static_cast<uint8_t>(AlgorithmId::IntelQuick));
  const AlgorithmEntry& standard = *FindAlgorithm(static_cast<uint8_t>(AlgorithmId::Standard));
  const AlgorithmEntry& eeprom = *FindAlgorithm(static_cast<uint8_t>(AlgorithmId::Eeprom));
  struct Case {
    const AlgorithmEntry& algorithm;
    double nominal, took;
    bool within;
  };
  // PulseTolerance acts as a percentage. Intel Quick allows 99.7 * 1.05 = 104.685, so 104.6 passes
  // and 104.7 fails, and the same holds for values a thousand times larger. Standard allows 50'000
  // * 1.10 = 55'000, with the limit itself included. The EEPROM row has tolerance 0, which here
  // means unlimited and not exact.
  const Case cases[] = {
      {quick, 99.7, 99.7, true},         {quick, 99.7, 104.6, true},
      {quick, 99.7, 104.7, false},       {quick, 99'700, 104'600, true},
      {quick, 99'700, 104'700, false},   {standard, 50'000, 55'000, true},
      {standard, 50'000, 55'001, false}, {eeprom, 199.4, 1e9, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PulseWithinDataSheet(c.algorithm, c.nominal, c.took), c.within)
        << c.algorithm.Name << " " << c.nominal << " " << c.took;
  }
}

TEST(CatalogueTables, DisplayNamesExactly) {
  EXPECT_EQ(MemoryKindName(1), " EPROM      ");
  EXPECT_EQ(MemoryKindName(2), " EEPROM     ");
  EXPECT_EQ(MemoryKindName(3), " Controller");
  const std::string_view vpp[] = {" 12,5 V ", " 12,7 V ", " 21,0 V ", " 23,0 V ", " 25,0 V "};
  // Voltage levels count from 1 and the array from 0, hence v - 1. A further level needs a further
  // entry in vpp.
  for (uint8_t v = 1; v <= VppLevelCount; ++v) EXPECT_EQ(VppLevelName(v), vpp[v - 1]);
  const std::string_view adapters[] = {"Kein Sockel   ", "8 Bit-EPROM   ", "8 Bit-Multi   ",
                                       "8748-Sockel   ", "8751-Sockel   "};
  // Adapters count from 0, unlike kinds, voltages and modes, because "Kein Sockel" is a named
  // entry itself.
  for (uint8_t a = 0; a < AdapterKindCount; ++a) {
    EXPECT_EQ(AdapterName(a), adapters[a]);
    EXPECT_EQ(AdapterName(a).size(), AdapterNameCapacity);
  }
  // The variant's name must have the same width as the regular adapter names.
  EXPECT_EQ(Socket8752VariantName.size(), AdapterNameCapacity);
}

// Spot checks against the printed tables, so a shifted column is caught even where the
// row stays self-consistent.
TEST(CatalogueTables, SpotValuesAsPrinted) {
  const DeviceEntry& d3 = *FindDevice(3);  // 2764
  EXPECT_EQ(d3.Name, "  2764");
  EXPECT_EQ(d3.ReadSelect.Port1, 0xC0);
  EXPECT_EQ(d3.ReadSelect.Port2, 0x02);
  EXPECT_EQ(d3.ProgramPulse.Port1, 0x80);
  EXPECT_EQ(d3.ProgramHold.Port3, 0x25);
  EXPECT_EQ(d3.VerifyPrepare, 0x21);
  EXPECT_EQ(d3.VerifyStrobe, 0x20);
  // The arrays count from 0 and the numbers passed to the lookups from 1: Modes[4] is mode 5, and
  // VppCode[2] is voltage level 3, 21,0 V.
  EXPECT_EQ(d3.Modes[4].Algorithm, 6);
  EXPECT_EQ(d3.Modes[4].VppCode[2], 0x60);  // 2764 mode 5 at 21,0 V; 27128 has 0x61

  const DeviceEntry& d5 = *FindDevice(5);  // 27256
  EXPECT_EQ(d5.VerifyStrobe, 0x24);
  EXPECT_EQ(d5.ProgramSetup.Port3, 0x25);

  const DeviceEntry& d7 = *FindDevice(7);  // 27010
  EXPECT_EQ(d7.ProgramPulse.Port2, 0x38);
  EXPECT_EQ(d7.ProgramSetup.Port2, 0x3C);
  EXPECT_EQ(d7.Modes[3].Algorithm, 6);
  EXPECT_EQ(FindDevice(8)->Modes[3].Algorithm, 0);  // the 27020 has no AMD CMos mode

  // Bit 0 of a voltage code marks it as refused: 0xF0 has it clear, 0xF1 has it set.
  EXPECT_EQ(FindDevice(1)->Modes[0].VppCode[4], 0xF0);   // 2716 only at 25,0 V
  EXPECT_EQ(FindDevice(11)->Modes[0].VppCode[4], 0xF1);  // 8749 even there refused
  EXPECT_EQ(FindDevice(12)->Modes[1].VppCode[1], 0x81);
  EXPECT_EQ(FindDevice(16)->Name, "  28C16");
  EXPECT_EQ(FindDevice(18)->Name, "  28C256");
  EXPECT_EQ(FindDevice(18)->SizeText, " 32k");
  EXPECT_EQ(FindDevice(15)->ProgramPulse.Port1, 0x00);
}

TEST(CatalogueTables, DefaultVoltagesPerDevice) {
  // 2716: 25,0 V; 2732: 21,0 V; 2764 to 27512: 12,5 V; 27010, 27020: 12,7 V;
  // 8741: 25,0 V; 8748, 8749: 21,0 V; 8751, 8752: 12,7 V; EEPROMs 12,5 V.
  const uint8_t expected[DeviceCount] = {5, 3, 1, 1, 1, 1, 2, 2, 5, 3, 3, 2, 2, 1, 1, 1, 1, 1};
  for (int i = 1; i <= DeviceCount; ++i)
    EXPECT_EQ(FindDevice(i)->DefaultVpp, expected[i - 1]) << Row(i);
}

// ---- Checked accessors for every kind of out-of-range byte ----

TEST(CatalogueAccess, IndicesOutsideTheTablesAreRefused) {
  for (int i : {0, DeviceCount + 1, 255}) EXPECT_EQ(FindDevice(i), nullptr) << i;
  for (int i : {0, AlgorithmCount + 1, 255}) EXPECT_EQ(FindAlgorithm(i), nullptr) << i;
  for (int i : {0, MemoryKindCount + 1, 255}) EXPECT_EQ(MemoryKindName(i), "") << i;
  for (int i : {0, VppLevelCount + 1, 255}) EXPECT_EQ(VppLevelName(i), "") << i;
  // The first refused value is AdapterKindCount itself, as adapter 0 is valid. Adding 0 promotes a
  // constant narrower than int, so that both list elements have the same type, which the braced
  // list requires.
  for (int i : {AdapterKindCount + 0, 255}) EXPECT_EQ(AdapterName(i), "") << i;

  const DeviceEntry& d = *FindDevice(1);
  for (int m : {0, ModeCount + 1, 255}) {
    EXPECT_EQ(FindMode(d, m), nullptr) << m;
    EXPECT_EQ(FindUsedMode(d, m), nullptr) << m;
  }
  // FindMode returns the entry of any mode number in range, used or not; FindUsedMode also refuses
  // entries whose Algorithm is 0.
  EXPECT_NE(FindMode(d, 2), nullptr);
  EXPECT_EQ(FindUsedMode(d, 2), nullptr);  // the 2716 has only mode 1

  // A marker value: a refused lookup must leave the caller's variable as it was.
  uint8_t code = 0x5A;
  for (int v : {0, VppLevelCount + 1, 255}) {
    EXPECT_FALSE(VppCodeFor(d.Modes[0], v, code)) << v;
    EXPECT_EQ(code, 0x5A);
  }
}

TEST(CatalogueAccess, VppPermittedReadsBitZero) {
  uint8_t code = 0;
  // Looking up a code and permitting it are separate steps. The lookup succeeds for both voltages
  // of the 2716, and only the code tells them apart: 0xF0 at 25,0 V has bit 0 clear, while the
  // code for 12,5 V has it set.
  ASSERT_TRUE(VppCodeFor(FindDevice(1)->Modes[0], 5, code));
  EXPECT_TRUE(VppPermitted(code));
  ASSERT_TRUE(VppCodeFor(FindDevice(1)->Modes[0], 1, code));
  EXPECT_FALSE(VppPermitted(code));
}

// ---- LoadTarget ----

struct LoadTargetFixture : ::testing::Test {
  RunValues Run;
  BufferDescriptor Buffer;
  TargetParams Params;

  // Sets the four selection numbers without checking them, so tests can pass invalid ones. Fill
  // byte, port base and the buffer flags keep their values.
  void Choose(uint8_t kind, uint8_t device, uint8_t vpp, uint8_t mode) {
    Run.MemoryKind = kind;
    Run.DeviceIndex = device;
    Run.VppIndex = vpp;
    Run.ModeIndex = mode;
  }
};

TEST_F(LoadTargetFixture, Fast25_3On2764At12_5V) {
  Choose(1, 3, 1, 1);
  Run.IoBase = 0x310;
  // Set to something other than the erased value, so that the 0xFF expected at the end proves
  // LoadTarget wrote it.
  Run.FillByte = 0x00;
  ASSERT_TRUE(LoadTarget(Run, Buffer, Params));
  EXPECT_TRUE(Params.Valid);
  EXPECT_EQ(Params.Algorithm, 3);
  EXPECT_EQ(Params.PulseWidth, 10);
  EXPECT_EQ(Params.MaxPulses, 25);
  EXPECT_EQ(Params.OverprogramFactor, 3);
  EXPECT_EQ(Params.Port4Code, 0x26);  // 0x24 AND 0xFC OR 0x02
  EXPECT_EQ(Params.IoBase, 0x310);
  EXPECT_EQ(Params.AddressMask, 0x001F);
  EXPECT_EQ(Params.Name, "  2764");
  EXPECT_EQ(Params.ProgramPulse.Port1, 0x80);
  EXPECT_EQ(Params.ProgramSetup.Port3, 0x21);
  EXPECT_EQ(Params.VerifyPrepare, 0x21);
  EXPECT_EQ(Params.VerifyStrobe, 0x20);
  EXPECT_EQ(Run.FillByte, 0xFF);
}

TEST_F(LoadTargetFixture, ParamsCarryTheRowsQuirks) {
  Choose(2, 14, 1, 1);  // 2816
  ASSERT_TRUE(LoadTarget(Run, Buffer, Params));
  EXPECT_TRUE(Params.Quirks.SlowWrite);
  EXPECT_FALSE(Params.Quirks.LockBits);
  Choose(3, 13, 2, 1);  // 8752
  ASSERT_TRUE(LoadTarget(Run, Buffer, Params));
  EXPECT_FALSE(Params.Quirks.SlowWrite);
  EXPECT_TRUE(Params.Quirks.LockBits);
  EXPECT_TRUE(Params.Quirks.Needs8752Socket);
  // A target the catalogue refuses carries none.
  Choose(2, 13, 2, 1);
  // The same device, voltage and mode have just loaded as kind 3. Only the kind differs, so the
  // refusal shows that the chosen kind must match that of the row.
  EXPECT_FALSE(LoadTarget(Run, Buffer, Params));
  EXPECT_FALSE(Params.Quirks.LockBits);
}

TEST_F(LoadTargetFixture, ParamsFollowModeAndVoltage) {
  struct Case {
    uint8_t kind, device, vpp, mode;
    uint8_t algorithm;
    uint16_t pulseWidth;
    uint8_t port4;
    // Depends on the device and not just on its kind: of the two controllers below, the 8748 gives
    // 0x00 and the 8751 gives 0xFF.
    uint8_t fill;
  };
  // Port4Code is the tabled code with its two low bits replaced by binary 10: 0x41 becomes 0x40,
  // then 0x42. This drops the refusal mark in bit 0, and LoadTarget succeeds even for a refused
  // voltage, so whoever needs that mark has to test the tabled code with VppPermitted.
  const Case cases[] = {
      {1, 1, 5, 1, 1, 500, 0xF2, 0xFF},   // 2716 Standard at 25,0 V
      {1, 1, 1, 1, 1, 500, 0x02, 0xFF},   // 2716 at a refused 12,5 V: code still as tabled
      {1, 2, 1, 2, 3, 10, 0x06, 0xFF},    // 2732 mode 2: 0x04
      {1, 6, 3, 3, 4, 1, 0x42, 0xFF},     // 27512 Intel Quick at 21,0 V: 0x41
      {1, 7, 2, 1, 4, 1, 0x8E, 0xFF},     // 27010 Intel Quick at 12,7 V: 0x8C
      {3, 10, 3, 1, 1, 500, 0x42, 0x00},  // 8748 at 21,0 V: 0x40
      {3, 12, 2, 2, 1, 500, 0x82, 0xFF},  // 8751 mode 2 at 12,7 V: 0x81
      {2, 15, 1, 1, 7, 2, 0x02, 0x00},    // 2864 EEPROM
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Row(c.device) + " mode " + std::to_string(c.mode));
    Choose(c.kind, c.device, c.vpp, c.mode);
    // Matches neither expected fill value, so a load that failed to write the byte would be
    // noticed.
    Run.FillByte = 0x5A;
    ASSERT_TRUE(LoadTarget(Run, Buffer, Params));
    EXPECT_EQ(Params.Algorithm, c.algorithm);
    EXPECT_EQ(Params.PulseWidth, c.pulseWidth);
    EXPECT_EQ(Params.Port4Code, c.port4);
    EXPECT_EQ(Run.FillByte, c.fill);
    EXPECT_EQ(Params.Name, FindDevice(c.device)->Name);
  }
}

TEST_F(LoadTargetFixture, EmptyBufferTakesTheDeviceRange) {
  Buffer.Start = 0x100;
  Buffer.End = 0x1FF;
  Choose(1, 1, 5, 1);  // 2716
  ASSERT_TRUE(LoadTarget(Run, Buffer, Params));
  EXPECT_EQ(Buffer.Start, 0);
  // End is the last address, not the size: 2 KB is 0x800 bytes and ends at 0x7FF. The 27020
  // further down ends at 0x3FFFF, which does not fit in 16 bits.
  EXPECT_EQ(Buffer.End, 0x7FF);
  Choose(1, 8, 2, 1);  // 27020
  // The first load has already set a range, yet it is replaced again: loading a target does not
  // make the buffer count as filled.
  ASSERT_TRUE(LoadTarget(Run, Buffer, Params));
  EXPECT_EQ(Buffer.End, 0x3FFFF);
}

TEST_F(LoadTargetFixture, BufferWithDataKeepsItsRange) {
  for (int which = 0; which < 2; ++which) {
    // The first pass sets only BufferLoaded and the second only BufferModified, so either flag
    // alone must protect the range.
    Run.BufferLoaded = which == 0;
    Run.BufferModified = which == 1;
    Buffer.Start = 0x100;
    Buffer.End = 0x1FF;
    Choose(1, 8, 2, 1);
    ASSERT_TRUE(LoadTarget(Run, Buffer, Params));
    EXPECT_EQ(Buffer.Start, 0x100) << which;
    EXPECT_EQ(Buffer.End, 0x1FF) << which;
    // The fill byte follows the device even when the range is kept.
    EXPECT_EQ(Run.FillByte, 0xFF);
  }
}

TEST_F(LoadTargetFixture, UnusableTargetsLoadNothing) {
  struct Case {
    const char* what;
    uint8_t kind, device, vpp, mode;
  };
  // After the first row, each case has a single unusable number and otherwise valid ones, so a
  // failure points to the check for that number.
  const Case cases[] = {
      {"nothing chosen", 0, 0, 0, 0},
      {"kind 0", 0, 3, 1, 1},
      {"kind past the end", MemoryKindCount + 1, 3, 1, 1},
      {"kind 255", 255, 3, 1, 1},
      {"device 0", 1, 0, 1, 1},
      {"device past the end", 1, DeviceCount + 1, 1, 1},
      {"device 255", 1, 255, 1, 1},
      {"mode 0", 1, 3, 1, 0},
      {"mode past the end", 1, 3, 1, ModeCount + 1},
      {"mode 255", 1, 3, 1, 255},
      {"unused mode of the 2716", 1, 1, 5, 2},
      {"unused mode 5 of the 27512", 1, 6, 1, 5},
      {"vpp 0", 1, 3, 0, 1},
      {"vpp past the end", 1, 3, VppLevelCount + 1, 1},
      {"vpp 255", 1, 3, 255, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Start from a valid load so stale parameters would show.
    Choose(1, 3, 1, 1);
    ASSERT_TRUE(LoadTarget(Run, Buffer, Params));
    // These markers have to be set after the valid load, which itself writes the fill byte and the
    // range of an empty buffer.
    Run.FillByte = 0x5A;
    Run.IoBase = 0x308;
    Buffer.Start = 0x10;
    Buffer.End = 0x20;
    Choose(c.kind, c.device, c.vpp, c.mode);
    EXPECT_FALSE(LoadTarget(Run, Buffer, Params));
    EXPECT_FALSE(Params.Valid);
    EXPECT_EQ(Params.Algorithm, 0);
    EXPECT_EQ(Params.PulseWidth, 0);
    EXPECT_EQ(Params.Name, "");
    // The port base is the exception to the clearing: it is taken over from Run even when the
    // target is refused.
    EXPECT_EQ(Params.IoBase, 0x308);
    EXPECT_EQ(Run.FillByte, 0x5A);
    EXPECT_EQ(Buffer.Start, 0x10);
    EXPECT_EQ(Buffer.End, 0x20);
  }
}

TEST(ResetRangeToDevice, WholeDeviceOrNothing) {
  BufferDescriptor d;
  d.Start = 5;
  d.End = 6;
  d.Cursor = 0x1234;
  // 32 KB run from 0 to 0x7FFF. The cursor is not part of the range and stays put, and a refused
  // device number leaves the earlier range standing.
  ASSERT_TRUE(ResetRangeToDevice(d, 18));  // 28C256
  EXPECT_EQ(d.Start, 0);
  EXPECT_EQ(d.End, 0x7FFF);
  EXPECT_EQ(d.Cursor, 0x1234);
  for (int i : {0, DeviceCount + 1, 255}) {
    EXPECT_FALSE(ResetRangeToDevice(d, i)) << i;
    EXPECT_EQ(d.End, 0x7FFF);
  }
}

}  // namespace
}  // namespace viradav
