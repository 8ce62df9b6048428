#!/bin/bash
# The swap file and the save as a user meets them in a real terminal (tmux). A start
# takes over a swap file and removes a save's spare file that a killed run left; a
# second program started in the same folder while the first holds a 16 MB buffer is
# refused with error 23 and a non-zero exit code and leaves the first one's swap file
# alone, whose next saves hold all of its data; a SIGTERM in the middle of a 16 MB save
# over an existing file leaves that file old or new, whole, and no file of the program's
# own behind. Usage: swapsave.sh <builddir>
#
# Fails, never skips, when tmux is missing: CI installs it.
set -u
BUILD=$(cd "${1:?usage: swapsave.sh <builddir>}" && pwd)
PROGRAM=$BUILD/viradav
[ -x "$PROGRAM" ] || { echo "FAIL: $PROGRAM is not built"; exit 1; }
NAME=first
source "$(dirname "$0")/tmux_lib.bash"
need_tools tmux

DIR=$WORK/folder
mkdir -p "$DIR"
cd "$DIR"
# A settings file with a target (EPROM 2764, 12,5 V, mode 1), so a load asks nothing
# more: IoBase 300h, device 3, Vpp 1, kind 1, mode 1, the name "*.BIN", Data Modify on.
printf '\x00\x03\x03\x01\x01\x01\x05*.BIN' >VIRADAV.CFG
head -c $((80 - 6)) /dev/zero >>VIRADAV.CFG
printf '\x01' >>VIRADAV.CFG
head -c 16777216 /dev/urandom >data.bin
head -c 1000 /dev/urandom >old.bin
cp old.bin out.bin
# What a run killed outright leaves: its swap file and the spare file of a save.
echo "stale swap" >'viradav.$$$'
echo "stale spare" >'viradav.$$q'
spares() { ls -A "$DIR" | grep -E '^viradav\.\$\$[n-z]$'; }

# start <session> <exit-code file>
start() {
  T -f /dev/null new-session -d -s "$1" -x 80 -y 25 -c "$DIR" \
    "'$PROGRAM'; echo \$? >'$WORK/$2.part' && mv '$WORK/$2.part' '$WORK/$2'; exec sleep 60"
}
program_pid() { pgrep -P "$(T list-panes -t "$1" -F '#{pane_pid}')" -x viradav; }

# 1. The first program takes the stale swap file over and removes the stale spare.
start first rc1
until_ok 50 screen_has "Load   " || fail "the first program did not reach the menu"
until_ok 50 gone "$DIR/viradav.\$\$q" || fail "the stale spare file is still there"
[ "$(stat -c %s "$DIR/viradav.\$\$\$")" = 0 ] || fail "the stale swap file was not taken over"

# 2. It loads 16 MB.
key Escape
until_ok 50 screen_lacks "Load   " || fail "Esc did not close the pull-down"
key F3
until_ok 50 screen_has "Datei lesen" || fail "F3 did not open the load dialog"
key -l data.bin
key Enter
until_ok 50 screen_has "File-Offset" || fail "no offset dialog"
key Enter
until_ok 300 screen_has "Buffer· \$000000 .. \$FFFFFF" || fail "the 16 MB load did not end"
[ "$(stat -c %s "$DIR/viradav.\$\$\$")" = 16777216 ] || fail "the swap file does not hold 16 MB"

# 3. A second program in the same folder: error 23, a non-zero exit code, and the
#    first one's swap file as it was.
NAME=second
CASE=second
start second rc2
until_ok 50 screen_has "VIRADAV.\$\$\$ nicht ge" || fail "the second program was not refused"
key Escape
until_ok 50 written "$WORK/rc2" || fail "the second program did not end"
[ "$(cat "$WORK/rc2")" = 3 ] || fail "exit code $(cat "$WORK/rc2") after error 23"
exists "$DIR/viradav.\$\$\$" || fail "the second program removed the first one's swap file"
[ "$(stat -c %s "$DIR/viradav.\$\$\$")" = 16777216 ] || fail "the swap file was changed"

# 4. The first program saves its buffer whole.
NAME=first
CASE=save
key F2
until_ok 50 screen_has "Datei schreiben" || fail "F2 did not open the save dialog"
key -l copy.bin
key Enter
until_ok 50 screen_has "File-Bereich" || fail "no range dialog"
key Enter
key Enter
until_ok 300 exists "$DIR/copy.bin" || fail "nothing saved"
until_ok 300 screen_has "Load   " || fail "the menu did not come back after the save"
cmp -s data.bin copy.bin || fail "the saved file is not the loaded one"
[ -z "$(spares)" ] || fail "a save left $(spares)"

# 5. SIGTERM while it saves over out.bin: the spare file exists for a while; the
#    signal comes then. On a fast disk that while is a few dozen milliseconds, so the
#    file is looked for without starting a process, and the save is made again when it
#    went by unseen (a busy machine can hold the test back for that long).
CASE=sigterm
spare_seen() {
  local end=$((SECONDS + 4)) f
  while [ "$SECONDS" -lt "$end" ]; do
    for f in "$DIR"/viradav.\$\$[n-z]; do [ -e "$f" ] && return 0; done
  done
  return 1
}
pid=$(program_pid first)
[ -n "$pid" ] || fail "no program process"
seen=
for _ in 1 2 3 4 5; do
  key F2
  until_ok 50 screen_has "Datei schreiben" || fail "F2 did not open the save dialog"
  key -l out.bin
  key Enter
  until_ok 50 screen_has "OVERWRITE?" || fail "no question 9"
  key J
  until_ok 50 screen_has "File-Bereich" || fail "no range dialog"
  key Enter
  key Enter
  if spare_seen; then
    seen=1
    break
  fi
  until_ok 300 screen_has "Load   " || fail "the menu did not come back after the save"
  cmp -s data.bin out.bin || fail "a save that went by unseen is not whole"
done
[ -n "$seen" ] || fail "the save's spare file never appeared in five saves"
kill -TERM "$pid"
until_ok 100 written "$WORK/rc1" || fail "the program did not end on SIGTERM"
[ -z "$(spares)" ] || fail "SIGTERM left $(spares)"
gone "$DIR/viradav.\$\$\$" || fail "SIGTERM left the swap file"
cmp -s out.bin old.bin || cmp -s out.bin data.bin || fail "out.bin is neither the old nor the new file"
echo "PASS: stale files taken over, a second program refused with exit code 3, a save under SIGTERM whole"
