// The address-range dialogs: the one small framed dialog every command uses to ask for
// the part of the buffer or of a device it works on (start, end and a third value, with
// the derived length), and the data-width chooser of the EPROM actions. Each RangeKind
// is one row of a fixed table: title, number of fields, height, label prefixes and what
// each field edits.
//
// Owns nothing between calls: the window and the chooser menu live for one call. Works
// on a copy of the caller's BufferDescriptor and writes it back only when the user
// confirms; the only shared values it changes are AbortFlag and, through the width
// chooser, DataWidth. Shows error 20 itself; never reads or writes buffer bytes.
// Addresses are 32-bit values of which the fields show and take 24 bits.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "buffer/buffer_descriptor.h"

namespace viradav {

class Input;
class MainScreen;
class Menus;
class Messages;
class Windows;
struct RunValues;
struct Window;

enum class RangeKind : uint8_t {
  FileRange,    // " File-Bereich ": save (SpareBuffer)
  FillRange,    // " Bereich füllen ": fill (CurrentBuffer)
  DeviceRange,  // " EPROM-Aktion ": device operations (SecondBuffer), asks the width
  FileOffset,   // " File-Offset ": load and the editor's goto (CurrentBuffer)
  DataRange,    // " Data-Aktion ": move and compare (SecondBuffer)
  IoRange,      // " IO-Adreßraum ": the card's IO address (SecondBuffer)
};

// What one field of a dialog edits in the descriptor.
enum class RangeField : uint8_t { None, Start, End, Offset, FillValue };

struct RangeKindRow {
  RangeKind Kind;
  std::string_view Title;    // code page 437, blanks included
  uint8_t Fields;            // 1 to 3
  uint8_t Height;            // interior rows minus one
  std::string_view Prefix1;  // labels of fields 1 and 2 and the length line
  std::string_view Prefix2;  // label of an address in field 3; empty when there is none
  RangeField Field1, Field2, Field3;
  bool EndIsLimit;  // start and end may not exceed the end the dialog holds
  bool AsksWidth;   // the width chooser after the end field, for EPROMs
};

// Code page 437: 0x81 ü, 0xE1 ß.
inline constexpr std::array<RangeKindRow, 6> RangeKinds{{
    {RangeKind::FileRange, " File-Bereich ", 2, 3, "Speicher-", "", RangeField::Start,
     RangeField::End, RangeField::None, false, false},
    {RangeKind::FillRange, " Bereich f\x81llen ", 3, 5, "Speicher-", "F\x81llbyte",
     RangeField::Start, RangeField::End, RangeField::FillValue, false, false},
    {RangeKind::DeviceRange, " EPROM-Aktion ", 3, 5, "EPROM-", "Speicher-", RangeField::Start,
     RangeField::End, RangeField::Offset, true, true},
    {RangeKind::FileOffset, " File-Offset ", 1, 1, "Speicher-", "", RangeField::Offset,
     RangeField::None, RangeField::None, false, false},
    {RangeKind::DataRange, " Data-Aktion ", 3, 5, "Speicher-", "Ziel-", RangeField::Start,
     RangeField::End, RangeField::Offset, true, false},
    {RangeKind::IoRange, " IO-Adre\xE1raum ", 1, 1, "IO-", "", RangeField::Start, RangeField::None,
     RangeField::None, false, false},
}};

const RangeKindRow& RangeKindOf(RangeKind kind);

// The words laid after a prefix. 0x84 ä.
inline constexpr std::string_view StartWord = "Start";
inline constexpr std::string_view EndWord = "Ende";
inline constexpr std::string_view LengthWord = "L\x84nge";

// A field label of 20 characters: the prefix laid over 18 middle dots (0xFA) and " $",
// then the word right after the prefix when it is not empty and both together are
// shorter than 19 characters.
std::string RangeLabel(std::string_view prefix, std::string_view word);
// "Füllbyte", 14 middle dots and " $": 24 characters, so that the two digits end in
// the column where the six digits of an address end.
std::string FillByteLabel();
// The length line's value: end - start + 1 as six hex digits. The whole 24-bit space
// (0 .. FFFFFF) has no six-digit length and shows as 1000000.
std::string RangeLengthText(int32_t start, int32_t end);

// The key line while a range dialog runs: $-HEX, <─┘ and <ESC>-Exit (0xC4 ─, 0xD9 ┘).
inline constexpr std::string_view RangeKeyLineText = "     -HEX            -Exit";
inline constexpr std::string_view RangeKeyLineKeys = "    $      <\xC4\xD9  <ESC>     ";

// The data widths the chooser offers; the row of a name is its DataWidth.
inline constexpr uint8_t WidthCount = 3;
inline constexpr std::array<std::string_view, WidthCount> WidthNames{" BYTE      ", " WORD odd  ",
                                                                     " WORD even "};

class RangeDialogs {
 public:
  RangeDialogs(Windows& windows, Input& input, Menus& menus, Messages& messages,
               MainScreen& mainScreen, RunValues& run)
      : Windows_(windows),
        Input_(input),
        Menus_(menus),
        Messages_(messages),
        MainScreen_(mainScreen),
        Run_(run) {}

  // Asks for the range of the kind in its dialog. The caller sets the descriptor up
  // first (for DeviceRange and DataRange its End is the highest end the user may give).
  // True: confirmed with Enter (or a function key where those end fields); the whole
  // descriptor is replaced by the edited copy, addresses cut to 24 bits. False: Esc in
  // a field or in the width chooser, or the dialog could not be shown; the descriptor
  // is unchanged. AbortFlag is set exactly when the result is false. DataWidth keeps a
  // width chosen before an Esc in the last field.
  bool RangeDialog(BufferDescriptor& descriptor, RangeKind kind);

  // The data-width chooser, opened on width w. Returns the chosen DataWidth 1 to
  // WidthCount, or 0 after Esc, when w is not 1 to WidthCount, or when the chooser
  // could not be shown. Sets nothing itself.
  uint8_t ChooseWidth(uint8_t w);

 private:
  // One pass over the kind's fields: mode 0 draws them, mode 1 edits them.
  void FieldSequence(BufferDescriptor& c, const RangeKindRow& k, uint8_t mode, Window* dialog);
  // Edits an address field; with a limit, a value above it beeps and, when editing,
  // the field is offered again.
  void AddressField(uint8_t mode, int row, const std::string& label, int32_t& value,
                    const int32_t* limit);

  Windows& Windows_;
  Input& Input_;
  Menus& Menus_;
  Messages& Messages_;
  MainScreen& MainScreen_;
  RunValues& Run_;
};

}  // namespace viradav
