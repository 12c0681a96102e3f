#!/usr/bin/env bash
# The viewer on a 100 MB text file, through termbench (../shared/tools/termbench, needs
# python3-pyte): opening it (Alt-V), PgDn and End per key, and peak RSS; each beside `less` on
# the same file in the same run. Two files: 1.26 million short lines (the viewer stops at 65,529
# lines) and 52,000 lines of 2,009 characters (the whole file is indexed).
# Run by hand on a Release build: bench/viewer.sh [bv9]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tb=${TERMBENCH:-$top/../shared/tools/termbench}/termbench
fix=${FIXTURES:-/tmp/bv9-viewer-fixtures}
bin=$(realpath "${1:-$top/build/bv9}")
runs=${RUNS:-5}

mkdir -p "$fix/short" "$fix/wide"
python3 - "$fix" <<'PY'
import os, sys
fix = sys.argv[1]
def make(path, line):
    if os.path.exists(path) and os.path.getsize(path) >= 100 << 20:
        return
    with open(path, "w") as f:
        i, size = 1, 0
        while size < 100 << 20:
            text = line(i)
            f.write(text)
            size += len(text)
            i += 1
make(fix + "/short/big.txt",
     lambda i: "%08d The quick brown fox jumps over the lazy dog; a line of a large text file.\n" % i)
make(fix + "/wide/wide.txt", lambda i: "%08d " % i + "wide text " * 200 + "\n")
PY

bv9() {  # dir name key count label
  local pre=()
  [ "$3" != '<m-v>' ] && pre=(--pre '<m-v>')
  "$tb" -q -r "$runs" --warmup 1 -n "$4" --cwd "$fix/$1" --clean-env --env LANG=C.UTF-8 \
    --env "BV9_DRIVE_C=$fix/$1" --ready "${2^^}[\\s\\S]*Path:" "${pre[@]}" --key "$3" \
    --quit '<esc>' --quit '<esc>' --quit 'y' --label "bv9 $1 $3" -- "$bin" | tail -n 1
}

less_() {  # dir name key count label
  "$tb" -q -r "$runs" --warmup 1 -n "$4" --cwd "$fix/$1" --clean-env --env LANG=C.UTF-8 \
    --ready '00000001' --key "$3" --quit 'q' --label "less $1 $3" -- less -S "$2" | tail -n 1
}

for set in "short big.txt" "wide wide.txt"; do
  read -r dir name <<<"$set"
  bv9 "$dir" "${name/./\\.}" '<m-v>' 1
  bv9 "$dir" "${name/./\\.}" '<pgdn>' 20
  bv9 "$dir" "${name/./\\.}" '<end>' 3
  less_ "$dir" "$name" '<pgdn>' 20
  less_ "$dir" "$name" '<end>' 3
done

# Alt-V to the first full page of text on the screen (milliseconds, median of the runs), beside
# `less` from its start to the same page.
/usr/bin/python3 - "$bin" "$fix" "$runs" <<'PY'
import fcntl, os, pty, select, statistics, struct, sys, termios, time
import pyte
binary, fix, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def until(fd, screen, stream, pattern, limit=10.0):
    end = time.perf_counter() + limit
    while time.perf_counter() < end:
        if select.select([fd], [], [], 0.01)[0]:
            try:
                stream.feed(os.read(fd, 1 << 16).decode("utf-8", "replace"))
            except OSError:
                return False
        if pattern(screen):
            return True
    return False

def run(argv, cwd, env, ready, key, page):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execve(argv[0], argv, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    screen = pyte.Screen(80, 25)
    stream = pyte.Stream(screen)
    if ready is not None:
        until(fd, screen, stream, lambda s: ready in "\n".join(s.display))
        time.sleep(0.1)
    start = time.perf_counter()
    if key:
        os.write(fd, key)
    ok = until(fd, screen, stream, lambda s: any(page in row for row in s.display))
    took = (time.perf_counter() - start) * 1000
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    os.close(fd)
    return took if ok else float("nan")

for d, name, page in (("short", "big.txt", "00000021 "), ("wide", "wide.txt", "00000021 ")):
    env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin",
           "BV9_DRIVE_C": f"{fix}/{d}", "HOME": f"{fix}/{d}"}
    bv = [run([binary], f"{fix}/{d}", env, "Path:", b"\x1bv", page) for _ in range(runs)]
    ls = [run(["/usr/bin/less", "-S", name], f"{fix}/{d}", env, None, None, page)
          for _ in range(runs)]
    print(f"{d}: Alt-V to the first page {statistics.median(bv):.1f} ms; "
          f"less start to the first page {statistics.median(ls):.1f} ms")
PY
