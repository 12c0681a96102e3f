#!/usr/bin/python3
"""Round trip of a trivial command: a function key running `true` (and F4 `true`, Enter, a key)
until bv9 waits for a key again with the list drawn, in a directory of 2,844 files, beside
`sh -c true` alone, the two taking turns in the same run (the directory is the root of drive C:,
so that its 2,844 files fill the list without a ".."); and the CPU time bv9 uses while a child
runs and while it waits afterwards. A key is sent only to answer what is on the screen.
Run by hand on a release build: bench/exec_round_trip.py build/bv9 DIR SETDIR
(SETDIR holds a BV9.SET with "ALT-F1 = true"; it is put on PATH)."""
import os, statistics, subprocess, sys, time

from pty_session import Session, bv9_env

binary, directory, setdir = (os.path.realpath(a) for a in sys.argv[1:4])
runs = int(os.environ.get("RUNS", "21"))

s = Session([binary], directory, bv9_env(directory, PATH=setdir + ":/usr/bin:/bin"))


def settle():
    """Waits for bv9; a full list is reported as "Too many Files!", which a key puts away."""
    done = s.wait_answered()
    if "Too many Files!" in s.text():
        s.send(b" ")
        s.wait_answered()
    return done


settle()
ALT_F1 = b"\x1b[1;3P"
F4 = b"\x1bOS"
key_ms, f4_ms, sh_ms = [], [], []
for i in range(runs):
    def ours():
        t = time.perf_counter()
        s.send(ALT_F1)
        key_ms.append((settle() - t) * 1000)

    def anchor():
        t = time.perf_counter()
        subprocess.run(["sh", "-c", "true"], check=True)
        sh_ms.append((time.perf_counter() - t) * 1000)

    for step in ((ours, anchor) if i % 2 == 0 else (anchor, ours)):
        step()
for _ in range(5):
    s.send(F4)
    s.wait_answered()
    s.send(b"true")
    s.wait_answered()
    t = time.perf_counter()
    s.send(b"\r")
    prompt = s.wait_answered()  # "Any Key to Return" after a typed command
    t2 = time.perf_counter()
    s.send(b" ")
    f4_ms.append(((prompt - t) + (settle() - t2)) * 1000)

print("Alt-F1 `true` to the list drawn again: median %.2f ms (min %.2f, max %.2f)"
      % (statistics.median(key_ms), min(key_ms), max(key_ms)))
print("F4 `true`: Enter to the key prompt + key to the list: median %.2f ms"
      % statistics.median(f4_ms))
print("sh -c true alone: median %.2f ms (min %.2f)" % (statistics.median(sh_ms), min(sh_ms)))

# CPU while a child runs (sleep 3) and for 3 idle seconds after it.
with open(os.path.join(setdir, "BV9.SET"), "a") as f:
    f.write("ALT-F2 = sleep 3\nSleep\n")
s.send(b"_")  # restart: the table is read again
settle()
before = s.cpu_seconds()
s.send(b"\x1b[1;3Q")
time.sleep(0.2)
with open(f"/proc/{s.pid}/task/{s.pid}/children") as f:
    children = f.read().split()
during = s.cpu_seconds()
time.sleep(2.5)
running = s.cpu_seconds() - during
settle()
after = s.cpu_seconds()
time.sleep(3)
idle = s.cpu_seconds() - after
print("bv9 CPU while the child (pid %s) sleeps 2.5 s: %.3f s; over 3 idle s afterwards: %.3f s"
      % (",".join(children) or "none!", running, idle))
s.send(b"\x1bx")  # Alt-X
s.close()
