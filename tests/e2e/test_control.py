"""The command line of the real quorel binary: its options, the control commands sent to a
running instance (tray application or headless service), the single-instance rule across
both, and the control socket under a flood of idle connections at a low descriptor limit."""

import json
import os
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, os.path.dirname(__file__))
from quorel_harness import (QuorelProcess, exchange_when_ready, socat_processes, the_forwarder, wait_until,
                            wait_until_no_forwarder)
from test_quorel import BINARY, PACE, QuorelScenario

STATUS_KEYS = {"status", "listen", "target", "targetReachable", "targetError", "pid", "connections", "lastError",
               "lastCheck"}
NOT_RUNNING = 3


class ControlScenario(QuorelScenario):
    def quorel(self, *args, env=None, timeout=60, preexec_fn=None):
        """Runs quorel with arguments to its end: (exit status, stdout, stderr)."""
        environment = self.home.env()
        environment.update(env or {})
        done = subprocess.run([BINARY, *args], env=environment, capture_output=True, text=True, timeout=timeout,
                              stdin=subprocess.DEVNULL, preexec_fn=preexec_fn)
        return done.returncode, done.stdout, done.stderr

    def status(self):
        code, out, err = self.quorel("status", "--json")
        self.assertIn(code, (0, 1), err)
        return json.loads(out)

    def launch_with(self, *args, preexec_fn=None):
        app = QuorelProcess(BINARY, self.home, args=args, preexec_fn=preexec_fn)
        self.apps.append(app)
        return app

    def wait_until_answering(self, app):
        def answers():
            code, _, _ = self.quorel("status")
            return code in (0, 1)

        wait_until(answers, 20, interval=0.2, what=lambda: f"quorel answering its commands{self.describe(app)}")

    def wait_for_status(self, app, **expected):
        """Polls `status --json` until it reports the expected values and returns that report.
        A start or check shows its outcome only once it has ended: the forwarder listens,
        and answers, while the start still stores the target, logs and probes the target."""
        last = []

        def reported():
            code, out, err = self.quorel("status", "--json")
            last[:] = [code, out, err]
            report = json.loads(out) if code in (0, 1) else {}
            return report if report and all(report[key] == value for key, value in expected.items()) else None

        return wait_until(reported, 6 * PACE, interval=0.2,
                          what=lambda: f"status {expected}; last answer {last}{self.describe(app)}")

    def wait_for_checks(self, count, app):
        """Waits until `count` more health checks have run, as `lastCheck` in `status --json`
        tells: a check with nothing to look after writes no log line."""
        for _ in range(count):
            before = self.status()["lastCheck"]
            wait_until(lambda: self.status()["lastCheck"] != before, 3 * PACE, interval=0.5,
                       what=f"a health check after {before}{self.describe(app)}")

    def touched(self):
        """What of the config folder and the log exists."""
        return [p for p in (self.home.config_file.parent, self.home.log_file.parent) if p.exists()]


class Options(ControlScenario):
    def test_option_table(self):
        usage = "Usage: quorel"
        cases = [
            # arguments, exit status, text on stdout, text on stderr
            (["--help"], 0, usage, ""),
            (["-h"], 0, usage, ""),
            (["--version"], 0, "quorel 0.1.0\n", ""),
            (["-v"], 0, "quorel 0.1.0\n", ""),
            (["--bogus-option"], 2, "", "Unknown option 'bogus-option'"),
            (["-x"], 2, "", "Unknown option 'x'"),
            (["frobnicate"], 2, "", "Unknown command: frobnicate"),
            (["status", "start"], 2, "", "Only one command at a time"),
            (["status", "--hidden"], 2, "", "take no command"),
            (["show", "--json"], 2, "", "--json goes with a command"),
            (["--json"], 2, "", "--json goes with a command"),
            (["--hidden", "--headless"], 2, "", "exclude each other"),
            # A word where an option was meant: one line that points at the option.
            (["help"], 2, "", "quorel: help is an option: run quorel --help\n"),
            (["version"], 2, "", "quorel: version is an option: run quorel --version\n"),
            # Qt's own options go to Qt and are never commands.
            (["-platform", "offscreen", "--version"], 0, "quorel 0.1.0\n", ""),
            (["-style", "Fusion", "-reverse", "--help"], 0, usage, ""),
            (["-style=Fusion", "-name", "quorel-test", "-display", ":99", "status"], NOT_RUNNING, "",
             "Quorel is not running\n"),
            (["--platform", "offscreen", "-session", "1234abc", "status", "--json"], NOT_RUNNING, "",
             "Quorel is not running\n"),
            (["-platform"], 2, "", "Missing value after '-platform'"),
            # No instance: nothing is started and nothing is written.
            (["status"], NOT_RUNNING, "", "Quorel is not running\n"),
            (["status", "--json"], NOT_RUNNING, "", "Quorel is not running\n"),
            (["start"], NOT_RUNNING, "", "Quorel is not running\n"),
            (["stop"], NOT_RUNNING, "", "Quorel is not running\n"),
            (["restart"], NOT_RUNNING, "", "Quorel is not running\n"),
            (["check"], NOT_RUNNING, "", "Quorel is not running\n"),
            (["show"], NOT_RUNNING, "", "Quorel is not running\n"),
            (["quit"], NOT_RUNNING, "", "Quorel is not running\n"),
        ]
        for args, code, out, err in cases:
            with self.subTest(args=args):
                got_code, got_out, got_err = self.quorel(*args)
                self.assertEqual(got_code, code, got_err)
                if out:
                    self.assertIn(out, got_out)
                else:
                    self.assertEqual(got_out, "")
                if err:
                    self.assertIn(err, got_err)
                    if code == 2 and "is an option" not in err:
                        self.assertIn(usage, got_err, "a usage error shows the usage")
                    elif code == 2:
                        self.assertEqual(got_err, err, "a hint is one line")
                else:
                    self.assertEqual(got_err, "")
                self.assertEqual(self.touched(), [], "the config and the log are untouched")
                self.assertEqual(socat_processes(self.port), [])


    def test_without_a_home_folder_it_says_so(self):
        env = self.home.env()
        for name in ("HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"):
            env.pop(name, None)
        for args in (["status"], ["--headless"], []):
            with self.subTest(args=args):
                done = subprocess.run([BINARY, *args], env=env, capture_output=True, text=True, timeout=60,
                                      stdin=subprocess.DEVNULL)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn("HOME is not set", done.stderr)


class Control(ControlScenario):
    def test_commands_against_the_running_application(self):
        target = self.target("A")
        self.discovery.redirect_to("127.0.0.1", target.port)
        self.configure(autoStart=False, checkIntervalSeconds=PACE)
        app = self.launch()
        self.wait_until_answering(app)

        code, out, err = self.quorel("status")
        self.assertEqual(code, 0, err)
        lines = out.splitlines()
        self.assertEqual([line.split(":")[0] for line in lines],
                         ["Status", "Listen", "Target", "Target reachable", "Forwarder PID", "Connections",
                          "Last error", "Last check"])
        self.assertIn("Status: stopped", lines)
        self.assertIn("Target reachable: unknown", lines)
        self.assertIn(f"Listen: 127.0.0.1:{self.port}", lines)

        report = self.status()
        self.assertEqual(set(report), STATUS_KEYS)
        self.assertEqual(report["status"], "stopped")
        self.assertIsNone(report["pid"])

        code, out, err = self.quorel("start", "--json")
        self.assertEqual(code, 0, err)
        report = json.loads(out)
        self.assertEqual(report["status"], "running")
        self.assertEqual(report["target"], f"127.0.0.1:{target.port}")
        (pid, _), = socat_processes(self.port)
        self.assertEqual(report["pid"], pid)
        self.assertEqual(exchange_when_ready(self.port, b"one\n"), b"A:one\n")
        with socket.create_connection(("127.0.0.1", self.port), timeout=5) as session:
            session.sendall(b"open\n")
            self.assertEqual(session.recv(100), b"A:open\n")
            # The child that served the exchange above may outlive it by a moment, and holds
            # its connection until it ends.
            self.wait_for_status(app, connections=1)

        code, out, err = self.quorel("check")
        self.assertEqual(code, 0, err)
        self.assertIn("Status: running", out)
        self.assertRegex(self.status()["lastCheck"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")

        code, out, err = self.quorel("restart", "--json")
        self.assertEqual(code, 0, err)
        self.assertEqual(json.loads(out)["status"], "running")
        new_pid, _ = the_forwarder(self.port)
        self.assertNotEqual(new_pid, pid)

        # A stop holds: the health check a pace later does not bring the forwarder back.
        code, out, err = self.quorel("stop")
        self.assertEqual(code, 0, err)
        self.assertIn("Status: stopped", out)
        self.wait_for_checks(1, app)
        self.assertEqual(self.status()["status"], "stopped")
        self.assertEqual(socat_processes(self.port), [])

        code, out, err = self.quorel("show")
        self.assertEqual((code, out, err), (0, "", ""))

        code, out, err = self.quorel("quit")
        self.assertEqual(code, 0, err)
        self.assertEqual(app.process.wait(15), 0, "quit has ended the instance by the time it returns")
        code, _, err = self.quorel("status")
        self.assertEqual((code, err), (NOT_RUNNING, "Quorel is not running\n"))

    def test_a_failed_start_exits_1(self):
        self.discovery.fail_with(500)
        self.configure(autoStart=False)
        app = self.launch()
        self.wait_until_answering(app)
        code, out, err = self.quorel("start", "--json")
        self.assertEqual(code, 1, err)
        report = json.loads(out)
        self.assertEqual(report["status"], "failed")
        self.assertIn("missingLocation", report["lastError"])
        code, out, _ = self.quorel("status")
        self.assertEqual(code, 1)
        self.assertIn("Status: failed", out)
        self.assertEqual(socat_processes(self.port), [])
        app.terminate()

    def test_quit_stops_the_forwarder(self):
        target = self.target("A")
        self.discovery.redirect_to("127.0.0.1", target.port)
        self.configure(autoStart=True)
        app = self.launch()
        self.home.wait_for_log("socat started [PID=")
        self.wait_until_answering(app)
        self.assertEqual(self.quorel("quit")[0], 0)
        self.assertEqual(app.process.wait(15), 0)
        self.assertEqual(socat_processes(self.port), [])

    def test_another_users_socket_is_never_talked_to(self):
        if os.geteuid() != 0:
            self.skipTest("only root can plant a socket as another user")
        # A listener of user nobody, named in the record next to the lock.
        folder = Path(tempfile.mkdtemp(prefix="quorel-foreign-"))
        self.addCleanup(shutil.rmtree, folder, True)
        os.chown(folder, 65534, 65534)
        planted = folder / "planted.socket"
        ready_r, ready_w = os.pipe()
        listener = os.fork()
        if listener == 0:
            try:
                os.setgid(65534)
                os.setuid(65534)
                server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                server.bind(str(planted))
                server.listen(4)
                os.write(ready_w, b"x")
                peer, _ = server.accept()
                peer.settimeout(10)
                os._exit(3 if peer.recv(100) else 0)
            except BaseException:
                os._exit(4)
        os.close(ready_w)
        self.addCleanup(self.end_child, listener)
        os.read(ready_r, 1)
        os.close(ready_r)
        # A running instance whose record has been made to name the planted socket.
        self.configure()
        app = self.launch()
        self.wait_until_answering(app)
        (self.home.config_file.parent / "quorel.instance").write_text(f"{planted}\n")
        code, out, err = self.quorel("stop")
        self.assertEqual(code, 1, err)
        self.assertIn("refused", err)
        self.assertEqual(out, "")
        self.assertNotEqual(self.end_child(listener), 3, "the request was sent")
        self.assertIsNone(app.process.poll())

    @staticmethod
    def end_child(pid):
        """Ends a forked helper (at once, or as the test's cleanup) and returns its exit status."""
        try:
            os.kill(pid, signal.SIGKILL)
            _, status = os.waitpid(pid, 0)
        except (ProcessLookupError, ChildProcessError):
            return None
        return os.WEXITSTATUS(status) if os.WIFEXITED(status) else None


class Headless(ControlScenario):
    def test_headless_service_starts_answers_and_ends_on_sigterm(self):
        target = self.target("A")
        self.discovery.redirect_to("127.0.0.1", target.port)
        self.configure(autoStart=True)
        service = self.launch_with("--headless")
        self.home.wait_for_log("socat started [PID=")
        self.assertEqual(exchange_when_ready(self.port, b"h\n"), b"A:h\n", self.describe(service))
        self.wait_until_answering(service)
        report = self.wait_for_status(service, status="running")
        self.assertEqual(report["target"], f"127.0.0.1:{target.port}")

        # One service per user: neither a second headless service nor the tray application.
        for args in (["--headless"], [], ["--hidden"]):
            with self.subTest(args=args):
                code, _, err = self.quorel(*args)
                self.assertEqual(code, 1, err)
                self.assertIn("not starting a second service", err)
        code, _, err = self.quorel("show")
        self.assertEqual(code, 1)
        self.assertIn("no window", err)
        self.assertEqual(self.status()["status"], "running")

        self.assertEqual(service.terminate(), 0, self.describe(service))
        wait_until_no_forwarder(self.port)
        self.assertIn("Quorel is not running", self.quorel("status")[2])

    def test_a_second_launch_shows_the_window_only_when_not_hidden(self):
        self.configure()
        app = self.launch_with("--hidden")
        self.wait_until_answering(app)
        # An autostart that fires twice leaves the running one alone: it is not asked to show
        # its window (that would have been handed over with exit status 0).
        code, _, err = self.quorel("--hidden", "-platform", "offscreen")
        self.assertEqual(code, 1, err)
        self.assertIn("already running", err)
        # Opened by the user: the running one shows its window and this run ends at once.
        code, _, err = self.quorel("-platform", "offscreen")
        self.assertEqual(code, 0, err)
        self.assertEqual(err, "")
        self.assertIsNone(app.process.poll())
        app.terminate()

    def test_the_tray_application_keeps_a_headless_launch_out(self):
        self.configure()
        app = self.launch()
        self.wait_until_answering(app)
        code, _, err = self.quorel("--headless")
        self.assertEqual(code, 1, err)
        self.assertIn("already running", err)
        self.assertIsNone(app.process.poll())
        app.terminate()


class SocketUnderPressure(ControlScenario):
    def test_idle_connections_at_a_low_descriptor_limit_leave_the_socket_answering(self):
        # The sanitizers check types and memory through descriptors of their own (a pipe per
        # check): in a process that has none left they report faults that are not there, at
        # whatever call comes first (seen at a notifier's and at an exception's type check).
        if os.environ.get("QUOREL_SANITIZED") == "1":
            self.skipTest("the sanitizers need free descriptors to check; this test takes them all")
        self.configure()
        limit = 128

        def low_limit():
            resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))

        app = self.launch_with(preexec_fn=low_limit)
        self.wait_until_answering(app)
        record = (self.home.config_file.parent / "quorel.instance").read_text().strip()
        # A process of the same user holds far more idle connections than the instance
        # has descriptors (the ones beyond the backlog are refused by the kernel).
        held = []
        for _ in range(4 * limit):
            peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            peer.setblocking(False)
            try:
                peer.connect(record)
            except (BlockingIOError, OSError):
                pass
            held.append(peer)
        self.addCleanup(lambda: [peer.close() for peer in held])
        code, out, err = self.quorel("status")
        self.assertEqual(code, 0, err + self.describe(app))
        self.assertIn("Status: stopped", out)
        descriptors = len(os.listdir(f"/proc/{app.pid}/fd"))
        self.assertLess(descriptors, limit)
        for peer in held:
            peer.close()
        held.clear()
        self.assertTrue(os.path.exists(record), "the socket file is still there")
        self.assertEqual(self.quorel("status")[0], 0)
        self.assertEqual(app.terminate(), 0, self.describe(app))


if __name__ == "__main__":
    unittest.main()
