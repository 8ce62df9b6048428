#!/bin/bash
# The card and its adapter in a real terminal: the program started on the default
# simulated card shows the 8-bit EPROM socket on the adapter line; with the hardware
# description saying "no card" it starts with error 25; with the gang adapter fitted
# while it runs, Module Select finds it; IO - Adresse refuses a system address, asks
# for COM1, and once the card's jumper is moved to 280 finds the card there and writes
# the new address into VIRADAV.CFG. Usage: detection.sh <builddir>
#
# Fails, never skips, when tmux is missing: CI installs it.
set -u
BUILD=$(cd "${1:?usage: detection.sh <builddir>}" && pwd)
PROGRAM=$BUILD/viradav
HW=$BUILD/viradav-hw
[ -x "$PROGRAM" ] || { echo "FAIL: $PROGRAM is not built"; exit 1; }
[ -x "$HW" ] || { echo "FAIL: $HW is not built"; exit 1; }
NAME=detect
source "$(dirname "$0")/tmux_lib.bash"
need_tools tmux

DIR=$WORK/folder
mkdir -p "$DIR"
hw() { (cd "$DIR" && "$HW" "$@" >/dev/null) || fail "viradav-hw $* refused"; }
start() {
  T kill-session -t detect >/dev/null 2>&1
  T -f /dev/null new-session -d -s detect -x 80 -y 25 -c "$DIR" "'$PROGRAM'; exec sleep 60"
  until_ok 50 screen_has "KYR OMNIBRENNER" || fail "the title line did not appear"
}
quit() {
  key F10
  until_ok 50 screen_has "Wollen Sie wirklich beenden?" || fail "no question 14"
  key j
  until_ok 50 gone "$DIR/viradav.\$\$\$" || fail "the program did not end"
}
# The box on row 12 and the adapter line on row 21.
box_has() { until_ok 50 screen_has "$1" || fail "no box: $1"; }
ADAPTER_EPROM="Angeschlossener Adapter: 8 Bit-EPROM    "
ADAPTER_GANG="Angeschlossener Adapter: 8 Bit-Multi    "

# 1. The default card: no settings file (error 32), then the adapter line.
start
box_has "Konfiguration nicht geladen. Abbruch mit <ESC>"
key Escape
until_ok 50 screen_has "$ADAPTER_EPROM" || fail "no adapter line"
quit

# 2. No card: error 25 at start, the adapter line stays empty.
hw card none
start
box_has "Konfiguration nicht geladen"
key Escape
box_has "RE-Vader nicht vorhanden. Abbruch mit <ESC>"
key Escape
until_ok 50 screen_has "Load   " || fail "the File pull-down did not open"
screen_lacks "Angeschlossener Adapter" || fail "an adapter line without a card"
quit

# 3. The simulated card again; the gang adapter goes on while the program runs, and
#    Type / Module Select asks question 11 with no adapter named, then finds it.
hw card sim
hw adapter eprom
start
key Escape  # error 32
until_ok 50 screen_has "$ADAPTER_EPROM" || fail "no adapter line"
hw adapter gang
key Right Down Down
until_ok 50 screen_has "Module Select" || fail "no Type pull-down"
key Enter
box_has "Nach  wechseln: FERTIG?  Ja/Nein"
key j
until_ok 50 screen_has "$ADAPTER_GANG" || fail "Module Select did not find the gang adapter"

# 4. Options / IO - Adresse: 3F5 is the system's (error 27), 3FA is COM1's (no), the
#    jumper goes to 280, and 280 (not documented, yes; adjusted, yes) finds the card.
key Right Right Right Down Down Down Down
until_ok 50 screen_has "IO - Adresse" || fail "no Options pull-down"
key Enter
box_has "Ist das RE-Vader auf die neue IO-Adresse eingestellt? Ja/Nein"
key j
until_ok 50 screen_has "IO-Start" || fail "no IO dialog"
screen_has "\$000300" || fail "the dialog does not propose 300"
key 3 F 5 Enter
box_has "IO von System belegt. Abbruch mit <ESC>"
key Escape
until_ok 50 screen_has "\$000300" || fail "the dialog did not reopen with 300"
key 3 F A Enter
box_has "IO für COM1 reserviert. BELEGEN?  Ja/Nein"
key n
until_ok 50 screen_has "\$0003F8" || fail "the dialog did not reopen with 3F8"
hw card sim 280
key 2 8 0 Enter
box_has "IO-Adresse ist nicht dokumentiert. BELEGEN? Ja/Nein"
key j
box_has "IO-Adresse auf \$0280 justiert. OK?  Ja/Nein"
key j
until_ok 50 screen_lacks "justiert" || fail "question 22 did not close"
until_ok 50 screen_has "$ADAPTER_GANG" || fail "no adapter line at 280"
screen_lacks "RE-Vader nicht vorhanden" || fail "the card was not found at 280"
until_ok 50 exists "$DIR/viradav.cfg" || fail "no settings file written"
[ "$(od -An -tx1 -N2 "$DIR/viradav.cfg" | tr -d ' ')" = 8002 ] \
  || fail "VIRADAV.CFG does not hold 280: $(od -An -tx1 -N2 "$DIR/viradav.cfg")"
quit

# 5. The next start reads 280 and finds the card there without a box.
start
until_ok 50 screen_has "$ADAPTER_GANG" || fail "the next start did not find the card at 280"
screen_lacks "Abbruch mit <ESC>" || fail "a box at the next start"
quit
echo "PASS"
