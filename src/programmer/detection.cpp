// The card test, the adapter identification, the adapter line and the target gate.
#include "programmer/detection.h"

#include "buffer/buffer_store.h"
#include "core/messages.h"
#include "core/operator.h"
#include "core/run_values.h"
#include "core/text.h"
#include "programmer/module_port.h"

namespace viradav {

namespace {

// The tests give up after the sixth attempt (attempts > 5).
constexpr unsigned MaxAttempts = 6;
// Settling time after PowerDown before the card's latches and port 6 are read.
constexpr uint32_t SettleMs = 50;
// After the identification the socket stays off a little longer before anything
// else (an operation's PowerUp) follows.
constexpr uint32_t AfterIdentifyMs = 100;

// The two test patterns: every bit once 0 and once 1.
constexpr uint8_t PatternA = 0x55, PatternB = 0xAA;

}  // namespace

AdapterReading DecodeAdapter(uint8_t first, uint8_t second) {
  switch (first) {
    case CodeEpromSocket:
      return {AdapterKind::EpromSocket, false};
    case CodeGangAdapter:
      return {AdapterKind::GangAdapter, false};
    case Code8748Socket:
      return {AdapterKind::Socket8748, false};
    case Code8751Socket:
      return {AdapterKind::Socket8751, false};
    case Code8752Socket:
      return {AdapterKind::Socket8751, second == Code8752Socket};
    default:
      return {AdapterKind::None, false};
  }
}

std::string_view ShownAdapterName(AdapterKind adapter, bool variant8752) {
  if (adapter == AdapterKind::Socket8751 && variant8752) return Socket8752VariantName;
  return AdapterName(static_cast<uint8_t>(adapter));
}

std::string AdapterLineText(AdapterKind adapter, bool variant8752) {
  return "Angeschlossener Adapter: " + std::string(ShownAdapterName(adapter, variant8752));
}

bool NameNeeds8752Socket(std::string_view name) {
  // The catalogue's names carry blanks on either side.
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const std::string_view trimmed = name.substr(first, name.find_last_not_of(' ') - first + 1);
  return trimmed == "8752" || trimmed == "8751FB";
}

bool AdapterMatches(const DeviceEntry& device, AdapterKind detected, bool variant8752,
                    bool allowGang) {
  const bool nameFits = !device.Quirks.Needs8752Socket || variant8752;
  if (device.Adapter == detected && nameFits) return true;
  // The gang adapter's sockets are wired like the 8-bit socket.
  return allowGang && device.Adapter == AdapterKind::EpromSocket &&
         detected == AdapterKind::GangAdapter;
}

Detection::Detection(ModulePort& port, Operator& person, BufferStore& store, RunValues& run,
                     TargetParams& params)
    : Port_(port), Operator_(person), Store_(store), Run_(run), Params_(params) {}

bool Detection::CardAnswers() {
  Port_.PowerDown();
  Port_.Delay(SettleMs);
  // Port 5 reads the card's own latch while port 4 bit 0 is set: an echo of both
  // patterns says a card decodes this base. Nothing there reads back floating lines.
  Port_.DriveLatch();
  bool present = Port_.EchoData(PatternA) == PatternA && Port_.EchoData(PatternB) == PatternB;
  if (present) {
    // Port 6 too, where the card echoes it; a card whose port 6 does not echo the
    // first pattern keeps the verdict of port 5.
    Port_.SelectGangLines();
    if (Port_.EchoSockets(PatternA) == PatternA) {
      present = Port_.EchoSockets(PatternB) == PatternB;
    }
  }
  return present;
}

void Detection::DetectCard() {
  CardPresent = false;
  DetectedAdapter = AdapterKind::None;
  for (unsigned attempt = 0; attempt < MaxAttempts && !CardPresent; ++attempt) {
    CardPresent = CardAnswers();
  }
  Port_.PowerDown();
  Port_.Delay(SettleMs);
  if (CardPresent) {
    ShowAdapter();
  } else {
    Operator_.ReportError(ErrorNoCard, "");
  }
}

void Detection::DetectAdapter() {
  DetectedAdapter = AdapterKind::None;
  Socket8752Variant = false;
  for (unsigned attempt = 0; attempt < MaxAttempts && DetectedAdapter == AdapterKind::None;
       ++attempt) {
    Port_.PowerDown();
    Port_.Delay(SettleMs);
    Port_.SenseAdapterCode();
    const uint8_t first = Port_.ReadAdapterCode();
    const uint8_t second = NeedsSecondRead(first) ? Port_.ReadAdapterCode() : first;
    const AdapterReading reading = DecodeAdapter(first, second);
    DetectedAdapter = reading.Kind;
    Socket8752Variant = reading.Variant8752;
  }
  Port_.PowerDown();
  Port_.Delay(AfterIdentifyMs);
  if (DetectedAdapter != AdapterKind::None) {
    ShowAdapter();
  } else {
    Operator_.ReportError(ErrorNoSocket, "");
  }
}

void Detection::ShowAdapter() {
  const std::string text = AdapterLineText(DetectedAdapter, Socket8752Variant);
  // The target's range is the whole device again, as its line will show it.
  if (TargetDevice(TargetOf(Run_)) != nullptr) {
    ResetRangeToDevice(Store_.SecondBuffer, Run_.DeviceIndex);
  }
  Operator_.ShowAdapter(text);
}

void Detection::StartupDetection() {
  CardPresent = false;
  Port_.SetBase(Run_.IoBase);
  DetectCard();
  if (CardPresent) {
    Port_.Delay(SettleMs);
    DetectAdapter();
  }
}

bool Detection::Matches(bool allowGang) const {
  const DeviceEntry* device = FindDevice(Run_.DeviceIndex);
  return device != nullptr &&
         AdapterMatches(*device, DetectedAdapter, Socket8752Variant, allowGang);
}

bool Detection::LoadParams() { return LoadTarget(Run_, Store_.CurrentBuffer, Params_); }

bool Detection::CheckTargetReady(bool allowGang) {
  bool change;
  // A target the catalogue refuses (a row of another memory kind, an unused mode, a
  // voltage outside the table) is asked for as one never chosen.
  if (!TargetUsable(TargetOf(Run_))) {
    change = Operator_.Confirm(QuestionChooseTarget, "");
  } else {
    if (!CardPresent) {
      DetectCard();
      if (!CardPresent) return false;
    }
    DetectAdapter();
    if (Matches(allowGang)) return LoadParams();
    change = Operator_.Confirm(QuestionWrongAdapter, "");
  }
  if (!change) return false;
  if (!CardPresent) {
    DetectCard();
    if (!CardPresent) return false;
  }
  Operator_.ChooseTarget();
  // Without a usable target there is no adapter to ask for, and the loop below could
  // never end with a match.
  if (!LoadParams()) return false;
  const DeviceEntry* device = FindDevice(Run_.DeviceIndex);
  const std::string wanted(AdapterName(static_cast<uint8_t>(device->Adapter)));
  // The user changes the adapter while the question waits; it is read again after
  // every yes.
  // A no asks again: the adapter last read may be stale, so only a fresh reading
  // after a yes can end the loop.
  for (;;) {
    Run_.AbortFlag = false;
    const bool ready = Operator_.Confirm(QuestionChangeTo, wanted);
    if (Run_.AbortFlag) return false;
    if (!ready) continue;
    DetectAdapter();
    if (Matches(allowGang)) return LoadParams();
  }
}

void Detection::ModuleSelect() {
  bool answer = true;
  if (CardPresent) {
    answer = Operator_.Confirm(QuestionChangeTo, "");
  } else {
    DetectCard();
  }
  if (CardPresent && answer) DetectAdapter();
}

}  // namespace viradav
