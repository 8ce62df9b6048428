#!/bin/bash
# Files of the six HEX formats, made by common converter tools (srecord's srec_cat and
# binutils' objcopy) from random binaries, loaded into the real program in tmux through
# File / Load (the file dialog, the format chooser, the offset dialog) and saved back as
# binary through File / Save: the saved bytes must equal the original data. (srec_cat
# writes the end record of Motorola and Tektronix files only when given an execution
# start address.)
# Usage: hexfiles.sh <builddir>. Fails when tmux or a converter is missing (CI installs
# tmux, srecord and binutils).
set -u
BUILD=$(cd "${1:?usage: hexfiles.sh <builddir>}" && pwd)
PROGRAM=$BUILD/viradav
[ -x "$PROGRAM" ] || { echo "FAIL: $PROGRAM is not built"; exit 1; }
NAME=hex
source "$(dirname "$0")/tmux_lib.bash"
need_tools tmux srec_cat objcopy

cd "$WORK"
head -c 8192 /dev/urandom >small.bin
head -c 98304 /dev/urandom >big.bin
srec_cat small.bin -binary -o intel.hex -intel -address-length=2  # Intellec 8/MDS: no extended records
objcopy -I binary -O ihex big.bin mcs86.hex                        # 96 KB: segment records (type 02)
grep -q '^:02000002' mcs86.hex || fail "objcopy wrote no segment records"
srec_cat big.bin -binary -o linear.hex -intel                      # 96 KB: linear address records (type 04)
grep -q '^:020000040001' linear.hex || fail "srec_cat wrote no linear address records"
srec_cat small.bin -binary -o s1.s19 -motorola -address-length=2 -execution-start-address=0  # S1 / S9
srec_cat small.bin -binary -o s2.s28 -motorola -address-length=3 -execution-start-address=0  # S2 / S8 (Exormax)
srec_cat big.bin -binary -o s3.s37 -motorola -address-length=4 -execution-start-address=0  # S3 / S7
srec_cat small.bin -binary -o tek.tek -tektronix -execution-start-address=0

# A settings file with a target (EPROM 2764, 12,5 V, mode 1), so no question comes between.
# IoBase 300h, device 3, Vpp 1, kind 1, mode 1, the name "*.HEX" in its 80-byte field,
# Data Modify allowed.
printf '\x00\x03\x03\x01\x01\x01\x05*.HEX' >VIRADAV.CFG
head -c $((80 - 6)) /dev/zero >>VIRADAV.CFG
printf '\x01' >>VIRADAV.CFG
[ "$(stat -c %s VIRADAV.CFG)" = 87 ] || fail "settings file is not 87 bytes"

# load_and_save <file> <chooser entry 1..6> <original> <output name>
load_and_save() {
  CASE=$1
  T kill-session -t hex >/dev/null 2>&1
  rm -f rc
  T -f /dev/null new-session -d -s hex -x 80 -y 25 -c "$WORK" "'$PROGRAM'; echo \$? >rc.part && mv rc.part rc; exec sleep 60"
  until_ok 50 screen_has "Load   " || fail "the menu did not come up"
  key Escape
  until_ok 50 screen_lacks "Load   " || fail "Esc did not close the pull-down"
  key F3
  until_ok 50 screen_has "Datei lesen" || fail "F3 did not open the load dialog"
  key -l "$1"
  key Enter
  until_ok 50 screen_has "HEX-Files" || fail "no format chooser"
  key Home
  for _ in $(seq 1 "$2"); do key Down; done
  key Enter
  until_ok 50 screen_has "File-Offset" || fail "no offset dialog"
  key Enter
  until_ok 100 screen_has "Buffer" || fail "the load did not end"
  until_ok 50 screen_has "Load   " || fail "the menu did not come back after the load"
  if screen_has "Fehler"; then fail "the load reported an error"; fi
  key Down
  key Enter
  until_ok 50 screen_has "Datei schreiben" || fail "no save dialog"
  key -l "$4"
  key Enter
  until_ok 50 screen_has "File-Bereich" || fail "no range dialog"
  key Enter
  key Enter
  until_ok 100 exists "$WORK/$(echo "$4" | tr A-Z a-z)" || fail "nothing saved"
  until_ok 50 screen_has "Load   " || fail "the menu did not come back after the save"
  key F10
  until_ok 50 screen_has "Wollen Sie wirklich beenden?" || fail "F10 did not ask"
  key J
  until_ok 50 written rc || fail "the program did not end"
  cmp -s "$3" "$(echo "$4" | tr A-Z a-z)" || fail "saved bytes differ from $3"
}

load_and_save intel.hex 1 small.bin out1.bin
load_and_save mcs86.hex 2 big.bin out2.bin
load_and_save linear.hex 2 big.bin out7.bin
load_and_save s1.s19 3 small.bin out3.bin
load_and_save s2.s28 4 small.bin out4.bin
load_and_save s3.s37 5 big.bin out5.bin
load_and_save tek.tek 6 small.bin out6.bin
echo "PASS: six HEX formats from srec_cat and objcopy loaded and saved back in tmux"
