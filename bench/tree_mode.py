#!/usr/bin/python3
"""Tree mode in a directory of 2,000 subdirectories: F7 until bv9 waits for a key with the screen
complete (its wait mark), then Right into a subdirectory and Left back to the 2,000 (the list
read again and the pointer found by name), each from the key; beside `ls -d */` of the same
directory (the same names to read) in the same run, the two taking turns; medians of RUNS rounds.
Run by hand on a release build: bench/tree_mode.py build/bv9 [scratch directory]"""
import os, shutil, statistics, subprocess, sys, tempfile, time

from pty_session import Session, bv9_env

binary = os.path.realpath(sys.argv[1])
scratch = tempfile.mkdtemp(prefix="bv9-tree-bench-", dir=sys.argv[2] if len(sys.argv) > 2 else None)
runs = int(os.environ.get("RUNS", "21"))
for i in range(2000):
    os.makedirs(os.path.join(scratch, f"dir{i:04d}", "inner"))
with open(os.path.join(scratch, "a.txt"), "w") as f:
    f.write("a")

s = Session([binary], scratch, bv9_env(scratch))
s.wait_answered()
F7, RIGHT, LEFT = b"\x1b[18~", b"\x1b[C", b"\x1b[D"


def timed(key):
    t = time.perf_counter()
    s.send(key)
    return (s.wait_answered() - t) * 1000


def ls_ms():
    t = time.perf_counter()
    subprocess.run(f"cd '{scratch}' && ls -d */", shell=True, check=True, stdout=subprocess.DEVNULL)
    return (time.perf_counter() - t) * 1000


f7, right, left, ls = [], [], [], []
for i in range(runs):
    if i % 2:
        ls.append(ls_ms())
    f7.append(timed(F7))        # into tree mode: 2,000 directories
    right.append(timed(RIGHT))  # into DIR0000
    left.append(timed(LEFT))    # back, pointer on DIR0000
    if "DIR0000" not in s.text():
        sys.exit("tree mode lost DIR0000:\n" + s.text())
    timed(F7)                   # out again
    if i % 2 == 0:
        ls.append(ls_ms())
s.send(b"\x1bx")
s.close()
shutil.rmtree(scratch)
for name, values in (("F7 into tree mode", f7), ("Right into a directory", right),
                     ("Left back to the 2,000", left), ("ls -d */ (anchor)", ls)):
    print(f"{name}: median {statistics.median(values):.2f} ms, max {max(values):.2f} ms")
