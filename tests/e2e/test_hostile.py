"""End-to-end hostile surroundings: the built quorel with a FIFO where its log or config
belongs, and with a discovery answer that names the forwarder's own listen address."""

import os
import re
import signal
import stat
import socket
import subprocess
import sys
import threading
import unittest

from test_quorel import PACE, QuorelScenario
from quorel_harness import exchange_when_ready, socat_processes, wait_until, wait_until_no_forwarder


class HostileSurroundings(QuorelScenario):
    def test_fifo_as_the_log_neither_hangs_nor_stops_forwarding(self):
        # Nothing here ever reads the FIFO: a read would hang this test as well.
        self.home.log_file.parent.mkdir(parents=True)
        os.mkfifo(self.home.log_file, 0o600)
        target = self.target("A")
        self.discovery.redirect_to("127.0.0.1", target.port)
        self.configure(autoStart=True)
        app = self.launch()
        self.assertEqual(exchange_when_ready(self.port, b"hi\n"), b"A:hi\n", app.output())
        self.assertEqual(app.terminate(), 0, app.output())
        wait_until_no_forwarder(self.port, "quitting stops the forwarder")
        self.assertTrue(stat.S_ISFIFO(os.lstat(self.home.log_file).st_mode))

    def test_fifo_as_the_config_is_moved_aside_and_the_app_still_quits(self):
        self.home.config_file.parent.mkdir(parents=True)
        os.mkfifo(self.home.config_file, 0o600)
        app = self.launch()
        self.home.wait_for_log("Configuration loaded")
        folder = self.home.config_file.parent
        aside = [p for p in folder.iterdir() if p.name.startswith("config.json.invalid-")]
        self.assertEqual(len(aside), 1, self.describe(app))
        self.assertTrue(stat.S_ISFIFO(os.lstat(aside[0]).st_mode))
        self.assertTrue(stat.S_ISREG(os.lstat(self.home.config_file).st_mode))
        self.assertEqual(self.home.read_config()["listenPort"], 18082)
        self.assertEqual(app.terminate(), 0, self.describe(app))

    def test_a_process_name_with_control_characters_forges_no_log_line(self):
        # Any program may name itself anything; this one holds the port under a name that
        # would start a line of its own and colour the terminal of whoever reads the log.
        forger = subprocess.Popen([sys.executable, "-c", (
            "import socket, sys, time\n"
            "open('/proc/self/comm', 'wb').write(b'x\\n[2031-01-01 \\x1b')\n"
            "s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
            f"s.bind(('127.0.0.1', {self.port})); s.listen(4); print('ready', flush=True); time.sleep(120)\n")],
            stdout=subprocess.PIPE)
        self.addCleanup(forger.wait)
        self.addCleanup(forger.kill)
        self.assertEqual(forger.stdout.readline(), b"ready\n")
        self.discovery.redirect_to("127.0.0.1", self.target("A").port)
        self.configure(autoStart=True, checkIntervalSeconds=PACE)
        app = self.launch()
        held = self.home.wait_for_log(" is held by occupiedByUnknownProcess(", timeout=PACE * 4)
        self.assertIn("name=x\\n[2031-01-01 \\u{1B}, pid=%d" % forger.pid, held)
        stamped = re.compile(rb"^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] [^\x00-\x1f\x7f]*$")
        for line in self.home.log_file.read_bytes().split(b"\n")[:-1]:
            self.assertRegex(line, stamped)
        self.assertEqual(app.terminate(), 0, self.describe(app))

    def test_a_discovery_answer_cut_off_inside_its_headers_is_no_answer(self):
        # A complete Location line, then the connection closes without the blank line that
        # ends the header block: the port may have been cut short (35687 to 356).
        server = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(server.close)

        def answer():
            while True:
                try:
                    client, _ = server.accept()
                except OSError:
                    return
                with client:
                    client.recv(65536)
                    client.sendall(b"HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:356\r\n")

        threading.Thread(target=answer, daemon=True).start()
        self.configure(autoStart=True, discoveryURL="http://127.0.0.1:%d/" % server.getsockname()[1])
        app = self.launch()
        failed = self.home.wait_for_log("ERROR: Failed to start service: ")
        self.assertIn("ended inside its header block", failed)
        self.assertEqual(socat_processes(self.port), [], self.describe(app))
        self.assertNotIn("target", self.home.read_config())
        self.assertEqual(app.terminate(), 0, self.describe(app))

    def test_one_ill_typed_setting_costs_that_setting_not_the_config(self):
        target = self.target("A")
        self.discovery.redirect_to("127.0.0.1", target.port)
        self.configure(autoStart=True, checkIntervalSeconds=60.0, desktopNotifications=0)
        app = self.launch()
        self.assertEqual(exchange_when_ready(self.port, b"hi\n"), b"A:hi\n", self.describe(app))
        self.assertIn('WARNING: Configuration key "desktopNotifications" holds 0, not true or false; '
                      "using the default true", self.home.log_messages())
        self.assertEqual([m for m in self.home.log_messages() if "checkIntervalSeconds" in m], [])
        folder = self.home.config_file.parent
        self.assertEqual([p.name for p in folder.iterdir() if p.name.startswith("config.json.invalid-")], [])
        self.assertEqual(self.home.read_config()["listenPort"], self.port)
        self.assertEqual(app.terminate(), 0, self.describe(app))

    def test_symlinked_config_is_not_followed(self):
        elsewhere = self.home.root / "dotfiles" / "config.json"
        elsewhere.parent.mkdir()
        self.configure()
        self.home.config_file.rename(elsewhere)
        self.home.config_file.symlink_to(elsewhere)
        before = elsewhere.read_bytes()
        app = self.launch()
        self.home.wait_for_log("Configuration loaded")
        aside = [p for p in self.home.config_file.parent.iterdir() if p.name.startswith("config.json.invalid-")]
        self.assertEqual(len(aside), 1, self.describe(app))
        self.assertEqual(os.readlink(aside[0]), str(elsewhere))
        self.assertFalse(self.home.config_file.is_symlink())
        self.assertEqual(app.terminate(), 0, self.describe(app))
        self.assertEqual(elsewhere.read_bytes(), before)

    def test_a_stopped_forwarder_is_replaced_and_quit_leaves_nothing_behind(self):
        target = self.target("A")
        self.discovery.redirect_to("127.0.0.1", target.port)
        self.configure(autoStart=True, checkIntervalSeconds=5)
        app = self.launch()
        self.assertEqual(exchange_when_ready(self.port, b"hi\n"), b"A:hi\n", self.describe(app))
        [(stopped, _)] = socat_processes(self.port)
        os.kill(stopped, signal.SIGSTOP)
        lines_before = len(self.home.log_messages())
        self.home.wait_for_log("Health check restarting missing listener", timeout=20, after=lines_before)
        self.assertEqual(exchange_when_ready(self.port, b"again\n"), b"A:again\n", self.describe(app))
        wait_until(lambda: not os.path.exists("/proc/%d" % stopped), 10, what="the stopped forwarder gone")

        # Quitting while the new one is stopped ends it too, and says so only then.
        [(second, _)] = socat_processes(self.port)
        os.kill(second, signal.SIGSTOP)
        self.assertEqual(app.terminate(), 0, self.describe(app))
        self.assertFalse(os.path.exists("/proc/%d" % second), self.describe(app))
        wait_until_no_forwarder(self.port)
        self.assertIn("socat stopped [PID=%d]" % second, self.home.log_messages())

    def test_a_discovered_target_on_the_own_listen_address_is_refused(self):
        for host in ("127.0.0.1", "localhost"):
            with self.subTest(host=host):
                self.discovery.redirect_to(host, self.port)
                self.configure(autoStart=True)
                lines_before = len(self.home.log_messages())
                app = self.launch()
                error = self.home.wait_for_log("ERROR: Failed to start service: ", after=lines_before)
                self.assertIn('targetIsListenEndpoint(host: "%s", port: %d)' % (host, self.port), error)
                self.assertEqual(socat_processes(self.port), [], self.describe(app))
                self.assertEqual(app.terminate(), 0, self.describe(app))
                self.apps.remove(app)
                app.close()


if __name__ == "__main__":
    unittest.main()
