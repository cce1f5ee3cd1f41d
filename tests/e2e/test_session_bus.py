"""The session bus in hostile states, with the real binary: a bus socket that accepts and
never answers, a bus daemon that is stopped, and a display without any bus (as over ssh -X).
None may hold up forwarding, the control commands or quitting, and nothing Quorel brought
up may outlive it."""

import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import unittest
from pathlib import Path

sys.path.insert(0, os.path.dirname(__file__))
from quorel_harness import PrivateSessionBus, QuorelProcess, exchange_when_ready, wait_until, wait_until_no_forwarder
from test_control import ControlScenario
from test_quorel import BINARY


class SilentBus:
    """A Unix socket where a session bus would be, accepting every connection and never
    answering."""

    def __init__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="quorel-silent-bus-")
        self.path = Path(self._dir.name) / "bus"
        self.socket = socket.socket(socket.AF_UNIX)
        self.socket.bind(str(self.path))
        self.socket.listen(64)
        self.held = []
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                peer, _ = self.socket.accept()
            except OSError:
                return
            self.held.append(peer)

    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.path}"}

    def close(self):
        self.socket.close()
        for peer in self.held:
            peer.close()
        self._dir.cleanup()


def processes_with_home(home):
    """(pid, command) of every process that carries this test's home folder in its
    environment, which is everything Quorel started, directly or not."""
    marker = f"HOME={home}".encode()
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if marker in (entry / "environ").read_bytes().split(b"\0"):
                found.append((int(entry.name), (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode()))
        except OSError:
            continue
    return found


class SessionBus(ControlScenario):
    def running_forwarder(self, mode, extra_env):
        target = self.target("A")
        self.discovery.redirect_to("127.0.0.1", target.port)
        self.configure(autoStart=True)
        app = QuorelProcess(BINARY, self.home, extra_env=extra_env, args=mode)
        self.apps.append(app)
        self.assertEqual(exchange_when_ready(self.port, b"x\n"), b"A:x\n", self.describe(app))
        return app

    def test_a_bus_that_never_answers_holds_nothing_up(self):
        for bus_kind in ("silent socket", "stopped daemon"):
            for mode in (("--headless",), ()):
                with self.subTest(bus=bus_kind, mode=mode):
                    if bus_kind == "silent socket":
                        bus = SilentBus()
                        self.addCleanup(bus.close)
                    else:
                        bus = PrivateSessionBus()
                        self.addCleanup(bus.close)
                        os.kill(bus.daemon.pid, signal.SIGSTOP)
                        self.addCleanup(os.kill, bus.daemon.pid, signal.SIGCONT)
                    app = self.running_forwarder(mode, bus.env())
                    # Running once the start has ended, a moment after socat listens.
                    self.wait_for_status(app, status="running")
                    code, out, err = self.quorel("status")
                    self.assertEqual(code, 0, err + self.describe(app))
                    self.assertIn("Status: running", out)
                    self.assertEqual(app.terminate(), 0, self.describe(app))
                    wait_until_no_forwarder(self.port)
                    self.assertIn("session bus", app.output())

    def test_a_display_without_a_bus_leaves_nothing_behind(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0",
                                 "1024x768x24"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.addCleanup(lambda: (xvfb.terminate(), xvfb.wait(10)))
        with os.fdopen(read_end) as numbers:
            display = numbers.readline().strip()
        self.assertTrue(display, "Xvfb gave no display")
        env = self.home.env()
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("QT_QPA_PLATFORM", None)
        env["DISPLAY"] = f":{display}"
        self.configure()
        app = subprocess.Popen([BINARY, "--hidden"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(lambda: app.poll() is None and (app.kill(), app.wait(5)))
        self.wait_until_answering(app)
        # Two seconds is when the window of a hidden start without a tray host comes up.
        self.assertEqual(self.quorel("show")[0], 0)
        started = [command for pid, command in processes_with_home(self.home.root) if pid != app.pid]
        self.assertEqual(self.quorel("quit")[0], 0)
        self.assertEqual(app.wait(15), 0)
        self.assertEqual(started, [], "Quorel started no bus or helper of its own")
        wait_until(lambda: not processes_with_home(self.home.root), 5,
                   what="nothing of Quorel's left running")

    def describe(self, app):
        output = app.output() if hasattr(app, "output") else ""
        return f"\nlog: {self.home.log_messages()}\noutput: {output}"


if __name__ == "__main__":
    unittest.main()
