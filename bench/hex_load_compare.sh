#!/usr/bin/env bash
# Compares File / Load with srec_cat (Debian package srecord) on the same input files:
# runs bench_hex_load with its input files kept in a temporary folder, then times
# srec_cat turning each of them into a binary file (best of three runs), and prints
# both throughputs in MB/s of input and their ratio.
#
# Usage: bench/hex_load_compare.sh <build-dir>     (bench_hex_load must be built there)
set -euo pipefail
build=${1:?usage: $0 <build-dir>}
bench="$build/bench_hex_load"
[ -x "$bench" ] || { echo "no $bench: build the target bench_hex_load" >&2; exit 2; }
command -v srec_cat >/dev/null || { echo "srec_cat missing: apt-get install srecord" >&2; exit 2; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
VIRADAV_HEX_BENCH_DIR="$dir" "$bench" --benchmark_format=json --benchmark_out="$dir/result.json" \
  --benchmark_out_format=json >/dev/null

best_seconds() {  # best wall time of three runs of the command
  local best=""
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    local ns=$((t1 - t0))
    if [ -z "$best" ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
  done
  echo "$best"
}

report() {  # benchmark name, input file, srec_cat format option
  local name=$1 file=$2 option=$3
  local size ns ours theirs
  size=$(stat -c %s "$dir/$file")
  ns=$(best_seconds srec_cat "$dir/$file" "$option" -o "$dir/out.bin" -binary)
  theirs=$(awk -v s="$size" -v n="$ns" 'BEGIN { printf "%.1f", s / (n / 1e9) / 1e6 }')
  ours=$(python3 -c "
import json, sys
rate = 'nan'  # a benchmark that stopped with an error has no rate
for b in json.load(open('$dir/result.json'))['benchmarks']:
    if b['name'].startswith('$name') and 'bytes_per_second' in b:
        rate = '%.1f' % (b['bytes_per_second'] / 1e6)
        break
print(rate)")
  awk -v n="$name" -v o="$ours" -v t="$theirs" -v s="$size" 'BEGIN {
    printf "%-18s input %6.1f MB   viradav %7.1f MB/s   srec_cat %7.1f MB/s   ratio %.1fx\n",
           n, s / 1e6, o, t, o / t }'
}

report BM_LoadS3_16MB big.s37 -motorola
report BM_LoadMcs86_1MB small.hex -intel
