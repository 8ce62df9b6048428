/*
 * Checks fill, move and compare over ranges of buffer addresses, first by direct calls on Ops and
 * then as the commands a user runs through their dialogs. Many tests seed the buffer with a
 * pattern through the store, make the same change to a vector that models the swap file, run the
 * operation, and compare file and model byte for byte. Drive counts and fails page reads and
 * writes, so a test can tell how far an operation got before it stopped. Keys are queued before
 * the call that will wait for them, because dialogs and boxes read them while that call runs.
 */
#include "buffer/data_ops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "buffer/data_rig.h"

namespace viradav {
namespace {

using namespace viradav::testing;

// A model of the swap file: `pages` pages of FillByte.
std::vector<uint8_t> Blank(int64_t pages, uint8_t fill = 0xFF) {
  // The size is worked out in 64 bits before the cast. Bytes nobody paints stay at the fill value,
  // which is how gap pages and the rest of a last page are expected to look.
  return std::vector<uint8_t>(static_cast<size_t>(pages * Page), fill);
}
// Both ends are inclusive, as in Seed and in the ranges given to Ops, so one pair of addresses
// serves the seeding and the model.
void Paint(std::vector<uint8_t>& model, int64_t first, int64_t last) {
  for (int64_t a = first; a <= last; ++a) model[static_cast<size_t>(a)] = Pattern(a);
}
// Pages are counted from address 0, so a lone byte at 0x12345 needs five: 0x12345 / 0x4000 is 4,
// plus 1.
int64_t PagesFor(int64_t last) { return last / Page + 1; }

// Holds each test to an exact key count. A box that did not appear leaves its key pending, and a
// box nobody expected reads past the end; both fail the test here even if its own checks passed.
struct DataOpsTest : DataRig {
  void TearDown() override {
    EXPECT_EQ(Keys.ReadsPastEnd, 0u) << "a box waited for a key the test did not give";
    EXPECT_EQ(Keys.Pending(), 0u) << "keys left over";
  }
};

// --- Fill ----------------------------------------------------------------------------

TEST_F(DataOpsTest, FillSetsTheRangeAcrossPagesAndNothingElse) {
  struct Case {
    int32_t first, last;
    // The swap file grows in whole pages and without holes: filling up to 0x10100 touches page 4,
    // so five pages must exist afterwards. For 0x12345 page 3 is never addressed, yet it has to be
    // in the file as FillByte.
    int64_t pagesAfter;  // the buffer held three pages before
    const char* what;
  };
  const Case cases[] = {
      {0x10, 0x1F, 3, "inside page 0"},
      {0x3FF0, 0x4010, 3, "across the boundary of pages 0 and 1"},
      {0x7FFF, 0x8000, 3, "the last byte of one page and the first of the next"},
      {0x0, 0xBFFF, 3, "every byte held"},
      {0xBF00, 0x10100, 5, "on past the pages held, into two new ones"},
      {0x12345, 0x12345, 5, "one byte in a new page, with a gap page before it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartOver();
    Seed(0, 0xBFFF);
    std::vector<uint8_t> model = Blank(c.pagesAfter);
    Paint(model, 0, 0xBFFF);
    // The + 1 turns the inclusive last address into the open end std::fill expects.
    std::fill(model.begin() + c.first, model.begin() + c.last + 1, uint8_t{0x00});

    EXPECT_TRUE(Ops.FillBytes(c.first, c.last, 0x00));
    EXPECT_TRUE(Ops.StoredAny());
    ExpectSwapFile(model);
    ExpectResidentMatchesFile();
  }
  // Boxes is not cleared between the cases, so this one check covers the whole table.
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(DataOpsTest, FillReachesEveryByteOfTheSixteenMegabytes) {
  // Nothing is seeded, so each page is created by the fill itself.
  ASSERT_TRUE(Ops.FillBytes(0, MaxBufferAddress, 0x5A));
  const std::string file = SwapFile();
  ASSERT_EQ(file.size(), static_cast<size_t>(AllAddresses));
  EXPECT_EQ(file.find_first_not_of('\x5A'), std::string::npos);
  ExpectResidentMatchesFile();
}

TEST_F(DataOpsTest, FillOutsideTheBufferWritesNothing) {
  Seed(0, 0x3FFF);
  const std::string before = SwapFile();
  // Esc answers the error box. It has to be queued first, since the box waits for a key inside
  // FillBytes, and the rig records a box only at the moment a key is read.
  Type("\x1B");
  // The range starts inside the buffer and ends one byte beyond it. The valid part must not be
  // filled either.
  EXPECT_FALSE(Ops.FillBytes(0xFFFF00, MaxBufferAddress + 1, 0x00));
  EXPECT_EQ(SwapFile(), before);
  EXPECT_TRUE(SawBox(Error3));
}

// A fill over pages 0 to 3 whose page reads or writes fail at one point: the pages
// before it keep the fill, it and those after keep their bytes, and the page in memory
// is the file's.
TEST_F(DataOpsTest, FillStopsAtAFailingPageWithError3) {
  struct Case {
    DosCall call;
    // Counted from the FailCall on, so the page writes made by Seed do not shift it.
    unsigned nth;
    // With 0x0FFF the model's fill runs from 0x1000 to 0x1000, an empty range, and the seeded
    // bytes stay as they are.
    int64_t filledUpTo;  // last address that must hold the fill; below 0x1000: none
    bool storedAny;
    const char* what;
  };
  const Case cases[] = {
      {DosCall::Write, 1, 0x0FFF, false, "the first page write"},
      {DosCall::Write, 2, 0x3FFF, true, "the second page write"},
      {DosCall::Read, 1, 0x0FFF, false, "the read of the first page"},
      // Pages 1 and 2 are filled whole and so never read: the second read is page 3's.
      {DosCall::Read, 2, 0xBFFF, true, "the read of the last page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartOver();
    Seed(0, 0xFFFF);
    std::vector<uint8_t> model = Blank(4);
    Paint(model, 0, 0xFFFF);
    std::fill(model.begin() + 0x1000, model.begin() + c.filledUpTo + 1, uint8_t{0x00});
    Boxes.clear();
    Type("\x1B");
    // Armed after the seeding, which would otherwise run into the fault.
    Drive.FailCall(c.call, c.nth);

    // The fill starts and ends inside a page: pages 0 and 3 must be read for the bytes they keep,
    // while 1 and 2 are replaced whole.
    EXPECT_FALSE(Ops.FillBytes(0x1000, 0xEFFF, 0x00));
    // Must come before the checks, because ExpectResidentMatchesFile reads through the same drive.
    Drive.ClearFaults();
    // The third case expects false right after the second ended with true, so StoredAny must speak
    // for the latest operation and not carry over.
    EXPECT_EQ(Ops.StoredAny(), c.storedAny);
    EXPECT_EQ(BoxCount(Error3), 1);
    EXPECT_TRUE(Run.AbortFlag);
    ExpectSwapFile(model);
    ExpectResidentMatchesFile();
  }
}

// --- Move ----------------------------------------------------------------------------

TEST_F(DataOpsTest, MoveCopiesAsThroughABufferOfItsOwnWhicheverWayTheRangesOverlap) {
  struct Case {
    int32_t first, last, target;
    const char* what;
  };
  const Case cases[] = {
      {0x100, 0x1FF, 0x1000, "up inside one page"},
      {0x0, 0x7FFF, 0x1, "up by one byte, overlapping, across pages"},
      {0x0, 0x7FFF, 0x100, "up by one block, overlapping"},
      {0x10, 0x9FFF, 0x4010, "up by exactly one page"},
      {0x10, 0x9FFF, 0x4011, "up by one page and a byte"},
      {0x20, 0xBFFF, 0x3FFF, "up by a page less one byte"},
      {0x1, 0x8000, 0x0, "down by one byte"},
      {0x4010, 0x13FFF, 0x10, "down by exactly one page"},
      {0x5555, 0x12345, 0x1234, "down, nothing aligned"},
      {0x100, 0x13FFF, 0x8123, "up, overlapping, on past the pages held"},
      {0x0, 0x3FFF, 0x20000, "far up into new pages behind a gap"},
      {0x10, 0x5FFF, 0x6000, "up, just past the source, in its last page"},
      {0x0, 0x7FFF, 0x8000, "up onto the pages right above, page-aligned"},
      {0x1000, 0x1FFF, 0x1000, "onto itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartOver();
    Seed(0, 0x13FFF);
    // Last address written, which may lie beyond the seeded five pages. Moving 0x100..0x13FFF to
    // 0x8123 ends at 0x8123 + 0x13EFF = 0x1C022, in page 7, so the model needs eight pages.
    const int64_t lastTarget = int64_t{c.target} + (c.last - c.first);
    std::vector<uint8_t> model = Blank(std::max<int64_t>(5, PagesFor(lastTarget)));
    Paint(model, 0, 0x13FFF);
    // memmove is defined for overlapping ranges and gives the result of a copy through a separate
    // buffer, which is the behaviour asked of MoveBytes in either direction.
    std::memmove(&model[static_cast<size_t>(c.target)], &model[static_cast<size_t>(c.first)],
                 static_cast<size_t>(c.last - c.first + 1));

    EXPECT_TRUE(Ops.MoveBytes(c.first, c.last, c.target));
    // This holds for the move onto itself too: it counts as stored although no byte changes.
    EXPECT_TRUE(Ops.StoredAny());
    ExpectSwapFile(model);
    ExpectResidentMatchesFile();
  }
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(DataOpsTest, MoveShiftsTheWholeSixteenMegabytesUpAndDownByOneByte) {
  Seed(0, MaxBufferAddress);
  std::vector<uint8_t> model = Blank(AllAddresses / Page);
  Paint(model, 0, MaxBufferAddress);

  // The longest upward move that still fits: MaxBufferAddress bytes, the last of them landing on
  // the top address.
  ASSERT_TRUE(Ops.MoveBytes(0, MaxBufferAddress - 1, 1));
  std::memmove(&model[1], &model[0], static_cast<size_t>(MaxBufferAddress));
  ExpectSwapFile(model);

  // Shifting back restores the pattern except at the top address, which the move down does not
  // write. It keeps the byte that came from MaxBufferAddress - 1.
  ASSERT_TRUE(Ops.MoveBytes(1, MaxBufferAddress, 0));
  std::memmove(&model[0], &model[1], static_cast<size_t>(MaxBufferAddress));
  ExpectSwapFile(model);
  ExpectResidentMatchesFile();
}

TEST_F(DataOpsTest, PassesReadNoPageTheyOverwriteWholeAndNoSourcePageTwice) {
  // Eight pages of data; each pass's page reads counted, its result checked against the
  // model. A source page is read again only after a target page was written over it.
  struct Case {
    const char* what;
    bool fill;
    int32_t first, last, target;  // fill: first..last with 0x5A; move: first..last to target
    // Page reads the pass may make. Moving 0..0x17FFF up by 0x100 reads source pages 0 to 5 once
    // each; the target 0x100..0x180FF covers pages 0 and 6 only in part, so those two are read as
    // well, making 8.
    unsigned reads;
  };
  const Case cases[] = {
      {"fill of whole pages 1 to 6", true, 0x4000, 0x1BFFF, 0, 0},
      {"fill from inside page 1 to inside page 6", true, 0x4100, 0x1AFFF, 0, 2},
      {"move of pages 0 to 3 onto 4 to 7", false, 0, 0xFFFF, 0x10000, 4},
      {"move of pages 4 to 7 onto 0 to 3", false, 0x10000, 0x1FFFF, 0, 4},
      // Each target page takes from two source pages; a target page the move covers
      // only in part is read back for the bytes it leaves (up: both end pages; down:
      // the top one).
      {"move up by 100h", false, 0, 0x17FFF, 0x100, 6 + 2},
      {"move down by 100h", false, 0x100, 0x1FFFF, 0, 8 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartOver();
    Seed(0, 0x1FFFF);
    std::vector<uint8_t> model = Blank(8);
    Paint(model, 0, 0x1FFFF);
    // Taken after the seeding, so that reads made there are not charged to the pass.
    const unsigned before = Drive.Calls(DosCall::Read);
    if (c.fill) {
      ASSERT_TRUE(Ops.FillBytes(c.first, c.last, 0x5A));
      std::fill(model.begin() + c.first, model.begin() + c.last + 1, uint8_t{0x5A});
    } else {
      ASSERT_TRUE(Ops.MoveBytes(c.first, c.last, c.target));
      std::memmove(&model[size_t(c.target)], &model[size_t(c.first)], size_t(c.last - c.first + 1));
    }
    // Has to stand before ExpectResidentMatchesFile, whose own page reads would raise the count.
    EXPECT_EQ(Drive.Calls(DosCall::Read) - before, c.reads);
    ExpectSwapFile(model);
    ExpectResidentMatchesFile();
  }
}

TEST_F(DataOpsTest, MovePastSixteenMegabytesIsRefusedBeforeAnythingIsWritten) {
  Seed(0, 0xFFFF);
  const std::string before = SwapFile();
  // The number of writes is compared as well as the contents, since writing back unchanged bytes
  // would leave the file looking the same.
  const unsigned writes = Drive.Calls(DosCall::Write);
  Type("\x1B");
  // The target would end at 0xFFFF80 + 0xFF = 0x100007F, past the last address, though its first
  // 0x80 bytes would fit.
  EXPECT_FALSE(Ops.MoveBytes(0, 0xFF, 0xFFFF80));
  EXPECT_EQ(Drive.Calls(DosCall::Write), writes);
  EXPECT_EQ(SwapFile(), before);
  EXPECT_FALSE(Ops.StoredAny());
  EXPECT_TRUE(SawBox(Error3));
}

TEST_F(DataOpsTest, MoveStopsAtAFailingPageWithError3) {
  // Up by 0x100 over pages 0 and 1: the walk goes from the top, page 2 first.
  struct Case {
    DosCall call;
    unsigned nth;
    bool topPageMoved;
    const char* what;
  };
  const Case cases[] = {
      {DosCall::Read, 1, false, "the first source read"},
      {DosCall::Write, 1, false, "the write of the top target page"},
      {DosCall::Write, 2, true, "the write of the second target page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartOver();
    Seed(0, 0xBFFF);
    std::vector<uint8_t> model = Blank(3);
    Paint(model, 0, 0xBFFF);
    if (c.topPageMoved) {
      // The target 0x100..0x80FF reaches only 0x100 bytes into page 2. They come from
      // 0x7F00..0x7FFF, and the rest of that page keeps its pattern.
      for (int64_t a = 0x8000; a <= 0x80FF; ++a) model[static_cast<size_t>(a)] = Pattern(a - 0x100);
    }
    Boxes.clear();
    Type("\x1B");
    Drive.FailCall(c.call, c.nth);

    EXPECT_FALSE(Ops.MoveBytes(0, 0x7FFF, 0x100));
    Drive.ClearFaults();
    EXPECT_EQ(Ops.StoredAny(), c.topPageMoved);
    EXPECT_EQ(BoxCount(Error3), 1);
    // Apart from the top page the source must still be intact: walking from the top means a stop
    // leaves the lower pages as they were.
    ExpectSwapFile(model);
    ExpectResidentMatchesFile();
  }
}

// --- Compare -------------------------------------------------------------------------

// The second half of 0 .. FFFF repeats the first, except at three addresses.
TEST_F(DataOpsTest, CompareCountsTheDifferingBytesAcrossPages) {
  const int32_t flipped[] = {0x8005, 0xBFFF, 0xC000};  // 0xBFFF | 0xC000: a page boundary
  Seed(0, 0xFFFF, [&](int64_t a) {
    // The mask makes address a and a + 0x8000 hold the same byte. The complement differs from v
    // for any value, so each flipped address counts as exactly one difference.
    const uint8_t v = Pattern(a & 0x7FFF);
    return std::find(std::begin(flipped), std::end(flipped), a) != std::end(flipped)
               ? static_cast<uint8_t>(~v)
               : v;
  });
  struct Case {
    int32_t first, last, target;
    uint32_t differing;
  };
  const Case cases[] = {
      {0x0, 0x7FFF, 0x8000, 3},  {0x3FFF, 0x4000, 0xBFFF, 2},  // both sides across a page boundary
      {0x10, 0x7FFF, 0x8010, 2},                               // 0x8005 left out
      {0x6, 0x3FFE, 0x8006, 0},  {0x0, 0xFFFF, 0x0, 0},        // the range against itself
      {0x8000, 0xFFFF, 0x0, 3},                                // the other way round
      {0x1, 0x4000, 0x8001, 3},                                // neither side on a page start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << std::hex << c.first << ".." << c.last << " with " << c.target);
    // Starts at a value no case expects, so a count that CompareBytes failed to set would show,
    // even where 0 is right.
    uint32_t count = 12345;
    // The result tells whether the comparison could be carried out, not whether the ranges are
    // equal; differences are reported through count alone.
    ASSERT_TRUE(Ops.CompareBytes(c.first, c.last, c.target, count));
    EXPECT_EQ(count, c.differing);
  }
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(DataOpsTest, CompareCoversTheWholeSixteenMegabytes) {
  // The first byte of the upper half, the last byte of a page inside it, and the very last
  // address. Their partners in the lower half are 0, 0x403FFF and 0x7FFFFF.
  const int64_t flipped[] = {0x800000, 0xC03FFF, MaxBufferAddress};
  Seed(0, MaxBufferAddress, [&](int64_t a) {
    const uint8_t v = Pattern(a & 0x7FFFFF);
    return std::find(std::begin(flipped), std::end(flipped), a) != std::end(flipped)
               ? static_cast<uint8_t>(~v)
               : v;
  });
  uint32_t count = 0;
  ASSERT_TRUE(Ops.CompareBytes(0, 0x7FFFFF, 0x800000, count));
  EXPECT_EQ(count, 3u);
  // count still holds 3 here, so it must be set afresh rather than added to.
  ASSERT_TRUE(Ops.CompareBytes(0, MaxBufferAddress, 0, count));
  EXPECT_EQ(count, 0u);
}

TEST_F(DataOpsTest, CompareWithAPageNotInTheSwapFileIsError3) {
  Seed(0, 0x7FFF);
  struct Case {
    int32_t first, last, target;
    const char* what;
  };
  const Case cases[] = {
      {0x0, 0xFF, 0x8000, "target beyond the pages held"},
      {0x3F00, 0x40FF, 0x7F80, "target running out of the pages held"},
      {0x0, 0xFF, 0xFFFF80, "target running past 16 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Boxes.clear();
    Type("\x1B");
    uint32_t count = 0;
    // The second case starts on held bytes: 0x200 bytes from 0x7F80 run to 0x817F, and page 2 from
    // 0x8000 on does not exist. A compare must fail there rather than take missing bytes as
    // FillByte.
    EXPECT_FALSE(Ops.CompareBytes(c.first, c.last, c.target, count));
    EXPECT_EQ(BoxCount(Error3), 1);
  }
  Boxes.clear();
  Type("\x1B");
  // Both ranges lie in pages the file holds, so the drive fault alone makes this compare fail.
  Drive.FailCall(DosCall::Read, 1);
  uint32_t count = 0;
  EXPECT_FALSE(Ops.CompareBytes(0, 0xFF, 0x100, count)) << "a failing source read";
  EXPECT_EQ(BoxCount(Error3), 1);
}

// --- The commands with their dialogs ---------------------------------------------------

TEST_F(DataOpsTest, FillOfAnEmptyBufferMakesItsRangeAndMarksItModified) {
  // Start, end and fill byte, each closed by Enter and read as hexadecimal.
  Type("0\rFF\r55\r");
  Ops.DataFill();
  EXPECT_EQ(Cur().Start, 0);
  EXPECT_EQ(Cur().End, 0xFF);
  EXPECT_TRUE(Run.BufferModified);
  // A fill gives the buffer a range and marks it modified, but does not make it count as loaded.
  EXPECT_FALSE(Run.BufferLoaded);
  EXPECT_EQ(StatusRedraws, 1);
  std::vector<uint8_t> model = Blank(1);
  std::fill(model.begin(), model.begin() + 0x100, uint8_t{0x55});
  ExpectSwapFile(model);
}

TEST_F(DataOpsTest, FillBeyondTheDataWidensTheRangeOverTheGap) {
  Seed(0, 0x7FFF);
  Cur().Cursor = 0x1234;
  Cur().Offset = 0x4321;
  Run.BufferModified = false;
  Type("9000\r90FF\rAA\r");
  Ops.DataFill();
  EXPECT_EQ(Cur().Start, 0);
  EXPECT_EQ(Cur().End, 0x90FF);
  // The common first step puts the Cursor on page 0; the Offset is the one from before.
  EXPECT_EQ(Cur().Cursor, 0);
  EXPECT_EQ(Cur().Offset, 0x4321);
  EXPECT_TRUE(Run.BufferModified);
  std::vector<uint8_t> model = Blank(3);
  Paint(model, 0, 0x7FFF);
  std::fill(model.begin() + 0x9000, model.begin() + 0x9100, uint8_t{0xAA});
  ExpectSwapFile(model);  // 8000 .. 8FFF hold the FillByte
}

TEST_F(DataOpsTest, FillProposesTheFillByte) {
  Seed(0, 0xFF);
  Run.FillByte = 0x3C;
  std::string shown;  // the dialog's row 6 while the fill-byte field is edited
  // Look runs before each key is read, so the row is taken as it stands on the screen while the
  // field waits. The row test keeps the other fields from overwriting it.
  Look = [&] {
    if (Screen.Visible().CursorRow + 1 == 16) shown = RowText(Screen, 16);
  };
  Type("10\r1F\r\r");  // the fill byte as proposed
  Ops.DataFill();
  EXPECT_NE(shown.find("F\x81llbyte"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" $3C"), std::string::npos) << shown;
  const std::string file = SwapFile();
  for (int64_t a = 0; a <= 0xFF; ++a) {
    ASSERT_EQ(ByteOf(file, a), a >= 0x10 && a <= 0x1F ? 0x3C : Pattern(a)) << std::hex << a;
  }
}

TEST_F(DataOpsTest, EscInTheFillDialogChangesNothing) {
  Seed(0x100, 0x7FFF);
  // A copy, because Cur returns a reference to the live descriptor and would follow any change.
  const BufferDescriptor before = Cur();
  const std::string file = SwapFile();
  // The start is accepted before Esc arrives in the next field, so a value already entered must be
  // dropped too.
  Type("200\r\x1B");
  Ops.DataFill();
  EXPECT_EQ(Cur().Start, before.Start);
  EXPECT_EQ(Cur().End, before.End);
  EXPECT_FALSE(Run.BufferModified);
  EXPECT_EQ(SwapFile(), file);
  EXPECT_EQ(StatusRedraws, 0);
}

// A failed fill keeps the buffer's range; it counts as a change only when a page with
// the fill in it reached the swap file.
TEST_F(DataOpsTest, FailedFillKeepsTheRangeAndFlagsOnlyWrittenPages) {
  struct Case {
    unsigned failingWrite;
    bool modified;
  };
  for (const Case c : {Case{1, false}, Case{2, true}}) {
    SCOPED_TRACE(c.failingWrite);
    StartOver();
    Seed(0, 0x7FFF);
    Run.BufferModified = false;
    // The range is pages 1 and 2, both whole. If the first write fails nothing is stored; if the
    // second fails page 1 already holds the fill, so the buffer counts as modified although End
    // stays. The last key answers the error box.
    Type("4000\rBFFF\r00\r\x1B");
    Drive.FailCall(DosCall::Write, c.failingWrite);
    Ops.DataFill();
    Drive.ClearFaults();
    EXPECT_EQ(Cur().Start, 0);
    EXPECT_EQ(Cur().End, 0x7FFF) << "not widened";
    EXPECT_EQ(Run.BufferModified, c.modified);
    EXPECT_TRUE(SawBox(Error3));
    ExpectResidentMatchesFile();
  }
}

TEST_F(DataOpsTest, MoveBeyondTheEndWidensIt) {
  Seed(0, 0x3FF);
  Run.BufferModified = false;
  Type("100\r1FF\r1000\r");
  Ops.DataMove();
  EXPECT_EQ(Cur().Start, 0);
  EXPECT_EQ(Cur().End, 0x10FF);
  EXPECT_TRUE(Run.BufferModified);
  EXPECT_EQ(StatusRedraws, 1);
  const std::string file = SwapFile();
  for (int64_t a = 0x1000; a <= 0x10FF; ++a) {
    ASSERT_EQ(ByteOf(file, a), Pattern(a - 0xF00)) << std::hex << a;
  }
  // The first byte after the moved block still holds the fill value, so the copy did not run one
  // byte too far.
  EXPECT_EQ(ByteOf(file, 0x1100), 0xFF);
}

TEST_F(DataOpsTest, MoveBelowTheStartLowersIt) {
  Seed(0x1000, 0x1FFF);
  // The block goes to 0..0xFF, which lowers Start. End stays, since the source bytes remain in
  // place.
  Type("\r10FF\r0\r");  // start as proposed: the buffer's Start
  Ops.DataMove();
  EXPECT_EQ(Cur().Start, 0);
  EXPECT_EQ(Cur().End, 0x1FFF);
  const std::string file = SwapFile();
  for (int64_t a = 0; a <= 0xFF; ++a) ASSERT_EQ(ByteOf(file, a), Pattern(a + 0x1000)) << a;
}

TEST_F(DataOpsTest, MoveProposesTheOffsetAsTargetAndStopsOnEsc) {
  Seed(0, 0x3FF);
  Cur().Offset = 0x2000;
  Type("0\rF\r\r");  // target as proposed
  Ops.DataMove();
  // Sixteen bytes moved to the proposed 0x2000 end at 0x200F.
  EXPECT_EQ(Cur().End, 0x200F);
  const std::string file = SwapFile();
  for (int64_t a = 0; a <= 0xF; ++a) ASSERT_EQ(ByteOf(file, 0x2000 + a), Pattern(a));

  const std::string before = SwapFile();
  Run.BufferModified = false;
  Type("\x1B");
  Ops.DataMove();
  EXPECT_EQ(SwapFile(), before);
  EXPECT_FALSE(Run.BufferModified);
}

TEST_F(DataOpsTest, CompareOfARangeWithItselfIsCompareOk) {
  Seed(0, 0x3FF);
  Run.BufferModified = false;
  const std::string file = SwapFile();
  Type("0\rFF\r\r ");  // target 0 as proposed; any key for the notice
  Ops.DataCompare();
  EXPECT_TRUE(SawBox(" Compare OK. "));
  EXPECT_FALSE(Run.BufferModified);
  EXPECT_TRUE(Run.BufferLoaded);
  EXPECT_EQ(SwapFile(), file);
}

TEST_F(DataOpsTest, CompareShowsError30WithTheCount) {
  Seed(0, 0x1FF, [](int64_t a) {
    const uint8_t v = Pattern(a & 0xFF);
    // Flipping one bit is enough for a byte to count as different.
    return a == 0x100 || a == 0x17F || a == 0x1FF ? static_cast<uint8_t>(v ^ 1) : v;
  });
  Cur().Offset = 0x55;  // compare proposes 0, not the Offset
  Type("0\rFF\r100\r\x1B");
  Ops.DataCompare();
  EXPECT_TRUE(SawBox(" Fehlerhafte Bytes: 3 Bytes. ")) << (Boxes.empty() ? "" : Boxes.back());
  // Neither the old 0x55 nor the typed target 0x100 remains: the command leaves the Offset at 0.
  EXPECT_EQ(Cur().Offset, 0);
  EXPECT_FALSE(Run.BufferModified);
  EXPECT_EQ(StatusRedraws, 0);
}

}  // namespace
}  // namespace viradav
