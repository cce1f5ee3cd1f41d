"""Whether the status tells the truth: the built quorel against a target that dies while
discovery still names it, a discovery server that is down while nobody asked for
forwarding, and a window that is open while failures are counted; seen through
`quorel status`, the service log and the notifications on a private session bus."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from quorel_harness import EchoTarget, PrivateSessionBus, QuorelProcess, exchange_when_ready, free_port, wait_until
from test_control import ControlScenario
from test_quorel import BINARY, PACE


class Reachability(ControlScenario):
    def setUp(self):
        super().setUp()
        self.bus = PrivateSessionBus()
        self.addCleanup(self.bus.close)

    def launch_on_bus(self):
        app = QuorelProcess(BINARY, self.home, extra_env=self.bus.env())
        self.apps.append(app)
        return app

    def summaries(self):
        return [summary for summary, _ in self.bus.notify_calls()]

    def status_exit(self):
        code, out, err = self.quorel("status")
        self.assertIn(code, (0, 1), err)
        return code, out

    def test_a_dead_target_is_told_once_and_its_return_too(self):
        # On a claimed port: while the target is down, nobody else's server may answer there.
        target = EchoTarget("A", port=free_port())
        self.targets.append(target)
        self.discovery.redirect_to("127.0.0.1", target.port)
        self.configure(autoStart=True, failureThreshold=2, checkIntervalSeconds=PACE)
        app = self.launch_on_bus()
        self.assertEqual(exchange_when_ready(self.port, b"hi\n"), b"A:hi\n", self.describe(app))
        self.wait_until_answering(app)
        # The start probes the target after socat listens.
        self.wait_for_status(app, targetReachable=True)

        # The target dies; discovery still names it, socat still listens.
        port = target.port
        target.close()
        self.targets.remove(target)
        wait_until(lambda: self.status()["targetReachable"] is False, 4 * PACE, interval=0.5,
                   what=lambda: "the target unreachable" + self.describe(app))
        report = self.status()
        self.assertEqual(report["status"], "running")
        self.assertEqual(report["targetError"], "Connection refused")
        self.assertIsNotNone(report["pid"], "socat keeps listening")
        code, out = self.status_exit()
        self.assertEqual(code, 1, out)
        self.assertIn("Target reachable: no (Connection refused)", out.splitlines())
        wait_until(lambda: self.summaries() == ["目标不可达"] or None, PACE,
                   what=lambda: f"one notification; seen {self.bus.notify_calls()}" + self.describe(app))
        self.assertIn(f"目标不可达：127.0.0.1:{port} 无法连接（连接被拒绝）", self.bus.notify_calls()[0][1])
        # More failed checks: nothing new is told or logged.
        self.wait_for_checks(2, app)
        self.assertEqual(self.summaries(), ["目标不可达"])

        # The target comes back on its port.
        self.targets.append(EchoTarget("A", port=port))
        wait_until(lambda: self.status()["targetReachable"] is True, 3 * PACE, interval=0.5,
                   what=lambda: "the target reachable again" + self.describe(app))
        code, out = self.status_exit()
        self.assertEqual(code, 0, out)
        self.assertEqual(exchange_when_ready(self.port, b"back\n"), b"A:back\n", self.describe(app))
        wait_until(lambda: self.summaries() == ["目标不可达", "目标已恢复"] or None, PACE,
                   what=lambda: f"the recovery told; seen {self.bus.notify_calls()}" + self.describe(app))
        calls = self.bus.notify_calls()
        messages = self.home.log_messages()
        self.assertEqual(sum(m.startswith("ERROR: Target unreachable: ") for m in messages), 1, messages)
        self.assertEqual(sum(m.startswith("Target reachable again: ") for m in messages), 1, messages)
        self.assertEqual(sum(m.startswith("socat started [PID=") for m in messages), 1, messages)
        self.assertEqual(len(calls), 2, calls)
        self.assertEqual(app.terminate(), 0, self.describe(app))

    def test_nothing_asked_nothing_alarmed(self):
        # A first launch: no auto start, and a discovery server that is down.
        self.discovery.fail_with(500)
        self.configure(autoStart=False, failureThreshold=1, checkIntervalSeconds=PACE)
        app = self.launch_on_bus()
        self.wait_until_answering(app)
        self.wait_for_checks(4, app)
        code, out = self.status_exit()
        self.assertEqual(code, 0, out)
        report = self.status()
        self.assertEqual(report["status"], "stopped")
        self.assertIsNone(report["lastError"])
        self.assertIsNone(report["targetReachable"])
        self.assertEqual(self.bus.notify_calls(), [])
        self.assertEqual(self.discovery.requests, 0, "a check with nothing to look after looked the target up")
        self.assertEqual(self.home.log_messages(), ["Configuration loaded"])
        # The user's check still looks it up and says what went wrong.
        code, out, err = self.quorel("check")
        self.assertEqual(code, 1, out + err)
        self.assertIn("missingLocation", out)
        self.assertEqual(app.terminate(), 0, self.describe(app))

    def test_an_open_window_does_not_hurry_the_failure_notification(self):
        self.discovery.fail_with(500)
        self.configure(autoStart=True, failureThreshold=3, checkIntervalSeconds=PACE)
        app = self.launch_on_bus()
        self.wait_until_answering(app)
        code, out, err = self.quorel("show")
        self.assertEqual(code, 0, out + err)
        wait_until(lambda: self.summaries() or None, 4 * PACE,
                   what=lambda: "the failure told" + self.describe(app))
        failed_checks = [m for m in self.home.log_messages() if m.startswith("ERROR: Health check failed: ")]
        # The start-up's failed start and two failed health checks: three, not one refresh sooner.
        self.assertGreaterEqual(len(failed_checks), 2, self.describe(app))
        self.assertEqual(self.summaries(), ["转发失败"])
        self.assertEqual(app.terminate(), 0, self.describe(app))


if __name__ == "__main__":
    unittest.main()
