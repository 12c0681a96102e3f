"""Reading a program's output in a pseudo-terminal until it has gone quiet."""
import os
import select
import time


def read_until_quiet(fd, quiet=0.15, limit=10.0):
    """Reads output until `quiet` seconds pass without any; returns the time of the last byte."""
    last = time.perf_counter()
    end = last + limit
    while time.perf_counter() < end:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            return last
        try:
            if not os.read(fd, 65536):
                return last
        except OSError:
            return last
        last = time.perf_counter()
    return last
