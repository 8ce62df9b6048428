#include "buffer/screen/data_view.h"

#include <algorithm>

#include "buffer/buffer_store.h"
#include "buffer/screen/range_dialog.h"
#include "core/messages.h"
#include "core/run_values.h"
#include "core/text.h"
#include "programmer/catalogue.h"
#include "tui/input.h"
#include "tui/main_screen.h"
#include "tui/messages.h"
#include "tui/windows.h"

namespace viradav {

namespace {

// The DataWindow's interior and look.
constexpr uint8_t WindowLeft = 2, WindowTop = 3, WindowRight = 79, WindowBottom = 23;
constexpr uint8_t CursorFirstLine = 6, CursorLastLine = 7;
constexpr uint8_t SingleFrame = 0;
constexpr uint8_t TitleCentred = 0;
constexpr int32_t BlockMask = BlockSize - 1;

// Keys that leave the block shown.
bool LeavesBlock(uint8_t key) {
  switch (key) {
    case InputKey::Esc:
    case InputKey::F(9):
    case InputKey::F10:
    case InputKey::PgUp:
    case InputKey::PgDn:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string BlockRowText(int32_t address, const uint8_t* bytes) {
  std::string row = HexAddress(address) + "  ";
  for (int j = 0; j < 16; ++j) {
    row += HexByte(bytes[j]) + " ";
    if (j == 3 || j == 7 || j == 11) row += ' ';
  }
  row += ' ';
  row.append(reinterpret_cast<const char*>(bytes), 16);  // every byte as its glyph
  return row;
}

bool DataView::OpenDataWindow() {
  if (!Run_.BufferLoaded && !Run_.BufferModified) {
    if (!Messages_.AskYesNo(QuestionEmptyBuffer, "")) return false;
    if (!Store_.ResetBuffer()) return false;
    // An empty buffer is shown over the whole chosen device, every byte the FillByte.
    if (Run_.MemoryKind != 0 && Run_.DeviceIndex != 0) {
      ResetRangeToDevice(Store_.CurrentBuffer, Run_.DeviceIndex);
    }
  }
  Store_.SecondBuffer = Store_.CurrentBuffer;
  RangeWidened = false;
  BufferDescriptor& b = Store_.CurrentBuffer;
  b.Start &= ~BlockMask;
  b.Cursor = b.Start;
  b.End |= BlockMask;
  const ColourScheme& c = Input_.Colours;
  DataWindow = Windows_.CreateWindow(WindowLeft, WindowTop, WindowRight, WindowBottom,
                                     CursorFirstLine, CursorLastLine, c.WindowFg, c.WindowBg,
                                     SingleFrame, c.WindowFg, c.WindowBg);
  return true;
}

void DataView::CloseDataWindow() {
  if (DataWindow != nullptr) Windows_.DisposeWindow(DataWindow);
  DataWindow = nullptr;
  BufferDescriptor& b = Store_.CurrentBuffer;
  b.Offset = 0;
  b.Start = Store_.SecondBuffer.Start;
  b.End = Store_.SecondBuffer.End;
  if (RangeWidened && Store_.ShowFileStatusHook) Store_.ShowFileStatusHook(b);
  RangeWidened = false;
}

bool DataView::ShowDataWindow(std::string_view title) {
  if (DataWindow == nullptr) return false;
  const ColourScheme& c = Input_.Colours;
  Windows_.SetWindowTitle(DataWindow, std::string(title), c.WindowFg, c.WindowBg, TitleCentred);
  return Windows_.ShowWindow(DataWindow);
}

bool DataView::LoadEditBlock() {
  BufferDescriptor& b = Store_.CurrentBuffer;
  if (!Store_.Read(b.Cursor, Block)) {
    // Inside the range but beyond the pages written so far (an empty buffer spread over
    // a device larger than one page): bytes never written hold the FillByte. Storing
    // the block makes the page.
    if (Store_.Reaches(b.Cursor) || b.Cursor < 0 || b.Cursor > MaxBufferAddress) {
      Messages_.ReportError(ErrorSwapFile, "");
      return false;
    }
    Block.fill(Run_.FillByte);
  }
  Windows_.SelectWindow(DataWindow);
  std::string name = b.FileName;
  Input_.EditTextField(0, 2, NameRow, "", name, static_cast<int>(b.FileName.size()));
  for (int r = 0; r < 16; ++r) {
    Input_.WriteAt(2, BlockRow(16 * r),
                   BlockRowText(b.Cursor + 16 * r, &Block[16 * static_cast<size_t>(r)]));
  }
  return true;
}

bool DataView::StoreEditBlock() {
  // A failed write leaves the edits in the block only, not in a page the file does not
  // have.
  if (!Store_.Write(Store_.CurrentBuffer.Cursor, Block) || !Store_.Flush()) {
    Store_.DropUnwritten();
    Messages_.ReportError(ErrorSwapFile, "");
    return false;
  }
  BlockModified = false;
  Run_.BufferModified = true;
  WidenRangeToChanges();
  return true;
}

// Save and Program take the buffer's range: a byte stored outside it would be shown
// here but lost there. So the real range (SecondBuffer while the window is open) takes
// in every changed byte, as a fill's range takes in the bytes filled.
void DataView::WidenRangeToChanges() {
  BufferDescriptor& real = Store_.SecondBuffer;
  const int32_t base = Store_.CurrentBuffer.Cursor;
  for (int i = 0; i < BlockSize; ++i) {
    if (!ChangeMarks[static_cast<size_t>(i)]) continue;
    const int32_t a = base + i;
    if (a < real.Start) {
      real.Start = a;
      RangeWidened = true;
    }
    if (a > real.End) {
      real.End = a;
      RangeWidened = true;
    }
  }
}

void DataView::GoTo(bool inEditor) {
  BufferDescriptor& b = Store_.CurrentBuffer;
  Video& video = Windows_.Output();
  b.Offset = b.Cursor;  // the block shown is the proposal
  if (inEditor) Input_.ExitAtEnd = false;
  video.HideCursor(false);
  if (Ranges_.RangeDialog(b, RangeKind::FileOffset)) {
    const int32_t block = b.Offset & ~BlockMask;
    if (block < b.Start) {
      // below the range: the view stays where it is
    } else if ((b.Offset | BlockMask) <= b.End) {
      b.Cursor = block;
    } else {
      b.Cursor = b.End & ~BlockMask;  // beyond the range: the last block
    }
  }
  if (inEditor) {
    Input_.ExitAtEnd = true;
  } else {
    video.HideCursor(true);
  }
  Windows_.SelectWindow(DataWindow);
}

void DataView::EditNavigate(bool inEditor) {
  BufferDescriptor& b = Store_.CurrentBuffer;
  switch (Input_.LastKey) {
    case InputKey::PgDn:
      if (b.Cursor + BlockSize <= b.End) b.Cursor += BlockSize;
      break;
    case InputKey::PgUp:
      if (b.Start + BlockSize <= b.Cursor) b.Cursor -= BlockSize;
      break;
    case InputKey::F(9):
      GoTo(inEditor);
      break;
    case InputKey::Esc:
    case InputKey::F10:
      break;
    default:
      Input_.Beep();
      break;
  }
}

void DataView::DataDump() {
  if (!OpenDataWindow()) return;
  Video& video = Windows_.Output();
  bool cursorWasVisible = false;
  if (ShowDataWindow(DumpTitle)) {
    Messages_.ShowKeyLine(Face_.KeyLine, std::string(DumpKeyText), std::string(DumpKeyNames));
    cursorWasVisible = video.CursorVisible();
    video.HideCursor(true);
    for (;;) {
      if (!LoadEditBlock()) break;
      uint8_t key = Input_.GetKey();
      if (key == InputKey::Up) key = InputKey::PgUp;
      if (key == InputKey::Down) key = InputKey::PgDn;
      Input_.LastKey = key;
      EditNavigate(false);
      // LastKey as it stands now: Esc in the goto dialog ends the dump too.
      if (Input_.LastKey == InputKey::Esc || Input_.LastKey == InputKey::F10) break;
    }
  }
  if (cursorWasVisible) video.HideCursor(false);
  Messages_.RestoreKeyLine(Face_.KeyLine);
  CloseDataWindow();
}

bool DataView::EditByte(int p) {
  Windows_.SelectWindow(DataWindow);
  uint8_t& byte = Block[static_cast<size_t>(p)];
  if (AsciiMode) {
    std::string text(1, static_cast<char>(byte));
    Input_.EditTextField(1, CharColumn(p), BlockRow(p), "", text, 1);
    if (!Input_.FieldChanged) return false;
    byte = static_cast<uint8_t>(text[0]);
    Input_.WriteAt(HexColumn(p), BlockRow(p), HexByte(byte));
  } else {
    uint8_t value = byte;
    Input_.EditHexByteField(1, HexColumn(p), BlockRow(p), "", value);
    if (!Input_.FieldChanged) return false;
    byte = value;
    Input_.WriteAt(CharColumn(p), BlockRow(p), std::string(1, static_cast<char>(byte)));
  }
  return true;
}

void DataView::RecolourMarks() {
  Windows_.SelectWindow(DataWindow);
  const uint8_t fg = BlockModified ? Input_.AppMenuStyle.HighlightFg : DataWindow->TextFg;
  const uint8_t bg = BlockModified ? Input_.AppMenuStyle.HighlightBg : DataWindow->TextBg;
  for (int i = 0; i < BlockSize; ++i) {
    if (!ChangeMarks[static_cast<size_t>(i)]) continue;
    Windows_.WindowFillAttr(static_cast<uint8_t>(HexColumn(i)), static_cast<uint8_t>(BlockRow(i)),
                            2, fg, bg);
    Windows_.WindowFillAttr(static_cast<uint8_t>(CharColumn(i)), static_cast<uint8_t>(BlockRow(i)),
                            1, fg, bg);
  }
  if (!BlockModified) ChangeMarks.reset();
}

void DataView::OfferStore() {
  if (BlockModified && Messages_.AskYesNo(QuestionKeepChanges, "")) StoreEditBlock();
}

void DataView::DataEdit() {
  if (!OpenDataWindow()) return;
  if (ShowDataWindow(EditTitle)) {
    Messages_.ShowKeyLine(Face_.KeyLine, std::string(EditKeyText), std::string(EditKeyNames));
    Position = 0;
    do {
      Input_.FunctionKeysEnd = true;
      Input_.VerticalKeysEnd = true;
      Input_.ExitAtEnd = true;
      AsciiMode = false;
      if (!LoadEditBlock()) continue;  // error 3 has set AbortFlag: the loop ends
      BlockModified = false;
      ChangeMarks.reset();
      do {
        int& p = Position;
        if (EditByte(p)) {
          BlockModified = true;
          ChangeMarks.set(static_cast<size_t>(p));
          if (p < BlockSize - 1) ++p;
          // A byte typed and then a key that leaves the block: the change must not be
          // dropped without the question.
          if (LeavesBlock(Input_.LastKey)) OfferStore();
        } else {
          switch (Input_.LastKey) {
            case InputKey::Enter:
            case InputKey::Right:
              if (p < BlockSize - 1) ++p;
              break;
            case InputKey::Left:
              if (p > 0) --p;
              break;
            case InputKey::Down:
              if (p < BlockSize - 16) p += 16;
              break;
            case InputKey::Up:
              if (p >= 16) p -= 16;
              break;
            case InputKey::Home:
              p = 0;
              break;
            case InputKey::End:
              p = BlockSize - 1;
              break;
            case InputKey::F(8):
              AsciiMode = !AsciiMode;
              break;
            case InputKey::F(5):
              StoreEditBlock();  // sets BufferModified when the block was written
              p = 0;
              break;
            case InputKey::F(6):
              BlockModified = false;
              LoadEditBlock();  // the edits are dropped; error 3 sets AbortFlag
              p = 0;
              break;
            case InputKey::Esc:
            case InputKey::F(9):
            case InputKey::F10:
            case InputKey::PgUp:
            case InputKey::PgDn:
              OfferStore();
              break;
            default:
              Input_.Beep();
              break;
          }
        }
        RecolourMarks();
      } while (!LeavesBlock(Input_.LastKey) && !Run_.AbortFlag);
      EditNavigate(true);
    } while (Input_.LastKey != InputKey::Esc && Input_.LastKey != InputKey::F10 && !Run_.AbortFlag);
    Messages_.RestoreKeyLine(Face_.KeyLine);
  }
  CloseDataWindow();
  Input_.FunctionKeysEnd = false;
  Input_.VerticalKeysEnd = false;
  Input_.ExitAtEnd = false;
  AsciiMode = false;
}

}  // namespace viradav
