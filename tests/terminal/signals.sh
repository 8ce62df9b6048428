#!/bin/bash
# Signals in a real terminal, as a user meets them:
# 1. every signal whose default action ends a process ends the program by that signal
#    with the terminal back in its own modes and the swap file gone;
# 2. SIGPIPE and SIGXFSZ do not end it, and with a file-size limit (ulimit -f) a load
#    that outgrows the limit fails with error 3 like a full disk, and the program goes on;
# 3. a signal while an EPROM is programmed on the real clock (Standard mode, 21 V) lets
#    the byte in progress end, then the trace ends with the switch-off sequence, the
#    socket image holds the bytes programmed so far, terminal and swap file are put right.
#    Closing the terminal (tmux kill-session) while programming does the same.
# Usage: signals.sh <builddir>. Fails, never skips, when tmux is missing: CI installs it.
set -u
BUILD=$(cd "${1:?usage: signals.sh <builddir>}" && pwd)
PROGRAM=$BUILD/viradav
HW=$BUILD/viradav-hw
[ -x "$PROGRAM" ] || { echo "FAIL: $PROGRAM is not built"; exit 1; }
[ -x "$HW" ] || { echo "FAIL: $HW is not built"; exit 1; }
NAME=sig
source "$(dirname "$0")/tmux_lib.bash"
need_tools tmux

DIR=$WORK/folder
mkdir -p "$DIR"
SWAP=$DIR/viradav.\$\$\$
hw() { (cd "$DIR" && "$HW" "$@" >/dev/null) || fail "viradav-hw $* refused"; }

# Settings with a target, so that no question comes between: IoBase 300h, EPROM 2764
# (device 3), 21,0 V (Vpp 3), kind 1, mode 4 (Standard, 50 ms pulses), "*.BIN".
printf '\x00\x03\x03\x03\x01\x04\x05*.BIN' >"$DIR/VIRADAV.CFG"
head -c $((80 - 6)) /dev/zero >>"$DIR/VIRADAV.CFG"
printf '\x01' >>"$DIR/VIRADAV.CFG"

# start [limit]: the program in a fresh session, the terminal's modes saved before and
# after, its exit code in rc; with a limit, under ulimit -f (1024-byte blocks).
start() {
  rm -f "$WORK/rc" "$WORK/before" "$WORK/after"
  T kill-session -t sig >/dev/null 2>&1
  local limit=${1:+ulimit -f $1;}
  T -f /dev/null new-session -d -s sig -x 80 -y 25 -c "$DIR" \
    "stty -g >'$WORK/before'; $limit '$PROGRAM'; echo \$? >'$WORK/rc.part' && mv '$WORK/rc.part' '$WORK/rc'; stty -g >'$WORK/after.part' && mv '$WORK/after.part' '$WORK/after'; exec sleep 60"
  until_ok 50 screen_has "Load   " || fail "the program did not reach the menu"
  until_ok 50 exists "$SWAP" || fail "no swap file while running"
}
program_pid() { pgrep -P "$(T list-panes -t sig -F '#{pane_pid}')" -x viradav; }
send() { kill "-$1" "$(program_pid)" || fail "could not send SIG$1"; }
# ended_by <signal>: exit status 128 + its number, swap file gone, terminal restored.
ended_by() {
  until_ok 50 written "$WORK/rc" || fail "the program did not end"
  [ "$(cat "$WORK/rc")" = $((128 + $(kill -l "$1"))) ] || fail "exit status $(cat "$WORK/rc")"
  gone "$SWAP" || fail "the swap file was left behind"
  until_ok 20 written "$WORK/after" || fail "no terminal modes after the end"
  cmp -s "$WORK/before" "$WORK/after" || fail "the terminal modes were not restored"
}
# load <name>: File / Load (the pull-down open on Load) of a binary file at offset 0.
load() {
  key Enter
  until_ok 50 screen_has "Datei lesen" || fail "File / Load did not open"
  key -l "$1"
  key Enter
  until_ok 50 screen_has "Speicher-Start" || fail "no File-Offset dialog"
  key Enter
}
quit() {
  key F10
  until_ok 50 screen_has "Wollen Sie wirklich beenden?" || fail "no question 14"
  key j
  until_ok 50 written "$WORK/rc" || fail "the program did not end"
  [ "$(cat "$WORK/rc")" = 0 ] || fail "exit code $(cat "$WORK/rc")"
  gone "$SWAP" || fail "the swap file was left behind"
}

# 1. Every ending signal, sent from outside (the crash signals too).
for signal in TERM HUP INT QUIT USR1 USR2 ALRM VTALRM PROF XCPU IO PWR STKFLT RTMIN RTMAX \
              SEGV BUS ABRT; do
  CASE=SIG$signal
  start
  send "$signal"
  ended_by "$signal"
done

# 2. SIGPIPE and SIGXFSZ leave it running; a load past ulimit -f is a failed write.
CASE=ignored
start
send PIPE
send XFSZ
key Escape
until_ok 50 screen_lacks "Load   " || fail "the program does not answer after SIGPIPE and SIGXFSZ"
quit

CASE="ulimit -f"
head -c 1048576 /dev/urandom >"$DIR/BIG.BIN"
start 512
load BIG.BIN
until_ok 100 screen_has "Fehler mit VIRADAV.\$\$\$. Abbruch mit <ESC>" || fail "no error 3 at the limit"
program_pid >/dev/null || fail "the program died at the file-size limit"
key Escape
until_ok 50 screen_has "Load   " || fail "no menu after error 3"
quit
rm -f "$DIR/BIG.BIN"

# 3. A signal while programming on the real clock.
head -c 8192 /dev/urandom >"$DIR/DATA.BIN"
SWITCH_OFF="W 300 00
W 301 AA
W 302 BA
W 303 3A
W 304 03
W 305 00
W 306 00"
hw clock real
hw trace ports.txt
# programming: loads DATA.BIN, starts EPROM / Program and waits for the progress line
# to pass 10h (50 ms a byte).
programming() {
  rm -f "$DIR/chip.bin" "$DIR/ports.txt"
  hw insert 2764 chip.bin
  start
  load DATA.BIN
  until_ok 50 screen_has 'Buffer· $000000 .. $001FFF' || fail "DATA.BIN was not loaded"
  key Escape
  until_ok 50 screen_lacks "Rename" || fail "Esc did not close the File pull-down"
  key e  # a key of its own after Esc, or the two are Alt-E
  key Enter
  until_ok 50 screen_has "Program   " || fail "the EPROM pull-down did not open"
  key p
  key Enter
  until_ok 50 screen_has "EPROM-Aktion" || fail "no EPROM-Aktion dialog"
  key Enter  # start
  key Enter  # end
  key Enter  # the width chooser: BYTE
  key Enter  # buffer start
  until_ok 50 screen_has "Fertig zum Programmieren?" || fail "no question before programming"
  key j
  until_ok 100 screen_has 'EPROM-Adresse: $000010' || fail "the progress line did not reach 10h"
}
# switched_off: the trace ends with the switch-off sequence, after the byte in progress
# had run to its end; the image holds the first 16 bytes of DATA.BIN (and no cell was
# hit on the way out, as one would be by an address moved under a running pulse).
switched_off() {
  [ "$(tail -n 7 "$DIR/ports.txt")" = "$SWITCH_OFF" ] ||
    fail "the trace does not end with the switch-off: $(tail -n 12 "$DIR/ports.txt" | tr '\n' ' ')"
  cmp -s -n 16 "$DIR/chip.bin" "$DIR/DATA.BIN" ||
    fail "the socket image lacks the programmed bytes: $(od -An -tx1 -N16 "$DIR/chip.bin") for $(od -An -tx1 -N16 "$DIR/DATA.BIN"); $(grep -c '^P' "$DIR/ports.txt") pulses"
}
for signal in TERM HUP INT USR1; do
  CASE="SIG$signal while programming"
  programming
  send "$signal"
  ended_by "$signal"
  switched_off
done

CASE="terminal closed while programming"
programming
pid=$(program_pid)
T kill-session -t sig
until_ok 50 bash -c "! kill -0 $pid 2>/dev/null" || fail "the program outlived its terminal"
gone "$SWAP" || fail "the swap file was left behind"
switched_off

echo "PASS: signals in tmux"
