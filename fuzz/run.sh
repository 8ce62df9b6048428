#!/usr/bin/env bash
# Builds the HEX/binary loader fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) straight from the sources, not through CMake, and runs it
# for a bounded time. Exits non-zero when the fuzzer finds a crash, a leak, undefined
# behaviour or a broken promise of the decoders (the reproducer is left in the output
# folder as crash-*, leak-* or timeout-*).
#
# Usage: fuzz/run.sh [seconds]      (default 60)
# Environment: FUZZ_OUT   output folder (default build-fuzz in the source tree)
#              FUZZ_JOBS  parallel fuzzing jobs (default 1)
#              CXX        clang++ to use (default clang++; Debian package clang)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
out=${FUZZ_OUT:-$PWD/build-fuzz}
jobs=${FUZZ_JOBS:-1}
cxx=${CXX:-clang++}
command -v "$cxx" >/dev/null || { echo "run.sh: $cxx not found (apt-get install clang)" >&2; exit 2; }

mkdir -p "$out/corpus" "$out/artifacts"
"$cxx" -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc fuzz/hex_fuzz.cpp src/files/hex_records.cpp \
  src/platform/dos.cpp src/platform/dos_memory.cpp src/platform/dos_names.cpp \
  -o "$out/hex_fuzz"

# Seeds: one small file per format (first byte the format, then three offset bytes).
seed() { printf '%b' "$2" > "$out/corpus/seed-$1"; }
seed intel    '\x02\x00\x00\x00:0100000041BE\r\n:00000001FF\r\n'
seed mcs86    '\x03\x00\x10\x00:020000021000EC\n:0100000041BE\n:00000001FF\n'
seed s1       '\x04\x00\x00\x00S00600004844521B\nS104000041BA\nS9030000FC\n'
seed exormax  '\x05\xFF\x00\x00S2050123454150\nS804000000FB\n'
seed s3       '\x06\x00\x00\x00S30600FF000041B9\nS306800000004138\nS70500000000FA\n'
seed tek      '\x07\x00\x00\x00/000001014105\n/1234020CAABB2A\n/00000000\n'
seed binary   '\x01\xFF\xFF\x80abcdefghijklmnopqrstuvwxyz0123456789'
seed merge    '\x41\x00\x01\x00\x00\x01\x02\x03'

# With several jobs libFuzzer writes one fuzz-N.log per job into the current folder.
parallel=()
if [ "$jobs" -gt 1 ]; then parallel=(-jobs="$jobs" -workers="$jobs"); cd "$out"; fi
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$out/hex_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  "${parallel[@]}" -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/" "$out/corpus"
