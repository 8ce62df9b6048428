// Throughput of Data / Fill, Move and Compare over the whole 16 MB buffer, through the
// buffer store's pages on the host file system (the swap file in a temporary folder),
// beside cmp(1) comparing two 16 MB files in that same folder. All in MB/s of buffer
// bytes handled (16 MiB per run; a compare of 16 MB against itself, like cmp of two
// 16 MB files, reads 32 MB). The files are in the page cache after the first run,
// so this measures the program's own work and the system calls, not the disk.
//
// Goal: Compare within 2x of cmp, and each command within 1.1x of the page-I/O floor
// measured beside it (the ...BesideFloor benchmarks). Run: build-<dir>/bench_data_ops
#include "buffer/data_ops.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "buffer/buffer_store.h"
#include "buffer/screen/range_dialog.h"
#include "platform/files/dos_posix.h"
#include "support/buffer_bytes.h"
#include "support/screen_stack.h"
#include "support/temp_folder.h"
#include "tui/main_screen.h"
#include "tui/messages.h"
#include "tui/screen_operator.h"

namespace viradav {
namespace {

constexpr int64_t AllAddresses = int64_t{MaxBufferAddress} + 1;

using testing::TempFolder;

// The data commands with the program's headless screen stack around them (their
// messages need one) and the swap file on the host drive, holding 16 MB.
struct DataRig : testing::ScreenStack<> {
  TempFolder Folder;
  DosPosix Drive{Folder.Path.string()};
  Messages Msg{Win, In, Drive, Run};
  MainScreen Face{Vid, Win, MenuEngine, In, Msg};
  RangeDialogs Ranges{Win, In, MenuEngine, Msg, Face, Run};
  ScreenOperator Person{Msg, Ranges, Face, Vid, In, Keys, Run};
  BufferStore Store{Drive, Person, Run};
  DataOps Ops{Store, Person, Run};

  bool Start() {
    StartScreen(true);
    Run.MemoryKind = 1;
    Run.DeviceIndex = 3;
    if (!Drive.IsReady() || !Store.ResetBuffer() || !Store.OpenSwapFile()) return false;
    // Every page a different pattern, written through the store's byte interface.
    BufferDescriptor& b = Store.CurrentBuffer;
    if (!testing::WritePattern(Store, 0, MaxBufferAddress, [](int32_t a) {
          return static_cast<uint8_t>(a * 31 + (a >> 14));
        })) {
      return false;
    }
    b.Start = 0;
    b.End = MaxBufferAddress;
    Run.BufferLoaded = true;
    return true;
  }
  ~DataRig() { Store.CloseSwapFile(); }
};

void Throughput(benchmark::State& state, int64_t bytesPerRun) {
  state.SetBytesProcessed(state.iterations() * bytesPerRun);
}

void BM_Fill16MB(benchmark::State& state) {
  DataRig rig;
  if (!rig.Start()) return state.SkipWithError("no swap file");
  uint8_t value = 0;
  for (auto _ : state) {
    if (!rig.Ops.FillBytes(0, MaxBufferAddress, value++)) return state.SkipWithError("fill failed");
  }
  Throughput(state, AllAddresses);
}

// 16 MB less one byte shifted up by one and back: the two walks, the source of every
// page read across a page boundary.
void BM_MoveByOneByte16MB(benchmark::State& state) {
  DataRig rig;
  if (!rig.Start()) return state.SkipWithError("no swap file");
  bool up = true;
  for (auto _ : state) {
    const bool done = up ? rig.Ops.MoveBytes(0, MaxBufferAddress - 1, 1)
                         : rig.Ops.MoveBytes(1, MaxBufferAddress, 0);
    if (!done) return state.SkipWithError("move failed");
    up = !up;
  }
  Throughput(state, AllAddresses - 1);
}

// The lower 8 MB onto the upper 8 MB and back, page-aligned.
void BM_MoveHalves16MB(benchmark::State& state) {
  DataRig rig;
  if (!rig.Start()) return state.SkipWithError("no swap file");
  constexpr int32_t Half = 0x800000;
  bool up = true;
  for (auto _ : state) {
    const bool done =
        up ? rig.Ops.MoveBytes(0, Half - 1, Half) : rig.Ops.MoveBytes(Half, MaxBufferAddress, 0);
    if (!done) return state.SkipWithError("move failed");
    up = !up;
  }
  Throughput(state, Half);
}

// The whole 16 MB against itself: every page read twice, once on each side, and no
// byte differs, so all of it is compared.
void BM_Compare16MB(benchmark::State& state) {
  DataRig rig;
  if (!rig.Start()) return state.SkipWithError("no swap file");
  for (auto _ : state) {
    uint32_t differing = 0;
    if (!rig.Ops.CompareBytes(0, MaxBufferAddress, 0, differing) || differing != 0) {
      return state.SkipWithError("compare failed");
    }
  }
  Throughput(state, AllAddresses);
}

// cmp(1) on two equal 16 MB files in a folder on the same file system, started as a
// subprocess each run (its start costs about a millisecond).
void BM_Cmp16MBFiles(benchmark::State& state) {
  TempFolder folder;
  const std::string a = (folder.Path / "a.bin").string();
  const std::string b = (folder.Path / "b.bin").string();
  {
    std::vector<char> data(static_cast<size_t>(AllAddresses));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + (i >> 14));
    std::ofstream(a, std::ios::binary)
        .write(data.data(), static_cast<std::streamsize>(data.size()));
    std::ofstream(b, std::ios::binary)
        .write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      execlp("cmp", "cmp", "-s", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      return state.SkipWithError("cmp failed or not found");
    }
  }
  Throughput(state, AllAddresses);
}

BENCHMARK(BM_Fill16MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MoveByOneByte16MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MoveHalves16MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Compare16MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cmp16MBFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- beside the floor of the paged design -------------------------------------------
// Each command alternates with the least page I/O a paged design needs for the same
// work, on the same swap file: Fill one page write per page, Compare two page reads per
// page (both sides), Move one read of each source page and one write of each target
// page, each with its memset / memcmp / memcpy. Both are timed in turn, run by run;
// the counters give each's median and the ratio of the medians (goal: at most 1.1).
class PageFloor {
 public:
  explicit PageFloor(const std::string& hostPath)
      : Fd_(::open(hostPath.c_str(), O_RDWR | O_CLOEXEC)) {}
  ~PageFloor() {
    if (Fd_ >= 0) ::close(Fd_);
  }
  bool Ok() const { return Fd_ >= 0; }
  bool Fill(uint8_t value) {
    bool ok = true;
    for (int p = 0; p < MaxSwapPages; ++p) {
      std::memset(A_.data(), value, A_.size());
      ok &= Write(p, A_.data());
    }
    return ok;
  }
  bool Compare() {
    bool ok = true;
    for (int p = 0; p < MaxSwapPages; ++p) {
      ok &= Read(p, A_.data()) && Read(p, B_.data());
      ok &= std::memcmp(A_.data(), B_.data(), A_.size()) == 0;
    }
    return ok;
  }
  // Pages [from, from + count) onto [to, to + count), shifted by `shift` bytes (0 or 1).
  bool Move(int from, int to, int count, size_t shift) {
    uint8_t* a = A_.data();
    uint8_t* b = B_.data();
    bool ok = Read(from, a);
    for (int i = 0; i < count; ++i) {
      if (shift > 0 && i + 1 < count) ok &= Read(from + i + 1, b);
      std::memcpy(C_.data() + shift, a, SwapPageSize - shift);
      if (shift > 0) std::memcpy(C_.data(), b, shift);
      ok &= Write(to + i, C_.data());
      std::swap(a, b);
      if (shift == 0 && i + 1 < count) ok &= Read(from + i + 1, a);
    }
    return ok;
  }

 private:
  bool Read(int page, uint8_t* into) {
    return ::pread(Fd_, into, SwapPageSize, off_t{page} * SwapPageSize) == SwapPageSize;
  }
  bool Write(int page, const uint8_t* from) {
    return ::pwrite(Fd_, from, SwapPageSize, off_t{page} * SwapPageSize) == SwapPageSize;
  }
  int Fd_;
  std::array<uint8_t, SwapPageSize> A_{}, B_{}, C_{};
};

template <typename Op, typename Floor>
void SideBySide(benchmark::State& state, DataRig& rig, Op op, Floor floor) {
  PageFloor page(rig.Drive.HostPathOf(rig.Store.SwapFileName()));
  if (!page.Ok()) return state.SkipWithError("swap file not opened beside the store");
  std::vector<double> ours, floors;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (!op()) return state.SkipWithError("the command failed");
    auto t1 = std::chrono::steady_clock::now();
    if (!floor(page)) return state.SkipWithError("the floor's page I/O failed");
    auto t2 = std::chrono::steady_clock::now();
    ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    floors.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  std::sort(ours.begin(), ours.end());
  std::sort(floors.begin(), floors.end());
  const double o = ours[ours.size() / 2], f = floors[floors.size() / 2];
  state.counters["ms_med"] = o;
  state.counters["floor_ms_med"] = f;
  state.counters["ms_min"] = ours.front();
  state.counters["floor_ms_min"] = floors.front();
  state.counters["ratio_med"] = o / f;
  state.counters["ratio_min"] = ours.front() / floors.front();
}

void BM_FillBesideFloor(benchmark::State& state) {
  DataRig rig;
  if (!rig.Start()) return state.SkipWithError("no swap file");
  uint8_t value = 0;
  SideBySide(
      state, rig, [&] { return rig.Ops.FillBytes(0, MaxBufferAddress, value++); },
      [&](PageFloor& p) { return p.Fill(value); });
}

void BM_CompareBesideFloor(benchmark::State& state) {
  DataRig rig;
  if (!rig.Start()) return state.SkipWithError("no swap file");
  SideBySide(
      state, rig,
      [&] {
        uint32_t differing = 0;
        return rig.Ops.CompareBytes(0, MaxBufferAddress, 0, differing) && differing == 0;
      },
      [](PageFloor& p) { return p.Compare(); });
}

void BM_MoveHalvesBesideFloor(benchmark::State& state) {
  DataRig rig;
  if (!rig.Start()) return state.SkipWithError("no swap file");
  constexpr int32_t Half = 0x800000;
  SideBySide(
      state, rig, [&] { return rig.Ops.MoveBytes(0, Half - 1, Half); },
      [](PageFloor& p) { return p.Move(0, MaxSwapPages / 2, MaxSwapPages / 2, 0); });
}

void BM_MoveByOneByteBesideFloor(benchmark::State& state) {
  DataRig rig;
  if (!rig.Start()) return state.SkipWithError("no swap file");
  SideBySide(
      state, rig, [&] { return rig.Ops.MoveBytes(1, MaxBufferAddress, 0); },
      [](PageFloor& p) { return p.Move(0, 0, MaxSwapPages, 1); });
}

BENCHMARK(BM_FillBesideFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);
BENCHMARK(BM_CompareBesideFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);
BENCHMARK(BM_MoveHalvesBesideFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);
BENCHMARK(BM_MoveByOneByteBesideFloor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(60);

}  // namespace
}  // namespace viradav

BENCHMARK_MAIN();
