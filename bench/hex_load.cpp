// Throughput of File / Load on the host file system: a 16 MB Motorola S3 file and a
// 1 MB Intel MCS86 file (made here from random bytes, in a temporary folder) read by
// the real loader of a whole program on headless screen and keyboard, in MB/s of input
// file. Resident memory is sampled before and after every load: the loader holds one
// line and the store two pages, so it must not grow with the file.
//
// The decoder alone (BM_Decode*): the lines of a 1 MB file held in memory, the time per
// line.
//
// With VIRADAV_HEX_BENCH_DIR set, the input files are written to that folder and kept
// (bench/hex_load_compare.sh times srec_cat on the same files).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "app/settings.h"
#include "files/hex_records.h"
#include "platform/files/dos_posix.h"
#include "platform/headless/headless.h"
#include "platform/terminal/pc_video.h"
#include "support/file_program.h"
#include "support/resident_memory.h"

namespace viradav {
namespace {

using testing::ResidentKiB;

// The folder that is drive C:: a temporary one, or the one the caller named.
struct BenchFolder {
  std::filesystem::path Path;
  bool Keep = false;
  BenchFolder() {
    if (const char* dir = std::getenv("VIRADAV_HEX_BENCH_DIR"); dir && *dir) {
      Path = dir;
      Keep = true;
      std::filesystem::create_directories(Path);
      return;
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "viradav-hexbench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) Path = pattern;
  }
  ~BenchFolder() {
    std::error_code ec;
    if (!Keep && !Path.empty()) std::filesystem::remove_all(Path, ec);
  }
};

const char HexDigits[] = "0123456789ABCDEF";
void PutHex(std::string& s, uint8_t b) {
  s += HexDigits[b >> 4];
  s += HexDigits[b & 15];
}

// S3 records of 32 data bytes from address 0 on until the file holds `bytes`.
void WriteS3(const std::filesystem::path& path, size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  std::mt19937 random(3);
  std::string line;
  out << "S00600004844521B\r\n";  // a header record, as converters write one
  size_t written = 0;
  for (uint32_t address = 0; written < bytes; address += 32) {
    line = "S3";
    const uint8_t count = 4 + 32 + 1;
    unsigned sum = count;
    PutHex(line, count);
    for (int shift = 24; shift >= 0; shift -= 8) {
      const uint8_t a = uint8_t(address >> shift);
      PutHex(line, a);
      sum += a;
    }
    for (int i = 0; i < 32; ++i) {
      const uint8_t b = uint8_t(random());
      PutHex(line, b);
      sum += b;
    }
    PutHex(line, uint8_t(0xFF - (sum & 0xFF)));
    line += "\r\n";
    out << line;
    written += line.size();
  }
  out << "S70500000000FA\r\n";
}

// Intel records of 16 data bytes with a segment record at every 64 KB.
void WriteMcs86(const std::filesystem::path& path, size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  std::mt19937 random(86);
  std::string line;
  size_t written = 0;
  auto record = [&](uint8_t type, uint16_t address, const uint8_t* data, uint8_t n) {
    line = ":";
    unsigned sum = n + (address >> 8) + (address & 0xFF) + type;
    PutHex(line, n);
    PutHex(line, uint8_t(address >> 8));
    PutHex(line, uint8_t(address));
    PutHex(line, type);
    for (uint8_t i = 0; i < n; ++i) {
      PutHex(line, data[i]);
      sum += data[i];
    }
    PutHex(line, uint8_t(-sum));
    line += "\r\n";
    out << line;
    written += line.size();
  };
  uint8_t data[16];
  for (uint32_t address = 0; written < bytes; address += 16) {
    if ((address & 0xFFFF) == 0) {
      const uint16_t segment = uint16_t(address >> 4);
      const uint8_t s[2] = {uint8_t(segment >> 8), uint8_t(segment)};
      record(0x02, 0, s, 2);
    }
    for (uint8_t& b : data) b = uint8_t(random());
    record(0x00, uint16_t(address), data, 16);
  }
  out << ":00000001FF\r\n";
}

// A whole program on the folder, started, with a target chosen.
struct LoadRig {
  BenchFolder Folder;
  std::unique_ptr<DosPosix> Drive;
  std::unique_ptr<testing::FileProgram> Program;

  bool Start() {
    if (Folder.Path.empty()) return false;
    Drive = std::make_unique<DosPosix>(Folder.Path.string());
    if (!Drive->IsReady()) return false;
    Program = std::make_unique<testing::FileProgram>(*Drive);
    return Program->Start();
  }
  ~LoadRig() {
    if (Program && Program->App) Program->Store().CloseSwapFile();
  }

  // One File / Load of `name` in `format`; false when any box was shown.
  bool Load(const std::string& name, uint8_t format) {
    ScriptedKeyboard& keys = Program->Keyboard;
    if (Program->Run().BufferLoaded) keys.Type("N");
    Program->AnswerName(name, format);
    Program->AnswerOffset();
    const unsigned before = keys.KeysRead;
    const size_t expected = keys.Pending();
    Program->App->FileLoader.LoadFile();
    return keys.KeysRead - before == expected && keys.Pending() == 0 && keys.ReadsPastEnd == 0 &&
           Program->Run().BufferLoaded;
  }
};

void LoadBenchmark(benchmark::State& state, const char* hostName, uint8_t format, size_t bytes,
                   void (*write)(const std::filesystem::path&, size_t)) {
  LoadRig rig;
  if (!rig.Start()) {
    state.SkipWithError("the program did not start");
    return;
  }
  const std::filesystem::path path = rig.Folder.Path / hostName;
  write(path, bytes);
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  std::string dosName = std::string("C:\\") + hostName;
  for (char& c : dosName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  // A first load of a one-record file takes whatever a load allocates once; what the
  // big file adds to it is the growth measured.
  const std::filesystem::path tiny = rig.Folder.Path / "tiny.hex";
  write(tiny, 1);
  if (!rig.Load("C:\\TINY.HEX", format)) {
    state.SkipWithError("the warm-up load failed");
    return;
  }
  long rssBefore = ResidentKiB();
  long growth = 0;
  for (auto _ : state) {
    if (!rig.Load(dosName, format)) {
      state.SkipWithError("the load showed a box or asked for more keys");
      return;
    }
    growth = std::max(growth, ResidentKiB() - rssBefore);
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["input_MB"] = double(size) / 1e6;
  state.counters["buffer_end"] = rig.Program->Current().End;
  state.counters["rss_growth_KiB"] = double(growth);
}

void BM_LoadS3_16MB(benchmark::State& state) {
  LoadBenchmark(state, "big.s37", FormatMotorolaS3, 16 * 1000 * 1000, WriteS3);
}
void BM_LoadMcs86_1MB(benchmark::State& state) {
  LoadBenchmark(state, "small.hex", FormatMcs86, 1000 * 1000, WriteMcs86);
}
BENCHMARK(BM_LoadS3_16MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadMcs86_1MB)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The record decoder alone: every line of a 1 MB file, held in memory as the text
// buffer holds it, through one HexDecoder, without the reader, the store or the
// messages around it.
void DecodeBenchmark(benchmark::State& state, uint8_t format,
                     void (*write)(const std::filesystem::path&, size_t)) {
  BenchFolder folder;
  if (folder.Path.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path path = folder.Path / "decode.hex";
  write(path, 1000 * 1000);
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    at = end + 1;
  }
  uint8_t record[RecordBufferSize];
  uint64_t stored = 0;
  for (auto _ : state) {
    HexDecoder decoder(format, DefaultMemAvail);
    for (std::string_view line : lines) {
      const HexRecord r = decoder.Decode(line, record);
      stored += r.Count;
      benchmark::DoNotOptimize(record);
    }
    if (decoder.BadCheckCount != 0) {
      state.SkipWithError("a record failed its check");
      return;
    }
  }
  state.counters["time_per_line"] =
      benchmark::Counter(double(state.iterations() * lines.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["data_bytes"] = double(stored / std::max<uint64_t>(state.iterations(), 1));
}

void BM_DecodeS3(benchmark::State& state) { DecodeBenchmark(state, FormatMotorolaS3, WriteS3); }
void BM_DecodeMcs86(benchmark::State& state) { DecodeBenchmark(state, FormatMcs86, WriteMcs86); }
// Several runs, the fastest beside the median: other work on the machine only ever adds.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
BENCHMARK(BM_DecodeS3)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_DecodeMcs86)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ComputeStatistics("min", Fastest);

}  // namespace
}  // namespace viradav

BENCHMARK_MAIN();
