"""The harness's own recorders, read while they are written, as every scenario reads them: a
reader polling in another thread must never lose, reorder or invent what the child wrote."""

import os
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from quorel_harness import ChildOutput, PrivateSessionBus, wait_until

CALLS = 60


class Recorders(unittest.TestCase):
    def read_while_written(self, read, write, expected):
        """Runs write() while another thread keeps reading; every read must be a prefix of
        what was written, and the last one all of it."""
        stop = threading.Event()
        reads = []

        def poll():
            while not stop.is_set():
                reads.append(read())

        poller = threading.Thread(target=poll)
        poller.start()
        try:
            write()
            wait_until(lambda: len(read()) >= len(expected), 20, what=lambda: f"{len(expected)} records; {len(read())} read")
        finally:
            stop.set()
            poller.join()
        self.assertEqual(read(), expected)
        self.assertGreater(len(reads), 1, "the competing reader never ran")
        for seen in reads:
            self.assertEqual(seen, expected[:len(seen)], "a read while writing lost, reordered or invented a record")

    def test_the_bus_recorder_keeps_every_call_once_in_order(self):
        bus = PrivateSessionBus()
        self.addCleanup(bus.close)
        sent = [(f"summary {i}", f"body {i} " + "x" * (i * 37 % 500)) for i in range(CALLS)]

        def send():
            # Each call waits for the bus's answer (nobody serves the name, so an error), so
            # the calls reach the monitor one after another in this order.
            for summary, body in sent:
                subprocess.run(["dbus-send", "--bus=" + bus.address, "--print-reply", "--dest=org.freedesktop.Notifications",
                                "/org/freedesktop/Notifications", "org.freedesktop.Notifications.Notify",
                                "string:harness", "uint32:0", "string:", "string:" + summary, "string:" + body],
                               capture_output=True, timeout=20, check=False)

        self.read_while_written(bus.notify_calls, send, sent)

    def test_a_child_output_keeps_every_line_once_in_order(self):
        output = ChildOutput("quorel-harness-")
        self.addCleanup(output.close)
        lines = [f"line {i} " + "y" * (i * 53 % 700) for i in range(CALLS * 20)]
        script = "import sys\nfor line in sys.argv[1:]:\n    sys.stdout.write(line + '\\n'); sys.stdout.flush()\n"

        def write():
            with output.for_child() as stream:
                child = subprocess.Popen([sys.executable, "-c", script, *lines], stdout=stream)
            self.assertEqual(child.wait(60), 0)

        def read():
            text = output.read_bytes().decode()
            return text.split("\n")[:-1]  # a line still being written is not a line yet

        self.read_while_written(read, write, lines)


if __name__ == "__main__":
    unittest.main()
