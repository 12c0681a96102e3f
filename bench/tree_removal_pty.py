#!/usr/bin/env python3
"""D on a directory of 10,000 files in 1,000 directories, through the pty: from the second "Y"
until the list is drawn again without it (less the 200 ms the answer stays on the screen), beside
`rm -r` on an identical copy in the same run; medians of RUNS rounds. A symbolic link inside the
tree points at a directory outside it, whose files are checksummed before and after.
Run by hand on a release build: bench/tree_removal_pty.py build/bv9 [scratch directory]"""
import fcntl, hashlib, os, pty, shutil, statistics, struct, subprocess, sys, tempfile
import termios, time

from pty_quiet import read_until_quiet

binary = os.path.realpath(sys.argv[1])
base = sys.argv[2] if len(sys.argv) > 2 else None
runs = int(os.environ.get("RUNS", "5"))
ANSWER_DELAY = 0.2
QUIET = float(os.environ.get("QUIET", "0.5"))  # longer than the removal shows nothing


def make_tree(top):
    for d in range(1000):
        group = os.path.join(top, f"g{d // 100}")
        path = group if d % 100 == 0 else os.path.join(group, f"d{d}")
        os.makedirs(path, exist_ok=True)
        for f in range(10):
            with open(os.path.join(path, f"file{f}.txt"), "w") as out:
                out.write(f"contents {f}")


def checksum(top):
    h = hashlib.sha256()
    for root, dirs, files in sorted(os.walk(top)):
        for name in sorted(files):
            with open(os.path.join(root, name), "rb") as f:
                h.update(name.encode() + f.read())
    return h.hexdigest()


ours, theirs = [], []
outside = tempfile.mkdtemp(prefix="bv9-outside-", dir=base)
make_tree(os.path.join(outside, "kept"))
before = checksum(outside)
for _ in range(runs):
    drive = tempfile.mkdtemp(prefix="bv9-removal-", dir=base)
    make_tree(os.path.join(drive, "full"))
    os.symlink(os.path.join(outside, "kept"), os.path.join(drive, "full", "outlink"))
    make_tree(os.path.join(drive, "copy", "full"))
    os.sync()
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(drive)
        os.execve(binary, ["bv9"], {"TERM": "xterm-256color", "LANG": "C.UTF-8",
                                    "BV9_DRIVE_C": drive, "PATH": "/usr/bin:/bin"})
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    os.kill(pid, 28)
    read_until_quiet(fd, 0.5)
    for key in (b"\x1b[18~", b"\x1b[B", b"D"):  # F7; COPY, then FULL
        os.write(fd, key)
        read_until_quiet(fd, 0.3)
    os.write(fd, b"Y")
    read_until_quiet(fd, 0.5)
    t = time.perf_counter()
    os.write(fd, b"Y")
    ours.append(read_until_quiet(fd, QUIET, limit=60.0) - t - ANSWER_DELAY)
    os.write(fd, b"\x1bx")
    os.waitpid(pid, 0)
    if os.path.exists(os.path.join(drive, "full")):
        sys.exit("the tree was not removed")
    t = time.perf_counter()
    subprocess.run(["rm", "-r", os.path.join(drive, "copy", "full")], check=True)
    theirs.append(time.perf_counter() - t)
    shutil.rmtree(drive)
after = checksum(outside)
shutil.rmtree(outside)
a, b = statistics.median(ours), statistics.median(theirs)
print(f"D, two questions: {a * 1000:.1f} ms; rm -r: {b * 1000:.1f} ms; {b / a:.2f}x rm -r; "
      f"outside tree {'untouched' if before == after else 'CHANGED'}")
