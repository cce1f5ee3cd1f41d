#!/usr/bin/env python3
"""Whole-application figures of the real quorel binary, run offscreen in a temporary home
against a loopback discovery endpoint and echo target:

- recovery: the forwarder is SIGKILLed at a random moment; how long until the listen port
  accepts again (the exit watch notices at once and the controller starts a new one), at
  the 5 s pace and at the default 60 s pace;
- idle cost: resident memory and CPU of a running quorel with its forwarder up, over a
  quiet window, at the default pace and at the 5 s pace.

Prints one JSON object per result row on standard output, progress on standard error."""

import argparse
import json
import os
import random
import signal
import socket
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from quorel_harness import DiscoveryServer, EchoTarget, QuorelHome, QuorelProcess, free_port, kill_socat_on, socat_processes  # noqa: E402

PACE = 5
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def row(section, figure, unit, median, p90=None, ratio=None, goal="", met="", note=""):
    entry = {"section": section, "figure": figure, "unit": unit, "median": round(median, 4), "goal": goal,
             "met": met, "note": note}
    if p90 is not None:
        entry["p90"] = round(p90, 4)
    if ratio is not None:
        entry["ratio"] = round(ratio, 4)
    print(json.dumps(entry), flush=True)


def percentile(values, p):
    ordered = sorted(values)
    rank = max(1, min(len(ordered), int(-(-p * len(ordered) // 100))))
    return ordered[rank - 1]


def accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.2):
            return True
    except OSError:
        return False


def wait_accepting(port, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if accepts(port):
            return time.monotonic()
        time.sleep(0.005)
    return None


def wait_gone(pid, timeout):
    """True once the process has exited (a zombie or reaped): its sockets are closed."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
        except (OSError, IndexError):
            return True
        if state in ("Z", "X"):
            return True
        time.sleep(0.0005)
    return False


class RunningQuorel:
    """quorel with auto start on a free port, its forwarder up, forwarding to an echo target
    of its own or to the given (host, port)."""

    def __init__(self, binary, interval, target=None):
        self.home = QuorelHome()
        self.discovery = DiscoveryServer()
        self.target = EchoTarget("t") if target is None else None
        host, port = (self.target.host, self.target.port) if target is None else target
        self.discovery.redirect_to(host, port)
        self.port = free_port()
        self.home.write_config(listenPort=self.port, discoveryURL=self.discovery.url, checkIntervalSeconds=interval,
                               autoStart=True)
        self.app = QuorelProcess(binary, self.home)
        if wait_accepting(self.port, 20) is None:
            raise RuntimeError("quorel's forwarder did not come up: %s" % self.app.output())

    def listener_pid(self):
        """The forwarder itself: the socat on the port whose parent is quorel."""
        for pid, _ in socat_processes(self.port):
            try:
                parent = int(Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[1])
            except (OSError, ValueError, IndexError):
                continue
            if parent == self.app.pid:
                return pid
        return None

    def cpu_seconds(self):
        """(own utime+stime, reaped children's cutime+cstime) in seconds."""
        fields = Path(f"/proc/{self.app.pid}/stat").read_text().rsplit(")", 1)[1].split()
        own = (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
        children = (int(fields[13]) + int(fields[14])) / CLOCK_TICKS
        return own, children

    def memory_kib(self):
        values = {}
        for line in Path(f"/proc/{self.app.pid}/status").read_text().splitlines():
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(value.split()[0])
        return values

    def close(self):
        try:
            self.app.terminate()
        finally:
            self.app.close()
            kill_socat_on(self.port)
            if self.target is not None:
                self.target.close()
            self.discovery.close()
            self.home.cleanup()


def recovery(binary, rounds, pace):
    """SIGKILL of the forwarder at a random moment of the pace; the exit watch brings it
    back without waiting for the next health check."""
    section = "3 recovery"
    quorel = RunningQuorel(binary, pace)
    times = []
    try:
        for number in range(rounds):
            time.sleep(random.uniform(0.0, min(pace, PACE)))
            pid = quorel.listener_pid()
            if pid is None:
                raise RuntimeError("no forwarder to kill")
            os.kill(pid, signal.SIGKILL)
            killed = time.monotonic()
            # kill returns before the process has gone and its listening socket with it.
            if not wait_gone(pid, 2.0):
                raise RuntimeError("the killed forwarder did not end")
            back = wait_accepting(quorel.port, pace * 3 + 5)
            if back is None:
                raise RuntimeError("the forwarder did not come back: %s" % quorel.home.log_messages()[-5:])
            times.append(back - killed)
            print(f"recovery round {number + 1} ({pace} s pace): {times[-1]:.3f} s", file=sys.stderr, flush=True)
            # The back-off restarts its count once a forwarder has run for the pace (at most
            # 10 s); rounds closer together would measure its pauses instead.
            time.sleep(min(pace, 10) + 0.5)
    finally:
        quorel.close()
    worst = max(times)
    goal = 0.5
    row(section, f"kill -9 forwarder -> accepting again, {pace} s pace ({rounds} rounds)", "s",
        statistics.median(times), percentile(times, 90), ratio=worst / pace, goal=f"max <= {goal} s",
        met="yes" if worst <= goal else "no", note=f"max {worst:.3f} s; ratio = max / pace {pace} s")


def idle_start(binary):
    quorels = {"default pace (60 s)": RunningQuorel(binary, 60), "5 s pace": RunningQuorel(binary, PACE)}
    # Let start-up finish (first snapshot, log preview) before the window opens.
    time.sleep(2)
    return {name: (q, q.cpu_seconds(), time.monotonic()) for name, q in quorels.items()}


def idle_finish(started, window):
    section = "5 idle application"
    for name, (quorel, (own0, children0), begun) in started.items():
        remaining = begun + window - time.monotonic()
        if remaining > 0:
            time.sleep(remaining)
        own1, children1 = quorel.cpu_seconds()
        elapsed = time.monotonic() - begun
        memory = quorel.memory_kib()
        quorel.close()
        row(section, f"{name}: VmRSS", "MiB", memory["VmRSS"] / 1024, note=f"VmHWM {memory['VmHWM'] / 1024:.1f} MiB")
        row(section, f"{name}: VmHWM", "MiB", memory["VmHWM"] / 1024)
        row(section, f"{name}: CPU, quorel itself", "ms/min", (own1 - own0) * 1000 * 60 / elapsed,
            note=f"{(own1 - own0) / elapsed * 100:.3f} % of one core over {elapsed:.0f} s")
        row(section, f"{name}: CPU, reaped children (lsof)", "ms/min", (children1 - children0) * 1000 * 60 / elapsed)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--quick", action="store_true")
    options = parser.parse_args()
    window = 20 if options.quick else 60
    rounds = 4 if options.quick else 10
    # The idle instances run their window while the recovery rounds go on: each figure is
    # read from its own process, so they do not mix, and the run stays short.
    started = idle_start(options.binary)
    try:
        recovery(options.binary, rounds, PACE)
        recovery(options.binary, 2 if options.quick else 3, 60)
    finally:
        idle_finish(started, window)


if __name__ == "__main__":
    main()
