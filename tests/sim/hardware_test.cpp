// The hardware description's text: every setting read, written back unchanged, and
// every kind of bad line answered with its line number and a reason.
#include "sim/hardware.h"

#include <gtest/gtest.h>

#include <random>

namespace viradav {
namespace {

// Checks the text form of a HardwareDescription in both directions: ParseHardware turns text into
// a description and a list of errors, and FormatHardware turns a description back into text.
// ParseFault and FaultTexts do the same for a socket's faults. This function builds a description
// with many settings away from their defaults for the round-trip test, while the other tests start
// from literal text or the defaults. The tests share no state. Sockets are numbered from 1 in the
// text but from 0 in the array, so Sockets[7] is written as [socket 8].
HardwareDescription Everything() {
  HardwareDescription hw;
  hw.Card = CardBackend::Direct;
  hw.Jumper = 0x318;
  hw.Adapter = SimAdapter::Gang;
  hw.Clock = ClockSpeed::Real;
  hw.Trace = "traces/run.txt";
  hw.Wave = "waves/prog.vcd";
  hw.NoCard = true;
  hw.Violations = {"80808 us: socket 1 (2764): pin 27 (PGM): programming pulse longer than 78 ms",
                   "... and 2 more"};
  hw.Sockets[0].Type = "27256";
  hw.Sockets[0].Image = "socket1.bin";
  hw.Sockets[0].Faults.DeadCells = {0x0123, 0x7FFF};
  hw.Sockets[0].Faults.StuckBits = {{0x0010, 3, false}, {0x0011, 7, true}};
  hw.Sockets[0].Faults.Need = 30;
  hw.Sockets[4].Type = "28C64";
  hw.Sockets[4].Faults.NeverReady = true;
  hw.Sockets[7].Type = "8752";
  hw.Sockets[7].Image = "images/ctrl.bin";
  hw.Sockets[7].LockBits = 3;
  return hw;
}

TEST(HardwareText, EverySettingSurvivesTheRoundTrip) {
  const HardwareDescription hw = Everything();
  const std::string text = FormatHardware(hw);
  const HardwareParse parse = ParseHardware(text);
  // The message is built only on failure, so Errors[0] is not touched when the list is empty.
  ASSERT_TRUE(parse.Ok()) << parse.Errors[0];
  EXPECT_EQ(parse.Hardware, hw);
  // Equal descriptions must also give equal text, so key order and spelling cannot depend on how
  // the description was built.
  EXPECT_EQ(FormatHardware(parse.Hardware), text);
  // Pins the key order inside a section as well as the shift from index 7 to socket 8.
  EXPECT_NE(text.find("[socket 8]\ntype = 8752\nimage = images/ctrl.bin\nlockbits = 3\n"),
            std::string::npos)
      << text;
  // The address is padded to four hex digits, then come the bit number and the level, with false
  // written as 0.
  EXPECT_NE(text.find("fault = stuck 0010 3 0\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("[socket 2]"), std::string::npos) << "empty sockets have no section";
}

TEST(HardwareText, DefaultsWithoutAFileAndForAnEmptyFile) {
  // The defaults put a 2764 in the first socket, which an empty file does not, so the two cases
  // are checked apart.
  const HardwareDescription defaults = DefaultHardware();
  EXPECT_EQ(defaults.Card, CardBackend::Sim);
  EXPECT_EQ(defaults.Jumper, 0x300);
  EXPECT_EQ(defaults.Adapter, SimAdapter::Eprom);
  EXPECT_EQ(defaults.Clock, ClockSpeed::Virtual);
  EXPECT_EQ(defaults.Sockets[0].Type, "2764");
  EXPECT_EQ(defaults.Sockets[0].Image, "");  // kept in memory
  EXPECT_EQ(ParseHardware(FormatHardware(defaults)).Hardware, defaults);
  // An empty file describes the card with nothing in its socket.
  const HardwareParse empty = ParseHardware("# nothing yet\n\n");
  // Comment lines and blank lines are skipped without an error.
  ASSERT_TRUE(empty.Ok());
  EXPECT_EQ(empty.Hardware.Sockets[0].Type, "");
  EXPECT_EQ(empty.Hardware.Jumper, 0x300);
}

TEST(HardwareText, ReadsTheWaysPeopleWriteIt) {
  // Covers upper-case keys, CRLF line ends, missing spaces around the equals sign, indentation,
  // trailing comments, blanks inside the section brackets and a hex number with an h suffix.
  const HardwareParse parse = ParseHardware(
      "CARD = Sim\r\n"
      "  jumper=0x310   # moved\r\n"
      "adapter = 8751\n"
      "\t[ Socket 1 ]\n"
      "type = 8751 # the controller\n"
      "image = fw image.bin\n"
      "fault = stuck 3FFh 0 1\n");
  ASSERT_TRUE(parse.Ok()) << parse.Errors[0];
  EXPECT_EQ(parse.Hardware.Jumper, 0x310);
  EXPECT_EQ(parse.Hardware.Adapter, SimAdapter::Socket8751);
  EXPECT_EQ(parse.Hardware.Sockets[0].Type, "8751");
  // Blanks around the value are trimmed, but the one inside the file name stays.
  EXPECT_EQ(parse.Hardware.Sockets[0].Image, "fw image.bin");
  ASSERT_EQ(parse.Hardware.Sockets[0].Faults.StuckBits.size(), 1u);
  // "3FFh 0 1" reads as address 0x3FF, bit 0, stuck at 1.
  EXPECT_EQ(parse.Hardware.Sockets[0].Faults.StuckBits[0], (SimStuckBit{0x3FF, 0, true}));
  // Part names in any case come back in the card's own spelling.
  EXPECT_EQ(ParseHardware("[socket 2]\ntype = 28c256\n").Hardware.Sockets[1].Type, "28C256");
}

TEST(HardwareText, BadLinesGetTheirLineAndAReason) {
  struct Case {
    const char* Text;
    // A fragment that must occur somewhere in the first error; entries that include "line N" pin
    // the reported line too.
    const char* Error;
  };
  const Case cases[] = {
      {"card = real", "line 1: card is sim, direct or none"},
      {"jumper = 305", "line 1: the card's jumpers give multiples of 8 from 0 to 3F8, not \"305\""},
      {"jumper = 400", "multiples of 8 from 0 to 3F8"},
      {"jumper = three", "the jumper address is hexadecimal"},
      {"adapter = 27C64", "adapter is eprom, gang, 8748, 8751, 8752 or none"},
      {"clock = fast", "clock is virtual or real"},
      {"\n\ncolour = blue", "line 3: unknown setting \"colour\""},
      {"card sim", "line 1: expected \"key = value\""},
      {"card = sim\ncard = none", "line 2: \"card\" given twice"},
      {"fault = cell 12", "the card's only fault is nocard"},
      {"[socket 9]\ntype = 2764", "line 1: a section is \"[socket N]\" with N from 1 to 8"},
      {"[socket one]", "a section is \"[socket N]\""},
      {"[socket 1\ntype = 2764", "a section is \"[socket N]\""},
      {"[socket 1]\ntype = 2764\n[socket 1]\ntype = 2732", "line 3: [socket 1] given twice"},
      {"[socket 2]\ntype = 27C512", "line 2: the simulated card knows no part \"27C512\""},
      {"[socket 2]\nimage = a.bin", "line 1: [socket 2] has no type"},
      {"[socket 1]\ntype = 2764\ncolour = red",
       "line 3: unknown setting \"colour\" (known in a socket"},
      {"[socket 1]\ntype = 2764\nfault = melt", "unknown fault \"melt\""},
      {"[socket 1]\ntype = 2764\nfault = stuck 10 8 0", "unknown fault"},
      {"[socket 1]\ntype = 2764\nfault = need 0", "unknown fault"},
      {"[socket 1]\ntype = 2764\nfault = cell 2000",
       "line 1: [socket 1]: fault address 2000 lies outside the 2764"},
      {"[socket 1]\ntype = 2764\nfault = busy", "fault busy is for EEPROMs"},
      {"[socket 1]\ntype = 2816\nfault = need 4", "fault need is for parts programmed by pulses"},
      {"[socket 1]\ntype = 2764\nlockbits = 1", "lock bits belong to the 8751 and 8752"},
      {"[socket 1]\ntype = 8751\nlockbits = 4", "lockbits is 0 to 3"},
      {"[socket 1]\ntype = 2764\nimage = /etc/passwd",
       "line 3: image \"/etc/passwd\": absolute paths are not allowed"},
      {"[socket 1]\ntype = 2764\nimage = ../up.bin", "\"..\" is not allowed"},
      {"[socket 1]\ntype = 2764\nimage = a/../../b", "\"..\" is not allowed"},
      {"[socket 1]\ntype = 2764\nimage = a\\b.bin", "not a backslash"},
      {"[socket 1]\ntype = 2764\nimage =", "the file name is empty"},
      {"trace = /tmp/t.txt", "line 1: trace file \"/tmp/t.txt\": absolute paths are not allowed"},
      {"trace = logs/", "a folder, not a file"},
      {"trace = .", "a folder, not a file"},
      {"trace = ./VIRADAV.$$$",
       "line 1: trace file \"./VIRADAV.$$$\": the name is one of the program's own files"},
      {"[socket 1]\ntype = 2764\nimage = viradav.hw",
       "line 3: image \"viradav.hw\": the name is one of the program's own files"},
      {"wave = ../prog.vcd", "line 1: wave file \"../prog.vcd\": \"..\" is not allowed"},
      {"wave = /tmp/p.vcd", "absolute paths are not allowed"},
      {"wave = a.vcd\nwave = b.vcd", "line 2: \"wave\" given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const HardwareParse parse = ParseHardware(c.Text);
    // Ends the whole test at the first bad line that is accepted, because Errors[0] would not
    // exist below.
    ASSERT_FALSE(parse.Ok());
    EXPECT_NE(parse.Errors[0].find(c.Error), std::string::npos) << parse.Errors[0];
  }
}

TEST(HardwareText, CollectsEveryErrorInLineOrder) {
  const HardwareParse parse = ParseHardware(
      "[socket 1]\nfault = cell 9000\nbogus\n[socket 3]\ntype = 8751\nlockbits = 9\n");
  ASSERT_EQ(parse.Errors.size(), 3u);
  // rfind with position 0 matches only at the start, so this is a prefix test.
  EXPECT_EQ(parse.Errors[0].rfind("line 1: [socket 1] has no type", 0), 0u) << parse.Errors[0];
  EXPECT_EQ(parse.Errors[1].rfind("line 3: expected", 0), 0u) << parse.Errors[1];
  EXPECT_EQ(parse.Errors[2].rfind("line 6: lockbits", 0), 0u) << parse.Errors[2];
}

TEST(HardwareText, AnyBytesAtAllGiveAnAnswerNotACrash) {
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(7);
  using namespace std::string_literals;
  // The s suffix keeps the embedded zero byte; as a plain C string the alphabet would end there
  // and lose 0xFF too.
  const std::string alphabet = "[]=#\n\r\t socketypaimgflu0123456789ABCDEFx.\\/\0\xFF"s;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Lengths run from 0 to 199, so empty text can occur.
    const int length = static_cast<int>(random() % 200);
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    const HardwareParse parse = ParseHardware(text);
    // At most 50 errors are listed, plus one closing line that counts the rest.
    EXPECT_LE(parse.Errors.size(), 51u);
    if (parse.Ok()) {
      // Text that was accepted must still be accepted after formatting; equality is not compared
      // here.
      EXPECT_TRUE(ParseHardware(FormatHardware(parse.Hardware)).Ok()) << text;
    }
  }
  std::string many;
  for (int i = 0; i < 300; ++i) many += "junk\n";
  const HardwareParse flood = ParseHardware(many);
  ASSERT_EQ(flood.Errors.size(), 51u);
  // 300 bad lines less the 50 listed leave 250.
  EXPECT_EQ(flood.Errors.back(), "... and 250 more");
}

TEST(HardwareText, FaultsReadBackAsTheyAreWritten) {
  SimFaults faults;
  std::string error;
  // Each call adds to the same faults object, so the four texts build up one set.
  for (const char* text : {"cell 0abc", "stuck 0x10 2 1", "need 40", "busy"}) {
    EXPECT_TRUE(ParseFault(text, &faults, &error)) << text << ": " << error;
  }
  // The texts come back in one fixed spelling: "0abc" as 0ABC and "0x10" as 0010.
  EXPECT_EQ(FaultTexts(faults),
            (std::vector<std::string>{"cell 0ABC", "stuck 0010 2 1", "need 40", "busy"}));
  SimFaults again;
  for (const std::string& text : FaultTexts(faults))
    ASSERT_TRUE(ParseFault(text, &again, &error)) << text;
  EXPECT_EQ(again, faults);
}

}  // namespace
}  // namespace viradav
