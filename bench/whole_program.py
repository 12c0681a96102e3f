#!/usr/bin/python3
"""Whole-program figures in 2,844 and 20,000 files (termbench's fixtures, like a user's files of
varied sizes and dates): start-up to the first complete screen and the latency of Down and PgDn,
each ending when bv9 waits for the next key (its wait mark), beside `ls -l` of the same directory
into a file, the two taking turns in the same run; peak RSS; the CPU time bv9 uses over 5 idle
seconds after a key. Run by hand on a release build: bench/whole_program.py [bv9]"""
import os, statistics, subprocess, sys, tempfile, time

from pty_session import Session, bv9_env

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
binary = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "build/bv9"))
tb = os.environ.get("TERMBENCH", os.path.join(top, "../shared/tools/termbench"))
fix = os.environ.get("FIXTURES", "/tmp/bv9-fixtures")
runs = int(os.environ.get("RUNS", "7"))
KEYS = 20
subprocess.run([os.path.join(tb, "mkfixtures"), fix, "2844", "20000"], check=True,
               stdout=subprocess.DEVNULL)


def bv9_run(d):
    """Start-up ms, Down ms per key, PgDn ms per key, peak RSS kB."""
    s = Session([binary], d, bv9_env("/"))
    try:
        start = s.wait_answered() - s.started
        if "Too many Files!" in s.text():
            s.send(b" ")
            s.wait_answered()
        per_key = {}
        for name, key in (("down", b"\x1b[B"), ("pgdn", b"\x1b[6~")):
            times = []
            for _ in range(KEYS):
                t = time.perf_counter()
                s.send(key)
                times.append(s.wait_answered() - t)
            per_key[name] = statistics.median(times) * 1000
        with open(f"/proc/{s.pid}/status") as f:
            rss = next(int(l.split()[1]) for l in f if l.startswith("VmHWM"))
        return start * 1000, per_key["down"], per_key["pgdn"], rss
    finally:
        s.close()


def ls_run(d):
    with tempfile.TemporaryFile() as out:
        t = time.perf_counter()
        subprocess.run(["ls", "-l", d], stdout=out, check=True)
        return (time.perf_counter() - t) * 1000


for n in (2844, 20000):
    d = os.path.join(fix, f"d{n}")
    bv9_run(d), ls_run(d)  # warm-up
    ours, anchor = [], []
    for i in range(runs):
        if i % 2 == 0:
            ours.append(bv9_run(d)), anchor.append(ls_run(d))
        else:
            anchor.append(ls_run(d)), ours.append(bv9_run(d))
    med = [statistics.median(x[k] for x in ours) for k in range(4)]
    ls = statistics.median(anchor)
    print(f"== {n} files: start-up {med[0]:.2f} ms, ls -l {ls:.2f} ms ({med[0] / ls:.2f}x); "
          f"Down {med[1]:.3f} ms, PgDn {med[2]:.3f} ms per key; peak RSS {med[3]:.0f} kB")

# CPU time while waiting for a key, after one.
s = Session([binary], os.path.join(fix, "d2844"), bv9_env("/"))
s.wait_answered()
s.send(b"\x1b[B")
s.wait_answered()
before = s.cpu_seconds()
end = time.perf_counter() + 5
while time.perf_counter() < end:
    s.pump(0.05)
print("== idle CPU over 5 s after a key: %.3f s" % (s.cpu_seconds() - before))
s.close()
