#include "programmer/screen/io_address_dialog.h"

#include <string>

#include "buffer/buffer_store.h"
#include "buffer/screen/range_dialog.h"
#include "core/messages.h"
#include "core/run_values.h"
#include "core/text.h"
#include "programmer/detection.h"
#include "tui/main_screen.h"
#include "tui/messages.h"

namespace viradav {

namespace {

// The free questions: the parameter is the whole text.
const std::string JumpersSetQuestion = " Ist das RE-Vader auf die neue IO-Adresse eingestellt?";
const std::string UndocumentedQuestion = " IO-Adresse ist nicht dokumentiert. BELEGEN?";

}  // namespace

bool IoAddressDialog::AcceptIoAddress(uint16_t a) {
  const IoAddressUse use = ClassifyIoAddress(a);
  switch (use.Verdict) {
    case IoVerdict::System:
      Messages_.ReportError(ErrorSystemIo, "");
      return false;
    case IoVerdict::Free:
      break;
    case IoVerdict::Named:
      if (!Messages_.AskYesNo(QuestionIoReserved, std::string(use.Name))) return false;
      break;
    case IoVerdict::Undocumented:
      if (!Messages_.AskYesNo(QuestionFreeText, UndocumentedQuestion)) return false;
      break;
  }
  return Messages_.AskYesNo(QuestionIoAdjusted, "$" + HexWord(a));
}

void IoAddressDialog::SetIoAddress() {
  if (!Messages_.AskYesNo(QuestionFreeText, JumpersSetQuestion)) return;
  // The key line stays blank while the address is chosen; it comes back on every way
  // out, so the function-key line is never left covered.
  Messages_.ShowKeyLine(MainScreen_.KeyLine, "", "");
  BufferDescriptor& range = Store_.SecondBuffer;
  range.Start = Run_.IoBase;
  uint16_t a = 0;
  for (;;) {
    if (!Ranges_.RangeDialog(range, RangeKind::IoRange)) {
      Messages_.RestoreKeyLine(MainScreen_.KeyLine);
      return;
    }
    a = AlignIoAddress(range.Start);
    range.Start = a;
    if (AcceptIoAddress(a)) break;
    // A refused system address is not offered again: the dialog reopens with the
    // address in force. After a no it keeps the address the user gave.
    if (ClassifyIoAddress(a).Verdict == IoVerdict::System) range.Start = Run_.IoBase;
  }
  Run_.IoBase = a;
  Messages_.RestoreKeyLine(MainScreen_.KeyLine);
  Detection_.StartupDetection();
  if (SaveOptionsHook) SaveOptionsHook();
}

}  // namespace viradav
