#include "programmer/screen/target_select.h"

#include <algorithm>
#include <array>
#include <vector>

#include "buffer/buffer_store.h"
#include "core/messages.h"
#include "core/run_values.h"
#include "core/settings.h"
#include "core/text.h"
#include "programmer/screen/device_list.h"
#include "programmer/target_rules.h"
#include "tui/input.h"
#include "tui/menus.h"
#include "tui/messages.h"
#include "tui/video.h"

namespace viradav {

namespace {

// Where the choosers stand (interior, top left) and how wide their texts are.
constexpr uint8_t KindLeft = 8, KindTop = 5, KindWidth = 12;
constexpr uint8_t VppLeft = 55, VppTop = 5, VppWidth = 8;
constexpr uint8_t ModesLeft = 55, ModesTop = 15, ModeLineWidth = 21;
// The Vpp and Modes windows carry their titles at TitlePos 2.
constexpr uint8_t ChooserTitlePos = 2;

constexpr int TargetCol = 40, TargetRow = 22, TargetWidth = 38;
constexpr int RangeCol = 3, RangeRow = 23, RangeWidth = 30;

std::string Text(std::string_view v) { return std::string(v); }

// The algorithm Name of the chosen mode of row `device`, "" when the catalogue has none.
std::string_view ModeName(const DeviceEntry& device, uint8_t modeIndex) {
  const ModeEntry* mode = FindUsedMode(device, modeIndex);
  if (mode == nullptr) return {};
  const AlgorithmEntry* algorithm = FindAlgorithm(mode->Algorithm);
  return algorithm != nullptr ? algorithm->Name : std::string_view{};
}

}  // namespace

std::string ModeLineText(const AlgorithmEntry& algorithm) {
  return Text(algorithm.Name) + "  " + Text(algorithm.PulseText) + " ";
}

std::string TargetLineText(const RunValues& run) {
  // A row of another memory kind than the one chosen is no target either.
  const DeviceEntry* device = TargetDevice(TargetOf(run));
  if (device == nullptr)
    return "kein Target ausgew\x84"
           "hlt";
  // The names' own leading blanks make the double blanks between the parts.
  std::string text = Trim(Text(MemoryKindName(run.MemoryKind)));
  text = Trim(text + Text(device->Name));
  if (run.MemoryKind != static_cast<uint8_t>(MemoryKind::Eeprom)) {
    text = Trim(text + " " + Text(ModeName(*device, run.ModeIndex)));
    text = Trim(text + " " + Text(VppLevelName(run.VppIndex)));
  }
  return text;
}

std::string RangeLineText(const RunValues& run, const BufferDescriptor& range) {
  // No kind, no row, or a row of another kind: no target, no range.
  if (TargetDevice(TargetOf(run)) == nullptr) return Blanks(RangeWidth);
  return "EPROM\xFA\xFA $" + HexAddress(range.Start) + " .. $" + HexAddress(range.End);
}

TargetSelect::TargetSelect(Video& video, Menus& menus, Input& input, Messages& messages,
                           DeviceTypeList& browser, RunValues& run, BufferStore& store,
                           Settings& record)
    : Video_(video),
      Menus_(menus),
      Input_(input),
      Messages_(messages),
      Run_(run),
      Store_(store),
      Record_(record),
      Browser_(browser) {}

void TargetSelect::SelectTarget(bool askKind) {
  uint8_t kind = 0;
  do {
    // A kind outside 1..3 has no device list, and a row of another kind than the one
    // chosen is no target: ask for the kind (its Esc ends the selection).
    const bool knownKind = !MemoryKindName(Run_.MemoryKind).empty();
    const bool otherKindsRow =
        FindDevice(Run_.DeviceIndex) != nullptr && TargetDevice(TargetOf(Run_)) == nullptr;
    const bool ask = askKind || !knownKind || otherKindsRow;
    kind = Run_.MemoryKind;
    if (ask) {
      // Nothing chosen yet: start from the first row, so Esc leaves a complete target.
      if (Run_.MemoryKind == 0) {
        Run_.MemoryKind = Run_.DeviceIndex = Run_.ModeIndex = Run_.VppIndex = 1;
        StandIn_ = true;
      }
      kind = MemoryTypeChooser(Run_.MemoryKind);
    }
    bool listFailed = false;
    if (kind > 0) {
      Run_.MemoryKind = kind;
      // The browser clears AbortFlag first, so a set flag after it means its error box.
      listFailed = !ChooseDeviceFromList() && Run_.AbortFlag;
      if (const DeviceEntry* device = FindDevice(Run_.DeviceIndex)) {
        Run_.FillByte = device->ErasedValue;
      }
    }
    if (ask) CloseKindChooser();
    ShowTarget();
    // Asking again after an error box would only show it again, for ever.
    if (listFailed) break;
    // A kind changed and its device list left with Esc keeps a row of the old kind:
    // that is no target, so the dialogs come again.
  } while (kind > 0 && !TargetUsable(TargetOf(Run_)));
}

uint8_t TargetSelect::MemoryTypeChooser(uint8_t current) {
  CloseKindChooser();
  std::vector<std::string> names;
  for (uint8_t k = 1; k <= MemoryKindCount; ++k) names.push_back(Text(MemoryKindName(k)));
  KindMenu_ =
      Menus_.BuildMenu(KindLeft, KindTop, KindLeft + KindWidth - 1, KindTop + MemoryKindCount - 1,
                       " Memory-Typ ", Input_.AppMenuStyle, names, MemoryKindCount);
  if (KindMenu_ == nullptr || !Menus_.DrawMenu(KindMenu_)) return 0;
  const uint8_t startRow = (current >= 1 && current <= MemoryKindCount) ? current : 1;
  KeyNumber key = 0;
  MenuItem* chosen = Menus_.MenuSelect(KindMenu_, Menus_.FindMenuItem(KindMenu_, 1, startRow),
                                       MenuSelectFlags::KeepHighlight, key);
  return chosen != nullptr ? chosen->Row : 0;
}

void TargetSelect::CloseKindChooser() {
  if (KindMenu_ != nullptr) Menus_.DisposeMenu(KindMenu_);
  KindMenu_ = nullptr;
}

bool TargetSelect::ChooseDeviceFromList() {
  uint8_t d = Run_.DeviceIndex;
  if (!Browser_.ChooseDevice(Run_.MemoryKind, Run_.DeviceIndex, d)) return false;
  if (FindDevice(d) == nullptr) return false;
  // The stand-in row 1 was never chosen, so a first choice of it gets its own voltage too.
  ProposeForDevice(Run_, d, StandIn_);
  StandIn_ = false;
  if (Run_.MemoryKind != static_cast<uint8_t>(MemoryKind::Eeprom)) {
    Run_.ModeIndex = ModesWindow(d, Run_.VppIndex);
  } else {
    Run_.ModeIndex = 1;
  }
  return true;
}

uint8_t TargetSelect::ModesWindow(uint8_t deviceIndex, uint8_t& vpp) {
  uint8_t result = Run_.ModeIndex;
  const DeviceEntry* device = FindDevice(deviceIndex);
  if (device == nullptr) return result;

  // Line k of the chooser stands for mode ModeOfLine[k - 1].
  const std::vector<uint8_t> modeOfLine = OfferedModes(*device);
  std::vector<std::string> lines;
  lines.reserve(modeOfLine.size());
  for (const uint8_t m : modeOfLine) {
    lines.push_back(ModeLineText(*FindAlgorithm(FindUsedMode(*device, m)->Algorithm)));
  }
  if (lines.empty()) return result;

  std::vector<std::string> levels;
  for (uint8_t v = 1; v <= VppLevelCount; ++v) levels.push_back(Text(VppLevelName(v)));

  MenuStyle& style = Input_.AppMenuStyle;
  const uint8_t oldTitlePos = style.TitlePos;
  style.TitlePos = ChooserTitlePos;
  const auto count = static_cast<uint8_t>(lines.size());
  Menu* vppMenu =
      Menus_.BuildMenu(VppLeft, VppTop, VppLeft + VppWidth - 1, VppTop + VppLevelCount - 1, " Vpp ",
                       style, levels, VppLevelCount);
  Menu* modesMenu = Menus_.BuildMenu(ModesLeft, ModesTop, ModesLeft + ModeLineWidth - 1,
                                     ModesTop + count - 1, " Modes ", style, lines, count);

  if (vppMenu != nullptr && modesMenu != nullptr && Menus_.DrawMenu(vppMenu) &&
      Menus_.DrawMenu(modesMenu)) {
    // A voltage or mode outside the tables starts on the device's own voltage and its
    // first mode.
    uint8_t v = StartingVpp(*device, vpp);
    const auto line = std::find(modeOfLine.begin(), modeOfLine.end(), Run_.ModeIndex);
    const uint8_t startLine =
        line != modeOfLine.end() ? static_cast<uint8_t>(line - modeOfLine.begin() + 1) : 1;
    MenuItem* vppStart = Menus_.FindMenuItem(vppMenu, 1, v);
    MenuItem* modeStart = Menus_.FindMenuItem(modesMenu, 1, startLine);
    KeyNumber key = 0;
    // The mode in force stands out from the start, while the voltage is picked.
    Menus_.MenuSelect(modesMenu, modeStart,
                      MenuSelectFlags::NoKeyRead | MenuSelectFlags::KeepHighlight, key);
    for (;;) {
      MenuItem* level = Menus_.MenuSelect(vppMenu, vppStart, MenuSelectFlags::KeepHighlight, key);
      if (level == nullptr) break;
      vppStart = level;
      v = level->Row;
      if (!modesMenu->MenuWindow->Shown && !Menus_.DrawMenu(modesMenu)) break;
      MenuItem* picked =
          Menus_.MenuSelect(modesMenu, modeStart, MenuSelectFlags::HideWhenDone, key);
      if (picked == nullptr) break;
      modeStart = picked;
      const uint8_t m = modeOfLine[picked->Row - 1];
      if (ModeVppPermitted(*device, m, v) || Messages_.AskYesNo(QuestionBadVpp, "")) {
        vpp = v;
        result = m;
        break;
      }
    }
  }
  if (modesMenu != nullptr) Menus_.DisposeMenu(modesMenu);
  if (vppMenu != nullptr) Menus_.DisposeMenu(vppMenu);
  style.TitlePos = oldTitlePos;
  return result;
}

void TargetSelect::ShowTarget() {
  if (TargetDevice(TargetOf(Run_)) != nullptr) {
    ResetRangeToDevice(Store_.SecondBuffer, Run_.DeviceIndex);
    ShowRangeLine();
  } else {
    WriteScreen(TargetCol, RangeRow, Blanks(TargetWidth));
  }
  WriteScreen(TargetCol, TargetRow, FitText(TargetLineText(Run_), TargetWidth));
}

void TargetSelect::ShowRangeLine() {
  WriteScreen(RangeCol, RangeRow, RangeLineText(Run_, Store_.SecondBuffer));
}

void TargetSelect::DeviceSelect() { SelectAndLoad(true); }

void TargetSelect::DeviceList() { SelectAndLoad(false); }

void TargetSelect::DefaultProm() {
  SelectAndLoad(true);
  if (!TargetUsable(TargetOf(Run_))) return;
  Record_.MemoryKind = Run_.MemoryKind;
  Record_.DeviceIndex = Run_.DeviceIndex;
  Record_.VppIndex = Run_.VppIndex;
  Record_.ModeIndex = Run_.ModeIndex;
}

void TargetSelect::SelectAndLoad(bool askKind) {
  const uint8_t fillBefore = Run_.FillByte;
  const int32_t startBefore = Store_.CurrentBuffer.Start;
  const int32_t endBefore = Store_.CurrentBuffer.End;
  SelectTarget(askKind);
  LoadTarget(Run_, Store_.CurrentBuffer, Params);
  // An empty buffer was filled with the old value; nothing is stored in it yet, so its
  // never-written bytes take the new device's erased value.
  if (Run_.FillByte != fillBefore) Store_.RefillEmptyBuffer();
  if ((Store_.CurrentBuffer.Start != startBefore || Store_.CurrentBuffer.End != endBefore) &&
      Store_.ShowFileStatusHook) {
    Store_.ShowFileStatusHook(Store_.CurrentBuffer);
  }
}

void TargetSelect::WriteScreen(int col, int row, const std::string& text) {
  const ColourScheme& c = Input_.Colours;
  Video_.WriteRun(col, row, reinterpret_cast<const uint8_t*>(text.data()),
                  static_cast<int>(text.size()), c.ScreenFg, c.ScreenBg, CharsWithAttr);
}

}  // namespace viradav
