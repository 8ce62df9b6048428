#!/bin/bash
# A changed buffer is never dropped behind the user's back, in the real program in tmux:
# a file loaded and then filled in part stays in the buffer when File / Load is given up
# (Esc in the file dialog or in the offset dialog), and when EPROM / Read is answered
# "overwrite" and then given up (Esc in " EPROM-Aktion ", N to "Fertig zum Lesen?").
# At the end the program asks question 3 again after every save that did not complete
# (Esc in the file dialog or in the range dialog, a name it cannot write), and ends
# only once the buffer is saved: the saved file holds the loaded data with the fill.
# Usage: keepchanges.sh <builddir>. Fails, never skips, when tmux is missing.
set -u
BUILD=$(cd "${1:?usage: keepchanges.sh <builddir>}" && pwd)
PROGRAM=$BUILD/viradav
[ -x "$PROGRAM" ] || { echo "FAIL: $PROGRAM is not built"; exit 1; }
NAME=keep
source "$(dirname "$0")/tmux_lib.bash"
need_tools tmux

cd "$WORK"
head -c 8192 /dev/urandom >data.bin
# The loaded file with 1000h..10FFh filled with 55h.
{ head -c 4096 data.bin; head -c 256 /dev/zero | tr '\0' '\125'; tail -c +4353 data.bin; } >expected.bin
[ "$(stat -c %s expected.bin)" = 8192 ] || fail "expected.bin is not 8 KB"
mkdir dir.bin  # a name Save cannot write to
# Settings with a target (EPROM 2764, 12,5 V, mode 1), so no question comes between:
# IoBase 300h, device 3, Vpp 1, kind 1, mode 1, the name "*.BIN", Data Modify allowed.
printf '\x00\x03\x03\x01\x01\x01\x05*.BIN' >VIRADAV.CFG
head -c $((80 - 6)) /dev/zero >>VIRADAV.CFG
printf '\x01' >>VIRADAV.CFG

T -f /dev/null new-session -d -s keep -x 80 -y 25 -c "$WORK" "'$PROGRAM'; echo \$? >rc.part && mv rc.part rc; exec sleep 60"
until_ok 50 screen_has "Load   " || fail "the menu did not come up"

# The buffer as the status lines show it, once `gone_text` has left the screen: the
# loaded file and its whole range.
buffer_kept() {
  until_ok 50 screen_lacks "$1" || fail "\"$1\" did not close"
  until_ok 50 screen_has "F2-Save  F3-Load" || fail "the main screen did not come back"
  screen_has "File··· DATA.BIN" || fail "the buffer lost its file name"
  screen_has "Buffer· \$000000 .. \$001FFF" || fail "the buffer lost its range"
}

# Load data.bin, then fill 1000h..10FFh with 55h.
CASE=load
key Escape
until_ok 50 screen_lacks "Load   " || fail "Esc did not close the pull-down"
key F3
until_ok 50 screen_has "Datei lesen" || fail "F3 did not open the load dialog"
key -l data.bin
key Enter
until_ok 50 screen_has "File-Offset" || fail "no offset dialog"
key Enter
until_ok 50 screen_has "Buffer· \$000000 .. \$001FFF" || fail "the load did not end"
CASE=fill
until_ok 50 screen_has "Load   " || fail "the File pull-down did not come back"
key Escape
until_ok 50 screen_lacks "Load   " || fail "Esc did not close the pull-down"
key d
key Enter
until_ok 50 screen_has "Compare" || fail "the Data pull-down did not open"
key f
key Enter
until_ok 50 screen_has "Bereich füllen" || fail "no fill dialog"
key -l 1000
key Enter
key -l 10FF
key Enter
key -l 55
key Enter
until_ok 50 screen_lacks "Bereich füllen" || fail "the fill did not end"
key Escape
until_ok 50 screen_lacks "Compare" || fail "Esc did not close the pull-down"

# File / Load given up after N to "File hinzuladen?".
CASE="load, Esc in the file dialog"
key F3
until_ok 50 screen_has "File hinzuladen?" || fail "no question 2"
key n
until_ok 50 screen_has "Datei lesen" || fail "N did not open the load dialog"
key Escape
buffer_kept "Datei lesen"
CASE="load, Esc in the offset dialog"
key F3
until_ok 50 screen_has "File hinzuladen?" || fail "no question 2"
key n
until_ok 50 screen_has "Datei lesen" || fail "N did not open the load dialog"
key Enter  # the name proposed: the file read last
until_ok 50 screen_has "File-Offset" || fail "no offset dialog"
key Escape
buffer_kept "File-Offset"

# EPROM / Read answered "overwrite", then given up.
CASE="read, Esc in EPROM-Aktion"
key F7
until_ok 50 screen_has "Daten im Speicher. OVERWRITE?" || fail "no question 15"
key j
until_ok 50 screen_has "EPROM-Aktion" || fail "J did not open the range dialog"
key Escape
buffer_kept "EPROM-Aktion"
CASE="read, N to Fertig zum Lesen?"
key F7
until_ok 50 screen_has "Daten im Speicher. OVERWRITE?" || fail "no question 15"
key j
until_ok 50 screen_has "EPROM-Aktion" || fail "J did not open the range dialog"
key Enter  # EPROM start
key Enter  # EPROM end
until_ok 50 screen_has "BYTE" || fail "no width chooser"
key Enter
key Enter  # buffer start
until_ok 50 screen_has "Fertig zum Lesen?" || fail "no question 16"
key n
buffer_kept "Fertig zum Lesen?"

# Quit: question 3 comes back after each save that did not complete.
# question3 <case> [<file name>]: question 3 is up and the program still runs. A save
# that failed past its dialogs has given the buffer the new name already.
question3() {
  CASE=$1
  until_ok 50 screen_has "File C:\\${2:-DATA.BIN} wurde geändert. SAVE?" || fail "no question 3"
  exists rc && fail "the program ended"
}
key F10
until_ok 50 screen_has "Wollen Sie wirklich beenden?" || fail "F10 did not ask question 14"
key J
question3 "quit"
key J
until_ok 50 screen_has "Datei schreiben" || fail "J did not open the save dialog"
key Escape
question3 "quit, Esc in the file dialog"
key J
until_ok 50 screen_has "Datei schreiben" || fail "J did not open the save dialog"
key -l out.bin
key Enter
until_ok 50 screen_has "File-Bereich" || fail "no range dialog"
key Escape
question3 "quit, Esc in the range dialog"
key J
until_ok 50 screen_has "Datei schreiben" || fail "J did not open the save dialog"
key -l dir.bin
key Enter
until_ok 50 screen_has "File DIR.BIN auf Disk. OVERWRITE?" || fail "no question 9"
key J
until_ok 50 screen_has "File-Bereich" || fail "no range dialog"
key Enter
key Enter
until_ok 50 screen_has "Abbruch mit <ESC>" || fail "no error for a folder's name"
key Escape
question3 "quit, a name that cannot be written" DIR.BIN
key J
until_ok 50 screen_has "Datei schreiben" || fail "J did not open the save dialog"
key -l out.bin
key Enter
until_ok 50 screen_has "File-Bereich" || fail "no range dialog"
key Enter
key Enter
CASE="quit, saved"
until_ok 50 written rc || fail "the program did not end after the save"
[ "$(cat rc)" = 0 ] || fail "exit code $(cat rc)"
cmp -s expected.bin out.bin || fail "out.bin does not hold the loaded file with the fill"
gone "$WORK/viradav.\$\$\$" || fail "the swap file was left behind"
echo "PASS: a changed buffer survives given-up loads and reads, and quitting asks until it is saved"
