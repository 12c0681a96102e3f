#!/usr/bin/env python3
"""The directory picker fw opening a large tree (default /usr) to a complete first screen, beside
bv9 starting in the same directory, the two alternating in one run: from the start of the process
to its first wait for a key (BV9_WAIT_MARK), which comes once the whole screen is out; medians of
RUNS rounds (FW_ARGS=/E times the tree shown fully expanded). Run by hand on a release build:
bench/picker_start.py build/fw build/bv9 [DIR]"""
import fcntl, os, pty, select, signal, statistics, struct, sys, termios, time

fw, bv9 = (os.path.realpath(a) for a in sys.argv[1:3])
directory = os.path.realpath(sys.argv[3] if len(sys.argv) > 3 else "/usr")
runs = int(os.environ.get("RUNS", "21"))
MARK = b"\x1b_bv9-wait;"


fw_args = os.environ.get("FW_ARGS", "").split()


def first_screen(binary, args=()):
    """Milliseconds from the fork to the program's first wait for a key."""
    start = time.perf_counter()
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.chdir(directory)
        os.execve(binary, [os.path.basename(binary), *args],
                  {"TERM": "xterm-256color", "LANG": "C.UTF-8", "BV9_WAIT_MARK": "1",
                   "PATH": "/usr/bin:/bin", "HOME": "/tmp"})
    seen = b""
    elapsed = None
    deadline = start + 10
    while elapsed is None and time.perf_counter() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        seen = seen[-len(MARK):] + chunk
        if MARK in seen:
            elapsed = (time.perf_counter() - start) * 1000
    os.kill(pid, signal.SIGTERM)
    os.waitpid(pid, 0)
    os.close(fd)
    if elapsed is None:
        sys.exit(f"{binary} showed no complete screen within 10 s")
    return elapsed


times = {"fw": [], "bv9": []}
for _ in range(runs):
    times["fw"].append(first_screen(fw, fw_args))
    times["bv9"].append(first_screen(bv9))
for name, values in times.items():
    print(f"{name} in {directory}: median {statistics.median(values):.1f} ms, "
          f"max {max(values):.1f} ms ({runs} runs)")
print(f"fw / bv9: {statistics.median(times['fw']) / statistics.median(times['bv9']):.2f}")
