#!/usr/bin/python3
"""The viewer on 100 MB of text like a user's (the text files of this machine's /usr/share/doc,
/usr/share/common-licenses and /usr/include, each line numbered so that a page can be known),
beside `less -S` on the same file, the two taking turns in the same run: from the program's start
to the first page of the file (bv9 started, then Alt-V); PgDn and End per key, with the bytes
each writes; peak RSS. bv9's keys end when it waits for the next (its wait mark) with the page on
the screen, End once the last line is shown; less's when its prompt is back under the new page.
Two files: short lines (the viewer stops at 65,529 lines) and lines of about 2,000 characters.
Run by hand on a release build: bench/viewer.py [bv9]"""
import glob, os, re, statistics, sys, time

from pty_session import Session, bv9_env

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
binary = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "build/bv9"))
fix = os.environ.get("FIXTURES", "/tmp/bv9-viewer-fixtures")
runs = int(os.environ.get("RUNS", "5"))
SIZE = 100 << 20
PGDN, ALT_V = b"\x1b[6~", b"\x1bv"
# What xterm sends for End: bv9 leaves the cursor keys in normal mode, less sets application mode.
BV9_END, LESS_END = b"\x1b[F", b"\x1bOF"


def source_lines():
    files = sorted(glob.glob("/usr/share/doc/**/*", recursive=True) +
                   glob.glob("/usr/share/common-licenses/*") +
                   glob.glob("/usr/include/**/*.h", recursive=True))
    while True:
        for path in files:
            if not os.path.isfile(path) or path.endswith(".gz"):
                continue
            try:
                with open(path, encoding="utf-8") as f:
                    for line in f:
                        line = line.rstrip("\n").expandtabs()
                        if line.isprintable():
                            yield line
            except (UnicodeDecodeError, OSError):
                continue


def make(path, wide):
    if os.path.exists(path) and os.path.getsize(path) >= SIZE:
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    lines, size, n = source_lines(), 0, 1
    with open(path, "w") as f:
        while size < SIZE:
            text = next(lines)
            while wide and len(text) < 2000:
                text += " " + next(lines)
            text = "%08d %s\n" % (n, text)
            f.write(text)
            size += len(text)
            n += 1


def top_number(text):
    m = re.search(r"(\d{8}) ", text)
    return m.group(1) if m else None


def bv9(d, name):
    s = Session([binary], d, bv9_env(d))
    try:
        s.wait_answered()
        s.send(ALT_V)
        s.wait_screen(lambda t: "00000020 " in t)
        opened = s.wait_answered() - s.started
        pgdn, pgdn_bytes = [], []
        for _ in range(20):
            t, b = time.perf_counter(), s.bytes
            s.send(PGDN)
            pgdn.append(s.wait_answered() - t)
            pgdn_bytes.append(s.bytes - b)
        t = time.perf_counter()
        s.send(BV9_END)
        end = s.wait_answered(limit=120.0) - t
        return opened, statistics.median(pgdn), statistics.median(pgdn_bytes), end, s.peak_rss_kb()
    finally:
        s.close()


def less(d, name):
    s = Session(["/usr/bin/less", "-S", name], d, bv9_env(d))
    # A page is complete when its rows are drawn and the prompt (":", "(END)" or the file's
    # name) is back on the last row.
    def prompt(t):
        rows = t.splitlines()
        return re.match(r"\d{8} ", rows[-2]) is not None and rows[-1].strip() != "" and \
            re.match(r"\d{8} ", rows[-1]) is None
    try:
        opened = s.wait_screen(lambda t: "00000020 " in t and prompt(t)) - s.started
        pgdn, pgdn_bytes = [], []
        for _ in range(20):
            before = top_number(s.text())
            t, b = time.perf_counter(), s.bytes
            s.send(PGDN)
            pgdn.append(s.wait_screen(lambda x: top_number(x) != before and prompt(x)) - t)
            pgdn_bytes.append(s.bytes - b)
        t = time.perf_counter()
        s.send(LESS_END)
        end = s.wait_screen(lambda x: "(END)" in x, limit=120.0) - t
        return opened, statistics.median(pgdn), statistics.median(pgdn_bytes), end, s.peak_rss_kb()
    finally:
        s.close()


for d, name, wide in (("short", "big.txt", False), ("wide", "wide.txt", True)):
    d = os.path.join(fix, d)
    make(os.path.join(d, name), wide)
    bv9(d, name), less(d, name)  # warm-up: the file in the page cache
    ours, theirs = [], []
    for i in range(runs):
        pair = (bv9, less) if i % 2 == 0 else (less, bv9)
        for prog in pair:
            (ours if prog is bv9 else theirs).append(prog(d, name))
    for label, rows in (("bv9", ours), ("less", theirs)):
        m = [statistics.median(r[k] for r in rows) for k in range(5)]
        print(f"{os.path.basename(d)} {label:4}: start to the first page {m[0] * 1000:.1f} ms; "
              f"PgDn {m[1] * 1000:.2f} ms, {m[2]:.0f} bytes; End {m[3] * 1000:.1f} ms; "
              f"peak RSS {m[4]:.0f} kB")
