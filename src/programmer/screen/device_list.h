// The device list of the target selection: the device types of one memory kind, in
// catalogue order, shown in the list view for the user to pick one.
//
// Never touches the Target: the chosen catalogue row goes back to the target
// selection, which applies it. Reports its own failures through Messages (error 3, and
// the free text " <kind> nicht vorhanden"), each of which sets AbortFlag.
#pragma once

#include <cstdint>
#include <string>

namespace viradav {

class ListView;
class Messages;
struct RunValues;

// One line of the device list: Name right-aligned in 12, "  ", SizeText, " x ",
// DataBits right-aligned in 2, " ". Empty for a row outside the catalogue.
std::string DeviceLineText(uint8_t deviceIndex);

class DeviceTypeList {
 public:
  DeviceTypeList(ListView& view, Messages& messages, RunValues& run)
      : View_(view), Messages_(messages), Run_(run) {}

  // Lists the catalogue rows whose Kind is `memoryKind`, in row order; the line of
  // `currentDevice` is selected first when it is in the list (else the first). True on
  // Enter with `chosenDevice` the catalogue row (1..18) of the chosen line. False on
  // Esc (AbortFlag clear, `chosenDevice` unchanged) or after an error box (AbortFlag
  // set): 3 too little memory, " <kind> nicht vorhanden" when no row has that kind.
  bool ChooseDevice(uint8_t memoryKind, uint8_t currentDevice, uint8_t& chosenDevice);

 private:
  ListView& View_;
  Messages& Messages_;
  RunValues& Run_;
};

}  // namespace viradav
