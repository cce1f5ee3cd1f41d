"""Several forwarders in one running quorel: each with its own discovery server, target and
socat; one that waits for a silent discovery server holds up no command for another; an entry
that cannot be used is refused with its error and kept in the file as it was."""

import json
import os
import socket
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from quorel_harness import (DiscoveryServer, exchange_when_ready, free_port, kill_socat_on, the_forwarder, wait_until,
                            wait_until_no_forwarder)
from test_quorel import BINARY, QuorelScenario


class Forwarders(QuorelScenario):
    def setUp(self):
        super().setUp()
        self.backup_discovery = DiscoveryServer()
        self.addCleanup(self.backup_discovery.close)
        self.backup_port = free_port()
        self.addCleanup(kill_socat_on, self.backup_port)

    def quorel(self, *args):
        done = subprocess.run([BINARY, *args], env=self.home.env(), capture_output=True, text=True, timeout=60,
                              stdin=subprocess.DEVNULL)
        return done.returncode, done.stdout, done.stderr

    def backup_entry(self, **fields):
        entry = {"name": "backup", "listenHost": "127.0.0.1", "listenPort": self.backup_port,
                 "discoveryURL": self.backup_discovery.url, "autoStart": True}
        entry.update(fields)
        return entry

    def wait_for_start(self, name=None):
        """Until the log says the forwarder started; the first forwarder's lines carry no name."""
        prefix = (f"[{name}] " if name else "") + "socat started [PID="
        return wait_until(lambda: [m for m in self.home.log_messages() if m.startswith(prefix)], 30,
                          what=lambda: f"a line {prefix!r}; log so far: {self.home.log_messages()}")

    def both_running(self):
        code, out, _ = self.quorel("status", "--json")
        report = json.loads(out) if code == 0 else {}
        statuses = [f["status"] for f in report.get("forwarders", [])]
        return report if statuses == ["running", "running"] else None

    def launch_headless(self):
        from quorel_harness import QuorelProcess
        app = QuorelProcess(BINARY, self.home, args=("--headless",))
        self.apps.append(app)
        return app

    def test_two_forwarders_relay_to_their_own_targets_and_report_both(self):
        first, second = self.target("A"), self.target("B")
        self.discovery.redirect_to("127.0.0.1", first.port)
        self.backup_discovery.redirect_to("127.0.0.1", second.port)
        self.configure(autoStart=True, additionalForwarders=[self.backup_entry()])
        app = self.launch_headless()

        exchange_when_ready(self.port, expect=b"A:")
        exchange_when_ready(self.backup_port, expect=b"B:")
        # One forwarder each, once the child that served the exchange has ended.
        the_forwarder(self.port)
        the_forwarder(self.backup_port)

        # A forwarder relays as soon as socat listens; its start ends, and says so, a little
        # later (the target stored, the line written, the target asked).
        self.wait_for_start()
        self.wait_for_start("backup")
        report = wait_until(self.both_running, 30, what=lambda: "both forwarders running" + self.describe(app))
        # Storing each one's target restarts neither.
        self.assertFalse([m for m in self.home.log_messages() if "restarting socat" in m], self.describe(app))
        self.assertEqual(report["listen"], f"127.0.0.1:{self.port}")
        self.assertEqual([f["name"] for f in report["forwarders"]], ["Default", "backup"])
        backup = report["forwarders"][1]
        self.assertEqual(set(backup), set(report["forwarders"][0]))
        self.assertEqual((backup["status"], backup["listen"], backup["target"]),
                         ("running", f"127.0.0.1:{self.backup_port}", f"127.0.0.1:{second.port}"))

        code, out, _ = self.quorel("status")
        self.assertIn("Forwarder: backup\nStatus: running\n", out)

        code, _, err = self.quorel("stop", "nobody")
        self.assertEqual(code, 2)
        self.assertIn("Default, backup", err)

        self.assertEqual(app.terminate(timeout=15), 0, self.describe(app))
        wait_until_no_forwarder(self.port)
        wait_until_no_forwarder(self.backup_port)

    def test_stopping_the_second_does_not_wait_for_the_first_forwarders_silent_discovery(self):
        first, second = self.target("A"), self.target("B")
        self.backup_discovery.redirect_to("127.0.0.1", second.port)
        # The first forwarder's discovery server takes the connection and never answers.
        silent = socket.socket()
        silent.bind(("127.0.0.1", 0))
        silent.listen(8)
        self.addCleanup(silent.close)
        self.configure(autoStart=False, discoveryURL=f"http://127.0.0.1:{silent.getsockname()[1]}/dynamic-port",
                       target={"host": "127.0.0.1", "port": first.port}, additionalForwarders=[self.backup_entry()])
        app = self.launch_headless()
        exchange_when_ready(self.backup_port, expect=b"B:")
        self.wait_for_start("backup")
        # Only now the first forwarder starts, so its lookup is held from here on, whatever
        # the start-up cost on a loaded machine.
        first_start = subprocess.Popen([BINARY, "start", "Default"], env=self.home.env(), stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(first_start.kill)
        silent.settimeout(30)
        held, _ = silent.accept()
        self.addCleanup(held.close)

        code, out, err = self.quorel("stop", "backup")
        self.assertEqual(code, 0, err)
        wait_until_no_forwarder(self.backup_port, "no socat left on the backup's port" + self.describe(app))
        self.assertIn("Forwarder: backup\nStatus: stopped\n", out)
        # The stop came back while the first forwarder's lookup was still held: its start has
        # not answered yet, and neither the lookup's time-out nor the fall-back to the stored
        # target that follows it is in the log.
        self.assertIsNone(first_start.poll(), "the first forwarder's start is still waiting for its lookup")
        messages = self.home.log_messages()
        self.assertTrue([m for m in messages if m.startswith("[backup] socat stopped")], messages)
        self.assertFalse([m for m in messages if "lookup failed" in m or m.startswith("socat started")],
                         self.describe(app))
        self.assertEqual(held.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT), b"G", "the lookup is still held")

        # The held lookup times out and the first forwarder falls back to its stored target.
        first_start.communicate(timeout=60)
        self.wait_for_start()
        self.assertEqual(app.terminate(timeout=15), 0, self.describe(app))

    def test_a_duplicate_listen_port_is_refused_and_kept_as_it_was(self):
        first = self.target("A")
        self.discovery.redirect_to("127.0.0.1", first.port)
        self.backup_discovery.redirect_to("127.0.0.1", first.port)
        entry_text = ('{ "listenPort": %d,  "name":"clash", "listenHost":"localhost",'
                      '"discoveryURL":"%s" }' % (self.port, self.backup_discovery.url))
        self.configure(autoStart=True)
        text = self.home.config_file.read_text()
        text = text.rstrip()[:-1] + ',\n  "additionalForwarders": [ ' + entry_text + ' ]\n}\n'
        self.home.config_file.write_text(text)
        app = self.launch_headless()

        exchange_when_ready(self.port, expect=b"A:")
        self.wait_for_start()
        self.home.wait_for_log('ERROR: Additional forwarder "clash" is not used: listenAddressInUse(host: "localhost"')
        code, out, err = self.quorel("status", "--json")
        self.assertEqual(code, 0, err)
        clash = json.loads(out)["forwarders"][1]
        self.assertEqual((clash["name"], clash["status"]), ("clash", "invalid"))
        self.assertIn("listenAddressInUse", clash["lastError"])
        # The first forwarder's target was stored since: the file was written, the entry with it.
        self.assertIn(entry_text, self.home.config_file.read_text())
        self.assertEqual(self.home.read_config()["target"]["port"], first.port)
        self.assertEqual(app.terminate(timeout=15), 0, self.describe(app))

    def test_a_one_forwarder_file_is_written_back_without_the_new_keys(self):
        first = self.target("A")
        self.discovery.redirect_to("127.0.0.1", first.port)
        self.configure(autoStart=True)
        app = self.launch_headless()
        exchange_when_ready(self.port, expect=b"A:")
        # The discovered target is stored before the start says it has started.
        self.wait_for_start()
        self.assertEqual(self.home.read_config()["target"]["port"], first.port)
        self.assertFalse({"name", "additionalForwarders"} & set(self.home.read_config()))
        self.assertEqual(app.terminate(timeout=15), 0, self.describe(app))


if __name__ == "__main__":
    unittest.main()
