// viradav-hw: looks at and changes the hardware description (VIRADAV.HW) in the current
// directory and the socket images beside it: which card answers, its jumper, the fitted
// adapter, the parts in the sockets, their faults, the clock, the trace and the wave
// file. The first command that changes anything writes the file; without one the program
// runs on the defaults. Exit code 0, 1 when a file cannot be read or written (or the
// description has errors), 2 for a command it does not understand.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/files/hardware_host.h"
#include "platform/host/host_process.h"
#include "platform/interfaces/ports.h"
#include "sim/hardware.h"
#include "sim/sim_devices.h"

namespace {

using namespace viradav;

// Printed as it stands by Run, to stdout when asked for and to stderr when no command is given.
// The words listed here are matched in Command, so a new command or argument has to be entered in
// both places.
constexpr const char* Usage =
    "usage: viradav-hw COMMAND [ARGS]\n"
    "Looks at and changes VIRADAV.HW in the current directory, the hardware the program\n"
    "drives, and the socket images beside it. The program reads the file at start and\n"
    "again whenever it switches the socket off.\n"
    "\n"
    "  show                          the whole hardware state in words\n"
    "  types                         the parts the simulated card knows\n"
    "  card sim|direct|none [JUMPER] who answers at the ports: the simulated card, the real\n"
    "                                card (x86, needs root), or nothing; JUMPER hexadecimal,\n"
    "                                a multiple of 8 (default 300)\n"
    "  adapter eprom|gang|8748|8751|8752|none\n"
    "                                the socket adapter on the programmer\n"
    "  insert [--socket N] TYPE [IMAGE]\n"
    "                                puts a part into socket N (1..8, default 1); its\n"
    "                                contents live in IMAGE (default socketN.bin), created\n"
    "                                erased when missing\n"
    "  remove [--socket N]           takes the part out (its image file stays)\n"
    "  erase [--socket N]            erases the part: the UV lamp, or a blank EEPROM\n"
    "  fault [--socket N] NAME [ARGS]\n"
    "                                switches a fault on: cell ADDR (never programs),\n"
    "                                stuck ADDR BIT 0|1, need UNITS (100 us of pulse per\n"
    "                                cell), busy (an EEPROM that never finishes), nocard\n"
    "                                (the simulated card is missing); ADDR hexadecimal\n"
    "  fault [--socket N] clear      switches the faults off (of every socket and the card\n"
    "                                without --socket)\n"
    "  clock virtual|real            virtual: programming takes no wall time\n"
    "  trace FILE|off                records every port access into FILE\n"
    "  wave FILE|off                 records the pins of the parts in the simulated card's\n"
    "                                sockets into FILE, a VCD for waveform viewers\n"
    "  --help                        this text\n"
    "  --version                     the version of this build\n"
    "File names are relative to this folder and stay inside it.\n";

// Why a command stopped. Code becomes the exit code of the program: 1 for trouble with files or
// with the state of the hardware, 2 for a command line that cannot be carried out as written.
// Handlers return an empty optional when all went well.
struct Failure {
  int Code;
  std::string Text;
};

// The digit count is a minimum, filled up with zeros: 1F with four digits gives 001F, while a
// five-digit address such as 3FFFF is printed in full.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// Divides without a remainder, which is exact for the parts in the device table, as their sizes
// are whole multiples of 1024: 2048 gives "2 KiB".
std::string Size(uint32_t bytes) {
  return bytes >= 1024 ? std::to_string(bytes / 1024) + " KiB" : std::to_string(bytes) + " bytes";
}

// Carries out one command per run. Run loads the description into Hw_, Command lets one handler
// change it in memory, and Save writes it at the end if it differs from Before_. A handler that
// returns a Failure keeps Save from running, so its half-made changes to Hw_ never reach the
// description. Image files are different: Insert and Erase write them at once.
class Tool {
 public:
  // Keeps a reference only, so the files object must outlive the tool.
  explicit Tool(HardwareFiles& files) : Files_(files) {}

  int Run(std::vector<std::string> args);

 private:
  std::optional<Failure> Load();
  std::optional<Failure> Save();
  std::optional<Failure> Command(const std::string& command, std::vector<std::string>& args);
  std::optional<Failure> TakeSocket(std::vector<std::string>& args);
  std::optional<Failure> Insert(const std::vector<std::string>& args);
  std::optional<Failure> Erase();
  std::optional<Failure> Fault(const std::vector<std::string>& args);
  void Show();
  void Types();
  void Notes(const SocketSetup& socket, unsigned n);

  HardwareFiles& Files_;
  HardwareDescription Hw_;
  HardwareDescription Before_;
  bool Exists_ = false;
  unsigned Socket_ = 1;
  bool SocketGiven_ = false;
  // Lines for the user, collected while the command runs and printed by Run at the end, also when
  // the command failed.
  std::vector<std::string> Said_;
};

// Fills Hw_ from the file, or from the defaults when there is none; Exists_ tells the two apart
// for Save and Show. Before_ is copied last, as the state that Save compares with.
std::optional<Failure> Tool::Load() {
  std::string text, error;
  switch (Files_.ReadDescription(&text, &error)) {
    case FileRead::Missing:
      Hw_ = DefaultHardware();
      break;
    case FileRead::Failed:
      return Failure{1, error};
    case FileRead::Ok: {
      const HardwareParse parse = ParseHardware(text);
      // A description with errors stops every command that needs it. Going on would let Save
      // replace the user's faulty lines with whatever had been understood of them. All errors are
      // listed in one go, each with the file's path.
      if (!parse.Ok()) {
        std::string all;
        for (const std::string& e : parse.Errors) all += Files_.DescriptionPath() + ": " + e + "\n";
        all += "fix these lines first (or remove the file for the defaults)";
        return Failure{1, all};
      }
      Hw_ = parse.Hardware;
      Exists_ = true;
      break;
    }
  }
  Before_ = Hw_;
  return std::nullopt;
}

// Writes the whole description anew, but only when it differs from what Load found. Only the
// description is compared: an image written by Insert or Erase does not count as a change here.
std::optional<Failure> Tool::Save() {
  if (Exists_ && Hw_ == Before_) {
    Said_.push_back("nothing changed");
    return std::nullopt;
  }
  // Without a file, a command that sets what is the default anyway creates none, so the program
  // goes on with its defaults.
  if (!Exists_ && Hw_ == Before_) {
    Said_.push_back("nothing changed (these are the defaults; no file written)");
    return std::nullopt;
  }
  std::string error;
  if (!Files_.WriteDescription(FormatHardware(Hw_), &error)) return Failure{1, error};
  Said_.push_back("wrote " + Files_.DescriptionPath());
  return std::nullopt;
}

// Takes --socket N or --socket=N out of the arguments wherever it stands, so that the handlers see
// only their positional ones: "2764 --socket 3 a.bin" leaves "2764 a.bin" and Socket_ 3. Without
// the option Socket_ stays 1 and SocketGiven_ false, a difference that matters to "fault clear".
std::optional<Failure> Tool::TakeSocket(std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string value;
    if (args[i] == "--socket" && i + 1 < args.size()) {
      value = args[i + 1];
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    } else if (args[i].rfind("--socket=", 0) == 0) {
      // Nine is the length of "--socket=" with its equals sign.
      value = args[i].substr(9);
      args.erase(args.begin() + static_cast<long>(i));
    } else if (args[i] == "--socket") {
      return Failure{2, "--socket needs a socket number 1..8"};
    } else {
      continue;
    }
    // The length is checked first, so value[0] exists, and "10" or "3x" is refused instead of
    // being read as its first digit.
    if (value.size() != 1 || value[0] < '1' || value[0] > '8') {
      return Failure{2, "the socket is 1..8, not \"" + value + "\""};
    }
    if (SocketGiven_) return Failure{2, "--socket given twice"};
    Socket_ = static_cast<unsigned>(value[0] - '0');
    SocketGiven_ = true;
    // The erase has moved the later arguments forward. The loop's ++i wraps this value round to 0,
    // so none is skipped and a second --socket is still found.
    i = static_cast<size_t>(-1);  // look again from the start
  }
  // What still begins with two dashes is no known option. This also means that a file name
  // beginning with "--" cannot be given.
  for (const std::string& a : args) {
    if (a.rfind("--", 0) == 0) return Failure{2, "unknown option " + a};
  }
  return std::nullopt;
}

// Puts a part into the chosen socket. The type and the image are checked before the socket is
// touched, and a missing image is created at once, so it stays on disk even if Save fails
// afterwards.
std::optional<Failure> Tool::Insert(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) return Failure{2, "insert [--socket N] TYPE [IMAGE]"};
  const SimDeviceSpec* spec = FindSimDevice(args[0]);
  if (!spec) {
    std::string known;
    for (const SimDeviceSpec& d : SimDevices()) known += " " + std::string(d.Name);
    return Failure{2, "the simulated card knows no part \"" + args[0] + "\"; it knows" + known};
  }
  // Sockets are numbered from 1 for the user and from 0 in the array.
  SocketSetup& socket = Hw_.Sockets[Socket_ - 1];
  std::string image = args.size() == 2 ? args[1] : "socket" + std::to_string(Socket_) + ".bin";
  std::string why;
  if (!SafeFileName(image, &why)) return Failure{2, "image \"" + image + "\": " + why};

  std::vector<uint8_t> data;
  switch (Files_.ReadImage(image, &data, &why)) {
    case FileRead::Failed:
      return Failure{1, "image " + why};
    case FileRead::Missing:
      // A new image is a full-size part with every byte at the erased value, which is 00 for the
      // 8741, 8748 and 8749 and FF for the other parts.
      if (!Files_.WriteImage(image, std::vector<uint8_t>(spec->Size, spec->Erased), &why)) {
        return Failure{1, "image not created: " + why};
      }
      Said_.push_back("created " + Files_.HostPath(image) + ": an erased " +
                      std::string(spec->Name) + " (" + Size(spec->Size) + " of " +
                      Hex(spec->Erased, 2) + ")");
      break;
    case FileRead::Ok:
      // A file longer than the part is refused and not cut off, since its tail would have no place
      // in the part. A shorter one is accepted with a note: 2048 bytes in a 2764 leave 6144 that
      // read erased.
      if (data.size() > spec->Size) {
        return Failure{1, "image " + Files_.HostPath(image) + " holds " +
                              std::to_string(data.size()) + " bytes, more than the " +
                              std::string(spec->Name) + "'s " + std::to_string(spec->Size) +
                              "; name another image"};
      }
      if (data.size() < spec->Size) {
        Said_.push_back("note: " + Files_.HostPath(image) + " holds " +
                        std::to_string(data.size()) + " bytes; the rest of the " +
                        std::string(spec->Name) + " reads erased");
      }
      break;
  }
  // Inserting the same part with the same image again keeps its faults and lock bits. The
  // comparison uses the name from the table and not the typed one, so "28c16" counts as the 28C16
  // already there.
  if (socket.Type != spec->Name || socket.Image != image) {
    socket = SocketSetup{};  // a different part: no faults, no lock bits
    socket.Type = std::string(spec->Name);
    socket.Image = image;
  }
  Said_.push_back("socket " + std::to_string(Socket_) + ": " + std::string(spec->Name) + " in " +
                  image);
  // Comes after the socket is filled: a part that does not suit the adapter is still inserted, and
  // the user is only told.
  Notes(socket, Socket_);
  return std::nullopt;
}

// Overwrites the image with erased bytes without reading it first, so a missing image is made
// anew. Faults stay, as they belong to the part and not to its contents.
std::optional<Failure> Tool::Erase() {
  SocketSetup& socket = Hw_.Sockets[Socket_ - 1];
  // An empty socket has an empty type, which matches no part in the table, so one test covers an
  // empty socket and an unknown type.
  const SimDeviceSpec* spec = FindSimDevice(socket.Type);
  if (!spec) return Failure{1, "socket " + std::to_string(Socket_) + " is empty: nothing to erase"};
  if (socket.Image.empty()) {
    // A part kept in memory can only be reached through a file: it gets one.
    socket.Image = "socket" + std::to_string(Socket_) + ".bin";
    Said_.push_back("socket " + std::to_string(Socket_) + " now keeps its part in " + socket.Image);
  }
  std::string why;
  if (!Files_.WriteImage(socket.Image, std::vector<uint8_t>(spec->Size, spec->Erased), &why)) {
    return Failure{1, "not erased: " + why};
  }
  // The lock bits go with the contents: the erased part can be programmed and read again.
  socket.LockBits = 0;
  Said_.push_back("socket " + std::to_string(Socket_) + ": the " + std::string(spec->Name) +
                  " is erased (every byte " + Hex(spec->Erased, 2) + ")");
  return std::nullopt;
}

// Handles the two words that need no part first, "clear" and "nocard", and passes everything else
// to ParseFault for the chosen socket, which must hold a part.
std::optional<Failure> Tool::Fault(const std::vector<std::string>& args) {
  if (args.empty()) return Failure{2, "fault [--socket N] NAME [ARGS], or fault clear"};
  if (args[0] == "clear" && args.size() == 1) {
    // With --socket only that socket's faults go, and a missing card stays missing. Without it all
    // sockets and the card are put right, although Socket_ would say 1.
    if (SocketGiven_) {
      Hw_.Sockets[Socket_ - 1].Faults = {};
      Said_.push_back("socket " + std::to_string(Socket_) + ": no faults");
    } else {
      for (SocketSetup& s : Hw_.Sockets) s.Faults = {};
      Hw_.NoCard = false;
      Said_.push_back("no faults anywhere");
    }
    return std::nullopt;
  }
  if (args[0] == "nocard" && args.size() == 1) {
    if (SocketGiven_) return Failure{2, "nocard is a fault of the card, not of a socket"};
    Hw_.NoCard = true;
    Said_.push_back("the simulated card is missing now (fault clear brings it back)");
    return std::nullopt;
  }
  SocketSetup& socket = Hw_.Sockets[Socket_ - 1];
  if (socket.Type.empty())
    return Failure{1, "socket " + std::to_string(Socket_) + " is empty: insert a part first"};
  std::string text;
  // ParseFault takes the fault as one line of text, so the arguments are joined with single
  // blanks: "stuck", "1F", "3", "0" become "stuck 1F 3 0".
  for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
  std::string why;
  // Works on a copy that starts with the faults the socket already has. The socket gets the result
  // only after ParseFault accepted the words and CheckSocket found nothing wrong with the part and
  // its faults together.
  SimFaults faults = socket.Faults;
  if (!ParseFault(text, &faults, &why)) return Failure{2, why};
  SocketSetup trial = socket;
  trial.Faults = faults;
  const std::vector<std::string> problems = CheckSocket(trial);
  // Only the first problem is reported, though CheckSocket may return several.
  if (!problems.empty()) return Failure{2, problems[0]};
  socket.Faults = faults;
  Said_.push_back("socket " + std::to_string(Socket_) + ": fault " + text);
  return std::nullopt;
}

// Finds the handler for the command word. Arguments are checked here or in the handler, and every
// command that changes something ends in the one Save at the bottom.
std::optional<Failure> Tool::Command(const std::string& command, std::vector<std::string>& args) {
  // Must come first: the argument counts below are right only once --socket and its number are
  // gone.
  if (auto f = TakeSocket(args)) return f;
  const bool socketCommand =
      command == "insert" || command == "remove" || command == "erase" || command == "fault";
  if (SocketGiven_ && !socketCommand)
    return Failure{2, "--socket belongs to insert, remove, erase and fault"};

  if (command == "show" || command == "types") {
    if (!args.empty()) return Failure{2, command + " takes no arguments"};
    // These two only look. They print directly and return before Save, so they never write a file.
    command == "show" ? Show() : Types();
    return std::nullopt;
  }
  if (command == "card") {
    if (args.empty() || args.size() > 2) return Failure{2, "card sim|direct|none [JUMPER]"};
    const auto card = CardFromWord(args[0]);
    if (!card) return Failure{2, "card is sim, direct or none, not \"" + args[0] + "\""};
    Hw_.Card = *card;
    std::string why;
    // Without a jumper argument the address in the description stays. The port check below
    // therefore looks at Hw_.Jumper and not at the argument: "card direct" alone can fail on an
    // address that was set earlier for the simulated card.
    if (args.size() == 2 && !ParseJumper(args[1], &Hw_.Jumper, &why)) return Failure{2, why};
    // The simulated card may sit anywhere; the real one never on the PC's own ports.
    if (Hw_.Card == CardBackend::Direct && TouchesSystemPorts(Hw_.Jumper, 8)) {
      // The card takes eight ports from its jumper address on, so jumper 300 means 300-307. Hw_
      // already holds the refused setting here, but returning a Failure skips Save.
      return Failure{2, "the real card at " + Hex(Hw_.Jumper, 3) + " would take ports " +
                            Hex(Hw_.Jumper, 3) + "-" + Hex(Hw_.Jumper + 7, 3) +
                            ", which belong to the PC's own devices; set its jumpers to a free "
                            "address such as 300"};
    }
    Said_.push_back("card: " + args[0] + " at " + Hex(Hw_.Jumper, 3));
    if (Hw_.Card == CardBackend::Direct) {
      Said_.push_back(
          "note: the real card needs an x86 PC and the right to its ports (run as root)");
    }
  } else if (command == "adapter") {
    if (args.size() != 1) return Failure{2, "adapter eprom|gang|8748|8751|8752|none"};
    const auto adapter = AdapterFromWord(args[0]);
    if (!adapter)
      return Failure{2,
                     "adapter is eprom, gang, 8748, 8751, 8752 or none, not \"" + args[0] + "\""};
    Hw_.Adapter = *adapter;
    Said_.push_back("adapter: " + std::string(AdapterText(*adapter)));
    // A new adapter can change the fit of a part in any socket, so all eight are looked at; empty
    // ones give no note.
    for (unsigned n = 1; n <= 8; ++n) Notes(Hw_.Sockets[n - 1], n);
  } else if (command == "insert") {
    if (auto f = Insert(args)) return f;
  } else if (command == "remove") {
    if (!args.empty()) return Failure{2, "remove [--socket N]"};
    SocketSetup& socket = Hw_.Sockets[Socket_ - 1];
    if (socket.Type.empty()) {
      Said_.push_back("socket " + std::to_string(Socket_) + " is empty already");
    } else {
      // The message needs the type and the image name, so it is put together before the socket is
      // cleared.
      Said_.push_back("socket " + std::to_string(Socket_) + ": " + socket.Type + " taken out" +
                      (socket.Image.empty() ? "" : " (" + socket.Image + " stays on disk)"));
      socket = SocketSetup{};
    }
  } else if (command == "erase") {
    if (!args.empty()) return Failure{2, "erase [--socket N]"};
    if (auto f = Erase()) return f;
  } else if (command == "fault") {
    if (auto f = Fault(args)) return f;
  } else if (command == "clock") {
    // A missing argument, one too many and an unknown word all end as nullopt and get the same
    // answer.
    const auto clock = args.size() == 1 ? ClockFromWord(args[0]) : std::nullopt;
    if (!clock) return Failure{2, "clock virtual|real"};
    Hw_.Clock = *clock;
    Said_.push_back(std::string("clock: ") + std::string(ClockWord(*clock)));
  } else if (command == "trace" || command == "wave") {
    if (args.size() != 1) return Failure{2, command + " FILE|off"};
    // Refers to the field in Hw_ itself, so the code below serves both commands and its
    // assignments change the description.
    std::string& file = command == "trace" ? Hw_.Trace : Hw_.Wave;
    std::string why;
    // An empty name stands for switched off. The word is tested before the file name check, so no
    // file can be called just "off".
    if (args[0] == "off") {
      file.clear();
    } else if (SafeFileName(args[0], &why)) {
      file = args[0];
    } else {
      return Failure{2, command + " file \"" + args[0] + "\": " + why};
    }
    Said_.push_back(command + ": " + args[0]);
    // Only a note: the name is saved all the same and takes effect once the card is set to sim.
    if (command == "wave" && !file.empty() && Hw_.Card != CardBackend::Sim) {
      Said_.push_back("note: only the simulated card records its pins; the " +
                      std::string(CardWord(Hw_.Card)) + " card records none");
    }
  } else {
    return Failure{2, "unknown command \"" + command + "\" (viradav-hw --help lists them)"};
  }
  // Reached by the changing commands only after their handler succeeded.
  return Save();
}

// Words for what does not fit together (it is allowed, as on the bench).
void Tool::Notes(const SocketSetup& socket, unsigned n) {
  // An empty socket finds no part and gives no note.
  const SimDeviceSpec* spec = FindSimDevice(socket.Type);
  if (!spec) return;
  const std::string where = "note: socket " + std::to_string(n) + "'s " + std::string(spec->Name);
  // The order matters: a socket beyond the adapter's last one gets only this note, as the question
  // whether its part fits does not arise.
  if (n > AdapterSockets(Hw_.Adapter)) {
    Said_.push_back(where + " is not used by the " + std::string(AdapterText(Hw_.Adapter)));
  } else if (!AdapterTakes(Hw_.Adapter, *spec)) {
    Said_.push_back(where + " does not fit the " + std::string(AdapterText(Hw_.Adapter)) +
                    "; it stays silent there");
  }
}

void Tool::Types() {
  for (const SimDeviceSpec& d : SimDevices()) {
    // The name and family texts are string views, which need not end in a zero byte as printf
    // requires. The temporary strings live until the call is over, so their pointers stay valid
    // for it.
    std::printf("%-7s %-18s %8s, erased %02X\n", std::string(d.Name).c_str(),
                std::string(SimFamilyText(d.Family)).c_str(), Size(d.Size).c_str(), d.Erased);
  }
}

// Prints the loaded state straight to stdout. It changes nothing, but it reads every named image
// again to tell how much of each part is programmed.
void Tool::Show() {
  std::printf("Hardware description: %s\n", Files_.DescriptionPath().c_str());
  if (!Exists_)
    std::printf(
        "  (not there: the program uses these defaults; the first change writes the file)\n");
  switch (Hw_.Card) {
    case CardBackend::Sim:
      std::printf("Card:     simulated interface card, jumper %s (ports %s-%s)\n",
                  Hex(Hw_.Jumper, 3).c_str(), Hex(Hw_.Jumper, 3).c_str(),
                  Hex(Hw_.Jumper + 7, 3).c_str());
      // Shown only with the simulated card, as this fault means nothing for the other two
      // settings.
      if (Hw_.NoCard) std::printf("          fault: the card is missing (nocard)\n");
      break;
    case CardBackend::Direct:
      std::printf("Card:     the real card at %s, direct port access (x86, needs root)\n",
                  Hex(Hw_.Jumper, 3).c_str());
      break;
    case CardBackend::None:
      std::printf("Card:     none (nothing answers at the ports)\n");
      break;
  }
  std::printf("Adapter:  %s", std::string(AdapterText(Hw_.Adapter)).c_str());
  if (Hw_.Adapter != SimAdapter::None)
    std::printf(" (code %s on port 6)", Hex(AdapterCode(Hw_.Adapter), 2).c_str());
  std::printf("\n");
  std::printf("Clock:    %s\n", Hw_.Clock == ClockSpeed::Virtual
                                    ? "virtual (programming takes no wall time)"
                                    : "real (pulses take their real time)");
  std::printf("Trace:    %s\n", Hw_.Trace.empty() ? "off" : Files_.HostPath(Hw_.Trace).c_str());
  std::printf("Wave:     %s\n", Hw_.Wave.empty() ? "off" : Files_.HostPath(Hw_.Wave).c_str());

  const unsigned used = AdapterSockets(Hw_.Adapter);
  for (unsigned n = 1; n <= 8; ++n) {
    const SocketSetup& socket = Hw_.Sockets[n - 1];
    const SimDeviceSpec* spec = FindSimDevice(socket.Type);
    if (!spec) {
      // Empty sockets are listed only as far as the adapter has them, while a filled one is always
      // shown: with a one-socket adapter, an empty socket 2 is left out and a part in socket 5
      // still appears.
      if (n <= used) std::printf("Socket %u: empty\n", n);
      continue;
    }
    std::printf("Socket %u: %s %s, %s, erased %s\n", n, std::string(spec->Name).c_str(),
                std::string(SimFamilyText(spec->Family)).c_str(), Size(spec->Size).c_str(),
                Hex(spec->Erased, 2).c_str());
    if (socket.Image.empty()) {
      std::printf("          kept in memory only: every run starts with it erased\n");
    } else {
      std::vector<uint8_t> data;
      std::string why;
      switch (Files_.ReadImage(socket.Image, &data, &why)) {
        case FileRead::Missing:
          std::printf("          image %s (not there yet: the part is erased)\n",
                      socket.Image.c_str());
          break;
        case FileRead::Failed:
          std::printf("          image %s\n", why.c_str());
          break;
        case FileRead::Ok: {
          size_t programmed = 0;
          // Counts the bytes that differ from the erased value, each comparison adding 0 or 1. The
          // loop ends with the shorter of file and part, so bytes missing from a short file count
          // as erased: a 100-byte file with three bytes other than FF in a 2764 gives "3 of 8192".
          for (size_t i = 0; i < data.size() && i < spec->Size; ++i)
            programmed += data[i] != spec->Erased;
          std::printf("          image %s: ", socket.Image.c_str());
          // Tested before the count, which for an oversized file covers only the first bytes that
          // would fit.
          if (data.size() > spec->Size) {
            std::printf("%zu bytes, more than the part holds: the program will not use it\n",
                        data.size());
          } else if (programmed == 0) {
            std::printf("blank\n");
          } else {
            std::printf("%zu of %u bytes programmed\n", programmed, spec->Size);
          }
          break;
        }
      }
    }
    for (uint32_t a : socket.Faults.DeadCells)
      std::printf("          fault: cell %s never programs\n", Hex(a, 4).c_str());
    for (const SimStuckBit& s : socket.Faults.StuckBits) {
      std::printf("          fault: bit %u of cell %s always reads %d\n", s.Bit,
                  Hex(s.Address, 4).c_str(), s.Level ? 1 : 0);
    }
    // Zero means that the fault is off and the cells keep their own need; 5 stands for 500 us of
    // pulses.
    if (socket.Faults.Need) {
      std::printf("          fault: every cell needs %u x 100 us of programming pulses\n",
                  socket.Faults.Need);
    }
    if (socket.Faults.NeverReady)
      std::printf("          fault: its write cycle never ends (data polling never answers)\n");
    // A set of bits and not a number: 1 prints "1" with the remark on programming, 3 prints "1 2"
    // with the remark on reading, since bit 2 decides which remark is shown.
    if (socket.LockBits) {
      std::printf("          lock bits set:%s%s%s\n", (socket.LockBits & 1) ? " 1" : "",
                  (socket.LockBits & 2) ? " 2" : "",
                  (socket.LockBits & 2) ? " (its contents read FF)" : " (no more programming)");
    }
    // The same two tests in the same order as in Notes, so show and the changing commands agree on
    // what they say about a part.
    if (n > used) {
      std::printf("          (not used by the %s)\n",
                  std::string(AdapterText(Hw_.Adapter)).c_str());
    } else if (!AdapterTakes(Hw_.Adapter, *spec)) {
      std::printf("          (does not fit the %s: it stays silent)\n",
                  std::string(AdapterText(Hw_.Adapter)).c_str());
    }
  }
  // What the simulated card saw broken in the program's last run (time: us of its clock).
  if (Hw_.Violations.empty()) {
    // The list comes from the description as loaded; this tool runs no simulation of its own.
    std::printf("Violations: none in the last run\n");
  } else {
    std::printf("Violations: %zu in the last run\n", Hw_.Violations.size());
    for (const std::string& v : Hw_.Violations) std::printf("          %s\n", v.c_str());
  }
}

// Returns the exit code. Usage, help and version are answered before Load, so they work even when
// the description cannot be read or has errors; an unknown command is found only after loading.
int Tool::Run(std::vector<std::string> args) {
  if (args.empty()) {
    std::fputs(Usage, stderr);
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (args[0] == "--version") {
    std::printf("viradav-hw %s, the hardware tool of viradav\n",
                std::string(ProgramVersion()).c_str());
    return 0;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  std::optional<Failure> failure = Load();
  if (!failure) failure = Command(command, args);
  // Printed before the failure, so the user also learns of steps already done, such as an image
  // created before the description could not be written.
  for (const std::string& line : Said_) std::printf("%s\n", line.c_str());
  if (failure) {
    std::fprintf(stderr, "viradav-hw: %s\n", failure->Text.c_str());
    // The hint is given only for a command line that was not accepted; it would not help with a
    // file error.
    if (failure->Code == 2) std::fprintf(stderr, "(viradav-hw --help shows the commands)\n");
    return failure->Code;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Declared before the tool, which keeps a reference to it, and so destroyed after it.
  HostHardwareFolder folder(CurrentHostFolder());
  Tool tool(folder);
  // Leaves out the program's own name, so args[0] in Run is the command.
  return tool.Run(std::vector<std::string>(argv + 1, argv + argc));
}
