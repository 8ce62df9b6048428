/*
 * Turns the text of a hardware description into a HardwareDescription and back, without opening
 * the file itself. ParseHardware walks the text line by line, hands single values to the small
 * word and number parsers, and runs CheckSocket on each socket section once all its lines are in.
 * Errors are gathered with their line numbers and put in line order at the end, so one bad line
 * does not hide the next. FormatHardware goes the other way, using the writers that pair with
 * those parsers.
 */
#include "sim/hardware.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/files/hardware_files.h"

namespace viradav {
namespace {

constexpr size_t MaxErrors = 50;  // a file of garbage gets a readable answer

// The view still points into the caller's text. A carriage return is dropped at the back only,
// which is what lets lines ending in CR LF parse like plain ones.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Runs of blanks count as one separator, so no empty word is returned, and blank text gives an
// empty list. The views share the lifetime of s.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) words.push_back(s.substr(i, j - i));
    i = j;
  }
  return words;
}

// The whole text has to be digits of the base: from_chars skips no blanks, takes no minus sign for
// an unsigned value and reports overflow. On trailing characters, as in "12x", it has already
// stored 12, so *value means nothing when the result is false.
bool ParseNumber(std::string_view text, int base, uint32_t* value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, *value, base);
  return result.ec == std::errc{} && result.ptr == end;
}

// Hexadecimal with an optional 0x in front or h behind.
bool ParseHex(std::string_view text, uint32_t* value) {
  // Only one of the two marks is removed, so "0x300" and "300h" both give 300 but "0x300h" fails
  // on its h. The length tests leave a bare "0x" or "h" whole, and ParseNumber then refuses it.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H'))
    text.remove_suffix(1);
  return ParseNumber(text, 16, value);
}

// digits is a minimum width: with 4, the value 0x123 gives "0123" and 0x12345 keeps all five
// digits.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

HardwareDescription DefaultHardware() {
  HardwareDescription hw;
  // Index 0 is socket 1; everything else comes from the member defaults of the structs.
  hw.Sockets[0].Type = "2764";
  return hw;
}

// Case is ignored, but blanks are not, so the caller trims first. No value means an unknown word,
// and the caller words the message.
std::optional<CardBackend> CardFromWord(std::string_view word) {
  const std::string w = Lower(word);
  if (w == "sim") return CardBackend::Sim;
  if (w == "direct") return CardBackend::Direct;
  if (w == "none") return CardBackend::None;
  return std::nullopt;
}

std::string_view CardWord(CardBackend card) {
  switch (card) {
    case CardBackend::Sim:
      return "sim";
    case CardBackend::Direct:
      return "direct";
    case CardBackend::None:
      return "none";
  }
  // Reached only by a value outside the enumeration, as the switch covers each enumerator.
  return "";
}

std::optional<SimAdapter> AdapterFromWord(std::string_view word) {
  const std::string w = Lower(word);
  if (w == "eprom") return SimAdapter::Eprom;
  if (w == "gang") return SimAdapter::Gang;
  if (w == "8748") return SimAdapter::Socket8748;
  if (w == "8751") return SimAdapter::Socket8751;
  if (w == "8752") return SimAdapter::Socket8752;
  if (w == "none") return SimAdapter::None;
  return std::nullopt;
}

std::string_view AdapterWord(SimAdapter adapter) {
  switch (adapter) {
    case SimAdapter::None:
      return "none";
    case SimAdapter::Eprom:
      return "eprom";
    case SimAdapter::Gang:
      return "gang";
    case SimAdapter::Socket8748:
      return "8748";
    case SimAdapter::Socket8751:
      return "8751";
    case SimAdapter::Socket8752:
      return "8752";
  }
  return "";
}

std::optional<ClockSpeed> ClockFromWord(std::string_view word) {
  const std::string w = Lower(word);
  if (w == "virtual") return ClockSpeed::Virtual;
  if (w == "real") return ClockSpeed::Real;
  return std::nullopt;
}

std::string_view ClockWord(ClockSpeed clock) {
  // Anything but Real is written as virtual, so the result is never empty.
  return clock == ClockSpeed::Real ? "real" : "virtual";
}

// *jumper is written only on success and *error only on failure, so a refused value leaves the
// earlier address in place.
bool ParseJumper(std::string_view text, uint16_t* jumper, std::string* error) {
  uint32_t value = 0;
  if (!ParseHex(Trim(text), &value)) {
    *error = "the jumper address is hexadecimal, e.g. 300, not " + Quoted(text);
    return false;
  }
  // For example, 300 is 768, or 96 times 8, and passes; 304 is 772, which leaves 4 over, and is
  // refused.
  if (value > 0x3F8 || value % 8 != 0) {
    *error = "the card's jumpers give multiples of 8 from 0 to 3F8, not " + Quoted(text);
    return false;
  }
  *jumper = static_cast<uint16_t>(value);
  return true;
}

// Each form is tested for its exact word count before its words are indexed, so a missing or extra
// word ends in the error below rather than in a read past the list. Cells and stuck bits add up
// over several calls, while a second need replaces the first.
bool ParseFault(std::string_view text, SimFaults* faults, std::string* error) {
  const auto words = Words(text);
  const std::string name = words.empty() ? "" : Lower(words[0]);
  uint32_t address = 0, bit = 0, level = 0, units = 0;
  // The limit here is only a general one of 24 bits, up to FFFFFF; whether the address lies inside
  // the fitted part is left to CheckSocket, since the type may come on a later line.
  if (name == "cell" && words.size() == 2 && ParseHex(words[1], &address) && address < 0x1000000) {
    faults->DeadCells.push_back(address);
    return true;
  }
  // "stuck 10 3 1" becomes address 0x10, bit 3, held at 1: the address is hexadecimal, the bit and
  // the level are decimal.
  if (name == "stuck" && words.size() == 4 && ParseHex(words[1], &address) && address < 0x1000000 &&
      ParseNumber(words[2], 10, &bit) && bit <= 7 && ParseNumber(words[3], 10, &level) &&
      level <= 1) {
    faults->StuckBits.push_back({address, static_cast<uint8_t>(bit), level == 1});
    return true;
  }
  // Zero is refused because FaultTexts takes a Need of 0 to mean that no such fault is set.
  if (name == "need" && words.size() == 2 && ParseNumber(words[1], 10, &units) && units >= 1 &&
      units <= 65535) {
    faults->Need = static_cast<uint16_t>(units);
    return true;
  }
  if (name == "busy" && words.size() == 1) {
    faults->NeverReady = true;
    return true;
  }
  *error = "unknown fault " + Quoted(text) +
           " (known: cell ADDR, stuck ADDR BIT 0|1, need UNITS, busy; ADDR hexadecimal)";
  return false;
}

// The order is fixed by kind, not by the order in which the faults were given: cells, stuck bits,
// need, busy. Equal kinds keep their own order.
std::vector<std::string> FaultTexts(const SimFaults& faults) {
  std::vector<std::string> texts;
  for (uint32_t a : faults.DeadCells) texts.push_back("cell " + Hex(a, 4));
  for (const SimStuckBit& s : faults.StuckBits) {
    texts.push_back("stuck " + Hex(s.Address, 4) + " " + std::to_string(s.Bit) +
                    (s.Level ? " 1" : " 0"));
  }
  if (faults.Need) texts.push_back("need " + std::to_string(faults.Need));
  if (faults.NeverReady) texts.push_back("busy");
  return texts;
}

std::vector<std::string> CheckSocket(const SocketSetup& socket) {
  std::vector<std::string> problems;
  const SimDeviceSpec* spec = FindSimDevice(socket.Type);
  // A socket with no type is simply empty and has no problems, even if other members are set; only
  // a name that matches no part is reported.
  if (!spec) {
    if (!socket.Type.empty())
      problems.push_back("the simulated card knows no part " + Quoted(socket.Type));
    return problems;
  }
  const auto outside = [&](uint32_t a) {
    // Size is a count, so the last valid address is Size - 1: with 8192 cells, 1FFF passes and
    // 2000 is reported.
    if (a >= spec->Size) {
      problems.push_back("fault address " + Hex(a, 4) + " lies outside the " +
                         std::string(spec->Name) + " (0.." + Hex(spec->Size - 1, 4) + ")");
    }
  };
  for (uint32_t a : socket.Faults.DeadCells) outside(a);
  for (const SimStuckBit& s : socket.Faults.StuckBits) outside(s.Address);
  if (socket.Faults.NeverReady && spec->Family != SimFamily::Eeprom) {
    problems.push_back("fault busy is for EEPROMs; the " + std::string(spec->Name) + " is not one");
  }
  if (socket.Faults.Need && spec->Family == SimFamily::Eeprom) {
    problems.push_back("fault need is for parts programmed by pulses; the " +
                       std::string(spec->Name) + " is an EEPROM");
  }
  if (socket.LockBits && spec->Family != SimFamily::Mcs51) {
    problems.push_back("lock bits belong to the 8751 and 8752, not the " + std::string(spec->Name));
  }
  return problems;
}

// ---- The file ----

HardwareParse ParseHardware(std::string_view text) {
  // The result is filled in while parsing, so after an error it holds a mixture of defaults and
  // the values read so far.
  HardwareParse result;
  HardwareDescription& hw = result.Hardware;
  std::vector<std::pair<unsigned, std::string>> errors;
  const auto error = [&](unsigned line, const std::string& what) {
    errors.push_back({line, what});
  };

  int section = 0;  // 0: the card's settings; 1..8: a socket
  std::array<bool, 9> sectionSeen{};
  std::array<unsigned, 9> sectionLine{};
  // Index 0 holds the keys of the card's settings, 1 to 8 those of the sockets. A key counts as
  // seen even when its value turns out to be bad.
  std::array<std::vector<std::string>, 9> keysSeen;
  unsigned lineNumber = 0;
  size_t pos = 0;
  // The comparison includes the end, so text without a final newline still has its last line read.
  // Empty text gives one blank line, which is skipped, and pos then passes the size and ends the
  // loop.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    // The comment is cut before trimming, so "jumper = 300  # note" leaves "jumper = 300" with no
    // blanks behind it.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    line = Trim(line);
    if (line.empty()) continue;

    if (line.front() == '[') {
      uint32_t n = 0;
      // A line that starts with [ and ends with ] has at least two characters, so size() - 2
      // cannot wrap around. Without the closing bracket the empty word list leads to the same
      // error as a bad name.
      const auto words = line.back() == ']' ? Words(line.substr(1, line.size() - 2))
                                            : std::vector<std::string_view>{};
      if (words.size() != 2 || Lower(words[0]) != "socket" || !ParseNumber(words[1], 10, &n) ||
          n < 1 || n > 8) {
        error(lineNumber, "a section is \"[socket N]\" with N from 1 to 8, not " + Quoted(line));
        section = -1;  // the lines below belong to no section
        continue;
      }
      section = static_cast<int>(n);
      // A repeated section is reported but still read into the same socket. Its keys are checked
      // against those of the first one, and later whole-section errors name the newer line.
      if (sectionSeen[n]) error(lineNumber, "[socket " + std::to_string(n) + "] given twice");
      sectionSeen[n] = true;
      sectionLine[n] = lineNumber;
      continue;
    }

    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      error(lineNumber,
            "expected \"key = value\", \"[socket N]\" or a comment, not " + Quoted(line));
      continue;
    }
    const std::string key = Lower(Trim(line.substr(0, eq)));
    const std::string_view value = Trim(line.substr(eq + 1));
    // Keys under a bad header are dropped quietly until the next valid one, so a mistyped header
    // does not bring an error for each line below it. Lines without an equals sign have already
    // been reported above.
    if (section < 0) continue;  // already reported with the bad section line
    // These two keys may repeat, since each line adds one entry; for the others a second line is
    // an error and the first value stands.
    if (key != "fault" && key != "violation") {
      auto& seen = keysSeen[static_cast<size_t>(section)];
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
        error(lineNumber, Quoted(key) + " given twice");
        continue;
      }
      seen.push_back(key);
    }
    std::string why;

    // The card's settings must come before the first socket header, as no header leads back to
    // section 0.
    if (section == 0) {
      if (key == "card") {
        if (auto v = CardFromWord(value))
          hw.Card = *v;
        else
          error(lineNumber, "card is sim, direct or none, not " + Quoted(value));
      } else if (key == "jumper") {
        if (!ParseJumper(value, &hw.Jumper, &why)) error(lineNumber, why);
      } else if (key == "adapter") {
        if (auto v = AdapterFromWord(value))
          hw.Adapter = *v;
        else
          error(lineNumber,
                "adapter is eprom, gang, 8748, 8751, 8752 or none, not " + Quoted(value));
      } else if (key == "clock") {
        if (auto v = ClockFromWord(value))
          hw.Clock = *v;
        else
          error(lineNumber, "clock is virtual or real, not " + Quoted(value));
      } else if (key == "trace") {
        // The word off, in any case, is taken before the file name check, so a file cannot be
        // called just "off".
        if (Lower(value) == "off")
          hw.Trace.clear();
        else if (SafeFileName(value, &why))
          hw.Trace = std::string(value);
        else
          error(lineNumber, "trace file " + Quoted(value) + ": " + why);
      } else if (key == "wave") {
        if (Lower(value) == "off")
          hw.Wave.clear();
        else if (SafeFileName(value, &why))
          hw.Wave = std::string(value);
        else
          error(lineNumber, "wave file " + Quoted(value) + ": " + why);
      } else if (key == "violation") {
        hw.Violations.emplace_back(value);
      } else if (key == "fault") {
        if (Lower(value) == "nocard")
          hw.NoCard = true;
        else
          error(lineNumber,
                "the card's only fault is nocard (socket faults go under [socket N]), not " +
                    Quoted(value));
      } else {
        error(
            lineNumber,
            "unknown setting " + Quoted(key) +
                " (known here: card, jumper, adapter, clock, trace, wave, fault, violation; sockets under [socket N])");
      }
      continue;
    }

    // section is 1 to 8 here: 0 and -1 have both been dealt with above.
    SocketSetup& socket = hw.Sockets[static_cast<size_t>(section - 1)];
    if (key == "type") {
      if (const SimDeviceSpec* spec = FindSimDevice(value)) {
        // The part's own name is stored rather than the user's spelling, because the backend later
        // compares Type with the name in the chip's spec.
        socket.Type = std::string(spec->Name);
      } else {
        std::string known;
        for (const SimDeviceSpec& d : SimDevices())
          known += (known.empty() ? "" : " ") + std::string(d.Name);
        error(lineNumber,
              "the simulated card knows no part " + Quoted(value) + " (known: " + known + ")");
      }
    } else if (key == "image") {
      if (SafeFileName(value, &why))
        socket.Image = std::string(value);
      else
        error(lineNumber, "image " + Quoted(value) + ": " + why);
    } else if (key == "fault") {
      if (!ParseFault(value, &socket.Faults, &why)) error(lineNumber, why);
    } else if (key == "lockbits") {
      uint32_t bits = 0;
      if (ParseNumber(value, 10, &bits) && bits <= 3)
        socket.LockBits = static_cast<uint8_t>(bits);
      else
        error(lineNumber,
              "lockbits is 0 to 3 (bit 0 lock bit 1, bit 1 lock bit 2), not " + Quoted(value));
    } else {
      error(lineNumber, "unknown setting " + Quoted(key) +
                            " (known in a socket: type, image, fault, lockbits)");
    }
  }

  // Each socket section as a whole.
  for (unsigned n = 1; n <= 8; ++n) {
    if (!sectionSeen[n]) continue;
    const SocketSetup& socket = hw.Sockets[n - 1];
    const auto& keys = keysSeen[n];
    // The type is empty either because no line gave it or because its value was refused. Only the
    // first case is reported here; the second already has its error, and there is no part to check
    // the socket against.
    if (socket.Type.empty()) {
      if (std::find(keys.begin(), keys.end(), "type") == keys.end()) {
        error(sectionLine[n],
              "[socket " + std::to_string(n) + "] has no type (an empty socket has no section)");
      }
      continue;
    }
    for (const std::string& problem : CheckSocket(socket))
      error(sectionLine[n], "[socket " + std::to_string(n) + "]: " + problem);
  }
  // The section checks were added after all the line errors, so they have to be moved back among
  // them. The stable sort keeps errors of the same line in the order they were found.
  std::stable_sort(errors.begin(), errors.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [line, what] : errors) {
    // With 53 errors, the first 50 are listed and a 51st entry says "... and 3 more".
    if (result.Errors.size() == MaxErrors) {
      result.Errors.push_back("... and " + std::to_string(errors.size() - MaxErrors) + " more");
      break;
    }
    result.Errors.push_back("line " + std::to_string(line) + ": " + what);
  }
  return result;
}

// The keys come in a fixed order and sockets in number order, so equal descriptions give equal
// text.
std::string FormatHardware(const HardwareDescription& hw) {
  std::string text =
      "# viradav hardware description: the card, the adapter and the parts in the sockets.\n"
      "# Change it with viradav-hw (viradav-hw --help) or by hand; the program reads it at\n"
      "# start and again whenever it switches the socket off.\n";
  text += "card = " + std::string(CardWord(hw.Card)) + "\n";
  text += "jumper = " + Hex(hw.Jumper, 3) + "\n";
  text += "adapter = " + std::string(AdapterWord(hw.Adapter)) + "\n";
  text += "clock = " + std::string(ClockWord(hw.Clock)) + "\n";
  text += "trace = " + (hw.Trace.empty() ? std::string("off") : hw.Trace) + "\n";
  text += "wave = " + (hw.Wave.empty() ? std::string("off") : hw.Wave) + "\n";
  // This has to come before the first socket header: below one, "fault = nocard" would be read as
  // a socket fault and refused.
  if (hw.NoCard) text += "fault = nocard\n";
  for (const std::string& v : hw.Violations) text += "violation = " + v + "\n";
  for (unsigned n = 1; n <= 8; ++n) {
    const SocketSetup& socket = hw.Sockets[n - 1];
    // An empty socket gets no section, since the parser reports a section without a type as an
    // error.
    if (socket.Type.empty()) continue;
    text += "\n[socket " + std::to_string(n) + "]\n";
    text += "type = " + socket.Type + "\n";
    if (!socket.Image.empty()) text += "image = " + socket.Image + "\n";
    for (const std::string& fault : FaultTexts(socket.Faults)) text += "fault = " + fault + "\n";
    // Zero is left out because it is the member's default and comes back by itself on reading.
    if (socket.LockBits) text += "lockbits = " + std::to_string(socket.LockBits) + "\n";
  }
  return text;
}

}  // namespace viradav
