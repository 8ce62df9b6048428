// Target selection: the dialogs that choose the Target (memory kind, device type,
// programming voltage and mode) from the device catalogue - the " Memory-Typ " chooser,
// the device list, the " Vpp " and " Modes " choosers and question 6 for a voltage the
// mode does not permit - the commands Type/Device Select, Type/Device List and
// Options/Default Prom, and the two status lines that show the choice: the target line
// (row 22 from column 40) and the EPROM range line (row 23 from column 3).
//
// Owns its chooser menus only while a dialog runs, and the TargetParams of the last
// command. Reads and writes the Target in RunValues, the FillByte, the EPROM-action
// range (the store's SecondBuffer) and, for Default Prom, the default target of the
// settings record. Never touches the hardware; never writes a file.
//
// The rules of what a Target may be (the modes offered, the starting voltage, what a
// new device proposes) are the engine's (target_rules.h); these are their dialogs.
//
// Index rule: every Target byte may have come unchecked from the settings file. The
// tables are reached only through the catalogue's checked accessors; a chooser entered
// with a value outside its table starts on a sane item instead.
#pragma once

#include <cstdint>
#include <string>

#include "programmer/catalogue.h"

namespace viradav {

class BufferStore;
class DeviceTypeList;
class Input;
class Menus;
class Messages;
class Video;
struct BufferDescriptor;
struct Menu;
struct RunValues;
struct Settings;

// One line of the " Modes " chooser: Name + "  " + PulseText + " " (21 characters).
std::string ModeLineText(const AlgorithmEntry& algorithm);
// The target line's text before padding, e.g. "EPROM  2764  Fast 25/3  12,5 V" or
// "EEPROM  2864"; "kein Target ausgewählt" when DeviceIndex names no catalogue row.
// Names the catalogue does not know (a kind, mode or voltage outside its table) are
// left out.
std::string TargetLineText(const RunValues& run);
// The range line: "EPROM·· $" + Start + " .. $" + End (six hex digits each) when both
// MemoryKind and DeviceIndex are non-zero, else 30 blanks.
std::string RangeLineText(const RunValues& run, const BufferDescriptor& range);

class TargetSelect {
 public:
  TargetSelect(Video& video, Menus& menus, Input& input, Messages& messages,
               DeviceTypeList& browser, RunValues& run, BufferStore& store, Settings& record);
  TargetSelect(const TargetSelect&) = delete;
  TargetSelect& operator=(const TargetSelect&) = delete;

  // Runs the selection dialogs; the Target is left changed or unchanged. With askKind
  // (or when no kind is chosen) the " Memory-Typ " chooser comes first; Esc there ends
  // the selection. Otherwise the device list of the current kind, then the Modes
  // window unless the kind is EEPROM. Repeats while the Target is incomplete and a kind
  // was chosen, so the user cannot leave the device list without a choice when no kind
  // is asked; an error box of the list (AbortFlag set) ends it. Sets the FillByte from
  // the device and redraws the target and range lines.
  void SelectTarget(bool askKind);
  // Builds, draws and runs the chooser with `current` highlighted (EPROM when current
  // is not 1..3). Returns the chosen kind, 0 on Esc. The window stays open until
  // CloseKindChooser, so the device list appears beside it.
  uint8_t MemoryTypeChooser(uint8_t current);
  void CloseKindChooser();
  // The " Vpp " and " Modes " choosers for catalogue row `device`. Returns the chosen
  // mode and sets vpp; on Esc returns the ModeIndex it was entered with and leaves vpp.
  // Returns at once for a row outside the catalogue or without a mode. A voltage whose
  // VppCode has bit 0 set asks question 6; no (or Esc) goes back to the Vpp pick.
  uint8_t ModesWindow(uint8_t device, uint8_t& vpp);

  // The target line and, when a device is chosen, the EPROM-action range reset to the
  // whole device and its range line. Row 23 from column 40 is blanked otherwise.
  void ShowTarget();
  // The range line alone, from the store's SecondBuffer.
  void ShowRangeLine();

  // Type/Device Select: SelectTarget(true), then LoadTarget.
  void DeviceSelect();
  // Type/Device List: SelectTarget(false), then LoadTarget.
  void DeviceList();
  // Options/Default Prom: Device Select; a complete Target becomes the default target
  // of the settings record (written by the next Save Options).
  void DefaultProm();

  // Filled by LoadTarget after Device Select, Device List and Default Prom. Device
  // operations load their own before every operation.
  TargetParams Params;

 private:
  // The device list of MemoryKind and what a choice in it sets. False when the list
  // ended without a choice (Esc, or an error box with AbortFlag set).
  bool ChooseDeviceFromList();
  // SelectTarget and LoadTarget; an empty buffer takes the new FillByte, and the file
  // status lines follow a range LoadTarget changed.
  void SelectAndLoad(bool askKind);
  void WriteScreen(int col, int row, const std::string& text);

  Video& Video_;
  Menus& Menus_;
  Input& Input_;
  Messages& Messages_;
  RunValues& Run_;
  BufferStore& Store_;
  Settings& Record_;
  DeviceTypeList& Browser_;
  Menu* KindMenu_ = nullptr;
  // The target holds the stand-in values SelectTarget puts in when nothing was chosen;
  // until a device is chosen from the list, row 1 is not "the same device" as before.
  bool StandIn_ = false;
};

}  // namespace viradav
