"""The built quorel heals towards what its user wants: forwarding asked for at login comes
back by itself once discovery recovers from an outage, and a stop the user asked for holds
across the health checks that follow."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from quorel_harness import exchange_when_ready, socat_processes, wait_until
from test_control import ControlScenario
from test_quorel import PACE


class Healing(ControlScenario):
    def test_forwarding_comes_back_after_a_discovery_outage(self):
        target = self.target("A")
        # Discovery is down at login and no target is cached: the auto start fails.
        self.discovery.fail_with(500)
        self.configure(autoStart=True, checkIntervalSeconds=PACE)
        app = self.launch()
        self.home.wait_for_log("ERROR: Failed to start service: ", timeout=20)
        outage = self.home.wait_for_log("ERROR: Health check failed: ", timeout=3 * PACE)
        self.assertEqual(socat_processes(self.port), [], self.describe(app))

        seen = len(self.home.log_messages())
        self.discovery.redirect_to("127.0.0.1", target.port)
        self.home.wait_for_log("Health check restarting missing listener", timeout=3 * PACE, after=seen)
        self.home.wait_for_log("socat started [PID=", timeout=10, after=seen)
        self.assertEqual(exchange_when_ready(self.port, b"back\n"), b"A:back\n", self.describe(app))
        # While discovery was down no check claimed to have passed.
        before_recovery = self.home.log_messages()[:seen]
        self.assertNotIn("Health check passed", before_recovery, outage)
        self.wait_for_status(app, status="running")
        self.assertEqual(app.terminate(), 0, self.describe(app))

    def test_a_users_stop_holds_across_health_checks(self):
        target = self.target("A")
        self.discovery.redirect_to("127.0.0.1", target.port)
        self.configure(autoStart=True, checkIntervalSeconds=PACE)
        app = self.launch()
        self.assertEqual(exchange_when_ready(self.port, b"hi\n"), b"A:hi\n", self.describe(app))
        self.wait_until_answering(app)

        code, _, err = self.quorel("stop")
        self.assertEqual(code, 0, err + self.describe(app))
        wait_until(lambda: socat_processes(self.port) == [], 10, what="the forwarder stopped")
        stopped_at = len(self.home.log_messages())
        # Two health checks later the forwarder is still stopped; with nothing to look after
        # they looked nothing up and wrote nothing.
        self.wait_for_checks(2, app)
        after_stop = self.home.log_messages()[stopped_at:]
        self.assertEqual(after_stop, [], after_stop)
        self.assertEqual(socat_processes(self.port), [], self.describe(app))
        self.assertEqual(self.status()["status"], "stopped", self.describe(app))

        # The user's start brings it back.
        code, _, err = self.quorel("start")
        self.assertEqual(code, 0, err + self.describe(app))
        self.assertEqual(exchange_when_ready(self.port, b"again\n"), b"A:again\n", self.describe(app))
        self.assertEqual(app.terminate(), 0, self.describe(app))


if __name__ == "__main__":
    unittest.main()
