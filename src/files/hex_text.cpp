/*
 * Works out which HEX format a text is in, and decodes its record lines one by one into data runs
 * for a callback. Both entry points share one line walker, which goes on while its visitor returns
 * true. Decoding takes the format as given and does not recognise it again. One decoder lives
 * through the whole walk, so its counters and end-record state carry over from line to line.
 */
#include "files/hex_text.h"

#include <array>

#include "files/hex_records.h"

namespace viradav {

namespace {

constexpr char CtrlZ = '\x1A';

// Walks the lines of text up to a Ctrl-Z; the line end (LF, CR LF) is not part of a line.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  const size_t eof = text.find(CtrlZ);
  if (eof != std::string_view::npos) text = text.substr(0, eof);
  size_t number = 0;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // The npos test is needed: npos + 1 wraps to 0, so substr would give back the same text and
    // the loop would never end.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Counted before the visit, so blank and skipped lines keep their numbers too.
    if (!visit(++number, line)) return;
  }
}

bool IsText(std::string_view content) {
  for (char c : content) {
    const auto b = static_cast<unsigned char>(c);
    if (b == CtrlZ) break;
    if (b < 0x20 && b != '\n' && b != '\r' && b != '\t') return false;
    if (b >= 0x7F) return false;
  }
  return true;
}

const char* FormatWord(uint8_t format) {
  switch (format) {
    case FormatIntellec8:
      return "Intel";
    case FormatMcs86:
      return "Intel MCS86";
    case FormatMotorolaS1:
      return "S19";
    case FormatExormax:
      return "S28";
    case FormatMotorolaS3:
      return "S37";
    default:
      return "Tektronix";
  }
}

}  // namespace

uint8_t RecogniseFormat(std::string_view content) {
  if (!IsText(content)) return FormatBinary;
  char family = 0;
  uint8_t format = FormatBinary;
  ForEachLine(content, [&](size_t, std::string_view line) {
    if (line.empty()) return true;
    const char mark = line[0];
    if (family == 0) {
      if (mark != ':' && mark != 'S' && mark != '/') return true;  // a comment before the data
      family = mark;
      format = mark == ':' ? FormatIntellec8 : mark == 'S' ? FormatMotorolaS1 : FormatTektronix;
    }
    if (mark != family) return true;
    if (family == ':') {
      const uint8_t type = HexByteAt(line, 8);
      if (type == 0x02 || type == 0x04) format = FormatMcs86;
    } else if (family == 'S' && line.size() > 1) {
      if (line[1] == '3') format = FormatMotorolaS3;
      // Only S1 is raised to S28, so S3 wins in either order: S1, S3, S2 records still give S37.
      if (line[1] == '2' && format == FormatMotorolaS1) format = FormatExormax;
    }
    return true;
  });
  return format;
}

// Records go to store as they are decoded, so those before a faulty line have already been
// delivered when Ok comes back false.
HexTextResult ReadHexText(std::string_view text, uint8_t format, const HexDataSink& store) {
  HexTextResult result;
  HexDecoder decoder(format, int64_t{LastBufferAddress} + 1);
  std::array<uint8_t, RecordBufferSize> data{};
  const char mark = RecordMark(format);
  // Returns false so that the visitor can pass it straight on and end the walk at the first fault.
  const auto fail = [&result](size_t line, std::string why) {
    result.Line = line;
    result.Error = std::move(why);
    return false;
  };
  ForEachLine(text, [&](size_t number, std::string_view line) {
    if (line.empty() || line[0] != mark) return true;  // not a record: the loader skips it too
    if (decoder.EndRecordSeen && format != FormatTektronix) {
      return fail(number, "a record after the end record");
    }
    // Decode shows these faults only by raising a counter, so the counts before and after the call
    // are compared.
    const uint32_t bad = decoder.BadCheckCount;
    const uint32_t ignored = decoder.IgnoredDataRecords;
    const HexRecord r = decoder.Decode(line, data.data());
    if (decoder.BadCheckCount != bad) return fail(number, "bad record (checksum or length)");
    if (decoder.IgnoredDataRecords != ignored) {
      return fail(number,
                  std::string("a record the ") + FormatWord(format) + " format does not hold");
    }
    if (r.Kind == RecordKind::BaseTooLarge) return fail(number, "address beyond the buffer");
    if (r.Kind == RecordKind::Data && !store(r.Address, data.data(), r.Count)) {
      return fail(number, "address beyond the buffer");
    }
    return true;
  });
  // Without this return, a fault before the end record would be overwritten by the message below.
  if (!result.Error.empty()) return result;
  if (!decoder.EndRecordSeen) {
    result.Error = "no end record";
    return result;
  }
  result.Ok = true;
  return result;
}

}  // namespace viradav
