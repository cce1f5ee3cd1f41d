"""A real iSCSI target on loopback for the demo and the benchmarks: a tgtd of its own
serving one sparse disk file. Needs root and the Debian packages tgt (and libiscsi-bin for
an initiator to talk to it)."""

import os
import shutil
import subprocess
import time

from quorel_harness import free_port

IQN = "iqn.2026-12.local.quorel:demo"


def available():
    """True when a target can be set up here: running as root with tgtd and tgtadm."""
    return os.geteuid() == 0 and all(shutil.which(tool) for tool in ("tgtd", "tgtadm"))


class LocalIscsiTarget:
    """A tgtd of its own (own portal, own control port) serving one disk file of the given
    size as LUN 1 of IQN."""

    def __init__(self, folder, size=64 * 1024 * 1024):
        self.port = free_port()
        self.control = 7000 + os.getpid() % 1000
        disk = folder / "disk.img"
        with open(disk, "wb") as f:
            f.truncate(size)
        self._log = open(folder / "tgtd.log", "wb")
        self._daemon = subprocess.Popen(["tgtd", "-f", "-C", str(self.control), "--iscsi",
                                         f"portal=127.0.0.1:{self.port}"], stdin=subprocess.DEVNULL,
                                        stdout=self._log, stderr=subprocess.STDOUT, start_new_session=True)
        for attempt in range(50):
            if self._admin("--op", "show", "--mode", "target", check=False).returncode == 0:
                break
            time.sleep(0.1)
        self._admin("--op", "new", "--mode", "target", "--tid", "1", "-T", IQN)
        self._admin("--op", "new", "--mode", "logicalunit", "--tid", "1", "--lun", "1", "-b", str(disk))
        self._admin("--op", "bind", "--mode", "target", "--tid", "1", "-I", "ALL")

    def url(self, port=None):
        """The LUN's iscsi:// address, on the target's own port or on the given one."""
        return f"iscsi://127.0.0.1:{port or self.port}/{IQN}/1"

    def _admin(self, *args, check=True):
        return subprocess.run(["tgtadm", "-C", str(self.control), "--lld", "iscsi", *args], check=check,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        # tgtd keeps running on SIGTERM while it serves a target; the disk holds nothing
        # worth a clean shutdown.
        if self._daemon.poll() is None:
            self._daemon.terminate()
            try:
                self._daemon.wait(1)
            except subprocess.TimeoutExpired:
                self._daemon.kill()
                self._daemon.wait(5)
        self._log.close()
