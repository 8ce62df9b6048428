/*
 * Drives the device list with scripted keys, which are queued before ChooseDevice because the call
 * returns only once the list is closed. The onKey hook looks at the screen while the list is still
 * open. The chosen catalogue row comes back through a reference, and AbortFlag tells an ordinary
 * Esc from a kind that has no devices.
 */
#include "programmer/screen/device_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/browse_program.h"

namespace viradav {
namespace {

using testing::BrowseProgram;
using testing::CellAttr;
using testing::RowText;
using testing::Snapshot;
namespace Scan = testing::Scan;

constexpr uint8_t HighlightAttr = 0x4F;  // white on red

struct DeviceListTest : BrowseProgram {
  DeviceTypeList& browser() { return app->DeviceBrowser; }
};

TEST(DeviceListText, Lines) {
  EXPECT_EQ(DeviceLineText(1), "        2716    2k x  8 ");
  EXPECT_EQ(DeviceLineText(12), "      8751      4k x  8 ");
  // Catalogue rows run from 1 to 18; the numbers on either side give an empty line.
  EXPECT_EQ(DeviceLineText(0), "");
  EXPECT_EQ(DeviceLineText(19), "");
}

TEST_F(DeviceListTest, ListsOneKindInCatalogueOrder) {
  std::vector<std::string> rows;
  // Copies the list at the first key read, before Down has moved anything. Rows 4 to 14 take in
  // two heading lines, eight devices and the bottom frame.
  onKey = [&] {
    if (!rows.empty()) return;
    for (int row = 4; row <= 14; ++row) rows.push_back(RowText(screen, row, 26, 26));
  };
  Key(Scan::Down);
  keyboard.Type("\r");
  uint8_t chosen = 0;
  ASSERT_TRUE(browser().ChooseDevice(1, 0, chosen));
  EXPECT_EQ(chosen, 2);
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[0].substr(0, 10), "EPROM-Typ ");
  EXPECT_EQ(rows[1], "         Typ  L\x84nge  Bit  ");
  const int rowsOfEproms[] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(rows[2 + i], DeviceLineText(rowsOfEproms[i]) + "  ") << "line " << i + 1;
  }
  EXPECT_EQ(static_cast<uint8_t>(rows[10][0]), 0xC4) << "eight lines, then the bottom frame";
  EXPECT_FALSE(run().AbortFlag);
}

TEST_F(DeviceListTest, StartsOnTheCurrentDevice) {
  struct Case {
    const char* Name;
    uint8_t Kind;
    uint8_t Current;
    int InitialLine;  // highlighted line when the list opens
    int Downs;
    uint8_t Chosen;
  } cases[] = {
      {"2864 among the EEPROMs", 2, 15, 2, 0, 15},
      {"28C256, the last EEPROM", 2, 18, 5, 0, 18},
      {"no device yet", 3, 0, 1, 2, 11},
      {"a device of another kind", 2, 3, 1, 1, 15},
      {"8752 among the controllers", 3, 13, 5, 1, 13},  // Down on the last stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    int highlighted = 0;
    bool first = true;
    onKey = [&] {
      if (!first) return;
      first = false;
      for (int row = 6; row <= 10; ++row) {
        if (CellAttr(screen, 27, row) == HighlightAttr) highlighted = row - 5;
      }
    };
    for (int i = 0; i < c.Downs; ++i) Key(Scan::Down);
    keyboard.Type("\r");
    uint8_t chosen = 0;
    ASSERT_TRUE(browser().ChooseDevice(c.Kind, c.Current, chosen));
    EXPECT_EQ(highlighted, c.InitialLine);
    EXPECT_EQ(chosen, c.Chosen);
  }
}

TEST_F(DeviceListTest, EscAndUnknownKinds) {
  const std::string before = Snapshot(screen);
  keyboard.Type("\x1B");
  // A preset value that must survive each refused choice.
  uint8_t chosen = 7;
  EXPECT_FALSE(browser().ChooseDevice(2, 15, chosen));
  EXPECT_EQ(chosen, 7);
  EXPECT_FALSE(run().AbortFlag);
  EXPECT_EQ(Snapshot(screen), before);

  for (uint8_t kind : {0, 4, 255}) {
    SCOPED_TRACE(kind);
    boxes.clear();
    keyboard.Type("\x1B");
    EXPECT_FALSE(browser().ChooseDevice(kind, 0, chosen));
    EXPECT_TRUE(run().AbortFlag);
    EXPECT_TRUE(SawBox("  nicht vorhanden. Abbruch mit <ESC> ")) << Boxes();
    EXPECT_EQ(chosen, 7);
  }
}

}  // namespace
}  // namespace viradav
