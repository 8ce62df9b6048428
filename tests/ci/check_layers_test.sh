#!/usr/bin/env bash
# .ci/check-layers on small source trees of its own: one file with one include per case,
# the verdict and the reason it gives, the allowances, --strict and --prune.
# Usage: check_layers_test.sh <source dir>
set -u
SOURCE=$(cd "${1:?usage: check_layers_test.sh <source dir>}" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0

# tree <file> <include> [allowance line]: a fresh tree holding only that file.
tree() {
  rm -rf "$WORK/t" && mkdir -p "$WORK/t/.ci" "$WORK/t/src/$(dirname "$1")"
  cp "$SOURCE/.ci/check-layers" "$WORK/t/.ci/"
  case "$2" in
    \<*) printf '#pragma once\n#include %s\n' "$2" >"$WORK/t/src/$1" ;;
    *) printf '#pragma once\n#include "%s"\n' "$2" >"$WORK/t/src/$1" ;;
  esac
  printf '# allowances\n%s\n' "${3:-}" >"$WORK/t/.ci/layers-allow"
}

# check <expected: pass|fail> <text the output must hold, or ""> <file> <include> [flag] [allowance]
check() {
  local want=$1 text=$2 file=$3 inc=$4 flag=${5:-} allow=${6:-}
  tree "$file" "$inc" "$allow"
  local out rc
  out=$(bash "$WORK/t/.ci/check-layers" $flag 2>&1)
  rc=$?
  local got=pass
  [ $rc -eq 0 ] || got=fail
  if [ "$got" != "$want" ] || { [ -n "$text" ] && [[ $out != *"$text"* ]]; }; then
    echo "FAIL: $file including \"$inc\" $flag: expected $want${text:+ with '$text'}, got $got:"
    echo "$out" | sed 's/^/  | /'
    failures=$((failures + 1))
  fi
}

# Each layer with what it may and may not reach.
check pass "" programmer/a.cpp core/run_values.h
check pass "" programmer/a.cpp platform/interfaces/ports.h
check pass "" files/a.cpp buffer/buffer_store.h
check fail "engine may not include tui" programmer/a.cpp tui/menus.h
check fail "engine may not include tui" buffer/a.cpp programmer/screen/device_list.h
check fail "engine may not include app" files/a.cpp app/settings.h
check pass "" programmer/screen/a.cpp tui/menus.h  # a screen/ folder is the full-screen face
check pass "" tui/a.cpp buffer/buffer_store.h
check fail "tui may not include app" tui/a.cpp app/application.h
check fail "cli may not include tui" cli/a.cpp tui/menus.h
check pass "" cli/a.cpp programmer/device_ops.h
check fail "core may not include engine" core/a.h buffer/buffer_store.h
check fail "platform may not include core" platform/a.h core/run_values.h
check fail "sim may not include engine" sim/a.cpp programmer/module_port.h
check pass "" sim/a.cpp platform/interfaces/ports.h
check fail "app may not include sim" app/application.h sim/sim_card.h
check pass "" app/application.h cli/cli_main.h
# The wiring chooses the card.
check pass "" app/main.cpp sim/sim_card.h
check pass "" tools/viradav-hw.cpp sim/hardware.h
check fail "the wiring is included by nobody" app/application.cpp tools/x.h
# files/ and programmer/ stay apart, their screen/ folders too.
check fail "do not include each other" files/a.cpp programmer/catalogue.h
check fail "do not include each other" programmer/screen/a.cpp files/screen/file_list.h
# Angle brackets are no way round the rule; the system's headers stay out of it.
check fail "engine may not include tui" programmer/a.cpp "<tui/menus.h>"
check pass "" programmer/a.cpp "<vector>"
# Paths the rule does not know.
check fail "not a path from src/" buffer/a.cpp buffer_store.h
check fail "outside the layers" extra/a.cpp core/run_values.h
# Allowances: a listed violation passes; a listed line that no longer occurs is reported,
# fails only with --strict, and --prune takes it out.
check pass "1 known violation" programmer/a.cpp tui/menus.h "" "src/programmer/a.cpp tui/menus.h"
check fail "engine may not include tui" programmer/a.cpp tui/menus.h "" "src/programmer/b.cpp tui/menus.h"
check pass "no longer occurs" programmer/a.cpp core/run_values.h "" "src/programmer/a.cpp tui/menus.h"
check fail "no longer occurs" programmer/a.cpp core/run_values.h --strict "src/programmer/a.cpp tui/menus.h"
check pass "taken out" programmer/a.cpp core/run_values.h --prune "src/programmer/a.cpp tui/menus.h"
if grep -q "tui/menus.h" "$WORK/t/.ci/layers-allow" || ! grep -q "^# allowances" "$WORK/t/.ci/layers-allow"; then
  echo "FAIL: --prune left the stale line or dropped the comments:"
  sed 's/^/  | /' "$WORK/t/.ci/layers-allow"
  failures=$((failures + 1))
fi

[ $failures -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "ok"
