// The Data menu's modules on headless backends: screen, windows, menus, fields, boxes,
// main screen, range dialogs and the buffer store on the in-memory drive, with helpers
// to seed the buffer through the store, read the swap file back and see the boxes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "buffer/buffer_store.h"
#include "buffer/data_ops.h"
#include "buffer/screen/data_view.h"
#include "buffer/screen/range_dialog.h"
#include "core/run_values.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"
#include "support/buffer_bytes.h"
#include "support/screen_stack.h"
#include "support/screen_text.h"
#include "tui/main_screen.h"
#include "tui/messages.h"
#include "tui/screen_operator.h"

namespace viradav::testing {

inline constexpr char SwapPath[] = "C:\\VIRADAV.$$$";
inline constexpr int32_t Page = SwapPageSize;
inline constexpr int64_t AllAddresses = int64_t{MaxBufferAddress} + 1;
inline constexpr ToneRecord ErrorBeep{880, 100};
// BIOS scan codes of the extended keys the tests press.
inline constexpr uint8_t ScUp = 0x48, ScDown = 0x50, ScLeft = 0x4B, ScRight = 0x4D;
inline constexpr uint8_t ScHome = 0x47, ScEnd = 0x4F, ScPgUp = 0x49, ScPgDn = 0x51;
inline constexpr uint8_t ScF1 = 0x3B;
inline constexpr uint8_t ScF(int n) { return static_cast<uint8_t>(ScF1 + n - 1); }

// A byte that differs from page to page and from block to block, so that a byte taken
// from the wrong page or block shows.
inline uint8_t Pattern(int64_t a) {
  return static_cast<uint8_t>(a * 7 + (a >> 8) * 3 + (a >> 14) * 13);
}

struct DataRig : ScreenStack<::testing::Test> {
  DosMemory Drive;
  Messages Msg{Win, In, Drive, Run};
  MainScreen Face{Vid, Win, MenuEngine, In, Msg};
  RangeDialogs Ranges{Win, In, MenuEngine, Msg, Face, Run};
  ScreenOperator Person{Msg, Ranges, Face, Vid, In, Keys, Run};
  BufferStore Store{Drive, Person, Run};
  DataOps Ops{Store, Person, Run};
  DataView View{Store, Win, In, Msg, Face, Ranges, Run};
  // Row 12 each time a key was read while a message box (double frame) was up.
  std::vector<std::string> Boxes;
  int StatusRedraws = 0;

  void SetUp() override {
    StartScreen(true);
    Face.InitMainScreen();
    Keys.BeforeRead = [this] {
      const std::string row = RowText(Screen, Screen.Visible().Rows / 2);
      if (row.find('\xBA') != std::string::npos) Boxes.push_back(row);
      if (Look) Look();
    };
    Store.ShowFileStatusHook = [this](const BufferDescriptor&) { ++StatusRedraws; };
    Run.MemoryKind = 1;  // a target is chosen unless a test says otherwise
    Run.DeviceIndex = 3;
    ASSERT_TRUE(Store.ResetBuffer());
    ASSERT_TRUE(Store.OpenSwapFile());
    StatusRedraws = 0;
  }

  // Called from BeforeRead after the box check: lets a test look at the screen.
  std::function<void()> Look;

  BufferDescriptor& Cur() { return Store.CurrentBuffer; }

  // Empties the buffer (and truncates the swap file) between the cases of a table.
  void StartOver() {
    Run.BufferLoaded = true;
    ASSERT_TRUE(Store.ResetBuffer());
  }

  // pattern(a) at first .. last by the store's write rule; the buffer then counts as
  // loaded with that range.
  template <typename F>
  void Seed(int32_t first, int32_t last, F pattern) {
    BufferDescriptor& b = Store.CurrentBuffer;
    ASSERT_TRUE(testing::WritePattern(Store, first, last, [&](int32_t a) { return pattern(a); }))
        << std::hex << first << ".." << last << " error " << Run.LastIOError;
    b.Start = first;
    b.End = last;
    Run.BufferLoaded = true;
  }
  void Seed(int32_t first, int32_t last) { Seed(first, last, Pattern); }

  std::string SwapFile() const { return Drive.Contents(SwapPath).value_or(std::string()); }
  static uint8_t ByteOf(const std::string& file, int64_t a) {
    return static_cast<uint8_t>(file.at(static_cast<size_t>(a)));
  }
  static std::vector<uint8_t> Bytes(const std::string& file) {
    return std::vector<uint8_t>(file.begin(), file.end());
  }

  // The swap file holds exactly `expected`; names the first address that differs.
  void ExpectSwapFile(const std::vector<uint8_t>& expected) {
    const std::string file = SwapFile();
    ASSERT_EQ(file.size(), expected.size()) << "swap file size";
    const auto diff = std::mismatch(expected.begin(), expected.end(), file.begin(),
                                    [](uint8_t e, char f) { return e == static_cast<uint8_t>(f); });
    if (diff.first != expected.end()) {
      const auto a = diff.first - expected.begin();
      ADD_FAILURE() << "first difference at " << std::hex << a << ": expected " << int(*diff.first)
                    << ", file holds " << int(static_cast<uint8_t>(*diff.second));
    }
  }

  // Every byte the store reads back is what the file holds for it (FillByte for a page
  // the file has no record of): nothing a failed command wrote lingers in memory.
  void ExpectResidentMatchesFile() {
    const std::string file = SwapFile();
    std::vector<uint8_t> bytes(Page);
    for (int32_t page = 0; Store.Reaches(page * Page); ++page) {
      ASSERT_TRUE(Store.Read(page * Page, bytes)) << "page " << page;
      for (size_t i = 0; i < bytes.size(); ++i) {
        const size_t at = static_cast<size_t>(page) * Page + i;
        const uint8_t expected = at < file.size() ? static_cast<uint8_t>(file[at]) : Run.FillByte;
        ASSERT_EQ(bytes[i], expected)
            << "the store's byte at " << std::hex << at << " differs from the swap file";
      }
    }
  }

  bool SawBox(const std::string& text) const {
    return std::any_of(Boxes.begin(), Boxes.end(),
                       [&](const std::string& b) { return b.find(text) != std::string::npos; });
  }
  int BoxCount(const std::string& text) const {
    return static_cast<int>(std::count_if(Boxes.begin(), Boxes.end(), [&](const std::string& b) {
      return b.find(text) != std::string::npos;
    }));
  }
  size_t Beeps() const {
    return static_cast<size_t>(std::count(Speaker.Tones.begin(), Speaker.Tones.end(), ErrorBeep));
  }

  void Type(const std::string& text) { Keys.Type(text); }
  void Press(uint8_t scan) { Keys.PressExt(scan); }
};

inline constexpr char Error3[] = " Fehler mit VIRADAV.$$$. ";

}  // namespace viradav::testing
