"""Processes for the board's tests: throw-away PostgreSQL and nginx servers (pg_cluster.sh and
nginx_proxy.sh beside this file, each with its guard, so the server goes however the test ends),
board servers and workers as processes of their own, and a small HTTP client. Every wait is
bounded; everything listens on loopback or on a Unix socket in a temporary folder."""

import json
import os
import re
import select
import signal
import subprocess
import tempfile
import time
import unittest
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
PG_CLUSTER = os.path.join(HERE, "pg_cluster.sh")
NGINX_PROXY = os.path.join(HERE, "nginx_proxy.sh")
SYSTEMD_CONTAINER = os.path.join(HERE, "systemd_container.sh")


class Scratch:
    """A server run by one of the shell helpers: `start` in a folder of its own, and a guard that
    stops it and removes the folder when its pipe from this process closes."""

    def __init__(self, helper, name, args=()):
        self.helper = helper
        self.dir = tempfile.mkdtemp(prefix="csg_%s_" % name)
        os.rmdir(self.dir)  # the helper makes it, with its owner
        self.guard = subprocess.Popen(["bash", helper, "guard", self.dir], stdin=subprocess.PIPE,
                                      start_new_session=True)
        done = subprocess.run(["bash", helper, "start", self.dir, *args], capture_output=True,
                              text=True, timeout=180)
        if done.returncode != 0:
            self.close()
            if done.returncode == 77:  # this machine cannot host it
                raise unittest.SkipTest(done.stderr.strip())
            raise RuntimeError("%s start failed: %s" % (os.path.basename(helper), done.stderr))
        self.printed = done.stdout.strip()

    def command(self, name):
        subprocess.run(["bash", self.helper, name, self.dir], check=True, timeout=180,
                       stdout=subprocess.DEVNULL)

    def close(self):
        if self.guard:
            self.guard.stdin.close()
            self.guard.wait(timeout=180)
            self.guard = None

    def __enter__(self):
        return self

    def __exit__(self, *failure):
        self.close()


def postgresql():
    """A PostgreSQL server of the test's own; .printed is the URL of its database "board"."""
    return Scratch(PG_CLUSTER, "pg")


def nginx(upstreams, root, rate=10000):
    """nginx on a free loopback port before the given host:port servers; .port is its port."""
    proxy = Scratch(NGINX_PROXY, "nginx", [str(rate), root, *upstreams])
    proxy.port = int(proxy.printed)
    return proxy


def systemd_container():
    """A throw-away system booted by systemd, the machine's root seen through an overlay, on a
    network of its own; .dir + "/share" is its /run/host. Skips the test on a machine that
    cannot host it."""
    return Scratch(SYSTEMD_CONTAINER, "system")


def inside(system, *argv, timeout=120):
    """Runs argv inside a systemd_container(): its completed process, checked."""
    done = subprocess.run(["bash", SYSTEMD_CONTAINER, "enter", system.dir, *argv],
                          capture_output=True, text=True, timeout=timeout)
    if done.returncode != 0:
        raise AssertionError("%s exited with %d inside the system: %s%s"
                             % (" ".join(argv), done.returncode, done.stdout, done.stderr))
    return done


def inside_python(system, expression, timeout=120):
    """The value (JSON) of a Python expression evaluated inside a systemd_container(), with this
    module as bp: its HTTP calls reach the system's own loopback."""
    # The system has a /tmp of its own, where a checkout may live: the module goes through its share.
    shared = os.path.join(system.dir, "share", "board_procs.py")
    if not os.path.exists(shared):
        with open(os.path.abspath(__file__), "rb") as source, open(shared, "wb") as copy:
            copy.write(source.read())
    code = "import json, sys; sys.path.insert(0, '/run/host'); import board_procs as bp; print(json.dumps(%s))" % (
        expression)
    return json.loads(inside(system, "python3", "-c", code, timeout=timeout).stdout)


class Board:
    """`citadelskyguard-board serve` (or `verify`) as a process of its own; .port is its API's."""

    def __init__(self, build, db, command="serve", args=(), log=None):
        exe = os.path.join(build, "citadelskyguard-board")
        argv = [exe, command, "--db", db, "--verifier", "1=" + verifier(build)]
        if command == "serve":
            argv += ["--listen", "127.0.0.1:0"]
        self.log = log or tempfile.NamedTemporaryFile(prefix="csg_board_", suffix=".log",
                                                      delete=False).name
        with open(self.log, "ab") as log_file:
            self.proc = subprocess.Popen(argv + list(args), stdout=subprocess.PIPE,
                                         stderr=log_file)
        self.port = None
        if command == "serve":
            line = read_line(self.proc.stdout, 30)
            found = re.search(r"listening on http://127\.0\.0\.1:(\d+)/", line)
            if not found:
                self.stop()
                raise RuntimeError("the board did not start: %r\n%s" % (line, self.log_text()))
            self.port = int(found.group(1))
            self.url = "http://127.0.0.1:%d" % self.port

    def log_text(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def verifying(self):
        """The pids of this process's verifiers at work on a demo (not asked for --version)."""
        pids = []
        try:
            for task in os.listdir("/proc/%d/task" % self.proc.pid):
                with open("/proc/%d/task/%s/children" % (self.proc.pid, task)) as f:
                    pids += [int(p) for p in f.read().split()]
        except OSError:
            return []
        found = []
        for pid in pids:
            try:
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    argv = f.read().split(b"\0")
            except OSError:
                continue
            if b"--version" not in argv and any(a.endswith(b"verify") for a in argv[:1]):
                found.append(pid)
        return found

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(timeout=30)
        self.proc.stdout.close()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.kill()
        if not self.proc.stdout.closed:
            self.proc.stdout.close()


def read_line(stream, seconds):
    """One line of a child's output, waited for at most `seconds`."""
    end = time.monotonic() + seconds
    data = b""
    while not data.endswith(b"\n") and time.monotonic() < end:
        ready, _, _ = select.select([stream], [], [], max(0.0, end - time.monotonic()))
        if not ready:
            break
        byte = os.read(stream.fileno(), 1)
        if not byte:
            break
        data += byte
    return data.decode(errors="replace")


def verifier(build):
    return os.path.join(build, "citadelskyguard-verify")


def report(build, demo):
    """The verifier's report on a demo (its last game: what a client claims for it)."""
    done = subprocess.run([verifier(build), demo], capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        raise RuntimeError("the verifier refused %s: %s" % (demo, done.stderr))
    return json.loads(done.stdout)


def operator_session(build, db, seed, issued_ago_s, name=None):
    """A session made by the operator's command, issued `issued_ago_s` seconds ago: its id."""
    argv = [os.path.join(build, "citadelskyguard-board"), "session", "--db", db, "--seed",
            str(seed), "--issued-ago", str(int(issued_ago_s))]
    if name:
        argv += ["--name", name]
    done = subprocess.run(argv, capture_output=True, text=True, timeout=60, check=True)
    return json.loads(done.stdout)["session"]


def query(db, sql):
    """The rows of one SQL query on a board's database (SQLite file or PostgreSQL URL), as lists
    of texts."""
    if db.startswith("postgresql://"):
        done = subprocess.run(["psql", "-X", "-q", "-tA", "-F", "\t", db, "-c", sql], capture_output=True,
                              text=True, timeout=60, check=True)
        return [line.split("\t") for line in done.stdout.splitlines() if line]
    import sqlite3
    with sqlite3.connect(db, timeout=30) as connection:
        return [[str(v) for v in row] for row in connection.execute(sql)]


class _NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args):
        return None


def http(method, url, body=None, headers=None, timeout=30, cafile=None):
    """(status, headers, body bytes); errors and redirections are answers too; None status when
    unreachable. HTTPS is checked against the authority in `cafile`."""
    request = urllib.request.Request(url, data=body, method=method, headers=headers or {})
    handlers = [_NoRedirect()]
    if cafile:
        import ssl
        handlers.append(urllib.request.HTTPSHandler(context=ssl.create_default_context(cafile=cafile)))
    try:
        with urllib.request.build_opener(*handlers).open(request, timeout=timeout) as reply:
            return reply.status, dict(reply.headers), reply.read()
    except urllib.error.HTTPError as error:
        return error.code, dict(error.headers), error.read()
    except (urllib.error.URLError, ConnectionError, TimeoutError):
        return None, {}, b""


def burst(url, count, cafile=None):
    """The statuses of `count` GETs of url sent at once from 20 threads."""
    from concurrent.futures import ThreadPoolExecutor
    with ThreadPoolExecutor(20) as pool:
        return list(pool.map(lambda _: http("GET", url, cafile=cafile)[0], range(count)))


def alpn(host, port, cafile):
    """The protocol a TLS server picks when offered HTTP/2 and HTTP/1.1."""
    import socket
    import ssl
    context = ssl.create_default_context(cafile=cafile)
    context.set_alpn_protocols(["h2", "http/1.1"])
    with socket.create_connection((host, port), timeout=30) as raw:
        with context.wrap_socket(raw, server_hostname=host) as tls:
            return tls.selected_alpn_protocol()


def submit(base, session, demo_gz, claims, timeout=30):
    """POSTs a run of `claims` (a report's game) in `session`: (status, reply JSON)."""
    game = claims["games"][-1]
    query = "?scores=%s&trace=%s&start=%d" % (",".join(str(s) for s in game["scores"]),
                                              claims["trace_sha256"], game["first_frame"])
    status, _, body = http("POST", "%s/api/v1/sessions/%s/runs%s" % (base, session, query),
                           demo_gz, {"Content-Type": "text/plain", "Content-Encoding": "gzip"},
                           timeout)
    try:
        return status, json.loads(body or b"null")
    except ValueError:
        return status, None


def submit_all(base, sessions, demo_gz_path, claims_path):
    """A run of the claims (a report, as JSON in a file) in each session, sent all at once from
    threads of their own: the (status, reply) of each, in order."""
    from concurrent.futures import ThreadPoolExecutor
    with open(demo_gz_path, "rb") as f:
        demo_gz = f.read()
    with open(claims_path) as f:
        claims = json.load(f)
    with ThreadPoolExecutor(len(sessions)) as pool:
        return list(pool.map(lambda session: submit(base, session, demo_gz, claims), sessions))


def run_states(db):
    """How many runs a board's SQLite file holds in each state, read from a copy (so that reading
    makes no file its server's user could not open): the file and its log, whose last whole
    transaction counts (SQLite rebuilds the log's index)."""
    import shutil
    import sqlite3
    with tempfile.TemporaryDirectory() as copy:
        for suffix in ("", "-wal"):
            if os.path.exists(db + suffix):
                shutil.copy(db + suffix, os.path.join(copy, "board.sqlite" + suffix))
        with sqlite3.connect(os.path.join(copy, "board.sqlite")) as connection:
            return dict(connection.execute("SELECT state, count(*) FROM runs GROUP BY state"))


def wait_for(what, predicate, seconds):
    """Polls `predicate` until it gives something true, at most `seconds`; raises on time-out."""
    end = time.monotonic() + seconds
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= end:
            raise AssertionError("timed out after %d s waiting for %s" % (seconds, what))
        time.sleep(0.2)
