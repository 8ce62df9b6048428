// What answers at the ports, built from the hardware description: the simulated card
// (the default), the real card through direct port access, or no card; the clock the
// pulses run on (a virtual clock, or the host's; the real card always gets the host's);
// the trace recorder around the ports when a trace file is named; and the simulated
// card's waveform recording when a wave file is named.
// With the simulated card it keeps the description and the socket images in step with
// the card, as the real programmer keeps its parts: whenever the program switches the
// socket off, the images of changed parts are written back (and lock bits into the
// description), then the description is read again and changed adapters, parts, images
// and faults take effect. Images are written back at Close too. An image that could not
// be read is never written over.
// Owns the backends it builds. Failures come back as texts for the user; never throws.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/card/direct_ports.h"
#include "platform/card/port_trace.h"
#include "platform/files/hardware_files.h"
#include "platform/files/text_sink.h"
#include "platform/headless/headless.h"
#include "platform/interfaces/clock.h"
#include "platform/interfaces/ports.h"
#include "sim/hardware.h"
#include "sim/sim_card.h"

namespace viradav {

class HardwareBackend {
 public:
  HardwareBackend(HardwareFiles& files, Clock& hostClock);
  ~HardwareBackend();
  HardwareBackend(const HardwareBackend&) = delete;
  HardwareBackend& operator=(const HardwareBackend&) = delete;

  // Reads the description (the defaults when there is none) and builds the backend.
  // False when the description cannot be used (bad lines, an unreadable file or image,
  // an image larger than its part): `messages` says why, and the ports answer as no
  // card. True otherwise; `messages` may still hold notes (the real card's ports refused,
  // a trace file that cannot be written).
  bool Open(std::vector<std::string>* messages);

  Ports& Card() { return *Card_; }
  Clock& PulseClock() { return *Pulse_; }
  // The trace recorder as the pulse timer's wait observer; nullptr without a trace.
  WaitObserver* TraceWaits() { return Trace_.get(); }
  // True when the real card's ports were granted (CardBackend::Direct).
  bool DirectCard() const { return Direct_ != nullptr; }
  // The simulated card, nullptr with another backend.
  SimCard* Sim() { return Sim_.get(); }
  const HardwareDescription& Description() const { return Hw_; }

  // Writes back the images of changed parts and changed lock bits. False with the
  // problems added to `problems`; the parts keep their contents for the next try.
  bool Store(std::vector<std::string>* problems);
  // Store, the simulated card's violation record of the run into the description (in
  // place of the last run's; viradav-hw show lists it), and the trace flushed. Runs
  // once; the destructor calls it too.
  bool Close(std::vector<std::string>* problems);
  // Problems met at the switch-offs of the run (store or reload failures), oldest first.
  const std::vector<std::string>& RunProblems() const { return RunProblems_; }

 private:
  void SocketOff();
  void OpenWave(std::vector<std::string>* messages);
  bool ApplySockets(const HardwareDescription& next, bool fresh,
                    std::vector<std::string>* problems);
  bool StoreLockBits(std::vector<std::string>* problems);
  bool StoreViolations(std::vector<std::string>* problems);

  HardwareFiles& Files_;
  Clock& HostClock_;
  VirtualClock Virtual_;
  HardwareDescription Hw_;
  bool FromFile_ = false;
  std::unique_ptr<TextFileSink> Wave_;  // outlives the card that writes into it
  std::unique_ptr<SimCard> Sim_;
  std::unique_ptr<DirectPorts> Direct_;
  std::unique_ptr<PortTraceFile> Trace_;
  Ports* Card_;
  Clock* Pulse_;
  std::array<bool, 8> ImageBroken_{};  // read failed: never write over it
  std::vector<std::string> RunProblems_;
  bool Closed_ = false;
};

}  // namespace viradav
