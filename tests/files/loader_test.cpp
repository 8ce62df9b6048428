/*
 * Runs the load command from end to end against a simulated DOS: a test puts files there, queues
 * the keys a user would press, lets the command run and then looks at the buffer, its descriptor,
 * the flags and the boxes shown. The keys must be queued before the load, in the order in which
 * the questions and dialogs read them, with none missing and none left over. Small builders make
 * valid records, so that a damaged one is damaged on purpose. Many tests run a table of cases
 * through one program, so a loaded buffer passes from case to case and has to be answered for.
 */
#include "files/loader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "files/hex_records.h"
#include "platform/headless/dos_memory.h"
#include "support/file_program.h"
#include "support/hex_lines.h"

namespace viradav {
namespace {

using testing::EscKey;
using testing::FileProgram;
using Bytes = std::vector<uint8_t>;

// --- correct records of each format, built from their fields ---
using testing::Hex;
std::string Intel(uint8_t type, uint16_t address, const Bytes& payload) {
  return testing::IntelRecord(type, address, payload) + "\r\n";
}
// S<type> with the address bytes given (2, 3 or 4 of them).
std::string Srec(char type, const Bytes& address, const Bytes& payload) {
  // The count byte covers the address, the payload and the checksum still to come, hence the + 1:
  // two address bytes and one data byte give 04.
  Bytes rec = {uint8_t(address.size() + payload.size() + 1)};
  rec.insert(rec.end(), address.begin(), address.end());
  rec.insert(rec.end(), payload.begin(), payload.end());
  unsigned sum = 0;
  for (uint8_t b : rec) sum += b;
  // The inverted low byte of the sum over count, address and payload, so it has to be taken before
  // it is appended itself. S1 with 41h at 0: 04+41 = 45h, which gives BAh.
  rec.push_back(uint8_t(0xFF - (sum & 0xFF)));
  return std::string("S") + type + Hex(rec) + "\r\n";
}
// Two separate checksums, one for address and count, one for the data. Tek(0x1234, {0xAA, 0xBB})
// has 1+2+3+4+0+2 = 0Ch and 10+10+11+11 = 2Ah, which makes /1234020CAABB2A.
std::string Tek(uint16_t address, const Bytes& payload) {
  // Adds the two hex digits of a byte, not its value: ABh counts 10 + 11 = 21.
  auto ns = [](uint8_t b) { return unsigned(b >> 4) + (b & 15); };
  const uint8_t n = uint8_t(payload.size());
  const unsigned c1 = ns(n) + ns(uint8_t(address >> 8)) + ns(uint8_t(address));
  unsigned c2 = 0;
  for (uint8_t b : payload) c2 += ns(b);
  return "/" + Hex({uint8_t(address >> 8), uint8_t(address), n, uint8_t(c1)}) + Hex(payload) +
         Hex({uint8_t(c2)}) + "\r\n";
}
const std::string IntelEnd = ":00000001FF\r\n";
const std::string S9End = "S9030000FC\r\n";
const std::string TekEnd = "/00000000\r\n";

// Texts of the boxes as their row shows them (0x99 Ö).
constexpr char Error1[] = " Lesefehler  C:\\";
constexpr char Error3[] = " Fehler mit VIRADAV.$$$. ";
// The literal is cut after the escape because f is a hex digit and would be read as part of it.
// The same goes for the e and the b in the next two texts.
constexpr char Error7[] =
    " Fehler beim \x99"
    "ffnen von  C:\\";
constexpr char Error8[] =
    " Fehler beim Schlie\xE1"
    "en von  C:\\";
constexpr char Error9[] =
    " HEX-Adre\xE1"
    "bereich zu gro\xE1. ";
constexpr char Error10[] = " END-Record falsch/fehlt. ";
constexpr char Error11[] = " EOF vorzeitig erreicht. ";
constexpr char Notice4[] = " Datei im Buffer. ";
constexpr char Question2[] = " File hinzuladen? ";

struct LoaderTest : ::testing::Test {
  // Declared before the program that is built from it, since members are constructed in this order
  // and destroyed in reverse.
  DosMemory dos;
  FileProgram p{dos};

  // A fatal failure here makes GoogleTest skip the test body, so no test runs on a program that
  // did not start.
  void SetUp() override { ASSERT_TRUE(p.Start()); }
  // Holds every test to an exact key script. A box too many reads past the end of the keys, a box
  // too few leaves some pending, and either fails even if the test itself did not look.
  void TearDown() override {
    EXPECT_EQ(p.Keyboard.ReadsPastEnd, 0u) << "the script ran out\n" << p.AllBoxes();
    EXPECT_EQ(p.Keyboard.Pending(), 0u) << "keys left over\n" << p.AllBoxes();
  }
  RunValues& run() { return p.Run(); }
  BufferDescriptor& cur() { return p.Current(); }
  std::string KeyLineText() { return testing::RowText(p.Screen, 25); }
  // The boxes shown, without question 2 (the loops answer it to start afresh).
  std::vector<std::string> Shown() const {
    std::vector<std::string> shown;
    for (const std::string& b : p.Boxes) {
      // Filtered by text, so a table loop can answer N to question 2 and still expect an empty
      // list. Tests that care about the question look at p.Boxes or SawBox.
      if (b.find(Question2) == std::string::npos) shown.push_back(b);
    }
    return shown;
  }
  // A fresh load of a HEX file that answers each box in turn (Esc to an error, a key to
  // the closing notice); exactly `boxes` must show, in this order.
  void LoadExpectingBoxes(const std::string& name, uint8_t format,
                          const std::vector<std::string>& boxes) {
    std::string answers;
    // Every box but the last gets Esc and the last a space: three boxes give Esc, Esc, space, a
    // single one just the space, and an empty list no key at all.
    for (size_t i = 0; i < boxes.size(); ++i) answers += i + 1 < boxes.size() ? EscKey : " ";
    p.Load(name, format, "", answers);
    const std::vector<std::string> shown = Shown();
    // Fatal because the loop below indexes shown by the expected count. It leaves this helper
    // only; the calling test goes on.
    ASSERT_EQ(shown.size(), boxes.size()) << p.AllBoxes();
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_NE(shown[i].find(boxes[i]), std::string::npos) << shown[i];
    }
  }
};

TEST_F(LoaderTest, LoadsEveryFormatEndToEnd) {
  struct Case {
    const char* name;
    uint8_t format;  // chooser entry; 0 for a .BIN name
    std::string contents;
    // Address and value of the bytes to check. A few from each record are enough to show where it
    // went.
    std::vector<std::pair<int32_t, uint8_t>> expect;
    // The highest address stored, inclusive, so three bytes from 0 end at 2.
    int32_t end;
  };
  // In the MCS86 case the segment 1000h is multiplied by 16, which moves the next record to
  // 10000h. The S19 case also carries a header and a count record; neither may store anything or
  // raise a box.
  const std::vector<Case> cases = {
      {"C:\\ROM.BIN", 0, "ABC", {{0, 'A'}, {2, 'C'}}, 2},
      {"C:\\ROM.DAT", FormatBinary, "ABC", {{0, 'A'}, {2, 'C'}}, 2},
      {"C:\\I8.HEX",
       FormatIntellec8,
       Intel(0, 0, {0x41, 0x42}) + Intel(0, 0x1234, {0xAA, 0xBB}) + IntelEnd,
       {{0, 0x41}, {1, 0x42}, {0x1234, 0xAA}, {0x1235, 0xBB}},
       0x1235},
      {"C:\\MCS.HEX",
       FormatMcs86,
       Intel(0, 0x10, {0x01}) + Intel(2, 0, {0x10, 0x00}) + Intel(0, 0, {0x41}) + IntelEnd,
       {{0x10, 0x01}, {0x10000, 0x41}},
       0x10000},
      {"C:\\S1.S19",
       FormatMotorolaS1,
       "S00600004844521B\r\n" + Srec('1', {0x00, 0x00}, {0x41}) +
           Srec('1', {0x20, 0x00}, {0x11, 0x22, 0x33}) + "S5030002FA\r\n" + S9End,
       {{0, 0x41}, {0x2000, 0x11}, {0x2002, 0x33}},
       0x2002},
      {"C:\\EX.S28",
       FormatExormax,
       Srec('2', {0x01, 0x23, 0x45}, {0x41}) + Srec('8', {0, 0, 0}, {}),
       {{0x12345, 0x41}},
       0x12345},
      {"C:\\S3.S37",
       FormatMotorolaS3,
       Srec('3', {0x00, 0x05, 0x43, 0x21}, {0x41, 0x42}) + Srec('7', {0, 0, 0, 0}, {}),
       {{0x54321, 0x41}, {0x54322, 0x42}},
       0x54322},
      {"C:\\TEK.TEK",
       FormatTektronix,
       Tek(0, {0x41}) + Tek(0x1234, {0xAA, 0xBB}) + TekEnd,
       {{0, 0x41}, {0x1234, 0xAA}, {0x1235, 0xBB}},
       0x1235},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dos.AddFile(c.name, c.contents);
    // A loaded buffer asks whether to add: N replaces it.
    if (run().BufferLoaded) p.Type("N");
    // The N typed above is read first, because question 2 comes before the dialogs that this call
    // answers.
    p.Load(c.name, c.format);
    EXPECT_TRUE(Shown().empty()) << p.AllBoxes();
    for (auto [address, byte] : c.expect) EXPECT_EQ(p.Byte(address), byte) << address;
    EXPECT_EQ(cur().Start, 0);
    EXPECT_EQ(cur().End, c.end);
    EXPECT_EQ(cur().FileName, c.name);
    EXPECT_EQ(cur().Format, c.format);
    EXPECT_TRUE(run().BufferLoaded);
    EXPECT_FALSE(run().BufferModified);
    EXPECT_EQ(run().DefaultFileName, c.name);
    // The name has to reach the spare buffer as well as the current one.
    EXPECT_EQ(p.Store().SpareBuffer.FileName, c.name);
    EXPECT_EQ(KeyLineText().find("Loading"), std::string::npos) << "key line not restored";
    // Boxes pile up over the loop, so they are cleared for the next case to be judged on its own.
    p.Boxes.clear();
  }
}

TEST_F(LoaderTest, ReadsLinesEndedByCrLfOrCrOrLfUpToCtrlZ) {
  // One file mixes all three line ends. The record behind Ctrl-Z is valid and would store 44h at
  // address 3, so it can be told apart from a record dropped for its checksum.
  dos.AddFile("C:\\ENDS.HEX", ":0100000041BE\r:0100010042BC\n:0100020043BA\r\n" + IntelEnd +
                                  "\x1A:0100030044B8\r\n");
  p.Load("C:\\ENDS.HEX", FormatIntellec8);
  EXPECT_TRUE(Shown().empty()) << p.AllBoxes();  // Ctrl-Z ends the file: no error 11
  // The fourth byte is still the fill value FFh, which shows that reading stopped at Ctrl-Z.
  EXPECT_EQ(p.Bytes(0, 4), std::string("ABC") + '\xFF');
  EXPECT_EQ(cur().End, 2);
}

TEST_F(LoaderTest, RecordsInAnyOrderAcrossPagesKeepEveryByte) {
  Bytes sixteen(16);
  // Byte i holds A0h + i, so each address gives away its place in the record: 4000h is the ninth
  // byte and must read A8h.
  for (size_t i = 0; i < sixteen.size(); ++i) sixteen[i] = uint8_t(0xA0 + i);
  // Across the boundary of pages 0 and 1, then back into page 0, then far into page 3,
  // then overwriting part of the first record.
  dos.AddFile("C:\\PAGES.HEX", Intel(0, 0x3FF8, sixteen) + Intel(0, 0x0010, {0x11}) +
                                   Intel(0, 0xC000, {0x33}) + Intel(0, 0x3FFF, {0x55}) + IntelEnd);
  p.Load("C:\\PAGES.HEX", FormatIntellec8);
  EXPECT_TRUE(Shown().empty()) << p.AllBoxes();
  EXPECT_EQ(p.Byte(0x3FF8), 0xA0);
  // The neighbours 3FFEh and 4000h keep their values around the overwritten 3FFFh, so the page
  // came back from the swap file whole.
  EXPECT_EQ(p.Byte(0x3FFE), 0xA6);
  EXPECT_EQ(p.Byte(0x3FFF), 0x55);
  EXPECT_EQ(p.Byte(0x4000), 0xA8);
  EXPECT_EQ(p.Byte(0x4007), 0xAF);
  EXPECT_EQ(p.Byte(0x0010), 0x11);
  EXPECT_EQ(p.Byte(0xC000), 0x33);
  // Page 2 lies between the pages used and was never written, so it must read as fill.
  EXPECT_EQ(p.Byte(0x8000), 0xFF);
  // The end is the highest address seen, not that of the last record, which went to 3FFFh.
  EXPECT_EQ(cur().End, 0xC000);
}

// The offset is typed in hex and is added to the full address, after any segment base: 10000h + 0
// + 100h = 10100h, and for Tektronix 10h + 20h = 30h.
TEST_F(LoaderTest, OffsetPlacesTheFileInTheBuffer) {
  struct Case {
    const char* name;
    uint8_t format;
    std::string contents;
    const char* offset;
    std::vector<std::pair<int32_t, uint8_t>> expect;
    int32_t end;
  } cases[] = {
      {"C:\\AT.BIN", 0, "XYZ", "1000", {{0x1000, 'X'}, {0x1002, 'Z'}, {0x0FFF, 0xFF}}, 0x1002},
      {"C:\\AT.HEX",
       FormatMcs86,
       Intel(2, 0, {0x10, 0x00}) + Intel(0, 0, {0x41}) + IntelEnd,
       "100",
       {{0x10100, 0x41}},
       0x10100},
      {"C:\\AT.TEK", FormatTektronix, Tek(0x10, {0x41}) + TekEnd, "20", {{0x30, 0x41}}, 0x30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dos.AddFile(c.name, c.contents);
    if (run().BufferLoaded) p.Type("N");
    p.Load(c.name, c.format, c.offset);
    EXPECT_TRUE(Shown().empty()) << p.AllBoxes();
    for (auto [address, byte] : c.expect) EXPECT_EQ(p.Byte(address), byte) << address;
    // The range starts at 0 even if the first byte of the file lies higher, such as at 1000h.
    EXPECT_EQ(cur().Start, 0);
    EXPECT_EQ(cur().End, c.end);
  }
}

// The end comes from the exact size, not from the blocks read: 300 bytes end at 299, although the
// second block would reach 511.
TEST_F(LoaderTest, BinaryRangeFollowsTheFileSize) {
  struct Case {
    size_t size;
    int32_t end;
    bool loaded;
  } cases[] = {
      {300, 299, true},  // the rest of the last block is FillByte
      {256, 255, true},
      {1, 0, false},  // an End of 0 counts as no data
      {0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    dos.AddFile("C:\\SIZE.BIN", std::string(c.size, '\x5A'));
    // Question 2 comes up only for a buffer that counts as loaded. After the 1-byte file it does
    // not, and an N typed then would be taken by the file dialog.
    if (run().BufferLoaded) p.Type("N");
    p.Load("C:\\SIZE.BIN");
    EXPECT_EQ(cur().End, c.end);
    EXPECT_EQ(run().BufferLoaded, c.loaded);
    EXPECT_FALSE(run().BufferModified);
    // An empty file has no last byte; the address would be -1.
    if (c.size > 0) {
      EXPECT_EQ(p.Byte(int32_t(c.size) - 1), 0x5A);
    }
    EXPECT_EQ(p.Byte(int32_t(c.size)), 0xFF);
    EXPECT_EQ(p.Byte(511), 0xFF);
  }
}

TEST_F(LoaderTest, MergingAddsBehindTheDataAndKeepsTheFirstName) {
  // The first file fills 0 to 2FFh, so the second one lands at 300h and ends at 300h + 20h - 1 =
  // 31Fh.
  dos.AddFile("C:\\A.BIN", std::string(0x300, 'a'));
  dos.AddFile("C:\\B.BIN", std::string(0x20, 'b'));
  p.Load("C:\\A.BIN");
  p.Type("J");          // question 2: add
  p.Load("C:\\B.BIN");  // the offset proposed is the old End + 1
  EXPECT_EQ(p.Boxes.size(), 1u) << p.AllBoxes();
  EXPECT_TRUE(p.SawBox(Question2));
  EXPECT_EQ(cur().Offset, 0x300);
  EXPECT_EQ(p.Bytes(0x2FF, 2), "ab");
  EXPECT_EQ(p.Byte(0x31F), 'b');
  EXPECT_EQ(cur().Start, 0);
  EXPECT_EQ(cur().End, 0x31F);
  EXPECT_EQ(cur().FileName, "C:\\A.BIN");
  // The two names part here: the buffer keeps the name of the first file, while the default for
  // the next dialog follows the file read last.
  EXPECT_EQ(run().DefaultFileName, "C:\\B.BIN");
  EXPECT_TRUE(run().BufferModified);
  EXPECT_TRUE(run().BufferLoaded);
}

TEST_F(LoaderTest, MergingInsideTheDataNeitherPadsOverItNorShrinksTheRange) {
  dos.AddFile("C:\\A.BIN", std::string(0x300, 'a'));
  dos.AddFile("C:\\B.BIN", std::string(0x10, 'b'));
  p.Load("C:\\A.BIN");
  p.Type("J");
  // The 16 bytes go to 100h to 10Fh. The rest of their block would reach into the first file, so
  // padding is allowed only where no data lies.
  p.Load("C:\\B.BIN", 0, "100");
  EXPECT_EQ(p.Bytes(0xFF, 3), "abb");
  EXPECT_EQ(p.Bytes(0x10F, 2), "ba") << "the block padding overwrote the first file";
  EXPECT_EQ(p.Byte(0x2FF), 'a');
  // The merged part ends at 10Fh, below the old end, and must not pull the range down.
  EXPECT_EQ(cur().End, 0x2FF);
}

TEST_F(LoaderTest, MergingAHexFileWidensTheRange) {
  dos.AddFile("C:\\A.BIN", std::string(0x100, 'a'));
  // With the proposed offset of 100h, the records at 0 and 10h arrive at 100h and 110h, right
  // behind the binary data.
  dos.AddFile("C:\\M.HEX", Intel(0, 0, {0x41}) + Intel(0, 0x10, {0x42}) + IntelEnd);
  p.Load("C:\\A.BIN");
  p.Type("J");
  // The format list opens on the buffer's format (binary, entry 1).
  p.Load("C:\\M.HEX", FormatIntellec8);
  EXPECT_EQ(p.Byte(0x100), 0x41);
  EXPECT_EQ(p.Byte(0x110), 0x42);
  EXPECT_EQ(p.Byte(0xFF), 'a');
  EXPECT_EQ(cur().End, 0x110);
  EXPECT_EQ(cur().FileName, "C:\\A.BIN");
  EXPECT_TRUE(run().BufferModified);
}

TEST_F(LoaderTest, AnswerNoDiscardsTheBufferAndEscLeavesItAlone) {
  dos.AddFile("C:\\A.BIN", std::string(0x300, 'a'));
  dos.AddFile("C:\\B.BIN", std::string(0x10, 'b'));
  p.Load("C:\\A.BIN");

  p.Type(EscKey);  // question 2: Esc ends the command before any dialog
  // Called directly because no dialog should follow. Only the Esc is queued, and keys for a dialog
  // that never opens would be left over in TearDown.
  p.App->FileLoader.LoadFile();
  EXPECT_EQ(cur().FileName, "C:\\A.BIN");
  EXPECT_EQ(cur().End, 0x2FF);
  EXPECT_TRUE(run().BufferLoaded);
  EXPECT_EQ(p.Byte(0x2FF), 'a');

  p.Type("N");
  p.Load("C:\\B.BIN");
  EXPECT_EQ(cur().FileName, "C:\\B.BIN");
  EXPECT_EQ(cur().End, 0xF);
  // The new file covers 0 to 0Fh, so 10h is the first address at which a byte of the old one would
  // show.
  EXPECT_EQ(p.Byte(0x10), 0xFF) << "the first file is still in the buffer";
  EXPECT_FALSE(run().BufferModified);
}

TEST_F(LoaderTest, EscInTheFileDialogWhenMergingLeavesTheBufferAlone) {
  dos.AddFile("C:\\A.BIN", std::string(0x300, 'a'));
  p.Load("C:\\A.BIN");

  // J keeps the buffer, so an Esc afterwards has nothing to undo.
  p.Type("J");
  p.Type(EscKey);  // the name field
  p.App->FileLoader.LoadFile();
  EXPECT_TRUE(run().BufferLoaded);
  EXPECT_EQ(cur().FileName, "C:\\A.BIN");
  EXPECT_EQ(cur().End, 0x2FF);
  EXPECT_EQ(p.Byte(0x2FF), 'a');
}

// A load that is to replace the buffer empties it only once the new file is open: a
// load given up before that leaves the data, the range, the name and the flags as they
// were, a changed buffer still counts as changed, and the next load proposes the
// default name as after an emptied buffer.
TEST_F(LoaderTest, AReplacingLoadThatEndsBeforeItsFileIsOpenKeepsTheBuffer) {
  struct Case {
    const char* what;
    bool changed;      // the buffer was filled after the load, so it counts as changed
    const char* keys;  // after question 2 (answered N)
    bool openFails;
  };
  // Each script goes one step further than the one before: Esc at the name, a name and Esc at the
  // offset, then name and offset accepted and Esc for the error box.
  const Case cases[] = {
      {"Esc in the file dialog", false, "\x1B", false},
      {"Esc in the offset dialog", false, "C:\\B.BIN\r\x1B", false},
      {"the file cannot be opened", false, "C:\\B.BIN\r\r\x1B", true},
      {"a changed buffer, Esc in the file dialog", true, "\x1B", false},
      {"a changed buffer, Esc in the offset dialog", true, "C:\\B.BIN\r\x1B", false},
  };
  dos.AddFile("C:\\A.BIN", std::string(0x300, 'a'));
  dos.AddFile("C:\\B.BIN", std::string(0x10, 'b'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (run().BufferLoaded) p.Type("N");  // question 2: start afresh
    p.Load("C:\\A.BIN");
    if (c.changed) {
      // Fills 2F0h to 2FFh with 55h. That marks the buffer as changed and leaves 100h alone, so
      // both old and changed bytes can be checked afterwards.
      p.Type("2F0\r2FF\r55\r");
      p.App->DataCommands.DataFill();
    }
    ASSERT_EQ(run().BufferModified, c.changed);
    // Taken after the load of the first file, which sets the name itself.
    const std::string defaultName = run().DefaultFileName;
    // Drops the boxes of the preparing load, so the count at the end covers the abandoned one
    // alone.
    p.Boxes.clear();

    p.Type("N");
    p.Type(c.keys);
    // Set only now, after the first file has been loaded, so that the failure strikes the opening
    // of the second.
    if (c.openFails) dos.FailCall(DosCall::Open, 1);
    p.App->FileLoader.LoadFile();
    // Otherwise a fault that was not used up could hit the load that opens the next case.
    dos.ClearFaults();
    EXPECT_TRUE(run().BufferLoaded);
    EXPECT_EQ(run().BufferModified, c.changed);
    EXPECT_EQ(cur().FileName, "C:\\A.BIN");
    EXPECT_EQ(cur().Start, 0);
    EXPECT_EQ(cur().End, 0x2FF);
    EXPECT_EQ(p.Byte(0x100), 'a');
    // For a changed buffer the 55h must survive; restoring the file's contents would bring back
    // the a.
    EXPECT_EQ(p.Byte(0x2FF), c.changed ? 0x55 : 'a');
    EXPECT_EQ(run().DefaultFileName, defaultName);
    EXPECT_EQ(Shown().size(), c.openFails ? 1u : 0u) << p.AllBoxes();
  }
}

// The buffer is emptied only after the dialogs, yet they propose what they proposed for
// an emptied buffer: the default name, and the first entry of the " HEX-Files "
// chooser whatever format the buffer had.
TEST_F(LoaderTest, AReplacingLoadProposesTheDefaultNameAndTheFirstFormat) {
  dos.AddFile("C:\\A.HEX", Srec('1', {0, 0}, {0x41, 0x42}) + S9End);
  dos.AddFile("C:\\NEXT.HEX", Intel(0, 0x10, {0x43}) + IntelEnd);
  // Loaded as S1 so that the buffer's format differs from the chooser's first entry. If the
  // chooser opened on the buffer's format, the plain Enter below would pick S1.
  p.Load("C:\\A.HEX", FormatMotorolaS1);
  ASSERT_EQ(cur().Format, FormatMotorolaS1);
  ASSERT_EQ(cur().End, 1);
  // Set by hand to a name other than the loaded one, so that accepting the proposal shows where it
  // came from.
  run().DefaultFileName = "C:\\NEXT.HEX";

  p.Type("N");
  p.Type("\r");  // the name as proposed
  p.Type("\r");  // the chooser's entry as proposed
  p.AnswerOffset();
  p.App->FileLoader.LoadFile();
  EXPECT_EQ(cur().FileName, "C:\\NEXT.HEX");
  EXPECT_EQ(cur().Format, 1) << "\" nicht konvertieren \", the chooser's first entry";
  const std::string text = Intel(0, 0x10, {0x43});
  // Unconverted, the record's own characters start at address 0; a conversion would have put the
  // single byte 43h at 10h.
  EXPECT_EQ(p.Bytes(0, static_cast<int32_t>(text.size())), text) << "the file read as it is";
}

// --- errors ---

TEST_F(LoaderTest, AFileThatCannotBeOpenedIsError7AndLoadsNothing) {
  // Both ways of reading, binary and HEX, have to report the failed open alike.
  for (auto [name, format] :
       {std::pair{"C:\\A.BIN", uint8_t{0}}, std::pair{"C:\\A.HEX", FormatIntellec8}}) {
    SCOPED_TRACE(name);
    dos.AddFile(name, Intel(0, 0, {0x41}) + IntelEnd);
    dos.FailCall(DosCall::Open, 1);
    p.Load(name, format, "", EscKey);
    ASSERT_EQ(Shown().size(), 1u) << p.AllBoxes();
    // The box text already ends in C:\, so the first three characters of the name are skipped
    // before the two are joined.
    EXPECT_NE(Shown()[0].find(Error7 + std::string(name + 3) + " (5). "), std::string::npos)
        << Shown()[0];
    EXPECT_FALSE(run().BufferLoaded);
    EXPECT_EQ(KeyLineText().find("Loading"), std::string::npos);
    EXPECT_EQ(dos.OpenFiles(), 1u);  // the swap file only
    p.Boxes.clear();
  }
}

TEST_F(LoaderTest, AReadErrorIsError1AndKeepsWhatWasRead) {
  // More than one 4096-byte buffer of lines: the second refill fails.
  std::string text;
  // A record with one data byte is 15 characters long with its line end, so 512 of them make 7680.
  // The first 4096 hold 273 whole records, and the byte at 10h is well within them.
  for (uint16_t a = 0; a < 0x200; ++a) text += Intel(0, a, {uint8_t(a)});
  text += IntelEnd;
  ASSERT_GT(text.size(), 4096u);
  dos.AddFile("C:\\BIG.HEX", text);
  dos.FailCall(DosCall::Read, 2);
  p.Load("C:\\BIG.HEX", FormatIntellec8, "", EscKey);
  ASSERT_EQ(Shown().size(), 1u) << p.AllBoxes();  // no error 10, no notice
  EXPECT_NE(Shown()[0].find(Error1), std::string::npos) << Shown()[0];
  // Records from the first buffer stay stored although the load broke off.
  EXPECT_EQ(p.Byte(0x10), 0x10);
  EXPECT_TRUE(run().BufferLoaded);
  EXPECT_EQ(dos.OpenFiles(), 1u);
}

TEST_F(LoaderTest, ABinaryReadErrorIsReportedNotTakenForTheEnd) {
  dos.AddFile("C:\\BIG.BIN", std::string(1000, 'x'));
  // The first read succeeds and the second fails within the file. Without a check of the error
  // this would look like a file that simply ended early.
  dos.FailCall(DosCall::Read, 2);
  p.Load("C:\\BIG.BIN", 0, "", EscKey);
  ASSERT_EQ(Shown().size(), 1u) << p.AllBoxes();
  EXPECT_NE(Shown()[0].find(Error1), std::string::npos) << Shown()[0];
  // The last byte delivered by the first read.
  EXPECT_EQ(p.Byte(255), 'x');
  EXPECT_EQ(dos.OpenFiles(), 1u);
}

TEST_F(LoaderTest, ASwapFileFailureIsError3) {
  // HEX: the loop stops at the first page change, the finish's page write fails too.
  dos.AddFile("C:\\TWO.HEX", Intel(0, 0, {0x41}) + Intel(0, 0x8000, {0x42}) + IntelEnd);
  dos.FailCall(DosCall::Write, 1, DosFailMode::FromThenOn);
  p.Load("C:\\TWO.HEX", FormatIntellec8, "", std::string(EscKey) + EscKey);
  ASSERT_EQ(Shown().size(), 2u) << p.AllBoxes();
  EXPECT_TRUE(p.SawBox(Error3));
  // The end record was never reached, but its absence is a result of the failure and must not be
  // reported on top of it.
  EXPECT_FALSE(p.SawBox(Error10));
  EXPECT_EQ(dos.OpenFiles(), 1u);

  // Binary: the command ends at once.
  p.Boxes.clear();
  // More than one page of 4000h bytes, so the binary load has to write to the swap file as well.
  // The fault set above is still in force.
  dos.AddFile("C:\\BIG.BIN", std::string(20000, 'x'));
  if (run().BufferLoaded) p.Type("N");
  p.Load("C:\\BIG.BIN", 0, "", EscKey);
  ASSERT_EQ(Shown().size(), 1u) << p.AllBoxes();
  EXPECT_TRUE(p.SawBox(Error3));
  EXPECT_FALSE(run().BufferLoaded);
  EXPECT_EQ(KeyLineText().find("Loading"), std::string::npos);
  EXPECT_EQ(dos.OpenFiles(), 1u);
}

TEST_F(LoaderTest, ACloseFailureIsError8) {
  dos.AddFile("C:\\A.BIN", "ABC");
  dos.FailCall(DosCall::Close, 1);
  p.Load("C:\\A.BIN", 0, "", EscKey);
  ASSERT_EQ(Shown().size(), 1u) << p.AllBoxes();
  EXPECT_TRUE(p.SawBox(Error8)) << p.AllBoxes();
  EXPECT_FALSE(run().BufferLoaded) << "binary: the command ends without the finish";

  p.Boxes.clear();
  // Two records, so that the end is 1. With a single byte at 0 the end would be 0, which counts as
  // no data, and BufferLoaded could not show that the finish ran.
  dos.AddFile("C:\\A.HEX", Intel(0, 0, {0x41}) + Intel(0, 1, {0x42}) + IntelEnd);
  dos.FailCall(DosCall::Close, 1);
  p.Load("C:\\A.HEX", FormatIntellec8, "", EscKey);
  ASSERT_EQ(Shown().size(), 1u) << p.AllBoxes();
  EXPECT_TRUE(p.SawBox(Error8)) << p.AllBoxes();
  EXPECT_TRUE(run().BufferLoaded) << "HEX: the finish runs";
  EXPECT_EQ(p.Byte(1), 0x42);
}

// The refusal has to come from the address itself, before memory or swap space is claimed for it.
// 1000000h is one past the last buffer address, 80000000h no longer fits a positive 32-bit
// integer, and segment 2000h gives 20000h, exactly the size of the small heap.
TEST_F(LoaderTest, AnExtendedAddressPastFreeMemoryIsError9AndStopsTheLoad) {
  struct Case {
    const char* note;
    uint8_t format;
    std::string contents;
    int32_t memAvail;
    int32_t kept;     // address of the byte stored before the refused record
    int32_t dropped;  // address a later record would have filled
  };
  const std::vector<Case> cases = {
      {"S3 at 16 MiB", FormatMotorolaS3,
       Srec('3', {0, 0, 0, 0}, {0x41}) + Srec('3', {0x01, 0, 0, 0}, {0x42}) +
           Srec('3', {0, 0, 0, 1}, {0x43}) + Srec('7', {0, 0, 0, 0}, {}),
       DosMemory::DefaultMemAvail, 0, 1},
      {"S3 at 2 GiB", FormatMotorolaS3,
       Srec('3', {0, 0, 0, 0}, {0x41}) + Srec('3', {0x80, 0, 0, 0}, {0x42}) +
           Srec('3', {0, 0, 0, 1}, {0x43}) + Srec('7', {0, 0, 0, 0}, {}),
       DosMemory::DefaultMemAvail, 0, 1},
      {"segment on a small heap", FormatMcs86,
       Intel(0, 0, {0x41}) + Intel(2, 0, {0x20, 0x00}) + Intel(0, 1, {0x43}) + IntelEnd, 0x20000, 0,
       0x20001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    // Set for each case, so the small heap of one does not carry over to another.
    dos.SetMemAvail(c.memAvail);
    dos.AddFile("C:\\BASE.HEX", c.contents);
    if (run().BufferLoaded) p.Type("N");
    p.Load("C:\\BASE.HEX", c.format, "", EscKey);
    ASSERT_EQ(Shown().size(), 1u) << p.AllBoxes();  // no closing messages
    EXPECT_TRUE(p.SawBox(Error9)) << p.AllBoxes();
    EXPECT_EQ(p.Byte(c.kept), 0x41);
    // The refused address must not widen the range, which still ends at the byte stored before it.
    EXPECT_EQ(cur().End, c.kept);
    EXPECT_TRUE(run().BufferLoaded || cur().End == 0);
    // At most one page: reaching for a far address would otherwise have filled the file with all
    // the pages up to it. A swap file that does not exist counts as empty.
    EXPECT_LE(dos.Contents("C:\\VIRADAV.$$$").value_or("").size(), size_t{SwapPageSize})
        << "the swap file grew";
    p.Boxes.clear();
  }
}

TEST_F(LoaderTest, BytesPastTheLastBufferAddressAreError9) {
  // Each byte holds its own index, so the value at the last address tells how many were stored.
  Bytes run32(32);
  for (size_t i = 0; i < run32.size(); ++i) run32[i] = uint8_t(i);
  struct Case {
    const char* note;
    const char* name;
    uint8_t format;
    std::string contents;
    const char* offset;
    int32_t firstStored;
  };
  const std::vector<Case> cases = {
      {"S2 record across FFFFFFh", "C:\\TOP.S28", FormatExormax,
       Srec('2', {0xFF, 0xFF, 0xF0}, run32) + Srec('2', {0, 0, 0}, {0x77}) +
           Srec('8', {0, 0, 0}, {}),
       "", 0xFFFFF0},
      {"offset pushes an Intel record across", "C:\\TOP.HEX", FormatIntellec8,
       Intel(0, 0, run32) + Intel(0, 0x40, {0x77}) + IntelEnd, "FFFFF0", 0xFFFFF0},
      {"offset pushes a binary file across", "C:\\TOP.BIN", 0,
       std::string(reinterpret_cast<const char*>(run32.data()), 32) + std::string(0x200, 'x'),
       "FFFFF0", 0xFFFFF0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    dos.AddFile(c.name, c.contents);
    if (run().BufferLoaded) p.Type("N");
    p.Load(c.name, c.format, c.offset, EscKey);
    ASSERT_EQ(Shown().size(), 1u) << p.AllBoxes();
    EXPECT_TRUE(p.SawBox(Error9)) << p.AllBoxes();
    EXPECT_EQ(p.Byte(c.firstStored), 0);
    // From FFFFF0h on, 16 of the 32 bytes fit. Index 15 is the last of them, so the fitting part
    // is kept and only the rest is refused.
    EXPECT_EQ(p.Byte(0xFFFFFF), 15);
    EXPECT_EQ(cur().End, 0xFFFFFF);
    EXPECT_TRUE(run().BufferLoaded);
    // Here the swap file does grow to its full size, one byte for each address from 0 to the last.
    EXPECT_EQ(dos.Contents("C:\\VIRADAV.$$$").value_or("").size(), size_t{MaxBufferAddress} + 1);
    p.Boxes.clear();
  }
  // The record behind the refused one was not read.
  EXPECT_NE(p.Byte(0x40), 0x77);
}

TEST_F(LoaderTest, EndRecordProblemsAndFailedChecksAreReportedAfterTheLoad) {
  // The order of the boxes is part of the check: first the problem with the end record, then the
  // count of failed lines, then the closing notice.
  struct Case {
    const char* note;
    uint8_t format;
    std::string contents;
    std::vector<std::string> boxes;  // in order
    int32_t lastStored;
  };
  const std::string bad = ":0100050045B0\r\n";  // checksum off by one
  const std::vector<Case> cases = {
      {"no end record",
       FormatIntellec8,
       Intel(0, 0, {0x41}) + Intel(0, 7, {0x47}),
       {Error10, Notice4},
       7},
      {"lines after the end record",
       FormatMotorolaS1,
       Srec('1', {0, 0}, {0x41}) + Srec('1', {0, 7}, {0x47}) + S9End + Srec('1', {0, 9}, {0x49}),
       {Error11, Notice4},
       7},
      {"three failed checks",
       FormatIntellec8,
       Intel(0, 0, {0x41}) + bad + ":00000000\r\n" + Intel(0, 7, {0x47}) + ":0100060046BF\r\n" +
           IntelEnd,
       {" Konvertierungsfehler in 3 Zeilen. ", Notice4},
       7},
      {"failed checks and no end record",
       FormatIntellec8,
       Intel(0, 0, {0x41}) + bad,
       {Error10, " Konvertierungsfehler in 1 Zeilen. ", Notice4},
       5},
      {"failed check and lines after the end",
       FormatIntellec8,
       bad + IntelEnd + Intel(0, 9, {0x49}),
       {Error11, " Konvertierungsfehler in 1 Zeilen. ", Notice4},
       5},
      {"Tektronix reads on after its termination",
       FormatTektronix,
       Tek(0, {0x41}) + TekEnd + Tek(7, {0x47}),
       {},
       7},
      {"Tektronix without termination",
       FormatTektronix,
       Tek(0, {0x41}) + Tek(7, {0x47}),
       {Error10, Notice4},
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    dos.AddFile("C:\\CHK.HEX", c.contents);
    if (run().BufferLoaded) p.Type("N");
    // An empty list of boxes, as for the Tektronix file that reads on, queues no answers, so an
    // unexpected box would run out of keys.
    LoadExpectingBoxes("C:\\CHK.HEX", c.format, c.boxes);
    // Every record read is in the buffer, whatever its checks said.
    EXPECT_EQ(p.Byte(c.lastStored), c.lastStored == 5 ? 0x45 : 0x47);
    EXPECT_EQ(cur().End, c.lastStored);
    EXPECT_TRUE(run().BufferLoaded);
    EXPECT_EQ(p.Byte(9), 0xFF) << "a record behind the end record was stored";
    p.Boxes.clear();
  }
}

TEST_F(LoaderTest, AFileWhoseRecordsTheFormatIgnoresIsReportedWhenNothingIsStored) {
  // Leaves / and the decimal digits alone and changes the hex letters, so nothing but the case of
  // the records is different.
  auto lower = [](std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  struct Case {
    const char* note;
    uint8_t format;
    std::string contents;
    std::vector<std::string> boxes;  // in order
  };
  // The counts take in the ignored data records, not the header or the end record. The S8 and S7
  // lines still count as an end even though their data records are ignored, so error 10 appears
  // only in the last case, which has none.
  const std::vector<Case> cases = {
      {"S2 file read as Motorola S1",
       FormatMotorolaS1,
       "S00600004844521B\r\n" + Srec('2', {0x01, 0, 0}, {0x41}) + Srec('2', {0x01, 0, 1}, {0x42}) +
           Srec('8', {0, 0, 0}, {}),
       {" Konvertierungsfehler in 2 Zeilen. ", Notice4}},
      {"S3 file read as Exormax",
       FormatExormax,
       Srec('3', {0, 0x01, 0, 0}, {0x41}) + Srec('3', {0, 0x01, 0, 1}, {0x42}) +
           Srec('3', {0, 0x01, 0, 2}, {0x43}) + Srec('7', {0, 0, 0, 0}, {}),
       {" Konvertierungsfehler in 3 Zeilen. ", Notice4}},
      {"Tektronix in lower case",
       FormatTektronix,
       lower(Tek(0, {0xAB})) + lower(Tek(0x10, {0xCD, 0xEF})) + TekEnd,
       {" Konvertierungsfehler in 2 Zeilen. ", Notice4}},
      {"S2 file without end record read as S1",
       FormatMotorolaS1,
       Srec('2', {0x01, 0, 0}, {0x41}),
       {Error10, " Konvertierungsfehler in 1 Zeilen. ", Notice4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    dos.AddFile("C:\\NONE.HEX", c.contents);
    // No N is queued in this loop: nothing is stored, the buffer never counts as loaded, and so
    // question 2 does not come up.
    LoadExpectingBoxes("C:\\NONE.HEX", c.format, c.boxes);
    EXPECT_EQ(cur().End, 0);
    EXPECT_FALSE(run().BufferLoaded);
    p.Boxes.clear();
  }
}

TEST_F(LoaderTest, AMixedFileThatStoresDataSaysNothingOfTheRecordsItIgnores) {
  struct Case {
    const char* note;
    uint8_t format;
    std::string contents;
    int32_t address;  // of the byte 41h
  };
  // Each file has one record the format takes and one it passes over. The ignored S2 and S3
  // records lie above the good one, at 10000h and 20000h, so storing them would move the end. The
  // lower-case Tektronix line has correct checksums, 02 and 0B, and is passed over for its letters
  // alone.
  const std::vector<Case> cases = {
      {"S1 and S2 read as S1", FormatMotorolaS1,
       Srec('2', {0x01, 0, 0}, {0x99}) + Srec('1', {0, 0x20}, {0x41}) + S9End, 0x20},
      {"S2 and S3 read as Exormax", FormatExormax,
       Srec('3', {0, 0x02, 0, 0}, {0x99}) + Srec('2', {0x01, 0, 0x20}, {0x41}) +
           Srec('8', {0, 0, 0}, {}),
       0x10020},
      {"Tektronix upper and lower case", FormatTektronix,
       Tek(0x30, {0x41}) + "/00100102a10b\r\n" + TekEnd, 0x30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    dos.AddFile("C:\\MIX.HEX", c.contents);
    if (run().BufferLoaded) p.Type("N");
    p.Load("C:\\MIX.HEX", c.format);
    // Unlike in the test before, something was stored, so the ignored records are not counted as
    // conversion errors.
    EXPECT_TRUE(Shown().empty()) << p.AllBoxes();
    EXPECT_EQ(p.Byte(c.address), 0x41);
    EXPECT_EQ(cur().End, c.address);
    EXPECT_TRUE(run().BufferLoaded);
    p.Boxes.clear();
  }
}

}  // namespace
}  // namespace viradav
