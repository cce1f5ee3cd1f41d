"""Helpers for running the real quorel binary the way a user would: in a home folder of
its own, against a discovery endpoint and iSCSI-like TCP targets on loopback."""

import contextlib
import fcntl
import http.server
import json
import os
import random
import re
import signal
import socket
import socketserver
import subprocess
import tempfile
import threading
import time
from pathlib import Path


# The kernel hands out the ports of its ephemeral range by itself, to every bind to port 0
# and as the source port of every connect, to any process of the machine. A port a test took
# from there is anybody's again whenever its listener is down (between a stop and a start,
# between two launches, while a target is closed): another test's server took one once, and
# the forwarded bytes reached it. So a test's ports lie below that range, where only explicit
# binds go, and each is claimed with a lock file for the life of the test process: the e2e
# tests running side by side, of every build, never take the same one.
PORT_CLAIMS = Path(tempfile.gettempdir()) / "quorel-e2e-ports"
_claimed_ports = []


def _claimable_ports():
    with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
        low, high = (int(field) for field in f.read().split())
    ports = [port for port in range(21000, 30000) if not low <= port <= high]
    return ports or [port for port in range(high + 1, 65536)]


def free_port(host="127.0.0.1"):
    """A port nobody listens on, which no other test takes while this test process runs."""
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    if not PORT_CLAIMS.is_dir():
        PORT_CLAIMS.mkdir(exist_ok=True)
        # Shared by every user's test runs, like /tmp itself (a run of another user that
        # made it at the same moment has done so already).
        with contextlib.suppress(PermissionError):
            os.chmod(PORT_CLAIMS, 0o1777)
    # Never through a link, neither the folder nor a claim file: the place is everybody's,
    # and a link there could make this process create files wherever it points.
    try:
        folder = os.open(PORT_CLAIMS, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW | os.O_CLOEXEC)
    except OSError as error:
        raise AssertionError(f"{PORT_CLAIMS} is not a folder of its own: {error}") from error
    try:
        return _claim_port(folder, family, host)
    finally:
        os.close(folder)


def _claim_port(folder, family, host):
    candidates = _claimable_ports()
    for _ in range(1000):
        port = random.choice(candidates)
        try:
            claim = os.open(f"{port}.lock", os.O_RDWR | os.O_CREAT | os.O_CLOEXEC | os.O_NOFOLLOW, 0o666,
                            dir_fd=folder)
        except OSError:
            continue
        try:
            fcntl.flock(claim, fcntl.LOCK_EX | fcntl.LOCK_NB)
            # A program outside the tests may listen there; the forwarder binds as this does.
            with socket.socket(family, socket.SOCK_STREAM) as s:
                s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                s.bind((host, port))
                s.listen()
        except OSError:
            os.close(claim)
            continue
        _claimed_ports.append(claim)
        return port
    raise AssertionError(f"no free port to claim in {PORT_CLAIMS}")


def wait_until(predicate, timeout, interval=0.05, what="condition"):
    """Polls until the predicate gives a true value and returns it. `what` names the wait in
    the failure; given as a callable it is asked only at the time-out, so the failure shows
    the log and output as they stand then, not as they stood when the wait began."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError(f"timed out after {timeout}s waiting for {what() if callable(what) else what}")


class ChildOutput:
    """A file that a child process writes and the test reads while the child runs. The child
    gets a descriptor of its own, opened for appending, so its every write lands at the end;
    the test reads with positional reads on another descriptor. A shared file position would
    let a write that lands between the reader's seek and read overwrite what was there."""

    def __init__(self, prefix):
        fd, self.path = tempfile.mkstemp(prefix=prefix)
        os.close(fd)
        self._reader = os.open(self.path, os.O_RDONLY | os.O_CLOEXEC)

    def for_child(self):
        """A new appending handle for the child's stdout; close it once the child has it."""
        return open(self.path, "ab", buffering=0)

    def read_bytes(self):
        chunks, offset = [], 0
        while True:
            chunk = os.pread(self._reader, 1 << 20, offset)
            if not chunk:
                return b"".join(chunks)
            chunks.append(chunk)
            offset += len(chunk)

    def close(self):
        if self._reader >= 0:
            os.close(self._reader)
            self._reader = -1
            os.unlink(self.path)


class EchoTarget:
    """A TCP server that answers every line with its tag and the line, so a test can tell
    which target a forwarded connection reached."""

    def __init__(self, tag, host="127.0.0.1", port=0):
        """port: 0 for a free one, or the port of a target that was closed, to bring it back."""
        self.tag = tag.encode()
        self.connections = 0
        self._lock = threading.Lock()
        self._clients = []
        outer = self

        class Handler(socketserver.BaseRequestHandler):
            def handle(self):
                with outer._lock:
                    outer.connections += 1
                    outer._clients.append(self.request)
                try:
                    while True:
                        data = self.request.recv(65536)
                        if not data:
                            return
                        self.request.sendall(outer.tag + b":" + data)
                except OSError:
                    return

        class Server(socketserver.ThreadingTCPServer):
            allow_reuse_address = True
            daemon_threads = True
            address_family = socket.AF_INET6 if ":" in host else socket.AF_INET

        self._server = Server((host, port), Handler)
        self.host = host
        self.port = self._server.server_address[1]
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def close(self):
        self._server.shutdown()
        self._server.server_close()
        with self._lock:
            for client in self._clients:
                try:
                    client.close()
                except OSError:
                    pass


class DiscoveryServer:
    """Answers every GET with a redirect whose Location names the current target, or with
    a chosen failure."""

    def __init__(self):
        self.location = None
        self.status = 302
        self.requests = 0
        self._turns = None
        self._lock = threading.Lock()
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                with outer._lock:
                    outer.requests += 1
                    location = outer._turns[(outer.requests - 1) % len(outer._turns)] if outer._turns else outer.location
                self.send_response(outer.status)
                if location:
                    self.send_header("Location", location)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *args):
                pass

        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        self.port = self._server.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}/dynamic-port"
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def redirect_to(self, host, port):
        shown = f"[{host}]" if ":" in host else host
        self.location = f"http://{shown}:{port}/"
        self.status = 302
        self._turns = None

    def alternate(self, *ports, host="127.0.0.1"):
        """Each request names the next of the ports in turn, as a server that cannot decide."""
        self.status = 302
        with self._lock:
            self._turns = [f"http://{host}:{port}/" for port in ports]
            self.requests = 0

    def fail_with(self, status):
        self.location = None
        self.status = status
        self._turns = None

    def close(self):
        self._server.shutdown()
        self._server.server_close()


class QuorelHome:
    """A home folder of its own for one run of quorel, with the XDG folders inside it."""

    def __init__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="quorel-e2e-")
        self.root = Path(self._dir.name)
        self.config_home = self.root / "config"
        self.state_home = self.root / "state"
        self.runtime_dir = self.root / "runtime"
        for folder in (self.config_home, self.state_home, self.runtime_dir):
            folder.mkdir(mode=0o700)
        self.config_file = self.config_home / "Brevant" / "config.json"
        self.log_file = self.state_home / "Logs" / "Brevant" / "service.log"

    def env(self):
        env = dict(os.environ)
        env.update(
            HOME=str(self.root),
            XDG_CONFIG_HOME=str(self.config_home),
            XDG_STATE_HOME=str(self.state_home),
            XDG_RUNTIME_DIR=str(self.runtime_dir),
            QT_QPA_PLATFORM="offscreen",
        )
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def write_config(self, **fields):
        config = {
            "listenHost": "127.0.0.1",
            "listenPort": 18082,
            "discoveryURL": "http://discovery.example.com/dynamic-port",
            "checkIntervalSeconds": 60,
            "failureThreshold": 3,
            "autoStart": False,
            "logRetentionDays": 1,
            # The window's texts in Chinese whatever the machine's locale; language=None
            # leaves the choice to the desktop.
            "language": "zh_CN",
        }
        config.update(fields)
        config = {key: value for key, value in config.items() if value is not None}
        self.config_file.parent.mkdir(parents=True, exist_ok=True)
        self.config_file.write_text(json.dumps(config, indent=2))

    def read_config(self):
        return json.loads(self.config_file.read_text())

    def log_messages(self):
        """The service log's messages, without their time stamps, oldest first."""
        if not self.log_file.exists():
            return []
        lines = self.log_file.read_text(errors="replace").splitlines()
        return [line[22:] if line.startswith("[") and line[20:22] == "] " else line for line in lines]

    def wait_for_log(self, fragment, timeout=15.0, after=0):
        def found():
            messages = self.log_messages()[after:]
            return next((m for m in messages if fragment in m), None)

        return wait_until(found, timeout, what=lambda: f"log line containing {fragment!r}; log so far: {self.log_messages()}")

    def loads(self):
        """How often a quorel has loaded its configuration in this home."""
        return sum(m == "Configuration loaded" for m in self.log_messages())

    @property
    def lock_file(self):
        return self.config_file.parent / "quorel.lock"

    def instance_socket(self):
        """The socket the running instance recorded next to its lock, or None."""
        try:
            recorded = (self.config_file.parent / "quorel.instance").read_text().strip()
        except OSError:
            return None
        return recorded or None

    def wait_until_running(self, loads):
        """Until a quorel has loaded its configuration (that many times in all) and listens
        for later launches; returns its socket."""
        def running():
            socket_path = self.instance_socket()
            return socket_path if self.loads() == loads and socket_path and os.path.exists(socket_path) else None

        return wait_until(running, 20, what=lambda: f"a running instance after {loads} loads; log: {self.log_messages()}")

    def cleanup(self):
        self._dir.cleanup()


def socat_processes(port):
    """(pid, argv) of every socat process whose listen argument names the port. The child a
    listener forks for each connection carries the same arguments and may outlive the
    exchange by a moment; it is left out while its listener is alive."""
    found = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            argv = (entry / "cmdline").read_bytes().split(b"\0")
            fields = (entry / "stat").read_text().split(") ")[-1].split()
        except OSError:
            continue
        state, parent = fields[0], int(fields[1])
        if state == "Z" or not argv or b"socat" not in Path(argv[0].decode(errors="replace")).name.encode():
            continue
        args = [a.decode(errors="replace") for a in argv if a]
        if any(a.startswith(("TCP-LISTEN:%d," % port, "TCP6-LISTEN:%d," % port)) for a in args):
            found[int(entry.name)] = (parent, args)
    return [(pid, args) for pid, (parent, args) in sorted(found.items()) if parent not in found]


def wait_until_no_forwarder(port, what="no socat left on the port"):
    """Until no socat serves the port. Quorel reports its listener stopped once it has gone;
    the children the listener forked, one a connection, are signalled by pid and end a moment
    later (on a loaded machine, some moments)."""
    wait_until(lambda: socat_processes(port) == [], 15, what=lambda: f"{what}; left: {socat_processes(port)}")


def the_forwarder(port):
    """(pid, argv) of the one socat that serves the port, once the children of an earlier
    listener on it have ended."""
    def alone():
        found = socat_processes(port)
        return found[0] if len(found) == 1 else None

    return wait_until(alone, 15, what=lambda: f"one socat on port {port}; found {socat_processes(port)}")


def exchange(port, payload=b"ping\n", host="127.0.0.1", timeout=5.0):
    """Sends one line through the port and returns the answer."""
    with socket.create_connection((host, port), timeout=timeout) as s:
        s.sendall(payload)
        return s.recv(65536)


def exchange_when_ready(port, payload=b"ping\n", timeout=15.0, expect=None):
    def attempt():
        try:
            answer = exchange(port, payload)
        except OSError:
            return None
        if expect is not None and not answer.startswith(expect):
            return None
        return answer or None

    return wait_until(attempt, timeout, interval=0.1, what=f"an answer through port {port}")


class QuorelProcess:
    def __init__(self, binary, home, extra_env=None, args=(), preexec_fn=None):
        env = home.env()
        # No session bus unless the test brings its own: a test run never puts notifications
        # on the desktop of whoever runs it.
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + str(home.root / "no-session-bus")
        env.update(extra_env or {})
        self.home = home
        self._output = ChildOutput("quorel-output-")
        with self._output.for_child() as output:
            self.process = subprocess.Popen([binary, *args], env=env, preexec_fn=preexec_fn, stdin=subprocess.DEVNULL,
                                            stdout=output, stderr=subprocess.STDOUT, start_new_session=True)

    @property
    def pid(self):
        return self.process.pid

    def output(self):
        return self._output.read_bytes().decode(errors="replace")

    def terminate(self, timeout=15.0, signal_number=signal.SIGTERM):
        """Asks quorel to quit with the signal (SIGTERM unless told) and returns its exit status."""
        if self.process.poll() is None:
            self.process.send_signal(signal_number)
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("quorel did not end within %ss of %s" % (timeout, signal.Signals(signal_number).name))

    def close(self):
        self.kill()
        self._output.close()

    def kill(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait(5)


def kill_socat_on(port):
    for pid, _ in socat_processes(port):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


class PrivateSessionBus:
    """A D-Bus session bus of the test's own (a dbus-daemon on a socket in a temporary
    folder, with no activatable services) and a dbus-monitor on it that records every call
    to the desktop notification service, whether or not a service answers."""

    def __init__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="quorel-bus-")
        folder = Path(self._dir.name)
        config = folder / "bus.conf"
        config.write_text(
            '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"\n'
            ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
            "<busconfig><type>session</type>"
            f"<listen>unix:dir={folder}</listen><auth>EXTERNAL</auth>"
            '<policy context="default"><allow send_destination="*" eavesdrop="true"/>'
            '<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>\n')
        self.daemon = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile",
                                        "--print-address=1"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       text=True)
        self.address = self.daemon.stdout.readline().strip()
        if not self.address:
            self.daemon.kill()
            raise AssertionError("dbus-daemon printed no address")
        self._record = ChildOutput("quorel-bus-record-")
        with self._record.for_child() as record:
            self.monitor = subprocess.Popen(
                ["dbus-monitor", "--address", self.address,
                 "type='method_call',interface='org.freedesktop.Notifications'"],
                stdout=record, stderr=subprocess.DEVNULL)
        # The monitor prints its own connection's greeting once it watches.
        wait_until(lambda: b"NameAcquired" in self.recorded_bytes(), 10, what="dbus-monitor to watch the bus")

    def recorded_bytes(self):
        return self._record.read_bytes()

    def notify_calls(self):
        """(summary, body) of every Notify call seen, oldest first."""
        calls = []
        blocks = self.recorded_bytes().decode(errors="replace").split("method call ")[1:]
        for index, block in enumerate(blocks):
            if "member=Notify" not in block:
                continue
            strings = re.findall(r'^\s+string "(.*?)"$', block, re.M | re.S)
            if len(strings) < 4 and index == len(blocks) - 1:
                break  # the monitor is still writing this one
            # app_name, app_icon, summary, body come first, in that order.
            calls.append((strings[2], strings[3]) if len(strings) >= 4 else ("", ""))
        return calls

    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def close(self):
        for process in (self.monitor, self.daemon):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(5)
        self.daemon.stdout.close()
        self._record.close()
        self._dir.cleanup()
