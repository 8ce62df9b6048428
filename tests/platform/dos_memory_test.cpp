// The in-memory drive's test seams: injected failures, disk full, the open-file limit,
// file dates, the environment, and the counters.
#include "platform/headless/dos_memory.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace viradav {
namespace {

// The count covers both ways of opening: Reset and Rewrite are tallied together as Open, and the
// refused second call is tallied too. That makes three calls but two open files, because a refused
// open takes no handle.
TEST(DosMemoryFaults, FailsTheNthCallOnce) {
  DosMemory dos;
  dos.AddFile("C:\\A.BIN", "abc");
  dos.FailCall(DosCall::Open, 2);
  DosFile first = dos.Reset("A.BIN", 1, DosOpenMode::ReadOnly);
  EXPECT_TRUE(first.IsOpen());
  EXPECT_EQ(dos.IOResult(), 0);
  EXPECT_FALSE(dos.Reset("A.BIN", 1, DosOpenMode::ReadOnly).IsOpen());
  EXPECT_EQ(dos.IOResult(), DosCode::AccessDenied);
  DosFile third = dos.Rewrite("B.BIN", 1);
  EXPECT_TRUE(third.IsOpen()) << "a one-shot fault is spent";
  EXPECT_EQ(dos.Calls(DosCall::Open), 3u);
  EXPECT_EQ(dos.OpenFiles(), 2u);
  dos.Close(first);
  dos.Close(third);
  EXPECT_EQ(dos.OpenFiles(), 0u);
}

TEST(DosMemoryFaults, FromThenOnKeepsFailingUntilCleared) {
  DosMemory dos;
  DosFile f = dos.Rewrite("SWAP.$$$", 4);
  // Armed from the second write on, the fault lets AAAA through and refuses the three BBBB writes
  // that follow, until ClearFaults.
  dos.FailCall(DosCall::Write, 2, DosFailMode::FromThenOn);
  EXPECT_EQ(dos.BlockWrite(f, "AAAA", 1), 1u);
  EXPECT_EQ(dos.IOResult(), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dos.BlockWrite(f, "BBBB", 1), 0u);
    EXPECT_EQ(dos.IOResult(), DosCode::DiskWrite);
  }
  dos.ClearFaults();
  EXPECT_EQ(dos.BlockWrite(f, "CCCC", 1), 1u);
  dos.Close(f);
  // CCCC landing directly behind AAAA shows that the refused writes did not advance the file
  // position either.
  EXPECT_EQ(dos.Contents("SWAP.$$$"), "AAAACCCC") << "failed writes moved nothing";
  // One good write, three refused and one after clearing make five, so refused calls count as
  // calls.
  EXPECT_EQ(dos.Calls(DosCall::Write), 5u);
}

TEST(DosMemoryFaults, EachKindFailsWithItsCodeOrTheOneGiven) {
  struct Case {
    DosCall Call;
    uint16_t Code;    // given to FailCall, 0 for the kind's own
    uint16_t Result;  // what the call reports
  } cases[] = {
      {DosCall::Read, 0, DosCode::DiskRead},      {DosCall::Read, 162, 162},
      {DosCall::Seek, 0, DosCode::InvalidHandle}, {DosCall::Close, 0, DosCode::InvalidHandle},
      {DosCall::Erase, 0, DosCode::AccessDenied}, {DosCall::Rename, 17, 17},
      {DosCall::Find, 0, DosCode::PathNotFound},  {DosCall::Open, 4, DosCode::TooManyOpenFiles},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "call kind " << int(c.Call) << " code " << c.Code);
    // A new drive for each row starts the call count at zero, so the fault on call 1 hits the call
    // under test.
    DosMemory dos;
    dos.AddFile("C:\\A.BIN", std::string(8, 'a'));
    dos.FailCall(c.Call, 1, DosFailMode::Once, c.Code);
    uint16_t got = 0;
    DosFile f;
    // The Open row must not open the file here: this Reset would be the first Open call and would
    // use up the fault before the switch reaches its own.
    if (c.Call != DosCall::Open) f = dos.Reset("A.BIN", 4, DosOpenMode::ReadWrite);
    switch (c.Call) {
      case DosCall::Open:
        EXPECT_FALSE(dos.Reset("A.BIN", 4, DosOpenMode::ReadOnly).IsOpen());
        got = dos.IOResult();
        break;
      case DosCall::Read: {
        char buffer[4];
        EXPECT_EQ(dos.BlockRead(f, buffer, 1), 0u);
        got = dos.IOResult();
        break;
      }
      case DosCall::Write:
        break;
      case DosCall::Seek:
        dos.Seek(f, 1);
        got = dos.IOResult();
        EXPECT_EQ(dos.FilePos(f), 0u) << "a failed seek does not move";
        break;
      case DosCall::Close:
        dos.Close(f);
        got = dos.IOResult();
        EXPECT_FALSE(f.IsOpen()) << "the handle is given back all the same";
        EXPECT_EQ(dos.OpenFiles(), 0u);
        break;
      case DosCall::Erase:
        // Erase, like Rename and FindFirst below, returns its code directly, so IOResult is not
        // asked.
        got = dos.Erase("A.BIN");
        EXPECT_TRUE(dos.Exists("A.BIN"));
        break;
      case DosCall::Rename:
        got = dos.Rename("A.BIN", "B.BIN");
        EXPECT_TRUE(dos.Exists("A.BIN"));
        break;
      case DosCall::Find: {
        SearchRec s;
        got = dos.FindFirst("*.*", DosAttr::AnyFile, s);
        break;
      }
    }
    EXPECT_EQ(got, c.Result);
    // The Close row has already given its handle back and the Open row never had one, so the
    // handle is closed just where it is still open.
    if (f.IsOpen()) dos.Close(f);
  }
}

TEST(DosMemoryFaults, AFailingTextRefillIsAReadError) {
  DosMemory dos;
  std::string text;
  for (int i = 0; i < 100; ++i) text += std::string(60, 'x') + "\r\n";  // 6200 bytes
  dos.AddFile("C:\\BIG.HEX", text);
  DosFile f = dos.TextReset("BIG.HEX");
  dos.FailCall(DosCall::Read, 2);  // the second 4096-byte fill
  std::string line;
  int lines = 0;
  while (dos.ReadLn(f, line)) {
    ASSERT_EQ(line, std::string(60, 'x'));
    ++lines;
  }
  EXPECT_EQ(lines, 4096 / 62);  // the whole lines of the first buffer
  EXPECT_EQ(dos.IOResult(), DosCode::DiskRead);
  EXPECT_TRUE(dos.TextEof(f));
  dos.Close(f);
}

// What a reader gets out of a text file: the lines taken, the code it stopped with and
// how many refills it asked for.
struct Reading {
  std::vector<std::string> Lines;
  uint16_t Code = 0;
  unsigned Refills = 0;
  // Comparing the three fields at once lets a single EXPECT_EQ hold both readers to the same
  // lines, code and number of refills.
  bool operator==(const Reading&) const = default;
};

// GoogleTest prints a mismatch through this operator; it shows the number of lines instead of
// their text to keep the message short.
std::ostream& operator<<(std::ostream& os, const Reading& r) {
  return os << r.Lines.size() << " lines, code " << r.Code << ", " << r.Refills << " refills";
}

// Reads in the Pascal manner, asking for the end before each line. Either call may need a refill,
// so the code is taken after both, and a line that arrives with an error is not kept.
Reading ByEofAndReadLn(DosMemory& dos, DosFile f) {
  Reading r;
  const unsigned before = dos.Calls(DosCall::Read);
  std::string line;
  for (;;) {
    const bool end = dos.TextEof(f);
    // The code is stored before the end is looked at, so a refill that fails inside TextEof is
    // recorded as an error and not taken for a normal end.
    if ((r.Code = dos.IOResult()) != 0 || end) break;
    const bool ok = dos.ReadLn(f, line);
    if ((r.Code = dos.IOResult()) != 0 || !ok) break;
    r.Lines.push_back(line);
  }
  r.Refills = dos.Calls(DosCall::Read) - before;
  return r;
}

Reading ByNextLine(DosMemory& dos, DosFile f) {
  Reading r;
  const unsigned before = dos.Calls(DosCall::Read);
  std::string_view line;
  while (dos.NextLine(f, line)) {
    if ((r.Code = dos.IOResult()) != 0) break;
    // A string_view owns no characters, so the line is copied into the result before NextLine is
    // called again.
    r.Lines.emplace_back(line);
  }
  // NextLine returns false both at the end and on a failure, and the code tells them apart. It is
  // fetched here just when the loop kept none, so that a code already taken is not overwritten.
  if (r.Code == 0) r.Code = dos.IOResult();
  r.Refills = dos.Calls(DosCall::Read) - before;
  return r;
}

TEST(DosMemoryFaults, NextLineReadsAndFailsAsTextEofAndReadLnDo) {
  // Files whose lines meet the ends of their 4096-byte buffers in every way, read with
  // every refill failing in turn, once and from then on: both ways of reading take the
  // same lines, stop with the same code and refill as often.
  std::string lines;
  // The 4000 bytes leave 96 before the first buffer boundary: 95 letters and a CR fill the buffer
  // and the LF opens the next one, while 96 letters fill it by themselves.
  for (int i = 0; i < 40; ++i) lines += std::string(98, 'x') + "\r\n";  // 4000 bytes
  const std::string texts[] = {
      lines + std::string(95, 'y') + "\r\nZ" + lines,              // CR LF across the boundary
      lines + std::string(95, 'y') + "\rZ\r" + lines + "\r",       // CR alone as the last byte
      lines + std::string(96, 'y') + "\n" + lines + "\x1A" + "B",  // LF as the last byte
      lines + std::string(300, 'L') + "\nN\n" + lines + lines,     // long line across two
      lines + lines + std::string(200, 'S'),                       // no line end at all at the end
  };
  for (const std::string& text : texts) {
    for (DosFailMode mode : {DosFailMode::Once, DosFailMode::FromThenOn}) {
      // Zero is the run without a fault. Four is enough to reach the last data of the longest
      // text: its 12303 bytes take three full buffers and 15 bytes more.
      for (unsigned nth = 0; nth <= 4; ++nth) {
        SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes, refill " +
                     std::to_string(nth) + (mode == DosFailMode::Once ? " once" : " on"));
        Reading read[2];
        for (int way = 0; way < 2; ++way) {
          // Both ways get their own drive, so the second does not meet a fault already spent or a
          // count already advanced by the first.
          DosMemory dos;
          dos.AddFile("C:\\T.HEX", text);
          DosFile f = dos.TextReset("T.HEX");
          ASSERT_TRUE(f.IsOpen());
          if (nth > 0) dos.FailCall(DosCall::Read, nth, mode, 162);
          read[way] = way == 0 ? ByEofAndReadLn(dos, f) : ByNextLine(dos, f);
          dos.Close(f);
        }
        EXPECT_EQ(read[1], read[0]);
        // A fault set beyond the last refill never strikes: with 3 refills and nth 4 the code
        // stays 0. A failed refill is counted, so a fault that struck has nth no greater than
        // Refills.
        EXPECT_EQ(read[0].Code, nth == 0 || nth > read[0].Refills ? 0 : 162);
        if (nth == 0) {
          // The last text has 80 ended lines, so passing 80 needs its unended final line to be
          // delivered too.
          EXPECT_GT(read[0].Lines.size(), 80u);
        }
      }
    }
  }
}

TEST(DosMemoryDisk, WritesStopAtTheFreeSpace) {
  DosMemory dos;
  dos.SetFreeSpace(1000);
  EXPECT_EQ(dos.DiskFree(3), 1000);
  DosFile f = dos.Rewrite("OUT.BIN", 256);
  std::string block(4 * 256, 'b');
  // Four records need 1024 bytes and 1000 are free. Three whole records, 768 bytes, are reported,
  // yet the remaining 232 bytes are also written, which is why the free space drops to 0 and the
  // file ends up 1000 bytes long.
  EXPECT_EQ(dos.BlockWrite(f, block.data(), 4), 3u);
  EXPECT_EQ(dos.IOResult(), DosCode::DiskWrite) << "a short write is never a success";
  EXPECT_EQ(dos.DiskFree(0), 0);
  EXPECT_EQ(dos.BlockWrite(f, block.data(), 1), 0u);
  EXPECT_EQ(dos.IOResult(), DosCode::DiskWrite);
  // Writing over bytes the file already has needs no space.
  dos.Seek(f, 0);
  EXPECT_EQ(dos.BlockWrite(f, block.data(), 1), 1u);
  EXPECT_EQ(dos.IOResult(), 0);
  dos.Close(f);
  EXPECT_EQ(dos.Contents("OUT.BIN")->size(), 1000u);
  EXPECT_EQ(dos.Erase("OUT.BIN"), 0);
  EXPECT_EQ(dos.DiskFree(3), 1000);
}

TEST(DosMemoryDisk, RewriteGivesBackTheOldSize) {
  DosMemory dos;
  dos.SetFreeSpace(600);
  DosFile f = dos.Rewrite("A.BIN", 500);
  EXPECT_EQ(dos.BlockWrite(f, std::string(500, 'a').data(), 1), 1u);
  dos.Close(f);
  EXPECT_EQ(dos.DiskFree(3), 100);
  f = dos.Rewrite("A.BIN", 500);
  // Rewrite empties the existing file at once, so its 500 bytes are free again before anything new
  // is written: 100 + 500 = 600.
  EXPECT_EQ(dos.DiskFree(3), 600);
  dos.Close(f);
}

TEST(DosMemoryDisk, OpenFilesAreLimitedAsUnderDos) {
  DosMemory dos;
  std::vector<DosFile> files;
  for (size_t i = 0; i < DosMemory::MaxOpenFiles; ++i) {
    files.push_back(dos.Rewrite("F" + std::to_string(i) + ".BIN", 1));
    ASSERT_TRUE(files.back().IsOpen());
  }
  EXPECT_FALSE(dos.Rewrite("ONEMORE.BIN", 1).IsOpen());
  EXPECT_EQ(dos.IOResult(), DosCode::TooManyOpenFiles);
  // The refused Rewrite must not leave an empty file behind.
  EXPECT_FALSE(dos.Exists("ONEMORE.BIN"));
  dos.Close(files[3]);
  DosFile again = dos.Rewrite("ONEMORE.BIN", 1);
  // Handle numbers start at 1, so the fourth file, files[3], had 4, and that is the sole number
  // free.
  EXPECT_EQ(again.Id, 4) << "DOS hands out the lowest free handle";
}

TEST(DosMemoryDrive, FilesCarryTheDateOfTheirLastWrite) {
  DosMemory dos;
  uint32_t created = PackDosTime(1994, 5, 6, 7, 8, 10);
  uint32_t written = PackDosTime(1995, 1, 2, 3, 4, 6);
  dos.SetNow(created);
  DosFile f = dos.Rewrite("A.BIN", 1);
  SearchRec s;
  ASSERT_EQ(dos.FindFirst("A.BIN", 0, s), 0);
  EXPECT_EQ(s.Time, created);
  // The clock moves before the write and stays put through the close, so the new date must replace
  // the one given at creation.
  dos.SetNow(written);
  dos.BlockWrite(f, "x", 1);
  dos.Close(f);
  ASSERT_EQ(dos.FindFirst("A.BIN", 0, s), 0);
  EXPECT_EQ(s.Time, written);
  EXPECT_EQ(s.Size, 1u);
}

TEST(DosMemoryDrive, SetUpHelpersAndEnvironment) {
  DosMemory dos;
  EXPECT_TRUE(dos.AddFile("C:\\BIN\\VIRADAV.CFG", "cfg", DosAttr::Archive | DosAttr::Hidden));
  // AddFile makes the missing parent directory itself.
  EXPECT_TRUE(dos.Exists("C:\\BIN"));
  EXPECT_FALSE(dos.AddFile("C:\\BIN\\*.CFG", "bad"));
  EXPECT_FALSE(dos.AddFile("C:\\BIN", "a directory is there"));
  EXPECT_EQ(dos.Contents("c:\\bin\\viradav.cfg"), "cfg");
  // A directory gives nullopt, which keeps it distinct from a file without contents.
  EXPECT_EQ(dos.Contents("C:\\BIN"), std::nullopt);
  uint8_t attr = 0;
  ASSERT_EQ(dos.GetFAttr("C:\\BIN\\VIRADAV.CFG", attr), 0);
  EXPECT_EQ(attr, DosAttr::Archive | DosAttr::Hidden);
  SearchRec s;
  EXPECT_EQ(dos.FindFirst("C:\\BIN\\*.*", 0, s), DosCode::NoMoreFiles) << "hidden needs its bit";
  EXPECT_EQ(dos.GetEnv("PATH"), "");
  dos.SetEnv("Path", "C:\\BIN;C:\\TOOLS\\");
  // The variable's name is matched without regard to case, while its value comes back unchanged,
  // trailing backslash included.
  EXPECT_EQ(dos.GetEnv("PATH"), "C:\\BIN;C:\\TOOLS\\");
  EXPECT_EQ(dos.MemAvail(), DosMemory::DefaultMemAvail);
  dos.SetMemAvail(300000);
  EXPECT_EQ(dos.MemAvail(), 300000);
}

}  // namespace
}  // namespace viradav
