#!/bin/bash
# The program in terminals of other sizes than 80 x 25, in a detached tmux session (a
# socket of its own). At 80 x 24, the size most terminal windows open with, it shows
# screen rows 2 to 25 and puts the title line into the window title (tmux's pane title),
# and the menus work; grown to 80 x 25 it shows the title line again and gives the user's
# title back. Below 80 x 24 it says so, keeps the keys from the unseen screen, and
# Ctrl-C ends it with exit code 0, the swap file gone, the terminal and the title back,
# and the socket switched off when it was powered (a question during a verify).
# Usage: sizes.sh <builddir>
#
# Fails, never skips, when tmux is missing: CI installs it.
set -u
BUILD=$(cd "${1:?usage: sizes.sh <builddir>}" && pwd)
PROGRAM=$BUILD/viradav
[ -x "$PROGRAM" ] || { echo "FAIL: $PROGRAM is not built"; exit 1; }
NAME=sizes
source "$(dirname "$0")/tmux_lib.bash"
need_tools tmux

DIR=$WORK/folder
mkdir -p "$DIR"
title() { T display -p -t "$NAME" '#{pane_title}'; }
title_is() { [ "$(title)" = "$1" ]; }
row() { T capture-pane -p -t "$NAME" | sed -n "${1}p"; }
row_has() { row "$1" | grep -qF -- "$2"; }

# The user's own title is set before the program starts.
T -f /dev/null new-session -d -s "$NAME" -x 80 -y 24 -c "$DIR" \
  "printf '\\033]2;user title\\007'; stty -g >'$WORK/before'; '$PROGRAM'; echo \$? >'$WORK/rc.part' && mv '$WORK/rc.part' '$WORK/rc'; stty -g >'$WORK/after.part' && mv '$WORK/after.part' '$WORK/after'; exec sleep 60"

# 1. 80 x 24: rows 2 to 25 on the screen, the title line in the window title.
until_ok 50 screen_has "Konfiguration nicht geladen. Abbruch mit <ESC>" || fail "no error 32 at 80 x 24"
until_ok 50 title_is "KYR OMNIBRENNER   EPROM-Programmiergerät V1.37   (C) 2026 viradav-Projekt" ||
  fail "window title is '$(title)'"
screen_lacks "KYR OMNIBRENNER" || fail "the title line is on the screen at 80 x 24"
row_has 1 "┌────" || fail "row 1 is not the main frame's top: $(row 1)"
row_has 24 "F2-Save  F3-Load  F4-Select  F5-Auto  F6-Verify  F7-Read  F8-Blank  F10-Quit" ||
  fail "row 24 is not the function-key line: $(row 24)"
key Escape
until_ok 50 screen_has "Load   " || fail "the File pull-down did not open at 80 x 24"
row_has 2 "File    Type    EPROM    Data    Options    Quit" || fail "menu bar not in row 2: $(row 2)"
key Right
until_ok 50 screen_has "Device" || fail "Right did not open the Type pull-down"
key Left

# 2. 80 x 25: everything on the screen, the user's title back.
T resize-window -t "$NAME" -x 80 -y 25
until_ok 50 screen_has "KYR OMNIBRENNER" || fail "no title line at 80 x 25"
until_ok 50 title_is "user title" || fail "the user's title did not come back at 80 x 25: '$(title)'"
screen_has "Load   " || fail "the pull-down was lost on growing"
T resize-window -t "$NAME" -x 80 -y 24
until_ok 50 title_is "KYR OMNIBRENNER   EPROM-Programmiergerät V1.37   (C) 2026 viradav-Projekt" ||
  fail "title not set again at 80 x 24: '$(title)'"

# 3. Smaller: the message; keys do nothing to the unseen screen; Ctrl-C ends it.
until_ok 50 exists "$DIR/viradav.\$\$\$" || fail "no swap file while running"
T resize-window -t "$NAME" -x 79 -y 24
until_ok 50 screen_has "mindestens 80 x 24 Zeichen (jetzt 79 x 24)" || fail "no message at 79 x 24"
screen_has "Strg-C beenden" || fail "the message does not name the key that ends the program"
key Escape
key Escape   # on the screen these would close the pull-down and ask question 14
sleep 0.3
T resize-window -t "$NAME" -x 80 -y 24
until_ok 50 screen_has "Load   " || fail "keys pressed while too small reached the program"
screen_lacks "Wollen Sie wirklich beenden?" || fail "keys pressed while too small reached the program"
T resize-window -t "$NAME" -x 60 -y 20
until_ok 50 screen_has "(jetzt 60 x 20)" || fail "no message at 60 x 20"
key C-c
until_ok 50 written "$WORK/rc" || fail "Ctrl-C did not end the program"
[ "$(cat "$WORK/rc")" = 0 ] || fail "exit code $(cat "$WORK/rc") after Ctrl-C"
gone "$DIR/viradav.\$\$\$" || fail "Ctrl-C left the swap file behind"
until_ok 20 written "$WORK/after" || fail "no termios after the end"
cmp -s "$WORK/before" "$WORK/after" || fail "the terminal modes were not restored"
until_ok 20 title_is "user title" || fail "the user's title did not come back: '$(title)'"
flags=$(T display -p -t "$NAME" 'alt=#{alternate_on} keypad=#{keypad_flag} cursor=#{cursor_flag} wrap=#{wrap_flag}')
[ "$flags" = "alt=0 keypad=0 cursor=1 wrap=1" ] || fail "modes left as $flags"

# 4. Ctrl-C while the program asks in the middle of a verify, with the socket powered:
# the socket is switched off before the program ends (the port trace ends with the
# switch-off writes).
HW=$BUILD/viradav-hw
DIR=$WORK/verify
mkdir -p "$DIR"
cd "$DIR" || fail "no folder $DIR"
"$HW" insert 27256 chip.bin >/dev/null || fail "viradav-hw insert refused"
"$HW" trace ports.txt >/dev/null || fail "viradav-hw trace refused"
# The target EPROM 27256 (IoBase 300h, device 5, Vpp 1, kind 1, mode 1, "*.BIN").
printf '\x00\x03\x05\x01\x01\x01\x05*.BIN' >VIRADAV.CFG
head -c $((80 - 6)) /dev/zero >>VIRADAV.CFG
printf '\x01' >>VIRADAV.CFG
head -c 32768 /dev/zero >data.bin  # the erased chip holds FF: every byte differs
cd "$WORK" || fail "no folder $WORK"
rm -f "$WORK/rc"
NAME=verify  # a second session: killing the first could end the server under our feet
T new-session -d -s "$NAME" -x 80 -y 24 -c "$DIR" "'$PROGRAM'; echo \$? >'$WORK/rc.part' && mv '$WORK/rc.part' '$WORK/rc'; exec sleep 60"
until_ok 100 screen_has "Load   " || fail "the menu did not come up"
key Escape
until_ok 50 screen_lacks "Load   " || fail "Esc did not close the pull-down"
key F3
until_ok 50 screen_has "Datei lesen" || fail "no load dialog"
key -l data.bin
key Enter
until_ok 50 screen_has "File-Offset" || fail "no offset dialog"
key Enter
until_ok 100 screen_has 'Buffer· $000000 .. $007FFF' || fail "the load did not end"
key F6
until_ok 50 screen_has "EPROM-Aktion" || fail "no range dialog"
key Enter Enter
until_ok 50 screen_has "Breite" || fail "no width chooser"
key Enter Enter
until_ok 50 screen_has "Fertig zum Vergleichen?" || fail "no question before the verify"
key j
until_ok 100 screen_has "Vergleichsfehler. WEITER?" || fail "no mismatch question"
T resize-window -t "$NAME" -x 60 -y 20
until_ok 50 screen_has "(jetzt 60 x 20)" || fail "no message at 60 x 20"
key C-c
until_ok 50 written "$WORK/rc" || fail "Ctrl-C did not end the program during the verify"
[ "$(cat "$WORK/rc")" = 0 ] || fail "exit code $(cat "$WORK/rc") after Ctrl-C during the verify"
gone "$DIR/viradav.\$\$\$" || fail "Ctrl-C during the verify left the swap file behind"
last=$(grep '^W ' "$DIR/ports.txt" | tail -n 7 | tr '\n' ' ')
[ "$last" = "W 300 00 W 301 AA W 302 BA W 303 3A W 304 03 W 305 00 W 306 00 " ] ||
  fail "the socket was not switched off at the end; last writes: $last"

echo "PASS: 80 x 24 with the title in the window title, smaller with the message and Ctrl-C"
