/*
 * Filters the catalogue by memory kind and turns the user's pick back into a catalogue row. Row
 * numbers and display lines go into two parallel vectors, so the index the list view returns for a
 * line also finds its row.
 */
#include "programmer/screen/device_list.h"

#include <vector>

#include "core/messages.h"
#include "core/run_values.h"
#include "core/text.h"
#include "programmer/catalogue.h"
#include "tui/list_view.h"
#include "tui/messages.h"

namespace viradav {

namespace {

// Code page 437: 0x84 ä.
constexpr ListLayout DeviceLayout = {26, "         Typ  L\x84nge  Bit "};
constexpr std::string_view DeviceKindTitle = "-Typ ";  // after the kind: "EPROM-Typ "

}  // namespace

std::string DeviceLineText(uint8_t deviceIndex) {
  const DeviceEntry* d = FindDevice(deviceIndex);
  if (d == nullptr) return {};
  return PadLeft(std::string(d->Name), 12) + "  " + std::string(d->SizeText) + " x " +
         DecimalText(d->DataBits, 2) + " ";
}

bool DeviceTypeList::ChooseDevice(uint8_t memoryKind, uint8_t currentDevice,
                                  uint8_t& chosenDevice) {
  // Cleared first, since a flag left set from earlier would void a valid pick below.
  Run_.AbortFlag = false;
  if (!View_.RoomForList()) return false;
  std::vector<uint8_t> rows;
  std::vector<std::string> lines;
  size_t initial = 0;
  for (uint8_t row = 1; row <= DeviceCount; ++row) {
    const DeviceEntry* d = FindDevice(row);
    if (d == nullptr || static_cast<uint8_t>(d->Kind) != memoryKind) continue;
    // Taken before the push, so the size is this row's coming index: with matching rows 3, 5, 7
    // and current device 5, initial becomes 1.
    if (row == currentDevice) initial = rows.size();
    rows.push_back(row);
    lines.push_back(DeviceLineText(row));
  }
  const std::string kindName = Trim(std::string(MemoryKindName(memoryKind)));
  if (rows.empty()) {
    Messages_.ReportError(ErrorFreeText, " " + kindName + " " + "nicht vorhanden");
    return false;
  }
  const long index =
      View_.Run(DeviceLayout, kindName + std::string(DeviceKindTitle), lines, initial);
  const bool choice = index >= 0 && !Run_.AbortFlag;
  // Written only on a valid pick, so the caller's value survives a cancel.
  if (choice) chosenDevice = rows[static_cast<size_t>(index)];
  return choice;
}

}  // namespace viradav
