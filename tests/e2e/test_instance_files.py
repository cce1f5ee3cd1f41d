"""The single instance and its control socket in hostile surroundings, as a user or an
attacker of the same user meets them with the real binary: FIFOs and links at the instance
files, what killed start-ups leave, a control socket taken away or a record naming another
program's socket, status while the controller is busy, commands while quitting, and storms
of quit signals."""

import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.path.insert(0, os.path.dirname(__file__))
from quorel_harness import QuorelProcess, socat_processes, wait_until
from test_control import NOT_RUNNING, ControlScenario
from test_quorel import BINARY


class SilentServer:
    """A TCP server that accepts every connection and never answers (a hung discovery
    server)."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(64)
        self.url = f"http://127.0.0.1:{self.socket.getsockname()[1]}/dynamic-port"
        self.held = []
        self.accepted = threading.Event()
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                peer, _ = self.socket.accept()
            except OSError:
                return
            self.held.append(peer)
            self.accepted.set()

    def close(self):
        self.socket.close()
        for peer in self.held:
            peer.close()


def catches(pid, number):
    """Whether the process has a handler installed for the signal."""
    try:
        status = Path(f"/proc/{pid}/status").read_text()
    except OSError:
        return False
    caught = next(int(line.split()[1], 16) for line in status.splitlines() if line.startswith("SigCgt:"))
    return bool(caught & (1 << (number - 1)))


class InstanceScenario(ControlScenario):
    @property
    def lock_folder(self):
        return self.home.config_file.parent

    def command_in_background(self, *args):
        process = subprocess.Popen([BINARY, *args], env=self.home.env(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        return process

    def silent_discovery(self):
        silent = SilentServer()
        self.addCleanup(silent.close)
        return silent


class InstanceFiles(InstanceScenario):
    def test_odd_files_at_the_instance_names_neither_block_nor_stop_quorel(self):
        cases = [
            # name, what is put there, the launch's exit status (None: it runs), its message
            ("quorel.instance", "fifo", None, ""),
            ("quorel.instance", "another user's fifo", None, ""),
            ("quorel.lock", "fifo", None, ""),
            ("quorel.lock", "link", None, ""),
            ("quorel.lock", "folder", 1, "is a folder, not Quorel's instance lock"),
        ]
        for name, kind, code, message in cases:
            with self.subTest(name=name, kind=kind):
                if kind == "another user's fifo" and os.geteuid() != 0:
                    self.skipTest("only root can give a FIFO to another user")
                self.configure()
                path = self.lock_folder / name
                if kind.endswith("fifo"):
                    os.mkfifo(path, 0o666)
                    if kind != "fifo":
                        os.chown(path, 65534, 65534)
                elif kind == "link":
                    os.symlink(self.home.root / "elsewhere", path)
                else:
                    path.mkdir()
                # Nothing waits on the FIFO: the commands answer at once that nothing runs.
                self.assertEqual(self.quorel("status", timeout=20)[0], NOT_RUNNING)
                if code is None:
                    app = self.launch_with("--headless")
                    self.wait_until_answering(app)
                    self.assertEqual(self.status()["status"], "stopped")
                    self.assertEqual(app.terminate(), 0, self.describe(app))
                    self.assertFalse(path.exists() and not path.is_file(), "the odd file was replaced")
                else:
                    done, _, err = self.quorel("--headless", timeout=20)
                    self.assertEqual(done, code, err)
                    self.assertIn(message, err)
                    self.assertNotIn("already running", err)
                    self.assertNotIn("second service", err)
                    path.rmdir()

    def test_a_read_only_config_folder_says_what_is_wrong(self):
        self.configure()
        preexec = None
        if os.geteuid() == 0:
            # Root writes into a read-only folder all the same: the launch runs as nobody.
            for folder, _, names in os.walk(self.home.root):
                for path in [folder] + [os.path.join(folder, name) for name in names]:
                    os.chown(path, 65534, 65534)
            os.chmod(self.home.root, 0o755)

            def preexec():
                os.setgid(65534)
                os.setuid(65534)
        os.chmod(self.lock_folder, 0o500)
        self.addCleanup(os.chmod, self.lock_folder, 0o700)
        for args in (["--headless"], ["--hidden"]):
            with self.subTest(args=args):
                code, _, err = self.quorel(*args, preexec_fn=preexec, timeout=30)
                self.assertEqual(code, 1, err)
                self.assertIn("cannot create the instance lock", err)
                self.assertIn("is not writable", err)
                self.assertNotIn("second service", err)
                self.assertNotIn("already running", err)

    def test_killed_start_ups_leave_nothing_that_stays(self):
        self.configure()
        # Killed at every moment of the start-up, from the first instruction to listening.
        for round in range(40):
            app = QuorelProcess(BINARY, self.home, args=("--headless",))
            time.sleep(round * 0.004)
            app.kill()
            app.close()
        app = self.launch_with("--headless")
        self.wait_until_answering(app)
        socket_path = Path(self.home.instance_socket())
        leftovers = [p.name for p in self.lock_folder.iterdir() if p.name.startswith(".quorel.instance.tmp-")]
        sockets = sorted(p.name for folder in {self.home.runtime_dir, self.lock_folder}
                         for p in folder.iterdir() if p.name.endswith(".socket"))
        self.assertEqual(leftovers, [])
        self.assertEqual(sockets, [socket_path.name])
        self.assertEqual(app.terminate(), 0, self.describe(app))

    def test_quit_signal_storms_end_cleanly(self):
        self.configure()
        storms = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]
        for round in range(10):
            with self.subTest(round=round):
                app = QuorelProcess(BINARY, self.home, args=("--headless",))
                self.apps.append(app)
                # From the moment main() catches the signals (before that the process is
                # still being loaded) to a running service.
                wait_until(lambda: catches(app.pid, signal.SIGTERM), 10, interval=0.001,
                           what="quorel to catch SIGTERM")
                time.sleep(round * 0.03)
                for number in range(30):
                    try:
                        os.kill(app.pid, storms[number % 3])
                    except ProcessLookupError:
                        break
                self.assertEqual(app.process.wait(20), 0, self.describe(app))
                self.assertEqual(socat_processes(self.port), [])


class ControlSocketTaken(InstanceScenario):
    def test_a_replaced_socket_or_a_removed_runtime_folder_still_answers(self):
        for replacement in ("file", "link", "no folder"):
            with self.subTest(replacement=replacement):
                self.home.runtime_dir.mkdir(mode=0o700, exist_ok=True)
                self.configure()
                app = self.launch_with("--headless")
                self.wait_until_answering(app)
                path = Path(self.home.instance_socket())
                path.unlink()
                if replacement == "file":
                    path.write_text("not a socket")
                elif replacement == "link":
                    path.symlink_to(self.home.root / "elsewhere")
                else:
                    shutil.rmtree(self.home.runtime_dir)
                # At once, before the instance has noticed: not "not running".
                code, out, err = self.quorel("status")
                self.assertEqual(code, 0, err + self.describe(app))
                self.assertIn("Status: stopped", out)
                self.assertNotEqual(self.home.instance_socket(), str(path))
                # The instance records its new socket before it warns; count from the warning on.
                wait_until(lambda: "control socket" in app.output(), 10,
                           what=lambda: f"a warning about the control socket{self.describe(app)}")
                warnings = [line for line in app.output().splitlines() if "control socket" in line]
                time.sleep(4.5)
                self.assertEqual(self.quorel("status")[0], 0)
                self.assertEqual(len([line for line in app.output().splitlines() if "control socket" in line]),
                                 len(warnings), "one warning, not one every look")
                self.assertEqual(self.quorel("quit")[0], 0)
                self.assertEqual(app.process.wait(15), 0)

    def test_a_record_naming_another_programs_socket_is_not_obeyed(self):
        self.configure()
        app = self.launch_with("--headless")
        self.wait_until_answering(app)
        # Another program of the same user, listening, answering anything with a reply of
        # the right shape.
        other = self.home.root / "other.socket"
        listener = socket.socket(socket.AF_UNIX)
        listener.bind(str(other))
        listener.listen(8)
        self.addCleanup(listener.close)

        received = []

        def answer():
            while True:
                try:
                    peer, _ = listener.accept()
                except OSError:
                    return
                try:
                    peer.settimeout(5)
                    received.append(peer.recv(1000))
                    peer.sendall(b'{"version":1}\n')
                except OSError:
                    pass
                peer.close()

        threading.Thread(target=answer, daemon=True).start()
        (self.lock_folder / "quorel.instance").write_text(f"{other}\n")
        for command in ("quit", "stop", "status"):
            with self.subTest(command=command):
                code, _, err = self.quorel(command)
                self.assertEqual(code, 1, err)
                self.assertIn("not Quorel", err)
        self.assertEqual([r for r in received if r], [], "no request reached the other program")
        self.assertIsNone(app.process.poll(), "Quorel keeps running and said so")
        self.assertEqual(app.terminate(), 0, self.describe(app))


class BusyController(InstanceScenario):
    def test_status_answers_at_once_behind_a_hung_start_and_queued_checks(self):
        silent = self.silent_discovery()
        self.configure(discoveryURL=silent.url)
        app = self.launch_with("--headless")
        self.wait_until_answering(app)
        start = self.command_in_background("start")
        self.assertTrue(silent.accepted.wait(15), self.describe(app))
        checks = [self.command_in_background("check") for _ in range(4)]
        time.sleep(0.5)
        latencies = []
        for _ in range(5):
            began = time.monotonic()
            code, out, err = self.quorel("status", "--json")
            latencies.append(time.monotonic() - began)
            self.assertEqual(code, 0, err + self.describe(app))
            # The newest operation in flight shows, as in the window.
            self.assertIn(json.loads(out)["status"], ("starting", "checking"))
        print(f"\nstatus behind a hung start and 4 checks: {max(latencies) * 1000:.0f} ms at most "
              "(the command's whole run)", file=sys.stderr)

        def ask(_):
            return self.quorel("status", "--json", timeout=60)[0]

        with ThreadPoolExecutor(max_workers=200) as pool:
            codes = list(pool.map(ask, range(200)))
        self.assertEqual(codes.count(0), 200, codes)

        # Quitting cuts the start and the checks short; each says so and fails.
        self.assertEqual(self.quorel("quit")[0], 0)
        self.assertEqual(app.process.wait(15), 0, self.describe(app))
        for process in [start, *checks]:
            out, err = process.communicate(timeout=15)
            self.assertNotEqual(process.returncode, 0, out)
            self.assertIn("Quorel is quitting", err)
            self.assertNotIn("unsaved settings", err)


if __name__ == "__main__":
    unittest.main()
