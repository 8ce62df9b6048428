/*
 * Asks for address ranges, and for some kinds a fill byte or data width, in a small window laid
 * out by the kind's table row. RangeDialog edits a copy of the descriptor and runs FieldSequence
 * over it twice: in mode 0 to put out the fields, then in mode 1 to take the answers. AbortFlag
 * carries a cancel from any depth back to RangeDialog, which copies the result to the caller only
 * when the flag is clear.
 */
#include "buffer/screen/range_dialog.h"

#include <algorithm>

#include "core/messages.h"
#include "core/run_values.h"
#include "core/text.h"
#include "tui/input.h"
#include "tui/main_screen.h"
#include "tui/menus.h"
#include "tui/messages.h"
#include "tui/windows.h"

namespace viradav {

namespace {

constexpr uint8_t MiddleDot = 0xFA;
constexpr size_t LabelLength = 20;
constexpr uint8_t SingleFrame = 0;
constexpr int64_t AddressSpace = 0x1000000;  // 24-bit addresses

// Interior columns of every range dialog; rows follow the screen's height.
constexpr uint8_t DialogLeft = 10;
constexpr uint8_t DialogRight = 37;

// Interior of the width chooser: as wide as its names, one row per width.
constexpr uint8_t ChooserLeft = 40;
constexpr uint8_t ChooserTop = 14;
constexpr std::string_view ChooserTitle = " Breite ";

// Points into the descriptor passed in, so a caller can edit the field in place. Null stands for a
// field that is not an address.
int32_t* AddressOf(BufferDescriptor& c, RangeField field) {
  switch (field) {
    case RangeField::Start:
      return &c.Start;
    case RangeField::End:
      return &c.End;
    case RangeField::Offset:
      return &c.Offset;
    case RangeField::FillValue:
    case RangeField::None:
      return nullptr;
  }
  return nullptr;
}

}  // namespace

const RangeKindRow& RangeKindOf(RangeKind kind) {
  for (const RangeKindRow& row : RangeKinds) {
    if (row.Kind == kind) return row;
  }
  return RangeKinds[0];  // not reached: the table has a row for every kind
}

// Always 20 characters: 18 cells of dots, then " $". The prefix overwrites the dots from the left
// and the word follows it directly. A 6-letter prefix and a 5-letter word leave 7 dots. A word
// that would not fit in the 18 cells with its prefix is left out, which keeps the " $" whole.
std::string RangeLabel(std::string_view prefix, std::string_view word) {
  std::string label(LabelLength - 2, static_cast<char>(MiddleDot));
  label += " $";
  label.replace(0, std::min(prefix.size(), LabelLength), prefix.substr(0, LabelLength));
  if (!word.empty() && prefix.size() + word.size() < 19) {
    label.replace(prefix.size(), word.size(), word);
  }
  return label;
}

std::string FillByteLabel() {
  std::string label = RangeLabel("F\x81llbyte", "");
  // Four more dots make the label 24 characters, so two hex digits end in the same column as six
  // after a 20-character label.
  label.insert(9, 4, static_cast<char>(MiddleDot));
  return label;
}

// Both ends count: 0x100..0x1FF gives 0x100. The full range 0..0xFFFFFF gives 0x1000000, one digit
// more than a 24-bit address has, so it gets its own text. The 64-bit sum keeps the subtraction
// from overflowing.
std::string RangeLengthText(int32_t start, int32_t end) {
  const int64_t length = static_cast<int64_t>(end) - start + 1;
  if (length == AddressSpace) return "1000000";
  return HexAddress(static_cast<int32_t>(length));
}

bool RangeDialogs::RangeDialog(BufferDescriptor& descriptor, RangeKind kind) {
  const RangeKindRow& k = RangeKindOf(kind);
  BufferDescriptor c = descriptor;
  Run_.AbortFlag = false;

  const ColourScheme& colours = Input_.Colours;
  // Just above the middle: a screen of 25 rows gives 12 - 1 = 11.
  const int top = Windows_.Output().ScreenRows / 2 - 1;
  Window* dialog = Windows_.CreateWindow(
      DialogLeft, static_cast<uint8_t>(top), DialogRight, static_cast<uint8_t>(top + k.Height), 0,
      0, colours.WindowFg, colours.WindowBg, SingleFrame, colours.WindowFg, colours.WindowBg);
  if (dialog == nullptr) {
    // Nothing was asked, so nothing may count as confirmed.
    Run_.AbortFlag = true;
    return false;
  }
  Windows_.SetWindowTitle(dialog, std::string(k.Title), colours.WindowFg, colours.WindowBg, 0);
  if (!Windows_.ShowWindow(dialog)) {
    // The window exists by now, so it must be disposed of even though it was never shown.
    Windows_.DisposeWindow(dialog);
    Run_.AbortFlag = true;
    return false;
  }

  FieldSequence(c, k, 0, dialog);
  Window* keyLine = MainScreen_.SecondKeyLine;
  if (keyLine != nullptr) {
    Messages_.ShowKeyLine(keyLine, std::string(RangeKeyLineText), std::string(RangeKeyLineKeys));
  }
  FieldSequence(c, k, 1, dialog);
  if (keyLine != nullptr) Messages_.RestoreKeyLine(keyLine);
  Windows_.DisposeWindow(dialog);

  if (Run_.AbortFlag) return false;
  descriptor = c;
  return true;
}

void RangeDialogs::AddressField(uint8_t mode, int row, const std::string& label, int32_t& value,
                                const int32_t* limit) {
  for (;;) {
    Input_.EditHexAddressField(mode, 2, row, label, value);
    // Esc leaves at once, whatever the field holds: the copy is thrown away anyway.
    if (limit == nullptr || Run_.AbortFlag || value <= *limit) return;
    Input_.Beep();
    // Only mode 1 repeats the question; the mode 0 pass goes on to its next field.
    if (mode == 0) return;
  }
}

void RangeDialogs::FieldSequence(BufferDescriptor& c, const RangeKindRow& k, uint8_t mode,
                                 Window* dialog) {
  // A pointer, not a copy, so the start is checked against the latest end. If the dialog opened
  // with 0x1FF and 0xFF was then accepted, a start of 0x180 is refused.
  const int32_t* limit = k.EndIsLimit ? &c.End : nullptr;
  Run_.AbortFlag = false;
  int i = 1;
  while (i <= k.Fields && !Run_.AbortFlag) {
    if (i == 1) {
      int32_t* field = AddressOf(c, k.Field1);
      int32_t v = *field;
      AddressField(mode, 2, RangeLabel(k.Prefix1, StartWord), v, limit);
      *field = v;
    } else if (i == 2) {
      // The limit is the end held so far: the one the dialog was opened with, or the
      // one accepted last.
      int32_t v = c.End;
      // Edited in v, because a limit that moved along with the value could never be exceeded.
      AddressField(mode, 3, RangeLabel(k.Prefix1, EndWord), v, limit);
      c.End = v;
      if (!Run_.AbortFlag) {
        // Equal addresses pass: they are a range of one byte.
        if (mode == 1 && c.Start > c.End) {
          Input_.Beep();
          Messages_.ReportError(ErrorStartAboveEnd, "");
          // Reporting an error can set AbortFlag, which would end the loop as a cancel instead of
          // asking for the start again.
          Run_.AbortFlag = false;
          Windows_.SelectWindow(dialog);
          i = 1;
          continue;
        }
        if (mode == 1 && k.AsksWidth && Run_.MemoryKind == 1) {
          const uint8_t w = ChooseWidth(Run_.DataWidth);
          Windows_.SelectWindow(dialog);
          if (w >= 1 && w <= WidthCount) {
            Run_.DataWidth = w;
          } else {
            // No width chosen counts as a cancel of the whole dialog.
            Run_.AbortFlag = true;
          }
        }
        Input_.WriteAt(2, 4, RangeLabel(k.Prefix1, LengthWord) + RangeLengthText(c.Start, c.End));
      }
    } else {
      if (k.Field3 == RangeField::FillValue) {
        Input_.EditHexByteField(mode, 2, 6, FillByteLabel(), c.FillValue);
      } else if (int32_t* field = AddressOf(c, k.Field3); field != nullptr) {
        // No limit applies here, so this address may lie beyond c.End.
        Input_.EditHexAddressField(mode, 2, 6, RangeLabel(k.Prefix2, StartWord), *field);
      }
    }

    // Mode 0 leaves LastKey unread and so takes the fields in order. In mode 1 the upward keys
    // jump to the first field and the downward ones to the last, not by one step. Down on the
    // third of three fields gives 3 again, so it is asked once more; another key gives 4 and ends
    // the loop.
    int next = i + 1;
    if (mode == 1) {
      switch (Input_.LastKey) {
        case InputKey::Up:
        case InputKey::PgUp:
        case InputKey::Home:
          next = 1;
          break;
        case InputKey::Down:
        case InputKey::PgDn:
        case InputKey::End:
          next = k.Fields;
          break;
        default:
          break;
      }
    }
    i = next;
  }
}

// Widths count from 1 and match the menu's rows, so the row chosen is the width itself; 0 means
// none was chosen.
uint8_t RangeDialogs::ChooseWidth(uint8_t w) {
  if (w < 1 || w > WidthCount) return 0;
  std::array<std::string, WidthCount> names;
  for (size_t n = 0; n < WidthCount; ++n) names[n] = std::string(WidthNames[n]);
  // Columns are inclusive, hence the - 1: a name of 8 characters would span 40..47. The first name
  // sets the width for all.
  const auto right = static_cast<uint8_t>(ChooserLeft - 1 + WidthNames[0].size());
  const auto bottom = static_cast<uint8_t>(ChooserTop - 1 + WidthCount);
  Menu* menu = Menus_.BuildMenu(ChooserLeft, ChooserTop, right, bottom, std::string(ChooserTitle),
                                Input_.AppMenuStyle, names, WidthCount);
  if (menu == nullptr) return 0;
  MenuItem* start = Menus_.FindMenuItem(menu, 1, w);
  uint8_t chosen = 0;
  if (Menus_.DrawMenu(menu)) {
    KeyNumber key = 0;
    const MenuItem* item = Menus_.MenuSelect(menu, start, MenuSelectFlags::KeepHighlight, key);
    // The row is copied out because the item belongs to the menu disposed of below.
    if (item != nullptr) chosen = item->Row;
  }
  Menus_.DisposeMenu(menu);
  return chosen;
}

}  // namespace viradav
