#!/usr/bin/env bash
# Whole-program figures through termbench (../shared/tools/termbench, needs python3-pyte):
# start-up to the first complete screen in 2,844 and 20,000 files, each beside `ls -l` of the
# same directory into a file in the same run; bytes and latency per Down and PgDn key; peak RSS;
# CPU time over 5 idle seconds. Run by hand on a Release build: bench/whole_program.sh [bv9]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tb=${TERMBENCH:-$top/../shared/tools/termbench}
fix=${FIXTURES:-/tmp/bv9-fixtures}
bin=$(realpath "${1:-$top/build/bv9}")
runs=${RUNS:-7}

"$tb/mkfixtures" "$fix" 2844 20000 >/dev/null

# Median milliseconds of `ls -l DIR > file` over the runs.
ls_anchor() {
  python3 - "$1" "$runs" <<'PY'
import subprocess, sys, time, statistics, tempfile
d, n = sys.argv[1], int(sys.argv[2])
out = tempfile.NamedTemporaryFile()
ts = []
for _ in range(n + 1):
    t = time.perf_counter()
    subprocess.run(["ls", "-l", d], stdout=out, check=True)
    ts.append((time.perf_counter() - t) * 1000)
print("%.2f" % statistics.median(ts[1:]))
PY
}

bench() {  # dir ready-regex key label
  "$tb/termbench" -q -r "$runs" --warmup 1 -n 20 --cwd "$1" --clean-env --env LANG=C.UTF-8 \
    --env BV9_DRIVE_C=/ --ready "$2" --key "$3" --quit '<esc>' --quit 'y' --label "$4" -- "$bin" |
    tail -n 1
}

for n in 2844 20000; do
  d="$fix/d$n"
  # file00001.txt is not an 8.3 name: the larger set shows aliases, and its full-list report.
  first=$([ "$n" = 2844 ] && echo 'FILE0001\.TXT[\s\S]*Path:' || echo 'Too many Files!')
  echo "== $n files: ls -l anchor $(ls_anchor "$d") ms"
  bench "$d" "$first" '<down>' "bv9 d$n down"
  bench "$d" "$first" '<pgdn>' "bv9 d$n pgdn"
done

# CPU time while waiting for a key.
python3 - "$bin" "$fix/d2844" <<'PY'
import os, pty, sys, time
pid, fd = pty.fork()
if pid == 0:
    os.chdir(sys.argv[2])
    os.execve(sys.argv[1], ["bv9"], {"TERM": "xterm-256color", "LANG": "C.UTF-8",
                                     "BV9_DRIVE_C": "/", "PATH": "/usr/bin:/bin"})
def drain(t):
    end = time.time() + t
    while time.time() < end:
        try:
            import select
            if select.select([fd], [], [], 0.05)[0]:
                os.read(fd, 65536)
        except OSError:
            break
def cpu():
    f = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(f[11]) + int(f[12])) / os.sysconf("SC_CLK_TCK")
drain(1.0)
before = cpu()
drain(5.0)
print("== idle CPU over 5 s: %.3f s" % (cpu() - before))
os.kill(pid, 9)
PY
