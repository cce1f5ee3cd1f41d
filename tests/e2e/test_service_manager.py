"""The headless service under a service manager, as a systemd user unit of Type=notify runs
it: the notifications on NOTIFY_SOCKET (READY, STATUS, the watchdog's pings, STOPPING) read
from a socket of the test's own, and the log lines on a journal stream."""

import os
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from quorel_harness import QuorelProcess, exchange, free_port, socat_processes, wait_until
from test_quorel import BINARY, QuorelScenario


class NotifySocket:
    """The manager's end of NOTIFY_SOCKET: every datagram with the time it arrived."""

    def __init__(self, folder):
        self.path = str(folder / "notify")
        self._socket = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self._socket.bind(self.path)
        self._socket.settimeout(0.2)
        self._lock = threading.Lock()
        self._messages = []
        self._open = True
        self._thread = threading.Thread(target=self._receive, daemon=True)
        self._thread.start()

    def _receive(self):
        while self._open:
            try:
                data = self._socket.recv(65536)
            except socket.timeout:
                continue
            except OSError:
                return
            with self._lock:
                self._messages.append((time.monotonic(), data.decode()))

    def messages(self):
        with self._lock:
            return list(self._messages)

    def assignments(self):
        """(time, "KEY=value") for every line of every datagram, in order."""
        return [(at, line) for at, message in self.messages() for line in message.split("\n")]

    def first(self, line_start, timeout, what):
        def found():
            return next((at for at, line in self.assignments() if line.startswith(line_start)), None)

        return wait_until(found, timeout, what=lambda: f"{what}; received: {self.messages()}")

    def pings(self):
        return [at for at, line in self.assignments() if line == "WATCHDOG=1"]

    def close(self):
        self._open = False
        self._thread.join(2)
        self._socket.close()


class ServiceManager(QuorelScenario):
    def manager(self):
        manager = NotifySocket(self.home.root)
        self.addCleanup(manager.close)
        return manager

    def headless(self, manager, **env):
        extra = {"NOTIFY_SOCKET": manager.path}
        extra.update(env)
        service = QuorelProcess(BINARY, self.home, extra_env=extra, args=["--headless"])
        self.apps.append(service)
        return service

    def test_ready_status_watchdog_and_stopping(self):
        target = self.target("A")
        self.discovery.redirect_to("127.0.0.1", target.port)
        self.configure(autoStart=True)
        manager = self.manager()
        # Pings wanted every three seconds: the service sends one every second and a half, so a
        # loaded machine that holds a ping up by a second still meets the deadline.
        service = self.headless(manager, WATCHDOG_USEC="3000000")

        manager.first("READY=1", 20, "READY=1")
        # Ready means the first start has ended: the forwarder already relays.
        self.assertEqual(exchange(self.port, b"r\n"), b"A:r\n", self.describe(service))
        statuses = [line for _, line in manager.assignments() if line.startswith("STATUS=")]
        self.assertIn(f"STATUS=Forwarding 127.0.0.1:{self.port} -> 127.0.0.1:{target.port}", statuses)
        # socat and any other child never inherit the right to speak for the service.
        for pid, _ in socat_processes(self.port):
            environ = open(f"/proc/{pid}/environ", "rb").read()
            self.assertNotIn(b"NOTIFY_SOCKET=", environ)
            self.assertNotIn(b"WATCHDOG_USEC=", environ)

        start = time.monotonic()
        time.sleep(7)
        pings = [at for at in manager.pings() if at >= start]
        self.assertGreaterEqual(len(pings), 3, manager.messages())
        gaps = [b - a for a, b in zip(pings, pings[1:])]
        self.assertLess(max(gaps), 3.0, f"a ping came later than the manager's deadline: {gaps}")

        # A stop the user asks for shows as Stopped.
        code = subprocess.run([BINARY, "stop"], env=self.home.env(), capture_output=True, timeout=30).returncode
        self.assertEqual(code, 0)
        manager.first("STATUS=Stopped", 10, "STATUS=Stopped after quorel stop")

        self.assertEqual(service.terminate(), 0, self.describe(service))
        manager.first("STOPPING=1", 5, "STOPPING=1 on SIGTERM")

    def test_pings_stop_while_the_worker_is_held_in_one_operation_beyond_its_bound(self):
        # A discovery server that accepts and never answers holds the start-up's lookup
        # (bounded at 8 s); with the bound for one operation set to 1 s that counts as a
        # worker that has stopped making progress.
        silent = socket.socket()
        silent.bind(("127.0.0.1", 0))
        silent.listen(8)
        self.addCleanup(silent.close)
        self.configure(autoStart=True, discoveryURL=f"http://127.0.0.1:{silent.getsockname()[1]}/dynamic-port")
        manager = self.manager()
        launched = time.monotonic()
        service = self.headless(manager, WATCHDOG_USEC="400000", QUOREL_WATCHDOG_STALL_SECONDS="1")

        ready = manager.first("READY=1", 30, "READY=1 once the hung start has ended")
        self.assertGreater(ready - launched, 4, "READY=1 came before the start's lookup had ended")
        before_ready = [at for at in manager.pings() if at < ready]
        gaps = [b - a for a, b in zip([launched, *before_ready], [*before_ready, ready])]
        self.assertGreater(max(gaps), 3, f"the pings went on while the worker was held: {gaps}")
        failed = [line for _, line in manager.assignments() if line.startswith("STATUS=Failed: ")]
        self.assertTrue(failed, manager.messages())

        # The worker is free again: the pings come back.
        wait_until(lambda: len([at for at in manager.pings() if at > ready]) >= 3, 10,
                   what=lambda: f"pings after the worker was free again: {manager.messages()}")
        self.assertEqual(service.terminate(), 0, self.describe(service))


    def test_a_stuck_worker_of_an_additional_forwarder_stops_the_pings_too(self):
        # The first forwarder has nothing to do; the second's start-up lookup is held by a
        # discovery server that never answers, beyond the 1 s bound for one operation.
        silent = socket.socket()
        silent.bind(("127.0.0.1", 0))
        silent.listen(8)
        self.addCleanup(silent.close)
        backup = {"name": "backup", "listenHost": "127.0.0.1", "listenPort": free_port(), "autoStart": True,
                  "discoveryURL": f"http://127.0.0.1:{silent.getsockname()[1]}/dynamic-port"}
        self.configure(autoStart=False, additionalForwarders=[backup])
        manager = self.manager()
        launched = time.monotonic()
        service = self.headless(manager, WATCHDOG_USEC="400000", QUOREL_WATCHDOG_STALL_SECONDS="1")
        self.home.wait_for_log("[backup] ERROR: Failed to start service", timeout=30)
        ended = time.monotonic()
        pings = [at for at in manager.pings() if at < ended]
        gaps = [b - a for a, b in zip([launched, *pings], [*pings, ended])]
        self.assertGreater(max(gaps), 3, f"the pings went on while backup's worker was held: {gaps}")
        wait_until(lambda: len([at for at in manager.pings() if at > ended]) >= 3, 10,
                   what=lambda: f"pings after backup's worker was free again: {manager.messages()}")
        self.assertEqual(service.terminate(), 0, self.describe(service))


class Journal(QuorelScenario):
    def run_headless(self, journal_stream):
        """Runs the headless service with its standard error on a stream socket, as the
        journal connects it; returns what arrived there by the time it ended."""
        ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(ours.close)
        env = self.home.env()
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + str(self.home.root / "no-session-bus")
        env.pop("JOURNAL_STREAM", None)
        if journal_stream:
            status = os.fstat(theirs.fileno())
            env["JOURNAL_STREAM"] = f"{status.st_dev}:{status.st_ino}"
        service = subprocess.Popen([BINARY, "--headless"], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=theirs.fileno(), start_new_session=True)
        theirs.close()
        try:
            self.home.wait_for_log("ERROR: Failed to start service")
        finally:
            service.send_signal(signal.SIGTERM)
            self.assertEqual(service.wait(15), 0)
        ours.settimeout(5)
        received = b""
        while True:
            data = ours.recv(65536)
            if not data:
                return received.decode()
            received += data

    def test_log_lines_reach_the_journal_with_their_priority_only_under_systemd(self):
        self.discovery.fail_with(500)
        self.configure(autoStart=True)
        lines = self.run_headless(journal_stream=True).splitlines()
        self.assertIn("<6>Configuration loaded", lines)
        errors = [line for line in lines if line.startswith("<3>ERROR: Failed to start service")]
        self.assertTrue(errors, lines)
        warnings = [line for line in lines if line.startswith("<4>WARNING: ")]
        self.assertTrue(all(line[3:] in self.home.log_messages() for line in errors + warnings), lines)
        # Every line the journal got carries a priority.
        self.assertTrue(all(line[:3] in ("<3>", "<4>", "<6>") for line in lines), lines)

        # Run from a terminal (no JOURNAL_STREAM): nothing goes to standard error.
        self.home.log_file.unlink()
        self.assertEqual(self.run_headless(journal_stream=False), "")


if __name__ == "__main__":
    unittest.main()
