#!/usr/bin/env python3
"""Resident memory of the real quorel binary at idle, in the three ways it runs: started
hidden in a real tray host (trayer on an Xvfb display, so the window is never built),
the same instance after `quorel show` has built and shown its window, and the headless
service. For each: VmRSS and VmHWM, anonymous and file-backed parts (smaps_rollup) and the
largest mappings, so a change in where the memory goes shows in the table.

Prints one JSON object per result row on standard output, progress on standard error.
Skips the tray figures when Xvfb or trayer is missing."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import time
from collections import defaultdict
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from quorel_harness import QuorelHome, QuorelProcess, wait_until  # noqa: E402

SECTION = "5b memory at idle"
GOAL_HIDDEN_MB = 50


def row(figure, unit, median, goal="", met="", note=""):
    print(json.dumps({"section": SECTION, "figure": figure, "unit": unit, "median": round(median, 2), "goal": goal,
                      "met": met, "note": note}), flush=True)


def status_kib(pid):
    values = {}
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        key, _, value = line.partition(":")
        if key in ("VmRSS", "VmHWM", "RssAnon", "RssFile"):
            values[key] = int(value.split()[0])
    return values


def largest_mappings(pid, count=5):
    """The mappings holding the most resident memory, by file (anonymous and heap by name)."""
    resident = defaultdict(int)
    name = ""
    for line in Path(f"/proc/{pid}/smaps").read_text().splitlines():
        fields = line.split()
        if "-" in fields[0] and len(fields) >= 5 and not fields[0].endswith(":"):
            name = Path(fields[5]).name if len(fields) > 5 else "[anon]"
        elif fields[0] == "Rss:":
            resident[name] += int(fields[1])
    top = sorted(resident.items(), key=lambda item: -item[1])[:count]
    return ", ".join(f"{name} {kib / 1024:.1f}" for name, kib in top)


def report(name, pid, goal_mb=None):
    memory = status_kib(pid)
    rss = memory["VmRSS"] / 1000
    goal = f"<= {goal_mb} MB" if goal_mb else ""
    met = ("yes" if rss <= goal_mb else "no") if goal_mb else ""
    row(f"{name}: VmRSS", "MB", rss, goal, met,
        note=f"VmHWM {memory['VmHWM'] / 1000:.1f} MB; anon {memory['RssAnon'] / 1000:.1f}, "
             f"files {memory['RssFile'] / 1000:.1f} MB; largest (MiB): {largest_mappings(pid)}")


class Xvfb:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
                                         "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            self.display = ":" + pipe.readline().strip()
        self.tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                      "--height", "32", "--SetDockType", "true"],
                                     env=dict(os.environ, DISPLAY=self.display), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)

    def close(self):
        for process in (self.tray, self.process):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(5)


def run(binary, args, extra_env, settle):
    home = QuorelHome()
    home.write_config(autoStart=False)
    env = {key: value for key, value in extra_env.items()}
    app = QuorelProcess(binary, home, extra_env=env, args=args)
    home.wait_for_log("Configuration loaded", timeout=20)
    time.sleep(settle)
    return home, app


def command(binary, home, *args, extra_env=None):
    env = home.env()
    env.update(extra_env or {})
    return subprocess.run([binary, *args], env=env, capture_output=True, text=True, timeout=60)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--quick", action="store_true")
    options = parser.parse_args()
    settle = 5 if options.quick else 15

    if shutil.which("Xvfb") and shutil.which("trayer"):
        display = Xvfb()
        try:
            tray_env = {"DISPLAY": display.display, "QT_QPA_PLATFORM": "xcb"}
            home, app = run(options.binary, ["--hidden"], tray_env, settle)
            try:
                report("hidden in a tray, idle", app.pid, GOAL_HIDDEN_MB)
                shown = command(options.binary, home, "show", extra_env=tray_env)
                if shown.returncode != 0:
                    raise RuntimeError("quorel show failed: " + shown.stderr)
                time.sleep(settle)
                report("after its window was shown, idle", app.pid)
            finally:
                app.terminate()
                app.close()
                home.cleanup()
        finally:
            display.close()
    else:
        print("Xvfb or trayer missing: no tray figures", file=sys.stderr)

    home, app = run(options.binary, ["--headless"], {}, settle)
    try:
        report("headless service, idle", app.pid)
    finally:
        app.terminate()
        app.close()
        home.cleanup()


if __name__ == "__main__":
    main()
