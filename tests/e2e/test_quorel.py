"""End-to-end scenarios: the built quorel, run as a user would, offscreen, in a home folder
of its own, seen only through what a user can see (config file, service log, socat
processes, bytes through the listen port)."""

import json
import os
import signal
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from quorel_harness import (DiscoveryServer, EchoTarget, QuorelHome, QuorelProcess, exchange, exchange_when_ready,
                            free_port, kill_socat_on, socat_processes, the_forwarder, wait_until,
                            wait_until_no_forwarder)

BINARY = os.environ.get("QUOREL_BINARY", os.path.join(os.path.dirname(__file__), "../../build/bin/quorel"))
# The health monitor never runs faster than every five seconds.
PACE = 5


class QuorelScenario(unittest.TestCase):
    def setUp(self):
        self.home = QuorelHome()
        self.discovery = DiscoveryServer()
        self.targets = []
        self.apps = []
        self.port = free_port()
        self.addCleanup(self._cleanup)

    def _cleanup(self):
        for app in self.apps:
            app.close()
        kill_socat_on(self.port)
        for target in self.targets:
            target.close()
        self.discovery.close()
        self.home.cleanup()

    def target(self, tag):
        target = EchoTarget(tag)
        self.targets.append(target)
        return target

    def launch(self):
        app = QuorelProcess(BINARY, self.home)
        self.apps.append(app)
        return app

    def configure(self, **fields):
        fields.setdefault("listenPort", self.port)
        fields.setdefault("discoveryURL", self.discovery.url)
        self.home.write_config(**fields)

    def describe(self, app):
        return f"\nlog: {self.home.log_messages()}\noutput: {app.output()}"


class StartUp(QuorelScenario):
    def test_first_start_writes_the_defaults(self):
        app = self.launch()
        self.home.wait_for_log("Configuration loaded")
        config = self.home.read_config()
        self.assertEqual(config["listenHost"], "127.0.0.1")
        self.assertEqual(config["listenPort"], 18082)
        self.assertFalse(config["autoStart"])
        self.assertEqual(config["recentListenPorts"], [18082])
        self.assertNotIn("target", config)
        self.assertEqual(os.stat(self.home.config_file).st_mode & 0o777, 0o600)
        self.assertEqual(app.terminate(), 0, self.describe(app))

    def test_corrupt_config_is_moved_aside_with_its_content(self):
        self.home.config_file.parent.mkdir(parents=True)
        self.home.config_file.write_text('{"listenPort": 18082, broken')
        app = self.launch()
        self.home.wait_for_log("Configuration loaded")
        aside = [p for p in self.home.config_file.parent.iterdir() if p.name.startswith("config.json.invalid-")]
        self.assertEqual(len(aside), 1, self.describe(app))
        self.assertEqual(aside[0].read_text(), '{"listenPort": 18082, broken')
        self.assertEqual(self.home.read_config()["listenPort"], 18082)
        app.terminate()


class Forwarding(QuorelScenario):
    def test_auto_start_forwards_to_the_discovered_target(self):
        target = self.target("A")
        self.discovery.redirect_to("127.0.0.1", target.port)
        self.configure(autoStart=True)
        app = self.launch()
        self.home.wait_for_log("socat started [PID=")
        self.assertEqual(exchange_when_ready(self.port, b"hello\n"), b"A:hello\n", self.describe(app))
        config = self.home.read_config()
        self.assertEqual(config["target"], {"host": "127.0.0.1", "port": target.port})
        messages = self.home.log_messages()
        self.assertIn("Auto start enabled: starting forwarding service", messages)
        started = next(m for m in messages if m.startswith("socat started [PID="))
        self.assertTrue(started.endswith(f"]: 127.0.0.1:{self.port} -> 127.0.0.1:{target.port}"), started)
        (pid, argv), = socat_processes(self.port)
        self.assertEqual(argv[1:], ["-b", "262144", f"TCP-LISTEN:{self.port},bind=127.0.0.1,reuseaddr,fork",
                                    f"TCP:127.0.0.1:{target.port},nodelay,keepalive"])
        app.terminate()

    def test_moved_target_ends_open_sessions_and_new_ones_reach_the_new_target(self):
        first, second = self.target("A"), self.target("B")
        self.discovery.redirect_to("127.0.0.1", first.port)
        self.configure(autoStart=True, checkIntervalSeconds=1)
        app = self.launch()
        exchange_when_ready(self.port, expect=b"A:")
        session = socket.create_connection(("127.0.0.1", self.port), timeout=3 * PACE)
        session.sendall(b"x\n")
        self.assertEqual(session.recv(100), b"A:x\n")

        self.discovery.redirect_to("127.0.0.1", second.port)
        self.home.wait_for_log(f"Target changed: 127.0.0.1:{first.port} -> 127.0.0.1:{second.port}; "
                               "restarting forwarding service", timeout=3 * PACE)
        self.assertEqual(exchange_when_ready(self.port, b"y\n", expect=b"B:"), b"B:y\n", self.describe(app))
        session.settimeout(5)
        try:
            ended = session.recv(100) == b""
        except ConnectionResetError:
            ended = True
        self.assertTrue(ended, "the session to the old target is still open")
        session.close()
        self.assertEqual(self.home.read_config()["target"]["port"], second.port)
        app.terminate()

    def test_forwarder_killed_from_outside_is_back_before_any_health_check(self):
        target = self.target("A")
        self.discovery.redirect_to("127.0.0.1", target.port)
        # No health check within the test: only the exit watch can bring the forwarder back.
        self.configure(autoStart=True, checkIntervalSeconds=60)
        app = self.launch()
        exchange_when_ready(self.port, expect=b"A:")
        (old_pid, _), = socat_processes(self.port)
        seen = len(self.home.log_messages())
        os.kill(old_pid, signal.SIGKILL)
        # The health check would say so in a line of its own.
        self.home.wait_for_log(f"socat exited unexpectedly [PID={old_pid}]: starting it again", timeout=6 * PACE)
        exchange_when_ready(self.port, expect=b"A:", timeout=6 * PACE)
        messages = self.home.log_messages()[seen:]
        self.assertNotIn("Health check restarting missing listener", messages, self.describe(app))
        new_pid, _ = the_forwarder(self.port)
        self.assertNotEqual(new_pid, old_pid)
        app.terminate()

    def test_discovery_failing_with_a_cached_target_uses_it(self):
        target = self.target("A")
        self.discovery.fail_with(500)
        self.configure(autoStart=True, target={"host": "127.0.0.1", "port": target.port})
        app = self.launch()
        warning = self.home.wait_for_log("WARNING: Start dynamic target lookup failed from ")
        self.assertIn(f"missingLocation; using cached target 127.0.0.1:{target.port}", warning)
        self.assertEqual(exchange_when_ready(self.port, b"c\n"), b"A:c\n", self.describe(app))
        app.terminate()

    def test_discovery_failing_without_a_cached_target_starts_nothing(self):
        self.discovery.fail_with(500)
        self.configure(autoStart=True)
        app = self.launch()
        self.home.wait_for_log("ERROR: Failed to start service: missingLocation")
        self.assertEqual(socat_processes(self.port), [])
        app.terminate()


class PortOccupants(QuorelScenario):
    def test_a_foreign_socat_on_the_port_is_recognised_and_kept(self):
        target = self.target("F")
        foreign = subprocess.Popen(["socat", f"TCP-LISTEN:{self.port},bind=127.0.0.1,reuseaddr,fork",
                                    f"TCP:127.0.0.1:{target.port},nodelay,keepalive"], start_new_session=True)
        self.addCleanup(lambda: (foreign.kill(), foreign.wait()))
        exchange_when_ready(self.port, expect=b"F:")
        self.discovery.redirect_to("127.0.0.1", target.port)
        self.configure(autoStart=True)
        app = self.launch()
        self.home.wait_for_log("Configuration loaded")
        time.sleep(2)
        messages = self.home.log_messages()
        self.assertNotIn("Auto start enabled: starting forwarding service", messages)
        self.assertIsNone(foreign.poll(), "the foreign forwarder was stopped")
        self.assertEqual(exchange(self.port, b"f\n"), b"F:f\n")
        app.terminate()

    def test_another_program_on_the_port_is_never_touched(self):
        occupant = subprocess.Popen([sys.executable, "-c", (
            "import socket,time\n"
            f"s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
            f"s.bind(('127.0.0.1',{self.port})); s.listen(); time.sleep(120)")])
        self.addCleanup(lambda: (occupant.kill(), occupant.wait()))
        wait_until(lambda: _accepts(self.port), 5, what="the occupant to listen")
        target = self.target("A")
        self.discovery.redirect_to("127.0.0.1", target.port)
        self.configure(autoStart=True)
        app = self.launch()
        error = self.home.wait_for_log("ERROR: Failed to start service: ")
        self.assertIn(f'portOccupiedByUnknownProcess(host: "127.0.0.1", port: {self.port})', error)
        self.assertIsNone(occupant.poll(), "the other program was signalled")
        self.assertEqual(socat_processes(self.port), [])
        app.terminate()
        self.assertIsNone(occupant.poll())


class Shell(QuorelScenario):
    def test_each_quit_signal_stops_the_forwarder(self):
        target = self.target("A")
        self.discovery.redirect_to("127.0.0.1", target.port)
        self.configure(autoStart=True)
        for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=signal_number.name):
                lines_before = len(self.home.log_messages())
                app = self.launch()
                exchange_when_ready(self.port, expect=b"A:")
                (pid, _), = socat_processes(self.port)
                self.assertEqual(app.terminate(signal_number=signal_number), 0, self.describe(app))
                wait_until_no_forwarder(self.port)
                self.assertFalse(_accepts(self.port), "the listen port is closed once quorel has quit")
                messages = self.home.log_messages()[lines_before:]
                self.assertTrue(any(m.startswith(f"socat stopped [PID={pid}") for m in messages), messages)

    def test_later_launches_hand_over_to_the_first(self):
        first = self.launch()
        socket_path = self.home.wait_until_running(loads=1)
        self.assertTrue(socket_path.startswith(f"{self.home.runtime_dir}/"), socket_path)
        self.assertEqual(os.lstat(socket_path).st_mode & 0o077, 0, "the socket is its owner's only")
        for launch in range(3):
            later = self.launch()
            self.assertEqual(later.process.wait(10), 0, later.output())
            self.assertIsNone(first.process.poll(), "the first instance ended")
            self.assertEqual(self.home.loads(), 1)
        self.assertEqual(first.terminate(), 0, self.describe(first))
        self.assertFalse(os.path.exists(socket_path), "the socket is removed on quit")
        self.assertIsNone(self.home.instance_socket(), "the socket record is cleared on quit")


def _accepts(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=0.5).close()
        return True
    except OSError:
        return False


if __name__ == "__main__":
    unittest.main()
