#!/usr/bin/env python3
"""What the real quorel binary costs while it waits and how fast it starts, in each of the
three ways it runs, measured side by side in one run so that the load of a shared machine
falls on all of them alike:

- idle CPU at the default pace (60 s) with the forwarder up: headless, hidden in a tray
  (trayer on an Xvfb display) and with its window shown on that display. CPU is the kernel's
  task clock of every thread (perf stat), not the 10 ms ticks of /proc/<pid>/stat;
- `quorel start` until the port accepts, for the headless service and the tray app, against
  the floor: the same socat command line spawned by hand until it accepts, in interleaved
  rounds;
- command start: from the exec of `quorel status` until it connects to the instance's
  socket (strace timestamps of those two calls only).
perf and strace are installed when missing and run as root, else their rows are skipped.

Prints one JSON object per result row on standard output, progress on standard error."""

import argparse
import json
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from quorel_harness import DiscoveryServer, EchoTarget, QuorelHome, QuorelProcess, free_port, kill_socat_on  # noqa: E402
from forwarder_bench import ensure  # noqa: E402
from memory_bench import Xvfb  # noqa: E402

SECTION = "0 goals"
IDLE_GOAL_MS_PER_MIN = 5
COMMAND_GOAL_MS = 5


def row(figure, unit, median, p90=None, ratio=None, goal="", met="", note=""):
    entry = {"section": SECTION, "figure": figure, "unit": unit, "median": round(median, 4), "goal": goal,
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


def wait_accepting(port, timeout, since):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if accepts(port):
            return time.monotonic() - since
        time.sleep(0.0002)
    raise RuntimeError(f"port {port} did not accept within {timeout} s")


def wait_closed(port, timeout=5):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and accepts(port):
        time.sleep(0.005)


class Instance:
    """One quorel in a home of its own, forwarding to an echo target found by discovery."""

    def __init__(self, binary, name, args, extra_env, auto_start, target, discovery):
        self.binary = binary
        self.name = name
        self.home = QuorelHome()
        self.port = free_port()
        self.extra_env = dict(extra_env)
        self.home.write_config(listenPort=self.port, discoveryURL=discovery.url, checkIntervalSeconds=60,
                               autoStart=auto_start)
        self.app = QuorelProcess(binary, self.home, extra_env=self.extra_env, args=args)
        self.home.wait_until_running(1)
        if auto_start:
            wait_accepting(self.port, 20, time.monotonic())

    def env(self):
        env = self.home.env()
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + str(self.home.root / "no-session-bus")
        env.update(self.extra_env)
        return env

    def command(self, *args):
        done = subprocess.run([self.binary, *args], env=self.env(), capture_output=True, text=True, timeout=60)
        if done.returncode not in (0, 1):
            raise RuntimeError(f"quorel {' '.join(args)} failed ({done.returncode}): {done.stderr}")
        return done

    def close(self):
        try:
            self.app.terminate()
        finally:
            self.app.close()
            kill_socat_on(self.port)
            self.home.cleanup()


def task_clock_ms(pids, seconds):
    """CPU of every thread of each process over the same window, from one perf stat each."""
    runs = {pid: subprocess.Popen(["perf", "stat", "-x,", "-e", "task-clock", "-p", str(pid), "--", "sleep",
                                   str(seconds)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            for pid in pids}
    result = {}
    for pid, run in runs.items():
        _, err = run.communicate(timeout=seconds + 30)
        value = None
        for line in err.splitlines():
            fields = line.split(",")
            if len(fields) > 2 and fields[2].startswith("task-clock"):
                value = 0.0 if fields[0].startswith("<not counted>") else float(fields[0])
        if value is None:
            raise RuntimeError("perf stat gave no task clock: " + err)
        result[pid] = value
    return result


def idle_cpu(instances, window):
    print(f"idle CPU over {window} s: " + ", ".join(i.name for i in instances), file=sys.stderr, flush=True)
    spent = task_clock_ms([i.app.pid for i in instances], window)
    for instance in instances:
        per_minute = spent[instance.app.pid] * 60 / window
        row(f"idle CPU, forwarding, default pace (60 s): {instance.name}", "ms/min", per_minute,
            goal=f"<= {IDLE_GOAL_MS_PER_MIN} ms/min", met="yes" if per_minute <= IDLE_GOAL_MS_PER_MIN else "no",
            note=f"perf task-clock of all threads over {window} s")


def socat_floor_round(socat, target):
    """The same command line Quorel gives socat, spawned by hand until it accepts."""
    port = free_port()
    arguments = forwarder_arguments(port, target)
    begun = time.monotonic()
    process = subprocess.Popen([socat, *arguments], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return wait_accepting(port, 5, begun)
    finally:
        process.terminate()
        process.wait(5)


def forwarder_arguments(port, target):
    """Quorel's socat arguments, read from a forwarder it runs (so the floor follows any change)."""
    template = FORWARDER_TEMPLATE["arguments"]
    return [argument.replace(str(FORWARDER_TEMPLATE["port"]), str(port)).replace(
        FORWARDER_TEMPLATE["target"], f"{target.host}:{target.port}") for argument in template]


FORWARDER_TEMPLATE = {}


def learn_forwarder_arguments(instance, target):
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            argv = (entry / "cmdline").read_bytes().split(b"\0")[:-1]
            parent = int((entry / "stat").read_text().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        if parent == instance.app.pid and argv and os.path.basename(argv[0]) == b"socat":
            FORWARDER_TEMPLATE.update(socat=argv[0].decode(), arguments=[a.decode() for a in argv[1:]],
                                      port=instance.port, target=f"{target.host}:{target.port}")
            return
    raise RuntimeError(f"no forwarder of {instance.name} found")


def start_round(instance):
    instance.command("stop")
    wait_closed(instance.port)
    begun = time.monotonic()
    subprocess.Popen([instance.binary, "start"], env=instance.env(), stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
    return wait_accepting(instance.port, 20, begun)


def start_latency(instances, target, rounds):
    socat = FORWARDER_TEMPLATE["socat"]
    floor = []
    times = {instance.name: [] for instance in instances}
    for number in range(rounds):
        floor.append(socat_floor_round(socat, target) * 1000)
        for instance in instances:
            times[instance.name].append(start_round(instance) * 1000)
        print(f"start round {number + 1}: floor {floor[-1]:.1f} ms, " +
              ", ".join(f"{name} {values[-1]:.1f} ms" for name, values in times.items()), file=sys.stderr, flush=True)
    floor_median = statistics.median(floor)
    row("start: socat spawned by hand until accepting (floor)", "ms", floor_median, percentile(floor, 90), ratio=1,
        note=f"{rounds} rounds, interleaved with the rows below")
    for instance in instances:
        values = times[instance.name]
        limit = instance.start_goal
        ratio = statistics.median(values) / floor_median
        row(f"start: `quorel start` until accepting, {instance.name}", "ms", statistics.median(values),
            percentile(values, 90), ratio=ratio, goal=f"<= {limit}x floor", met="yes" if ratio <= limit else "no",
            note=f"{rounds} rounds")


STRACE_LINE = re.compile(r"^(?:\[pid\s+\d+\]\s+|\d+\s+)?(\d+\.\d+)\s+(\w+)\((.*)$")


def command_start_round(instance, socket_path):
    """Seconds from the exec of `quorel status` until its connect to the instance's socket."""
    done = subprocess.run(["strace", "-f", "-ttt", "-e", "trace=execve,connect", "-qq", "--seccomp-bpf",
                           instance.binary, "status"], env=instance.env(), capture_output=True, text=True,
                          timeout=60)
    execed = connected = None
    for line in done.stderr.splitlines():
        match = STRACE_LINE.match(line.strip())
        if not match:
            continue
        stamp, call, rest = float(match.group(1)), match.group(2), match.group(3)
        if call == "execve" and execed is None:
            execed = stamp
        elif call == "connect" and socket_path in rest and connected is None:
            connected = stamp
    if execed is None or connected is None:
        raise RuntimeError("strace saw no exec or no connect to " + socket_path + ": " + done.stderr[-2000:])
    return connected - execed


def command_start(instance, rounds):
    socket_path = instance.home.instance_socket()
    values = [command_start_round(instance, socket_path) * 1000 for _ in range(rounds)]
    median = statistics.median(values)
    row(f"command start: exec of `quorel status` until it connects ({instance.name})", "ms", median,
        percentile(values, 90), goal=f"<= {COMMAND_GOAL_MS} ms", met="yes" if median <= COMMAND_GOAL_MS else "no",
        note=f"{rounds} runs under strace (exec and connect traced only)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--quick", action="store_true")
    options = parser.parse_args()
    window = 20 if options.quick else 60
    rounds = 8 if options.quick else 20

    load = os.getloadavg()
    print(f"load average {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}", file=sys.stderr, flush=True)
    target = EchoTarget("t")
    discovery = DiscoveryServer()
    discovery.redirect_to(target.host, target.port)
    display = Xvfb() if shutil.which("Xvfb") and shutil.which("trayer") else None
    instances = []
    try:
        headless = Instance(options.binary, "headless", ["--headless"], {}, True, target, discovery)
        headless.start_goal = 1.5
        instances.append(headless)
        if display is None:
            print("Xvfb or trayer missing: no tray or window figures", file=sys.stderr)
        else:
            x11 = {"DISPLAY": display.display, "QT_QPA_PLATFORM": "xcb"}
            tray = Instance(options.binary, "hidden in a tray", ["--hidden"], x11, True, target, discovery)
            tray.start_goal = 2
            shown = Instance(options.binary, "window shown", [], x11, True, target, discovery)
            shown.start_goal = 2
            instances += [tray, shown]
        # Start-up done, first snapshot applied, window painted.
        time.sleep(3)
        if ensure("perf", "linux-perf"):
            idle_cpu(instances, window)
        else:
            print("perf missing: no idle CPU figures", file=sys.stderr)
        learn_forwarder_arguments(headless, target)
        start_latency([i for i in instances if i.name != "window shown"], target, rounds)
        if ensure("strace", "strace"):
            command_start(headless, rounds)
        else:
            print("strace missing: no command start figure", file=sys.stderr)
        row("load average during the run (1 min)", "", os.getloadavg()[0], note=f"at its start {load[0]:.1f}")
    finally:
        for instance in instances:
            instance.close()
        if display is not None:
            display.close()
        discovery.close()
        target.close()


if __name__ == "__main__":
    main()
