"""A program in a pseudo-terminal for the benches, its output read by pyte (python3-pyte).

bv9 runs with BV9_WAIT_MARK set and marks each moment it waits for a key with the count of
input bytes it has taken: `wait_answered()` ends when bv9 has answered every byte sent, a signal
from the program rather than a pause in its output. Programs without the mark (the anchors) are
timed to a pattern on the emulated screen."""
import fcntl, os, pty, re, select, signal, struct, termios, time

import pyte

MARK = re.compile(rb"\x1b_bv9-wait;(\d+)\x1b\\")


class Session:
    def __init__(self, argv, cwd, env, rows=25, cols=80):
        self.started = time.perf_counter()
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(cwd)
            os.execve(argv[0], argv, env)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        os.kill(pid, signal.SIGWINCH)
        self.screen = pyte.Screen(cols, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.sent = 0
        self.marked = -1  # input bytes covered by the last mark
        self.pending = b""
        self.eof = False
        self.bytes = 0  # output bytes read so far

    def pump(self, timeout):
        if self.eof or not select.select([self.fd], [], [], timeout)[0]:
            return False
        try:
            data = os.read(self.fd, 1 << 16)
        except OSError:
            data = b""
        if not data:
            self.eof = True
            return False
        self.bytes += len(data)
        data = self.pending + data
        # A mark cut between two reads waits for its end.
        cut = data.rfind(b"\x1b_")
        if cut >= 0 and MARK.match(data, cut) is None and b"\x1b\\" not in data[cut:]:
            data, self.pending = data[:cut], data[cut:]
        else:
            self.pending = b""
        for m in MARK.finditer(data):
            self.marked = max(self.marked, int(m.group(1)))
        self.stream.feed(MARK.sub(b"", data))
        return True

    def send(self, keys):
        os.write(self.fd, keys)
        self.sent += len(keys)

    def text(self):
        return "\n".join(self.screen.display)

    def wait_answered(self, limit=60.0):
        """Until bv9 has answered every byte sent and waits for the next; the time it did."""
        end = time.perf_counter() + limit
        while self.marked < self.sent:
            if time.perf_counter() > end or self.eof:
                raise TimeoutError("no wait mark for %d bytes" % self.sent)
            self.pump(0.01)
        return time.perf_counter()

    def wait_screen(self, predicate, limit=60.0):
        """Until the emulated screen satisfies `predicate(text)`; the time it did."""
        end = time.perf_counter() + limit
        while not predicate(self.text()):
            if time.perf_counter() > end or self.eof:
                raise TimeoutError("screen never matched:\n" + self.text())
            self.pump(0.01)
        return time.perf_counter()

    def cpu_seconds(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def peak_rss_kb(self):
        with open(f"/proc/{self.pid}/status") as f:
            return next(int(l.split()[1]) for l in f if l.startswith("VmHWM"))

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def bv9_env(drive, **extra):
    env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "BV9_DRIVE_C": drive,
           "PATH": "/usr/bin:/bin", "HOME": drive, "BV9_WAIT_MARK": "1"}
    env.update(extra)
    return env
