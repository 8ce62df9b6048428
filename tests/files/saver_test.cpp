#include "files/saver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/hex_records.h"
#include "platform/headless/dos_memory.h"
#include "support/file_program.h"

namespace viradav {
namespace {

using testing::EscKey;
using testing::FileProgram;

constexpr char Error2[] = " Schreibfehler  C:\\OUT.BIN (";
constexpr char Error3[] = " Fehler mit VIRADAV.$$$. ";
constexpr char Error7[] =
    " Fehler beim \x99"
    "ffnen von  C:\\OUT.BIN (";
constexpr char Error8[] =
    " Fehler beim Schlie\xE1"
    "en von  C:\\OUT.BIN (";
constexpr char Error14[] = " SAVE: Keine Daten vorhanden. ";
constexpr char Error36[] = " File > Disk space. ";
constexpr char Question9[] = " File OUT.BIN auf Disk. OVERWRITE? ";

// Bytes that differ from their neighbours and from the FillByte.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0x7F);
  return s;
}

struct SaverTest : ::testing::Test {
  DosMemory dos;
  FileProgram p{dos};
  const std::string data = Pattern(0x2000);
  const std::string old = "the old file";

  void SetUp() override {
    ASSERT_TRUE(p.Start());
    dos.AddFile("C:\\DATA.BIN", data);
    p.Load("C:\\DATA.BIN");
    ASSERT_TRUE(p.Run().BufferLoaded);
    ASSERT_EQ(p.Current().End, 0x1FFF);
  }
  void TearDown() override {
    EXPECT_EQ(p.Keyboard.ReadsPastEnd, 0u) << "the script ran out\n" << p.AllBoxes();
    EXPECT_EQ(p.Keyboard.Pending(), 0u) << "keys left over\n" << p.AllBoxes();
    // No spare file outlives a save, whatever its outcome.
    for (char c = 'N'; c <= 'Z'; ++c) {
      EXPECT_FALSE(dos.Exists(std::string("C:\\VIRADAV.$$") + c)) << c;
    }
  }
  RunValues& run() { return p.Run(); }
  BufferDescriptor& cur() { return p.Current(); }

  // File / Save: the name, the answer to question 9 when it comes, the range, then
  // whatever the boxes that follow need.
  void Save(const std::string& name, const std::string& start, const std::string& end,
            const std::string& question = "", const std::string& after = "") {
    p.Type(name + "\r");
    p.Type(question);
    p.AnswerRange(start, end);
    p.Type(after);
    p.App->FileSaver.SaveFile();
  }
  // Saving the whole buffer over an existing C:\OUT.BIN, answered J.
  void SaveOverOld(const std::string& after = "") {
    dos.AddFile("C:\\OUT.BIN", old);
    Save("C:\\OUT.BIN", "0", "1FFF", "J", after);
  }
};

TEST_F(SaverTest, WritesTheRangeInWhole256ByteRecords) {
  struct Case {
    const char* start;
    const char* end;
    size_t length;   // of the file
    size_t dataLen;  // bytes from the buffer, the rest FillByte
    bool saved;      // the range took in the buffer's range (that of the case before)
  } cases[] = {
      {"0", "1FFF", 0x2000, 0x2000, true},
      {"0", "1000", 0x1100, 0x1001, false},  // the last 255 bytes are FillByte
      {"100", "1FF", 0x100, 0x100, false},
      {"1FFF", "1FFF", 0x100, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + ".." + c.end);
    run().BufferModified = true;
    Save("C:\\OUT.BIN", c.start, c.end, dos.Exists("C:\\OUT.BIN") ? "J" : "");
    const auto written = dos.Contents("C:\\OUT.BIN");
    ASSERT_TRUE(written.has_value());
    ASSERT_EQ(written->size(), c.length);
    const size_t from = std::stoul(c.start, nullptr, 16);
    EXPECT_EQ(written->substr(0, c.dataLen), data.substr(from, c.dataLen));
    EXPECT_EQ(written->substr(c.dataLen), std::string(c.length - c.dataLen, '\xFF'));
    EXPECT_EQ(run().BufferModified, !c.saved);
    EXPECT_TRUE(run().BufferLoaded);
    EXPECT_EQ(cur().FileName, "C:\\OUT.BIN");
    EXPECT_EQ(cur().Format, FormatBinaryByName);
    EXPECT_EQ(cur().Start, int32_t(from));
  }
  // The first round found no file; the others asked before overwriting.
  EXPECT_EQ(p.Boxes.size(), 3u) << p.AllBoxes();
}

TEST_F(SaverTest, AHexNameStillGetsRawBinary) {
  Save("C:\\OUT.HEX", "0", "FF");
  EXPECT_EQ(dos.Contents("C:\\OUT.HEX"), data.substr(0, 0x100));
  EXPECT_EQ(cur().Format, FormatBinary);
  EXPECT_TRUE(p.Boxes.empty()) << p.AllBoxes();
}

TEST_F(SaverTest, NothingLoadedOrChangedIsError14) {
  ASSERT_TRUE(p.Store().ResetBuffer());
  ASSERT_FALSE(run().BufferLoaded);
  p.Boxes.clear();
  p.Type(EscKey);
  p.App->FileSaver.SaveFile();
  ASSERT_EQ(p.Boxes.size(), 1u) << p.AllBoxes();
  EXPECT_NE(p.Boxes[0].find(Error14), std::string::npos) << p.Boxes[0];
}

TEST_F(SaverTest, AChangedBufferThatWasNeverLoadedProposesZeroToZero) {
  // Empty the buffer, then change a byte on page 5 only.
  ASSERT_TRUE(p.Store().ResetBuffer());
  ASSERT_TRUE(p.Store().WriteByte(0x14000, 0x99));
  ASSERT_TRUE(p.Store().Flush());
  run().BufferModified = true;

  p.Boxes.clear();
  Save("C:\\OUT.BIN", "", "");
  // One record of address 0: the FillByte of page 0, not the resident page's byte.
  EXPECT_EQ(dos.Contents("C:\\OUT.BIN"), std::string(0x100, '\xFF'));
  EXPECT_EQ(p.Byte(0x14000), 0x99);
  EXPECT_FALSE(run().BufferModified);
}

TEST_F(SaverTest, OverwriteQuestionNoAsksAgainEscWritesNothing) {
  dos.AddFile("C:\\OUT.BIN", old);
  p.Type("C:\\OUT.BIN\r");
  p.Type("N");  // question 9: another name
  p.Type("C:\\NEW.BIN\r");
  p.AnswerRange("0", "FF");
  p.App->FileSaver.SaveFile();
  ASSERT_EQ(p.Boxes.size(), 1u) << p.AllBoxes();
  EXPECT_NE(p.Boxes[0].find(Question9), std::string::npos) << p.Boxes[0];
  EXPECT_EQ(dos.Contents("C:\\OUT.BIN"), old);
  EXPECT_EQ(dos.Contents("C:\\NEW.BIN"), data.substr(0, 0x100));

  run().BufferModified = true;
  p.Type("C:\\OUT.BIN\r");
  p.Type(EscKey);
  p.App->FileSaver.SaveFile();
  EXPECT_EQ(dos.Contents("C:\\OUT.BIN"), old);
  EXPECT_TRUE(run().BufferModified);
  EXPECT_EQ(cur().FileName, "C:\\NEW.BIN");
}

TEST_F(SaverTest, OverwritingReplacesTheOldFile) {
  SaveOverOld();
  EXPECT_EQ(dos.Contents("C:\\OUT.BIN"), data);
  EXPECT_EQ(p.Boxes.size(), 1u) << p.AllBoxes();
}

TEST_F(SaverTest, NoRoomOnTheDriveIsError36AndTouchesNothing) {
  dos.AddFile("C:\\OUT.BIN", old);
  struct Case {
    const char* name;
    int64_t free;
    const char* end;
    bool refused;
  } cases[] = {
      {"C:\\OUT.BIN", 0x1000, "1000", true},  // 1100h bytes of records
      {"C:\\OUT.BIN", 0x10FF, "1000", true},
      {"C:\\NEW.BIN", 0x1100, "1000", false},                    // exactly fits
      {"D:\\OUT.BIN", DosMemory::DefaultFreeSpace, "FF", true},  // no such drive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(" free ") + std::to_string(c.free));
    dos.SetFreeSpace(c.free);
    run().BufferModified = true;
    p.Boxes.clear();
    p.Type(c.name + std::string("\r"));
    if (dos.Exists(c.name)) p.Type("J");
    p.AnswerRange("0", c.end);
    if (c.refused) p.Type(EscKey);
    p.App->FileSaver.SaveFile();
    EXPECT_EQ(p.SawBox(Error36), c.refused) << p.AllBoxes();
    EXPECT_EQ(run().BufferModified, c.refused);
    EXPECT_EQ(testing::RowText(p.Screen, 25).find("Saving"), std::string::npos);
  }
  EXPECT_EQ(dos.Contents("C:\\OUT.BIN"), old);
  EXPECT_EQ(dos.Contents("C:\\NEW.BIN")->size(), 0x1100u);
}

TEST_F(SaverTest, FailuresLeaveTheOldFileIntact) {
  struct Case {
    const char* note;
    DosCall call;
    unsigned nth;
    const char* box;
    bool replaced;  // the new file is under the name all the same
  } cases[] = {
      {"the new file cannot be created", DosCall::Open, 1, Error7, false},
      {"a record cannot be written", DosCall::Write, 3, Error2, false},
      {"the new file cannot be written out", DosCall::Close, 1, Error8, false},
      {"the new file cannot take the name", DosCall::Rename, 1, Error7, false},
      {"the new file in place cannot be closed", DosCall::Close, 2, Error8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    run().BufferModified = true;
    p.Boxes.clear();
    dos.FailCall(c.call, c.nth);
    SaveOverOld(EscKey);
    dos.ClearFaults();
    ASSERT_EQ(p.Boxes.size(), 2u) << p.AllBoxes();
    EXPECT_NE(p.Boxes[1].find(c.box), std::string::npos) << p.Boxes[1];
    EXPECT_EQ(dos.Contents("C:\\OUT.BIN"), c.replaced ? data : old);
    EXPECT_TRUE(run().BufferModified);
    EXPECT_EQ(cur().FileName, "C:\\OUT.BIN");  // the name and range were taken already
    EXPECT_EQ(dos.OpenFiles(), 1u);            // the swap file only
  }
}

TEST_F(SaverTest, TheNewFileTakesTheOldOnesPlaceInOneStep) {
  dos.AddDir("C:\\SUB");
  dos.AddFile("C:\\SUB\\OUT.BIN", old);
  // Spares that killed programs left in the target's folder go; one a running program
  // holds stays, and so do files of other names: the swap file of a program started
  // there, and the user's own file that happens to have a spare's name.
  dos.AddFile("C:\\SUB\\VIRADAV.$$N", "left over");
  dos.AddFile("C:\\SUB\\VIRADAV.$$Z", "left over");
  dos.AddFile("C:\\SUB\\VIRADAV.$$O", "held");
  dos.AddFile("C:\\SUB\\VIRADAV.$$$", "swap");
  DosFile held = dos.OpenExclusive("C:\\SUB\\VIRADAV.$$O", 1, false);
  ASSERT_EQ(dos.IOResult(), 0);
  const unsigned renames = dos.Calls(DosCall::Rename);
  run().BufferModified = true;
  Save("C:\\SUB\\OUT.BIN", "0", "1FFF", "J");
  EXPECT_EQ(p.Boxes.size(), 1u) << p.AllBoxes();  // question 9
  EXPECT_EQ(dos.Contents("C:\\SUB\\OUT.BIN"), data);
  EXPECT_FALSE(run().BufferModified);
  EXPECT_EQ(dos.Calls(DosCall::Rename), renames + 1);  // the one Replace
  EXPECT_FALSE(dos.Exists("C:\\SUB\\VIRADAV.$$N"));
  EXPECT_FALSE(dos.Exists("C:\\SUB\\VIRADAV.$$Z"));
  EXPECT_EQ(dos.Contents("C:\\SUB\\VIRADAV.$$O"), "held");
  EXPECT_EQ(dos.Contents("C:\\SUB\\VIRADAV.$$$"), "swap");
  dos.Close(held);
  dos.Erase("C:\\SUB\\VIRADAV.$$O");

  // A file of a spare's name that the user saves to is the target, never a spare.
  dos.AddFile("C:\\SUB\\VIRADAV.$$N", old);
  run().BufferModified = true;
  Save("C:\\SUB\\VIRADAV.$$N", "0", "FF", "J");
  EXPECT_EQ(dos.Contents("C:\\SUB\\VIRADAV.$$N"), data.substr(0, 0x100));
  EXPECT_FALSE(dos.Exists("C:\\SUB\\VIRADAV.$$O"));
  dos.Erase("C:\\SUB\\VIRADAV.$$N");
  EXPECT_EQ(dos.OpenFiles(), 1u);
}

TEST_F(SaverTest, AReadOnlyFileIsRefusedAsCreatingItWouldBe) {
  dos.AddFile("C:\\OUT.BIN", old, DosAttr::ReadOnly);
  run().BufferModified = true;
  Save("C:\\OUT.BIN", "0", "FF", "J", EscKey);
  ASSERT_EQ(p.Boxes.size(), 2u) << p.AllBoxes();
  EXPECT_NE(p.Boxes[1].find(std::string(Error7) + "5). "), std::string::npos) << p.Boxes[1];
  EXPECT_EQ(dos.Contents("C:\\OUT.BIN"), old);
  EXPECT_TRUE(run().BufferModified);
}

TEST_F(SaverTest, ARangeBeyondTheStoredPagesIsError3) {
  dos.AddFile("C:\\OUT.BIN", old);
  run().BufferModified = true;
  // Pages 0 (data) exist; page 2 was never written.
  Save("C:\\OUT.BIN", "0", "8000", "J", EscKey);
  ASSERT_EQ(p.Boxes.size(), 2u) << p.AllBoxes();
  EXPECT_NE(p.Boxes[1].find(Error3), std::string::npos) << p.Boxes[1];
  EXPECT_EQ(dos.Contents("C:\\OUT.BIN"), old);
  EXPECT_TRUE(run().BufferModified);
  EXPECT_EQ(dos.OpenFiles(), 1u);
  EXPECT_EQ(testing::RowText(p.Screen, 25).find("Saving"), std::string::npos);
}

TEST_F(SaverTest, QuittingWithAChangedBufferOffersTheSave) {
  run().BufferModified = true;
  p.Type("J");  // question 3
  p.Type("C:\\QUIT.BIN\r");
  p.AnswerRange("0", "1FFF");
  p.App->Shutdown();
  EXPECT_EQ(dos.Contents("C:\\QUIT.BIN"), data);
  EXPECT_EQ(p.Boxes.size(), 1u) << p.AllBoxes();
  EXPECT_FALSE(dos.Exists("C:\\VIRADAV.$$$"));
}

// A change outside the part saved is not saved: the buffer still counts as changed, and
// quitting asks. The range is still the one saved.
TEST_F(SaverTest, SavingPartOfAChangedBufferLeavesItChanged) {
  p.Type("1000\r10FF\r55\r");
  p.App->DataCommands.DataFill();
  ASSERT_TRUE(run().BufferModified);
  Save("C:\\PART.BIN", "0", "FF");
  EXPECT_EQ(dos.Contents("C:\\PART.BIN"), data.substr(0, 0x100));
  EXPECT_TRUE(run().BufferModified);
  EXPECT_EQ(cur().Start, 0);
  EXPECT_EQ(cur().End, 0xFF);
  EXPECT_TRUE(p.Boxes.empty()) << p.AllBoxes();

  p.Type("N");  // question 3
  p.App->Shutdown();
  ASSERT_EQ(p.Boxes.size(), 1u) << p.AllBoxes();
  EXPECT_NE(p.Boxes[0].find("File C:\\PART.BIN wurde ge\x84ndert. SAVE?"), std::string::npos)
      << p.Boxes[0];
}

// A partial save shrinks the buffer to the part saved; saving that part again (the
// range the dialog now proposes) must not count the changes left outside as saved.
// Only a save that takes in everything left unsaved clears the flag, and a new buffer
// starts with nothing left over.
TEST_F(SaverTest, ChangesLeftOutByAPartialSaveStayUnsavedUntilASaveTakesThemIn) {
  p.Type("1000\r10FF\r55\r");
  p.App->DataCommands.DataFill();
  Save("C:\\PART.BIN", "0", "FF");
  ASSERT_TRUE(run().BufferModified);
  ASSERT_EQ(cur().End, 0xFF);

  Save("C:\\PART.BIN", "", "", "J");  // the proposed range 0 .. FF over the same file
  EXPECT_EQ(dos.Contents("C:\\PART.BIN"), data.substr(0, 0x100));
  EXPECT_TRUE(run().BufferModified);
  Save("C:\\TOP.BIN", "0", "10FE");  // one byte of the fill still left out
  EXPECT_TRUE(run().BufferModified);

  Save("C:\\ALL.BIN", "0", "1FFF");
  const auto all = dos.Contents("C:\\ALL.BIN");
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->substr(0x1000, 0x100), std::string(0x100, '\x55'));
  EXPECT_FALSE(run().BufferModified);

  // After a reset, a partial save of a newly changed buffer is judged on its own range.
  p.Type("N");  // question 2: replace the buffer
  p.Load("C:\\DATA.BIN");
  ASSERT_FALSE(run().BufferModified);
  run().BufferModified = true;
  Save("C:\\WHOLE.BIN", "0", "1FFF");
  EXPECT_FALSE(run().BufferModified);
}

// The editor shows the whole last block of a file that ends inside it; a byte stored
// there belongs to the buffer from then on, and the save proposes and writes it.
TEST_F(SaverTest, AnEditBehindTheLoadedDataIsSaved) {
  dos.AddFile("C:\\SHORT.BIN", data.substr(0, 0x180));
  p.Type("N");  // question 2: replace the buffer
  p.Load("C:\\SHORT.BIN");
  ASSERT_EQ(cur().End, 0x17F);
  p.Keyboard.PressExt(0x51);  // PgDn: block 100
  p.Keyboard.PressExt(0x4F);  // End: byte 1FF
  p.Type("AA");
  p.Keyboard.PressExt(0x3F);  // F5
  p.Type(EscKey);
  p.App->DataScreen.DataEdit();
  EXPECT_EQ(cur().End, 0x1FF);
  Save("C:\\EDITED.BIN", "", "");  // the range as proposed
  const auto written = dos.Contents("C:\\EDITED.BIN");
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->size(), 0x200u);
  EXPECT_EQ(written->substr(0, 0x180), data.substr(0, 0x180));
  EXPECT_EQ(written->substr(0x180, 0x7F), std::string(0x7F, '\xFF'));
  EXPECT_EQ(static_cast<uint8_t>(written->back()), 0xAA);
  EXPECT_FALSE(run().BufferModified);
}

// Question 3 comes again after every save at quitting that did not complete, until the
// buffer is saved or the user answers N or Esc; only then does the program end.
TEST_F(SaverTest, ASaveAtQuittingThatDoesNotCompleteAsksAgain) {
  struct Case {
    const char* what;
    std::string keys;  // from the first answer to question 3 on
    unsigned asked;    // how often question 3 was shown
    bool writeFails;   // the first record written to C:\QUIT.BIN fails
    bool saved;        // C:\QUIT.BIN holds the buffer at the end
  };
  const Case cases[] = {
      {"Esc in the file dialog, then N", "J\x1BN", 2, false, false},
      {"Esc in the range dialog, then Esc", "JC:\\QUIT.BIN\r\x1B\x1B", 2, false, false},
      {"Esc in the file dialog, then the save", "J\x1BJC:\\QUIT.BIN\r0\r1FFF\r", 2, false, true},
      {"a write error, then the save", "JC:\\QUIT.BIN\r0\r1FFF\r\x1BJC:\\QUIT.BIN\r0\r1FFF\r", 2,
       true, true},
      {"a part saved, then N", "JC:\\QUIT.BIN\r0\rFF\rN", 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DosMemory drive;
    FileProgram q{drive};
    ASSERT_TRUE(q.Start());
    drive.AddFile("C:\\DATA.BIN", data);
    q.Load("C:\\DATA.BIN");
    q.Run().BufferModified = true;
    q.Type(c.keys);
    // The swap file's writes come first; the save's own record is the next one.
    if (c.writeFails) drive.FailCall(DosCall::Write, 1);
    q.App->Shutdown();
    EXPECT_EQ(q.Keyboard.ReadsPastEnd, 0u) << q.AllBoxes();
    EXPECT_EQ(q.Keyboard.Pending(), 0u) << q.AllBoxes();
    unsigned asked = 0;
    for (const std::string& b : q.Boxes)
      asked += b.find("wurde ge\x84ndert. SAVE?") != std::string::npos;
    EXPECT_EQ(asked, c.asked) << q.AllBoxes();
    EXPECT_EQ(drive.Contents("C:\\QUIT.BIN") == data, c.saved) << q.AllBoxes();
    EXPECT_FALSE(drive.Exists("C:\\VIRADAV.$$$"));
  }
}

}  // namespace
}  // namespace viradav
