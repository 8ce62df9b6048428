#!/bin/bash
# The terminal backend in a real terminal emulator: xterm at its default size (80 x 24,
# TERM=xterm) on a virtual X display (Xvfb), with real X key events from xdotool (XTEST,
# as a keyboard makes them; xterm ignores sent events). viradav-keytest decodes a table
# of keys, each checked against its BIOS code; the screen is read back with xterm's own
# screen dump (print-immediate, with the colours of every cell), the window title with
# xdotool. Then the program: its main screen without the title line (which is in the
# window title), the File pull-down, F10 J. After each the terminal must be as it was:
# termios, the window title, and the cursor shape the user configured (asked from xterm
# with DECRQSS). Usage: xterm.sh <builddir>
#
# Skips (exit 77) only when Xvfb, xterm or xdotool is not installed; CI installs them.
set -u
BUILD=$(cd "${1:?usage: xterm.sh <builddir>}" && pwd)
source "$(dirname "$0")/x11_lib.bash" xterm

# xterm at its default size whose Ctrl-Shift-F12 writes the screen with its colours to
# <folder>/dump<time>. Users configure a cursor of their own: here an underline, which
# must come back at the end.
XTERM=(xterm -xrm 'XTerm*cursorUnderLine: true' -xrm 'XTerm*printModeImmediate: 2'
  -xrm 'XTerm*printOptsImmediate: 1'
  -xrm 'XTerm.vt100.translations: #override Ctrl Shift <Key>F12: print-immediate()')
# xterm_for <folder>: the xterm command line for a run in that folder, into XT.
xterm_for() {
  DUMPDIR=$1
  XT=("${XTERM[@]}" -xrm "XTerm*printFileImmediate: $1/dump")
}

# dump: the screen as xterm prints it, into $SCREEN (every cell "ESC[0;fg;bgm" + glyph,
# each row after "ESC#5") and $TEXT (the glyphs alone).
dump_ready() {
  local f
  f=$(ls "$DUMPDIR"/dump* 2>/dev/null | head -n 1)
  [ -n "$f" ] && [ "$(wc -l <"$f")" -ge 24 ]
}
dump() {
  rm -f "$DUMPDIR"/dump*
  xdotool key ctrl+shift+F12 2>/dev/null
  until_ok 100 dump_ready || fail "xterm wrote no screen dump"
  sleep 0.2
  SCREEN=$(cat "$DUMPDIR"/dump*)
  TEXT=$(sed -e 's/\x1b#5//g' -e 's/\x1b\[[0-9;]*m//g' -e 's/[[:space:]]*$//' <<<"$SCREEN")
}
text_row() { sed -n "${1}p" <<<"$TEXT"; }
# cells <fg;bg> <text>: the dump's form of the text in those colours.
cells() {
  local colours=$1 text=$2 out="" i
  for ((i = 0; i < ${#text}; i++)); do out+=$'\e'"[0;${colours}m${text:i:1}"; done
  printf '%s' "$out"
}
shows_in() {
  grep -qF -- "$(cells "$1" "$2")" <<<"$SCREEN" || fail "no '$2' in colours $1 on the screen"
}
# The key events must reach the program, so every wait polls; a screen to be read back
# must be up to date first.
screen_text_has() {
  dump
  grep -qF -- "$1" <<<"$TEXT"
}

# 1. The key table in viradav-keytest.
CASE="xterm keytest"
mkdir -p "$WORK/keys"
xterm_for "$WORK/keys"
keytest_start "$WORK/keys" "${XT[@]}"
# Keys that Xvfb's US map lacks, read late by the terminal: xdotool must not have taken
# their binding back before the terminal looks them up.
press_late "84 00" adiaeresis
press_late "E1 00" ssharp
# Keypad keys that xdotool reaches only with NumLock (the digits) are left out: xdotool
# toggles NumLock for them and does not put it back.
press_table <<'KEYS'
00 3B F1
00 3F F5
00 44 F10
00 86 F12
00 54 shift+F1
00 58 shift+F5
00 5E ctrl+F1
00 8A ctrl+F12
00 68 alt+F1
00 71 alt+F10
00 48 Up
00 4B Left
00 47 Home
00 4F End
00 49 Prior
00 51 Next
00 53 Delete
00 73 ctrl+Left
00 74 ctrl+Right
00 77 ctrl+Home
00 84 ctrl+Prior
00 93 ctrl+Delete
00 97 alt+Home
00 98 alt+Up
00 A1 alt+Next
00 A3 alt+Delete
0D 1C Return
0A 1C ctrl+Return
08 0E BackSpace
7F 0E ctrl+BackSpace
08 23 ctrl+h
09 0F Tab
00 0F shift+Tab
00 94 ctrl+Tab
0D E0 KP_Enter
0A E0 ctrl+KP_Enter
2B 4E KP_Add
2D 4A KP_Subtract
00 47 KP_Home
00 48 KP_Up
00 51 KP_Next
01 1E ctrl+a
03 2E ctrl+c
13 1F ctrl+s
00 03 ctrl+2
1B 1A ctrl+bracketleft
00 20 alt+d
00 2D alt+x
00 78 alt+1
61 1E a
41 1E A
21 02 exclam
20 39 space
84 00 adiaeresis
E1 00 ssharp
1B 01 Escape
KEYS

# 80 x 24: the card without its top row, which is in the window title.
until_ok 50 title_is "viradav-keytest: Tasten, Zeichensatz, Farben        Ende: zweimal Esc" ||
  fail "window title is '$(title)'"
until_ok 50 screen_text_has "Letzte Taste: key 1B 01" || fail "last key not shown"
grep -qF "viradav-keytest: Tasten" <<<"$TEXT" && fail "the top row is on the screen at 80 x 24"
[ "$(text_row 1)" = "╔══════════════════════════════════════╗┌──────────────────────────────────────┐" ] ||
  fail "row 1 is not the frames' top: $(text_row 1)"
for want in "║ Doppelrahmen" "│ Einfacher Rahmen" "Pfeile:  ↑ ↓ → ←" "Umlaute: ä ö ü Ä Ö Ü ß" \
  "░▒▓█▄▀" "┌─┬┐ ╔═╦╗ ├┼┤ ╠╬╣"; do
  grep -qF -- "$want" <<<"$TEXT" || fail "card lacks '$want'"
done
grep -q 'TERM=xterm$' <<<"$TEXT" || fail "not run under TERM=xterm"
# The 16 colours as 16 (TERM=xterm says 8): PC 1 blue, 4 red, 9 light blue, 14 yellow;
# the bright ones with 90-97 and 100-107, never bold.
shows_in "34;40" "1"
shows_in "31;40" "4"
shows_in "94;40" "9"
shows_in "93;40" "E"
shows_in "97;44" "1"
shows_in "30;104" "9"
shows_in "30;107" "F"
shows_in "97;44" "╔═══"
shows_in "93;44" "Umlaute: ä"
grep -qF $'\e[0;1;' <<<"$SCREEN" && fail "bold on the screen: bright colours must not be bold"

press "7A 2C" z
keytest_end
check_restored 'ESCP1$r4 qESC'

# 2. The program as a new user meets it: error 32, the main screen, a pull-down, F10 J.
CASE="xterm program"
DIR=$WORK/program
mkdir -p "$DIR"
xterm_for "$DIR"
program_start "$DIR" "${XT[@]}"
until_ok 100 screen_text_has "Konfiguration nicht geladen. Abbruch mit <ESC>" || fail "no error 32"
grep -qF "KYR OMNIBRENNER" <<<"$TEXT" && fail "the title line is on the screen at 80 x 24"
text_row 1 | grep -q '^┌──────' || fail "row 1 is not the main frame's top: $(text_row 1)"
text_row 24 | grep -qF "F2-Save  F3-Load  F4-Select  F5-Auto  F6-Verify  F7-Read  F8-Blank  F10-Quit" ||
  fail "row 24 is not the function-key line: $(text_row 24)"
shows_in "31;47" "F10"
xdotool key Escape 2>/dev/null
until_ok 100 screen_text_has " Load   " || fail "the File pull-down did not open"
until_ok 50 exists "$DIR/viradav.\$\$\$" || fail "no swap file while running"
shows_in "97;41" " Load   "
shows_in "93;44" "ave"  # the rest of " Save ", after its hot letter
xdotool key Right 2>/dev/null
until_ok 100 screen_text_has "Device" || fail "Right did not open the Type pull-down"
xdotool key F10 2>/dev/null
until_ok 100 screen_text_has "Wollen Sie wirklich beenden?" || fail "F10 did not ask question 14"
xdotool key j 2>/dev/null
check_restored 'ESCP1$r4 qESC'
gone "$DIR/viradav.\$\$\$" || fail "the swap file was left behind"

echo "PASS: keys, screen, colours, 80 x 24 and restore in xterm"
