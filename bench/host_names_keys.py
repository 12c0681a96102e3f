"""Start-up, Down and PgDn of two bv9 builds in one directory, taking turns, through a pty: each
step ends on the program's wait mark (BV9_WAIT_MARK), and the figure is the CPU time the program
spent (its threads' schedstat), which the load of a shared machine moves far less than wall time.

    /usr/bin/python3 bench/host_names_keys.py BASE_BV9 NEW_BV9 DIR [ROUNDS]

DIR is drive C:'s directory to list (C: is /), for example one of 2,000 long names.
"""
import os, pty, re, select, statistics, struct, sys, time, fcntl, termios
MARK = re.compile(rb'\x1b_bv9-wait;(\d+)\x1b\\')
def start(binary, cwd):
    t0 = time.perf_counter()
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack('HHHH', 25, 80, 0, 0))
        os.chdir(cwd)
        os.execve(binary, [binary], {'TERM': 'xterm-256color', 'LANG': 'C.UTF-8', 'PATH': '/usr/bin:/bin',
                                     'HOME': '/tmp', 'BV9_DRIVE_C': '/', 'BV9_WAIT_MARK': '1'})
    return pid, fd, t0
class P:
    def __init__(self, binary, cwd):
        self.pid, self.fd, t0 = start(binary, cwd)
        self.buf = b''; self.sent = 0
        self.wait(0)
        self.startup = time.perf_counter() - t0
    def wait(self, want):
        while True:
            for m in MARK.finditer(self.buf):
                if int(m.group(1)) >= want:
                    self.buf = self.buf[m.end():]
                    return
            r, _, _ = select.select([self.fd], [], [], 5)
            if not r: raise RuntimeError('no mark')
            self.buf = self.buf[-64:] + os.read(self.fd, 1 << 16)
    def key(self, k):
        os.write(self.fd, k); self.sent += len(k); self.wait(self.sent)
    def close(self):
        os.kill(self.pid, 9); os.waitpid(self.pid, 0); os.close(self.fd)
def cpu(pid):
    total = 0
    for t in os.listdir('/proc/%d/task' % pid):
        try: total += int(open('/proc/%d/task/%s/schedstat' % (pid, t)).read().split()[0])
        except OSError: pass
    return total
def timed(p, k):
    t = time.perf_counter(); p.key(k); return time.perf_counter() - t
def run(binary, cwd):
    starts = []
    for _ in range(4):
        q = P(binary, cwd); starts.append(cpu(q.pid)); q.close()
    p = P(binary, cwd)
    c = cpu(p.pid)
    for _ in range(1500): p.key(b'\x1b[B')
    down = (cpu(p.pid) - c) / 1500
    p.key(b'\x1b[1;5H')
    total = 0
    for _ in range(6):
        c = cpu(p.pid)
        for _ in range(80): p.key(b'\x1b[6~')
        total += cpu(p.pid) - c
        p.key(b'\x1b[1;5H')
    p.close()
    return statistics.median(starts) / 1e6, down / 1e3, total / 480 / 1e3
bins = sys.argv[1:3]; cwd = sys.argv[3]; rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 7
res = {b: [] for b in bins}
for r in range(rounds):
    for b in (bins if r % 2 == 0 else bins[::-1]):
        res[b].append(run(b, cwd))
print('CPU time of the program (schedstat), medians of the rounds')
print('%-40s %12s %12s %12s' % ('build', 'start ms', 'Down us', 'PgDn us'))
for b in bins:
    cols = list(zip(*res[b]))
    print('%-40s %12.2f %12.1f %12.1f' % (b, *(statistics.median(c) for c in cols)))
a, n = [list(zip(*res[b])) for b in bins]
print('ratios new/base (median of rounds):', ' '.join('%.3f' % statistics.median([y / x for x, y in zip(a[i], n[i])]) for i in range(3)))
