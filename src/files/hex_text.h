// A whole HEX file read strictly, for callers that want every fault named (the command
// line): the format recognised from the content, and each record decoded by the
// HexDecoder of hex_records.h, where a failed check, a record the format does not read,
// a missing end record or a record behind it is an error naming the line. The
// full-screen loader reads the same records leniently (it counts and reports at the
// end); the bytes each record yields are the same.
// Pure: text in, data records out through a callback; no I/O, no buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace viradav {

// The format of a file's content: a HEX format (2 to 7) when the content is text whose
// first record line begins with a record mark; else FormatBinary. Intel files with base
// records (type 02 or 04) are FormatMcs86, others FormatIntellec8; Motorola files with
// an S3 record are FormatMotorolaS3, with an S2 record FormatExormax, else
// FormatMotorolaS1.
uint8_t RecogniseFormat(std::string_view content);

// One data record: Count bytes at file address Address (64 bits: never wraps).
using HexDataSink = std::function<bool(int64_t address, const uint8_t* data, uint16_t count)>;

struct HexTextResult {
  bool Ok = false;
  size_t Line = 0;    // the line the error names (from 1); 0 for the file as a whole
  std::string Error;  // what is wrong, in words
};

// Decodes text in the format (2 to 7). The end of the text is its end or a Ctrl-Z.
// store returns false to stop (its own error, e.g. an address the buffer cannot hold):
// the result names that line with the reason "address beyond the buffer".
HexTextResult ReadHexText(std::string_view text, uint8_t format, const HexDataSink& store);

}  // namespace viradav
