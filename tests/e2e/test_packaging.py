"""What the package ships besides the binary: the manual page and the systemd user unit of
the headless service, checked with the tools that read them."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, os.path.dirname(__file__))
from test_quorel import BINARY

SOURCE = Path(__file__).resolve().parents[2]
BUILD = Path(BINARY).resolve().parents[1]
MAN_PAGE = BUILD / "packaging" / "quorel.1"
UNIT = SOURCE / "packaging" / "quorel.service"


class ShippedFiles(unittest.TestCase):
    def test_the_manual_page_renders_without_warnings_and_names_every_option(self):
        if not shutil.which("man"):
            self.skipTest("man is not installed")
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
        done = subprocess.run(["man", "--warnings", "-l", str(MAN_PAGE)], env=env, capture_output=True, text=True,
                              timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, "", "groff warnings")
        page = done.stdout
        version = subprocess.run([BINARY, "--version"], capture_output=True, text=True, timeout=30).stdout.split()[1]
        self.assertIn(f"quorel {version}", page)
        usage = subprocess.run([BINARY, "--help"], capture_output=True, text=True, timeout=30).stdout
        words = [line.split()[0].rstrip(",") for line in usage.splitlines() if line.startswith("  ") and line.split()]
        self.assertIn("--headless", words)
        for word in words:
            with self.subTest(word=word):
                self.assertIn(word, page.replace("\u2010", "-"))
        for heading in ("OPTIONS", "COMMANDS", "EXIT STATUS", "ENVIRONMENT", "FILES"):
            self.assertIn(f"\n{heading}\n", page)

    def test_the_user_unit_passes_systemd_analyze_verify(self):
        if not shutil.which("systemd-analyze"):
            self.skipTest("systemd-analyze is not installed")
        text = UNIT.read_text()
        self.assertIn("ExecStart=/usr/bin/quorel --headless\n", text)
        self.assertIn("Restart=on-failure\n", text)
        # The service says when it is ready and pings the watchdog (test_service_manager).
        self.assertIn("Type=notify\n", text)
        self.assertIn("NotifyAccess=main\n", text)
        self.assertRegex(text, r"\nWatchdogSec=\d+\n")
        # verify also checks that the program and the manual page exist, and neither is
        # installed in a test run: the unit names the built binary instead, and the
        # built page is found through MANPATH (scripts/test-package verifies the
        # installed unit unchanged).
        folder = Path(tempfile.mkdtemp(prefix="quorel-unit-"))
        self.addCleanup(shutil.rmtree, folder, True)
        (folder / "man" / "man1").mkdir(parents=True)
        shutil.copy(MAN_PAGE, folder / "man" / "man1" / "quorel.1")
        unit = folder / "quorel.service"
        unit.write_text(text.replace("/usr/bin/quorel", str(Path(BINARY).resolve())))
        env = dict(os.environ, MANPATH=str(folder / "man"))
        done = subprocess.run(["systemd-analyze", "verify", str(unit)], env=env, capture_output=True, text=True,
                              timeout=60)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(done.stderr.strip(), "", done.stderr)

    def test_the_appstream_entry_validates_and_names_the_desktop_entry(self):
        if not shutil.which("appstreamcli"):
            self.skipTest("appstreamcli is not installed")
        metainfo = BUILD / "packaging" / "com.norvane.brevant.metainfo.xml"
        done = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", str(metainfo)],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        text = metainfo.read_text()
        version = subprocess.run([BINARY, "--version"], capture_output=True, text=True, timeout=30).stdout.split()[1]
        self.assertIn(f'<release version="{version}"', text)
        self.assertIn("<launchable type=\"desktop-id\">com.norvane.brevant.desktop</launchable>", text)
        self.assertTrue((SOURCE / "packaging" / "com.norvane.brevant.desktop").exists())


if __name__ == "__main__":
    unittest.main()
