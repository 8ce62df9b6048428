#!/bin/bash
# The terminal backend in a real terminal: viradav-keytest runs in a detached tmux
# session of 80 x 25 (on a socket of its own, never the user's tmux). Real key
# sequences go in with send-keys; the BIOS codes it decodes come back through its log.
# capture-pane checks that the code page 437 frames, arrows and umlauts appear in the
# right colours, that a too small terminal gets its message, and that the terminal is
# put back (modes and termios) at the normal end and after SIGTERM and SIGSEGV.
# Runs under TERM=screen, tmux-256color and xterm-256color. Usage: keys.sh <builddir>
#
# Fails, never skips, when tmux is missing: CI installs it, and a test that did not run
# must not pass.
set -u
BUILD=${1:?usage: keys.sh <builddir>}
KEYTEST=$BUILD/viradav-keytest
if ! command -v tmux >/dev/null 2>&1; then
  echo "FAIL: tmux is not installed; this test drives the program in tmux"
  exit 1
fi
if [ ! -x "$KEYTEST" ]; then
  echo "FAIL: $KEYTEST is not built"
  exit 1
fi

SOCK=viradav-keys-$$
WORK=$(mktemp -d)
cleanup() {
  tmux -L "$SOCK" kill-server >/dev/null 2>&1
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SOCK"  # tmux leaves the socket file
  rm -rf "$WORK"
}
trap cleanup EXIT
T() { tmux -L "$SOCK" "$@"; }
# A session that outlives the others: without it, killing the last session ends the
# server, and the next new-session can race with its exit ("server exited unexpectedly").
T -f /dev/null new-session -d -s hold "exec sleep 600"

TERMNAME=none
fail() {
  echo "FAIL [TERM=$TERMNAME]: $*"
  echo "  screen:"
  T capture-pane -p -t keys 2>/dev/null | sed 's/^/  | /'
  echo "  log:"
  sed 's/^/  | /' "$LOG" 2>/dev/null
  exit 1
}

source "$(dirname "$0")/poll_lib.bash"  # until_ok
log_count() { wc -l <"$LOG"; }
log_has() { [ "$(log_count)" -ge "$1" ]; }
screen_has() { T capture-pane -p -t keys | grep -qF -- "$1"; }
file_exists() { [ -s "$1" ]; }

# Starts the keytest under a TERM in a fresh session. The shell around it records the
# terminal's termios before and after and the exit status.
start() {
  TERMNAME=$1
  LOG=$WORK/$TERMNAME.log
  : >"$LOG"
  rm -f "$WORK/before" "$WORK/after" "$WORK/rc"
  T kill-session -t keys >/dev/null 2>&1
  T new-session -d -s keys -x 80 -y 25 \
    "stty -g >'$WORK/before'; TERM=$TERMNAME COLORTERM= '$KEYTEST' '$LOG'; echo \$? >'$WORK/rc.part' && mv '$WORK/rc.part' '$WORK/rc'; stty -g >'$WORK/after.part' && mv '$WORK/after.part' '$WORK/after'; exec sleep 60"
  until_ok 50 log_has 1 || fail "keytest did not start"
  [ "$(sed -n 1p "$LOG")" = ready ] || fail "first log line is not 'ready'"
  until_ok 50 screen_has "Doppelrahmen" || fail "test card not on the screen"
  EXPECTED=1  # log lines so far
}

# press <expected BIOS bytes> <send-keys arguments...>
press() {
  local want=$1
  shift
  T send-keys -t keys "$@" || fail "send-keys $* refused"
  until_ok 50 log_has $((EXPECTED + 1)) || fail "no key for send-keys $*"
  EXPECTED=$((EXPECTED + 1))
  local got
  got=$(sed -n "${EXPECTED}p" "$LOG")
  [ "$got" = "key $want" ] || fail "send-keys $* gave '$got', expected 'key $want'"
}

# The modes a terminal has when nobody changed them, as tmux reports its pane.
check_restored() {
  local how=$1 want_rc=$2
  until_ok 50 file_exists "$WORK/after" || fail "$how: the program did not end"
  [ "$(cat "$WORK/rc")" = "$want_rc" ] || fail "$how: exit status $(cat "$WORK/rc"), expected $want_rc"
  cmp -s "$WORK/before" "$WORK/after" ||
    fail "$how: termios not restored: $(cat "$WORK/before") -> $(cat "$WORK/after")"
  local flags
  flags=$(T display -p -t keys 'alt=#{alternate_on} keypad=#{keypad_flag} cursorkeys=#{keypad_cursor_flag} cursor=#{cursor_flag} wrap=#{wrap_flag}')
  [ "$flags" = "alt=0 keypad=0 cursorkeys=0 cursor=1 wrap=1" ] || fail "$how: modes left as $flags"
}

run_keys() {
  start "$1"
  press "00 3F" F5
  press "00 58" S-F5
  press "00 3B" F1
  press "00 54" S-F1
  press "00 8A" C-F12
  press "00 71" M-F10
  press "00 20" M-d
  press "00 78" M-1
  press "00 73" C-Left
  press "00 47" Home
  press "00 4F" End
  press "00 77" C-Home
  press "00 98" M-Up
  press "00 51" NPage
  press "00 53" DC
  press "00 0F" BTab
  press "09 0F" Tab
  press "0D 1C" Enter
  press "08 0E" BSpace
  press "01 1E" C-a
  press "13 1F" C-s                      # flow control is off
  press "03 2E" C-c                      # a key, not a signal
  press "31 4F" KP1                      # keypad in application mode: ESC O q
  press "0D E0" KPEnter                  # ESC O M
  press "2D 4A" KP-
  press "37 47" -H 1b 4f 77              # the raw bytes of keypad 7
  press "00 73" -H 1b 5b 31 3b 35 44     # Ctrl-Left as xterm sends it
  press "00 3B" -H 1b 5b 5b 41           # F1 as the Linux console sends it
  press "84 00" -l "ä"
  press "9A 00" -l "Ü"
  press "E1 00" -l "ß"
  press "61 1E" a
  press "1B 01" Escape                   # alone: after the Esc timeout
  until_ok 20 screen_has "Letzte Taste: key 1B 01" || fail "last key not shown"

  # The card: frames, arrows, umlauts, and the colours as tmux holds them.
  local text colours
  text=$(T capture-pane -p -t keys)
  for want in "╔══════" "╗┌─────" "║ Doppelrahmen" "│ Einfacher Rahmen" "╚══════" "└─────" \
    "Pfeile:  ↑ ↓ → ←" "Umlaute: ä ö ü Ä Ö Ü ß" "░▒▓█▄▀" "┌─┬┐ ╔═╦╗ ├┼┤ ╠╬╣"; do
    grep -qF -- "$want" <<<"$text" || fail "card lacks '$want'"
  done
  colours=$(T capture-pane -p -e -t keys)
  local esc=$'\e'
  # PC colours: 1 blue, 4 red, 9 light blue, 14 yellow; ANSI counts red and blue the other way.
  for want in "${esc}[34m1" "${esc}[31m4" "${esc}[94m9" "${esc}[93mE" "${esc}[44m1" \
    "${esc}[41m4" "${esc}[104m9" "${esc}[97m${esc}[44m╔" "${esc}[93mUmlaute: ä"; do
    grep -qF -- "$want" <<<"$colours" || fail "colours: no '$(cat -v <<<"$want")' on the screen"
  done

  # Too small, then big enough again.
  T resize-window -t keys -x 60 -y 20
  until_ok 50 screen_has "viradav braucht ein Terminal von mindestens 80 x 24 Zeichen" ||
    fail "no message for a terminal of 60 x 20"
  screen_has "(jetzt 60 x 20)" || fail "message lacks the size"
  T resize-window -t keys -x 80 -y 25
  until_ok 50 screen_has "Doppelrahmen" || fail "card not redrawn after growing again"
  screen_has "Letzte Taste: key 1B 01" || fail "screen contents lost after the resize"

  # The end: Esc twice in a row (the Esc above was followed by no other key yet).
  press "7A 2C" z
  press "1B 01" Escape
  T send-keys -t keys Escape
  until_ok 50 log_has $((EXPECTED + 2)) || fail "second Esc did not end the program"
  [ "$(tail -n 1 "$LOG")" = end ] || fail "no 'end' after Esc Esc"
  check_restored "Esc Esc" 0
}

run_signal() {
  local signal=$1 status=$2
  start xterm-256color
  press "00 3F" F5
  local pane pid
  pane=$(T display -p -t keys '#{pane_pid}')
  pid=$(pgrep -P "$pane" -x viradav-keytest) || fail "keytest process not found"
  kill "-$signal" "$pid"
  check_restored "SIG$signal" "$status"
}

run_keys screen
run_keys tmux-256color
run_keys xterm-256color
run_signal TERM 143
run_signal SEGV 139
echo "PASS: keys, screen and restore under screen, tmux-256color, xterm-256color"
