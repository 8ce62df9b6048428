// Load, save, fill, move and compare on the engine alone: the values handed in, the
// person played by a ScriptedOperator that records what each operation asked and told,
// in order, and the buffer and the files checked afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/buffer_store.h"
#include "buffer/data_ops.h"
#include "core/run_values.h"
#include "core/scripted_operator.h"
#include "files/hex_records.h"
#include "files/loader.h"
#include "files/saver.h"
#include "platform/headless/dos_memory.h"
#include "platform/headless/headless.h"

namespace viradav {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Members are constructed in the order they are declared, and the later ones hold on to the
// earlier ones: Person needs Run, Store needs Drive and Person, and the three engines need Store.
// Moving a line up would hand out an object that is not built yet.
struct EngineTest : ::testing::Test {
  RunValues Run;
  DosMemory Drive;
  VirtualClock Time;
  ScriptedOperator Person{Run};
  BufferStore Store{Drive, Person, Run};
  Loader Loading{Store, Person, Drive, Time, Run};
  Saver Saving{Store, Person, Drive, Run};
  DataOps Data{Store, Person, Run};
  int StatusRedraws = 0;

  void SetUp() override {
    Run.MemoryKind = 1;  // a target is chosen: nothing asks for one
    Run.DeviceIndex = 3;
    Run.DefaultFileName = "C:\\NONAME.BIN";
    Store.ShowFileStatusHook = [this](const BufferDescriptor&) { ++StatusRedraws; };
    ASSERT_TRUE(Store.ResetBuffer());
    ASSERT_TRUE(Store.OpenSwapFile());
  }

  BufferDescriptor& Cur() { return Store.CurrentBuffer; }
  // Reads through the Store as a caller would. A failed read returns a text that matches none of
  // the expected data, so it shows up as a plain mismatch.
  std::string Bytes(int32_t address, size_t count) {
    std::vector<uint8_t> out(count);
    if (!Store.Read(address, out)) return "<unreadable>";
    return std::string(out.begin(), out.end());
  }
};

TEST_F(EngineTest, LoadReadsTheFileWithItsProgressAndNothingElseAsked) {
  struct Case {
    const char* what;
    std::string file;
    uint8_t format;
    int32_t offset;
    int32_t start, end;  // the buffer's range afterwards
    int32_t at;          // where the file's first data byte lands
    std::string data;
    std::vector<std::string> calls;
  };
  // The HEX record holds 3 bytes for address 0x0010, so with the offset 0x100 the data lands at
  // 0x110 to 0x112. The start stays 0 because the range is only widened. The second case puts 16
  // bytes below 0x4000 and 284 above it. A missing end record is reported, yet the load still
  // counts as done and keeps its data.
  const Case cases[] = {
      {"binary at 0", "ABC", 0, 0, 0, 2, 0, "ABC", {"progress Loading File...", "progress end"}},
      {"binary behind a page border",
       std::string(300, 'x'),
       0,
       0x3FF0,
       0,
       0x3FF0 + 299,
       0x3FF0,
       std::string(300, 'x'),
       {"progress Loading File...", "progress end"}},
      {"Intel HEX",
       ":0300100041424327\r\n:00000001FF\r\n",
       FormatIntellec8,
       0x100,
       0,
       0x112,
       0x110,
       "ABC",
       {"progress Loading File...", "progress end"}},
      {"Intel HEX without its end record",
       ":0300100041424327\r\n",
       FormatIntellec8,
       0,
       0,
       0x12,
       0x10,
       "ABC",
       {"progress Loading File...", "error 10", "notice 4", "progress end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both flags start set, so a clear BufferModified at the end has to come from the reset or the
    // load and cannot be left over from the fixture.
    Run.BufferLoaded = Run.BufferModified = true;
    ASSERT_TRUE(Store.ResetBuffer());
    Person.Calls.clear();
    ASSERT_TRUE(Drive.AddFile("C:\\IN.DAT", c.file));

    EXPECT_EQ(Loading.Load({"C:\\IN.DAT", c.format, c.offset, false}), LoadOutcome::Done);
    EXPECT_THAT(Person.Calls, ElementsAreArray(c.calls));
    EXPECT_EQ(Bytes(c.at, c.data.size()), c.data);
    EXPECT_EQ(Cur().FileName, "C:\\IN.DAT");
    EXPECT_EQ(Cur().Format, c.format);
    EXPECT_EQ(Cur().Start, c.start);
    EXPECT_EQ(Cur().End, c.end);
    EXPECT_TRUE(Run.BufferLoaded);
    EXPECT_FALSE(Run.BufferModified);
    EXPECT_EQ(Run.DefaultFileName, "C:\\IN.DAT");
    EXPECT_FALSE(Person.InProgress);
  }
  EXPECT_EQ(Person.Unanswered, 0u);
}

TEST_F(EngineTest, AMergeAddsToTheDataAndTheBufferKeepsItsName) {
  ASSERT_TRUE(Drive.AddFile("C:\\A.BIN", "AAAA"));
  ASSERT_TRUE(Drive.AddFile("C:\\B.BIN", "BB"));
  ASSERT_EQ(Loading.Load({"C:\\A.BIN", 0, 0, false}), LoadOutcome::Done);
  Person.Calls.clear();

  // The offset 2 puts BB over the last two bytes of AAAA, so the end stays 3. The buffer now
  // differs from both files and counts as modified. Only the default name moves on to the merged
  // file.
  EXPECT_EQ(Loading.Load({"C:\\B.BIN", 0, 2, true}), LoadOutcome::Done);
  EXPECT_THAT(Person.Calls, ElementsAre("progress Loading File...", "progress end"));
  EXPECT_EQ(Bytes(0, 4), "AABB");
  EXPECT_EQ(Cur().FileName, "C:\\A.BIN");
  EXPECT_EQ(Cur().End, 3);
  EXPECT_TRUE(Run.BufferModified);
  EXPECT_EQ(Run.DefaultFileName, "C:\\B.BIN");
}

TEST_F(EngineTest, ALoadThatCannotOpenItsFileLeavesTheBufferAsItWas) {
  ASSERT_TRUE(Drive.AddFile("C:\\A.BIN", "AAAA"));
  ASSERT_EQ(Loading.Load({"C:\\A.BIN", 0, 0, false}), LoadOutcome::Done);
  Person.Calls.clear();
  // Set-up and the first load may have redrawn the lines already, so only the difference is
  // checked.
  const int redraws = StatusRedraws;

  EXPECT_EQ(Loading.Load({"C:\\GONE.BIN", 0, 0, false}), LoadOutcome::Untouched);
  ASSERT_EQ(Person.Calls.size(), 3u);
  EXPECT_EQ(Person.Calls[0], "progress Loading File...");
  // Only the error number and the file name are fixed here; the text after the bracket is left
  // open.
  EXPECT_THAT(Person.Calls[1], ::testing::StartsWith("error 7  C:\\GONE.BIN ("));
  EXPECT_EQ(Person.Calls[2], "progress end");
  EXPECT_TRUE(Run.AbortFlag);
  EXPECT_EQ(Bytes(0, 4), "AAAA");
  EXPECT_EQ(Cur().FileName, "C:\\A.BIN");
  EXPECT_EQ(Cur().End, 3);
  EXPECT_TRUE(Run.BufferLoaded);
  EXPECT_EQ(StatusRedraws, redraws + 1);  // the status lines show the buffer again
}

TEST_F(EngineTest, SaveWritesWholeRecordsAndTellsOnlyItsProgress) {
  ASSERT_TRUE(Store.Fill(0, 0x4FF, 0x5A));
  // Three zero bytes at the very start of the saved range show that the file begins at 0x100 and
  // not at the start of the buffer.
  ASSERT_TRUE(Store.Fill(0x100, 0x102, 0x00));
  Run.BufferModified = true;
  Cur().End = 0x4FF;

  EXPECT_TRUE(Saving.Save({"C:\\OUT.BIN", 0, 0x100, 0x301}));
  EXPECT_THAT(Person.Calls, ElementsAre("progress Saving Memory to Disk...", "progress end"));
  // 0x202 bytes: three records, the last padded with the FillByte.
  std::string want = std::string(3, '\0') + std::string(0x1FF, 'Z');
  // 3 + 0x1FF bytes make 0x202, and 0xFE bytes of padding fill the third record up to 0x300.
  want += std::string(0x300 - want.size(), '\xFF');
  EXPECT_EQ(Drive.Contents("C:\\OUT.BIN").value_or("<missing>"), want);
  EXPECT_EQ(Cur().FileName, "C:\\OUT.BIN");
  EXPECT_EQ(Cur().Start, 0x100);
  EXPECT_EQ(Cur().End, 0x301);
  // Only part of the data went out: the buffer still counts as changed.
  EXPECT_TRUE(Run.BufferModified);

  Person.Calls.clear();
  // This range covers everything that was filled, although the save before had narrowed the
  // buffer's range to 0x100 to 0x301. Only such a full save clears the flag.
  EXPECT_TRUE(Saving.Save({"C:\\ALL.BIN", 0, 0, 0x4FF}));
  EXPECT_FALSE(Run.BufferModified);
}

TEST_F(EngineTest, ASaveTheDriveHasNoRoomForIsRefusedBeforeAFileIsMade) {
  ASSERT_TRUE(Store.Fill(0, 0xFFF, 0x11));
  Run.BufferModified = true;
  // The save needs 0x1000 bytes and the drive offers half of that. The progress display must be
  // closed on this path too.
  Drive.SetFreeSpace(0x800);

  EXPECT_FALSE(Saving.Save({"C:\\OUT.BIN", 0, 0, 0xFFF}));
  EXPECT_THAT(Person.Calls,
              ElementsAre("progress Saving Memory to Disk...", "error 36", "progress end"));
  EXPECT_FALSE(Drive.Exists("C:\\OUT.BIN"));
  EXPECT_TRUE(Run.BufferModified);
  EXPECT_TRUE(Run.AbortFlag);
}

TEST_F(EngineTest, TheDataCommandsAskTheirRangeAndTellTheResult) {
  Run.FillByte = 0xFF;
  // Fill: the buffer's range proposed with the FillByte.
  Person.Range({0x10, 0x1F, 0, 0xA5});
  Data.DataFill();
  EXPECT_EQ(Bytes(0x10, 16), std::string(16, '\xA5'));
  // The fill began at 0x10, but the buffer's range grows from what it was and keeps its start at
  // 0.
  EXPECT_EQ(Cur().Start, 0);
  EXPECT_EQ(Cur().End, 0x1F);
  EXPECT_TRUE(Run.BufferModified);

  // Move: proposed on the buffer's range, the Offset as the target.
  Person.Range({0x10, 0x13, 0x100, 0});
  Data.DataMove();
  EXPECT_EQ(Bytes(0x100, 4), std::string(4, '\xA5'));
  EXPECT_EQ(Cur().End, 0x103);
  EXPECT_EQ(Store.SecondBuffer.Start, 0x10);  // the range stays for the next command
  EXPECT_EQ(Store.SecondBuffer.Offset, 0x100);

  // Compare: four bytes the same, then two of four differing.
  Person.Range({0x10, 0x13, 0x100, 0});
  // 0x1E and 0x1F still hold the fill value, while 0x20 and 0x21 lie behind it. Against four bytes
  // of 0xA5 this gives two differences.
  Person.Range({0x1E, 0x21, 0x100, 0});
  Data.DataCompare();
  Data.DataCompare();
  // Declined: nothing happens.
  Person.DeclineRange();
  Data.DataFill();
  // Each entry shows the proposed start, end and offset. The end follows the buffer, from 0 to
  // 0x1F after the fill and 0x103 after the move. The declined fill still leaves its question in
  // the list.
  EXPECT_THAT(Person.Calls, ElementsAre("range FillRange 000000 000000 000000 FF",
                                        "range DataRange 000000 00001F 000000",
                                        "range DataRange 000000 000103 000000", "notice 1",
                                        "range DataRange 000000 000103 000000", "error 30 2 Bytes",
                                        "range FillRange 000000 000103 000000 FF"));
  EXPECT_EQ(Bytes(0x10, 16), std::string(16, '\xA5'));
  EXPECT_EQ(Person.AnswersLeft(), 0u);
}

}  // namespace
}  // namespace viradav
