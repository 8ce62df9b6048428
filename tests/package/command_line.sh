#!/bin/bash
# The command line of the built programs: --help and --version answer on standard output
# with exit code 0, without a terminal and without touching the folder; anything else is
# refused with one line on standard error and exit code 2, and the program does not start
# (no swap file, no terminal needed). Usage: command_line.sh <builddir>
set -u
BUILD=$(cd "${1:?usage: command_line.sh <builddir>}" && pwd)
for program in viradav viradav-hw; do
  [ -x "$BUILD/$program" ] || { echo "FAIL: $BUILD/$program is not built"; exit 1; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
fail() { echo "FAIL: $*"; exit 1; }

# run <program> <args...>: fills rc, out, err; stdin is no terminal.
run() {
  "$BUILD/$1" "${@:2}" </dev/null >"$WORK/out" 2>"$WORK/err"
  rc=$?
  out=$(cat "$WORK/out")
  err=$(cat "$WORK/err")
}

run viradav --help
[ "$rc" = 0 ] || fail "viradav --help: exit code $rc"
[ -z "$err" ] || fail "viradav --help wrote to standard error: $err"
grep -qF "usage: viradav [--help | --version]" <<<"$out" || fail "viradav --help: no usage line"
grep -qF "VIRADAV.CFG" <<<"$out" || fail "viradav --help does not name the settings file"

run viradav --version
[ "$rc" = 0 ] || fail "viradav --version: exit code $rc"
grep -qE "^viradav [0-9]+\.[0-9]+\.[0-9]+, " <<<"$out" || fail "viradav --version: $out"
version=${out#viradav }
version=${version%%,*}

run viradav-hw --version
[ "$rc" = 0 ] || fail "viradav-hw --version: exit code $rc"
[ "$out" = "viradav-hw $version, the hardware tool of viradav" ] || fail "viradav-hw --version: $out"
grep -qF -- "--version" <<<"$("$BUILD/viradav-hw" --help)" || fail "viradav-hw --help lacks --version"

for bad in -x file.hex "--help extra"; do
  # shellcheck disable=SC2086  # "--help extra" is two arguments
  run viradav $bad
  [ "$rc" = 2 ] || fail "viradav $bad: exit code $rc, not 2"
  [ -z "$out" ] || fail "viradav $bad wrote to standard output: $out"
  [ "$(wc -l <"$WORK/err")" = 1 ] || fail "viradav $bad: not one line: $err"
  grep -qF "viradav --help" <<<"$err" || fail "viradav $bad: no hint: $err"
done

# Nothing of the program ran: the folder holds only what this script wrote.
leftover=$(ls -A "$WORK" | grep -vxE 'out|err')
[ -z "$leftover" ] || fail "files left in the folder: $leftover"
echo "ok"
