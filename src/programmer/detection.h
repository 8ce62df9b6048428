// Adapter detection and the card's IO address: the presence test of the interface card
// at its base address, the identification of the fitted socket adapter from port 6,
// the adapter line of the status area (row 21 from column 40), the detection at
// start-up, the gate of every device operation (CheckTargetReady: a target chosen,
// the card there, the adapter suits the device, else offer to change them), the
// command Type/Module Select, and the verdict on an IO address (its dialog, Options/IO
// - Adresse, is the full-screen face's: programmer/screen/io_address_dialog.h).
//
// Owns CardPresent, DetectedAdapter and Socket8752Variant (they live for the run).
// Talks to the card only through ModulePort and waits only through its pulse timer;
// every detection step leaves the socket switched off. Reads and writes IoBase and the
// Target in RunValues; loads the TargetParams the port layer reads. Reports its
// failures itself (errors 25, 26) through the Operator and leaves AbortFlag as it does.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/interfaces/ports.h"
#include "programmer/catalogue.h"

namespace viradav {

class BufferStore;
class ModulePort;
class Operator;
struct RunValues;

// Identification codes on port 6 (read with port 4 at 0x02 after PowerDown and 50 ms).
constexpr uint8_t CodeEpromSocket = 0xFD;
constexpr uint8_t CodeGangAdapter = 0xFE;
constexpr uint8_t Code8748Socket = 0xFB;
constexpr uint8_t Code8751Socket = 0xF7;
constexpr uint8_t Code8752Socket = 0xE7;  // the 8751 socket that also takes the 8752

// One reading of the identification code: a first read of port 6, and for the two
// 8751 socket codes a second read that tells the variant.
struct AdapterReading {
  AdapterKind Kind = AdapterKind::None;
  bool Variant8752 = false;
};
// True for the codes after which port 6 is read a second time.
constexpr bool NeedsSecondRead(uint8_t code) {
  return code == Code8751Socket || code == Code8752Socket;
}
// The adapter of a code; second is read only where NeedsSecondRead. The variant needs
// 0xE7 on both reads; a first 0xE7 alone is the plain 8751 socket.
AdapterReading DecodeAdapter(uint8_t first, uint8_t second);

// The name the adapter line and question 11 show, 14 characters ("8 Bit-EPROM   ");
// "8751/52-Sockel" for the 8751 socket with the variant.
std::string_view ShownAdapterName(AdapterKind adapter, bool variant8752);

// The adapter line: "Angeschlossener Adapter: " and the shown name.
std::string AdapterLineText(AdapterKind adapter, bool variant8752);

// True for the device names (blanks trimmed) that only the variant socket takes:
// "8752" and "8751FB". The catalogue rows of these names carry the Needs8752Socket quirk,
// which the match rule reads.
bool NameNeeds8752Socket(std::string_view name);

// The match rule: the device's adapter is the detected one and the device needs no
// variant the socket lacks (its Needs8752Socket quirk); or, with allowGang, a device of
// the 8-bit socket on the gang adapter.
bool AdapterMatches(const DeviceEntry& device, AdapterKind detected, bool variant8752,
                    bool allowGang);

// What is known about an IO base address (a multiple of 8 below 0x400).
enum class IoVerdict : uint8_t {
  System,        // used by the PC itself: refused (error 27)
  Free,          // accepted without a question
  Named,         // used by a known PC device: question 21 with its name
  Undocumented,  // nothing known: the free question "nicht dokumentiert"
};
struct IoAddressUse {
  uint16_t First, Last;  // inclusive
  IoVerdict Verdict;
  std::string_view Name;  // for Named: the device that uses the range
};
// The addresses of the table besides the PC's own ports (PcSystemPorts, which are
// refused).
inline constexpr std::array<IoAddressUse, 7> KnownIoAddresses{{
    {0x200, 0x207, IoVerdict::Named, "JoyStick"},
    {0x278, 0x27F, IoVerdict::Named, "LPT2"},
    {0x2F8, 0x2FF, IoVerdict::Named, "COM2"},
    {0x300, 0x31F, IoVerdict::Free, ""},  // the prototype card area
    {0x360, 0x36F, IoVerdict::Named, "LAN"},
    {0x378, 0x37F, IoVerdict::Named, "LPT1"},
    {0x3F8, 0x3FF, IoVerdict::Named, "COM1"},
}};
// The row of the table the address falls in: System in the PC's own ranges,
// Undocumented (no name) outside all rows.
IoAddressUse ClassifyIoAddress(uint16_t address);
// True when the card at this base would occupy one of the PC's own ports: such a base
// is never used, wherever it comes from (the dialog refuses it with error 27).
constexpr bool IoBaseRefused(uint16_t base) { return TouchesSystemPorts(base, 8); }
// What the IO dialog makes of an entered value: a multiple of 8 below 0x400.
constexpr uint16_t AlignIoAddress(int32_t entered) {
  return static_cast<uint16_t>(entered & 0x3F8);
}

class Detection {
 public:
  // Speaks through person.
  Detection(ModulePort& port, Operator& person, BufferStore& store, RunValues& run,
            TargetParams& params);
  Detection(const Detection&) = delete;
  Detection& operator=(const Detection&) = delete;

  // The presence test at the port layer's base, up to six attempts. Clears
  // DetectedAdapter. Found: the adapter line and the target lines are drawn. Not
  // found: error 25, the adapter line keeps its text.
  void DetectCard();
  // Reads the adapter code, up to six attempts until a known one. Known: the adapter
  // line and the target lines are drawn. Unknown: DetectedAdapter 0 and error 26.
  void DetectAdapter();
  // The adapter line and, through ShowTarget, the target and range lines.
  void ShowAdapter();
  // Start-up and a new IO address: the port layer takes IoBase, the card is looked
  // for, and when it answers the adapter is identified 50 ms later.
  void StartupDetection();

  // The gate of every device operation. True when it may start: the target is
  // complete and known to the catalogue, the card answers, the adapter suits the
  // device; the TargetParams are then loaded. Otherwise offers Device Select (question
  // 4 when no target is chosen, question 18 when the adapter does not suit) and asks
  // to change the adapter (question 11) until it suits; false on no, Esc, a missing
  // card or a target the catalogue refuses. allowGang: the gang adapter takes the
  // devices of the 8-bit socket (blank test, program, verify, read).
  bool CheckTargetReady(bool allowGang);

  // Type/Module Select: with the card present, question 11 (no adapter named) and on
  // yes a new identification; without it, the card is looked for.
  void ModuleSelect();

  bool CardPresent = false;
  AdapterKind DetectedAdapter = AdapterKind::None;
  bool Socket8752Variant = false;

 private:
  // One presence test; true when the card echoed what it should.
  bool CardAnswers();
  bool Matches(bool allowGang) const;
  // LoadTarget into the params the port layer reads.
  bool LoadParams();

  ModulePort& Port_;
  Operator& Operator_;
  BufferStore& Store_;
  RunValues& Run_;
  TargetParams& Params_;
};

}  // namespace viradav
