#!/usr/bin/env python3
"""The forwarder's data path with real tools, run by bench/run:

- transfer buffer: bulk TCP on loopback with iperf3, direct and through a socat with
  Quorel's two addresses at each measured buffer size (socat's 8 KiB default, 64 KiB,
  128 KiB, 256 KiB, 1 MiB), and the memory of the process socat forks for a connection
  (VmRSS and PSS read while a bulk transfer runs through it);
- iSCSI reads with libiscsi's iscsi-perf against a tgtd of the bench's own, at 128 KiB and
  1 MiB requests, 16 in flight: direct, through a hand-run socat with the bare two
  addresses, and through the forwarder of the real quorel binary.

iperf3, tgt and libiscsi-bin are Debian packages; when one is missing and the bench runs
as root it installs it, otherwise its rows are skipped with a note. Prints one JSON object
per result row on standard output, progress on standard error."""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

bench = Path(__file__).resolve().parent
sys.path.insert(0, str(bench.parent / "tests" / "e2e"))
sys.path.insert(0, str(bench))
from app_bench import RunningQuorel, row, wait_accepting  # noqa: E402
from local_iscsi_target import LocalIscsiTarget  # noqa: E402
from local_iscsi_target import available as local_iscsi_available  # noqa: E402
from quorel_harness import free_port  # noqa: E402

SECTION = "4 data path"
BUFFERS = [None, 64 << 10, 128 << 10, 256 << 10, 1 << 20]
QUOREL_BUFFER = 256 << 10
REQUESTS = [(256, "128 KiB"), (2048, "1 MiB")]  # 512-byte blocks per request


def progress(text):
    print(text, file=sys.stderr, flush=True)


def ensure(tool, package):
    """True when the tool is there, installing its Debian package first if we may."""
    if shutil.which(tool):
        return True
    if os.geteuid() != 0 or not shutil.which("apt-get"):
        return False
    progress(f"installing {package} for the bench")
    environment = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "install", "-y", "-q", "--no-install-recommends", package], env=environment,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return shutil.which(tool) is not None


def buffer_name(size):
    if size is None:
        return "8 KiB (socat default)"
    return f"{size >> 20} MiB" if size >= 1 << 20 else f"{size >> 10} KiB"


class Socat:
    """A socat started the way a user would run it, with the addresses Quorel gives its
    forwarder and an optional transfer buffer in front of them. Its own process group, so
    that the children it forks go with it."""

    def __init__(self, target_port, buffer=None):
        self.port = free_port()
        options = ["-b", str(buffer)] if buffer else []
        self.process = subprocess.Popen(["socat", *options, f"TCP-LISTEN:{self.port},bind=127.0.0.1,reuseaddr,fork",
                                         f"TCP:127.0.0.1:{target_port},nodelay,keepalive"],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        if wait_accepting(self.port, 5) is None:
            self.close()
            raise RuntimeError("the hand-run socat did not come up")

    def close(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait(5)


def children(pid):
    try:
        return [int(child) for child in Path(f"/proc/{pid}/task/{pid}/children").read_text().split()]
    except OSError:
        pass
    # Kernels without that file: every process whose parent is pid.
    found = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                if int((entry / "stat").read_text().rsplit(")", 1)[1].split()[1]) == pid:
                    found.append(int(entry.name))
            except (OSError, ValueError, IndexError):
                pass
    return found


def reaped_children_cpu_seconds(pid):
    """CPU of the children a process has reaped (cutime + cstime): socat's per-connection ones."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[13]) + int(fields[14])) / os.sysconf("SC_CLK_TCK")


def memory_kib(pid):
    """(VmRSS, PSS) of one process in KiB, or None once it has gone."""
    try:
        rss = next(int(line.split()[1]) for line in Path(f"/proc/{pid}/status").read_text().splitlines()
                   if line.startswith("VmRSS:"))
        pss = next(int(line.split()[1]) for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines()
                   if line.startswith("Pss:"))
        return rss, pss
    except (OSError, StopIteration, ValueError, IndexError):
        return None


class Iperf:
    def __init__(self):
        self.port = free_port()
        self.server = subprocess.Popen(["iperf3", "-s", "-B", "127.0.0.1", "-p", str(self.port)],
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        if wait_accepting(self.port, 5) is None:
            self.close()
            raise RuntimeError("iperf3 -s did not come up")

    def transfer(self, port, seconds, listener=None):
        """MiB/s received over one run, and the largest per-connection child's memory of
        the given socat listener read halfway through. The server takes a moment to be
        ready for the next client after a run; a refused run is tried once more."""
        try:
            return self._transfer(port, seconds, listener)
        except RuntimeError as error:
            progress(f"{error}; trying once more")
            time.sleep(1)
            return self._transfer(port, seconds, listener)

    def _transfer(self, port, seconds, listener):
        client = subprocess.Popen(["iperf3", "-c", "127.0.0.1", "-p", str(port), "-t", str(seconds), "-J"],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        memory = None
        if listener is not None:
            time.sleep(seconds / 2)
            readings = [m for m in (memory_kib(child) for child in children(listener)) if m]
            memory = max(readings, key=lambda m: m[1]) if readings else None
        output, _ = client.communicate(timeout=seconds + 30)
        result = json.loads(output)
        if "error" in result:
            raise RuntimeError("iperf3: " + result["error"])
        return result["end"]["sum_received"]["bits_per_second"] / 8 / (1 << 20), memory

    def close(self):
        self.server.kill()
        self.server.wait(5)


def spread(values):
    return f"range {min(values):,.0f}–{max(values):,.0f}"


def paired_ratio(pairs):
    """Median and range of a/b over paired rounds."""
    ratios = [a / b for a, b in pairs if b]
    return statistics.median(ratios), f"paired ratio range {min(ratios):.2f}–{max(ratios):.2f}, {len(ratios)} rounds"


def buffer_decision(rounds, seconds):
    """256 KiB against 1 MiB for one bulk stream, in alternating rounds: speed, the CPU the
    per-connection process spends per GiB, and its memory during the transfer."""
    if not ensure("iperf3", "iperf3"):
        return
    server = Iperf()
    sizes = [256 << 10, 1 << 20]
    socats = {size: Socat(server.port, size) for size in sizes}
    figures = {size: {"speed": [], "cpu": [], "pss": []} for size in sizes}
    try:
        for number in range(rounds):
            for size in (sizes if number % 2 == 0 else sizes[::-1]):
                socat = socats[size]
                cpu_before = reaped_children_cpu_seconds(socat.process.pid)
                speed, memory = server.transfer(socat.port, seconds, socat.process.pid)
                time.sleep(0.3)  # the child ends and is reaped after the run
                cpu = reaped_children_cpu_seconds(socat.process.pid) - cpu_before
                figures[size]["speed"].append(speed)
                figures[size]["cpu"].append(cpu * 1000 / (speed * seconds / 1024))
                if memory:
                    figures[size]["pss"].append(memory[1])
    finally:
        for socat in socats.values():
            socat.close()
        server.close()
    speed_ratio, speed_note = paired_ratio(zip(figures[1 << 20]["speed"], figures[256 << 10]["speed"]))
    cpu_ratio, cpu_note = paired_ratio(zip(figures[1 << 20]["cpu"], figures[256 << 10]["cpu"]))
    for size in sizes:
        name = buffer_name(size)
        row(SECTION, f"buffer decision, one bulk stream {seconds} s, {name}", "MiB/s",
            statistics.median(figures[size]["speed"]), note=spread(figures[size]["speed"]))
        row(SECTION, f"buffer decision, CPU of the connection's socat per GiB, {name}", "ms/GiB",
            statistics.median(figures[size]["cpu"]))
        if figures[size]["pss"]:
            row(SECTION, f"buffer decision, memory of the connection's socat (PSS), {name}", "KiB",
                statistics.median(figures[size]["pss"]))
    row(SECTION, "buffer decision, one bulk stream: 1 MiB / 256 KiB", "x", speed_ratio, ratio=speed_ratio,
        note=speed_note)
    row(SECTION, "buffer decision, CPU per GiB: 1 MiB / 256 KiB", "x", cpu_ratio, ratio=cpu_ratio, note=cpu_note)


def forwarder_against_hand_run(binary, rounds, seconds):
    """One bulk stream through Quorel's forwarder and through a hand-run socat of the same
    command line, alternating: the forwarder must not be slower."""
    if not ensure("iperf3", "iperf3"):
        return
    server = Iperf()
    hand = Socat(server.port, QUOREL_BUFFER)
    quorel = RunningQuorel(binary, 60, ("127.0.0.1", server.port))
    pairs = []
    try:
        for number in range(rounds):
            order = [("quorel", quorel.port), ("hand", hand.port)]
            results = {}
            for name, port in (order if number % 2 == 0 else order[::-1]):
                results[name] = server.transfer(port, seconds)[0]
            pairs.append((results["quorel"], results["hand"]))
    finally:
        quorel.close()
        hand.close()
        server.close()
    ratio, note = paired_ratio(pairs)
    row(SECTION, f"bulk {seconds} s, one stream: Quorel's forwarder / hand-run socat, same command line", "x", ratio,
        ratio=ratio, goal=">= 0.95 (not slower)", met="yes" if ratio >= 0.95 else "no",
        note=f"{note}; forwarder {statistics.median(a for a, _ in pairs):,.0f} MiB/s")


def buffer_sweep(rounds, seconds):
    if not ensure("iperf3", "iperf3"):
        row(SECTION, "transfer buffer sweep (iperf3)", "MiB/s", 0, note="skipped: iperf3 is not installed")
        return
    server = Iperf()
    try:
        direct = [server.transfer(server.port, seconds)[0] for _ in range(rounds)]
        progress(f"iperf3 direct: {spread(direct)} MiB/s")
        row(SECTION, f"iperf3 bulk {seconds} s: direct", "MiB/s", statistics.median(direct),
            note=f"{spread(direct)}; {rounds} runs")
        for size in BUFFERS:
            socat = Socat(server.port, size)
            try:
                runs = [server.transfer(socat.port, seconds, socat.process.pid) for _ in range(rounds)]
            finally:
                socat.close()
            speeds = [speed for speed, _ in runs]
            memories = [memory for _, memory in runs if memory]
            progress(f"iperf3 socat -b {buffer_name(size)}: {spread(speeds)} MiB/s")
            chosen = " (Quorel's)" if size == QUOREL_BUFFER else ""
            ratio = statistics.median(speeds) / statistics.median(direct)
            row(SECTION, f"iperf3 bulk through socat, buffer {buffer_name(size)}{chosen}", "MiB/s",
                statistics.median(speeds), ratio=ratio, goal=">= 0.8 of direct" if chosen else "",
                met=("yes" if ratio >= 0.8 else "no") if chosen else "",
                note=f"{spread(speeds)}; ratio to direct")
            if memories:
                row(SECTION, f"per-connection socat process, buffer {buffer_name(size)}: PSS", "KiB",
                    statistics.median(m[1] for m in memories),
                    note=f"VmRSS {statistics.median(m[0] for m in memories):,.0f} KiB; read during the transfer")
    finally:
        server.close()


def iscsi_perf(url, blocks, seconds):
    """MB/s (decimal, as iscsi-perf prints it) averaged over one run of sequential reads."""
    run = subprocess.Popen(["iscsi-perf", "-m", "16", "-b", str(blocks), url], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True)
    time.sleep(seconds)
    run.send_signal(signal.SIGINT)
    output, _ = run.communicate(timeout=30)
    averages = [line.split("iops average", 1)[1] for line in output.splitlines() if "iops average" in line]
    if not averages:
        raise RuntimeError("iscsi-perf printed no figures: " + output[-300:])
    return float(averages[-1].split("(", 1)[1].split()[0])


def iscsi_reads(binary, rounds, seconds):
    if not (ensure("tgtd", "tgt") and ensure("iscsi-perf", "libiscsi-bin")) or not local_iscsi_available():
        row(SECTION, "iSCSI reads (iscsi-perf against tgtd)", "MB/s", 0,
            note="skipped: needs root and the packages tgt and libiscsi-bin")
        return
    folder = Path(tempfile.mkdtemp(prefix="quorel-bench-iscsi-"))
    target = LocalIscsiTarget(folder, 256 * 1024 * 1024)
    hand = same = larger = quorel = None
    try:
        hand = Socat(target.port)
        same = Socat(target.port, QUOREL_BUFFER)
        larger = Socat(target.port, 1 << 20)
        quorel = RunningQuorel(binary, 60, ("127.0.0.1", target.port))
        paths = [("direct", target.port), ("hand-run socat, bare addresses", hand.port),
                 ("hand-run socat, Quorel's command line", same.port), ("hand-run socat, -b 1 MiB", larger.port),
                 ("Quorel's forwarder", quorel.port)]
        for blocks, size in REQUESTS:
            figures = {name: [] for name, _ in paths}
            # The paths alternate inside each round so that drifting load hits them alike.
            for number in range(rounds):
                for index in range(len(paths)):
                    name, port = paths[(index + number) % len(paths)]
                    figures[name].append(iscsi_perf(target.url(port), blocks, seconds))
            direct = statistics.median(figures["direct"])
            for name, _ in paths:
                values = figures[name]
                progress(f"iscsi-perf {size} {name}: {spread(values)} MB/s")
                ratio = statistics.median(values) / direct if name != "direct" else None
                goal = met = ""
                if name == "Quorel's forwarder" and size == "1 MiB":
                    goal, met = ">= 0.9 of direct", "yes" if ratio >= 0.9 else "no"
                row(SECTION, f"iSCSI reads {size} x16 in flight: {name}", "MB/s", statistics.median(values),
                    ratio=ratio, goal=goal, met=met,
                    note=f"{spread(values)}; {rounds} runs of {seconds} s" + ("; ratio to direct" if ratio else ""))
            same_ratio, same_note = paired_ratio(zip(figures["Quorel's forwarder"],
                                                     figures["hand-run socat, Quorel's command line"]))
            row(SECTION, f"iSCSI reads {size}: Quorel's forwarder / hand-run socat, same command line", "x",
                same_ratio, ratio=same_ratio, goal=">= 0.95 (not slower)", met="yes" if same_ratio >= 0.95 else "no",
                note=same_note)
            larger_ratio, larger_note = paired_ratio(zip(figures["hand-run socat, -b 1 MiB"],
                                                         figures["hand-run socat, Quorel's command line"]))
            row(SECTION, f"buffer decision, iSCSI reads {size}: 1 MiB / 256 KiB", "x", larger_ratio,
                ratio=larger_ratio, note=larger_note)
    finally:
        if quorel is not None:
            quorel.close()
        for socat in (hand, same, larger):
            if socat is not None:
                socat.close()
        target.close()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--quick", action="store_true")
    options = parser.parse_args()
    rounds, seconds = (2, 2) if options.quick else (3, 3)
    buffer_sweep(rounds, seconds)
    buffer_decision(4 if options.quick else 8, seconds)
    forwarder_against_hand_run(options.binary, 4 if options.quick else 8, seconds)
    iscsi_reads(options.binary, rounds, seconds)


if __name__ == "__main__":
    main()
