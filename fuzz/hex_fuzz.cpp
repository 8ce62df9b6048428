// libFuzzer target for the HEX record decoders and the binary reader's block walk.
//
// Input: byte 0 chooses the format (2..7 HEX, else binary) and whether the load merges;
// bytes 1-3 are the File-Offset (24 bits, as the dialog enters it); the rest is the
// file. The file goes onto the in-memory drive and is read back the way the loader
// reads it (the DOS text reader line by line, or 256-byte blocks), and every record is
// placed into a model of the 16 MB buffer. The target aborts when a decoder or the
// placement breaks one of its promises: no data byte outside the record buffer or the
// buffer's 0 .. FFFFFFh, no count above 255, no base past the free memory accepted.
// Build and run: fuzz/run.sh.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "files/hex_records.h"
#include "platform/headless/dos_memory.h"

using namespace viradav;

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

// The buffer: only the bounds matter, and a checksum of what was stored keeps the
// compiler from dropping the stores.
struct BufferModel {
  uint64_t Stored = 0;
  uint32_t Mix = 0;
  void Store(const Placement& p, const uint8_t* source, uint32_t sourceSize) {
    if (p.Count == 0) return;
    if (p.First < 0 || int64_t{p.First} + p.Count - 1 > LastBufferAddress)
      Broken("placement outside the buffer");
    if (uint64_t{p.Skip} + p.Count > sourceSize) Broken("placement outside its source");
    for (uint32_t i = 0; i < p.Count; ++i) Mix = Mix * 31 + source[p.Skip + i];
    Stored += p.Count;
  }
};

void FuzzHex(DosMemory& drive, uint8_t format, int64_t offset) {
  const int64_t memAvail = drive.MemAvail();
  HexDecoder decoder(format, memAvail);
  BufferModel buffer;
  DosFile f = drive.TextReset("C:\\IN.HEX");
  if (!f.IsOpen()) Broken("text file did not open");
  // One extra guard byte behind the record buffer: a decoder writing past it shows.
  uint8_t record[RecordBufferSize + 1];
  std::string_view view;
  while (drive.NextLine(f, view)) {
    std::memset(record, 0xFF, sizeof record);
    if (view.size() > 255) Broken("line longer than 255");
    // The line as a heap block of its own size: a decoder reading past its end is seen
    // by the address sanitizer, where the text buffer behind a view would hide it.
    const std::unique_ptr<char[]> copy(new char[view.size()]);
    std::memcpy(copy.get(), view.data(), view.size());
    const std::string_view line(copy.get(), view.size());
    const HexRecord r = decoder.Decode(line, record);
    if (record[RecordBufferSize] != 0xFF) Broken("record buffer overrun");
    if (r.Kind == RecordKind::BaseTooLarge) {
      if (MemoryNeed(decoder.RecordBase) <= memAvail) Broken("base refused that fits");
      break;  // the loader stops here with error 9
    }
    if (r.Kind == RecordKind::Base || r.Kind == RecordKind::Data) {
      if (MemoryNeed(decoder.RecordBase) > memAvail) Broken("base accepted past memory");
    }
    if (r.Kind == RecordKind::Data) {
      if (r.Count < 1 || r.Count > 255) Broken("data count out of 1..255");
      if (r.Address < 0) Broken("negative file address");
      const Placement p = PlaceBytes(r.Address + offset, r.Count);
      if (p.Count + p.Dropped != r.Count) Broken("placement lost bytes");
      buffer.Store(p, record, RecordBufferSize);
      if (p.Dropped > 0) break;  // the loader stops here with error 9
    }
    if (decoder.EndRecordSeen && format != FormatTektronix) break;
  }
  drive.Close(f);
}

void FuzzBinary(DosMemory& drive, int64_t fileSize, int64_t offset, bool merge) {
  BufferModel buffer;
  DosFile f = drive.Reset("C:\\IN.BIN", BinaryBlockSize, DosOpenMode::ReadOnly);
  if (!f.IsOpen()) Broken("binary file did not open");
  uint8_t block[BinaryBlockSize];
  int64_t address = offset;
  int64_t left = fileSize;
  for (int guard = 0;; ++guard) {
    if (guard > (1 << 17)) Broken("block loop does not end");
    std::memset(block, 0xFF, sizeof block);
    const uint32_t got = drive.BlockRead(f, block, 1);
    const BinaryBlockPlan plan = PlanBinaryBlock(address, left, got == 1, !merge);
    if (plan.Store.Count > BinaryBlockSize) Broken("block stores more than 256");
    if (merge && plan.Store.Count + plan.Store.Dropped > uint64_t(std::max<int64_t>(left, 0)))
      Broken("merge stores padding");
    buffer.Store(plan.Store, block, BinaryBlockSize);
    if (plan.Last) break;
    address += BinaryBlockSize;
    left -= BinaryBlockSize;
  }
  const int64_t end = BinaryEnd(offset, fileSize);
  if (end < 0 || end > LastBufferAddress) Broken("binary End outside the buffer");
  drive.Close(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t selector = data[0];
  const int64_t offset = int64_t{data[1]} << 16 | int64_t{data[2]} << 8 | data[3];
  const std::string_view contents(reinterpret_cast<const char*>(data + 4), size - 4);
  DosMemory drive;
  // A few loads run with a small heap, as under DOS, so that refusals are reached.
  if (selector & 0x80) drive.SetMemAvail(0x40000);
  const uint8_t format = selector & 0x07;
  if (IsHexFormat(format)) {
    drive.AddFile("C:\\IN.HEX", contents);
    FuzzHex(drive, format, offset);
  } else {
    drive.AddFile("C:\\IN.BIN", contents);
    FuzzBinary(drive, static_cast<int64_t>(contents.size()), offset, (selector & 0x40) != 0);
  }
  return 0;
}
