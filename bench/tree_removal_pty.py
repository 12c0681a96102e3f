#!/usr/bin/python3
"""D on a directory of 10,000 files in 1,000 directories, through the pty: from the second "Y"
until bv9 waits for a key again with the list drawn without it, beside `rm -r` on an identical
tree in the same run. The two take turns and alternate which goes first (on ext4 whichever runs
second is slower), each after a `sync`; medians of RUNS rounds. A symbolic link inside the tree
points at a directory outside it, whose files are checksummed before and after.
Run by hand on a release build: bench/tree_removal_pty.py build/bv9 [scratch directory]"""
import hashlib, os, shutil, statistics, subprocess, sys, tempfile, time

from pty_session import Session, bv9_env

binary = os.path.realpath(sys.argv[1])
base = sys.argv[2] if len(sys.argv) > 2 else None
runs = int(os.environ.get("RUNS", "6"))
ANSWER_DELAY = 0.2  # the answer stays on the screen this long before the removal starts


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


def bv9_removal(drive):
    s = Session([binary], drive, bv9_env(drive))
    try:
        s.wait_answered()
        for key in (b"\x1b[18~", b"\x1b[B", b"D", b"Y"):  # F7; COPY, then FULL; D, Y
            s.send(key)
            s.wait_answered()
        os.sync()
        t = time.perf_counter()
        s.send(b"Y")
        done = s.wait_answered(limit=120.0)
        if "FULL" in s.text():
            sys.exit("the list still shows FULL:\n" + s.text())
        return done - t - ANSWER_DELAY
    finally:
        s.close()


def rm_removal(path):
    os.sync()
    t = time.perf_counter()
    subprocess.run(["rm", "-r", path], check=True)
    return time.perf_counter() - t


ours, theirs = [], []
outside = tempfile.mkdtemp(prefix="bv9-outside-", dir=base)
make_tree(os.path.join(outside, "kept"))
before = checksum(outside)
for i in range(runs):
    drive = tempfile.mkdtemp(prefix="bv9-removal-", dir=base)
    make_tree(os.path.join(drive, "full"))
    os.symlink(os.path.join(outside, "kept"), os.path.join(drive, "full", "outlink"))
    other = tempfile.mkdtemp(prefix="bv9-rm-", dir=base)
    make_tree(os.path.join(other, "full"))
    if i % 2 == 0:
        ours.append(bv9_removal(drive))
        theirs.append(rm_removal(os.path.join(other, "full")))
    else:
        theirs.append(rm_removal(os.path.join(other, "full")))
        ours.append(bv9_removal(drive))
    if os.path.exists(os.path.join(drive, "full")):
        sys.exit("the tree was not removed")
    shutil.rmtree(drive)
    shutil.rmtree(other)
after = checksum(outside)
shutil.rmtree(outside)
a, b = statistics.median(ours), statistics.median(theirs)
print(f"D, two questions: {a * 1000:.1f} ms; rm -r: {b * 1000:.1f} ms; {b / a:.2f}x rm -r "
      f"(bv9 {' '.join('%.0f' % (x * 1000) for x in ours)}; rm {' '.join('%.0f' % (x * 1000) for x in theirs)}); "
      f"outside tree {'untouched' if before == after else 'CHANGED'}")
