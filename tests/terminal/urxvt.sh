#!/bin/bash
# The terminal backend in rxvt-unicode at its default size (80 x 24, TERM=rxvt-unicode-
# 256color) on a virtual X display, with real X key events from xdotool: viradav-keytest
# decodes a table of keys (urxvt's own forms: Ctrl and Shift in the final byte, Alt as a
# leading ESC, the application keypad as cursor keys), the card's top row is the window
# title; then the program shows its title in the window title, and Esc, F10 and J end it.
# After each the terminal's modes are as they were. urxvt has no screen dump, does not
# report its cursor style and has no title stack (its title stays the program's until the
# shell sets one); xterm.sh checks those.
# Usage: urxvt.sh <builddir>
#
# Skips (exit 77) only when Xvfb, urxvt or xdotool is not installed; CI installs them.
set -u
BUILD=$(cd "${1:?usage: urxvt.sh <builddir>}" && pwd)
source "$(dirname "$0")/x11_lib.bash" urxvt

URXVT=(urxvt)
TITLE_STACK=no
export ASK_CURSOR=no  # urxvt would not answer

# 1. The key table. The keypad rows need NumLock off, as a new display starts.
CASE="urxvt keytest"
mkdir -p "$WORK/keys"
keytest_start "$WORK/keys" "${URXVT[@]}"
press_table <<'KEYS'
00 3B F1
00 3F F5
00 44 F10
00 86 F12
00 56 shift+F3
00 58 shift+F5
00 88 shift+F12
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
00 52 Insert
00 53 Delete
00 4B shift+Left
00 73 ctrl+Left
00 8D ctrl+Up
00 77 ctrl+Home
00 93 ctrl+Delete
00 97 alt+Home
00 98 alt+Up
0D 1C Return
08 0E BackSpace
08 23 ctrl+h
09 0F Tab
00 0F shift+Tab
0D E0 KP_Enter
2B 4E KP_Add
2D 4A KP_Subtract
00 47 KP_Home
00 48 KP_Up
00 51 KP_Next
00 52 KP_Insert
00 53 KP_Delete
00 4C KP_Begin
01 1E ctrl+a
03 2E ctrl+c
00 20 alt+d
00 2D alt+x
00 78 alt+1
61 1E a
41 1E A
20 39 space
84 00 adiaeresis
E1 00 ssharp
1B 01 Escape
7A 2C z
KEYS
until_ok 50 title_is "viradav-keytest: Tasten, Zeichensatz, Farben        Ende: zweimal Esc" ||
  fail "window title is '$(title)'"
keytest_end
check_restored

# 2. The program: its title line in the window title at 80 x 24, F10 J ends it.
CASE="urxvt program"
DIR=$WORK/program
mkdir -p "$DIR"
program_start "$DIR" "${URXVT[@]}"
xdotool key Escape 2>/dev/null  # error 32 closes, the menu bar opens
until_ok 100 exists "$DIR/viradav.\$\$\$" || fail "no swap file while running"
sleep 0.3
xdotool key F10 2>/dev/null
sleep 0.3
xdotool key j 2>/dev/null
check_restored
gone "$DIR/viradav.\$\$\$" || fail "the swap file was left behind"

echo "PASS: keys, 80 x 24 and restore in urxvt"
