#!/bin/bash
# The command line as a new user meets it, on the built programs in a scratch folder
# with the simulated card set up by viradav-hw: program a 2764 from a HEX file and find
# the file's bytes in the part's image, verify it, a dead cell in a fresh part found at
# its address, a read that srec_cat turns into the same bytes, the refusal of a voltage
# the mode does not permit, a bad record named by its line, the wrong adapter, the JSON
# object; then in a tmux terminal the progress line and Ctrl-C while programming (exit
# 130, the bytes before it programmed, none after). Usage: commands.sh <builddir>
#
# Fails, never skips, when tmux or srec_cat is missing: CI installs them.
set -u
BUILD=$(cd "${1:?usage: commands.sh <builddir>}" && pwd)
for program in viradav viradav-hw; do
  [ -x "$BUILD/$program" ] || { echo "FAIL: $BUILD/$program is not built"; exit 1; }
done
NAME=cmds
source "$(dirname "$0")/tmux_lib.bash"
need_tools tmux srec_cat objcopy cmp od
DIR=$WORK/folder
mkdir -p "$DIR"
cd "$DIR" || exit 1

# run <program> <args...>: fills rc, out, err; stdin and stderr are no terminal.
run() {
  "$BUILD/$1" "${@:2}" </dev/null >"$WORK/out" 2>"$WORK/err"
  rc=$?
  out=$(cat "$WORK/out")
  err=$(cat "$WORK/err")
}
hw() { "$BUILD/viradav-hw" "$@" >/dev/null || fail "viradav-hw $*"; }

hw insert 2764 chip.bin
head -c 8192 /dev/urandom >fw.bin
objcopy -I binary -O ihex fw.bin firmware.hex

# 1. Program, and the part holds the file.
run viradav program -d 2764 -m "Fast 25/3" --vpp 12.5 firmware.hex
[ "$rc" = 0 ] || fail "program: exit $rc: $out $err"
grep -qF "pulses per byte: least" <<<"$out" || fail "program told no pulses: $out"
cmp -s chip.bin fw.bin || fail "chip.bin does not hold the file's bytes"
[ -e "$DIR/viradav.\$\$\$" ] && fail "a command left a swap file"
run viradav verify -d 2764 firmware.hex
[ "$rc" = 0 ] || fail "verify: exit $rc: $out $err"
grep -qF "Verify OK" <<<"$out" || fail "verify said: $out"

# 2. A cell that never programs, in a fresh part: program and verify fail there.
hw fault cell 10
hw erase
run viradav program -d 2764 firmware.hex
[ "$rc" = 1 ] || fail "program with a dead cell: exit $rc: $out"
grep -qF "Fehlerhafte Programmierung at 000010" <<<"$out" || fail "program said: $out"
run viradav verify -d 2764 firmware.hex
[ "$rc" = 1 ] || fail "verify of a failed part: exit $rc"
grep -qE "^  000010 " <<<"$out" || fail "verify did not show the difference at 000010: $out"
run viradav verify --json -d 2764 firmware.hex
[ "$rc" = 1 ] || fail "verify --json: exit $rc"
grep -qF '"result":"failed"' <<<"$out" || fail "JSON without the result: $out"
grep -qF '{"address":"000010"' <<<"$out" || fail "JSON without the first difference: $out"
[ "$(wc -l <<<"$out")" = 1 ] || fail "--json printed more than one line: $out"

# 3. Read into a HEX file that srec_cat turns into the same bytes.
hw fault clear
hw erase
run viradav program -q -d 2764 firmware.hex
[ "$rc" = 0 ] && [ -z "$out" ] || fail "program -q: exit $rc, printed: $out"
run viradav read -d 2764 out.hex
[ "$rc" = 0 ] || fail "read: exit $rc: $out $err"
srec_cat out.hex -intel -o out.bin -binary || fail "srec_cat could not read out.hex"
cmp -s out.bin fw.bin || fail "the read file does not hold the part's bytes"
run viradav read -d 2764 --range 100:1FF out.s19
srec_cat out.s19 -motorola -o part.bin -binary || fail "srec_cat could not read out.s19"
cmp -s part.bin <(tail -c +257 fw.bin | head -c 256) || fail "the S19 file does not hold 100..1FF from its address 0"

# 4. Usage and input errors: exit 2, one line naming what is wrong.
run viradav program -d 2764 -m "Fast 25/3" --vpp 25 firmware.hex
[ "$rc" = 2 ] || fail "a voltage the mode does not permit: exit $rc"
grep -qF "permitted: 12.5" <<<"$err" || fail "the refusal lists no choices: $err"
run viradav verify -d 2765 firmware.hex
[ "$rc" = 2 ] && grep -qF "2716, 2732, 2764" <<<"$err" || fail "unknown device: exit $rc: $err"
sed '3s/^\(.\{9\}\)./\1G/' firmware.hex >bad.hex  # a data digit that is none
run viradav verify -d 2764 bad.hex
[ "$rc" = 2 ] || fail "a bad record: exit $rc"
grep -qF "bad.hex:3: bad record" <<<"$err" || fail "the bad record's line is not named: $err"

# 5. Hardware: the part needs another socket.
hw adapter 8748
run viradav blank -d 2764
[ "$rc" = 3 ] || fail "the wrong adapter: exit $rc: $out"
grep -qF "needs the 8 Bit-EPROM, not the 8748-Sockel" <<<"$out" || fail "wrong adapter said: $out"
hw adapter eprom

# 6. In a terminal: the progress line on standard error, and Ctrl-C while programming.
hw clock real
hw erase
T -f /dev/null new-session -d -s "$NAME" -x 100 -y 10 -c "$DIR" \
  "'$BUILD/viradav' program --no-blank -d 2764 firmware.hex; echo \$? >'$WORK/rc.part' && mv '$WORK/rc.part' '$WORK/rc'; exec sleep 60"
until_ok 100 screen_has "left" || fail "no progress line with the time left"
screen_has "Program   " || fail "the progress line does not name the operation"
key C-c
until_ok 100 written "$WORK/rc" || fail "Ctrl-C did not end the command"
[ "$(cat "$WORK/rc")" = 130 ] || fail "Ctrl-C: exit $(cat "$WORK/rc")"
until_ok 50 screen_has "program: stopped by Ctrl-C at " || fail "Ctrl-C was not told with its address"
# The bytes before the stop are the file's, none after it was touched.
done=0
while [ "$done" -lt 8192 ] && cmp -s <(head -c $((done + 1)) chip.bin) <(head -c $((done + 1)) fw.bin); do
  done=$((done + 64))
done
[ "$done" -gt 0 ] && [ "$done" -lt 8192 ] || fail "programming did not stop part-way ($done bytes)"
erased=$(tail -c +$((done + 130)) chip.bin | od -An -v -tx1 | tr -d ' \n' | tr -d 'f' | wc -c)
[ "$erased" = 0 ] || fail "bytes after the stop were programmed"
echo "PASS"
