/*
 * Builds the chain of ports the program talks to from the hardware description, and keeps the
 * simulated sockets in step with their files during the run. Open picks the clock, then the card,
 * then wraps the trace around it; Card_ points at the outermost link. Hw_ is the description in
 * force, against which later changes are compared. When the simulated card reports the socket off,
 * changed contents are stored first and the description is read again after that. Close does the
 * last storing and also records the card's violations.
 */
#include "sim/hardware_backend.h"

#include "platform/card/no_card_ports.h"

namespace viradav {
namespace {

// Bounds the list that SocketOff adds to, however often the socket is switched off in a run.
constexpr size_t MaxRunProblems = 100;

std::string Socket(unsigned n) { return "socket " + std::to_string(n); }

}  // namespace

// Card_ starts on the ports without a card, so it points at something valid before Open and also
// when no backend can be set up.
HardwareBackend::HardwareBackend(HardwareFiles& files, Clock& hostClock)
    : Files_(files), HostClock_(hostClock), Card_(&NoCardPorts::Instance()), Pulse_(&Virtual_) {}

// Passing null discards the messages, which is why the storing methods test problems before using
// it. After an explicit Close this does nothing.
HardwareBackend::~HardwareBackend() { Close(nullptr); }

// False means that the description could not be used or a socket could not be filled. A missing
// file is no failure and gives the defaults; an unavailable real card, trace or wave file only
// costs a message.
bool HardwareBackend::Open(std::vector<std::string>* messages) {
  const std::string where = Files_.DescriptionPath();
  std::string text, error;
  switch (Files_.ReadDescription(&text, &error)) {
    case FileRead::Missing:
      Hw_ = DefaultHardware();
      break;
    case FileRead::Failed:
      messages->push_back(error);
      return false;
    case FileRead::Ok: {
      HardwareParse parse = ParseHardware(text);
      if (!parse.Ok()) {
        for (const std::string& e : parse.Errors)
          messages->push_back(std::string(where).append(": ").append(e));
        return false;
      }
      Hw_ = parse.Hardware;
      FromFile_ = true;
      break;
    }
  }

  // The real card's pulses must take real time, whatever the file says.
  const bool realTime = Hw_.Card == CardBackend::Direct || Hw_.Clock == ClockSpeed::Real;
  Pulse_ = realTime ? &HostClock_ : static_cast<Clock*>(&Virtual_);
  if (Hw_.Card == CardBackend::Direct && Hw_.Clock == ClockSpeed::Virtual) {
    messages->push_back(
        "the real card runs on the real clock; clock = virtual applies to the simulated card only");
  }

  switch (Hw_.Card) {
    case CardBackend::Sim: {
      // Takes the clock chosen above, so Pulse_ has to be settled before the card is made.
      Sim_ = std::make_unique<SimCard>(*Pulse_, Hw_.Jumper);
      Sim_->SetPresent(!Hw_.NoCard);
      Sim_->FitAdapter(Hw_.Adapter);
      std::vector<std::string> problems;
      // Hw_ is both the new and the old setup here, so a comparison would find nothing to do;
      // fresh = true makes each part be inserted anyway.
      if (!ApplySockets(Hw_, true, &problems)) {
        for (const std::string& p : problems) messages->push_back(p);
        // Without a simulated card, the later Close finds nothing to store and leaves the image
        // files alone.
        Sim_.reset();
        return false;
      }
      // The callback holds this, so the backend must stay at its address as long as the card may
      // call it.
      Sim_->OnSocketOff = [this] { SocketOff(); };
      Card_ = Sim_.get();
      if (!Hw_.Wave.empty()) OpenWave(messages);
      break;
    }
    case CardBackend::Direct: {
      std::string why;
      Direct_ = DirectPorts::Open(Hw_.Jumper, &why);
      // If the real card cannot be opened, Card_ stays on the ports without a card and Open still
      // succeeds.
      if (Direct_) {
        Card_ = Direct_.get();
      } else {
        messages->push_back(why + "; the program sees no card");
      }
      break;
    }
    case CardBackend::None:
      break;
  }

  if (!Hw_.Trace.empty()) {
    std::string path, why;
    if (Files_.WritablePath(Hw_.Trace, &path, &why)) {
      // Wraps whatever Card_ is by now, so this step must follow the choice of the backend. Card_
      // moves to the trace only once its file is known to be writable.
      Trace_ = std::make_unique<PortTraceFile>(*Card_, path);
      if (Trace_->Ok()) {
        Card_ = Trace_.get();
      } else {
        messages->push_back("the trace file " + path + " cannot be written; no trace this run");
        Trace_.reset();
      }
    } else {
      messages->push_back("trace file: " + why + "; no trace this run");
    }
  }
  return true;
}

void HardwareBackend::OpenWave(std::vector<std::string>* messages) {
  std::string path, why;
  if (!Files_.WritablePath(Hw_.Wave, &path, &why)) {
    messages->push_back("wave file: " + why + "; no waveform this run");
    return;
  }
  Wave_ = std::make_unique<TextFileSink>(path);
  if (!Wave_->Ok()) {
    messages->push_back("the wave file " + path + " cannot be written; no waveform this run");
    Wave_.reset();
    return;
  }
  Sim_->RecordWave(Wave_.get());
}

// Brings the chips to the setup in next, comparing with Hw_, which must still be the old one; the
// caller replaces it afterwards. A failing socket makes the result false, but the others are still
// handled.
bool HardwareBackend::ApplySockets(const HardwareDescription& next, bool fresh,
                                   std::vector<std::string>* problems) {
  bool ok = true;
  for (unsigned n = 1; n <= 8; ++n) {
    const SocketSetup& want = next.Sockets[n - 1];
    const SocketSetup& had = Hw_.Sockets[n - 1];
    if (want.Type.empty()) {
      Sim_->Remove(n);
      ImageBroken_[n - 1] = false;
      continue;
    }
    SimChip* chip = Sim_->Chip(n);
    if (!fresh && chip && chip->Dirty()) {
      // Its contents could not be stored: keep them rather than reload over them.
      problems->push_back(Socket(n) +
                          ": changed contents not yet stored; the description's changes wait");
      continue;
    }
    // The same part with the same image name keeps its chip, so contents that live only in memory
    // survive a reread. Any other change inserts a new chip.
    const bool samePart =
        !fresh && chip && chip->Spec().Name == want.Type && had.Image == want.Image;
    if (!samePart) chip = Sim_->Insert(n, want.Type);
    if (!chip) {  // the parser lets no unknown type through
      problems->push_back(Socket(n) + ": unknown part " + want.Type);
      ok = false;
      continue;
    }
    // The image is read again even for an unchanged part, so a file edited while the socket was
    // off is picked up.
    if (!want.Image.empty()) {
      std::vector<uint8_t> image;
      std::string error;
      const FileRead read = Files_.ReadImage(want.Image, &image, &error);
      ImageBroken_[n - 1] = false;
      if (read == FileRead::Failed) {
        problems->push_back(Socket(n) + ": image " + error);
        // The mark makes Store refuse to write this image, so a file that could not be loaded is
        // not replaced by the chip's contents.
        ImageBroken_[n - 1] = true;
        ok = false;
      } else if (image.size() > chip->Spec().Size) {
        problems->push_back(Socket(n) + ": image " + Files_.HostPath(want.Image) + " holds " +
                            std::to_string(image.size()) + " bytes, more than the " +
                            std::string(chip->Spec().Name) + "'s " +
                            std::to_string(chip->Spec().Size) + "; it is left as it is");
        ImageBroken_[n - 1] = true;
        ok = false;
      } else if (read == FileRead::Ok) {
        chip->Load(image);  // a short image: the rest reads erased
      } else if (!samePart) {
        chip->Load({});  // no file yet: an erased part, stored when it changes
      }
    }
    chip->Faults = want.Faults;
    if (chip->LockBits() != want.LockBits) chip->SetLockBits(want.LockBits);
    // Comes last, so that nothing done while setting up counts as a change to be stored.
    chip->ClearDirty();
  }
  return ok;
}

// Writes the changed chips to their images. A chip whose write fails stays dirty, so the next call
// tries again and ApplySockets does not reload over it.
bool HardwareBackend::Store(std::vector<std::string>* problems) {
  if (!Sim_) return true;
  bool ok = true;
  for (unsigned n = 1; n <= 8; ++n) {
    SimChip* chip = Sim_->Chip(n);
    const SocketSetup& socket = Hw_.Sockets[n - 1];
    if (!chip || !chip->Dirty()) continue;
    if (socket.Image.empty()) {  // kept in memory: that is all the storing it gets
      chip->ClearDirty();
      continue;
    }
    if (ImageBroken_[n - 1]) {
      if (problems)
        problems->push_back(Socket(n) + ": image " + socket.Image +
                            " not written over (it could not be read)");
      ok = false;
      continue;
    }
    std::string error;
    if (Files_.WriteImage(socket.Image, chip->Cells(), &error)) {
      chip->ClearDirty();
    } else {
      if (problems) problems->push_back(Socket(n) + ": image not stored: " + error);
      ok = false;
    }
  }
  // StoreLockBits stands on the left so that it runs even when an image has failed.
  return StoreLockBits(problems) && ok;
}

bool HardwareBackend::StoreLockBits(std::vector<std::string>* problems) {
  // Holds the new lock bits of a socket, or -1 for no change; 0 cannot serve as that mark because
  // it is a valid setting.
  std::array<int, 8> changed{};
  bool any = false;
  for (unsigned n = 1; n <= 8; ++n) {
    const SimChip* chip = Sim_->Chip(n);
    changed[n - 1] =
        chip && chip->LockBits() != Hw_.Sockets[n - 1].LockBits ? chip->LockBits() : -1;
    any = any || changed[n - 1] >= 0;
  }
  if (!any) return true;
  // Kept for the run in any case.
  for (unsigned n = 1; n <= 8; ++n) {
    if (changed[n - 1] >= 0) Hw_.Sockets[n - 1].LockBits = static_cast<uint8_t>(changed[n - 1]);
  }
  if (!FromFile_) return true;  // the defaults live in memory only
  // Into the file as it is now (the user may have changed it meanwhile).
  std::string text, error;
  const FileRead read = Files_.ReadDescription(&text, &error);
  HardwareParse parse = read == FileRead::Ok ? ParseHardware(text) : HardwareParse{};
  if (read != FileRead::Ok || !parse.Ok()) {
    if (problems)
      problems->push_back("lock bits not stored: " + Files_.DescriptionPath() +
                          " cannot be read back");
    return false;
  }
  for (unsigned n = 1; n <= 8; ++n) {
    SocketSetup& socket = parse.Hardware.Sockets[n - 1];
    // If the file now names another part for this socket, the bits belong to the old part and the
    // file's own value stays.
    if (changed[n - 1] >= 0 && socket.Type == Hw_.Sockets[n - 1].Type) {
      socket.LockBits = static_cast<uint8_t>(changed[n - 1]);
    }
  }
  if (!Files_.WriteDescription(FormatHardware(parse.Hardware), &error)) {
    if (problems) problems->push_back("lock bits not stored: " + error);
    return false;
  }
  return true;
}

// Replaces the record in the description with that of this run; an empty record therefore clears
// the one from an earlier run.
bool HardwareBackend::StoreViolations(std::vector<std::string>* problems) {
  std::vector<std::string> record;
  std::string text = Sim_->ViolationText();
  // Takes only text that ends in a newline: "a\nb\n" gives two entries and no empty third one.
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    record.push_back(text.substr(start, end - start));
  }
  std::string error;
  std::string file;
  const FileRead read = Files_.ReadDescription(&file, &error);
  HardwareParse parse = read == FileRead::Ok ? ParseHardware(file) : HardwareParse{};
  if (read == FileRead::Missing) {
    if (record.empty()) return true;  // the defaults, and nothing to tell
    parse.Hardware = Hw_;
    // Cleared so that the comparison below finds a difference and the new file is really written.
    parse.Hardware.Violations.clear();
  } else if (read != FileRead::Ok || !parse.Ok()) {
    if (problems && !record.empty()) {
      problems->push_back("the card's violation record not stored: " + Files_.DescriptionPath() +
                          " cannot be read back");
    }
    // With nothing to record, an unreadable description does not count as a failure.
    return record.empty();
  }
  // An unchanged record skips the write, which also keeps the user's comments in the file.
  if (parse.Hardware.Violations == record) return true;
  parse.Hardware.Violations = record;
  if (!Files_.WriteDescription(FormatHardware(parse.Hardware), &error)) {
    if (problems) problems->push_back("the card's violation record not stored: " + error);
    return false;
  }
  return true;
}

void HardwareBackend::SocketOff() {
  std::vector<std::string> problems;
  // Must come before the reread: ApplySockets loads the images again, and would otherwise put the
  // old contents over what was just programmed.
  Store(&problems);
  {
    // Also when the run began on the defaults: a description written meanwhile counts.
    std::string text, error;
    // A missing description matches neither branch below, so the hardware stays as it is.
    const FileRead read = Files_.ReadDescription(&text, &error);
    if (read == FileRead::Failed) {
      problems.push_back(error);
    } else if (read == FileRead::Ok) {
      const HardwareParse parse = ParseHardware(text);
      if (!parse.Ok()) {
        problems.push_back(Files_.DescriptionPath() +
                           " has errors; the hardware stays as it was (" + parse.Errors[0] + ")");
      } else {
        HardwareDescription next = parse.Hardware;
        // The backend, the clock and the trace are chosen once per run.
        next.Card = Hw_.Card;
        next.Clock = Hw_.Clock;
        next.Trace = Hw_.Trace;
        next.Wave = Hw_.Wave;
        Sim_->SetJumper(next.Jumper);
        Sim_->SetPresent(!next.NoCard);
        Sim_->FitAdapter(next.Adapter);
        ApplySockets(next, false, &problems);
        FromFile_ = true;
        for (unsigned n = 1; n <= 8; ++n) {
          // A socket whose stored state still waits keeps its old setup.
          const SimChip* chip = Sim_->Chip(n);
          // ApplySockets skipped this socket, so Hw_ has to go on naming the part and image the
          // chip really has; Store would otherwise write its contents to the new image name.
          if (chip && chip->Dirty()) next.Sockets[n - 1] = Hw_.Sockets[n - 1];
        }
        Hw_ = next;
      }
    }
  }
  for (std::string& p : problems) {
    if (RunProblems_.size() >= MaxRunProblems) break;
    // Only a repeat of the latest entry is dropped: A, A, B is kept as A, B, but A, B, A stays as
    // three.
    if (RunProblems_.empty() || RunProblems_.back() != p) RunProblems_.push_back(std::move(p));
  }
}

bool HardwareBackend::Close(std::vector<std::string>* problems) {
  if (Closed_) return true;
  // Set before the work, so a second call returns at once instead of storing again.
  Closed_ = true;
  bool ok = Store(problems);
  if (Trace_) Trace_->Flush();
  // Detaches the wave sink while both it and the card still exist.
  if (Sim_) Sim_->RecordWave(nullptr);
  // Runs after Store because both rewrite the description: this one reads it afresh and so keeps
  // the lock bits just written.
  if (Sim_ && !StoreViolations(problems)) ok = false;
  return ok;
}

}  // namespace viradav
