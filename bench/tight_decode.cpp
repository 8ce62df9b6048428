// The reference that bench/hex_load_compare.sh sets File / Load + Save against: a tight
// single-pass converter of a Motorola S-record or Intel HEX file into a binary file,
// written for the comparison only. It reads the file in 1 MiB blocks, finds line ends
// with memchr, decodes hex digits through a table, checks each record's checksum, puts
// the data into one 16 MiB image filled with FFh and writes the image from address 0 to
// the last byte, rounded up to whole 256-byte records (as the program saves).
//
// With "sync" it also puts the output on the disk before it ends (fsync), as the program's
// save does before it puts its file in place.
//
// Usage: bench_tight_decode s|i <input> <output> [sync]   (s: S1/S2/S3, i: Intel 00/01/02/04)
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr size_t ImageSize = size_t{1} << 24;
constexpr size_t BlockSize = size_t{1} << 20;

struct HexTable {
  int8_t Value[256];
  HexTable() {
    std::memset(Value, -1, sizeof Value);
    for (int c = 0; c < 10; ++c) Value['0' + c] = int8_t(c);
    for (int c = 0; c < 6; ++c) Value['A' + c] = Value['a' + c] = int8_t(10 + c);
  }
};
const HexTable Hex;

// Decodes 2 * n hex digits into `out`; false on a non-digit.
bool Decode(const uint8_t* text, size_t n, uint8_t* out) {
  int bad = 0;
  for (size_t i = 0; i < n; ++i) {
    const int hi = Hex.Value[text[2 * i]], lo = Hex.Value[text[2 * i + 1]];
    bad |= hi | lo;
    out[i] = uint8_t(hi << 4 | lo);
  }
  return bad >= 0;
}

struct Converter {
  std::vector<uint8_t> Image = std::vector<uint8_t>(ImageSize, 0xFF);
  size_t End = 0;     // one past the highest byte written
  uint32_t Base = 0;  // Intel extended address
  bool Motorola = true;
  bool Failed = false;

  void Put(uint32_t address, const uint8_t* data, size_t n) {
    if (address + n > ImageSize) {
      Failed = true;
      return;
    }
    std::memcpy(Image.data() + address, data, n);
    if (address + n > End) End = address + n;
  }

  void Line(const uint8_t* p, size_t len) {
    while (len > 0 && (p[len - 1] == '\r' || p[len - 1] == ' ')) --len;
    if (len == 0) return;
    uint8_t rec[260];
    if (Motorola) {
      if (len < 4 || p[0] != 'S') return;
      const char type = char(p[1]);
      if (!Decode(p + 2, 1, rec)) return void(Failed = true);
      const size_t count = rec[0];
      if (len < 4 + 2 * count || !Decode(p + 4, count, rec + 1)) return void(Failed = true);
      uint8_t sum = 0;
      for (size_t i = 0; i <= count; ++i) sum = uint8_t(sum + rec[i]);
      if (sum != 0xFF) return void(Failed = true);
      const size_t width = type == '1' ? 2 : type == '2' ? 3 : type == '3' ? 4 : 0;
      if (width == 0 || count < width + 1) return;
      uint32_t address = 0;
      for (size_t i = 0; i < width; ++i) address = address << 8 | rec[1 + i];
      Put(address, rec + 1 + width, count - width - 1);
    } else {
      if (len < 11 || p[0] != ':') return;
      if (!Decode(p + 1, 1, rec)) return void(Failed = true);
      const size_t count = rec[0];
      if (len < 11 + 2 * count || !Decode(p + 3, count + 4, rec + 1)) return void(Failed = true);
      uint8_t sum = 0;
      for (size_t i = 0; i < count + 5; ++i) sum = uint8_t(sum + rec[i]);
      if (sum != 0) return void(Failed = true);
      const uint32_t offset = uint32_t(rec[1]) << 8 | rec[2];
      const uint8_t type = rec[3];
      if (type == 0) Put(Base + offset, rec + 4, count);
      if (type == 2 && count == 2) Base = (uint32_t(rec[4]) << 8 | rec[5]) << 4;
      if (type == 4 && count == 2) Base = (uint32_t(rec[4]) << 8 | rec[5]) << 16;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool sync = argc == 5 && std::strcmp(argv[4], "sync") == 0;
  if ((argc != 4 && !sync) || (argv[1][0] != 's' && argv[1][0] != 'i')) {
    std::fprintf(stderr, "usage: %s s|i <input> <output> [sync]\n", argv[0]);
    return 2;
  }
  Converter c;
  c.Motorola = argv[1][0] == 's';
  const int in = ::open(argv[2], O_RDONLY);
  if (in < 0) return 1;
  std::vector<uint8_t> block(BlockSize + 512);
  size_t kept = 0;  // bytes of an unfinished line at the start of the block
  for (;;) {
    const ssize_t got = ::read(in, block.data() + kept, BlockSize);
    if (got < 0) return 1;
    const size_t have = kept + size_t(got);
    const uint8_t* p = block.data();
    const uint8_t* end = p + have;
    while (p < end) {
      const auto* nl = static_cast<const uint8_t*>(std::memchr(p, '\n', size_t(end - p)));
      if (!nl) break;
      c.Line(p, size_t(nl - p));
      p = nl + 1;
    }
    kept = size_t(end - p);
    if (got == 0) {
      if (kept > 0) c.Line(p, kept);
      break;
    }
    if (kept > 512) return 1;  // no record line is that long
    std::memmove(block.data(), p, kept);
  }
  ::close(in);
  if (c.Failed) return 1;
  const size_t bytes = (c.End + 255) / 256 * 256;
  const int out = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return 1;
  for (size_t done = 0; done < bytes;) {
    const ssize_t put = ::write(out, c.Image.data() + done, bytes - done);
    if (put <= 0) return 1;
    done += size_t(put);
  }
  if (sync && ::fsync(out) != 0) return 1;
  return ::close(out) == 0 ? 0 : 1;
}
