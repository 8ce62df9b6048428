#include "files/screen/file_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/browse_program.h"

namespace viradav {
namespace {

using testing::BrowseProgram;
using testing::CellAttr;
using testing::CellChar;
using testing::RowText;
using testing::Snapshot;
namespace Scan = testing::Scan;

constexpr uint8_t TextAttr = 0x1E;       // menu text, yellow on blue
constexpr uint8_t HighlightAttr = 0x4F;  // white on red
constexpr uint8_t HotAttr = 0x1F;        // white on blue
constexpr uint8_t FrameAttr = 0x17;      // grey on blue

const std::string FileHeader =
    "   Datei-Name   Gr\x94\xE1"
    "e     Datum     Zeit";
const uint32_t Stamp = PackDosTime(1994, 3, 7, 9, 5, 0);

// File mode with a short title: columns 18 to 59, header on row 5, lines from row 6.
constexpr int FileLeft = 18;
constexpr int FileWidth = 42;

// "F001.HEX" .. "F999.HEX"
std::string Numbered(int i) {
  const std::string digits = std::to_string(i);
  return "F" + std::string(3 - std::min<size_t>(3, digits.size()), '0') + digits + ".HEX";
}

struct FileListTest : BrowseProgram {
  FileList& browser() { return app->FileBrowser; }

  // What the list showed when a key was read: the number of the file on the first
  // line, the number of the highlighted one, and the scroll marks.
  struct View {
    int First = 0;
    int Selected = 0;
    int Highlighted = 0;  // how many lines carried the highlight
    std::string Marks;
  };
  std::vector<View> views;

  void WatchNumberedList(int rows) {
    onKey = [this, rows] {
      View v;
      v.First = std::stoi(RowText(screen, 6, FileLeft + 1, 4).substr(1));
      for (int row = 6; row < 6 + rows; ++row) {
        if (CellAttr(screen, FileLeft + 1, row) != HighlightAttr) continue;
        ++v.Highlighted;
        v.Selected = std::stoi(RowText(screen, row, FileLeft + 1, 4).substr(1));
      }
      v.Marks = RowText(screen, 6 + rows, FileLeft + FileWidth - 5, 4);
      views.push_back(v);
    };
  }

  // Files F001.HEX .. F<count>.HEX in C:\DATA, added in a scrambled order.
  void AddNumbered(int count, const std::string& dir = "C:\\DATA\\") {
    for (int k = 0; k < count; ++k) {
      const int i = (k * 7) % count + 1;  // 7 is prime to every count used here
      dos.AddFile(dir + Numbered(i), "data");
    }
  }
};

TEST(FileListText, PaddedNamesAndLines) {
  struct Case {
    const char* Name;
    const char* Padded;
  } cases[] = {
      {"TEST.BIN", "TEST    .BIN"},
      {"README", "README      "},  // no extension: four blanks
      {"A.B", "A       .B  "},
      {"ABCDEFGH.HEX", "ABCDEFGH.HEX"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PaddedFileName(c.Name), c.Padded) << c.Name;
    EXPECT_EQ(UnpaddedFileName(c.Padded), c.Name) << c.Padded;
  }

  DosDirEntry e;
  e.Name = "TEST    .BIN";
  e.Size = 3;
  e.Time = Stamp;
  EXPECT_EQ(FileLineText(e), " TEST    .BIN       3  07.03.94  09:05:00 ");
  e.Size = 1234567;  // seven digits widen the line to 43
  EXPECT_EQ(FileLineText(e), " TEST    .BIN  1234567  07.03.94  09:05:00 ");
  e.Time = PackDosTime(2003, 12, 31, 23, 59, 58);
  EXPECT_EQ(FileLineText(e).substr(24), "31.12.03  23:59:58 ");
}

TEST_F(FileListTest, SortsByPaddedNameAndLeavesOutEmptiesAndDirectories) {
  dos.SetNow(Stamp);
  for (const char* name : {"B.BIN", "README", "A.HEX", "AB.BIN", "A.BIN", "A"}) {
    dos.AddFile(std::string("C:\\DATA\\") + name, "abc");
  }
  dos.AddFile("C:\\DATA\\EMPTY.BIN", "");
  dos.AddDir("C:\\DATA\\SUB");
  ASSERT_EQ(dos.ChDir("C:\\DATA"), 0);
  const std::string before = Snapshot(screen);

  std::vector<std::string> rows;
  std::vector<uint8_t> attrs;
  onKey = [&] {
    if (!rows.empty()) return;
    for (int row = 4; row <= 12; ++row) rows.push_back(RowText(screen, row, FileLeft, FileWidth));
    for (int col = FileLeft; col < FileLeft + FileWidth; ++col)
      attrs.push_back(CellAttr(screen, col, 6));
    attrs.push_back(CellAttr(screen, FileLeft, 4));  // title
    attrs.push_back(CellAttr(screen, FileLeft, 5));  // header
    attrs.push_back(CellAttr(screen, FileLeft, 7));  // a line not selected
  };
  Keys({Scan::Down, Scan::Down});
  keyboard.Type("\r");
  DosDirEntry chosen;
  ASSERT_TRUE(browser().ChooseFile("  ", chosen));  // an empty mask lists *.*

  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0].substr(0, 10), " C:\\DATA\\ ");
  EXPECT_EQ(rows[1].substr(0, 40), FileHeader);
  EXPECT_EQ(rows[2],
            " A           "
            "       3  07.03.94  09:05:00 ");
  const char* order[] = {"A       .BIN", "A       .HEX", "AB      .BIN", "B       .BIN",
                         "README      "};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rows[3 + i].substr(1, 12), order[i]) << "line " << i + 2;
  EXPECT_EQ(static_cast<uint8_t>(rows[8][0]), 0xC4) << "six lines, then the bottom frame";
  for (int i = 0; i < FileWidth; ++i) EXPECT_EQ(attrs[i], HighlightAttr) << "column " << i;
  EXPECT_EQ(attrs[FileWidth], FrameAttr);
  EXPECT_EQ(attrs[FileWidth + 1], HotAttr);
  EXPECT_EQ(attrs[FileWidth + 2], TextAttr);

  EXPECT_EQ(chosen.Name, "A       .HEX");
  EXPECT_EQ(chosen.Size, 3u);
  EXPECT_EQ(chosen.Time, Stamp);
  EXPECT_FALSE(run().AbortFlag);
  EXPECT_EQ(Snapshot(screen), before);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FileListTest, EscChoosesNothingAndRestoresTheScreen) {
  AddNumbered(3);
  const std::string before = Snapshot(screen);
  keyboard.Type("\x1B");
  DosDirEntry chosen;
  chosen.Name = "UNCHANGED";
  EXPECT_FALSE(browser().ChooseFile("C:\\DATA\\*.HEX", chosen));
  EXPECT_FALSE(run().AbortFlag);
  EXPECT_EQ(chosen.Name, "UNCHANGED");
  EXPECT_EQ(Snapshot(screen), before);
  EXPECT_TRUE(speaker.Tones.empty());
}

TEST_F(FileListTest, OtherKeysAreIgnoredWithoutABeep) {
  AddNumbered(3);
  keyboard.Type("x ");
  keyboard.PressExt(0x3B);  // F1
  keyboard.Type("\r");
  DosDirEntry chosen;
  ASSERT_TRUE(browser().ChooseFile("C:\\DATA\\*.HEX", chosen));
  EXPECT_EQ(chosen.Name, "F001    .HEX");
  EXPECT_TRUE(speaker.Tones.empty());
}

// Paging and scrolling over numbered files: each step is a key and what the list
// shows afterwards (number of the first visible file, number of the selected one).
struct Step {
  uint8_t Scan;
  int First;
  int Selected;
};
struct PagingCase {
  const char* Name;
  int Count;
  std::vector<Step> Steps;
};

TEST_F(FileListTest, PagesAndScrollsAsTheKeysSay) {
  const PagingCase cases[] = {
      {"twenty files",
       20,
       {{Scan::End, 6, 20},   // files 6 to 20 shown, the 20th selected
        {Scan::PgUp, 1, 1},   // back to 1 to 15, the first selected
        {Scan::Up, 1, 1},     // Up on the first does nothing
        {Scan::PgDn, 6, 20},  // the last page ends with the last file
        {Scan::Down, 6, 20},  // Down on the last does nothing
        {Scan::Up, 6, 19},
        {Scan::Home, 1, 1},
        {Scan::Down, 1, 2},
        {Scan::PgUp, 1, 1}}},
      {"forty files",
       40,
       {{Scan::PgDn, 16, 16},  // a whole page on
        {Scan::PgDn, 26, 40},  // not a whole page left: to the end
        {Scan::PgUp, 11, 25},  // a whole page back
        {Scan::PgUp, 1, 1},    // less than a page before the first: to the top
        {Scan::End, 26, 40},
        {Scan::Home, 1, 1}}},
      {"three hundred files",
       300,  // far beyond a signed 8-bit count
       {{Scan::End, 286, 300},
        {Scan::Up, 286, 299},
        {Scan::PgUp, 271, 284},
        {Scan::PgDn, 286, 299},
        {Scan::Home, 1, 1},
        {Scan::PgDn, 16, 16}}},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string dir = "C:\\P" + std::to_string(c.Count) + "\\";
    AddNumbered(c.Count, dir);
    views.clear();
    WatchNumberedList(15);
    for (const Step& s : c.Steps) Key(s.Scan);
    keyboard.Type("\r");
    DosDirEntry chosen;
    ASSERT_TRUE(browser().ChooseFile(dir + "*.HEX", chosen));
    ASSERT_EQ(views.size(), c.Steps.size() + 1);
    for (size_t i = 0; i < views.size(); ++i) {
      const int first = i == 0 ? 1 : c.Steps[i - 1].First;
      const int selected = i == 0 ? 1 : c.Steps[i - 1].Selected;
      SCOPED_TRACE("after " + std::to_string(i) + " keys");
      EXPECT_EQ(views[i].First, first);
      EXPECT_EQ(views[i].Selected, selected);
      EXPECT_EQ(views[i].Highlighted, 1);
      std::string marks = " ";
      marks += first > 1 ? '\x18' : ' ';
      marks += first + 14 < c.Count ? '\x19' : ' ';
      marks += ' ';
      EXPECT_EQ(views[i].Marks, marks);
    }
    EXPECT_EQ(chosen.Name, PaddedFileName(Numbered(c.Steps.back().Selected)));
  }
}

TEST_F(FileListTest, ScrollsOneLineAtTheWindowEdges) {
  AddNumbered(20);
  WatchNumberedList(15);
  for (int i = 0; i < 15; ++i) Key(Scan::Down);  // the 16th file scrolls into view
  for (int i = 0; i < 14; ++i) Key(Scan::Up);    // up to the first visible: no scroll
  Key(Scan::Up);                                 // above it: one line back
  keyboard.Type("\r");
  DosDirEntry chosen;
  ASSERT_TRUE(browser().ChooseFile("C:\\DATA\\*.HEX", chosen));
  ASSERT_EQ(views.size(), 31u);
  EXPECT_EQ(views[14].First, 1);
  EXPECT_EQ(views[14].Selected, 15);
  EXPECT_EQ(views[15].First, 2);
  EXPECT_EQ(views[15].Selected, 16);
  EXPECT_EQ(views[15].Marks, " \x18\x19 ");
  EXPECT_EQ(views[16].First, 2);
  EXPECT_EQ(views[16].Selected, 15);
  EXPECT_EQ(views[29].First, 2);
  EXPECT_EQ(views[29].Selected, 2);
  EXPECT_EQ(views[30].First, 1);
  EXPECT_EQ(views[30].Selected, 1);
  EXPECT_EQ(chosen.Name, "F001    .HEX");
}

TEST_F(FileListTest, ScrolledLinesMatchAFreshDraw) {
  AddNumbered(20);
  std::vector<std::string> pages;
  onKey = [&] {
    std::string page;
    for (int row = 6; row <= 20; ++row) page += RowText(screen, row, FileLeft, FileWidth);
    pages.push_back(page);
  };
  for (int i = 0; i < 19; ++i) Key(Scan::Down);  // scrolled line by line to the end
  Key(Scan::Home);
  Key(Scan::End);  // drawn anew
  keyboard.Type("\x1B");
  DosDirEntry chosen;
  EXPECT_FALSE(browser().ChooseFile("C:\\DATA\\*.HEX", chosen));
  ASSERT_EQ(pages.size(), 22u);
  EXPECT_EQ(pages[19], pages[21]);
}

TEST_F(FileListTest, MemoryLimitKeepsTheFirstFilesInSortOrder) {
  for (int i = 20; i >= 1; --i) dos.AddFile("C:\\DATA\\" + Numbered(i), "x");
  dos.SetMemAvail(16384 + 111 * 12);
  EXPECT_EQ(app->Lists.EntryLimit(), 12u);
  WatchNumberedList(12);
  Key(Scan::End);
  keyboard.Type("\r");
  DosDirEntry chosen;
  ASSERT_TRUE(browser().ChooseFile("C:\\DATA\\*.HEX", chosen));
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[1].First, 1);
  EXPECT_EQ(views[1].Selected, 12);
  EXPECT_EQ(views[1].Marks, "\xC4\xC4\xC4\xC4") << "no marks when everything fits";
  EXPECT_EQ(chosen.Name, "F012    .HEX");
}

TEST_F(FileListTest, ErrorsEndTheBrowserWithAbortFlag) {
  struct Case {
    const char* Mask;
    int32_t MemAvail;
    const char* Box;
  } cases[] = {
      {"C:\\DATA\\*.XYZ", DosMemory::DefaultMemAvail, " Kein File: C:\\DATA\\*.XYZ. "},
      {"C:\\NODIR\\*.HEX", DosMemory::DefaultMemAvail, " Ung\x81ltiger Path: C:\\NODIR\\. "},
      {"D:\\*.HEX", DosMemory::DefaultMemAvail, " Ung\x81ltiger Path: D:\\. "},
      {"C:\\DATA\\*.HEX", 16384 + 111 * 10 - 1, " Fehler mit VIRADAV.$$$. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Mask);
    AddNumbered(3);
    dos.SetMemAvail(c.MemAvail);
    boxes.clear();
    const std::string before = Snapshot(screen);
    keyboard.Type("\x1B");
    DosDirEntry chosen;
    EXPECT_FALSE(browser().ChooseFile(c.Mask, chosen));
    EXPECT_TRUE(run().AbortFlag);
    EXPECT_TRUE(SawBox(c.Box)) << Boxes();
    EXPECT_EQ(Snapshot(screen), before);
  }
}

TEST_F(FileListTest, OnlyEmptyFilesAndDirectoriesGiveNoChoice) {
  dos.AddFile("C:\\DATA\\EMPTY.BIN", "");
  dos.AddDir("C:\\DATA\\SUB.BIN");
  const std::string before = Snapshot(screen);
  DosDirEntry chosen;
  chosen.Name = "UNCHANGED";
  EXPECT_FALSE(browser().ChooseFile("C:\\DATA\\*.BIN", chosen));
  EXPECT_FALSE(run().AbortFlag);     // not an error: the list was just empty
  EXPECT_EQ(keyboard.KeysRead, 0u);  // the empty window closed at once
  EXPECT_EQ(speaker.Tones, (std::vector<ToneRecord>{{880, 100}}));  // with the error beep
  EXPECT_EQ(chosen.Name, "UNCHANGED");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Snapshot(screen), before);
}

TEST_F(FileListTest, LargeFileWidensItsLineUpToTheWindowEdge) {
  dos.SetNow(Stamp);
  dos.AddFile("C:\\DATA\\BIG.BIN", std::string(1234567, 'x'));
  std::string line;
  onKey = [&] { line = RowText(screen, 6, FileLeft, FileWidth + 1); };
  keyboard.Type("\x1B");
  DosDirEntry chosen;
  browser().ChooseFile("C:\\DATA\\*.BIN", chosen);
  EXPECT_EQ(line, " BIG     .BIN  1234567  07.03.94  09:05:00\xB3");  // cut at the frame
}

TEST_F(FileListTest, TitleNamesTheDirectoryWhenItIsShort) {
  struct Case {
    const char* Dir;
    const char* Title;
    int Left;
  } cases[] = {
      {"C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\",  // 48 characters
       " C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\ ", 14},
      {"C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FF\\",  // 51
       " Datei ", 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Dir);
    dos.AddFile(std::string(c.Dir) + "X.BIN", "x");
    std::string title;
    onKey = [&] {
      title = RowText(screen, 4, c.Left, static_cast<int>(std::string(c.Title).size()));
    };
    keyboard.Type("\x1B");
    DosDirEntry chosen;
    browser().ChooseFile(std::string(c.Dir) + "*.BIN", chosen);
    EXPECT_EQ(title, c.Title);
    onKey = nullptr;
  }
}

}  // namespace
}  // namespace viradav
