# Shared pieces of the tests that drive the built programs in a terminal emulator on a
# virtual X display: an Xvfb of their own (a free display number), the session script
# that runs inside the terminal (the user's title set first; termios and the cursor style
# recorded before and after), the window found and focused (there is no window manager),
# real key events from xdotool (XTEST, as a keyboard makes them), the keytest's key table
# and the checks of the restored terminal. Sourced by tests/terminal/*.sh (this file is
# not a test itself).
#
# Before sourcing: BUILD; after it, the tools are there (or the test has been skipped,
# exit 77) and DISPLAY is set. Gives: WORK, CASE, LOG, fail, until_ok, exists, gone,
# run_in_terminal, title, title_is, keytest_start, press, press_table, check_restored.

KEYTEST=$BUILD/viradav-keytest
PROGRAM=$BUILD/viradav
for tool in Xvfb xdotool perl "$@"; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
for exe in "$KEYTEST" "$PROGRAM"; do
  [ -x "$exe" ] || { echo "FAIL: $exe is not built"; exit 1; }
done

WORK=$(mktemp -d)
XVFB_PID=
TERMINAL_PID=
x11_cleanup() {
  [ -n "$TERMINAL_PID" ] && kill "$TERMINAL_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap x11_cleanup EXIT

CASE=start
LOG=
fail() {
  echo "FAIL [$CASE]: $*"
  if [ -n "$LOG" ] && [ -s "$LOG" ]; then
    echo "  log:"
    sed 's/^/  | /' "$LOG"
  fi
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/poll_lib.bash"  # until_ok, exists, gone

# A display of our own: Xvfb picks a free number and writes it to the descriptor. It never
# resets when its last client leaves (a terminal started just then could not connect),
# and it has no key repeat (on a busy machine a key's release can come late enough for
# the server to repeat the key).
Xvfb -displayfd 3 -noreset -r -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
until_ok 300 test -s "$WORK/display" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=":$(head -n 1 "$WORK/display")"
# The keys of the tables that a US keymap lacks (ä, ß) get keycodes of their own. Without
# them xdotool maps a spare keycode for the one press and takes it back at once, and a
# terminal that reads the event only after that (on a busy machine) finds no key there.
# xkbcomp comes with Xvfb.
xkbcomp -xkb "$DISPLAY" "$WORK/keymap.xkb" 2>/dev/null || fail "xkbcomp could not read the keymap"
sed -i '/^xkb_symbols/a\    key <I120> { [ adiaeresis ] };\n    key <I149> { [ ssharp ] };' "$WORK/keymap.xkb"
xkbcomp "$WORK/keymap.xkb" "$DISPLAY" 2>/dev/null || fail "xkbcomp could not load the keymap"

# The session inside the terminal: the user's title, the program, then what the terminal
# looks like afterwards (termios, the cursor style by DECRQSS SP q; a terminal without
# DECRQSS answers nothing, and both records are empty; with ASK_CURSOR=no it is not asked).
cat >"$WORK/session.sh" <<'SESSION'
#!/bin/bash
out=$1
shift
printf '\033]2;user title\007'
ask_cursor() {
  [ "${ASK_CURSOR:-yes}" = yes ] || { : >"$1"; return; }
  stty raw -echo
  printf '\033P$q q\033\\'
  perl -e 'my ($r, $t) = ("", time); while (time - $t < 3) { my $in = ""; vec($in, 0, 1) = 1;
    if (select($in, undef, undef, 0.2)) { sysread(STDIN, my $b, 64) or last; $r .= $b; last if $r =~ /\e\\/; } }
    $r =~ s/\e/ESC/g; print "$r\n";' >"$1"
  stty "$(cat "$out/before")"
}
stty -g >"$out/before"
ask_cursor "$out/cursor.before"
echo started >"$out/started"
"$@"
echo $? >"$out/rc"
stty -g >"$out/after"
ask_cursor "$out/cursor.after"
echo done >"$out/done"
exec sleep 300
SESSION
chmod +x "$WORK/session.sh"

# run_in_terminal <folder> <terminal and its options...> -- <command...>: a fresh terminal
# in <folder> running the command in the session script; sets WINDOW and focuses it.
run_in_terminal() {
  local dir=$1
  shift
  local terminal=()
  while [ "$1" != "--" ]; do
    terminal+=("$1")
    shift
  done
  shift
  [ -n "$TERMINAL_PID" ] && kill "$TERMINAL_PID" 2>/dev/null
  rm -f "$WORK"/started "$WORK"/rc "$WORK"/done "$WORK"/cursor.* "$WORK"/before "$WORK"/after
  (cd "$dir" && exec "${terminal[@]}" -e "$WORK/session.sh" "$WORK" "$@") 2>"$WORK/terminal.log" &
  TERMINAL_PID=$!
  until_ok 300 exists "$WORK/started" || fail "${terminal[0]} did not start: $(cat "$WORK/terminal.log")"
  WINDOW=
  local tries=0
  while [ -z "$WINDOW" ] && [ $tries -lt 200 ]; do
    WINDOW=$(xdotool search --pid "$TERMINAL_PID" 2>/dev/null | tail -n 1)
    tries=$((tries + 1))
    [ -z "$WINDOW" ] && sleep 0.05
  done
  [ -n "$WINDOW" ] || fail "no window of ${terminal[0]}"
  # No window manager: focus by hand, so the key events go to this window.
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null
}

title() { xdotool getwindowname "$WINDOW" 2>/dev/null; }
title_is() { [ "$(title)" = "$1" ]; }

# keytest_start <folder> <terminal...>: viradav-keytest in a fresh terminal, logging to LOG.
keytest_start() {
  local dir=$1
  shift
  LOG=$WORK/keys.log
  : >"$LOG"
  run_in_terminal "$dir" "$@" -- "$KEYTEST" "$LOG"
  until_ok 300 grep -q ready "$LOG" || fail "keytest did not start"
  EXPECTED=1
}
log_longer() { [ "$(wc -l <"$LOG")" -gt "$EXPECTED" ]; }
# press <expected BIOS bytes> <xdotool key>; with SENT=yes the key has been sent already.
press() {
  local want=$1 key=$2
  [ -n "${SENT:-}" ] || xdotool key "$key" 2>/dev/null || fail "xdotool key $key failed"
  until_ok 100 log_longer || fail "no key for $key (expected $want)"
  EXPECTED=$((EXPECTED + 1))
  local got
  got=$(sed -n "${EXPECTED}p" "$LOG")
  [ "$got" = "key $want" ] || fail "$key gave '$got', expected 'key $want'"
}
# press_late <expected BIOS bytes> <xdotool key>: press, with the terminal stopped until
# the key has been sent, as on a loaded machine.
press_late() {
  kill -STOP "$TERMINAL_PID" || fail "could not stop the terminal"
  xdotool key "$2" 2>/dev/null
  local sent=$?
  kill -CONT "$TERMINAL_PID"
  [ "$sent" = 0 ] || fail "xdotool key $2 failed"
  SENT=yes press "$1" "$2"
}
# press_table: lines "<char> <scan> <xdotool key>" on stdin, BIOS codes as the key table
# of the menu engine has them.
press_table() {
  local char scan key
  while read -r char scan key; do
    [ -z "$char" ] || [ "${char:0:1}" = "#" ] && continue
    press "$char $scan" "$key" </dev/null
  done
}
# keytest_end: Esc twice (the last key pressed must not have been Esc).
keytest_end() {
  press "1B 01" Escape
  xdotool key Escape 2>/dev/null
}

# check_restored [cursor answer]: the terminal after the end is as the user had it;
# with an answer, the cursor style at the start must be it (the user's configured one).
# TITLE_STACK=no: the terminal cannot save its title (urxvt), so the title is not checked.
check_restored() {
  until_ok 300 exists "$WORK/done" || fail "the program did not end"
  [ "$(cat "$WORK/rc")" = 0 ] || fail "exit code $(cat "$WORK/rc")"
  cmp -s "$WORK/before" "$WORK/after" || fail "termios not restored"
  if [ -n "${1:-}" ]; then
    grep -qF "$1" "$WORK/cursor.before" ||
      fail "the cursor is not the configured one at the start: $(cat "$WORK/cursor.before")"
  fi
  cmp -s "$WORK/cursor.before" "$WORK/cursor.after" ||
    fail "cursor shape not restored: $(cat "$WORK/cursor.before") -> $(cat "$WORK/cursor.after")"
  if [ "${TITLE_STACK:-yes}" = yes ]; then
    until_ok 50 title_is "user title" || fail "the user's window title is not back: '$(title)'"
  fi
}

# program_start <folder> <terminal...>: the program at its first start (error 32).
MAIN_TITLE="KYR OMNIBRENNER   EPROM-Programmiergerät V1.37   (C) 2026 viradav-Projekt"
program_start() {
  local dir=$1
  shift
  LOG=
  run_in_terminal "$dir" "$@" -- "$PROGRAM"
  until_ok 300 title_is "$MAIN_TITLE" || fail "window title is '$(title)'"
}
