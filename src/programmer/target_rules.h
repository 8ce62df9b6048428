// What the catalogue allows a Target to be, as rules the target dialogs and the command
// line share: the modes a device offers, the voltage a choice starts from, whether a
// mode may run at a voltage, and what choosing a device from the list proposes.
// Pure functions over the catalogue; they show nothing and change nothing but what
// they are given.
#pragma once

#include <cstdint>
#include <vector>

#include "programmer/catalogue.h"

namespace viradav {

struct RunValues;

// The modes of the row that have an algorithm, in mode order.
std::vector<uint8_t> OfferedModes(const DeviceEntry& device);
// The voltage a choice starts from: vpp when it is a level of the table, else the row's
// DefaultVpp, else level 1.
uint8_t StartingVpp(const DeviceEntry& device, uint8_t vpp);
// True when mode m of the row may run at level vpp (its VppCode has bit 0 clear). A
// mode or level the row does not have is not permitted.
bool ModeVppPermitted(const DeviceEntry& device, uint8_t mode, uint8_t vpp);
// Row `chosen` picked from the device list: another row than the run's proposes its
// first mode and its own DefaultVpp, the same row keeps both, and so does a stand-in
// target (values put in when nothing was chosen) only when standIn is false. Sets
// DeviceIndex, ModeIndex and VppIndex; the caller asks for the mode after it.
void ProposeForDevice(RunValues& run, uint8_t chosen, bool standIn);

}  // namespace viradav
