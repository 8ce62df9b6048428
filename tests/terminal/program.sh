#!/bin/bash
# The whole program in a real terminal, as a new user meets it: started in an empty
# folder inside a detached tmux session of 80 x 25 (a socket of its own), it shows error
# 32, then the main screen with the File pull-down open on Load; Esc and question 14
# end it with exit code 0, the swap file gone and the terminal back in its own modes.
# Save Options writes VIRADAV.CFG, which the next start reads without error 32; a
# SIGTERM or SIGHUP while it runs removes the swap file too. Usage: program.sh <builddir>
#
# Fails, never skips, when tmux is missing: CI installs it.
set -u
BUILD=$(cd "${1:?usage: program.sh <builddir>}" && pwd)
PROGRAM=$BUILD/viradav
[ -x "$PROGRAM" ] || { echo "FAIL: $PROGRAM is not built"; exit 1; }
NAME=prog
source "$(dirname "$0")/tmux_lib.bash"
need_tools tmux

DIR=$WORK/folder
mkdir -p "$DIR"
start() {
  rm -f "$WORK/rc" "$WORK/before" "$WORK/after"
  T kill-session -t prog >/dev/null 2>&1
  T -f /dev/null new-session -d -s prog -x 80 -y 25 -c "$DIR" \
    "stty -g >'$WORK/before'; '$PROGRAM'; echo \$? >'$WORK/rc.part' && mv '$WORK/rc.part' '$WORK/rc'; stty -g >'$WORK/after.part' && mv '$WORK/after.part' '$WORK/after'; exec sleep 60"
  until_ok 50 screen_has "KYR OMNIBRENNER" || fail "the title line did not appear"
}

# 1. First start in an empty folder: error 32 over the main screen.
start
until_ok 50 screen_has "Konfiguration nicht geladen. Abbruch mit <ESC>" || fail "no error 32"
screen_has "F2-Save  F3-Load  F4-Select  F5-Auto  F6-Verify  F7-Read  F8-Blank  F10-Quit" \
  || fail "no function-key line"
key Enter
sleep 0.2
screen_has "Konfiguration nicht geladen" || fail "Enter closed the error box"
key Escape
until_ok 50 screen_has "Load   " || fail "the File pull-down did not open"
until_ok 50 exists "$DIR/viradav.\$\$\$" || fail "no swap file while running"
# Load is highlighted: white (97) on red (41).
row_e 5 | grep -qF $'\e[97m\e[41m Load   ' || fail "Load is not highlighted: $(row_e 5 | cat -v)"

# 2. Esc closes the pull-down, Esc asks question 14, N keeps Quit highlighted.
key Escape
until_ok 50 screen_lacks "Load   " || fail "Esc did not close the pull-down"
key Escape
until_ok 50 screen_has "Wollen Sie wirklich beenden?  Ja/Nein" || fail "no question 14"
key n
until_ok 50 screen_lacks "Wollen Sie wirklich beenden?" || fail "N did not close the question"
row_e 3 | grep -qF $'\e[41m Quit ' || fail "Quit is not highlighted: $(row_e 3 | cat -v)"

# 3. To Options / Save Options: the settings file is written.
key Left
key Enter
until_ok 50 screen_has "Save Options" || fail "the Options pull-down did not open"
key s
key Enter
until_ok 50 exists "$DIR/viradav.cfg" || fail "Save Options wrote no settings file"
[ "$(stat -c %s "$DIR/viradav.cfg")" = 87 ] || fail "VIRADAV.CFG is not 87 bytes"

# 4. F10 and J end the program: exit code 0, no swap file, the terminal restored.
key F10
until_ok 50 screen_has "Wollen Sie wirklich beenden?" || fail "F10 did not ask question 14"
key J
until_ok 50 written "$WORK/rc" || fail "the program did not end"
[ "$(cat "$WORK/rc")" = 0 ] || fail "exit code $(cat "$WORK/rc")"
gone "$DIR/viradav.\$\$\$" || fail "the swap file was left behind"
until_ok 20 written "$WORK/after" || fail "no termios after the end"
cmp -s "$WORK/before" "$WORK/after" || fail "the terminal modes were not restored"

# 5. A second start reads the settings without error 32; SIGTERM removes the swap file.
start
until_ok 50 screen_has "Load   " || fail "the second start did not reach the menu"
screen_lacks "Konfiguration nicht geladen" || fail "error 32 although VIRADAV.CFG exists"
until_ok 50 exists "$DIR/viradav.\$\$\$" || fail "no swap file on the second start"
pid=$(T list-panes -t prog -F '#{pane_pid}')
pkill -TERM -P "$pid" -x viradav || fail "could not signal the program"
until_ok 50 written "$WORK/rc" || fail "the program did not end on SIGTERM"
gone "$DIR/viradav.\$\$\$" || fail "SIGTERM left the swap file behind"
until_ok 20 written "$WORK/after" || fail "no termios after SIGTERM"
cmp -s "$WORK/before" "$WORK/after" || fail "SIGTERM left the terminal modes changed"

# 6. SIGHUP (a terminal that went away) removes the swap file as well.
start
until_ok 50 screen_has "Load   " || fail "the third start did not reach the menu"
until_ok 50 exists "$DIR/viradav.\$\$\$" || fail "no swap file on the third start"
pid=$(T list-panes -t prog -F '#{pane_pid}')
pkill -HUP -P "$pid" -x viradav || fail "could not signal the program"
until_ok 50 written "$WORK/rc" || fail "the program did not end on SIGHUP"
gone "$DIR/viradav.\$\$\$" || fail "SIGHUP left the swap file behind"

echo "PASS: program in tmux"
