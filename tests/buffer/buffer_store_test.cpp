#include "buffer/buffer_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "buffer/screen/range_dialog.h"
#include "core/run_values.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"
#include "support/buffer_store_peer.h"
#include "support/screen_stack.h"
#include "support/screen_text.h"
#include "tui/main_screen.h"
#include "tui/messages.h"
#include "tui/screen_operator.h"

namespace viradav {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr char SwapPath[] = "C:\\VIRADAV.$$$";
constexpr int32_t Page = SwapPageSize;
using Peer = BufferStoreTestPeer;

// Box texts of the store's errors as the error box shows them.
constexpr char Error3[] = " Fehler mit VIRADAV.$$$. ";
constexpr char Error22[] = " VIRADAV.$$$ nicht gel\x94scht. ";
constexpr char Error23[] =
    " VIRADAV.$$$ nicht ge\x94"
    "ffnet. ";

// A drive whose failed block reads leave garbage in the caller's buffer, as a host
// read that broke off in the middle of a record may.
class ScribblingDos : public DosMemory {
 public:
  bool Scribble = false;
  uint32_t BlockRead(DosFile f, void* buffer, uint32_t count) override {
    const uint32_t moved = DosMemory::BlockRead(f, buffer, count);
    if (Scribble && moved < count) std::memset(buffer, 0xEE, SwapPageSize / 2);
    return moved;
  }
};

// The store on the in-memory drive with the program's message boxes on a headless
// screen (the full-screen Operator). Every box is answered with Esc; Boxes keeps its text.
struct StoreTest : testing::ScreenStack<::testing::Test> {
  ScribblingDos Drive;
  Messages Msg{Win, In, Drive, Run};
  MainScreen Face{Vid, Win, MenuEngine, In, Msg};
  RangeDialogs Ranges{Win, In, MenuEngine, Msg, Face, Run};
  ScreenOperator Person{Msg, Ranges, Face, Vid, In, Keys, Run};
  BufferStore Store{Drive, Person, Run};
  std::vector<std::string> Boxes;

  void SetUp() override {
    StartScreen();
    Keys.BeforeRead = [this] {
      Boxes.push_back(testing::RowText(Screen, Screen.Visible().Rows / 2));
    };
    Run.MemoryKind = 1;  // a target is chosen unless a test says otherwise
    Run.DeviceIndex = 3;
    ASSERT_TRUE(Store.ResetBuffer());
    ASSERT_TRUE(Store.OpenSwapFile());
    ASSERT_TRUE(Boxes.empty());
  }

  BufferDescriptor& Cur() { return Store.CurrentBuffer; }

  // Writes bytes from `address` upward by the store's calling rule: EnsureWritePage
  // whenever the Cursor leaves the resident page, WritePage after the last byte.
  bool Write(int32_t address, const std::vector<uint8_t>& bytes) {
    Cur().Cursor = address;
    for (uint8_t v : bytes) {
      const int32_t base = Peer::Resident(Store).PageBase;
      if (Cur().Cursor < base || Cur().Cursor > base + Page - 1) {
        if (!Peer::EnsureWritePage(Store)) return false;
      }
      Peer::PageBuffer(Store)[static_cast<size_t>(Cur().Cursor % Page)] = v;
      ++Cur().Cursor;
    }
    return Peer::WritePage(Store);
  }
  bool WriteByte(int32_t address, uint8_t v) { return Write(address, {v}); }

  // The byte at an address by the read rule; nullopt when the page cannot be read.
  std::optional<uint8_t> Read(int32_t address) {
    Cur().Cursor = address;
    if (!Peer::EnsureReadPage(Store)) return std::nullopt;
    return Peer::PageBuffer(Store)[static_cast<size_t>(address % Page)];
  }

  std::string SwapFile() { return Drive.Contents(SwapPath).value_or("<missing>"); }
  static std::string Fill(size_t n, uint8_t v) { return std::string(n, static_cast<char>(v)); }
  static bool AllBytes(const std::array<uint8_t, SwapPageSize>& page, uint8_t v) {
    return std::all_of(page.begin(), page.end(), [v](uint8_t b) { return b == v; });
  }
};

// ---- The swap file ----

TEST_F(StoreTest, OpenCreatesAnEmptySwapFileInTheStartDirectory) {
  EXPECT_EQ(SwapFile(), "");
  EXPECT_EQ(Store.SwapFileName(), SwapPath);
  EXPECT_TRUE(Store.SwapFileOpen());
  EXPECT_EQ(Run.LastIOError, 0);
}

TEST_F(StoreTest, OpenTruncatesAnExistingSwapFile) {
  Store.CloseSwapFile();
  ASSERT_TRUE(Drive.AddFile(SwapPath, Fill(3 * Page + 100, 0x41)));
  ASSERT_TRUE(Store.OpenSwapFile());
  EXPECT_EQ(SwapFile(), "");
  // Nothing of the old file reads back as buffer data.
  EXPECT_EQ(Read(Page), std::nullopt);
  EXPECT_EQ(Run.LastIOError, 100);
}

TEST_F(StoreTest, OpenFailureShowsError23AndLeavesTheExitToTheCaller) {
  Store.CloseSwapFile();
  Drive.FailCall(DosCall::Open, 1, DosFailMode::Once, DosCode::AccessDenied);
  EXPECT_FALSE(Store.OpenSwapFile());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_THAT(Boxes[0], HasSubstr(Error23));
  EXPECT_EQ(Run.LastIOError, DosCode::AccessDenied);
  EXPECT_FALSE(Store.SwapFileOpen());
  EXPECT_EQ(Store.SwapFileName(), "");
  EXPECT_TRUE(Run.AbortFlag);
}

TEST_F(StoreTest, CloseDeletesTheFileWhereItWasCreatedAndIsSafeTwice) {
  Store.CloseSwapFile();
  ASSERT_TRUE(Drive.AddDir("C:\\WORK"));
  ASSERT_EQ(Drive.ChDir("C:\\WORK"), 0);
  ASSERT_TRUE(Store.OpenSwapFile());
  EXPECT_EQ(Store.SwapFileName(), "C:\\WORK\\VIRADAV.$$$");
  ASSERT_TRUE(WriteByte(0, 0x12));
  ASSERT_EQ(Drive.ChDir("C:\\"), 0);  // the current directory moves on meanwhile
  Store.CloseSwapFile();
  EXPECT_FALSE(Drive.Exists("C:\\WORK\\VIRADAV.$$$"));
  EXPECT_EQ(Store.SwapFileName(), "");
  EXPECT_EQ(Drive.OpenFiles(), 0u);
  Store.CloseSwapFile();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Run.LastIOError, 0);
}

TEST_F(StoreTest, CloseFailuresShowError22AndStillRemoveTheFile) {
  struct Case {
    const char* what;
    DosCall call;
    uint16_t code;
  };
  const Case cases[] = {
      {"close fails", DosCall::Close, DosCode::InvalidHandle},
      {"delete fails", DosCall::Erase, DosCode::AccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Boxes.clear();
    if (!Store.SwapFileOpen()) {
      ASSERT_TRUE(Store.OpenSwapFile());
    }
    Drive.FailCall(c.call, 1, DosFailMode::Once, c.code);
    Store.CloseSwapFile();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_THAT(Boxes[0], HasSubstr(Error22));
    EXPECT_EQ(Run.LastIOError, c.code);
    if (c.call == DosCall::Close) {
      // The file is of no use any more: it goes even though the close failed.
      EXPECT_FALSE(Drive.Exists(SwapPath));
      EXPECT_EQ(Store.SwapFileName(), "");
    } else {
      // The name is kept, so that a later call (or the exit cleanup) tries again.
      EXPECT_TRUE(Drive.Exists(SwapPath));
      EXPECT_EQ(Store.SwapFileName(), SwapPath);
      Boxes.clear();
      Store.CloseSwapFile();
      EXPECT_TRUE(Boxes.empty());
      EXPECT_FALSE(Drive.Exists(SwapPath));
    }
  }
}

// ---- Paging ----

TEST_F(StoreTest, BytesWrittenAcrossPageBoundariesReadBack) {
  struct Case {
    const char* what;
    int32_t address;
    size_t count;
  };
  const Case cases[] = {
      {"first page boundary", Page - 3, 6},
      {"several pages in one run", 3 * Page - 10, 2 * Page + 20},
      {"last bytes below 16 MB", MaxBufferAddress - Page - 5, Page + 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes(c.count);
    for (size_t i = 0; i < c.count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    ASSERT_TRUE(Write(c.address, bytes));
    // Read back in reverse so that every page is fetched from the file again.
    for (size_t i = c.count; i-- > 0;) {
      const int32_t a = c.address + static_cast<int32_t>(i);
      ASSERT_EQ(Read(a), bytes[i]) << "address " << std::hex << a;
    }
  }
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(StoreTest, WritingIntoAnEmptyBufferAtPage2MakesPages0And1FillRecords) {
  ASSERT_TRUE(Write(0x8000, {0x11, 0x22}));
  const std::string file = SwapFile();
  ASSERT_EQ(file.size(), 3u * Page);
  EXPECT_EQ(file.substr(0, 2 * Page), Fill(2 * Page, 0xFF));
  EXPECT_EQ(file.substr(2 * Page, 3), "\x11\x22\xFF");
  EXPECT_EQ(Peer::Resident(Store).PageNo, 2);
  EXPECT_EQ(Peer::Resident(Store).PageBase, 0x8000);
  EXPECT_EQ(Peer::Resident(Store).PageCount, 3);
}

TEST_F(StoreTest, PagesNeverWrittenReadAsTheFillByte) {
  Run.FillByte = 0x5A;
  ASSERT_TRUE(Store.ResetBuffer());
  ASSERT_TRUE(WriteByte(4 * Page + 1, 0x00));
  for (int32_t a : {0, 1, Page, 2 * Page + 77, 4 * Page, 4 * Page + 2, 5 * Page - 1}) {
    EXPECT_EQ(Read(a), 0x5A) << "address " << std::hex << a;
  }
  EXPECT_EQ(Read(4 * Page + 1), 0x00);
}

TEST_F(StoreTest, ReadingBeyondTheStoredPagesFailsWith100AndKeepsThePage) {
  ASSERT_TRUE(Write(Page - 1, {0x31, 0x32}));  // pages 0 and 1, page 1 resident
  const BufferDescriptor before = Cur();
  const auto beforePages = Peer::Resident(Store);
  const auto page = Peer::PageBuffer(Store);
  for (int32_t a : {2 * Page, 2 * Page + 5, MaxBufferAddress, MaxBufferAddress + 1, -1}) {
    SCOPED_TRACE(a);
    Cur().Cursor = a;
    EXPECT_FALSE(Peer::EnsureReadPage(Store));
    EXPECT_EQ(Run.LastIOError, 100);
    EXPECT_EQ(Peer::Resident(Store).PageNo, beforePages.PageNo);
    EXPECT_EQ(Peer::Resident(Store).PageBase, beforePages.PageBase);
    EXPECT_TRUE(Peer::PageBuffer(Store) == page);
  }
  EXPECT_TRUE(Boxes.empty());  // EnsureReadPage reports nothing itself
}

TEST_F(StoreTest, DescendingWritesAcrossABoundaryKeepBothPages) {
  for (int32_t a = Page + 3; a >= Page - 4; --a) {
    ASSERT_TRUE(WriteByte(a, static_cast<uint8_t>(a & 0xFF)));
  }
  for (int32_t a = Page - 4; a <= Page + 3; ++a) {
    EXPECT_EQ(Read(a), static_cast<uint8_t>(a & 0xFF)) << std::hex << a;
  }
}

TEST_F(StoreTest, TheLastAddressIsUsableAndTheNextOneIsRefused) {
  ASSERT_TRUE(WriteByte(MaxBufferAddress, 0x99));
  EXPECT_EQ(Peer::Resident(Store).PageCount, MaxSwapPages);
  EXPECT_EQ(SwapFile().size(), size_t{MaxBufferAddress} + 1);
  EXPECT_EQ(Read(MaxBufferAddress), 0x99);

  for (int32_t a : {MaxBufferAddress + 1, 0x7FFFFFFF, -1, -Page}) {
    SCOPED_TRACE(a);
    Boxes.clear();
    const BufferDescriptor before = Cur();
    const auto beforePages = Peer::Resident(Store);
    Cur().Cursor = a;
    EXPECT_FALSE(Peer::EnsureWritePage(Store));
    EXPECT_EQ(Run.LastIOError, 101);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_THAT(Boxes[0], HasSubstr(Error3));
    EXPECT_EQ(Peer::Resident(Store).PageNo, beforePages.PageNo);
  }
  EXPECT_EQ(SwapFile().size(), size_t{MaxBufferAddress} + 1);
}

TEST_F(StoreTest, EnsureWritePageInsideTheResidentPageTouchesNothing) {
  const unsigned writes = Drive.Calls(DosCall::Write);
  Cur().Cursor = Page - 1;
  EXPECT_TRUE(Peer::EnsureWritePage(Store));
  EXPECT_EQ(Drive.Calls(DosCall::Write), writes);
  EXPECT_EQ(Peer::Resident(Store).PageCount, 0);
}

TEST_F(StoreTest, EnsureReadPageDropsUnwrittenChangesOfThePageItReplaces) {
  ASSERT_TRUE(Write(0, {0x01}));
  ASSERT_TRUE(Write(Page, {0x02}));   // page 1 resident
  Peer::PageBuffer(Store)[5] = 0x77;  // changed but not written
  EXPECT_EQ(Read(0), 0x01);
  EXPECT_EQ(Read(Page + 5), 0xFF);
}

TEST_F(StoreTest, AStaleDescriptorCopyDoesNotOverwriteStoredPages) {
  // Callers copy descriptors around; a copy taken before the buffer grew, put back,
  // must not make the store treat stored pages as new ones.
  const BufferDescriptor stale = Cur();
  ASSERT_TRUE(Write(2 * Page, {0x42}));
  ASSERT_TRUE(WriteByte(0, 0x41));
  Cur() = stale;
  ASSERT_TRUE(WriteByte(2 * Page + 1, 0x43));
  EXPECT_EQ(Read(2 * Page), 0x42);
  EXPECT_EQ(Read(2 * Page + 1), 0x43);
  EXPECT_EQ(Peer::Resident(Store).PageCount, 3);
}

// ---- The second page ----

TEST_F(StoreTest, TheSecondPageIsIndependentOfTheResidentPage) {
  ASSERT_TRUE(Write(0, {0xA0}));
  ASSERT_TRUE(Write(Page, {0xA1}));
  Peer::PageBuffer(Store)[0] = 0xB1;  // a change to page 1 not yet written
  const BufferDescriptor resident = Cur();
  const auto residentPages = Peer::Resident(Store);
  const auto page = Peer::PageBuffer(Store);

  for (int32_t source : {Page + 0, 0}) {
    SCOPED_TRACE(source);
    Store.SecondBuffer.Cursor = source;
    ASSERT_TRUE(Peer::LoadSecondPage(Store));
    EXPECT_EQ(Peer::Second(Store).PageNo, source / Page);
    EXPECT_EQ(Peer::Second(Store).PageBase, source);
    // The second page is what the file holds, without the pending change.
    EXPECT_EQ(Peer::SecondPageBuffer(Store)[0], source == 0 ? 0xA0 : 0xA1);
    EXPECT_EQ(Peer::Resident(Store).PageNo, residentPages.PageNo);
    EXPECT_EQ(Peer::Resident(Store).PageBase, residentPages.PageBase);
    EXPECT_TRUE(Peer::PageBuffer(Store) == page);
  }
}

TEST_F(StoreTest, LoadSecondPageBeyondTheBufferFailsWith100) {
  ASSERT_TRUE(Write(0, {0x01}));
  Store.SecondBuffer.Cursor = 0;
  ASSERT_TRUE(Peer::LoadSecondPage(Store));
  const auto held = Peer::SecondPageBuffer(Store);
  Store.SecondBuffer.Cursor = Page + 10;
  EXPECT_FALSE(Peer::LoadSecondPage(Store));
  EXPECT_EQ(Run.LastIOError, 100);
  EXPECT_EQ(Peer::Second(Store).PageNo, 1);    // set before the read
  EXPECT_EQ(Peer::Second(Store).PageBase, 0);  // only a successful read moves it
  EXPECT_TRUE(Peer::SecondPageBuffer(Store) == held);
  EXPECT_TRUE(Boxes.empty());
}

// ---- Write and read failures ----

TEST_F(StoreTest, DiskFullGives101Error3AndAbort) {
  ASSERT_TRUE(WriteByte(0, 0x10));
  Cur().Cursor = Page;
  ASSERT_TRUE(Peer::EnsureWritePage(Store));  // page 1 resident, not yet in the file
  Peer::PageBuffer(Store)[1] = 0x20;
  Drive.SetFreeSpace(100);  // less than a record
  const BufferDescriptor before = Cur();
  const auto beforePages = Peer::Resident(Store);
  Cur().Cursor = 2 * Page;
  EXPECT_FALSE(Peer::EnsureWritePage(Store));
  EXPECT_EQ(Run.LastIOError, 101);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_THAT(Boxes[0], HasSubstr(Error3));
  EXPECT_TRUE(Run.AbortFlag);
  // The resident page is still there, with its change, for a later retry.
  EXPECT_EQ(Peer::Resident(Store).PageNo, beforePages.PageNo);
  EXPECT_EQ(Peer::Resident(Store).PageBase, beforePages.PageBase);
  EXPECT_EQ(Peer::Resident(Store).PageCount, 1);
  EXPECT_EQ(Peer::PageBuffer(Store)[1], 0x20);

  // WritePage reports nothing itself: its callers show error 3.
  Boxes.clear();
  EXPECT_FALSE(Peer::WritePage(Store));
  EXPECT_EQ(Run.LastIOError, 101);
  EXPECT_TRUE(Boxes.empty());

  Drive.SetFreeSpace(DosMemory::DefaultFreeSpace);
  ASSERT_TRUE(Peer::WritePage(Store));
  EXPECT_EQ(Peer::Resident(Store).PageCount, 2);
  EXPECT_EQ(Read(2 * Page), std::nullopt);
  EXPECT_EQ(Read(0), 0x10);
  EXPECT_EQ(Read(Page + 1), 0x20);
}

TEST_F(StoreTest, AFailedGapWriteLeavesTheNewEmptyPageResident) {
  ASSERT_TRUE(WriteByte(5, 0x66));
  Drive.FailCall(DosCall::Write, 2);  // page 0 goes out, the fill record of page 1 not
  Cur().Cursor = 3 * Page;
  EXPECT_FALSE(Peer::EnsureWritePage(Store));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_THAT(Boxes[0], HasSubstr(Error3));
  // PageBuffer holds fill bytes now, so it must not pass for page 0 any more.
  EXPECT_EQ(Peer::Resident(Store).PageNo, 3);
  EXPECT_EQ(Peer::Resident(Store).PageBase, 3 * Page);
  EXPECT_EQ(Peer::Resident(Store).PageCount, 1);

  // Once page 3 is written, the pages that never got their fill record still read as
  // the FillByte, also as the second page.
  Boxes.clear();
  Peer::PageBuffer(Store)[9] = 0x67;
  ASSERT_TRUE(Peer::WritePage(Store));
  EXPECT_EQ(Peer::Resident(Store).PageCount, 4);
  EXPECT_EQ(Read(5), 0x66);
  EXPECT_EQ(Read(Page + 9), 0xFF);
  EXPECT_EQ(Read(3 * Page + 9), 0x67);
  Store.SecondBuffer.Cursor = 2 * Page;
  ASSERT_TRUE(Peer::LoadSecondPage(Store));
  EXPECT_TRUE(AllBytes(Peer::SecondPageBuffer(Store), 0xFF));
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(StoreTest, ReadFailuresKeepTheResidentPage) {
  ASSERT_TRUE(Write(0, {0x01}));
  ASSERT_TRUE(Write(Page, {0x02}));
  ASSERT_TRUE(Write(2 * Page, {0x03}));  // page 2 resident
  struct Case {
    const char* what;
    bool scribble;
  };
  for (const Case& c : {Case{"clean failure", false}, Case{"garbage left by the read", true}}) {
    SCOPED_TRACE(c.what);
    Drive.Scribble = c.scribble;
    const auto page = Peer::PageBuffer(Store);
    Drive.FailCall(DosCall::Read, 1);
    EXPECT_EQ(Read(0), std::nullopt);
    EXPECT_EQ(Run.LastIOError, 100);
    EXPECT_EQ(Peer::Resident(Store).PageNo, 2);
    EXPECT_TRUE(Peer::PageBuffer(Store) == page);
  }
  Drive.Scribble = false;
  EXPECT_EQ(Read(0), 0x01);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(StoreTest, AFailedReadBackInEnsureWritePageIsReported) {
  ASSERT_TRUE(Write(0, {0x01}));
  ASSERT_TRUE(Write(Page, {0x02}));  // page 1 resident
  Drive.FailCall(DosCall::Read, 1);
  Cur().Cursor = 0;
  EXPECT_FALSE(Peer::EnsureWritePage(Store));
  EXPECT_EQ(Run.LastIOError, 100);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_THAT(Boxes[0], HasSubstr(Error3));
  EXPECT_EQ(Peer::Resident(Store).PageNo, 1);
  EXPECT_EQ(Peer::PageBuffer(Store)[0], 0x02);
}

// ---- ResetBuffer and ClearSpareRange ----

TEST_F(StoreTest, ResetWithClearFlagsLeavesTheFileButEmptiesTheBuffer) {
  ASSERT_TRUE(Write(0, std::vector<uint8_t>(Page + 1, 0x21)));  // pages 0 and 1
  Run.DefaultFileName = "C:\\ROMS\\BOOT.BIN";
  Run.FillByte = 0x00;
  Cur() = BufferDescriptor{"C:\\X.HEX", 4, 0x10, 0x20, 0x30, 0x40, 0xAB};
  int shown = 0;
  Store.ShowFileStatusHook = [&](const BufferDescriptor& d) {
    ++shown;
    EXPECT_EQ(d.FileName, "C:\\ROMS\\BOOT.BIN");
  };
  const unsigned opens = Drive.Calls(DosCall::Open), closes = Drive.Calls(DosCall::Close);

  ASSERT_TRUE(Store.ResetBuffer());
  EXPECT_EQ(Drive.Calls(DosCall::Open), opens);
  EXPECT_EQ(Drive.Calls(DosCall::Close), closes);
  EXPECT_EQ(SwapFile().size(), 2u * Page);
  EXPECT_EQ(shown, 1);
  const BufferDescriptor& b = Cur();
  EXPECT_EQ(b.FileName, "C:\\ROMS\\BOOT.BIN");
  EXPECT_EQ(b.Format, 0);
  EXPECT_EQ(b.Start | b.End | b.Offset | b.Cursor, 0);
  const auto pages = Peer::Resident(Store);
  EXPECT_EQ(pages.PageBase | pages.PageNo | pages.PageCount, 0);
  const auto second = Peer::Second(Store);
  EXPECT_EQ(second.PageBase | second.PageNo, 0);
  EXPECT_EQ(b.FillValue, 0xAB);
  EXPECT_EQ(Store.SecondBuffer.FileName, b.FileName);
  EXPECT_EQ(Store.SecondBuffer.FillValue, 0xAB);
  EXPECT_TRUE(AllBytes(Peer::PageBuffer(Store), 0x00));  // the FillByte
  // The records left in the file are not the buffer's any more.
  EXPECT_EQ(Read(Page), std::nullopt);
  EXPECT_EQ(Run.LastIOError, 100);
}

TEST_F(StoreTest, ResetWithAFlagSetTruncatesTheFileAndClearsTheFlags) {
  for (bool modified : {true, false}) {
    SCOPED_TRACE(modified ? "modified" : "loaded");
    ASSERT_TRUE(Write(0, std::vector<uint8_t>(Page + 1, 0x21)));
    Run.BufferModified = modified;
    Run.BufferLoaded = !modified;
    ASSERT_TRUE(Store.ResetBuffer());
    EXPECT_EQ(SwapFile(), "");
    EXPECT_FALSE(Run.BufferModified);
    EXPECT_FALSE(Run.BufferLoaded);
    EXPECT_TRUE(Store.SwapFileOpen());
    EXPECT_EQ(Drive.OpenFiles(), 1u);
    EXPECT_EQ(Read(0), 0xFF);
  }
}

TEST_F(StoreTest, AFailedTruncationShowsError3AndChangesNothing) {
  struct Case {
    const char* what;
    DosCall call;
  };
  for (const Case& c :
       {Case{"seek fails", DosCall::Seek}, Case{"truncate fails", DosCall::Write}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Store.ResetBuffer());
    ASSERT_TRUE(WriteByte(Page, 0x21));
    Run.BufferLoaded = true;
    const BufferDescriptor before = Cur();
    const auto beforePages = Peer::Resident(Store);
    const std::string file = SwapFile();
    Boxes.clear();
    Drive.FailCall(c.call, 1);
    EXPECT_FALSE(Store.ResetBuffer());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_THAT(Boxes[0], HasSubstr(Error3));
    EXPECT_NE(Run.LastIOError, 0);
    EXPECT_TRUE(Run.BufferLoaded);
    EXPECT_EQ(Cur().End, before.End);
    EXPECT_EQ(Peer::Resident(Store).PageCount, beforePages.PageCount);
    EXPECT_EQ(Peer::Resident(Store).PageNo, beforePages.PageNo);
    // The file stays open and held, its records as they were.
    EXPECT_TRUE(Store.SwapFileOpen());
    EXPECT_EQ(SwapFile(), file);
    // A later reset that succeeds empties it.
    Boxes.clear();
    ASSERT_TRUE(Store.ResetBuffer());
    EXPECT_EQ(SwapFile(), "");
    ASSERT_TRUE(WriteByte(0, 0x44));
    EXPECT_EQ(Read(0), 0x44);
    EXPECT_TRUE(Boxes.empty());
    Run.BufferLoaded = false;
  }
  EXPECT_EQ(Drive.OpenFiles(), 1u);
}

TEST_F(StoreTest, TheSwapFileIsHeldFromOpenToClose) {
  // Another program's exclusive open is refused while this store holds the file,
  // also across a reset, and succeeds once the store has closed and removed it.
  Run.BufferModified = true;
  ASSERT_TRUE(Store.ResetBuffer());
  DosFile other = Drive.OpenExclusive(SwapPath, SwapPageSize, true);
  EXPECT_EQ(Drive.IOResult(), DosCode::SharingViolation);
  EXPECT_FALSE(other.IsOpen());
  Store.CloseSwapFile();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_FALSE(Drive.Exists(SwapPath));
  other = Drive.OpenExclusive(SwapPath, SwapPageSize, true);
  EXPECT_EQ(Drive.IOResult(), 0);
  Drive.Close(other);
}

TEST_F(StoreTest, ClearSpareRangeKeepsNameFormatAndFillValue) {
  Cur() = BufferDescriptor{"C:\\A.HEX", 2, 0x10, 0x20, 0x30, 0x40, 0xAB};
  Store.ClearSpareRange();
  const BufferDescriptor& s = Store.SpareBuffer;
  EXPECT_EQ(s.FileName, "C:\\A.HEX");
  EXPECT_EQ(s.Format, 2);
  EXPECT_EQ(s.FillValue, 0xAB);
  EXPECT_EQ(s.Start | s.End | s.Offset | s.Cursor, 0);
  EXPECT_EQ(Cur().End, 0x20);  // the buffer itself is untouched
}

// ---- The target ----

TEST_F(StoreTest, TheFirstPageWriteWithoutATargetRunsTheSelectionFirst) {
  Run.MemoryKind = 0;
  Run.DeviceIndex = 0;
  std::vector<std::string> seen;
  Store.RequireTargetHook = [&] {
    seen.push_back(SwapFile());
    Run.MemoryKind = 3;
    Run.DeviceIndex = 10;
    Run.FillByte = 0x00;
  };
  ASSERT_TRUE(Write(Page + 2, {0x12}));  // page 0 and page 1 written
  ASSERT_EQ(seen.size(), 1u);            // once: the choice stands afterwards
  EXPECT_EQ(seen[0], "");                // nothing written before the choice
  EXPECT_EQ(SwapFile().size(), 2u * Page);
  EXPECT_EQ(Read(Page + 3), 0x00);  // the new page takes the device's value
}

TEST_F(StoreTest, RequireTargetOnAnEmptyBufferTakesTheNewFillByte) {
  Run.MemoryKind = 0;
  Store.RequireTargetHook = [&] {
    Run.MemoryKind = 3;
    Run.FillByte = 0x00;
  };
  Store.RequireTarget();
  EXPECT_TRUE(AllBytes(Peer::PageBuffer(Store), 0x00));

  // Once the buffer holds data, its page is left as it is.
  ASSERT_TRUE(WriteByte(0, 0x12));
  Run.MemoryKind = 0;
  Store.RequireTargetHook = [&] {
    Run.MemoryKind = 1;
    Run.FillByte = 0xFF;
  };
  Store.RequireTarget();
  EXPECT_EQ(Peer::PageBuffer(Store)[0], 0x12);
  EXPECT_EQ(Peer::PageBuffer(Store)[1], 0x00);
}

TEST_F(StoreTest, RequireTargetDoesNothingWhenATargetIsChosen) {
  int calls = 0;
  Store.RequireTargetHook = [&] { ++calls; };
  Store.RequireTarget();
  ASSERT_TRUE(WriteByte(Page, 1));
  EXPECT_EQ(calls, 0);
  Run.DeviceIndex = 0;  // a kind without a device is no target either
  Store.RequireTarget();
  EXPECT_EQ(calls, 1);
}

// ---- The byte interface ----

// A byte that differs from address to address and from page to page.
uint8_t Mark(int64_t a, uint8_t salt) {
  return static_cast<uint8_t>(a * 5 + (a >> 14) * 11 + salt);
}

std::vector<uint8_t> Marks(int32_t address, size_t count, uint8_t salt) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = Mark(int64_t{address} + int64_t(i), salt);
  return bytes;
}

// The pieces a walk hands out, checked as it goes: in order, without a gap, each inside
// one page.
struct WalkLog {
  std::vector<uint8_t> Bytes;
  int64_t Next = -1;
  bool Ordered = true;
  size_t Pieces = 0;
  BufferStore::SpanVisitor Visitor() {
    return [this](int32_t address, std::span<const uint8_t> bytes) {
      if (Next >= 0 && address != Next) Ordered = false;
      if (bytes.empty() || address / Page != (address + int64_t(bytes.size()) - 1) / Page) {
        Ordered = false;
      }
      Bytes.insert(Bytes.end(), bytes.begin(), bytes.end());
      Next = address + int64_t(bytes.size());
      ++Pieces;
      return true;
    };
  }
};

TEST_F(StoreTest, RunsWrittenAtAnyAddressReadBackAndReachTheFileAtFlush) {
  struct Case {
    const char* what;
    int32_t address;
    size_t count;
  };
  const Case cases[] = {
      {"the first byte", 0, 1},
      {"one whole page", Page, size_t{Page}},
      {"across a page border", Page - 1, 2},
      {"three pages, the middle one whole", Page - 3, size_t{Page} + 6},
      {"four pages from a page start", 2 * Page, 3 * Page + 1},
      {"the last byte below 16 MB", MaxBufferAddress, 1},
      {"the last page whole", MaxBufferAddress - Page + 1, size_t{Page}},
      {"across the last page border", MaxBufferAddress - Page - 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run.BufferModified = true;
    ASSERT_TRUE(Store.ResetBuffer());
    const std::vector<uint8_t> bytes = Marks(c.address, c.count, 0x21);
    ASSERT_TRUE(Store.Write(c.address, bytes));

    // Read before the flush: the last page is only in memory yet.
    std::vector<uint8_t> back(c.count);
    ASSERT_TRUE(Store.Read(c.address, back));
    EXPECT_TRUE(back == bytes);
    ASSERT_TRUE(Store.Flush());

    // The file holds the run, FillByte before it (its own page and every gap page) and
    // after it to the end of its last page.
    const int64_t last = int64_t{c.address} + int64_t(c.count) - 1;
    const std::string file = SwapFile();
    ASSERT_EQ(int64_t(file.size()), (last / Page + 1) * Page);
    EXPECT_EQ(file.substr(0, size_t(c.address)), Fill(size_t(c.address), 0xFF));
    EXPECT_EQ(file.substr(size_t(c.address), c.count), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(file.substr(size_t(last + 1)), Fill(file.size() - size_t(last + 1), 0xFF));

    // Walked back across the page borders, one piece per page, from the file.
    WalkLog walk;
    ASSERT_TRUE(Store.Walk(c.address, static_cast<int32_t>(last), walk.Visitor()));
    EXPECT_TRUE(walk.Ordered);
    EXPECT_EQ(walk.Pieces, size_t(last / Page - c.address / Page + 1));
    EXPECT_TRUE(walk.Bytes == bytes);
    for (int32_t a : {c.address, static_cast<int32_t>(last)}) {
      uint8_t v = 0;
      ASSERT_TRUE(Store.ReadByte(a, v));
      EXPECT_EQ(v, Mark(a, 0x21)) << std::hex << a;
    }
  }
  EXPECT_TRUE(Boxes.empty());  // the byte interface shows nothing itself
}

TEST_F(StoreTest, TheByteInterfaceRefusesAddressesOutsideTheBufferWhole) {
  ASSERT_TRUE(Store.Write(0, Marks(0, 2 * Page, 1)));
  ASSERT_TRUE(Store.Flush());
  const std::string before = SwapFile();
  struct Case {
    int32_t address;
    size_t count;
  };
  const Case cases[] = {{-1, 1},
                        {-1, 2},
                        {MaxBufferAddress, 2},
                        {MaxBufferAddress + 1, 1},
                        {0x7FFFFFFF, 1},
                        {MaxBufferAddress - Page, size_t{Page} + 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.address << " +" << c.count);
    EXPECT_FALSE(Store.Write(c.address, std::vector<uint8_t>(c.count, 0x44)));
    EXPECT_EQ(Run.LastIOError, 101);
    std::vector<uint8_t> into(c.count);
    EXPECT_FALSE(Store.Read(c.address, into));
    EXPECT_EQ(Run.LastIOError, 100);
  }
  EXPECT_FALSE(Store.WriteByte(-1, 0));
  EXPECT_FALSE(Store.WriteByte(MaxBufferAddress + 1, 0));
  ASSERT_TRUE(Store.Flush());
  EXPECT_EQ(SwapFile(), before);

  // Inside 16 MB but beyond the pages of the buffer: nothing to read.
  uint8_t v = 0;
  EXPECT_FALSE(Store.ReadByte(2 * Page, v));
  EXPECT_EQ(Run.LastIOError, 100);
  EXPECT_FALSE(Store.Reaches(2 * Page));
  EXPECT_TRUE(Store.Reaches(2 * Page - 1));
  std::vector<uint8_t> into(4);
  EXPECT_FALSE(Store.Read(2 * Page - 2, into));
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(StoreTest, ARunReadsNoPageItCoversWholeAndAWalkNoPageTwice) {
  ASSERT_TRUE(Store.Write(0, Marks(0, 4 * Page, 1)));
  ASSERT_TRUE(Store.Flush());  // page 3 resident
  unsigned reads = Drive.Calls(DosCall::Read);
  ASSERT_TRUE(Store.Write(Page - 3, Marks(Page - 3, Page + 6, 2)));
  EXPECT_EQ(Drive.Calls(DosCall::Read) - reads, 2u) << "pages 0 and 2, not page 1";
  ASSERT_TRUE(Store.Flush());

  reads = Drive.Calls(DosCall::Read);
  const unsigned writes = Drive.Calls(DosCall::Write);
  WalkLog walk;
  ASSERT_TRUE(Store.Walk(0, 4 * Page - 1, walk.Visitor()));
  // Page 2 is in memory; 0, 1 and 3 are read once each, and nothing is written.
  EXPECT_EQ(Drive.Calls(DosCall::Read) - reads, 3u);
  EXPECT_EQ(Drive.Calls(DosCall::Write), writes);
  ASSERT_EQ(walk.Bytes.size(), size_t{4 * Page});
  for (int32_t a = 0; a < 4 * Page; ++a) {
    const bool rewritten = a >= Page - 3 && a < 2 * Page + 3;
    ASSERT_EQ(walk.Bytes[size_t(a)], Mark(a, rewritten ? 2 : 1)) << std::hex << a;
  }

  // A visitor that stops the walk stops it at once.
  size_t pieces = 0;
  EXPECT_FALSE(
      Store.Walk(0, 4 * Page - 1, [&](int32_t, std::span<const uint8_t>) { return ++pieces < 2; }));
  EXPECT_EQ(pieces, 2u);
  EXPECT_EQ(Run.LastIOError, 0);
}

// A run over pages 0 to 2 of a buffer of four pages, with the swap file failing at one
// of its page writes or reads: the pages written before keep the new bytes, the page
// that could not be written keeps them in memory for the next Flush, nothing after it
// is stored. DropUnwritten gives the kept bytes up instead.
TEST_F(StoreTest, ASwapFileErrorInTheMiddleOfARunKeepsWhatIsNotWrittenForARetry) {
  struct Case {
    DosCall call;
    unsigned nth;
    bool writeFails;  // Write fails (else the Flush after it)
    int written;      // pages 0 .. written - 1 are in the file with the new bytes
    int kept;         // and pages written .. kept - 1 in memory only
    const char* what;
  };
  const Case cases[] = {
      {DosCall::Write, 1, true, 0, 1, "page 0 giving way to page 1"},
      {DosCall::Write, 2, true, 1, 2, "page 1 giving way to page 2"},
      {DosCall::Write, 3, false, 2, 3, "page 2 at the flush"},
      // Page 1 is written whole and so never read; it is written before page 2 is read.
      {DosCall::Read, 2, true, 2, 2, "the read of page 2"},
  };
  const int32_t first = Page - 3;
  const size_t count = Page + 6;
  for (const bool drop : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << (drop ? ", dropped" : ", retried"));
      Run.BufferModified = true;
      ASSERT_TRUE(Store.ResetBuffer());
      ASSERT_TRUE(Store.Write(0, Marks(0, 4 * Page, 1)));
      ASSERT_TRUE(Store.Flush());
      Drive.FailCall(c.call, c.nth);
      const bool written = Store.Write(first, Marks(first, count, 2));
      EXPECT_EQ(written, !c.writeFails);
      if (written) {
        EXPECT_FALSE(Store.Flush());
      }
      EXPECT_NE(Run.LastIOError, 0);
      Drive.ClearFaults();
      if (drop) Store.DropUnwritten();
      ASSERT_TRUE(Store.Flush());

      const int newPages = drop ? c.written : c.kept;
      const std::string file = SwapFile();
      ASSERT_EQ(file.size(), size_t{4 * Page});
      WalkLog walk;
      ASSERT_TRUE(Store.Walk(0, 4 * Page - 1, walk.Visitor()));
      for (int32_t a = 0; a < 4 * Page; ++a) {
        const bool isNew = a >= first && a < first + int32_t(count) && a / Page < newPages;
        const uint8_t want = Mark(a, isNew ? 2 : 1);
        ASSERT_EQ(uint8_t(file[size_t(a)]), want) << "file at " << std::hex << a;
        ASSERT_EQ(walk.Bytes[size_t(a)], want) << "store at " << std::hex << a;
      }
    }
  }
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace
}  // namespace viradav
