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
// What each adapter does for a pulse is its SocketAdapter's.
#include <algorithm>

#include "core/run_values.h"
#include "programmer/programming.h"

namespace viradav {

ProgramAlgorithms::ProgramAlgorithms(ModulePort& port, const RunValues& run, TargetParams& params,
                                     GangFlags& socketActive, GangCounts& socketFailCount)
    : Run_(run),
      Params_(params),
      SocketFailCount_(socketFailCount),
      Sockets_(port, run, params, socketActive, socketFailCount) {}

bool ProgramAlgorithms::Blank(uint8_t b) const { return b == Run_.FillByte; }

uint16_t ProgramAlgorithms::TablePulseWidth(uint8_t kind) const {
  const AlgorithmEntry* algorithm = FindAlgorithm(kind);
  return algorithm != nullptr ? algorithm->PulseWidth : Params_.PulseWidth;
}

bool ProgramAlgorithms::LimitReachedWrong(uint8_t b) const {
  return PulseCount >= Params_.MaxPulses && ReadBack != b;
}

bool ProgramAlgorithms::ProgramOneByte(uint8_t kind, AdapterKind adapter, uint32_t a, uint8_t b) {
  return ProgramOneByte(kind, Sockets_.For(adapter), a, b);
}

bool ProgramAlgorithms::ProgramOneByte(uint8_t kind, SocketAdapter& socket, uint32_t a, uint8_t b) {
  PollCount = 0;
  Pulses = 0;
  ReadBack = b;
  if (kind < 1 || kind > ProgramKindCount) return true;
  // The adaptive algorithms read back between pulses, which only the EPROM sockets can.
  const bool adaptive = !Blank(b) && socket.ReadsBetweenPulses();
  switch (static_cast<ProgramKind>(kind)) {
    case ProgramKind::Standard:
    case ProgramKind::Eeprom:
      Params_.PulseWidth = TablePulseWidth(kind);
      PollCount = socket.SinglePulse(a, b);
      CountSinglePulse(socket, b);
      return true;
    case ProgramKind::Fast15_4:
      if (!adaptive) return true;
      AdaptiveLoop(kind, socket, a, b);
      OverprogramPulse(socket, a, b);
      // Fast 15/4 judges the byte after its closing pulse.
      return !LimitReachedWrong(b);
    case ProgramKind::Fast25_3:
    case ProgramKind::IntelQuick:
      if (kind == static_cast<uint8_t>(ProgramKind::IntelQuick) &&
          socket.ProgramQuickItself(a, b)) {
        if (!Blank(b)) Pulses = ModulePort::Quick8751Pulses;
        return true;
      }
      if (!adaptive) return true;
      AdaptiveLoop(kind, socket, a, b);
      if (LimitReachedWrong(b)) return false;
      if (kind == static_cast<uint8_t>(ProgramKind::Fast25_3)) OverprogramPulse(socket, a, b);
      return true;
    case ProgramKind::NecQuick:
      return true;
    case ProgramKind::AmdCmos:
      // No check here: the second pass and the verify follow.
      if (adaptive) AdaptiveLoop(kind, socket, a, b);
      return true;
    case ProgramKind::AmdSecondPass:
      Params_.PulseWidth = SecondPassPulseWidth;
      if (socket.ReadsBetweenPulses()) {
        PollCount = socket.SinglePulse(a, b);
        CountSinglePulse(socket, b);
      }
      return true;
  }
  return true;
}

void ProgramAlgorithms::AdaptiveLoop(uint8_t kind, SocketAdapter& socket, uint32_t a, uint8_t b) {
  Params_.PulseWidth = TablePulseWidth(kind);
  PulseCount = 0;
  SocketFailCount_.fill(0);
  do {
    PulseState s{.PulseCount = PulseCount, .ReadBack = b, .Polls = PollCount};
    socket.AdaptivePulse(a, b, s);
    PollCount = s.Polls;
    ReadBack = s.ReadBack;
    PulseCount = static_cast<uint16_t>(s.PulseCount + 1);
  } while (ReadBack != b && PulseCount < Params_.MaxPulses);
  Pulses = PulseCount;
}

// A byte at the erased value is counted as needing none, also where an EEPROM is
// written in full.
void ProgramAlgorithms::CountSinglePulse(const SocketAdapter& socket, uint8_t b) {
  Pulses = socket.Fitted() && !Blank(b) ? 1 : 0;
}

void ProgramAlgorithms::OverprogramPulse(SocketAdapter& socket, uint32_t a, uint8_t b) {
  // The pulse width is 16-bit, as the port layer takes it.
  Params_.PulseWidth =
      static_cast<uint16_t>(Params_.PulseWidth * PulseCount * Params_.OverprogramFactor);
  PulseState s{.PulseCount = PulseCount, .ReadBack = ReadBack, .Polls = PollCount};
  socket.ClosingPulse(a, b, s);
  PollCount = s.Polls;
  ReadBack = s.ReadBack;
}

}  // namespace viradav
