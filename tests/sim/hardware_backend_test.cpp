// The backend built from the hardware description: defaults without a file, images
// loaded and written back at every switch-off, the description read again there, lock
// bits stored, and the failures that must not destroy an image.
#include "sim/hardware_backend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/files/hardware_host.h"
#include "sim/sequences.h"

namespace viradav {
namespace {

using simtest::Driver;
using simtest::RowOf;

// One run of the backend on files held in memory. The backend works on Files and Host themselves,
// so a test can edit Files mid-run and the backend sees it. Members are destroyed in reverse
// order, so keep Backend declared after both: it must go before the objects it uses.
struct Rig {
  MemoryHardwareFiles Files;
  VirtualClock Host;  // stands for the host's clock
  std::unique_ptr<HardwareBackend> Backend;
  std::vector<std::string> Messages;

  // An empty description leaves Files as the test set it up, which is how a second run starts on
  // the files copied from a first one. Backend stays set even when Open fails, so its state after
  // a refusal can still be examined.
  bool Open(const std::string& description = "") {
    if (!description.empty()) {
      Files.HasDescription = true;
      Files.Description = description;
    }
    Backend = std::make_unique<HardwareBackend>(Files, Host);
    return Backend->Open(&Messages);
  }
  // Needs Open first, since it dereferences Backend. The type only picks the row the driver
  // programs by; it need not match the part in the socket.
  Driver Drive(const std::string& type) { return Driver(Backend->Card(), Backend->PulseClock(), RowOf(type)); }
};

TEST(HardwareBackend, WithoutAFileTheDefaultCardHoldsAnErased2764InMemory) {
  Rig rig;
  ASSERT_TRUE(rig.Open());
  EXPECT_TRUE(rig.Messages.empty());
  SimCard* sim = rig.Backend->Sim();
  ASSERT_NE(sim, nullptr);
  EXPECT_EQ(&rig.Backend->Card(), sim);
  EXPECT_NE(&rig.Backend->PulseClock(), &rig.Host);  // virtual: pulses take no host time
  EXPECT_EQ(sim->Jumper(), 0x300);
  EXPECT_EQ(sim->Adapter(), SimAdapter::Eprom);
  ASSERT_NE(sim->Chip(1), nullptr);
  EXPECT_EQ(sim->Chip(1)->Spec().Name, "2764");

  Driver d = rig.Drive("2764");
  EXPECT_TRUE(d.DetectCard());
  d.ProgramPass({{0x0010, 0x42}});
  // ProgramPass ends with the power off, so reading back takes a power-up of its own.
  d.PowerUp();
  EXPECT_EQ(d.ReadByte(0x0010), 0x42);
  d.PowerDown();
  EXPECT_TRUE(rig.Backend->Close(nullptr));
  EXPECT_EQ(rig.Files.ImageWrites, 0u);        // nothing on disk
  EXPECT_EQ(rig.Files.DescriptionWrites, 0u);
  EXPECT_FALSE(rig.Files.HasDescription);
  // The pass's pulses and delays ran on the backend's own clock, so the host's clock has not moved
  // at all.
  EXPECT_EQ(rig.Host.NowMicros(), 0u);
}

TEST(HardwareBackend, ImagesAreLoadedAndWrittenBackAtTheSwitchOff) {
  Rig rig;
  rig.Files.Images["s1.bin"] = {0x00, 0x11};  // a short image: the rest reads erased
  ASSERT_TRUE(rig.Open("[socket 1]\ntype = 2764\nimage = s1.bin\n"));
  SimChip* chip = rig.Backend->Sim()->Chip(1);
  EXPECT_EQ(chip->Cells()[1], 0x11);
  EXPECT_EQ(chip->Cells()[2], 0xFF);

  Driver d = rig.Drive("2764");
  d.DetectCard();
  EXPECT_EQ(rig.Files.ImageWrites, 0u) << "switch-offs without changes write nothing";
  d.PowerUp();
  d.VppOn();
  // 1FFF is the 2764's last cell (8191 of 8192), far beyond the two bytes the image held, so
  // storing it forces the file to grow to full size.
  d.ProgramAdaptive(0x1FFF, 0x5A);
  EXPECT_EQ(rig.Files.ImageWrites, 0u) << "nothing is written while the socket is powered";
  d.PowerDown();
  ASSERT_EQ(rig.Files.ImageWrites, 1u);
  const std::vector<uint8_t>& image = rig.Files.Images["s1.bin"];
  ASSERT_EQ(image.size(), 8192u);
  EXPECT_EQ(image[0x1FFF], 0x5A);
  EXPECT_EQ(image[1], 0x11);
  // A second switch-off finds nothing changed since the last store, so the write count stays at 1.
  d.PowerDown();
  EXPECT_EQ(rig.Files.ImageWrites, 1u);
  EXPECT_TRUE(rig.Backend->Sim()->Violations().empty()) << rig.Backend->Sim()->ViolationText();
}

TEST(HardwareBackend, ChangesToTheDescriptionTakeEffectAtTheNextSwitchOff) {
  Rig rig;
  // s1.bin does not exist yet. That is no reason to refuse the start: the first pass that changes
  // the part creates it.
  ASSERT_TRUE(rig.Open("[socket 1]\ntype = 2764\nimage = s1.bin\n"));
  Driver d = rig.Drive("2764");
  d.ProgramPass({{0x0000, 0x00}});
  ASSERT_EQ(rig.Files.Images["s1.bin"][0], 0x00);

  // The UV lamp (viradav-hw erase) while the socket is off ...
  rig.Files.Images["s1.bin"].assign(8192, 0xFF);
  // The file was erased after the pass's switch-off, and powering up does not read it again. The
  // part therefore still shows 00 here; the PowerDown below loads the erased image, and the next
  // power-up reads FF.
  d.PowerUp();
  EXPECT_EQ(d.ReadByte(0), 0x00) << "the part in the socket is not touched while powered";
  d.PowerDown();
  d.PowerUp();
  EXPECT_EQ(d.ReadByte(0), 0xFF);
  d.PowerDown();

  // ... and another adapter with another part.
  rig.Files.Description = "adapter = 8748\n[socket 1]\ntype = 8748\nimage = c.bin\nfault = cell 0005\n";
  // The image must be in place before the PowerDown, because that one switch-off reads the
  // description and loads the image it names.
  rig.Files.Images["c.bin"] = {0x00, 0x01, 0x02};
  d.PowerDown();
  SimCard* sim = rig.Backend->Sim();
  EXPECT_EQ(sim->Adapter(), SimAdapter::Socket8748);
  ASSERT_EQ(sim->Chip(1)->Spec().Name, "8748");
  EXPECT_EQ(sim->Chip(1)->Cells()[2], 0x02);
  EXPECT_EQ(sim->Chip(1)->Faults.DeadCells, std::vector<uint32_t>{5});
  EXPECT_EQ(rig.Backend->Description().Adapter, SimAdapter::Socket8748);
  // The 2764 gave way to an 8748 while the socket was off, so the exchange does not count as a
  // part changed under power.
  EXPECT_TRUE(sim->Violations().empty()) << sim->ViolationText();
  EXPECT_TRUE(rig.Backend->RunProblems().empty());
}

TEST(HardwareBackend, ADescriptionWrittenDuringARunOnTheDefaultsCounts) {
  Rig rig;
  ASSERT_TRUE(rig.Open());
  Driver d = rig.Drive("2764");
  d.ProgramPass({{0x0000, 0x00}});
  EXPECT_EQ(rig.Files.ImageWrites, 0u);
  // viradav-hw erase on the defaults: the part gets an image, written erased.
  rig.Files.HasDescription = true;
  rig.Files.Description = "[socket 1]\ntype = 2764\nimage = socket1.bin\n";
  rig.Files.Images["socket1.bin"].assign(8192, 0xFF);
  // This switch-off finds a description where there was none, and puts the erased image in place
  // of the part programmed on the defaults.
  d.PowerDown();
  d.PowerUp();
  EXPECT_EQ(d.ReadByte(0), 0xFF);
  d.PowerDown();
  // From here on the part has an image, so a pass on it reaches the file, unlike the first pass
  // above.
  d.ProgramPass({{0x0001, 0x01}});
  EXPECT_EQ(rig.Files.Images["socket1.bin"][1], 0x01);
}

TEST(HardwareBackend, AMissingCardOrAWrongJumperPutRightDuringTheRunIsFound) {
  Rig rig;
  ASSERT_TRUE(rig.Open("jumper = 310\nfault = nocard\n[socket 1]\ntype = 2764\n"));
  // This driver addresses the card at 300 throughout, while the description moves the jumper.
  Driver at300 = rig.Drive("2764");
  EXPECT_FALSE(at300.DetectCard());
  rig.Files.Description = "jumper = 310\n[socket 1]\ntype = 2764\n";  // fault clear
  EXPECT_FALSE(at300.DetectCard()) << "the card answers at 310 only";
  // The new description was taken in during the failed detection just above: its accesses at 300
  // are enough to have the file read again, even with the card jumpered to 310. Otherwise a wrong
  // jumper could not be put right during a run.
  EXPECT_TRUE(rig.Backend->Sim()->Present());
  rig.Files.Description = "jumper = 300\n[socket 1]\ntype = 2764\n";
  // A single call suffices: the description is read again early enough in the detection for the
  // same call to find the card at 300.
  EXPECT_TRUE(at300.DetectCard());
}

TEST(HardwareBackend, BadDescriptionMidRunLeavesTheHardwareAsItWas) {
  Rig rig;
  ASSERT_TRUE(rig.Open("adapter = eprom\n[socket 1]\ntype = 2764\n"));
  rig.Files.Description = "adapter = 8748\nnonsense\n";
  Driver d = rig.Drive("2764");
  d.PowerDown();
  EXPECT_EQ(rig.Backend->Sim()->Adapter(), SimAdapter::Eprom);
  ASSERT_FALSE(rig.Backend->RunProblems().empty());
  EXPECT_NE(rig.Backend->RunProblems()[0].find("line 2: expected"), std::string::npos) << rig.Backend->RunProblems()[0];
  d.PowerDown();
  // The bad file is read again at each switch-off; without this rule the list would grow by one
  // entry every time.
  EXPECT_EQ(rig.Backend->RunProblems().size(), 1u) << "the same problem is kept once";
}

TEST(HardwareBackend, RefusesToStartOnWhatItCannotUse) {
  struct Case {
    const char* Name;
    const char* Description;
    size_t ImageSize;  // of big.bin
    const char* Message;
  };
  const Case cases[] = {
      {"bad line", "card = sim\nsocket 1\n", 0, "mem/VIRADAV.HW: line 2: expected"},
      {"image too large", "[socket 1]\ntype = 2716\nimage = big.bin\n", 4096,
       "socket 1: image mem/big.bin holds 4096 bytes, more than the 2716's 2048"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Rig rig;
    if (c.ImageSize) rig.Files.Images["big.bin"].assign(c.ImageSize, 0x12);
    EXPECT_FALSE(rig.Open(c.Description));
    ASSERT_FALSE(rig.Messages.empty());
    EXPECT_NE(rig.Messages[0].find(c.Message), std::string::npos) << rig.Messages[0];
    EXPECT_EQ(rig.Backend->Sim(), nullptr);
    // Card() stays usable after a failed Open and reads FF, as a bus with nothing on it does.
    EXPECT_EQ(rig.Backend->Card().In(0x306), 0xFF);  // no card answers
    // Closing after a refused start must not store anything: the oversized image has to keep its
    // 4096 bytes of 12 and not be cut to the 2048 the 2716 holds.
    rig.Backend->Close(nullptr);
    if (c.ImageSize) {
      EXPECT_EQ(rig.Files.Images["big.bin"], std::vector<uint8_t>(c.ImageSize, 0x12));
    }
    EXPECT_EQ(rig.Files.ImageWrites, 0u);
  }
}

TEST(HardwareBackend, FailedWritesAreKeptForTheNextSwitchOff) {
  Rig rig;
  ASSERT_TRUE(rig.Open("[socket 1]\ntype = 28C64\nimage = e.bin\n"));
  // Set only after Open, so the start succeeds and the first refused write is the store at the end
  // of the pass.
  rig.Files.FailWrites = true;
  Driver d = rig.Drive("28C64");
  d.ProgramPass({{0x0100, 0x77}});
  ASSERT_FALSE(rig.Backend->RunProblems().empty());
  EXPECT_NE(rig.Backend->RunProblems()[0].find("socket 1: image not stored: write refused"), std::string::npos);
  // The description may not reload over the unsaved part.
  rig.Files.Description = "[socket 1]\ntype = 2864\nimage = other.bin\n";
  // Writes are still refused here, so the 28C64 keeps its place; loading the 2864 now would lose
  // the byte 77 at 0100.
  d.PowerDown();
  EXPECT_EQ(rig.Backend->Sim()->Chip(1)->Spec().Name, "28C64");
  rig.Files.FailWrites = false;
  std::vector<std::string> problems;
  // Close tries the store once more. The data goes to e.bin, the image the part came from, not to
  // other.bin, which the edited description names.
  EXPECT_TRUE(rig.Backend->Close(&problems));
  EXPECT_EQ(rig.Files.Images["e.bin"][0x100], 0x77);
}

TEST(HardwareBackend, LockBitsGoIntoTheDescription) {
  Rig rig;
  ASSERT_TRUE(rig.Open("adapter = 8751\n# mine\n[socket 1]\ntype = 8751\nimage = f.bin\n"));
  Driver d = rig.Drive("8751");
  d.ProgramPass({{0x0000, 0x12}});
  d.Security8751();
  // The lockbits line is added at the end of the socket's own section, with the lines before it
  // kept in order. The value 3 has both lock bits set.
  EXPECT_NE(rig.Files.Description.find("[socket 1]\ntype = 8751\nimage = f.bin\nlockbits = 3\n"), std::string::npos)
      << rig.Files.Description;
  EXPECT_EQ(rig.Backend->Description().Sockets[0].LockBits, 3);
  // A new run finds the part still locked.
  Rig next;
  // Copying the files stands for a later start on the same disk; Open without an argument then
  // reads the description the first run stored.
  next.Files = rig.Files;
  ASSERT_TRUE(next.Open());
  EXPECT_EQ(next.Backend->Sim()->Chip(1)->LockBits(), 3);
  Driver again = next.Drive("8751");
  again.PowerUp();
  // Cell 0000 was programmed with 12, but a locked part reads FF.
  EXPECT_EQ(again.ReadByte8751(0), 0xFF);
  again.PowerDown();
}

TEST(HardwareBackend, TheRunsViolationsReplaceTheLastRunsInTheDescription) {
  Rig rig;
  ASSERT_TRUE(rig.Open("[socket 1]\ntype = 2764\n"));
  Driver d = rig.Drive("2764");
  d.PowerUp();
  d.VppOn();
  d.PulseWidth = 900;  // 90 ms: longer than any algorithm's pulse
  d.ProgramByte(0x10, 0x00);
  d.PowerDown();
  ASSERT_EQ(rig.Backend->Sim()->Violations().size(), 1u);
  EXPECT_TRUE(rig.Backend->Close(nullptr));
  const HardwareParse stored = ParseHardware(rig.Files.Description);
  ASSERT_TRUE(stored.Ok()) << stored.Errors[0];
  ASSERT_EQ(stored.Hardware.Violations.size(), 1u) << rig.Files.Description;
  // The text must come back from the file exactly as the run reported it, so writing and parsing a
  // violation are inverse to each other.
  EXPECT_EQ(stored.Hardware.Violations[0], rig.Backend->Sim()->Violations()[0].ToString());
  EXPECT_EQ(stored.Hardware.Sockets[0].Type, "2764");

  // A clean run clears the record; a second clean one does not write the file again.
  for (unsigned writes : {1u, 0u}) {
    Rig next;
    next.Files = rig.Files;
    // The count came along with the copied files, so it is set to zero to count this run's writes
    // alone.
    next.Files.DescriptionWrites = 0;
    ASSERT_TRUE(next.Open());
    next.Drive("2764").ProgramPass({{0x0001, 0x00}});
    EXPECT_TRUE(next.Backend->Close(nullptr));
    EXPECT_EQ(next.Files.DescriptionWrites, writes);
    EXPECT_TRUE(ParseHardware(next.Files.Description).Hardware.Violations.empty()) << next.Files.Description;
    rig.Files = next.Files;
  }

  // On the defaults (no file) a record is written with them; none, and nothing is.
  Rig bare;
  ASSERT_TRUE(bare.Open());
  bare.Drive("2764").ProgramPass({{0x0001, 0x00}});
  EXPECT_TRUE(bare.Backend->Close(nullptr));
  EXPECT_FALSE(bare.Files.HasDescription);
  Rig broken;
  ASSERT_TRUE(broken.Open());
  broken.Backend->Sim()->Insert(1, "2764");  // nothing happens when unpowered
  Driver b = broken.Drive("2764");
  b.PowerUp();
  broken.Backend->Sim()->Insert(1, "2764");  // a part changed under power
  b.PowerDown();
  EXPECT_TRUE(broken.Backend->Close(nullptr));
  ASSERT_TRUE(broken.Files.HasDescription);
  const HardwareParse written = ParseHardware(broken.Files.Description);
  ASSERT_TRUE(written.Ok());
  // Exactly one: the Insert before the power-up left no record, the one under power did.
  ASSERT_EQ(written.Hardware.Violations.size(), 1u);
  EXPECT_NE(written.Hardware.Violations[0].find("part changed while the socket is powered"), std::string::npos);
}

TEST(HardwareBackend, OtherBackendsAndSettings) {
  {
    Rig rig;
    ASSERT_TRUE(rig.Open("card = none\n"));
    EXPECT_EQ(rig.Backend->Sim(), nullptr);
    EXPECT_EQ(rig.Backend->Card().In(0x305), 0xFF);
  }
  {
    Rig rig;
    ASSERT_TRUE(rig.Open("clock = real\njumper = 310\nfault = nocard\n[socket 1]\ntype = 2764\n"));
    // Asking for the real clock makes the backend use the host's clock itself. Here that is a
    // VirtualClock, so the test still does not wait.
    EXPECT_EQ(&rig.Backend->PulseClock(), &rig.Host);
    EXPECT_EQ(rig.Backend->Sim()->Jumper(), 0x310);
    // The driver is given 310 to match the jumper, so the failed detection can only come from the
    // nocard fault.
    Driver d(rig.Backend->Card(), rig.Backend->PulseClock(), RowOf("2764"), 0x310);
    EXPECT_FALSE(d.DetectCard());
  }
  {
    // The real card never runs on the virtual clock. Without the right to the ports
    // (the usual case in a test) it says why and the program sees no card.
    Rig rig;
    ASSERT_TRUE(rig.Open("card = direct\njumper = 300\n"));
    // The description does not ask for a real clock, yet the pulses are timed by the host's: card
    // = direct decides it.
    EXPECT_EQ(&rig.Backend->PulseClock(), &rig.Host);
    EXPECT_EQ(rig.Backend->Sim(), nullptr);
    ASSERT_FALSE(rig.Messages.empty());
    EXPECT_NE(rig.Messages[0].find("real clock"), std::string::npos);
  }
}

TEST(HardwareBackend, TraceRecordsThePortAccessesInTheHostFolder) {
  // The random suffix keeps test runs at the same time out of each other's folders.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("viradav-trace-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  {
    // The temporary stream closes at the end of this statement, so the description is complete on
    // disk before the backend reads it.
    std::ofstream(dir / "VIRADAV.HW") << "trace = trace.txt\n[socket 1]\ntype = 2764\nimage = s1.bin\n";
    HostHardwareFolder folder(dir.string());
    VirtualClock host;
    HardwareBackend backend(folder, host);
    std::vector<std::string> messages;
    ASSERT_TRUE(backend.Open(&messages)) << (messages.empty() ? "" : messages[0]);
    ASSERT_NE(backend.TraceWaits(), nullptr);
    Driver d(backend.Card(), backend.PulseClock(), RowOf("2764"));
    d.ProgramPass({{0x0001, 0x00}});
    // Close, and the end of this block, come before the trace is read back, so that its last lines
    // are in the file.
    EXPECT_TRUE(backend.Close(nullptr));
  }
  std::ifstream trace(dir / "trace.txt");
  const std::string text((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("W 303 3A\n"), std::string::npos) << text.substr(0, 200);
  EXPECT_EQ(std::filesystem::file_size(dir / "s1.bin"), 8192u);
  std::filesystem::remove_all(dir);
}

TEST(HardwareBackend, WaveRecordsThePinsIntoTheHostFolder) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("viradav-wave-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream(dir / "VIRADAV.HW") << "wave = prog.vcd\n[socket 1]\ntype = 2764\n";
    HostHardwareFolder folder(dir.string());
    VirtualClock host;
    HardwareBackend backend(folder, host);
    std::vector<std::string> messages;
    ASSERT_TRUE(backend.Open(&messages)) << (messages.empty() ? "" : messages[0]);
    // The streamed messages[0] is evaluated only when the expectation fails, that is, when the
    // list has an entry.
    EXPECT_TRUE(messages.empty()) << messages[0];
    ASSERT_NE(backend.Sim(), nullptr);
    EXPECT_TRUE(backend.Sim()->RecordingWave());
    Driver d(backend.Card(), backend.PulseClock(), RowOf("2764"));
    d.ProgramPass({{0x0001, 0x00}});
    // The switch-off has written the recording out so far: a viewer can open it now.
    std::ifstream early(dir / "prog.vcd");
    const std::string head((std::istreambuf_iterator<char>(early)), std::istreambuf_iterator<char>());
    EXPECT_NE(head.find(" /PGM $end"), std::string::npos) << head.substr(0, 600);
    // In a VCD file a change of a real-valued signal is written as r, the number, a space and the
    // signal's identifier.
    EXPECT_NE(head.find("r12.5 "), std::string::npos) << "Vpp rises to 12,5 V";
    EXPECT_TRUE(backend.Close(nullptr));
    // Close ends the recording but leaves the simulated card in place, so it can still be asked.
    EXPECT_FALSE(backend.Sim()->RecordingWave());
  }
  {
    // A symbolic link where the file should be is not written through.
    std::filesystem::remove(dir / "prog.vcd");
    // The link's target does not exist. Had the recording been written through the link,
    // elsewhere.txt would have appeared, which the last check of this block looks for.
    std::filesystem::create_symlink(dir / "elsewhere.txt", dir / "prog.vcd");
    HostHardwareFolder folder(dir.string());
    VirtualClock host;
    HardwareBackend backend(folder, host);
    std::vector<std::string> messages;
    // A recording that cannot be opened does not stop the start: Open succeeds with one message,
    // and the card runs without a wave.
    ASSERT_TRUE(backend.Open(&messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("is a symbolic link"), std::string::npos) << messages[0];
    EXPECT_FALSE(backend.Sim()->RecordingWave());
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.txt"));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace viradav
