// The programming algorithms on one byte. Pulse counts, widths and closing factors come
// from the catalogue's algorithm table; the port sequences are ModulePort's.
//
//   Standard     one 50 ms pulse, no read back
//   Fast 15/4    up to 15 pulses of 1 ms, each read back, then one of 4 x n ms
//   Fast 25/3    up to 25 pulses of 1 ms, then one of 3 x n ms
//   Intel Quick  up to 25 pulses of 100 us, no closing pulse; on the 8751 socket the
//                port layer's fixed 25 pulses without reads
//   AMD CMos     up to 25 pulses of 1 ms, no check; the second pass adds 2 ms per byte
//   EEPROM       one 200 us write strobe, then data polling (on the gang adapter socket
//                by socket; a socket that never answers drops out)
#include <algorithm>

#include "core/run_values.h"
#include "programmer/programming.h"

namespace viradav {

ProgramAlgorithms::ProgramAlgorithms(ModulePort& port, const RunValues& run, TargetParams& params,
                                     GangFlags& socketActive, GangCounts& socketFailCount)
    : Port_(port),
      Run_(run),
      Params_(params),
      SocketActive_(socketActive),
      SocketFailCount_(socketFailCount) {}

bool ProgramAlgorithms::Blank(uint8_t b) const { return b == Run_.FillByte; }

bool ProgramAlgorithms::Eeprom() const {
  return Run_.MemoryKind == static_cast<uint8_t>(MemoryKind::Eeprom);
}

uint16_t ProgramAlgorithms::TablePulseWidth(uint8_t kind) const {
  const AlgorithmEntry* algorithm = FindAlgorithm(kind);
  return algorithm != nullptr ? algorithm->PulseWidth : Params_.PulseWidth;
}

bool ProgramAlgorithms::LimitReachedWrong(uint8_t b) const {
  return PulseCount >= Params_.MaxPulses && ReadBack != b;
}

bool ProgramAlgorithms::ProgramOneByte(uint8_t kind, AdapterKind adapter, uint32_t a, uint8_t b) {
  PollCount = 0;
  ReadBack = b;
  if (kind < 1 || kind > ProgramKindCount) return true;
  // The adaptive algorithms read back between pulses, which only the EPROM sockets can.
  const bool adaptive =
      !Blank(b) && (adapter == AdapterKind::EpromSocket || adapter == AdapterKind::GangAdapter);
  switch (static_cast<ProgramKind>(kind)) {
    case ProgramKind::Standard:
    case ProgramKind::Eeprom:
      Params_.PulseWidth = TablePulseWidth(kind);
      SinglePulse(adapter, a, b);
      return true;
    case ProgramKind::Fast15_4:
      if (!adaptive) return true;
      AdaptiveLoop(kind, adapter, a, b);
      OverprogramPulse(adapter, a, b);
      // Fast 15/4 judges the byte after its closing pulse.
      return !LimitReachedWrong(b);
    case ProgramKind::Fast25_3:
    case ProgramKind::IntelQuick:
      if (kind == static_cast<uint8_t>(ProgramKind::IntelQuick) &&
          adapter == AdapterKind::Socket8751) {
        Port_.ProgramByte8751(a, b);  // skips an erased byte itself
        return true;
      }
      if (!adaptive) return true;
      AdaptiveLoop(kind, adapter, a, b);
      if (LimitReachedWrong(b)) return false;
      if (kind == static_cast<uint8_t>(ProgramKind::Fast25_3)) OverprogramPulse(adapter, a, b);
      return true;
    case ProgramKind::NecQuick:
      return true;
    case ProgramKind::AmdCmos:
      // No check here: the second pass and the verify follow.
      if (adaptive) AdaptiveLoop(kind, adapter, a, b);
      return true;
    case ProgramKind::AmdSecondPass:
      Params_.PulseWidth = SecondPassPulseWidth;
      if (adapter == AdapterKind::EpromSocket || adapter == AdapterKind::GangAdapter) {
        SinglePulse(adapter, a, b);
      }
      return true;
  }
  return true;
}

void ProgramAlgorithms::SinglePulse(AdapterKind adapter, uint32_t a, uint8_t b) {
  switch (adapter) {
    case AdapterKind::None:
      return;
    case AdapterKind::EpromSocket:
      // An EEPROM is written in full: its erased value is a byte like any other there.
      if (!Blank(b) || Eeprom()) PollCount = Port_.ProgramByte(a, b);
      return;
    case AdapterKind::GangAdapter:
      if (Eeprom()) {
        // Written in full, as on the 8-bit socket, and each socket's write cycle is
        // waited for: a part still busy ignores the next byte.
        Port_.GangProgram(a, b);
        PollCount = Port_.GangPoll(b, SocketActive_);
      } else if (!Blank(b)) {
        Port_.GangProgram(a, b);
      }
      return;
    case AdapterKind::Socket8748:
      if (!Blank(b)) Port_.ProgramByte8748(a, b);
      return;
    case AdapterKind::Socket8751:
      if (!Blank(b)) Port_.ProgramByte8751(a, b);
      return;
  }
}

void ProgramAlgorithms::AdaptiveLoop(uint8_t kind, AdapterKind adapter, uint32_t a, uint8_t b) {
  Params_.PulseWidth = TablePulseWidth(kind);
  PulseCount = 0;
  SocketFailCount_.fill(0);
  do {
    ReadBack = b;
    if (adapter == AdapterKind::GangAdapter) {
      GangProgramStep(a, b);
    } else {
      PollCount = Port_.ProgramByte(a, b);
      ReadBack = Port_.VerifyRead();
    }
    ++PulseCount;
  } while (ReadBack != b && PulseCount < Params_.MaxPulses);
}

// The loop goes on while some active socket fails and the pulse limit is not near. Once
// all active sockets matched, or at the last pulse, every socket that failed MaxPulses - 1
// times or more is dropped (also when it matched at last: it is not trusted), and the
// closing pulse is sized by the slowest socket left. Only when no socket is left does the
// caller see a mismatch, and so error 33.
void ProgramAlgorithms::GangProgramStep(uint32_t a, uint8_t b) {
  Port_.GangProgram(a, b);  // all eight sockets, active or not
  const bool allMatched = Port_.GangVerify(b, SocketActive_, SocketFailCount_);
  const int limit = int{Params_.MaxPulses} - 1;
  int maxFail = 0;
  bool anyLeft = false;
  if (allMatched || PulseCount >= limit) {
    for (unsigned s = 0; s < GangSocketCount; ++s) {
      if (SocketFailCount_[s] < limit) {
        maxFail = std::max(maxFail, int{SocketFailCount_[s]});
        anyLeft = true;
      } else {
        SocketActive_[s] = false;
      }
    }
  }
  if (!anyLeft) {
    ReadBack = static_cast<uint8_t>(~ReadBack);
  } else {
    PulseCount = static_cast<uint16_t>(maxFail > 0 ? maxFail - 1 : 0);  // the caller adds 1
  }
}

void ProgramAlgorithms::OverprogramPulse(AdapterKind adapter, uint32_t a, uint8_t b) {
  // The pulse width is 16-bit, as the port layer takes it.
  Params_.PulseWidth =
      static_cast<uint16_t>(Params_.PulseWidth * PulseCount * Params_.OverprogramFactor);
  if (adapter == AdapterKind::GangAdapter) {
    Port_.GangProgram(a, b);
    Port_.GangVerify(b, SocketActive_, SocketFailCount_);
  } else {
    PollCount = Port_.ProgramByte(a, b);
    ReadBack = Port_.VerifyRead();
  }
}

}  // namespace viradav
