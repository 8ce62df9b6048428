// The full-screen program as the engine's Operator: questions, errors and notices in the
// message boxes, ranges in the range dialogs (DeviceRange with its width chooser), the
// progress line of a device pass on row 16, a file's progress on the key line, the gang
// sockets' status on rows 10 to 13, a waiting key as the request to stop, the beep.
// Adds nothing of its own: every box, dialog and line is drawn as the commands drew it
// themselves, and AbortFlag is left as the boxes and dialogs leave it.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/operator.h"

namespace viradav {

class Input;
class Keyboard;
class MainScreen;
class Messages;
class RangeDialogs;
class TargetSelect;
class Video;
struct RunValues;

// The progress line: the ten-character title at column 5, then "  EPROM-Adresse: $" and
// the address, whose six digits start at column 33.
constexpr int ProgressRow = 16;
constexpr int ProgressCol = 5;
constexpr int ProgressAddressCol = 33;
constexpr int ProgressWidth = 40;  // blanks that clear the line
inline constexpr std::string_view ProgressLabel = "  EPROM-Adresse: $";
// Blanks after the address that clear a mismatch line.
constexpr int MismatchBlanks = 28;

// The gang sockets' status: header on row 10 from column 15, socket s's mark on row 11
// at column 5 * s + 23 (under its digit), the key prompt on row 13.
constexpr int SocketStatusRow = 10;
constexpr int SocketStatusCol = 15;
constexpr int SocketStatusWidth = 50;  // blanks that clear rows 10 to 13
constexpr int SocketMarkCol(unsigned s) { return 5 * static_cast<int>(s) + 23; }
inline constexpr std::string_view SocketHeader =
    "Sockel Nr.   1    2    3    4    5    6    7    8";
inline constexpr std::string_view PressAnyKey = "Bitte eine Taste bet\x84tigen...";  // 0x84 ä

// The adapter line of the status area.
constexpr int AdapterLineCol = 40;
constexpr int AdapterLineRow = 21;

class ScreenOperator : public Operator {
 public:
  ScreenOperator(Messages& messages, RangeDialogs& ranges, MainScreen& face, Video& video,
                 Input& input, Keyboard& keyboard, RunValues& run)
      : Messages_(messages),
        Ranges_(ranges),
        Face_(face),
        Video_(video),
        Input_(input),
        Keyboard_(keyboard),
        Run_(run) {}

  // The box of question n; AbortFlag set exactly after an Esc.
  bool Confirm(uint8_t question, std::string_view parameter) override;
  // The error box until Esc; AbortFlag set.
  void ReportError(uint8_t error, std::string_view detail) override;
  // The notice box until any key.
  void ShowNotice(uint8_t notice) override;
  // The question's range dialog on the proposed values; DeviceRange asks the width
  // (kept in DataWidth, as the dialog does) and returns it in Width.
  bool AskRange(RangeQuestion question, RangeAnswer& answer) override;
  // Device: the title cut or padded to ten characters, the label and the address on
  // row 16. File: the title on the key line.
  void BeginProgress(ProgressKind kind, std::string_view title, int32_t address) override;
  // The six digits at column 33 (after a mismatch, with the rest of its line blanked).
  void ShowProgress(int32_t address) override;
  // Row 16 blanked, or the key line taken away.
  void EndProgress() override;
  // "address: EPROM $dd <> Speicher $ee" from column 33.
  void ShowMismatch(int32_t address, uint8_t device, uint8_t expected) override;
  // "OK" or "?" under each socket's number, the beep, one key, the rows cleared.
  void ShowSockets(const SocketStates& active) override;
  // A key waiting: every waiting key is read and dropped (the editor's last key
  // forgotten too), so the one that stopped the work does nothing else.
  bool AbortRequested() override;
  void Beep() override;
  // The adapter line (row 21 from column 40), then the target and range lines.
  void ShowAdapter(std::string_view line) override;
  // The range line.
  void ShowRange() override;
  // The Device Select dialogs.
  void ChooseTarget() override;

  // The target dialogs and status lines; until they are attached the three calls above
  // draw only the adapter line.
  void AttachTargets(TargetSelect& targets) { Targets_ = &targets; }

 private:
  void WriteScreen(int col, int row, std::string_view text);

  Messages& Messages_;
  RangeDialogs& Ranges_;
  MainScreen& Face_;
  Video& Video_;
  Input& Input_;
  Keyboard& Keyboard_;
  RunValues& Run_;
  TargetSelect* Targets_ = nullptr;
  ProgressKind Kind_ = ProgressKind::Device;
  bool MismatchShown_ = false;
};

}  // namespace viradav
