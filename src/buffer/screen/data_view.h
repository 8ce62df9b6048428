// Data / Dump and Data / Edit: the buffer shown 256 bytes at a time in the DataWindow,
// 16 rows of 16 bytes as hexadecimal and as code page 437 characters, paged with
// PgUp / PgDn and F9 (goto through the " File-Offset " dialog). The editor lets the
// user overtype bytes in hexadecimal or as characters (F8 switches); changes collect
// in the block (Block) and marked in the highlight colours, and reach the buffer
// only through StoreEditBlock: F5, or yes to question 8 when a changed block is left.
//
// Owns the DataWindow from OpenDataWindow to CloseDataWindow and the editor's state of
// the block shown. While the window is open CurrentBuffer holds the range widened to
// whole blocks and SecondBuffer the real one; CloseDataWindow puts the real one back.
// Reads and writes bytes only through the buffer store. A stored edit outside the real
// range widens it to take in the changed bytes, as a fill does.
// Positions are relative to the DataWindow's interior, counted from 1.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace viradav {

class BufferStore;
class Input;
class MainScreen;
class Messages;
class RangeDialogs;
class Windows;
struct RunValues;
struct Window;

inline constexpr int BlockSize = 256;

// Where byte i (0 .. 255) of the block is shown: its two hex digits, its character,
// its row. Four groups of four bytes, an extra blank between groups.
constexpr int HexColumn(int i) { return 10 + 3 * (i % 16) + (i % 16) / 4; }
constexpr int CharColumn(int i) { return 62 + i % 16; }
constexpr int BlockRow(int i) { return 4 + i / 16; }
constexpr int NameRow = 1;

// One block row: address, two blanks, 16 bytes in hex (blank after each, one more
// after the 4th, 8th and 12th), one blank, 16 characters. 76 characters.
std::string BlockRowText(int32_t address, const uint8_t* bytes);

// Code page 437: 0x12 ↕, 0xC4 ─.
inline constexpr std::string_view DumpTitle = " File View ";
inline constexpr std::string_view EditTitle = " File Edit ";
inline constexpr std::string_view DumpKeyText = "                      -Exit      -GoTo";
inline constexpr std::string_view DumpKeyNames = "            Pg\x12  <ESC>         F9 ";
inline constexpr std::string_view EditKeyText =
    "                      -Exit      -Update    -Cancel    -ASCII/Hex    -GoTo";
inline constexpr std::string_view EditKeyNames =
    "     <\xC4\x12\xC4>  Pg\x12  <ESC>         F5         F6         F8            F9";

class DataView {
 public:
  DataView(BufferStore& store, Windows& windows, Input& input, Messages& messages, MainScreen& face,
           RangeDialogs& ranges, RunValues& run)
      : Store_(store),
        Windows_(windows),
        Input_(input),
        Messages_(messages),
        Face_(face),
        Ranges_(ranges),
        Run_(run) {}

  // The commands (Edit runs only when Data Modify allows it; the command table checks).
  void DataDump();
  void DataEdit();

  // An empty buffer is shown only after question 7, then reset and spread over the
  // chosen device. Keeps the real range in SecondBuffer, widens CurrentBuffer's to
  // whole blocks with Cursor on the first, creates the window. False when the user
  // declined or the reset failed.
  bool OpenDataWindow();
  // Disposes of the window; Offset 0 and the real Start and End back (the status lines
  // redrawn when a stored edit widened them). Cursor and the page fields stay.
  void CloseDataWindow();
  // Reads the block at Cursor into Block and draws it with the file name. A block
  // of a page the buffer never reached shows the FillByte. False after error 3.
  bool LoadEditBlock();
  // Writes Block into the buffer at Cursor. True: BlockModified clear,
  // BufferModified set, the real range widened to every byte marked as changed. False
  // after error 3, the block still marked as changed and the resident page as the swap
  // file holds it.
  bool StoreEditBlock();
  // Acts on Input::LastKey: PgDn / PgUp by one block inside the range, F9 goto,
  // Esc and F10 nothing, any other key beeps.
  void EditNavigate(bool inEditor);

  // The editor's state of the block shown.
  int Position = 0;        // p, the byte being edited, 0 .. 255
  bool AsciiMode = false;  // characters instead of hexadecimal
  bool BlockModified = false;
  std::bitset<BlockSize> ChangeMarks;
  std::array<uint8_t, BlockSize> Block{};  // the bytes of the block shown, as edited
  Window* DataWindow = nullptr;
  // A stored edit widened the real range since the window was opened.
  bool RangeWidened = false;

 private:
  bool ShowDataWindow(std::string_view title);
  void GoTo(bool inEditor);
  // One field on byte p; true when it changed the byte.
  bool EditByte(int p);
  // The change marks in the highlight colours while the block is modified, else back in
  // the window's colours (and the marks cleared).
  void RecolourMarks();
  // Question 8 for a changed block; yes stores it.
  void OfferStore();
  // The real range (SecondBuffer) takes in the bytes of the block marked as changed.
  void WidenRangeToChanges();

  BufferStore& Store_;
  Windows& Windows_;
  Input& Input_;
  Messages& Messages_;
  MainScreen& Face_;
  RangeDialogs& Ranges_;
  RunValues& Run_;
};

}  // namespace viradav
