#!/bin/bash
# Job control in a real terminal: the program runs under an interactive shell in tmux;
# SIGTSTP (what a shell's Ctrl-Z sends; in raw mode Ctrl-Z is a key, so it comes from
# outside) gives the terminal back in its own modes while the program is stopped, and
# "fg" takes it over again with the screen drawn anew and the keys working.
# Usage: jobcontrol.sh <builddir>
set -u
BUILD=$(cd "${1:?usage: jobcontrol.sh <builddir>}" && pwd)
PROGRAM=$BUILD/viradav
[ -x "$PROGRAM" ] || { echo "FAIL: $PROGRAM is not built"; exit 1; }
NAME=job
source "$(dirname "$0")/tmux_lib.bash"
need_tools tmux bash

T -f /dev/null new-session -d -s job -x 80 -y 25 -c "$WORK" "bash --norc --noprofile -i"
until_ok 50 screen_has "bash" || fail "no shell prompt"
key -l "stty -g >before; '$PROGRAM'"
key Enter
until_ok 50 screen_has "Konfiguration nicht geladen" || fail "the program did not start"
pkill -TSTP -x -P "$(T list-panes -t job -F '#{pane_pid}')" viradav || fail "could not stop the program"
until_ok 50 screen_has "Stopped" || fail "the shell did not report the stopped job"
screen_lacks "KYR OMNIBRENNER" || fail "the program's screen stayed while it was stopped"
key -l "stty -g >during.part && mv during.part during; fg"  # whole once it exists
key Enter
until_ok 50 exists "$WORK/during" || fail "the shell took no command"
cmp -s "$WORK/before" "$WORK/during" || fail "the terminal modes were not given back while stopped"
until_ok 50 screen_has "Konfiguration nicht geladen" || fail "fg did not draw the screen again"
key Escape
until_ok 50 screen_has "Load   " || fail "the keys do not work after fg"
key Escape
key Escape
until_ok 50 screen_has "Wollen Sie wirklich beenden?" || fail "no question 14 after fg"
key J
until_ok 50 screen_lacks "KYR OMNIBRENNER" || fail "the program did not end"
echo "PASS: stopped and continued under job control"
