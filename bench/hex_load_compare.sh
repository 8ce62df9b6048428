#!/usr/bin/env bash
# Whole process against whole process on the same files: File / Load + Save of a whole
# program (bench_file_roundtrip) beside srec_cat converting the same file to binary, a
# tight single-pass decoder written for the comparison (bench_tight_decode) and, for a
# binary file, cp. The program's save puts its file on the disk (fsync) before it
# replaces the old one; the "+ fsync", "cp; sync FILE" and "dd conv=fsync" rows do that
# work too (the program also syncs the folder after the rename; they do not). The
# data are 16 MiB of random bytes, given as Motorola S3 and Intel (MCS86) files made by
# srec_cat and as the binary file itself; every output is checked against the data.
# Each case runs its commands in turn, A B C A B C ..., after a warm-up; the table
# gives wall time min / median and the median processor time (user + system: the work
# without the waits for the disk), viradav's time over each reference's (of the minima,
# of the medians and of the processor times) beside the goal, and each process's peak
# resident memory (one more run under /usr/bin/time).
#
# Usage: bench/hex_load_compare.sh <build-dir> [runs]   (default 7 runs per command)
set -euo pipefail
build=${1:?usage: $0 <build-dir> [runs]}
runs=${2:-7}
for tool in bench_file_roundtrip bench_tight_decode; do
  [ -x "$build/$tool" ] || { echo "no $build/$tool: build the target $tool" >&2; exit 2; }
done
command -v srec_cat >/dev/null || { echo "srec_cat missing: apt-get install srecord" >&2; exit 2; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
head -c 16777216 /dev/urandom >"$dir/data.bin"
cp "$dir/data.bin" "$dir/in.bin"
srec_cat "$dir/data.bin" -binary -execution-start-address=0 -o "$dir/data.s37" -motorola \
  -address-length=4
srec_cat "$dir/data.bin" -binary -o "$dir/data.hex" -intel

python3 - "$build" "$dir" "$runs" <<'PY'
import os, statistics, subprocess, sys, time, filecmp

build, d, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = os.path.join(d, "data.bin")
mib = os.path.getsize(data) / 2**20

def run(cmd, out):
    """Wall time and processor time (user + system) of one run of cmd."""
    if os.path.exists(out):
        os.unlink(out)
    t0 = time.perf_counter()
    child = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - t0
    child.returncode = 0  # reaped above
    if status != 0 or not filecmp.cmp(out, data, shallow=False):
        sys.exit("%s: failed or wrong output" % " ".join(cmd))
    return wall, usage.ru_utime + usage.ru_stime

def peak_mb(cmd):
    # One more run under /usr/bin/time: a process forked from this interpreter would
    # count the interpreter's own memory as its peak.
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    return int(r.stderr.strip().splitlines()[-1]) / 1024

def case(title, file, commands):
    size = os.path.getsize(os.path.join(d, file))
    print("%s: %.0f MiB of data in a %.1f MB file, load + save as binary, %d runs each"
          % (title, mib, size / 1e6, runs))
    times = {c[0]: [] for c in commands}
    cpus = {c[0]: [] for c in commands}
    for round in range(runs + 1):  # round 0 is the warm-up
        for name, cmd, out, _ in commands:
            wall, cpu = run(cmd, out)
            if round > 0:
                times[name].append(wall)
                cpus[name].append(cpu)
    ours, our_cpu = times[commands[0][0]], cpus[commands[0][0]]
    for name, cmd, out, goal in commands:
        t, c = times[name], cpus[name]
        med = statistics.median(t)
        line = ("  %-14s min %6.3f s  median %6.3f s  cpu %6.3f s  %6.0f MB/s  peak %5.1f MB" %
                (name, min(t), med, statistics.median(c), mib * 2**20 / med / 1e6, peak_mb(cmd)))
        if goal:
            line += "  viradav/%s min %.2f median %.2f cpu %.2f (goal %s)" % (
                name, min(ours) / min(t), statistics.median(ours) / med,
                statistics.median(our_cpu) / statistics.median(c), goal)
        print(line)
    print()

roundtrip = os.path.join(build, "bench_file_roundtrip")
tight = os.path.join(build, "bench_tight_decode")
out = os.path.join(d, "out.bin")
for title, file, fmt, srec, kind in [("Motorola S3", "data.s37", "6", "-motorola", "s"),
                                     ("Intel MCS86", "data.hex", "3", "-intel", "i")]:
    src = os.path.join(d, file)
    case(title, file, [
        ("viradav", [roundtrip, d, file, fmt, "out.bin"], out, ""),
        ("srec_cat", ["srec_cat", src, srec, "-o", os.path.join(d, "ref.bin"), "-binary"],
         os.path.join(d, "ref.bin"), "<= 0.10"),
        ("tight decoder", [tight, kind, src, os.path.join(d, "tight.bin")],
         os.path.join(d, "tight.bin"), "<= 1.2"),
        ("tight + fsync", [tight, kind, src, os.path.join(d, "tight.bin"), "sync"],
         os.path.join(d, "tight.bin"), "<= 1.2"),
    ])
case("Binary", "in.bin", [
    ("viradav", [roundtrip, d, "in.bin", "0", "out.bin"], out, ""),
    ("cp", ["cp", os.path.join(d, "in.bin"), os.path.join(d, "copy.bin")],
     os.path.join(d, "copy.bin"), "<= 2"),
    ("cp; sync FILE", ["sh", "-c", 'cp "$1" "$2" && sync "$2"', "sh",
                       os.path.join(d, "in.bin"), os.path.join(d, "copy.bin")],
     os.path.join(d, "copy.bin"), "<= 2"),
    ("dd conv=fsync", ["dd", "if=" + os.path.join(d, "in.bin"), "of=" + os.path.join(d, "copy.bin"),
                       "bs=1M", "conv=fsync", "status=none"], os.path.join(d, "copy.bin"), "<= 2"),
])
PY
