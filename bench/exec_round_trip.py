#!/usr/bin/env python3
"""Round trip of a trivial command: a function key running `true` (and F4 `true`, Enter, a key)
until the list is drawn again, in a directory of 2,844 files, beside `sh -c true` alone in the
same run (the directory is the root of drive C:, so that its 2,844 files fill the list without
a ".."); and the CPU time bv9 uses while a child runs and while it waits afterwards.
Run by hand on a release build: bench/exec_round_trip.py build/bv9 DIR SETDIR
(SETDIR holds a BV9.SET with "ALT-F1 = true"; it is put on PATH)."""
import fcntl, os, pty, statistics, struct, subprocess, sys, termios, time

from pty_quiet import read_until_quiet

binary, directory, setdir = (os.path.realpath(a) for a in sys.argv[1:4])
runs = int(os.environ.get("RUNS", "21"))


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


pid, fd = pty.fork()
if pid == 0:
    os.chdir(directory)
    os.execve(binary, ["bv9"], {"TERM": "xterm-256color", "LANG": "C.UTF-8", "BV9_DRIVE_C": directory,
                                "PATH": setdir + ":/usr/bin:/bin"})
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
os.kill(pid, 28)  # SIGWINCH
read_until_quiet(fd, 0.5)


def dismiss():
    """A full list of 2,844 entries is reported as "Too many Files!": a key puts the report away."""
    os.write(fd, b" ")
    read_until_quiet(fd)


dismiss()

ALT_F1 = b"\x1b[1;3P"
F4 = b"\x1bOS"
key_ms, f4_ms, sh_ms = [], [], []
for _ in range(runs):
    t = time.perf_counter()
    os.write(fd, ALT_F1)
    key_ms.append((read_until_quiet(fd) - t) * 1000)
    dismiss()
    t = time.perf_counter()
    subprocess.run(["sh", "-c", "true"], check=True)
    sh_ms.append((time.perf_counter() - t) * 1000)
for _ in range(5):
    os.write(fd, F4)
    read_until_quiet(fd)
    os.write(fd, b"true")
    read_until_quiet(fd)
    t = time.perf_counter()
    os.write(fd, b"\r")
    prompt = read_until_quiet(fd)
    t2 = time.perf_counter()
    os.write(fd, b" ")
    f4_ms.append(((prompt - t) + (read_until_quiet(fd) - t2)) * 1000)
    dismiss()

print("Alt-F1 `true` to the list drawn again: median %.2f ms (min %.2f, max %.2f)"
      % (statistics.median(key_ms), min(key_ms), max(key_ms)))
print("F4 `true`: Enter to the key prompt + key to the list: median %.2f ms"
      % statistics.median(f4_ms))
print("sh -c true alone: median %.2f ms (min %.2f)" % (statistics.median(sh_ms), min(sh_ms)))

# CPU while a child runs (sleep 3) and for 3 idle seconds after it.
with open(os.path.join(setdir, "BV9.SET"), "a") as f:
    f.write("ALT-F2 = sleep 3\nSleep\n")
os.write(fd, b"_")  # restart: the table is read again
read_until_quiet(fd)
dismiss()
before = cpu_seconds(pid)
os.write(fd, b"\x1b[1;3Q")
time.sleep(0.2)
with open(f"/proc/{pid}/task/{pid}/children") as f:
    children = f.read().split()
during = cpu_seconds(pid)
time.sleep(2.5)
running = cpu_seconds(pid) - during
read_until_quiet(fd, 0.5)
after = cpu_seconds(pid)
time.sleep(3)
idle = cpu_seconds(pid) - after
print("bv9 CPU while the child (pid %s) sleeps 2.5 s: %.3f s; over 3 idle s afterwards: %.3f s"
      % (",".join(children) or "none!", running, idle))
os.write(fd, b"\x1bx")  # Alt-X
os.waitpid(pid, 0)
