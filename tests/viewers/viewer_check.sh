#!/bin/bash
# The simulated card's waveform recordings open in the viewers people use: GTKWave's
# converter vcd2fst, and sigrok's VCD input (what PulseView reads with). The recordings
# of the waveform tests (2764, gang adapter, 8751, violations marked) must load without
# a word on stderr. Skips (exit 77) when the viewer is not installed.
# Usage: viewer_check.sh <builddir> gtkwave|sigrok
set -u
BUILD=$(cd "${1:?usage: viewer_check.sh <builddir> gtkwave|sigrok}" && pwd)
VIEWER=${2:?which viewer}
case $VIEWER in
  gtkwave) TOOL=vcd2fst ;;
  sigrok) TOOL=sigrok-cli ;;
  *) echo "FAIL: unknown viewer $VIEWER"; exit 1 ;;
esac
command -v "$TOOL" >/dev/null || { echo "SKIP: $TOOL is not installed"; exit 77; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

VIRADAV_WAVE_OUT=$WORK "$BUILD/programmer_tests" --gtest_filter='SimWave.*' >"$WORK/gtest.log" 2>&1 && \
  VIRADAV_WAVE_OUT=$WORK "$BUILD/sim_tests" --gtest_filter='SimViolations.EachIsMarkedInTheWaveform' >>"$WORK/gtest.log" 2>&1 \
  || fail "the waveform tests failed: $(tail -20 "$WORK/gtest.log")"
files=("$WORK"/*.vcd)
[ ${#files[@]} -ge 4 ] && [ -e "${files[0]}" ] || fail "the waveform tests wrote no recordings"

for f in "${files[@]}"; do
  name=$(basename "$f")
  if [ "$VIEWER" = gtkwave ]; then
    vcd2fst "$f" "$WORK/out.fst" >"$WORK/out" 2>"$WORK/err" || fail "vcd2fst refused $name: $(cat "$WORK/err")"
    [ -s "$WORK/err" ] && fail "vcd2fst warned about $name: $(head -5 "$WORK/err")"
    [ -s "$WORK/out.fst" ] || fail "vcd2fst wrote nothing for $name"
  else
    sigrok-cli -I vcd -i "$f" --show >"$WORK/out" 2>"$WORK/err" || fail "sigrok-cli refused $name: $(cat "$WORK/err")"
    [ -s "$WORK/err" ] && fail "sigrok-cli warned about $name: $(head -5 "$WORK/err")"
    grep -q "Logic sample count: [1-9]" "$WORK/out" || fail "sigrok-cli found no samples in $name: $(cat "$WORK/out")"
    case $name in
      8751.vcd) want="ALE/PROG" ;;
      *) want="/PGM" ;;
    esac
    grep -qF -- "- $want: logic" "$WORK/out" || fail "sigrok-cli shows no $want in $name: $(cat "$WORK/out")"
  fi
  echo "ok: $name"
done
