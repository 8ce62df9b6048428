// Throughput of the paged buffer store on the host file system: every one of the 16 MB
// of buffer addresses written and read back through the byte interface, byte by byte
// (and written in 16-byte runs, as the HEX loader does), beside a plain sequential write and read
// of a 16 MB file in 16 KB blocks. Resident memory is reported before and after each run: the store
// holds two pages whatever the buffer size, so it must not grow with the data.
#include "buffer/buffer_store.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/run_values.h"
#include "core/scripted_operator.h"
#include "platform/files/dos_posix.h"
#include "support/resident_memory.h"
#include "support/temp_folder.h"

namespace viradav {
namespace {

constexpr int64_t AllAddresses = int64_t{MaxBufferAddress} + 1;

using testing::ResidentKiB;
using testing::TempFolder;

// The store on the host folder; the operator takes any error report it makes.
struct StoreRig {
  TempFolder Folder;
  RunValues Run;
  DosPosix Drive{Folder.Path.string()};
  ScriptedOperator Person{Run};
  BufferStore Store{Drive, Person, Run};

  bool Start() {
    Run.MemoryKind = 1;
    Run.DeviceIndex = 3;
    return Drive.IsReady() && Store.ResetBuffer() && Store.OpenSwapFile();
  }
  ~StoreRig() { Store.CloseSwapFile(); }
};

// Every address one byte at a time.
bool WriteAll(BufferStore& store) {
  for (int64_t a = 0; a < AllAddresses; ++a) {
    if (!store.WriteByte(static_cast<int32_t>(a), static_cast<uint8_t>(a * 31))) return false;
  }
  return store.Flush();
}

// Every address one byte at a time, checking what comes back.
bool ReadAll(BufferStore& store) {
  for (int64_t a = 0; a < AllAddresses; ++a) {
    uint8_t value = 0;
    if (!store.ReadByte(static_cast<int32_t>(a), value)) return false;
    if (value != static_cast<uint8_t>(a * 31)) return false;
  }
  return true;
}

void ReportMemory(benchmark::State& state, long before) {
  const long after = ResidentKiB();
  state.counters["rss_before_KiB"] = static_cast<double>(before);
  state.counters["rss_after_KiB"] = static_cast<double>(after);
  state.counters["rss_growth_KiB"] = static_cast<double>(after - before);
}

void BM_StoreWriteThenReadAll(benchmark::State& state) {
  StoreRig rig;
  if (!rig.Start()) return state.SkipWithError("no swap file");
  const long before = ResidentKiB();
  for (auto _ : state) {
    if (!WriteAll(rig.Store)) return state.SkipWithError("write failed");
    if (!ReadAll(rig.Store)) return state.SkipWithError("read back differs");
  }
  state.SetBytesProcessed(state.iterations() * AllAddresses * 2);
  ReportMemory(state, before);
}

void BM_StoreWriteAll(benchmark::State& state) {
  StoreRig rig;
  if (!rig.Start()) return state.SkipWithError("no swap file");
  const long before = ResidentKiB();
  for (auto _ : state) {
    if (!WriteAll(rig.Store)) return state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * AllAddresses);
  ReportMemory(state, before);
}

void BM_StoreReadAll(benchmark::State& state) {
  StoreRig rig;
  if (!rig.Start() || !WriteAll(rig.Store)) return state.SkipWithError("no buffer");
  const long before = ResidentKiB();
  for (auto _ : state) {
    if (!ReadAll(rig.Store)) return state.SkipWithError("read back differs");
  }
  state.SetBytesProcessed(state.iterations() * AllAddresses);
  ReportMemory(state, before);
}

// The HEX loader's road: 16-byte records through Write.
void BM_StoreRecordsAll(benchmark::State& state) {
  StoreRig rig;
  if (!rig.Start()) return state.SkipWithError("no swap file");
  std::array<uint8_t, 16> record{};
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(i);
  const long before = ResidentKiB();
  for (auto _ : state) {
    for (int64_t a = 0; a < AllAddresses; a += 16) {
      if (!rig.Store.Write(static_cast<int32_t>(a), record)) {
        return state.SkipWithError("store failed");
      }
    }
    if (!rig.Store.Flush()) return state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * AllAddresses);
  ReportMemory(state, before);
}

// For comparison: the same 16 MB as one file, written and read in 16 KB blocks.
void BM_PlainFileWriteThenRead(benchmark::State& state) {
  TempFolder folder;
  const std::filesystem::path file = folder.Path / "plain.bin";
  std::vector<char> block(SwapPageSize);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31);
  const long before = ResidentKiB();
  for (auto _ : state) {
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      for (int64_t done = 0; done < AllAddresses; done += SwapPageSize) {
        out.write(block.data(), SwapPageSize);
      }
      if (!out) return state.SkipWithError("write failed");
    }
    std::ifstream in(file, std::ios::binary);
    int64_t sum = 0;
    for (int64_t done = 0; done < AllAddresses; done += SwapPageSize) {
      in.read(block.data(), SwapPageSize);
      sum += block[static_cast<size_t>(done / SwapPageSize) % SwapPageSize];
    }
    if (!in) return state.SkipWithError("read failed");
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * AllAddresses * 2);
  ReportMemory(state, before);
}

BENCHMARK(BM_StoreWriteThenReadAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreWriteAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreReadAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreRecordsAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainFileWriteThenRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace viradav

BENCHMARK_MAIN();
