#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) straight from the sources, not through CMake, and runs each
# for a bounded time. Exits non-zero when a fuzzer finds a crash, a leak, undefined
# behaviour or a broken promise of the code under test (the reproducer is left in the
# target's output folder as crash-*, leak-* or timeout-*).
#
# Targets, one per decoder of outside input:
#   hex       the HEX record decoders and the binary reader's block walk (loaded files)
#   settings  the settings file VIRADAV.CFG, through a whole program started with it
#   hardware  the hardware description VIRADAV.HW: parse, write back, parse again
#   keys      the terminal key decoder: any bytes at any arrival times
#
# Usage: fuzz/run.sh [seconds] [target...]   (seconds per target, default 60; all targets)
# Environment: FUZZ_OUT   output folder (default build-fuzz in the source tree)
#              FUZZ_JOBS  parallel fuzzing jobs per target (default 1)
#              CXX        clang++ to use (default clang++; Debian package clang)
# Seeds: fuzz/seeds/<target>/, a few valid inputs each and the findings fixed so far.
# A reproducer runs alone as: build-fuzz/<target>_fuzz build-fuzz/<target>/artifacts/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(hex settings hardware keys)
out=${FUZZ_OUT:-$PWD/build-fuzz}
jobs=${FUZZ_JOBS:-1}
cxx=${CXX:-clang++}
command -v "$cxx" >/dev/null || { echo "run.sh: $cxx not found (apt-get install clang)" >&2; exit 2; }

flags=(-std=c++20 -O1 -gline-tables-only -fno-omit-frame-pointer
       -fsanitize=address,undefined -fno-sanitize-recover=undefined -Isrc)

# The program's own modules, without those that reach the host (the terminal, host files
# and clocks, signals): no target may touch the machine it runs on.
rm -rf "$out/obj"  # a module removed since must not linger in the archive
mkdir -p "$out/obj"
sources=()
while IFS= read -r f; do
  case $f in
    src/app/main.cpp|src/tools/*|src/platform/terminal/terminal*|src/platform/terminal/terminfo.cpp| \
    src/platform/host/*|src/platform/files/dos_posix.cpp|src/platform/files/hardware_host.cpp) ;;
    *) sources+=("$f") ;;
  esac
done < <(find src -name '*.cpp' | sort)
export FUZZ_CXX="$cxx" FUZZ_OBJ="$out/obj" FUZZ_FLAGS="${flags[*]}"
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} bash -c \
  '$FUZZ_CXX $FUZZ_FLAGS -fsanitize=fuzzer-no-link -c "$1" -o "$FUZZ_OBJ/$(echo "$1" | tr / _).o"' _ {}
rm -f "$out/obj/viradav.a"
ar rcs "$out/obj/viradav.a" "$out"/obj/*.o

for target in "${targets[@]}"; do
  [ -f "fuzz/${target}_fuzz.cpp" ] || { echo "run.sh: no target $target" >&2; exit 2; }
  "$cxx" "${flags[@]}" -fsanitize=fuzzer "fuzz/${target}_fuzz.cpp" "$out/obj/viradav.a" \
    -o "$out/${target}_fuzz"
done

status=0
for target in "${targets[@]}"; do
  mkdir -p "$out/$target/corpus" "$out/$target/artifacts"
  # The seeds start the fuzzer inside the grammar; the normal suite replays them too.
  cp fuzz/seeds/"$target"/* "$out/$target/corpus/"
  parallel=()
  # With several jobs libFuzzer writes one fuzz-N.log per job into the current folder.
  if [ "$jobs" -gt 1 ]; then parallel=(-jobs="$jobs" -workers="$jobs"); fi
  case $target in
    settings) max_len=300 ;;
    keys) max_len=2048 ;;
    *) max_len=8192 ;;
  esac
  echo "=== $target: $seconds s"
  (cd "$out/$target" &&
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$out/${target}_fuzz" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
      "${parallel[@]}" -print_final_stats=1 \
      -artifact_prefix="$out/$target/artifacts/" "$out/$target/corpus") || status=1
done
exit $status
