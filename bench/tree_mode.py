#!/usr/bin/env python3
"""Tree mode in a directory of 2,000 subdirectories: F7 until the screen is complete, then Right
into a subdirectory and Left back to the 2,000 (the list read again and the pointer found by
name), each from the key to the last byte of the screen it causes; medians of RUNS rounds.
Run by hand on a release build: bench/tree_mode.py build/bv9 [scratch directory]"""
import fcntl, os, pty, shutil, statistics, struct, sys, tempfile, termios, time

from pty_quiet import read_until_quiet

binary = os.path.realpath(sys.argv[1])
scratch = tempfile.mkdtemp(prefix="bv9-tree-bench-", dir=sys.argv[2] if len(sys.argv) > 2 else None)
runs = int(os.environ.get("RUNS", "21"))
for i in range(2000):
    os.makedirs(os.path.join(scratch, f"dir{i:04d}", "inner"))
with open(os.path.join(scratch, "a.txt"), "w") as f:
    f.write("a")


pid, fd = pty.fork()
if pid == 0:
    os.chdir(scratch)
    os.execve(binary, ["bv9"], {"TERM": "xterm-256color", "LANG": "C.UTF-8", "BV9_DRIVE_C": scratch,
                                "PATH": "/usr/bin:/bin"})
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
os.kill(pid, 28)  # SIGWINCH
read_until_quiet(fd, 0.5)

F7, RIGHT, LEFT = b"\x1b[18~", b"\x1b[C", b"\x1b[D"


def timed(key):
    t = time.perf_counter()
    os.write(fd, key)
    return (read_until_quiet(fd) - t) * 1000


f7, right, left = [], [], []
for _ in range(runs):
    f7.append(timed(F7))   # into tree mode: 2,000 directories
    right.append(timed(RIGHT))  # into DIR0000
    left.append(timed(LEFT))    # back, pointer on DIR0000
    timed(F7)               # out again
os.write(fd, b"\x1b[24~")  # F12: nothing; then Alt-X
os.write(fd, b"\x1bx")
os.waitpid(pid, 0)
shutil.rmtree(scratch)
for name, values in (("F7 into tree mode", f7), ("Right into a directory", right),
                     ("Left back to the 2,000", left)):
    print(f"{name}: median {statistics.median(values):.1f} ms, max {max(values):.1f} ms")
