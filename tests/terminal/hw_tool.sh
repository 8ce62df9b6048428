#!/bin/bash
# viradav-hw in a scratch folder: every command, the file it writes, the images it
# creates and erases, and the refusals (bad values, names leading out of the folder, a
# broken description) with their exit codes. No terminal needed.
# Usage: hw_tool.sh <builddir>
set -u
BUILD=${1:?usage: hw_tool.sh <builddir>}
HW=$(cd "$BUILD" && pwd)/viradav-hw
if [ ! -x "$HW" ]; then
  echo "FAIL: $HW is not built"
  exit 1
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1

FAILS=0
fail() {
  echo "FAIL: $*"
  FAILS=$((FAILS + 1))
}
# run EXPECTED_RC ARGS...: runs the tool, keeps its output in $OUT
run() {
  local want=$1
  shift
  OUT=$("$HW" "$@" 2>&1)
  local rc=$?
  [ "$rc" -eq "$want" ] || fail "viradav-hw $* gave exit code $rc, not $want: $OUT"
}
has() { grep -qF -- "$2" "$1" || fail "$1 lacks '$2'"; }
lacks() { if grep -qF -- "$2" "$1"; then fail "$1 still has '$2'"; fi; }
said() { case "$OUT" in *"$1"*) ;; *) fail "output lacks '$1': $OUT" ;; esac; }
# bytes FILE: the distinct byte values of a file, as hex, one line
bytes() { od -An -v -tx1 "$1" | tr -s ' \n' '\n\n' | grep -v '^$' | sort -u | tr '\n' ' '; }

# ---- Without a file: the defaults, nothing written ----
run 0 show
said "not there: the program uses these defaults"
said "Socket 1: 2764 EPROM, 8 KiB, erased FF"
[ -e viradav.hw ] && fail "show wrote a file"
run 0 adapter eprom
said "no file written"
[ -e viradav.hw ] && fail "an unchanged default wrote a file"

# ---- insert creates the file and an erased image ----
run 0 insert 2764
said "created $WORK/socket1.bin: an erased 2764"
has viradav.hw "[socket 1]"
has viradav.hw "image = socket1.bin"
[ "$(stat -c %s socket1.bin)" = 8192 ] || fail "socket1.bin is not 8192 bytes"
[ "$(bytes socket1.bin)" = "ff " ] || fail "socket1.bin is not erased: $(bytes socket1.bin)"
run 0 adapter gang
run 0 insert --socket 2 8748 ctrl.bin
said "does not fit the gang adapter"
[ "$(stat -c %s ctrl.bin)" = 1024 ] || fail "ctrl.bin is not 1024 bytes"
[ "$(bytes ctrl.bin)" = "00 " ] || fail "an erased 8748 reads 00: $(bytes ctrl.bin)"
run 0 insert --socket=3 28c256
has viradav.hw "type = 28C256"

# ---- erase: the UV lamp ----
printf '\x12\x34' | dd of=socket1.bin conv=notrunc status=none
run 0 show
said "image socket1.bin: 2 of 8192 bytes programmed"
run 0 erase
said "the 2764 is erased (every byte FF)"
[ "$(bytes socket1.bin)" = "ff " ] || fail "erase left $(bytes socket1.bin)"
[ "$(stat -c %s socket1.bin)" = 8192 ] || fail "erase changed the size"

# ---- faults ----
run 0 fault cell 0123
has viradav.hw "fault = cell 0123"
run 0 fault --socket 3 busy
run 0 fault stuck 10 3 1
has viradav.hw "fault = stuck 0010 3 1"
run 2 fault cell 2000
said "lies outside the 2764"
run 2 fault busy
said "fault busy is for EEPROMs"
run 2 fault melt
said "unknown fault"
run 1 fault --socket 5 need 3
said "socket 5 is empty"
run 0 fault nocard
has viradav.hw "fault = nocard"
run 2 fault --socket 1 nocard
run 0 fault --socket 1 clear
lacks viradav.hw "fault = cell 0123"
has viradav.hw "fault = busy"
run 0 fault clear
lacks viradav.hw "fault ="

# ---- card, clock, trace ----
run 0 card direct 310
has viradav.hw "card = direct"
has viradav.hw "jumper = 310"
cp viradav.hw before.hw
run 2 card sim 305
said "multiples of 8"
cmp -s viradav.hw before.hw || fail "a refused command changed the file"
run 2 card maybe
run 0 card sim
has viradav.hw "jumper = 310"
# The real card never on the PC's own ports; the simulated one may sit there.
cp viradav.hw before.hw
for jumper in 0 60 1F0 210 3B8 3D0 3F0; do
  run 2 card direct $jumper
  said "belong to the PC's own devices"
done
cmp -s viradav.hw before.hw || fail "a refused real card changed the file"
run 0 card sim 60
run 2 card direct
said "ports 060-067"
run 0 card direct 1E8
has viradav.hw "jumper = 1E8"
run 0 card sim 310
run 0 clock real
has viradav.hw "clock = real"
run 2 clock fast
run 0 trace run.txt
has viradav.hw "trace = run.txt"
run 2 trace /etc/trace.txt
said "absolute paths are not allowed"
run 2 trace ../trace.txt
run 0 trace off
has viradav.hw "trace = off"
run 0 wave prog.vcd
has viradav.hw "wave = prog.vcd"
run 0 show
said "Wave:     $PWD/prog.vcd"
said "Violations: none in the last run"
run 2 wave ../prog.vcd
said "wave file \"../prog.vcd\""
run 0 wave off
has viradav.hw "wave = off"

# ---- names that would leave the folder ----
run 2 insert 2764 ../evil.bin
said "\"..\" is not allowed"
run 2 insert 2764 /tmp/evil.bin
[ -e ../evil.bin ] && fail "an image was written outside the folder"
run 2 insert 27C512
said "knows no part"
ln -s /tmp "$WORK/out"
run 1 insert 2716 out/evil.bin
said "leads out of the folder"

# ---- an image too large for its part is left alone ----
head -c 4096 /dev/zero > big.bin
run 1 insert 2716 big.bin
said "holds 4096 bytes, more than the 2716's 2048"
[ "$(stat -c %s big.bin)" = 4096 ] || fail "big.bin was changed"

# ---- remove ----
run 0 remove --socket 3
lacks viradav.hw "[socket 3]"
[ -e socket3.bin ] || fail "remove deleted the image"
run 0 remove --socket 3
said "empty already"

# ---- a broken description is not written over ----
printf 'card = sim\nthis is not a setting\n' > viradav.hw
cp viradav.hw broken.hw
run 1 insert 2764
said "line 2: expected"
cmp -s viradav.hw broken.hw || fail "a broken description was written over"
run 1 show

# ---- the file in upper case is found and kept under its name ----
rm viradav.hw
printf 'adapter = none\n' > VIRADAV.HW
run 0 adapter 8751
has VIRADAV.HW "adapter = 8751"
[ -e viradav.hw ] && fail "a second description file appeared"

# ---- usage ----
run 0 types
said "28C256  EEPROM"
said "8748    MCS-48 controller     1 KiB, erased 00"
run 0 --help
said "insert [--socket N] TYPE [IMAGE]"
run 2
run 2 frobnicate
said "unknown command"
run 2 insert --socket 9 2764
run 2 insert --socket 1 --socket 2 2764
run 2 show --socket 1

if [ "$FAILS" -ne 0 ]; then
  echo "$FAILS check(s) failed"
  exit 1
fi
echo "PASS"
