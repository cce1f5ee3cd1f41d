"""What the user's actions do to a running quorel, driven through its control commands,
which run the very actions of the window's buttons: a check that changes nothing saves
nothing, and quitting while a lookup hangs leaves nothing started behind it."""

import os
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from quorel_harness import exchange_when_ready, socat_processes, wait_until
from test_control import ControlScenario
from test_quorel import BINARY, PACE


class UserActions(ControlScenario):
    def command_in_background(self, *args):
        process = subprocess.Popen([BINARY, *args], env=self.home.env(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(process.wait, 40)
        return process

    def test_a_check_without_edits_saves_nothing_and_keeps_the_connection(self):
        first, second = self.target("A"), self.target("B")
        self.discovery.redirect_to("127.0.0.1", first.port)
        # Auto start in the file but no autostart entry, as a hand-written config gives.
        self.configure(autoStart=True, checkIntervalSeconds=PACE)
        app = self.launch()
        exchange_when_ready(self.port, expect=b"A:")
        self.discovery.redirect_to("127.0.0.1", second.port)
        self.home.wait_for_log(f"-> 127.0.0.1:{second.port}; restarting forwarding service", timeout=3 * PACE)
        exchange_when_ready(self.port, expect=b"B:")
        session = socket.create_connection(("127.0.0.1", self.port), timeout=5)
        session.sendall(b"before\n")
        self.assertEqual(session.recv(100), b"B:before\n")
        self.wait_until_answering(app)

        code, _, err = self.quorel("check")
        self.assertEqual(code, 0, err + self.describe(app))
        session.sendall(b"after\n")
        self.assertEqual(session.recv(100), b"B:after\n", self.describe(app))
        session.close()
        messages = self.home.log_messages()
        self.assertFalse([m for m in messages if "Configuration saved" in m or "Configuration changed" in m],
                         self.describe(app))
        config = self.home.read_config()
        self.assertTrue(config["autoStart"])
        self.assertEqual(config["target"]["port"], second.port)
        app.terminate()

    def test_quitting_during_a_hung_check_starts_nothing_after_the_stop(self):
        cached = self.target("A")
        # A discovery server that takes the connection and never answers.
        silent = socket.socket()
        silent.bind(("127.0.0.1", 0))
        silent.listen(8)
        self.addCleanup(silent.close)
        self.configure(discoveryURL=f"http://127.0.0.1:{silent.getsockname()[1]}/dynamic-port",
                       target={"host": "127.0.0.1", "port": cached.port})
        app = self.launch()
        self.wait_until_answering(app)

        self.command_in_background("check")
        silent.settimeout(15)
        held, _ = silent.accept()
        self.addCleanup(held.close)
        self.command_in_background("start")
        # Time for the start to reach the instance and queue up behind the hung check.
        time.sleep(0.5)

        self.assertEqual(app.terminate(timeout=15), 0, self.describe(app))
        self.assertEqual(socat_processes(self.port), [])
        messages = self.home.log_messages()
        stops = [i for i, m in enumerate(messages) if m.startswith(("socat stopped", "socat already stopped"))]
        self.assertTrue(stops, self.describe(app))
        self.assertFalse([m for m in messages[stops[-1] + 1:] if "socat started" in m or "Start" in m],
                         self.describe(app))
        # No lookup waited for the silent server: the hung one was cancelled, the start's
        # own (when it ran before the queue closed) was refused at once, where it used to wait
        # for the lookup's time-out. Each ends its operation: none falls back to the cached
        # target.
        self.assertIn("Check cancelled: the target lookup was cancelled", messages, self.describe(app))
        self.assertFalse([m for m in messages if "dynamic target lookup failed" in m], self.describe(app))


if __name__ == "__main__":
    unittest.main()
