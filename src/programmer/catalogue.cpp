// Lookups of modes and voltages inside a catalogue row, and the loading of the
// working parameters of the chosen Target.
#include "programmer/catalogue.h"

#include "core/run_values.h"
#include "programmer/module_port.h"

namespace viradav {

const ModeEntry* FindMode(const DeviceEntry& device, uint8_t modeIndex) {
  if (modeIndex < 1 || modeIndex > ModeCount) return nullptr;
  return &device.Modes[modeIndex - 1];
}

// The algorithm table has no row 0, so an unused mode (Algorithm 0) fails here: mode 2 of the 2716
// gives nullptr although FindMode returns its entry.
const ModeEntry* FindUsedMode(const DeviceEntry& device, uint8_t modeIndex) {
  const ModeEntry* mode = FindMode(device, modeIndex);
  if (mode == nullptr || FindAlgorithm(mode->Algorithm) == nullptr) return nullptr;
  return mode;
}

// True says only that the level exists. The code may still have bit 0 set: mode 1 of the 2716 at
// level 1 yields 0x01, which VppPermitted refuses.
bool VppCodeFor(const ModeEntry& mode, uint8_t vppIndex, uint8_t& code) {
  if (vppIndex < 1 || vppIndex > VppLevelCount) return false;
  code = mode.VppCode[vppIndex - 1];
  return true;
}

const DeviceEntry* TargetDevice(const Target& t) {
  const DeviceEntry* device = FindDevice(t.DeviceIndex);
  if (device == nullptr || static_cast<uint8_t>(device->Kind) != t.MemoryKind) return nullptr;
  return device;
}

// Bit 0 of the voltage code is not tested here. Such a test would turn away every EEPROM, since
// rows 14 to 18 hold 0x01 at all five levels.
bool TargetUsable(const Target& t) {
  if (!TargetComplete(t)) return false;
  const DeviceEntry* device = TargetDevice(t);
  if (device == nullptr) return false;
  const ModeEntry* mode = FindUsedMode(*device, t.ModeIndex);
  uint8_t code = 0;
  // A voltage level outside 1..5 would leave the port-4 code undefined; better no
  // operation than an unknown programming voltage on the part.
  return mode != nullptr && VppCodeFor(*mode, t.VppIndex, code);
}

Target TargetOf(const RunValues& run) {
  return Target{.MemoryKind = run.MemoryKind,
                .DeviceIndex = run.DeviceIndex,
                .VppIndex = run.VppIndex,
                .ModeIndex = run.ModeIndex};
}

bool ResetRangeToDevice(BufferDescriptor& d, uint8_t deviceIndex) {
  const DeviceEntry* device = FindDevice(deviceIndex);
  if (device == nullptr) return false;
  d.Start = 0;
  // End is the last address, not one past it: the 1024 pages of the 27020 give 1024 * 256 - 1 =
  // 262143.
  d.End = static_cast<int32_t>(device->DevicePages) * 256 - 1;
  return true;
}

bool LoadTarget(RunValues& run, BufferDescriptor& currentBuffer, TargetParams& params) {
  // Reset before the check, so that a refused Target cannot leave the previous device's values
  // behind with Valid still set.
  params = TargetParams{};
  params.IoBase = run.IoBase;

  const Target target = TargetOf(run);
  // This check lets the look-ups below go without null tests: row, mode, algorithm and voltage
  // code have all been found once already.
  if (!TargetUsable(target)) return false;
  const DeviceEntry* device = TargetDevice(target);
  const ModeEntry* mode = FindUsedMode(*device, target.ModeIndex);
  const AlgorithmEntry* algorithm = FindAlgorithm(mode->Algorithm);
  uint8_t vppCode = 0;
  VppCodeFor(*mode, target.VppIndex, vppCode);

  params.AddressMask = device->AddressMask;
  params.ReadSelect = device->ReadSelect;
  params.ReadStrobe = device->ReadStrobe;
  params.ReadPrepare = device->ReadPrepare;
  params.Idle = device->Idle;
  params.ProgramSetup = device->ProgramSetup;
  params.ProgramPulse = device->ProgramPulse;
  params.ProgramHold = device->ProgramHold;
  params.VerifySelect = device->VerifySelect;
  params.VerifyStrobe = device->VerifyStrobe;
  params.VerifyPrepare = device->VerifyPrepare;
  params.Algorithm = mode->Algorithm;
  params.PulseWidth = algorithm->PulseWidth;
  params.MaxPulses = algorithm->MaxPulses;
  params.OverprogramFactor = algorithm->OverprogramFactor;
  params.Port4Code = Port4CodeOf(vppCode);
  params.Name = device->Name;
  params.Quirks = device->Quirks;
  params.Valid = true;

  run.FillByte = device->ErasedValue;
  // Once the buffer holds data its range is kept, even when the new device has another size. The
  // index has already been accepted, so the result needs no check.
  if (!run.BufferLoaded && !run.BufferModified) {
    ResetRangeToDevice(currentBuffer, target.DeviceIndex);
  }
  return true;
}

}  // namespace viradav
