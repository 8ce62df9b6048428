/*
 * Drives the file-name dialog and the path, delete, rename and default-name commands of a started
 * program, and checks names, files, screen and sound afterwards. A test first queues its whole key
 * script and then calls the dialog, which runs until it returns, so the keys must stand in the
 * order in which the prompts read them. What is on the screen only while the dialog runs is
 * recorded by a hook before each key read. The results are read from the spare buffer's name and
 * format and from AbortFlag. The fixture's teardown fails a test whose script was too short, so an
 * unexpected extra question is noticed as well.
 */
#include "files/screen/file_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse_program.h"
#include "core/text.h"

namespace viradav {
namespace {

using testing::BrowseProgram;
using testing::CellAttr;
using testing::RowText;
using testing::Snapshot;
namespace Scan = testing::Scan;

// Tests compare the whole list of tones with a single record of this kind, so a second beep would
// fail them too.
constexpr ToneRecord ErrorBeep{880, 100};
// The screen attribute by which the hook tells the selected row of the chooser from the others.
constexpr uint8_t HighlightAttr = 0x4F;
// A string and not a character, so that it can stand in the case tables and be typed like other
// input.
const char* const Esc = "\x1B";

TEST(NormalizeFileName, Cases) {
  struct Case {
    const char* In;
    const char* Ext;
    const char* Out;
  } cases[] = {
      {"c:\\data\\test.hex", "", "C:\\DATA\\TEST.HEX"},
      {"C:\\DATA\\  TEST  .HEX", "", "C:\\DATA\\TEST.HEX"},  // blanks around the name part
      {"C:\\A.HEX", ".BIN", "C:\\A.BIN"},                    // extension replaced
      {"C:\\A", ".BIN", "C:\\A.BIN"},                        // or added
      {"readme", "", "README"},                              // no directory stays so
      {"c:\\\x84\x94\x81.bin", "", "C:\\\x8E\x99\x9A.BIN"},  // äöü -> ÄÖÜ
      {"*.com", "", "*.COM"},
      {"c:\\my dir\\a b.c", "", "C:\\MY DIR\\A B.C"},  // inner blanks stay
  };
  for (const Case& c : cases) {
    std::string name = c.In;
    // The name is changed in place. With an empty extension the name keeps its own, as TEST.HEX
    // does; with .BIN, both A.HEX and A become A.BIN.
    NormalizeFileName(name, c.Ext);
    EXPECT_EQ(name, c.Out) << c.In;
  }
  std::string longName = "C:\\" + std::string(70, 'D') + "\\" + "FILE.HEX";
  NormalizeFileName(longName);
  // The name has 82 characters before the call. It is cut at the end, so the drive and the first
  // directories survive and the file name is lost.
  EXPECT_EQ(longName.size(), FileNameCapacity);
  EXPECT_EQ(longName.substr(0, 10), "C:\\DDDDDDD");
}

// Adds a C:\DATA directory with known files and a recording hook to the running program. The
// dialog takes its first text from the spare buffer's name and leaves the chosen name and format
// there, which is why most checks look at spare().
struct FileNamesTest : BrowseProgram {
  FileNames& files() { return app->FileDialog; }
  BufferDescriptor& spare() { return store().SpareBuffer; }

  // The file field (row 17, from column 7) each time a key was read while the file
  // window was up, and the highlighted entry of the HEX chooser (0 when it was not up).
  std::vector<std::string> fields;
  std::vector<int> chooserPicks;
  // These two keep only the last sight of the file window, since each further key read overwrites
  // them. After two prompts in a row they describe the second one.
  std::string keyLine;
  std::string title;

  // The hook runs before a key is taken, so fields[0] is the text before the first key and
  // fields[n] the text after n keys. The tests that index into fields count on this. The lists
  // grow until a test clears them.
  void Watch() {
    onKey = [this] {
      // 0xDA is the upper left corner of a frame. Finding it at this spot is how the hook knows
      // that the file window is up.
      if (static_cast<uint8_t>(RowText(screen, 16, 5, 1)[0]) == 0xDA) {
        fields.push_back(Trim(RowText(screen, 17, 7, 60)));
        keyLine = RowText(screen, 25, 3, 76);
        title = RowText(screen, 16, 6, 20);
      }
      // Nothing is recorded unless the chooser's title is on the screen, so an empty chooserPicks
      // means that no key was read while it was open.
      if (RowText(screen, 6, 50, 22).find(" HEX-Files ") != std::string::npos) {
        int pick = 0;
        for (int row = 7; row <= 13; ++row) {
          // The entries stand in rows 7 to 13, so a highlight in row 9 is entry 3. The pick stays
          // 0 if no row is highlighted.
          if (CellAttr(screen, 52, row) == HighlightAttr) pick = row - 6;
        }
        chooserPicks.push_back(pick);
      }
    };
  }

  // The rows the dialog draws on and must give back: its window and the key line.
  std::string DialogRows() {
    std::string rows;
    // Rows 19 to 21 are left out, because the status lines may rightly show a new name after the
    // dialog.
    for (int row : {16, 17, 18, 25}) rows += RowText(screen, row);
    return rows;
  }

  void SetUp() override {
    BrowseProgram::SetUp();
    // DOS code 3 means that the path was not found. The check makes sure that the directory comes
    // from the entries added below and not from the base fixture.
    ASSERT_EQ(dos.ChDir("C:\\DATA"), 3);  // not there yet
    dos.AddFile("C:\\DATA\\TEST.HEX", ":00000001FF\r\n");
    dos.AddFile("C:\\DATA\\TEST.BIN", "0123456789");
    dos.AddFile("C:\\DATA\\A.HEX", "abc");
    dos.AddFile("C:\\DATA\\PROG.EXE", "MZ");
    dos.AddDir("C:\\DATA\\SUB");
    ASSERT_EQ(dos.ChDir("C:\\DATA"), 0);
    store().ClearSpareRange();
    // Comes last, after start-up and the base fixture's own set-up, so that only the reads of the
    // test itself are recorded.
    Watch();
  }
};

// The chooser opens on the format the spare already has, or on the first entry if that is 0. In
// the second case it opens on 3, and one Down gives 4. Esc in the chooser aborts and leaves the
// format 0, but the expanded name stays in the spare and on the status lines.
TEST_F(FileNamesTest, LoadExpandsTheNameAndAsksForTheFormat) {
  struct Case {
    const char* Name;
    uint8_t FormatBefore;  // 0 after a reset; the previous file's when merging
    int Downs;
    const char* LastKey;
    int Highlighted;
    uint8_t Format;
    bool Abort;
  } cases[] = {
      {"replacing the buffer", 0, 0, "\r", 1, 1, false},  // " nicht konvertieren "
      {"merging after MCS86", 3, 1, "\r", 3, 4, false},
      {"Esc in the chooser", 5, 0, Esc, 5, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Puts the spare's name back to *.COM; otherwise the field would start with the name the case
    // before had left.
    store().ClearSpareRange();
    spare().Format = c.FormatBefore;
    chooserPicks.clear();
    fields.clear();
    const std::string before = DialogRows();
    keyboard.Type("test.hex\r");
    for (int i = 0; i < c.Downs; ++i) Key(Scan::Down);
    keyboard.Type(c.LastKey);
    files().FileNameDialog("Datei lesen", FileDialogMode::Load);

    EXPECT_EQ(run().AbortFlag, c.Abort);
    EXPECT_EQ(spare().FileName, "C:\\DATA\\TEST.HEX");
    EXPECT_EQ(spare().Format, c.Format);
    ASSERT_FALSE(chooserPicks.empty());
    // The first pick was recorded before any Down was read, so it is the entry the chooser opened
    // on.
    EXPECT_EQ(chooserPicks.front(), c.Highlighted);
    EXPECT_EQ(fields.front(), "*.COM");  // the field starts as the spare's name
    // The title takes 13 of the 20 recorded columns, and the other seven show the frame line.
    EXPECT_EQ(title, " Datei lesen \xC4\xC4\xC4\xC4\xC4\xC4\xC4");
    EXPECT_EQ(files().SearchRec.Name, "TEST.HEX");
    // The size of the file with its line end: 11 characters and two more for CR and LF.
    EXPECT_EQ(files().SearchRec.Size, 13u);
    EXPECT_EQ(RowText(screen, 19, 3, 20), "Path\xFA\xFA\xFA C:\\DATA\\    ");
    EXPECT_EQ(RowText(screen, 20, 3, 20), "File\xFA\xFA\xFA TEST.HEX    ");
    EXPECT_EQ(DialogRows(), before);
    EXPECT_TRUE(boxes.empty()) << Boxes();
  }
}

TEST_F(FileNamesTest, FileKeyLineShowsWhileTheNameIsEntered) {
  keyboard.Type(Esc);
  files().FileNameDialog("Datei lesen", FileDialogMode::Load);
  EXPECT_TRUE(run().AbortFlag);
  // The text comes from the hook, because the dialog has put the old key line back by the time it
  // returns.
  const std::string legend = std::string("    <\xC4 \xC4>  <\xC4\xD9  <ESC>-Exit               ") +
                             "Dateiname (dev:\\path\\name.ext)";
  EXPECT_EQ(keyLine.substr(0, legend.size()), legend);
}

// The extension is looked for in the whole name, so a directory called X.COM is enough to make
// DATA.HEX binary. A save never asks for a format, and the mode for existing files does not touch
// the one that is there.
TEST_F(FileNamesTest, BinaryExtensionsNeverShowTheChooser) {
  dos.AddFile("C:\\X.COM\\DATA.HEX", "x");
  dos.AddFile("C:\\DATA\\A.BIN", "x");
  dos.AddFile("C:\\DATA\\A.COM", "x");
  struct Case {
    uint8_t Mode;
    const char* Input;
    const char* Name;
    uint8_t Format;
  } cases[] = {
      {FileDialogMode::Load, "a.bin", "C:\\DATA\\A.BIN", 0},
      {FileDialogMode::Load, "a.com", "C:\\DATA\\A.COM", 0},
      {FileDialogMode::Load, "c:\\x.com\\data.hex", "C:\\X.COM\\DATA.HEX", 0},  // whole name
      {FileDialogMode::Save, "new.bin", "C:\\DATA\\NEW.BIN", 0},
      {FileDialogMode::Save, "out.hex", "C:\\DATA\\OUT.HEX", 1},        // saved raw, no question
      {FileDialogMode::Existing, "test.hex", "C:\\DATA\\TEST.HEX", 5},  // unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Input);
    // A format that neither loading nor saving would give here, so that a value left unchanged can
    // be told from one that was set.
    spare().Format = 5;
    chooserPicks.clear();
    keyboard.Type(std::string(c.Input) + "\r");
    files().FileNameDialog("Datei", c.Mode);
    EXPECT_FALSE(run().AbortFlag);
    EXPECT_EQ(spare().FileName, c.Name);
    EXPECT_EQ(spare().Format, c.Format);
    EXPECT_TRUE(chooserPicks.empty());
    // No key may be left over either: a prompt that did not appear would leave its answer waiting
    // for the next case.
    EXPECT_EQ(keyboard.Pending(), 0u);
  }
  EXPECT_TRUE(boxes.empty()) << Boxes();
}

TEST_F(FileNamesTest, MaskOpensTheBrowserAndEscThereAsksAgain) {
  // The six groups of keys answer six prompts in turn: name, browser, name, browser (two groups),
  // chooser. Leaving the browser goes back to the name and does not abort the dialog.
  keyboard.Type("*.hex\r");
  keyboard.Type(Esc);   // leave the browser
  keyboard.Type("\r");  // the name again: still the mask
  Key(Scan::Down);      // TEST.HEX, after A.HEX
  keyboard.Type("\r");
  keyboard.Type("\r");  // the HEX chooser
  files().FileNameDialog("Datei lesen", FileDialogMode::Load);
  EXPECT_FALSE(run().AbortFlag);
  EXPECT_EQ(spare().FileName, "C:\\DATA\\TEST.HEX");
  EXPECT_EQ(spare().Format, 1);
  EXPECT_EQ(files().SearchRec.Size, 13u);
  ASSERT_GE(fields.size(), 2u);
  EXPECT_EQ(fields[0], "*.COM");
  // The second entry starts from the expanded mask.
  bool sawMask = false;
  // Searches the whole list, so the test does not depend on which of the browser's keys were
  // recorded in between.
  for (const std::string& f : fields) sawMask = sawMask || f == "C:\\DATA\\*.HEX";
  EXPECT_TRUE(sawMask);
}

// The only match has no contents, so there is nothing to offer. The dialog answers with one beep
// and a new entry instead of an error box, and the mask stays in the field for correction.
TEST_F(FileNamesTest, MaskWithOnlyEmptyFilesAsksForTheNameAgain) {
  dos.AddFile("C:\\E\\EMPTY.BIN", "");
  keyboard.Type("c:\\e\\*.bin\r");
  keyboard.Type(Esc);  // at the name entry, which came back
  files().FileNameDialog("File l\x94schen", FileDialogMode::Existing);
  EXPECT_TRUE(run().AbortFlag);
  EXPECT_TRUE(boxes.empty()) << Boxes();
  EXPECT_EQ(speaker.Tones, std::vector<ToneRecord>{ErrorBeep});
  ASSERT_FALSE(fields.empty());
  EXPECT_EQ(fields.back(), "C:\\E\\*.BIN");
  EXPECT_TRUE(dos.Exists("C:\\E\\EMPTY.BIN"));
}

TEST_F(FileNamesTest, NameLongerThanTheFieldIsKeptWhenTakenUnchanged) {
  const std::string dir = "C:\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') + "\\" +
                          std::string(8, 'C') + "\\" + std::string(8, 'D') + "\\" +
                          std::string(8, 'E') + "\\" + std::string(8, 'F') + "\\";
  const std::string name = dir + "LONGNAME.BIN";  // 69 characters
  // The field shows 60 characters. A name that fitted would pass even if the dialog took only the
  // visible part.
  ASSERT_GT(name.size(), 60u);
  dos.AddFile(name, "x");
  spare().FileName = name;
  // A cursor key must not count as an edit, or the name would be replaced by the part of it that
  // the field can show.
  Key(Scan::End);  // moving the cursor changes nothing
  keyboard.Type("\r");
  files().FileNameDialog("Datei lesen", FileDialogMode::Existing);
  EXPECT_FALSE(run().AbortFlag) << Boxes();
  EXPECT_EQ(spare().FileName, name);

  // An edited field is taken as the user sees it.
  spare().FileName = name;
  keyboard.Type("c:\\data\\test.bin\r");
  files().FileNameDialog("Datei lesen", FileDialogMode::Existing);
  EXPECT_FALSE(run().AbortFlag) << Boxes();
  EXPECT_EQ(spare().FileName, "C:\\DATA\\TEST.BIN");
}

// Only an asterisk leads to the browser. With a question mark the search goes straight to the
// drive and finds TEST.HEX, while the spare keeps the name with its question mark.
TEST_F(FileNamesTest, QuestionMarkAloneDoesNotOpenTheBrowser) {
  keyboard.Type("t?st.hex\r");
  keyboard.Type("\r");  // the HEX chooser, not a browser
  files().FileNameDialog("Datei lesen", FileDialogMode::Load);
  EXPECT_FALSE(run().AbortFlag);
  EXPECT_EQ(spare().FileName, "C:\\DATA\\T?ST.HEX");
  EXPECT_EQ(files().SearchRec.Name, "TEST.HEX");
  EXPECT_EQ(chooserPicks.size(), 1u);
}

TEST_F(FileNamesTest, RefusedNamesEndTheDialogWithAnError) {
  struct Case {
    uint8_t Mode;
    const char* Input;
    const char* Box;
  } cases[] = {
      {FileDialogMode::Load, "none.hex", " Kein File: C:\\DATA\\NONE.HEX. "},
      {FileDialogMode::Existing, "c:\\nodir\\a.bin", " Ung\x81ltiger Path: C:\\NODIR\\. "},
      {FileDialogMode::Load, "*.xyz", " Kein File: C:\\DATA\\*.XYZ. "},  // from the browser
      {FileDialogMode::Load, "prog.exe", " EXE-Files nicht verwendbar: C:\\DATA\\PROG.EXE. "},
      {FileDialogMode::Save, "prog.exe", " EXE-Files nicht verwendbar: C:\\DATA\\PROG.EXE. "},
      {FileDialogMode::Existing, "prog.exe", " EXE-Files nicht verwendbar: C:\\DATA\\PROG.EXE. "},
      {FileDialogMode::Save, "new.exe", " EXE-Files nicht verwendbar: C:\\DATA\\NEW.EXE. "},
      {FileDialogMode::Save, "c:\\viradav.$$$",
       " Dateizugriff nicht m\x94glich: C:\\VIRADAV.$$$. "},  // the buffer's own swap file
      {FileDialogMode::Existing, "..\\viradav.$$$",
       " Dateizugriff nicht m\x94glich: C:\\VIRADAV.$$$. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Input);
    boxes.clear();
    chooserPicks.clear();
    const std::string before = DialogRows();
    keyboard.Type(std::string(c.Input) + "\r");
    // Closes the box, and nothing is queued after it. Had the dialog gone back to the name entry,
    // it would have read past the end of the script.
    keyboard.Type(Esc);  // the error box
    files().FileNameDialog("Datei", c.Mode);
    EXPECT_TRUE(run().AbortFlag);
    EXPECT_TRUE(SawBox(c.Box)) << Boxes();
    EXPECT_TRUE(chooserPicks.empty());
    EXPECT_EQ(DialogRows(), before);
  }
  EXPECT_TRUE(dos.Exists("C:\\VIRADAV.$$$"));
}

// The typed part is short enough by itself; the name gets too long only when the current directory
// is put before it. It is refused and not cut, because a cut name would mean a different file.
TEST_F(FileNamesTest, FullNameTooLongForItsCapacityIsRefused) {
  const std::string deep = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE";  // 47
  dos.AddDir(deep);
  ASSERT_EQ(dos.ChDir(deep), 0);
  keyboard.Type("ffffffff\\gggggggg\\hhhhhhhh\\new.bin\r");  // 83 characters in all
  keyboard.Type(Esc);
  files().FileNameDialog("Datei schreiben", FileDialogMode::Save);
  EXPECT_TRUE(run().AbortFlag);
  // The directory is too long a detail for the box, which leaves it out.
  EXPECT_TRUE(SawBox(" Ung\x81ltiger Path:. Abbruch mit <ESC> ")) << Boxes();
  EXPECT_FALSE(dos.Exists(deep + "\\FFFFFFFF"));
}

// J accepts in either case, N returns to the entry, and Esc gives up. In the Esc cases the spare
// keeps the name entered before, so a caller has to look at AbortFlag and not at the name.
TEST_F(FileNamesTest, SavingOverAnExistingFileAsksFirst) {
  struct Case {
    const char* Answer;
    const char* Then;  // keys after the answer
    bool Abort;
    const char* Name;
  } cases[] = {
      {"j", "", false, "C:\\DATA\\TEST.BIN"},
      {"J", "", false, "C:\\DATA\\TEST.BIN"},
      {"n", "other.bin\r", false, "C:\\DATA\\OTHER.BIN"},  // N asks for a name again
      {"n", Esc, true, "C:\\DATA\\TEST.BIN"},
      {Esc, "", true, "C:\\DATA\\TEST.BIN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Answer) + c.Then);
    boxes.clear();
    fields.clear();
    store().ClearSpareRange();
    keyboard.Type("test.bin\r");
    keyboard.Type(c.Answer);
    // An empty string queues nothing, so cases that end with the answer need no special treatment.
    keyboard.Type(c.Then);
    files().FileNameDialog("Datei schreiben", FileDialogMode::Save);
    EXPECT_EQ(run().AbortFlag, c.Abort);
    EXPECT_EQ(spare().FileName, c.Name);
    EXPECT_EQ(spare().Format, 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.front().find(" File TEST.BIN auf Disk. OVERWRITE?  Ja/Nein "),
              std::string::npos)
        << Boxes();
    // The file window stays up behind the question box, so the answer is recorded as fields[9] and
    // the new entry begins at fields[10].
    if (std::string(c.Answer) == "n") {
      // Nine keys typed, one answer: the next key is the first of the new entry, which
      // starts from the name given before.
      ASSERT_GE(fields.size(), 11u);
      EXPECT_EQ(fields[10], "C:\\DATA\\TEST.BIN");
    }
  }
  EXPECT_EQ(dos.Contents("C:\\DATA\\TEST.BIN"), "0123456789");  // the dialog writes nothing
}

TEST_F(FileNamesTest, EmptyEntryBeepsAndAsksAgain) {
  keyboard.Type(" \r");  // a blank replaces the text: empty after trimming
  keyboard.Type("a.hex\r");
  keyboard.Type("\r");  // the HEX chooser
  files().FileNameDialog("Datei lesen", FileDialogMode::Load);
  EXPECT_FALSE(run().AbortFlag);
  // One beep and no more: the second entry is accepted at once.
  EXPECT_EQ(speaker.Tones, std::vector<ToneRecord>{ErrorBeep});
  EXPECT_EQ(spare().FileName, "C:\\DATA\\A.HEX");
}

TEST_F(FileNamesTest, EscAtTheNameRestoresEverything) {
  const std::string before = Snapshot(screen);
  spare().FileName = "C:\\DATA\\A.HEX";
  keyboard.Type("xyz");
  keyboard.Type(Esc);
  files().FileNameDialog("Datei lesen", FileDialogMode::Load);
  EXPECT_TRUE(run().AbortFlag);
  // The whole screen can be compared here, status lines included, because no name was accepted
  // that they would have to show.
  EXPECT_EQ(Snapshot(screen), before);
  EXPECT_EQ(spare().FileName, "C:\\DATA\\A.HEX");
  EXPECT_TRUE(speaker.Tones.empty());
}

TEST_F(FileNamesTest, HexFormatChooser) {
  // Only 1 to 7 are entries. Any other start value gives 0 at once, without drawing or reading a
  // key, and 0 is also the result of Esc.
  EXPECT_EQ(files().HexFormatChooser(0), 0);
  EXPECT_EQ(files().HexFormatChooser(8), 0);
  EXPECT_EQ(keyboard.KeysRead, 0u);

  const std::string before = Snapshot(screen);
  std::vector<std::string> entries;
  // Replaces the fixture's hook for this test. It copies rows 6 to 14 once, at the first key: the
  // title, seven entries and the bottom line. Later calls of the chooser leave the copy alone.
  onKey = [&] {
    if (!entries.empty()) return;
    for (int row = 6; row <= 14; ++row) entries.push_back(RowText(screen, row, 50, 22));
  };
  keyboard.Type("\r");
  EXPECT_EQ(files().HexFormatChooser(7), 7);
  EXPECT_EQ(Snapshot(screen), before);
  ASSERT_EQ(entries.size(), 9u);
  EXPECT_EQ(entries[0].substr(6, 11), " HEX-Files ");  // centred over the entries
  const char* texts[] = {" nicht konvertieren ", " Intellec 8/MDS     ", " Intel MCS86        ",
                         " Motorola S1        ", " Motorola Exormax   ", " Motorola S3        ",
                         " Tektronix          "};
  // The first character of each copied row belongs to the frame, so the text starts at 1.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(entries[1 + i].substr(1, 20), texts[i]);

  Key(Scan::Up);
  keyboard.Type("\r");
  EXPECT_EQ(files().HexFormatChooser(1), 7);  // Up from the first wraps to the last
  keyboard.Type(Esc);
  EXPECT_EQ(files().HexFormatChooser(2), 0);
}

TEST_F(FileNamesTest, StatusLines) {
  EXPECT_EQ(RowText(screen, 19, 3, 74), std::string(74, ' '));  // drawn at start-up
  EXPECT_EQ(RowText(screen, 20, 3, 14), "File\xFA\xFA\xFA *.COM ");

  BufferDescriptor d;
  d.FileName = "C:\\DATA\\LONGNAME.HEX";
  d.Start = 0x100;
  d.End = 0x12001FFF;  // only the low 24 bits are shown
  files().ShowFileStatus(d);
  // The expected text is filled up to the full width of the line, so remains of a longer text
  // shown before would be found.
  EXPECT_EQ(RowText(screen, 19, 3, 74), FitText("Path\xFA\xFA\xFA C:\\DATA\\", 74));
  EXPECT_EQ(RowText(screen, 20, 3, 32), FitText("File\xFA\xFA\xFA LONGNAME.HEX", 32));
  EXPECT_EQ(RowText(screen, 21, 3, 28), "Buffer\xFA $000100 .. $001FFF  ");
  EXPECT_EQ(CellAttr(screen, 3, 20), 0x07);

  d.FileName = "A.B";  // no directory: the Path line goes blank
  // Start and end are equal here, and the buffer line goes blank instead of showing a range.
  d.Start = d.End = 5;
  files().ShowFileStatus(d);
  EXPECT_EQ(RowText(screen, 19, 3, 74), std::string(74, ' '));
  EXPECT_EQ(RowText(screen, 20, 3, 32), FitText("File\xFA\xFA\xFA A.B", 32));
  EXPECT_EQ(RowText(screen, 21, 3, 28), std::string(28, ' '));

  // A directory too long for the line stops short of the frame.
  const std::string frame19 = RowText(screen, 19, 77, 4);
  // The start of the next row is where text running past column 80 would turn up.
  const std::string frame20 = RowText(screen, 20, 1, 2);
  const std::string longDir = "C:\\" + std::string(70, 'L') + "\\";
  files().ShowPath(longDir);
  // The label takes 8 of the 74 columns, so the last 8 characters of this 74-character directory
  // are cut off.
  EXPECT_EQ(RowText(screen, 19, 3, 74), ("Path\xFA\xFA\xFA " + longDir).substr(0, 74));
  EXPECT_EQ(RowText(screen, 19, 77, 4), frame19);
  EXPECT_EQ(RowText(screen, 20, 1, 2), frame20);
  EXPECT_EQ(static_cast<uint8_t>(RowText(screen, 19, 80, 1)[0]), 0xB3);
}

// Only the directory part of the default name is exchanged: C:\DATA\A.HEX with c:\x gives
// C:\X\A.HEX. A closing backslash is optional. The buffer's name takes the new directory only when
// data is loaded. The test never creates C:\WORK or C:\X, so the command must accept a directory
// that is not on the drive.
TEST_F(FileNamesTest, PathChangesTheDirectoryOfTheDefaultName) {
  struct Case {
    const char* Name;
    const char* Default;
    bool Loaded;
    const char* Keys;
    const char* StartText;
    const char* NewDefault;
    const char* BufferName;
  } cases[] = {
      {"empty buffer", "*.COM", false, "c:\\work\r", "C:\\", "C:\\WORK\\*.COM", "*.COM"},
      {"loaded buffer", "*.COM", true, "c:\\work\\\r", "C:\\", "C:\\WORK\\*.COM",
       "C:\\WORK\\*.COM"},
      {"named default", "C:\\DATA\\A.HEX", false, "  c:\\x  \r", "C:\\DATA\\", "C:\\X\\A.HEX",
       "*.COM"},
      {"Esc", "C:\\DATA\\A.HEX", true, Esc, "C:\\DATA\\", "C:\\DATA\\A.HEX", "*.COM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A default name without a directory makes the field start with the current one, so every case
    // has to begin in the root.
    ASSERT_EQ(dos.ChDir("C:\\"), 0);
    run().DefaultFileName = c.Default;
    run().BufferLoaded = c.Loaded;
    store().CurrentBuffer.FileName = "*.COM";
    fields.clear();
    keyboard.Type(c.Keys);
    files().PathCommand();
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.front(), c.StartText);
    EXPECT_EQ(title.substr(0, 6), " Path ");
    EXPECT_EQ(run().DefaultFileName, c.NewDefault);
    EXPECT_EQ(store().CurrentBuffer.FileName, c.BufferName);
    if (std::string(c.Keys) != Esc) {
      std::string dir = c.NewDefault;
      // Cuts behind the last backslash: C:\X\A.HEX leaves C:\X\.
      dir.resize(dir.rfind('\\') + 1);
      EXPECT_EQ(RowText(screen, 19, 3, 74), FitText("Path\xFA\xFA\xFA " + dir, 74));
    }
  }
}

TEST_F(FileNamesTest, DeleteRemovesTheChosenFile) {
  dos.AddFile("C:\\DATA\\X.BIN", "x");
  keyboard.Type("x.bin\r");
  // The delete and rename error tests call the command directly; going through the table also
  // checks that this entry leads to it. Only the name is typed, so the file goes without a further
  // question.
  app->RunCommand(Command{1, 4});  // through the command table
  EXPECT_FALSE(run().AbortFlag);
  EXPECT_FALSE(dos.Exists("C:\\DATA\\X.BIN"));
  EXPECT_TRUE(dos.Exists("C:\\DATA\\TEST.BIN"));
  EXPECT_EQ(title.substr(0, 14), " File l\x94schen ");
  EXPECT_TRUE(boxes.empty()) << Boxes();
}

TEST_F(FileNamesTest, DeleteErrors) {
  struct Case {
    const char* Input;
    uint16_t Fault;  // DOS code the erase is made to give, 0 for none
    const char* Box;
  } cases[] = {
      {"none.bin", 0, " Kein File: C:\\DATA\\NONE.BIN. "},
      {"ro.bin", 0, " Dateizugriff nicht m\x94glich: C:\\DATA\\RO.BIN. "},
      {"sub", 0, " Dateizugriff nicht m\x94glich: C:\\DATA\\SUB. "},
      {"x.bin", 2, " Kein File: C:\\DATA\\X.BIN. "},
      {"x.bin", 5, " Dateizugriff nicht m\x94glich: C:\\DATA\\X.BIN. "},
      // Other codes: the text alone, as error number 0 shows it.
      {"x.bin", 3,
       "\xBA"
       "DOS-Error 3 bei ERASE: C:\\DATA\\X.BIN. Abbruch mit <ESC> \xBA"},
      {"x.bin", 162,
       "\xBA"
       "DOS-Error 162 bei ERASE: C:\\DATA\\X.BIN. "},
      {"\\viradav.$$$", 0, " Dateizugriff nicht m\x94glich: C:\\VIRADAV.$$$. "},
  };
  // The dialog finds this file and accepts it; only the erase itself is refused.
  dos.AddFile("C:\\DATA\\RO.BIN", "x", DosAttr::ReadOnly | DosAttr::Archive);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Input);
    boxes.clear();
    dos.AddFile("C:\\DATA\\X.BIN", "x");
    // Makes the next erase fail once. The file is there when the dialog looks for it, so the error
    // can only come from the erase: codes 2 and 5 get their own messages, others show the number
    // and the name of the call.
    if (c.Fault != 0) dos.FailCall(DosCall::Erase, 1, DosFailMode::Once, c.Fault);
    keyboard.Type(std::string(c.Input) + "\r");
    keyboard.Type(Esc);
    files().DeleteCommand();
    EXPECT_TRUE(run().AbortFlag);
    EXPECT_TRUE(SawBox(c.Box)) << Boxes();
    // A fault that was not used up would otherwise hit the erase of a later case.
    dos.ClearFaults();
  }
  EXPECT_TRUE(dos.Exists("C:\\DATA\\RO.BIN"));
  EXPECT_TRUE(dos.Exists("C:\\VIRADAV.$$$"));
}

TEST_F(FileNamesTest, RenameTakesTheNewNameAsTyped) {
  struct Case {
    const char* NewName;
    const char* Result;
  } cases[] = {
      {"c:\\data\\b.bin", "C:\\DATA\\B.BIN"},
      {"c:\\data\\sub\\c.bin", "C:\\DATA\\SUB\\C.BIN"},  // a move within the drive
      {"d.bin", "C:\\DATA\\D.BIN"},                      // relative to the current directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.NewName);
    fields.clear();
    dos.AddFile("C:\\DATA\\A.BIN", "contents");
    keyboard.Type("a.bin\r");
    keyboard.Type(std::string(c.NewName) + "\r");
    app->RunCommand(Command{1, 5});
    EXPECT_FALSE(run().AbortFlag);
    EXPECT_FALSE(dos.Exists("C:\\DATA\\A.BIN"));
    EXPECT_EQ(dos.Contents(c.Result), "contents");
    // The first name takes 6 key reads, and the second its length plus Enter, so d.bin gives 12 in
    // all. An exact count also shows that no other prompt came up over the file window.
    ASSERT_EQ(fields.size(), 6u + std::string(c.NewName).size() + 1);
    EXPECT_EQ(fields[6], "C:\\DATA\\A.BIN");  // the new name starts as the old one
    EXPECT_EQ(title.substr(0, 12), " Neuer Name ");
  }
  EXPECT_TRUE(boxes.empty()) << Boxes();
}

TEST_F(FileNamesTest, NamesWithUnderscoreOrTildeCanBeTyped) {
  for (const char* name : {"FW_V2.BIN", "FIRMWA~1.BIN"}) {
    SCOPED_TRACE(name);
    store().ClearSpareRange();
    const std::string full = std::string("C:\\DATA\\") + name;
    dos.AddFile(full, "data");
    std::string typed = name;
    // The cast to unsigned char keeps tolower within the range it is defined for, where char is
    // signed.
    for (char& ch : typed) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    keyboard.Type(typed + "\r");
    files().FileNameDialog("Datei lesen", FileDialogMode::Load);
    EXPECT_FALSE(run().AbortFlag);
    EXPECT_EQ(spare().FileName, full);
    EXPECT_EQ(files().SearchRec.Name, name);
  }
  EXPECT_TRUE(boxes.empty()) << Boxes();
  // No beep: neither of the two characters was turned away by the entry field.
  EXPECT_EQ(speaker.Tones.size(), 0u);
}

// The box names the old file in each case, even when the new name is the cause. A target on
// another drive gets its own message, and an existing target counts as access denied.
TEST_F(FileNamesTest, RenameErrors) {
  struct Case {
    const char* NewName;
    uint16_t Fault;
    const char* Box;
  } cases[] = {
      {"d:\\b.bin", 0,
       " RENAME nicht \x81"
       "ber Drives: C:\\DATA\\A.BIN. "},
      {"c:\\data\\test.bin", 0, " Dateizugriff nicht m\x94glich: C:\\DATA\\A.BIN. "},  // exists
      {"b.bin", 2, " Kein File: C:\\DATA\\A.BIN. "},
      {"b.bin", 162,
       "\xBA"
       "DOS-Error 162 bei RENAME: C:\\DATA\\A.BIN. "},
      {"c:\\nodir\\b.bin", 0,
       "\xBA"
       "DOS-Error 3 bei RENAME: C:\\DATA\\A.BIN. "},
  };
  // Added once, outside the loop, because each rename has to fail and leave the file in place for
  // the next case.
  dos.AddFile("C:\\DATA\\A.BIN", "contents");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.NewName);
    boxes.clear();
    if (c.Fault != 0) dos.FailCall(DosCall::Rename, 1, DosFailMode::Once, c.Fault);
    keyboard.Type("a.bin\r");
    keyboard.Type(std::string(c.NewName) + "\r");
    keyboard.Type(Esc);
    files().RenameCommand();
    EXPECT_TRUE(run().AbortFlag);
    EXPECT_TRUE(SawBox(c.Box)) << Boxes();
    EXPECT_EQ(dos.Contents("C:\\DATA\\A.BIN"), "contents");
    dos.ClearFaults();
  }
  // The rename onto this name must not have replaced its contents.
  EXPECT_EQ(dos.Contents("C:\\DATA\\TEST.BIN"), "0123456789");

  // Esc at the new name renames nothing.
  keyboard.Type("a.bin\r");
  keyboard.Type(Esc);
  files().RenameCommand();
  EXPECT_TRUE(run().AbortFlag);
  EXPECT_TRUE(dos.Exists("C:\\DATA\\A.BIN"));
}

// The name lives in three places: the run values, the current buffer and the settings record. The
// command has to set all three together. No directory is put before it, so *.bin stays a mask and
// becomes *.BIN.
TEST_F(FileNamesTest, DefaultFileSetsTheNameEverywhere) {
  struct Case {
    const char* Keys;
    const char* Name;
  } cases[] = {
      {"c:\\x\\new.hex\r", "C:\\X\\NEW.HEX"},
      {"  new  .hex\r", "NEW.HEX"},  // normalised, not expanded
      {"*.bin\r", "*.BIN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    run().DefaultFileName = "*.COM";
    fields.clear();
    keyboard.Type(c.Keys);
    app->RunCommand(Command{5, 1});
    EXPECT_FALSE(run().AbortFlag);
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.front(), "*.COM");
    EXPECT_EQ(title.substr(0, 18), " Default FileName ");
    EXPECT_EQ(run().DefaultFileName, c.Name);
    EXPECT_EQ(store().CurrentBuffer.FileName, c.Name);
    EXPECT_EQ(app->Config.Record.DefaultFileName, c.Name);
  }

  const std::string before = Snapshot(screen);
  // The typed text must reach none of the three places. All of them still hold *.BIN from the last
  // case above.
  keyboard.Type("other.hex");
  keyboard.Type(Esc);
  files().DefaultFileCommand();
  EXPECT_TRUE(run().AbortFlag);
  EXPECT_EQ(run().DefaultFileName, "*.BIN");
  EXPECT_EQ(store().CurrentBuffer.FileName, "*.BIN");
  EXPECT_EQ(app->Config.Record.DefaultFileName, "*.BIN");
  EXPECT_EQ(Snapshot(screen), before);
}

}  // namespace
}  // namespace viradav
