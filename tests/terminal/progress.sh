#!/bin/bash
# The screen while the program works without reading a key, in a real terminal (tmux,
# 80 x 25, a socket of its own). On the real clock a blank test, a read and a verify of
# a 27256 take seconds each: the question box is gone as soon as the pass starts, and
# the progress line on row 16 counts up while it runs. A file load shows
# "    Loading File..." (seen in everything the program writes to the terminal, so that
# a short load cannot slip between two looks at the screen).
# Usage: progress.sh <builddir>. Fails, never skips, when tmux is missing.
set -u
BUILD=$(cd "${1:?usage: progress.sh <builddir>}" && pwd)
PROGRAM=$BUILD/viradav
HW=$BUILD/viradav-hw
[ -x "$PROGRAM" ] || { echo "FAIL: $PROGRAM is not built"; exit 1; }
[ -x "$HW" ] || { echo "FAIL: $HW is not built"; exit 1; }
NAME=progress
source "$(dirname "$0")/tmux_lib.bash"
need_tools tmux

cd "$WORK"
"$HW" insert 27256 chip.bin >/dev/null || fail "viradav-hw insert refused"
"$HW" clock real >/dev/null || fail "viradav-hw clock refused"
# A settings file with the target (EPROM 27256, Vpp 1, mode 1), so no question comes
# between: IoBase 300h, device 5, Vpp 1, kind 1, mode 1, "*.BIN" in its 80-byte field,
# Data Modify allowed.
printf '\x00\x03\x05\x01\x01\x01\x05*.BIN' >VIRADAV.CFG
head -c $((80 - 6)) /dev/zero >>VIRADAV.CFG
printf '\x01' >>VIRADAV.CFG
head -c 1048576 /dev/urandom >data.bin

T -f /dev/null new-session -d -s "$NAME" -x 80 -y 25 -c "$WORK" "'$PROGRAM'; exec sleep 60"
# Everything the program writes to the terminal, from the start.
T pipe-pane -o -t "$NAME" "cat >>'$WORK/output'" || fail "pipe-pane refused"
until_ok 100 screen_has "Load   " || fail "the menu did not come up"
key Escape
until_ok 50 screen_lacks "Load   " || fail "Esc did not close the pull-down"

# The address on row 16 while "<title>  EPROM-Adresse: $" stands there, else nothing.
progress_address() {
  T capture-pane -p -t "$NAME" | sed -n 16p | sed -n "s/^│   $1  EPROM-Adresse: \\\$\\([0-9A-F]\\{6\\}\\) .*/\\1/p"
}
# counting <title> <question>: once the pass has started, the question is gone and two
# looks at row 16 find the address moving up, before the pass ends.
FIRST=
counting() {
  local now
  now=$(progress_address "$1")
  [ -n "$now" ] || return 1
  screen_lacks "$2" || fail "the question box is still there during the pass"
  if [ -z "$FIRST" ]; then
    FIRST=$now
    return 1
  fi
  [ $((16#$now)) -gt $((16#$FIRST)) ]
}
no_progress() { T capture-pane -p -t "$NAME" | sed -n 16p | grep -qv "EPROM-Adresse"; }
# pass <title> <question> <check of the end...>
pass() {
  local title=$1 question=$2
  shift 2
  FIRST=
  until_ok 50 screen_has "$question" || fail "no question: $question"
  key j
  until_ok 600 counting "$title" "$question" || fail "no progress line counting up during $title (first seen: '$FIRST')"
  until_ok 600 "$@" || fail "$title did not end: $*"
}
# range_dialog: EPROM start, end, width, buffer start as proposed.
range_dialog() {
  until_ok 50 screen_has "EPROM-Aktion" || fail "no range dialog"
  key Enter Enter
  until_ok 50 screen_has "Breite" || fail "no width chooser"
  key Enter Enter
}

key F8
pass "Blanktest " "Fertig zum Leertest?" screen_has "Blanktest OK"
key Enter
until_ok 50 screen_lacks "Blanktest OK" || fail "the notice did not close"

key F7
range_dialog
pass "Read      " "Fertig zum Lesen?" no_progress

key F6
range_dialog
pass "Verify    " "Fertig zum Vergleichen?" screen_has "Verify OK"
key Enter
until_ok 50 screen_lacks "Verify OK" || fail "the notice did not close"

# File / Load of a binary file: the key line says "    Loading File..." meanwhile.
key F3
until_ok 50 screen_has "File hinzuladen?" || fail "no question whether to add a file"
key n
until_ok 50 screen_has "Datei lesen" || fail "no load dialog"
key -l data.bin
key Enter
until_ok 50 screen_has "File-Offset" || fail "no offset dialog"
key Enter
until_ok 100 screen_has 'Buffer· $000000 .. $0FFFFF' || fail "the load did not end"
grep -qF "Loading File..." "$WORK/output" || fail "\"    Loading File...\" never reached the terminal"
echo "PASS: question boxes gone and progress counting during Blanktest, Read and Verify; Loading File... shown"
