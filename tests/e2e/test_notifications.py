"""What reaches the desktop: the built quorel on a private session bus, with dbus-monitor
recording the calls to the notification service (no service answers, as on a desktop
without one: quorel must carry on all the same)."""

import os
import socket
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from quorel_harness import PrivateSessionBus, QuorelProcess, exchange_when_ready, wait_until
from test_quorel import BINARY, PACE, QuorelScenario


class Notifications(QuorelScenario):
    def setUp(self):
        super().setUp()
        self.bus = PrivateSessionBus()
        self.addCleanup(self.bus.close)

    def launch_on_bus(self):
        app = QuorelProcess(BINARY, self.home, extra_env=self.bus.env())
        self.apps.append(app)
        return app

    def wait_for_summaries(self, summaries, app):
        return wait_until(lambda: [s for s, _ in self.bus.notify_calls()] == summaries or None, PACE * 4,
                          what=lambda: f"notifications {summaries}; seen: {self.bus.notify_calls()}" + self.describe(app))

    def test_fallback_move_failure_and_recovery_are_told(self):
        first, second = self.target("A"), self.target("B")
        self.discovery.fail_with(500)
        self.configure(autoStart=True, failureThreshold=1, checkIntervalSeconds=PACE,
                       target={"host": "127.0.0.1", "port": first.port})
        app = self.launch_on_bus()
        told = ["动态地址接口不可用"]
        self.wait_for_summaries(told, app)
        self.assertIn(f"正在使用缓存目标 127.0.0.1:{first.port}", self.bus.notify_calls()[0][1])
        self.assertIn("missingLocation", self.bus.notify_calls()[0][1])

        # Discovery answers again with a new target: the forwarder moves, and says so.
        self.discovery.redirect_to("127.0.0.1", second.port)
        told.append("iSCSI 目标已变更")
        self.wait_for_summaries(told, app)
        # The service reads markup: the arrow comes escaped and shows as "->".
        self.assertIn(f"127.0.0.1:{first.port} -&gt; 127.0.0.1:{second.port}", self.bus.notify_calls()[1][1])

        # A target on the own listen address: the move ends the sessions, and the forwarder
        # refuses to start on it; then discovery names the good target again.
        self.discovery.redirect_to("127.0.0.1", self.port)
        told += ["iSCSI 目标已变更", "转发失败"]
        self.wait_for_summaries(told, app)
        self.assertIn("指向自己", self.bus.notify_calls()[3][1])
        # No forwarder ran on the refused target, so no session ends by leaving it.
        self.discovery.redirect_to("127.0.0.1", second.port)
        told.append("转发已恢复")
        self.wait_for_summaries(told, app)
        self.assertEqual(app.process.poll(), None, self.describe(app))
        self.assertEqual(app.terminate(), 0)

    def test_a_server_swinging_between_targets_is_told_once_and_keeps_the_sessions(self):
        first, second = self.target("A"), self.target("B")
        self.discovery.alternate(first.port, second.port)
        self.configure(autoStart=True, failureThreshold=1, checkIntervalSeconds=PACE,
                       target={"host": "127.0.0.1", "port": first.port})
        app = self.launch_on_bus()
        # The start finds A, the first check B (a move), the next A again: the swinging begins.
        self.home.wait_for_log("WARNING: Discovery target is flapping between ", timeout=PACE * 5)
        self.assertEqual(exchange_when_ready(self.port, b"hi\n"), b"B:hi\n", self.describe(app))
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as session:
            session.sendall(b"one\n")
            self.assertEqual(session.recv(100), b"B:one\n")
            # Three more checks of the swinging server: no restart ends the session.
            asked = self.discovery.requests
            wait_until(lambda: self.discovery.requests >= asked + 3, PACE * 5,
                       what=lambda: "three more checks" + self.describe(app))
            session.sendall(b"two\n")
            self.assertEqual(session.recv(100), b"B:two\n", self.describe(app))
        messages = self.home.log_messages()
        self.assertEqual(sum(m.startswith("WARNING: Discovery target is flapping") for m in messages), 1, messages)
        self.assertEqual(sum(m.startswith("Target changed: ") for m in messages), 1, messages)
        self.assertEqual(sum(m.startswith("socat started [PID=") for m in messages), 2, messages)
        self.wait_for_summaries(["iSCSI 目标已变更", "iSCSI 目标反复变化"], app)
        self.assertIn(f"转发保持使用 127.0.0.1:{second.port}", self.bus.notify_calls()[1][1])
        self.assertEqual(app.terminate(), 0)

    def test_switched_off_nothing_is_told(self):
        self.discovery.fail_with(500)
        self.configure(autoStart=True, failureThreshold=1, checkIntervalSeconds=PACE, desktopNotifications=False)
        app = self.launch_on_bus()
        self.home.wait_for_log("ERROR: Failed to start service: missingLocation")
        checks = len(self.home.log_messages())
        self.home.wait_for_log("ERROR: Health check failed", after=checks)
        self.assertEqual(self.bus.notify_calls(), [])
        self.assertEqual(app.terminate(), 0)

    # The desktop's language decides unless the settings page chose one; the log stays English.
    def test_a_failure_is_told_in_the_windows_language(self):
        cases = [
            ("en_US.UTF-8", None, "Forwarding failed"),
            ("zh_CN.UTF-8", None, "转发失败"),
            ("en_US.UTF-8", "zh_CN", "转发失败"),
            ("zh_CN.UTF-8", "en", "Forwarding failed"),
            ("de_DE.UTF-8", None, "Forwarding failed"),
        ]
        self.discovery.fail_with(500)
        for lang, setting, summary in cases:
            with self.subTest(LANG=lang, language=setting):
                bus = PrivateSessionBus()
                self.addCleanup(bus.close)
                self.configure(autoStart=True, failureThreshold=1, checkIntervalSeconds=PACE, language=setting)
                desktop = dict(bus.env(), LANG=lang, LANGUAGE="", LC_ALL="", LC_MESSAGES="")
                app = QuorelProcess(BINARY, self.home, extra_env=desktop)
                self.apps.append(app)
                wait_until(lambda: bus.notify_calls() or None, PACE * 4,
                           what="a notification" + self.describe(app))
                self.assertEqual(bus.notify_calls()[0][0], summary)
                self.assertIn("ERROR: Failed to start service: missingLocation", self.home.log_messages())
                self.assertEqual(app.terminate(), 0)

if __name__ == "__main__":
    unittest.main()
