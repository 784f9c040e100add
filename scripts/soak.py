#!/usr/bin/env python3
"""Repeats, many times over, the situations in which a fault was seen once,
so that a fault of one run in ten shows. Each case prints its count of good
runs out of all and exits 1 when one went wrong. Run from the repository root
after a build; --load N adds N busy processes for the time of the run.

  scripts/soak.py connect [--runs 50]   SIGTERM during a tcp:// connect that is never answered:
                                        the window exits 0 or 143 (never aborts)
  scripts/soak.py demo-open [--runs 50] --demo --open --poll 1000 --trend: the port is open
  scripts/soak.py babble [--runs 50]    --open --poll 1000 --log FILE on a pty babbling
                                        2000 bytes/s: still running at 9 s, its log written
  scripts/soak.py sim [--runs 20]       tavrin-sim with three modules and flooding and
                                        non-reading TCP clients ends within 200 ms of SIGTERM
"""

import argparse
import multiprocessing
import os
import pty
import random
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

TOOL = "build/app/tavrin-tool"
# How long after the connect began SIGTERM may come: past the connect's 3 s time-out.
DELAY = 3.5
SIM = "build/sim/tavrin-sim"
# How often the simulator's log is read: seldom, as by a harness that reads it at the end.
READ_EVERY = 5.0


def env_for(home):
    env = dict(os.environ)
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), QT_QPA_PLATFORM="offscreen")
    return env


def busy(stop):
    while not stop.is_set():
        pass


class Load:
    """N processes spinning, as on a build machine."""

    def __init__(self, n):
        self.stop = multiprocessing.Event()
        self.procs = [multiprocessing.Process(target=busy, args=(self.stop,)) for _ in range(n)]

    def __enter__(self):
        for p in self.procs:
            p.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        for p in self.procs:
            p.join()


def connect_pending(port):
    """A connect to 127.0.0.1:port waits for its answer (SYN_SENT)."""
    want = ":%04X" % port
    with open("/proc/net/tcp") as table:
        for line in table.readlines()[1:]:
            cells = line.split()
            if cells[2].endswith(want) and cells[3] == "02":
                return True
    return False


def full_listener():
    """A listener whose queue is full: a further connect is never answered."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(0)
    filler = socket.create_connection(listener.getsockname())
    return listener, filler


def terminate(tool):
    """SIGTERM, then the exit code ("hung" past 10 s) and what it said on stderr."""
    tool.send_signal(signal.SIGTERM)
    try:
        rc = tool.wait(10)
    except subprocess.TimeoutExpired:
        tool.kill()
        rc = "hung"
    return rc, tool.stderr.read().decode(errors="replace")


def case_connect(run):
    listener, filler = full_listener()
    port = listener.getsockname()[1]
    with tempfile.TemporaryDirectory() as home:
        tool = subprocess.Popen([TOOL, "--port", "1=tcp://127.0.0.1:%d" % port, random.choice(["--open", "--detect"])],
                                env=env_for(home), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        start = time.monotonic()
        while not connect_pending(port) and time.monotonic() - start < 20 and tool.poll() is None:
            time.sleep(0.005)
        # Anywhere within the connect's 50 ms slices and the window's events.
        time.sleep(random.uniform(0, DELAY))
        rc, err = terminate(tool)
    filler.close()
    listener.close()
    return rc in (0, 143), "exit %s %s" % (rc, err.strip()[-300:])


def wait_for(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.02)
    return predicate()


def case_demo_open(run):
    with tempfile.TemporaryDirectory() as home:
        log = os.path.join(home, "live.csv")
        tool = subprocess.Popen([TOOL, "--demo", "--open", "--poll", "1000", "--trend", "--log", log],
                                env=env_for(home), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        # The port is open once the live view's rows reach the log.
        rows = lambda: os.path.exists(log) and open(log, "rb").read().count(b"\n") >= 3
        ok = wait_for(rows, 12)
        rc, err = terminate(tool)
    return ok and rc in (0, 143), "rows %s, exit %s %s" % (ok, rc, err.strip()[-300:])


def babbler(master, stop):
    """2000 bytes/s of noise in 20-byte bursts; what the tool sends is read and dropped."""
    noise = bytes(range(0x30, 0x44))
    while not stop.is_set():
        try:
            os.write(master, noise)
            while True:
                import select
                r, _, _ = select.select([master], [], [], 0)
                if not r:
                    break
                os.read(master, 4096)
        except OSError:
            return
        time.sleep(0.01)


def case_babble(run):
    master, slave = pty.openpty()
    name = os.ttyname(slave)
    stop = threading.Event()
    thread = threading.Thread(target=babbler, args=(master, stop), daemon=True)
    thread.start()
    with tempfile.TemporaryDirectory() as home:
        log = os.path.join(home, "live.csv")
        tool = subprocess.Popen([TOOL, "--port", "1=" + name, "--open", "--poll", "1000", "--log", log],
                                env=env_for(home), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        time.sleep(9)
        running = tool.poll() is None
        rows = os.path.exists(log) and open(log, "rb").read().count(b"\n") >= 2
        rc, err = terminate(tool)
    stop.set()
    thread.join()
    os.close(master)
    os.close(slave)
    return running and rows and rc in (0, 143), "running %s, log rows %s, exit %s %s" % (
        running, rows, rc, err.strip()[-300:])


def flood_client(port, stop, junk):
    """Requests one after the other as fast as answers come, or (junk) bytes without pause;
    connected again whenever the simulator drops it."""
    frame = bytes([1, 3, 0, 0x21, 0, 1, 0xD4, 0])
    while not stop.is_set():
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=0.5)
        except OSError:
            time.sleep(0.01)
            continue
        try:
            while not stop.is_set():
                if junk:
                    s.send(bytes(4096))
                    continue
                s.send(frame)
                if not s.recv(64):
                    break
        except OSError:
            pass
        s.close()


def case_sim(run):
    sim = subprocess.Popen([SIM, "--tcp", "127.0.0.1:0", "--modules", "3", "--no-line-time"], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT)
    line = sim.stdout.readline().decode()
    port = int(line.strip().rsplit(":", 1)[-1].split()[0]) if ":" in line else 0
    stop = threading.Event()

    def slow_reader():
        # A harness that reads the simulator's log now and then: the pipe is often full.
        while sim.poll() is None:
            time.sleep(READ_EVERY)
            try:
                if not sim.stdout.read1(4096):
                    return
            except (OSError, ValueError):
                return

    reader = threading.Thread(target=slow_reader, daemon=True)
    reader.start()
    threads = [threading.Thread(target=flood_client, args=(port, stop, k % 2 == 1), daemon=True) for k in range(4)]
    quiet = []
    for t in threads:
        t.start()
    for _ in range(3):  # clients that ask and never read
        try:
            q = socket.create_connection(("127.0.0.1", port))
            q.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            q.send(bytes([1, 3, 0, 0x21, 0, 1, 0xD4, 0]) * 12)
            quiet.append(q)
        except OSError:
            pass
    time.sleep(random.uniform(1.5, 3.0))
    sent = time.monotonic()
    sim.send_signal(signal.SIGTERM)
    try:
        sim.wait(10)
        took = (time.monotonic() - sent) * 1000
    except subprocess.TimeoutExpired:
        sim.kill()
        took = 10000
    stop.set()
    for t in threads:
        t.join()
    for q in quiet:
        q.close()
    reader.join()
    return took <= 200, "%.0f ms, exit %s" % (took, sim.returncode)


CASES = {"connect": (case_connect, 50), "demo-open": (case_demo_open, 50), "babble": (case_babble, 50),
         "sim": (case_sim, 20)}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--runs", type=int)
    parser.add_argument("--load", type=int, default=0, help="busy processes beside the runs")
    parser.add_argument("-v", "--verbose", action="store_true", help="a line for every run")
    args = parser.parse_args()
    case, runs = CASES[args.case]
    runs = args.runs or runs
    good = 0
    with Load(args.load):
        for run in range(runs):
            ok, what = case(run)
            good += ok
            if not ok or args.verbose:
                print("run %d: %s%s" % (run + 1, "" if ok else "FAILED ", what), flush=True)
    print("%s: %d of %d good" % (args.case, good, runs))
    return 0 if good == runs else 1


if __name__ == "__main__":
    sys.exit(main())
