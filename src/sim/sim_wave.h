// The waveform recording of the simulated card: a Value Change Dump (IEEE 1364 VCD) of
// the pins of the parts in the sockets, for waveform viewers (GTKWave, sigrok/PulseView).
// One scope per socket, named after the socket and its part ("socket1_2764"), holding
// the part's control and supply pins under their data sheet names (supply and
// programming pins as real-valued volts, the others as logic levels: 1 from 2 V, 0 below
// 0,8 V, x between), the address bus A[n] and the data bus D[7]..D[0] (z when nobody
// drives them) and two lines that tell who drives D: D_by_card and D_by_part. The buses
// are written bit by bit, highest bit first, which GTKWave shows as the vectors A and D
// again (it puts together lines named X[n] in the order they are declared), and which
// sigrok's VCD input also reads (it takes no multi-bit values). The card's scope holds `violation`,
// high for 1 ns at every violation the card records; each is also written as a comment. Times in
// nanoseconds from the start of the recording. The scopes are fixed by the parts in the sockets
// when the recording starts; a part replaced or pulled later leaves its scope at x from then on (a
// comment says so). Owns the signal bookkeeping; writes only to the TextSink it is given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/text_sink.h"
#include "sim/sim_chip.h"

namespace viradav {

enum class WaveDriver : uint8_t { None, Card, Part };

class SimWave {
 public:
  // `origin`: the card's time (nanoseconds) that becomes 0.
  SimWave(TextSink& out, uint64_t origin);
  SimWave(const SimWave&) = delete;
  SimWave& operator=(const SimWave&) = delete;

  // Declares socket 0..7's scope with the part's pins; only before Begin.
  void AddSocket(unsigned index, const SimChip& part);
  // Writes the header and the values given so far as the initial ones.
  void Begin();

  // The socket's pins now (the data lines are given with Data).
  void Pins(unsigned index, const SocketInputs& in, uint64_t now);
  // What stands on the socket's data lines, and who drives them.
  void Data(unsigned index, std::optional<uint8_t> value, WaveDriver who, uint64_t now);
  // A violation: the marker pulse and the text as a comment.
  void Mark(std::string_view text, uint64_t now);
  // The socket's part is gone: its signals go to x, and stay there.
  void Forget(unsigned index, std::string_view why, uint64_t now);
  // Ends a marker pulse still open, and flushes the sink.
  void Flush(uint64_t now);

 private:
  struct Pin {
    uint8_t Number;  // package pin
    bool Real;
    size_t Id;
  };
  struct Scope {
    int Index = -1;  // socket 0..7; -1: forgotten or never declared
    std::string Name;
    std::vector<Pin> Pins;
    std::vector<uint8_t> AddrPins;  // package pin of address bit AddrLow + i, 0 when none
    unsigned AddrLow = 0;
    size_t Addr = 0;  // signal of the highest address bit; the lower ones follow
    size_t Data = 0;  // signal of D[7]; D[6]..D[0] follow
    size_t ByCard = 0, ByPart = 0;
  };
  struct Signal {
    std::string Code;  // VCD identifier
    std::string Kind;  // "wire" or "real"
    unsigned Width;
    std::string Name;
    std::string Value;  // last value written, in VCD form without the identifier
  };

  size_t Declare(std::string kind, unsigned width, std::string name);
  Scope* ScopeOf(unsigned index);
  void Change(size_t id, std::string value, uint64_t now);
  void Stamp(uint64_t now);
  void Line(size_t id);

  TextSink& Out_;
  uint64_t Origin_;
  bool Started_ = false;
  std::vector<Signal> Signals_;
  std::vector<Scope> Scopes_;
  size_t Marker_ = 0;
  uint64_t Time_ = 0;      // of the last timestamp written
  bool MarkOpen_ = false;  // the marker is high since Time_
};

}  // namespace viradav
