// The Dos contract, run against both the in-memory drive and the host folder.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dos_test_drive.h"

namespace viradav {
namespace {

// One implementation of Dos to run the contract against. Make is a factory, not a finished drive,
// so SetUp can build a separate drive for each test. Name becomes the suffix of the test's name.
struct Backend {
  const char* Name;
  std::function<std::unique_ptr<TestDrive>()> Make;
};

// Every test below sees the backend only through Dos, and uses TestDrive to prepare files and to
// look at the result from the outside. Drive owns the backend and dos merely points into it, so
// dos must not be used once Drive is replaced or destroyed.
class DosContract : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    Drive = GetParam().Make();
    dos = &Drive->dos();
  }
  // FileSize counts whole records, so the buffer is that count times recordSize. With the default
  // of 1 the whole file comes back; with larger records an incomplete last one would be left out,
  // as 300 bytes in records of 256 give 256 bytes.
  std::string ReadAll(const std::string& name, uint16_t recordSize = 1) {
    DosFile f = dos->Reset(name, recordSize, DosOpenMode::ReadOnly);
    EXPECT_EQ(dos->IOResult(), 0) << name;
    std::string bytes(dos->FileSize(f) * recordSize, '\0');
    EXPECT_EQ(dos->BlockRead(f, bytes.data(), uint32_t(bytes.size() / recordSize)),
              bytes.size() / recordSize);
    dos->Close(f);
    EXPECT_EQ(dos->IOResult(), 0);
    return bytes;
  }
  // Keeps the names in the order delivered, so comparing the result also checks the sorting. Any
  // code other than 0 ends the loop, which makes a bad path look like an empty result; tests that
  // care about the code call FindFirst themselves.
  std::vector<std::string> Find(const std::string& mask, uint8_t attr) {
    std::vector<std::string> names;
    SearchRec s;
    for (uint16_t code = dos->FindFirst(mask, attr, s); code == 0; code = dos->FindNext(s)) {
      names.push_back(s.Name);
    }
    return names;
  }
  std::unique_ptr<TestDrive> Drive;
  Dos* dos = nullptr;
};

TEST_P(DosContract, RecordsRoundTripWithCounts) {
  // With a record size of 16, the counts, sizes and positions below are in records, not bytes: the
  // 48 bytes of data are 3 records.
  DosFile f = dos->Rewrite("C:\\SWAP.$$$", 16);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(dos->IOResult(), 0);
  std::string data(48, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i);
  EXPECT_EQ(dos->BlockWrite(f, data.data(), 3), 3u);
  EXPECT_EQ(dos->IOResult(), 0);
  EXPECT_EQ(dos->FileSize(f), 3u);
  dos->Seek(f, 1);
  EXPECT_EQ(dos->IOResult(), 0);
  // Record 1 starts at byte 16, so two records bring back bytes 16 to 47 and leave the position at
  // 3, the end of the file.
  std::string back(32, 'x');
  EXPECT_EQ(dos->BlockRead(f, back.data(), 2), 2u);
  EXPECT_EQ(back, data.substr(16, 32));
  EXPECT_EQ(dos->FilePos(f), 3u);
  // Overwrite record 0 in place: the size stays.
  dos->Seek(f, 0);
  EXPECT_EQ(dos->BlockWrite(f, "ABCDEFGHIJKLMNOP", 1), 1u);
  EXPECT_EQ(dos->FileSize(f), 3u);
  dos->Close(f);
  EXPECT_EQ(dos->IOResult(), 0);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(Drive->Get("SWAP.$$$"), "ABCDEFGHIJKLMNOP" + data.substr(16));
}

TEST_P(DosContract, ShortReadDeliversThePartialRecordButDoesNotCountIt) {
  // 300 bytes in records of 256 make one full record and a tail of 44 bytes. FileSize reports 1,
  // since the tail is no record.
  std::string contents(300, '\0');
  for (size_t i = 0; i < contents.size(); ++i) contents[i] = char(i * 7);
  Drive->Put("DATA.BIN", contents);
  DosFile f = dos->Reset("DATA.BIN", 256, DosOpenMode::ReadOnly);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(dos->FileSize(f), 1u);
  std::string block(256, '\xFF');
  EXPECT_EQ(dos->BlockRead(f, block.data(), 1), 1u);
  EXPECT_EQ(block, contents.substr(0, 256));
  // The buffer is filled with 0xFF again so that untouched bytes can be told apart. The short read
  // must store the 44 tail bytes, leave the other 212 alone and still return 0, so a caller cannot
  // learn from the count that data arrived.
  block.assign(256, '\xFF');
  EXPECT_EQ(dos->BlockRead(f, block.data(), 1), 0u);
  EXPECT_EQ(dos->IOResult(), 0) << "the end of a file is no error";
  EXPECT_EQ(block.substr(0, 44), contents.substr(256));
  EXPECT_EQ(block.substr(44), std::string(212, '\xFF'));
  EXPECT_EQ(dos->BlockRead(f, block.data(), 1), 0u);
  dos->Close(f);

  // The settings record: 86 bytes are no record of 87.
  Drive->Put("VIRADAV.CFG", std::string(86, 'S'));
  f = dos->Reset("VIRADAV.CFG", 87, DosOpenMode::ReadOnly);
  std::string record(87, '\0');
  EXPECT_EQ(dos->BlockRead(f, record.data(), 1), 0u);
  EXPECT_EQ(dos->FileSize(f), 0u);
  dos->Close(f);
}

TEST_P(DosContract, SeekBeyondTheEndReadsNothingAndAWriteThereExtends) {
  DosFile f = dos->Rewrite("GAP.BIN", 4);
  // The file is still empty here. Moving to record 3 is no error in itself, and neither is the
  // read that finds nothing there.
  dos->Seek(f, 3);
  EXPECT_EQ(dos->IOResult(), 0);
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(dos->BlockRead(f, buffer, 1), 0u);
  EXPECT_EQ(dos->IOResult(), 0);
  // Record 2 starts at byte 8 of a file with no bytes yet. The write lands at bytes 8 to 11, the
  // gap before it must read as zeros, and the size becomes 3 records.
  dos->Seek(f, 2);
  EXPECT_EQ(dos->BlockWrite(f, "WXYZ", 1), 1u);
  EXPECT_EQ(dos->FileSize(f), 3u);
  dos->Close(f);
  EXPECT_EQ(Drive->Get("GAP.BIN"), std::string(8, '\0') + "WXYZ");
}

TEST_P(DosContract, RewriteTruncatesAnExistingFile) {
  Drive->Put("OLD.BIN", "old contents");
  DosFile f = dos->Rewrite("C:\\OLD.BIN", 1);
  ASSERT_TRUE(f.IsOpen());
  // The old contents must be gone as soon as the file is opened, not only after a write. Otherwise
  // the three new bytes would be followed by what is left of the old twelve.
  EXPECT_EQ(dos->FileSize(f), 0u);
  EXPECT_EQ(dos->BlockWrite(f, "new", 3), 3u);
  dos->Close(f);
  EXPECT_EQ(Drive->Get("OLD.BIN"), "new");
}

TEST_P(DosContract, OpenFailuresGiveTheirDosCodes) {
  Drive->Put("DATA\\A.HEX", "a");
  // A missing last name gives FileNotFound, while a missing directory before it, or a file
  // standing in for one, gives PathNotFound. The last row names a file that exists, so its refusal
  // comes from the record size of 0 alone.
  struct Case {
    const char* Name;
    uint16_t RecordSize;
    uint16_t Code;
  } cases[] = {
      {"C:\\DATA\\MISSING.HEX", 1, DosCode::FileNotFound},
      {"C:\\NODIR\\A.HEX", 1, DosCode::PathNotFound},
      {"C:\\DATA\\A.HEX\\B", 1, DosCode::PathNotFound},  // a file used as a directory
      {"D:\\A.HEX", 1, DosCode::InvalidDrive},
      {"C:\\DATA", 1, DosCode::AccessDenied},         // a directory
      {"C:\\DATA\\", 1, DosCode::PathNotFound},       // no file name at all
      {"C:\\DATA\\*.HEX", 1, DosCode::PathNotFound},  // wildcards name no file
      {"C:\\DATA\\A.HEX", 0, DosCode::InvalidAccessCode},
  };
  for (const Case& c : cases) {
    // A failed open reports itself twice: the handle is not open, and the reason waits in IOResult
    // until it is read.
    DosFile f = dos->Reset(c.Name, c.RecordSize, DosOpenMode::ReadOnly);
    EXPECT_FALSE(f.IsOpen()) << c.Name;
    EXPECT_EQ(dos->IOResult(), c.Code) << c.Name;
    EXPECT_EQ(dos->IOResult(), 0) << "IOResult clears on reading";
  }
  EXPECT_FALSE(dos->Rewrite("C:\\NODIR\\NEW.BIN", 1).IsOpen());
  EXPECT_EQ(dos->IOResult(), DosCode::PathNotFound);
  EXPECT_FALSE(dos->Rewrite("C:\\DATA", 1).IsOpen());
  EXPECT_EQ(dos->IOResult(), DosCode::AccessDenied);
  EXPECT_FALSE(dos->TextReset("C:\\DATA\\NONE.HEX").IsOpen());
  EXPECT_EQ(dos->IOResult(), DosCode::FileNotFound);
}

TEST_P(DosContract, ReadOnlyFilesAndHandlesRefuseWrites) {
  Drive->Put("RO.BIN", "keep");
  Drive->MakeReadOnly("RO.BIN");
  EXPECT_FALSE(dos->Rewrite("RO.BIN", 1).IsOpen());
  EXPECT_EQ(dos->IOResult(), DosCode::AccessDenied);
  EXPECT_FALSE(dos->Reset("RO.BIN", 1, DosOpenMode::ReadWrite).IsOpen());
  EXPECT_EQ(dos->IOResult(), DosCode::AccessDenied);
  // Erase returns its code and also leaves it in IOResult, so both are checked. Without the second
  // call the pending code would still be there for the next check of IOResult.
  EXPECT_EQ(dos->Erase("RO.BIN"), DosCode::AccessDenied);
  EXPECT_EQ(dos->IOResult(), DosCode::AccessDenied);
  uint8_t attr = 0;
  ASSERT_EQ(dos->GetFAttr("RO.BIN", attr), 0);
  EXPECT_TRUE(attr & DosAttr::ReadOnly);
  EXPECT_EQ(ReadAll("RO.BIN"), "keep");

  Drive->Put("RW.BIN", "data");
  // This file is writable, so the refusal below comes from the mode of the handle and not from an
  // attribute of the file.
  DosFile f = dos->Reset("RW.BIN", 1, DosOpenMode::ReadOnly);
  EXPECT_EQ(dos->BlockWrite(f, "X", 1), 0u);
  EXPECT_EQ(dos->IOResult(), DosCode::AccessDenied);
  dos->Close(f);
  EXPECT_EQ(Drive->Get("RW.BIN"), "data");
}

TEST_P(DosContract, ClosedHandlesGiveFileNotOpen) {
  Drive->Put("A.BIN", "abc");
  DosFile f = dos->Reset("A.BIN", 1, DosOpenMode::ReadOnly);
  // The copy is taken before Close, which changes only the handle passed to it. The copy still
  // holds the old value, so Dos itself has to know that the file behind it is closed.
  DosFile copy = f;
  dos->Close(f);
  EXPECT_EQ(dos->IOResult(), 0);
  dos->Close(f);
  EXPECT_EQ(dos->IOResult(), DosCode::FileNotOpen);
  char c;
  EXPECT_EQ(dos->BlockRead(copy, &c, 1), 0u);
  EXPECT_EQ(dos->IOResult(), DosCode::FileNotOpen);
  // A default handle and a made-up number must be refused in the same way as one that was closed,
  // without touching the buffer or another file.
  EXPECT_EQ(dos->BlockWrite(DosFile{}, &c, 1), 0u);
  EXPECT_EQ(dos->IOResult(), DosCode::FileNotOpen);
  dos->Seek(DosFile{99}, 0);
  EXPECT_EQ(dos->IOResult(), DosCode::FileNotOpen);
  std::string line;
  EXPECT_FALSE(dos->ReadLn(copy, line));
  EXPECT_EQ(dos->IOResult(), DosCode::FileNotOpen);
  // A text file is no record file and the other way round.
  DosFile text = dos->TextReset("A.BIN");
  EXPECT_EQ(dos->BlockRead(text, &c, 1), 0u);
  EXPECT_EQ(dos->IOResult(), DosCode::FileNotOpen);
  dos->Close(text);
  DosFile record = dos->Reset("A.BIN", 1, DosOpenMode::ReadOnly);
  EXPECT_FALSE(dos->ReadLn(record, line));
  EXPECT_EQ(dos->IOResult(), DosCode::FileNotOpen);
  // The view starts with text in it to show that NextLine empties it on failure too, so a caller
  // cannot mistake an old line for a new one.
  std::string_view view = "junk";
  EXPECT_FALSE(dos->NextLine(record, view));
  EXPECT_EQ(dos->IOResult(), DosCode::FileNotOpen);
  EXPECT_TRUE(view.empty());
  dos->Close(record);
}

// One text file per row, with the lines ReadLn must deliver.
struct TextCase {
  // What names the row in failure messages. Lines holds the text without line ends, and both ways
  // of reading, ReadLn and NextLine, must produce exactly this list.
  const char* What;
  std::string Contents;
  std::vector<std::string> Lines;
};

// The rows cover the kinds of line end, Ctrl-Z as the end of the text, the cut at 255 characters,
// and then the same rules at the edge of the 4096-byte buffer, where a reader has to carry its
// state from one fill to the next.
std::vector<TextCase> TextCases() {
  std::string longLine(300, 'L');
  // 40 lines of 100 bytes, then a CR at offset 4095 and its LF at 4096: the CR LF
  // pair straddles the 4096-byte buffer and must still be one line end.
  std::string straddle;
  for (int i = 0; i < 40; ++i) straddle += std::string(98, 'x') + "\r\n";
  straddle += std::string(95, 'y') + "\r\nZ";
  std::vector<std::string> straddleLines(40, std::string(98, 'x'));
  straddleLines.push_back(std::string(95, 'y'));
  straddleLines.push_back("Z");
  // The same 4000 bytes of lines, then a line whose end (or whose bytes) meet the end
  // of the first buffer.
  const std::string lines4000 = straddle.substr(0, 4000);
  const std::vector<std::string> x40(40, std::string(98, 'x'));
  // Takes the list by value, so x40 itself stays unchanged and can serve as the start of each
  // boundary row.
  auto plus = [](std::vector<std::string> lines, std::initializer_list<std::string> more) {
    lines.insert(lines.end(), more);
    return lines;
  };
  // The boundary rows count from offset 4000: 95 more characters put the next byte at 4095, the
  // last of the first buffer, and 96 fill the buffer exactly. In the row of empty lines, CR LF
  // ends "A", and then CR LF, LF and CR each end an empty line before "B".
  return {
      {"CR LF", "A1\r\nB2\r\n", {"A1", "B2"}},
      {"LF alone, no end on the last line", "A1\nB2", {"A1", "B2"}},
      {"CR alone", "A1\rB2\r", {"A1", "B2"}},
      {"empty lines", "A\r\n\r\n\n\rB", {"A", "", "", "", "B"}},
      {"LF CR is two line ends", "A\n\rB", {"A", "", "B"}},
      {"Ctrl-Z after a line end",
       "A\r\n\x1A"
       "B\r\n",
       {"A"}},
      {"Ctrl-Z inside a line",
       "AB\x1A"
       "CD\r\nEF",
       {"AB"}},
      {"Ctrl-Z first",
       "\x1A"
       "ABC",
       {}},
      {"empty file", "", {}},
      {"long line cut at 255, rest skipped",
       longLine + "\r\nNEXT",
       {std::string(255, 'L'), "NEXT"}},
      {"bytes kept as they are",
       std::string("\x00\x81\xFE\t", 4) + "\n",
       {std::string("\x00\x81\xFE\t", 4)}},
      {"CR LF across the buffer boundary", straddle, straddleLines},
      {"CR alone as the buffer's last byte", lines4000 + std::string(95, 'y') + "\rZ\r\n",
       plus(x40, {std::string(95, 'y'), "Z"})},
      {"LF as the buffer's last byte, Ctrl-Z behind it",
       lines4000 + std::string(95, 'y') + "\n\x1A" + "B\r\n", plus(x40, {std::string(95, 'y')})},
      {"Ctrl-Z as the buffer's last byte", lines4000 + std::string(95, 'y') + "\x1A" + "B\r\n",
       plus(x40, {std::string(95, 'y')})},
      {"line without an end up to the buffer's last byte", lines4000 + std::string(96, 'y'),
       plus(x40, {std::string(96, 'y')})},
      {"long line across the buffer boundary, cut at 255",
       lines4000 + std::string(300, 'L') + "\r\nN", plus(x40, {std::string(255, 'L'), "N"})},
      {"short line across the buffer boundary", lines4000 + std::string(150, 'S') + "\nN",
       plus(x40, {std::string(150, 'S'), "N"})},
  };
}

TEST_P(DosContract, TextLinesEndAtCrLfLfOrCrAndTheFileAtCtrlZ) {
  for (const TextCase& c : TextCases()) {
    SCOPED_TRACE(c.What);
    Drive->Put("T.HEX", c.Contents);
    DosFile f = dos->TextReset("T.HEX");
    ASSERT_TRUE(f.IsOpen());
    std::vector<std::string> lines;
    // TextEof must turn true right after the last line, also when a Ctrl-Z follows it. Otherwise
    // ReadLn would add an empty line: for "A", CR LF, Ctrl-Z the list must hold "A" alone.
    while (!dos->TextEof(f)) {
      std::string line;
      ASSERT_TRUE(dos->ReadLn(f, line));
      lines.push_back(line);
      // Stops a reader that does not reach the end. One line too many is let through, so that a
      // small overrun still shows in the comparison of the lists.
      ASSERT_LE(lines.size(), c.Lines.size() + 1) << "runs past the end";
    }
    EXPECT_EQ(lines, c.Lines);
    // Reading at the end gives an empty line and no error.
    std::string line = "junk";
    EXPECT_TRUE(dos->ReadLn(f, line));
    EXPECT_EQ(line, "");
    EXPECT_EQ(dos->IOResult(), 0);
    dos->Close(f);
    EXPECT_EQ(dos->IOResult(), 0);

    // NextLine delivers the same lines, and false at the end without an error.
    f = dos->TextReset("T.HEX");
    ASSERT_TRUE(f.IsOpen());
    lines.clear();
    std::string_view view;
    // NextLine needs no TextEof, as its result tells a line from the end. ReadLn returns true even
    // at the end, so its result cannot serve as the loop's condition.
    while (dos->NextLine(f, view)) {
      EXPECT_EQ(dos->IOResult(), 0);
      // Each line is copied into a string of its own at once, because a view owns no bytes and the
      // next call may reuse those it points to.
      lines.emplace_back(view);
      ASSERT_LE(lines.size(), c.Lines.size() + 1) << "runs past the end";
    }
    EXPECT_EQ(dos->IOResult(), 0);
    EXPECT_EQ(lines, c.Lines);
    EXPECT_TRUE(view.empty());
    EXPECT_FALSE(dos->NextLine(f, view));
    EXPECT_EQ(dos->IOResult(), 0);
    dos->Close(f);
    EXPECT_EQ(dos->IOResult(), 0);
  }
}

TEST_P(DosContract, FindFirstMatchesMasksAndAttributesInNameOrder) {
  // The files are made out of order, B before A, so that the sorted results below cannot come from
  // the order of creation. E.HEX is empty and must be found like the others.
  Drive->Put("B.HEX", "bb");
  Drive->Put("A.HEX", "a");
  Drive->Put("E.HEX", "");
  Drive->Put("C.BIN", "ccc");
  Drive->Put("NOEXT", "n");
  Drive->MakeDir("SUB");
  Drive->Put("SUB\\S.HEX", "s");
  // With attribute 0 only files are found, and AnyFile adds directories to them. The entries "."
  // and ".." appear in SUB but not in the root, and only when directories are asked for.
  struct Case {
    const char* Mask;
    uint8_t Attr;
    std::vector<std::string> Names;
  } cases[] = {
      {"*.HEX", 0, {"A.HEX", "B.HEX", "E.HEX"}},
      {"c:\\*.hex", 0, {"A.HEX", "B.HEX", "E.HEX"}},  // case does not matter
      {"?.BIN", 0, {"C.BIN"}},
      {"*.*", 0, {"A.HEX", "B.HEX", "C.BIN", "E.HEX", "NOEXT"}},
      {"*.*", DosAttr::AnyFile, {"A.HEX", "B.HEX", "C.BIN", "E.HEX", "NOEXT", "SUB"}},
      {"*", DosAttr::AnyFile, {"NOEXT", "SUB"}},  // no dot: only names without extension
      {"A.HEX", DosAttr::AnyFile, {"A.HEX"}},
      {"SUB", DosAttr::AnyFile, {"SUB"}},
      {"SUB", 0, {}},  // a directory only when asked for
      {"SUB\\*.*", DosAttr::AnyFile, {".", "..", "S.HEX"}},
      {"SUB\\*.*", 0, {"S.HEX"}},
      {"*.COM", DosAttr::AnyFile, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.Mask, c.Attr), c.Names) << c.Mask << " attr " << int(c.Attr);
  }
  SearchRec s;
  // A search without a match ends with NoMoreFiles, which DosError repeats and a further FindNext
  // gives again. A missing directory or drive has its own code, so a caller can tell it from an
  // empty result.
  EXPECT_EQ(dos->FindFirst("*.COM", 0, s), DosCode::NoMoreFiles);
  EXPECT_EQ(dos->DosError(), DosCode::NoMoreFiles);
  EXPECT_EQ(dos->FindNext(s), DosCode::NoMoreFiles);
  EXPECT_EQ(dos->FindFirst("C:\\NODIR\\*.*", DosAttr::AnyFile, s), DosCode::PathNotFound);
  EXPECT_EQ(dos->FindFirst("D:\\*.*", DosAttr::AnyFile, s), DosCode::InvalidDrive);

  ASSERT_EQ(dos->FindFirst("*.*", DosAttr::AnyFile, s), 0);
  EXPECT_EQ(s.Name, "A.HEX");
  EXPECT_EQ(s.Size, 1u);
  EXPECT_EQ(s.Attr & DosAttr::Directory, 0);
  // In a packed DOS time the month is in bits 21 to 24 and the day in bits 16 to 20. Both count
  // from 1, so a zero in either means that no date was filled in.
  EXPECT_GE((s.Time >> 21) & 0x0F, 1u) << "a real month";
  EXPECT_GE((s.Time >> 16) & 0x1F, 1u) << "a real day";
  SearchRec copy = s;  // a copy goes on on its own
  ASSERT_EQ(dos->FindNext(s), 0);
  EXPECT_EQ(s.Name, "B.HEX");
  EXPECT_EQ(s.Size, 2u);
  ASSERT_EQ(dos->FindNext(copy), 0);
  EXPECT_EQ(copy.Name, "B.HEX");
  while (dos->FindNext(s) == 0) {
    EXPECT_EQ(s.Attr & DosAttr::Directory, s.Name == "SUB" ? DosAttr::Directory : 0) << s.Name;
  }
  EXPECT_EQ(dos->DosError(), DosCode::NoMoreFiles);
}

TEST_P(DosContract, GetFAttrTellsFilesFromDirectories) {
  Drive->Put("DATA\\A.HEX", "a");
  uint8_t attr = 0;
  EXPECT_EQ(dos->GetFAttr("DATA\\A.HEX", attr), 0);
  // Only these two bits are compared, which leaves a backend free to set others, such as the
  // archive bit, on a plain file.
  EXPECT_EQ(attr & (DosAttr::Directory | DosAttr::ReadOnly), 0);
  EXPECT_EQ(dos->GetFAttr("C:\\DATA", attr), 0);
  EXPECT_EQ(attr & DosAttr::Directory, DosAttr::Directory);
  EXPECT_EQ(dos->DosError(), 0);
  EXPECT_EQ(dos->GetFAttr("DATA\\B.HEX", attr), DosCode::FileNotFound);
  EXPECT_EQ(dos->DosError(), DosCode::FileNotFound);
  EXPECT_EQ(dos->GetFAttr("NODIR\\A.HEX", attr), DosCode::PathNotFound);
  EXPECT_EQ(dos->GetFAttr("D:\\A.HEX", attr), DosCode::InvalidDrive);
}

TEST_P(DosContract, EraseRemovesFilesOnly) {
  Drive->Put("DATA\\A.HEX", "a");
  EXPECT_EQ(dos->Erase("C:\\DATA\\A.HEX"), 0);
  EXPECT_EQ(dos->IOResult(), 0);
  // Get gives nullopt for a file that does not exist and an empty string for one without contents,
  // so this proves that the name is gone and the file was not just emptied.
  EXPECT_EQ(Drive->Get("DATA\\A.HEX"), std::nullopt);
  EXPECT_EQ(dos->Erase("C:\\DATA\\A.HEX"), DosCode::FileNotFound);
  EXPECT_EQ(dos->IOResult(), DosCode::FileNotFound);
  EXPECT_EQ(dos->Erase("C:\\NODIR\\A.HEX"), DosCode::PathNotFound);
  EXPECT_EQ(dos->Erase("C:\\DATA"), DosCode::AccessDenied);
  EXPECT_EQ(dos->Erase("D:\\A.HEX"), DosCode::InvalidDrive);
}

TEST_P(DosContract, ErasingAnOpenFileLeavesItsHandleReadable) {
  Drive->Put("A.BIN", "abcd");
  DosFile f = dos->Reset("A.BIN", 1, DosOpenMode::ReadOnly);
  // The name disappears at once, but the contents must stay until the last handle is closed. The
  // read after it gets all four bytes although the file can no longer be found.
  EXPECT_EQ(dos->Erase("A.BIN"), 0);
  EXPECT_EQ(Drive->Get("A.BIN"), std::nullopt);
  char buffer[4];
  EXPECT_EQ(dos->BlockRead(f, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  dos->Close(f);
  EXPECT_EQ(dos->IOResult(), 0);
}

TEST_P(DosContract, RenameMovesWithinTheDriveOnly) {
  Drive->Put("DATA\\A.HEX", "payload");
  Drive->Put("DATA\\TAKEN.HEX", "other");
  Drive->MakeDir("OUT");
  EXPECT_EQ(dos->Rename("C:\\DATA\\A.HEX", "C:\\OUT\\B.HEX"), 0);
  EXPECT_EQ(dos->IOResult(), 0);
  EXPECT_EQ(Drive->Get("OUT\\B.HEX"), "payload");
  EXPECT_EQ(Drive->Get("DATA\\A.HEX"), std::nullopt);
  // The new name is given in lower case and found again as C.HEX, so names are stored in capitals
  // whichever way they are typed.
  EXPECT_EQ(dos->Rename("C:\\OUT\\B.HEX", "c:\\out\\c.hex"), 0);
  EXPECT_EQ(Drive->Get("OUT\\C.HEX"), "payload");

  // Rename does not overwrite: an existing target gives AccessDenied, unlike Replace further down.
  // Another drive gives NotSameDevice, also when its path has no backslash, as in "d:x.hex".
  struct Case {
    const char* From;
    const char* To;
    uint16_t Code;
  } cases[] = {
      {"C:\\OUT\\C.HEX", "C:\\DATA\\TAKEN.HEX", DosCode::AccessDenied},  // target exists
      {"C:\\OUT\\NONE.HEX", "C:\\OUT\\X.HEX", DosCode::FileNotFound},
      {"C:\\NODIR\\C.HEX", "C:\\OUT\\X.HEX", DosCode::PathNotFound},
      {"C:\\OUT\\C.HEX", "C:\\NODIR\\X.HEX", DosCode::PathNotFound},
      {"C:\\OUT\\C.HEX", "A:\\X.HEX", DosCode::NotSameDevice},
      {"C:\\OUT\\C.HEX", "d:x.hex", DosCode::NotSameDevice},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos->Rename(c.From, c.To), c.Code) << c.From << " -> " << c.To;
    EXPECT_EQ(dos->IOResult(), c.Code);
  }
  // Seen after the whole table, this shows that none of the refused renames moved the source or
  // changed the target that was in its way.
  EXPECT_EQ(Drive->Get("OUT\\C.HEX"), "payload");
  EXPECT_EQ(Drive->Get("DATA\\TAKEN.HEX"), "other");
}

TEST_P(DosContract, RenameOfADirectoryStaysInItsParent) {
  Drive->Put("OLD\\F.BIN", "f");
  Drive->MakeDir("ELSE");
  // ELSE exists, so the refusal is about moving the directory to another parent and not about a
  // missing path.
  EXPECT_EQ(dos->Rename("OLD", "ELSE\\OLD"), DosCode::AccessDenied);
  EXPECT_EQ(dos->Rename("OLD", "NEW"), 0);
  EXPECT_EQ(Drive->Get("NEW\\F.BIN"), "f");
  // The directory must be the current one for the last check, which expects a code of its own,
  // CurrentDirectory, for renaming it.
  ASSERT_EQ(dos->ChDir("NEW"), 0);
  EXPECT_EQ(dos->Rename("C:\\NEW", "C:\\NEWER"), DosCode::CurrentDirectory);
}

TEST_P(DosContract, CurrentDirectoryAndParentOfTheRoot) {
  Drive->Put("DATA\\A.HEX", "in data");
  Drive->Put("A.HEX", "in root");
  EXPECT_EQ(dos->GetDir(0), "C:\\");
  EXPECT_EQ(dos->ChDir("data"), 0);
  EXPECT_EQ(dos->GetDir(0), "C:\\DATA");
  // Drive numbers count from 1 for A, so 3 is C, and 0 stands for the current drive. Number 4 is
  // D, which is not there, and gives an empty string.
  EXPECT_EQ(dos->GetDir(3), "C:\\DATA");
  EXPECT_EQ(dos->GetDir(4), "");
  // Both directories hold an A.HEX with different contents, so the text that comes back tells
  // which one a relative name led to.
  EXPECT_EQ(ReadAll("A.HEX"), "in data");
  EXPECT_EQ(ReadAll("..\\A.HEX"), "in root");
  EXPECT_EQ(dos->FExpand("test.hex"), "C:\\DATA\\TEST.HEX");
  EXPECT_EQ(dos->ChDir("C:\\NODIR"), DosCode::PathNotFound);
  EXPECT_EQ(dos->IOResult(), DosCode::PathNotFound);
  EXPECT_EQ(dos->ChDir("A.HEX"), DosCode::PathNotFound);  // a file is no directory
  // The two failed calls before this must leave the current directory as it was.
  EXPECT_EQ(dos->GetDir(0), "C:\\DATA");
  EXPECT_EQ(dos->ChDir(".."), 0);
  EXPECT_EQ(dos->ChDir(".."), 0);  // ".." at the root stays at the root
  EXPECT_EQ(dos->GetDir(0), "C:\\");
  // The first two ".." stay at the root, DATA is entered and left again, and the last ".." stays
  // at the root once more, which leads to C:\A.HEX.
  EXPECT_EQ(ReadAll("C:\\..\\..\\DATA\\..\\..\\A.HEX"), "in root");
  EXPECT_EQ(ReadAll("c:/data/a.hex"), "in data");  // "/" separates like "\"
}

TEST_P(DosContract, LongNamesAreCutTo83AsDosCutsThem) {
  Drive->Put("ABCDEFGH.HEX", "cut");
  // The name is cut to eight characters and the extension to three, so ABCDEFGHIJKL.HEXADECIMAL
  // opens ABCDEFGH.HEX. Rewrite cuts in the same way, and the file it makes is listed under the
  // short name.
  EXPECT_EQ(ReadAll("C:\\ABCDEFGHIJKL.HEXADECIMAL"), "cut");
  DosFile f = dos->Rewrite("LONGERNAME.BINARY", 1);
  ASSERT_TRUE(f.IsOpen());
  dos->Close(f);
  EXPECT_EQ(Find("LONGER*.*", 0), std::vector<std::string>{"LONGERNA.BIN"});
}

TEST_P(DosContract, FreeSpaceOfDriveCOnly) {
  // Drives 0 and 3 both mean C here. Drives A and D do not exist and give -1, which a caller can
  // tell from a full disk with 0 bytes free.
  EXPECT_GT(dos->DiskFree(0), 0);
  EXPECT_GT(dos->DiskFree(3), 0);
  EXPECT_EQ(dos->DiskFree(1), -1);
  EXPECT_EQ(dos->DiskFree(4), -1);
  EXPECT_GT(dos->MemAvail(), 0);
}

TEST_P(DosContract, AnExclusiveOpenHoldsTheFileUntilItIsClosed) {
  Drive->Put("SWAP.$$$", "stale contents");
  // A file nobody holds is taken over; with `create` it is truncated.
  DosFile first = dos->OpenExclusive("SWAP.$$$", 4, true);
  ASSERT_TRUE(first.IsOpen());
  EXPECT_EQ(dos->IOResult(), 0);
  EXPECT_EQ(Drive->Get("SWAP.$$$"), "");
  EXPECT_EQ(dos->BlockWrite(first, "mine", 1), 1u);
  // A second holder is refused, with and without `create`, and the file stays as it is.
  for (bool create : {true, false}) {
    // The lower-case spelling shows that the hold belongs to the file and not to the text of its
    // name. With create set, the refusal must come before the truncation, or the first holder
    // would lose its data; the check for "mine" below would notice.
    DosFile second = dos->OpenExclusive("swap.$$$", 4, create);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(dos->IOResult(), DosCode::SharingViolation);
  }
  dos->Commit(first);  // small records may be held back until then
  EXPECT_EQ(Drive->Get("SWAP.$$$"), "mine");
  // Plain opens are not refused.
  DosFile reader = dos->Reset("SWAP.$$$", 4, DosOpenMode::ReadOnly);
  EXPECT_EQ(dos->IOResult(), 0);
  dos->Close(reader);
  // The hold survives a rename; closing ends it.
  EXPECT_EQ(dos->Replace("SWAP.$$$", "MOVED.$$$"), 0);
  EXPECT_FALSE(dos->OpenExclusive("MOVED.$$$", 4, false).IsOpen());
  EXPECT_EQ(dos->IOResult(), DosCode::SharingViolation);
  dos->Close(first);
  DosFile again = dos->OpenExclusive("MOVED.$$$", 4, false);
  EXPECT_EQ(dos->IOResult(), 0);
  char back[4];
  EXPECT_EQ(dos->BlockRead(again, back, 1), 1u);
  EXPECT_EQ(std::string(back, 4), "mine");
  dos->Close(again);
  // A missing file is made without `create` only as Reset would: not at all.
  EXPECT_FALSE(dos->OpenExclusive("NONE.BIN", 1, false).IsOpen());
  EXPECT_EQ(dos->IOResult(), DosCode::FileNotFound);
  Drive->Put("RO.BIN", "r");
  Drive->MakeReadOnly("RO.BIN");
  // Asking for create must not get past the read-only attribute, and the refused open must not
  // have emptied the file first.
  EXPECT_FALSE(dos->OpenExclusive("RO.BIN", 1, true).IsOpen());
  EXPECT_EQ(dos->IOResult(), DosCode::AccessDenied);
  EXPECT_EQ(Drive->Get("RO.BIN"), "r");
}

TEST_P(DosContract, ReplacePutsAFileInTheTargetsPlace) {
  Drive->Put("DATA\\OLD.BIN", "old contents");
  DosFile f = dos->OpenExclusive("C:\\DATA\\NEW.$$N", 1, true);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(dos->BlockWrite(f, "new", 3), 3u);
  // Commit comes before Replace so that the new bytes are in the file by the time it takes over
  // the old name. Records still held back would otherwise leave OLD.BIN incomplete for a while.
  dos->Commit(f);
  EXPECT_EQ(dos->IOResult(), 0);
  EXPECT_EQ(dos->Replace("C:\\DATA\\NEW.$$N", "C:\\DATA\\OLD.BIN"), 0);
  EXPECT_EQ(dos->IOResult(), 0);
  EXPECT_EQ(Drive->Get("DATA\\OLD.BIN"), "new");
  EXPECT_EQ(Drive->Get("DATA\\NEW.$$N"), std::nullopt);
  // The handle goes on writing into the file under its new name.
  EXPECT_EQ(dos->BlockWrite(f, "!", 1), 1u);
  dos->Close(f);
  EXPECT_EQ(dos->IOResult(), 0);
  EXPECT_EQ(Drive->Get("DATA\\OLD.BIN"), "new!");
  // A missing target is made.
  Drive->Put("DATA\\A.$$N", "a");
  EXPECT_EQ(dos->Replace("C:\\DATA\\A.$$N", "C:\\DATA\\FRESH.BIN"), 0);
  EXPECT_EQ(Drive->Get("DATA\\FRESH.BIN"), "a");

  Drive->Put("DATA\\B.$$N", "b");
  Drive->Put("DATA\\RO.BIN", "ro");
  Drive->MakeReadOnly("DATA\\RO.BIN");
  Drive->MakeDir("DATA\\SUB");
  // A directory is refused on either side, and so is a read-only target. The drives differ in
  // their codes: a target on D gives NotSameDevice, while a source on D, which does not exist,
  // gives InvalidDrive.
  struct Case {
    const char* From;
    const char* To;
    uint16_t Code;
  } cases[] = {
      {"C:\\DATA\\B.$$N", "C:\\DATA\\RO.BIN", DosCode::AccessDenied},
      {"C:\\DATA\\B.$$N", "C:\\DATA\\SUB", DosCode::AccessDenied},
      {"C:\\DATA\\SUB", "C:\\DATA\\X.BIN", DosCode::AccessDenied},
      {"C:\\DATA\\NONE.$$N", "C:\\DATA\\X.BIN", DosCode::FileNotFound},
      {"C:\\NODIR\\B.$$N", "C:\\DATA\\X.BIN", DosCode::PathNotFound},
      {"C:\\DATA\\B.$$N", "C:\\NODIR\\X.BIN", DosCode::PathNotFound},
      {"C:\\DATA\\B.$$N", "D:\\X.BIN", DosCode::NotSameDevice},
      {"D:\\B.$$N", "C:\\DATA\\X.BIN", DosCode::InvalidDrive},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos->Replace(c.From, c.To), c.Code) << c.From << " -> " << c.To;
    EXPECT_EQ(dos->IOResult(), c.Code);
  }
  EXPECT_EQ(Drive->Get("DATA\\B.$$N"), "b");
  EXPECT_EQ(Drive->Get("DATA\\RO.BIN"), "ro");
}

TEST_P(DosContract, TruncateCutsAtTheCurrentRecord) {
  DosFile f = dos->Rewrite("T.BIN", 4);
  EXPECT_EQ(dos->BlockWrite(f, "aaaabbbbcccc", 3), 3u);
  // Record 1 starts at byte 4, so Truncate keeps only "aaaa". The position stays at the cut, and
  // the next write goes there without another Seek, giving "aaaadddd".
  dos->Seek(f, 1);
  dos->Truncate(f);
  EXPECT_EQ(dos->IOResult(), 0);
  EXPECT_EQ(dos->FileSize(f), 1u);
  EXPECT_EQ(dos->BlockWrite(f, "dddd", 1), 1u);
  dos->Close(f);
  EXPECT_EQ(Drive->Get("T.BIN"), "aaaadddd");
  DosFile r = dos->Reset("T.BIN", 4, DosOpenMode::ReadOnly);
  dos->Truncate(r);
  EXPECT_EQ(dos->IOResult(), DosCode::AccessDenied);
  dos->Close(r);
  // The same handle was refused with AccessDenied while it was open. Once closed, it gives
  // FileNotOpen instead, and Commit answers in the same way.
  dos->Truncate(r);
  EXPECT_EQ(dos->IOResult(), DosCode::FileNotOpen);
  dos->Commit(r);
  EXPECT_EQ(dos->IOResult(), DosCode::FileNotOpen);
  EXPECT_EQ(Drive->Get("T.BIN"), "aaaadddd");
}

// Runs each test once per row. A further backend needs only a row of its own, with a Name that is
// unique and made of letters, digits or underscores, because GoogleTest builds the test names from
// it.
INSTANTIATE_TEST_SUITE_P(
    Backends, DosContract,
    ::testing::Values(
        Backend{"Memory", [] { return std::unique_ptr<TestDrive>(new MemoryTestDrive); }},
        Backend{"Posix", [] { return std::unique_ptr<TestDrive>(new PosixTestDrive); }}),
    [](const ::testing::TestParamInfo<Backend>& p) { return std::string(p.param.Name); });

}  // namespace
}  // namespace viradav
