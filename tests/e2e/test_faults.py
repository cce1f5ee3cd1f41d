"""End-to-end faults: the built quorel when its log cannot be written and when it is killed
outright, seen through the config file, the service log, the socat processes and bytes
through the listen port."""

import os
import signal
import unittest

from test_quorel import BINARY, QuorelScenario
from quorel_harness import exchange_when_ready, socat_processes, wait_until, wait_until_no_forwarder


class Faults(QuorelScenario):
    def test_unwritable_log_folder_does_not_stop_forwarding(self):
        # A file where the log folder belongs: nobody, root included, can create the log.
        self.home.state_home.joinpath("Logs").write_text("in the way")
        target = self.target("A")
        self.discovery.redirect_to("127.0.0.1", target.port)
        self.configure(autoStart=True)
        app = self.launch()
        self.assertEqual(exchange_when_ready(self.port, b"hi\n"), b"A:hi\n", app.output())
        wait_until(lambda: self.home.read_config().get("target"), 10, what="the discovered target saved")
        self.assertEqual(self.home.read_config()["target"], {"host": "127.0.0.1", "port": target.port})
        self.assertEqual(app.terminate(), 0, app.output())
        wait_until_no_forwarder(self.port, "quitting stops the forwarder")

    def test_killed_application_leaves_a_loadable_config_and_the_next_run_takes_over(self):
        target = self.target("A")
        self.discovery.redirect_to("127.0.0.1", target.port)
        self.configure(autoStart=True)
        first = self.launch()
        self.home.wait_for_log("socat started [PID=")
        exchange_when_ready(self.port, expect=b"A:")
        # Only the application: its forwarder is left behind as after a crash.
        os.kill(first.pid, signal.SIGKILL)
        first.process.wait(10)
        self.assertEqual(len(socat_processes(self.port)), 1)
        # And the lock file and the socket it recorded.
        self.assertTrue(self.home.lock_file.exists())
        leftover = self.home.instance_socket()
        self.assertTrue(leftover and os.path.exists(leftover), leftover)

        second = self.launch()
        self.home.wait_until_running(loads=2)
        self.assertFalse(os.path.exists(leftover), "the left-over socket is cleared away")
        # The new instance answers later launches itself.
        later = self.launch()
        self.assertEqual(later.process.wait(10), 0, later.output())
        self.assertIsNone(second.process.poll(), "the new instance ended")
        self.assertEqual(self.home.loads(), 2)
        folder = self.home.config_file.parent
        # Besides the config only the running instance's lock and socket record.
        left = [p.name for p in folder.iterdir() if p.name not in ("config.json", "quorel.lock", "quorel.instance")]
        self.assertEqual(left, [], self.describe(second))
        self.assertEqual(self.home.read_config()["target"], {"host": "127.0.0.1", "port": target.port})
        self.assertEqual(exchange_when_ready(self.port, b"again\n"), b"A:again\n", self.describe(second))
        self.assertEqual(second.terminate(), 0, self.describe(second))
        wait_until(lambda: socat_processes(self.port) == [], 10, what="the left-over forwarder stopped on quit")


if __name__ == "__main__":
    unittest.main()
