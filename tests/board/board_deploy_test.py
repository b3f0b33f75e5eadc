#!/usr/bin/env python3
"""The board as deployed, and its faults, with real parts on loopback: two servers on one
PostgreSQL database behind a real nginx (the shipped locations), a worker killed with SIGKILL in
the middle of a verification, PostgreSQL stopped and started under load, and the bounded load
program on SQLite and on PostgreSQL (board_api_test.py kills a server right after its 202), and
the Debian packages installed in a system that systemd runs. Runs are replayed by the real verifier
(citadelskyguard-verify).

usage: board_deploy_test.py BUILD_DIR [unittest names...]"""

import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import board_procs as bp  # noqa: E402

BUILD = None
DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demos", "two_players.dem")
# A verification's wall-time limit, and the lease of a claim.
WALL = "10"
LEASE_S = 5


class BoardCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.claims = bp.report(BUILD, DEMO)
        with open(DEMO, "rb") as f:
            cls.demo_gz = gzip.compress(f.read())
        cls.game = cls.claims["games"][-1]
        cls.issued_ago = cls.game["elapsed_ms"] / 1000 + 1

    def setUp(self):
        self.cleanup = []
        self.work = tempfile.mkdtemp(prefix="csg_deploy_")
        self.addCleanup(shutil.rmtree, self.work, True)

    def tearDown(self):
        for done in reversed(self.cleanup):
            done()

    def backend(self, name):
        """A fresh database: a SQLite file, or a PostgreSQL server of the test's own."""
        if name == "sqlite":
            return os.path.join(self.work, "board.sqlite")
        pg = bp.postgresql()
        self.cleanup.append(pg.close)
        self.pg = pg
        return pg.printed

    def board(self, db, command="serve", args=()):
        options = ["--verifier-wall-seconds", WALL, "--verifier-memory-mb", "0",
                   "--lease-seconds", str(LEASE_S)]
        if command == "serve":  # the load comes from one address
            options += ["--max-queued-per-address", "100000"]
        log = os.path.join(self.work, "board%d.log" % len(self.cleanup))
        board = bp.Board(BUILD, db, command, options + list(args), log)
        self.cleanup.append(board.stop)
        return board

    def session(self, db, name=None):
        return bp.operator_session(BUILD, db, self.claims["seed"], self.issued_ago, name)

    def run_state(self, base, run):
        status, _, body = bp.http("GET", "%s/api/v1/runs/%s" % (base, run))
        return json.loads(body) if status == 200 else None

    def wait_verified(self, base, runs, seconds):
        def all_verified():
            states = [self.run_state(base, run) for run in runs]
            bad = [s for s in states if s and s.get("state") == "rejected"]
            self.assertFalse(bad, "rejected: %s" % bad)
            return all(s and s.get("state") == "verified" for s in states) and states
        return bp.wait_for("%d runs verified" % len(runs), all_verified, seconds)

    def board_rows(self, base):
        status, _, body = bp.http("GET", "%s/api/v1/boards/r1-classic?limit=100" % base)
        self.assertEqual(status, 200, body)
        return json.loads(body)["rows"]


class BehindNginx(BoardCase):
    def test_two_servers_on_one_database_behind_nginx(self):
        db = self.backend("postgresql")
        servers = [self.board(db, args=["--trusted-proxy", "127.0.0.1", "--workers", "1"])
                   for _ in range(2)]
        root = os.path.join(self.work, "site")
        os.mkdir(root)
        with open(os.path.join(root, "index.html"), "w") as f:
            f.write("<!doctype html><title>Citadelskyguard</title>the page\n")
        os.chmod(self.work, 0o755)
        proxy = bp.nginx(["127.0.0.1:%d" % s.port for s in servers], root)
        self.cleanup.append(proxy.close)
        base = "http://127.0.0.1:%d" % proxy.port

        # The page and the API under one origin.
        status, _, body = bp.http("GET", base + "/")
        self.assertEqual(status, 200)
        self.assertIn(b"the page", body)

        # A session through nginx: the address kept is the one nginx saw, never the client's claim.
        status, _, body = bp.http("POST", base + "/api/v1/sessions",
                                  json.dumps({"mode": "classic", "program": "1.0.0",
                                              "rules": 1}).encode(),
                                  {"Content-Type": "application/json",
                                   "X-Forwarded-For": "203.0.113.9"})
        self.assertEqual(status, 201, body)
        made = json.loads(body)["session"]
        address = subprocess.run(["psql", "-X", "-tA", db, "-c",
                                  "SELECT address FROM sessions WHERE id = '%s'" % made],
                                 capture_output=True, text=True, timeout=60).stdout.strip()
        self.assertEqual(address, "127.0.0.1")

        # Runs through nginx land on both servers; both servers' workers verify them, once each.
        sessions = [self.session(db, "N%dX" % i) for i in range(4)]
        runs = []
        for session in sessions:
            status, reply = bp.submit(base, session, self.demo_gz, self.claims)
            self.assertEqual(status, 202, reply)
            runs.append(reply["run"])
        self.assertEqual(len(set(runs)), 4)
        status, reply = bp.submit(base, sessions[0], self.demo_gz, self.claims)
        self.assertEqual((status, reply["run"]), (409, runs[0]))
        for state in self.wait_verified(base, runs, 120):
            self.assertEqual([p["score"] for p in state["players"]], self.game["scores"])
        rows = self.board_rows(base)
        lines = len(runs) * self.game["players"]
        self.assertEqual(len(rows), lines)
        self.assertEqual(sorted(set(r["run"] for r in rows)), sorted(runs))
        for server in servers:  # each server reads the same board
            self.assertEqual(len(self.board_rows(server.url)), lines)

        # One server gone: nginx reads from the other.
        servers[0].stop()
        for _ in range(6):
            self.assertEqual(len(self.board_rows(base)), lines)

        # nginx's own limits: bodies beyond 3 MB, and the request rate of an address.
        status, _, _ = bp.http("POST", "%s/api/v1/sessions/%s/runs" % (base, sessions[1]),
                               b"x" * (4 << 20), {"Content-Type": "text/plain"})
        self.assertEqual(status, 413)
        slow = bp.nginx(["127.0.0.1:%d" % servers[1].port], root, rate=2)
        self.cleanup.append(slow.close)
        statuses = [bp.http("GET", "http://127.0.0.1:%d/api/v1/boards/r1-classic" % slow.port)[0]
                    for _ in range(60)]
        self.assertIn(429, statuses)
        self.assertIn(200, statuses)


class Faults(BoardCase):
    def test_verify_worker_killed_mid_verification(self):
        """A `verify` worker process on PostgreSQL killed with SIGKILL while its verifier runs: the
        run it held is handed out again when its lease expires, and verified once."""
        db = self.backend("postgresql")
        # Runs queued while no worker is about: a server stored them and is gone.
        server = self.board(db, args=["--workers", "1"])
        runs = []
        for _ in range(12):
            status, reply = bp.submit(server.url, self.session(db), self.demo_gz, self.claims)
            self.assertEqual(status, 202, reply)
            runs.append(reply["run"])
        server.stop()
        # A worker alone, killed the moment its verifier is at work.
        worker = self.board(db, "verify", ["--workers", "1"])
        end = time.monotonic() + 60
        while not worker.verifying():
            self.assertLess(time.monotonic(), end, "the worker never started its verifier")
            time.sleep(0.002)
        worker.kill()
        held = bp.query(db, "SELECT id FROM runs WHERE state = 'verifying'")
        self.assertEqual(len(held), 1, "the killed worker held one run")
        # A new server and its worker: the queue at once, the killed worker's run once its
        # lease has expired, in a second attempt.
        again = self.board(db, args=["--workers", "1"])
        states = self.wait_verified(again.url, runs, LEASE_S + 60)
        self.assertEqual(bp.query(db, "SELECT attempts FROM runs WHERE id = '%s'" % held[0][0]),
                         [["2"]])
        for state in states:
            self.assertEqual([p["score"] for p in state["players"]], self.game["scores"])
        rows = self.board_rows(again.url)
        self.assertEqual(len(rows), len(runs) * self.game["players"])
        self.assertEqual(sorted(set(r["run"] for r in rows)), sorted(runs))

    def test_postgresql_stopped_and_started_under_load(self):
        """Clients see 503 while the database is away and go on when it is back: every run stored
        once and verified once."""
        db = self.backend("postgresql")
        server = self.board(db, args=["--workers", "2"])
        load = subprocess.Popen(
            [os.path.join(BUILD, "board", "board_load"), "--url", server.url, "--db", db,
             "--demo", DEMO, "--verifier", bp.verifier(BUILD), "--clients", "8", "--readers", "2",
             "--runs", "80", "--pace-ms", "400", "--time-limit", "120", "--verify-wait", "180"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.cleanup.append(lambda: load.poll() is None and load.kill())
        # The clients send for about 4 s; the database goes away for 2 of them.
        started = bp.read_line(load.stderr, 120)
        self.assertIn("submitting", started)
        time.sleep(0.8)
        self.pg.command("halt")
        time.sleep(2)
        self.pg.command("resume")
        out, err = (text.decode(errors="replace") for text in load.communicate(timeout=330))
        self.assertEqual(load.returncode, 0, out + err)
        figures = json.loads(out.strip().splitlines()[-1])
        self.assertEqual(figures["stored"], 80)
        self.assertEqual(figures["verified"], 80)
        self.assertGreater(figures["retried_unavailable"], 0, "no client saw the database away: " + out)


class Load(BoardCase):
    def load(self, backend):
        """The load program, small: every run stored once and verified once."""
        db = self.backend(backend)
        server = self.board(db, args=["--workers", "2"])
        done = subprocess.run(
            [os.path.join(BUILD, "board", "board_load"), "--url", server.url, "--db", db,
             "--demo", DEMO, "--verifier", bp.verifier(BUILD), "--clients", "10", "--readers", "2",
             "--runs", "40", "--time-limit", "60", "--verify-wait", "180"],
            capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        figures = json.loads(done.stdout.strip().splitlines()[-1])
        self.assertEqual((figures["stored"], figures["distinct"], figures["verified"]), (40, 40, 40))
        self.assertGreater(figures["reads"], 0)

    def test_load_on_sqlite(self):
        self.load("sqlite")

    def test_load_on_postgresql(self):
        self.load("postgresql")


class Packaged(BoardCase):
    """The board's and the verifier's Debian packages, made with CPack, installed with dpkg into a
    throw-away system that systemd runs (the machine's root through an overlay, on a network of
    its own): their units started as shipped, with their users, sandbox and settings."""

    # Every file the two packages install, with its owner and mode.
    FILES = {
        "/usr/bin/citadelskyguard-board": "root:root 755",
        "/usr/lib/systemd/system/citadelskyguard-board.service": "root:root 644",
        "/usr/lib/systemd/system/citadelskyguard-verifier@.service": "root:root 644",
        "/usr/share/citadelskyguard-board/citadelskyguard-board.default": "root:root 644",
        "/usr/share/citadelskyguard-board/nginx/citadelskyguard-board-locations.conf": "root:root 644",
        "/usr/share/citadelskyguard-board/nginx/citadelskyguard-board.conf": "root:root 644",
        "/usr/share/doc/citadelskyguard-board/changelog.gz": "root:root 644",
        "/usr/share/doc/citadelskyguard-board/copyright": "root:root 644",
        "/usr/bin/citadelskyguard-verify": "root:root 755",
        "/usr/share/man/man1/citadelskyguard-verify.1.gz": "root:root 644",
        "/usr/share/doc/citadelskyguard-verify/changelog.gz": "root:root 644",
        "/usr/share/doc/citadelskyguard-verify/copyright": "root:root 644",
    }
    PACKAGES = ["citadelskyguard-board", "citadelskyguard-verify"]
    DB = "/var/lib/citadelskyguard-board/board.sqlite"
    API = "http://127.0.0.1:8470"
    RUNS = 16

    def sh(self, script):
        return bp.inside(self.system, "sh", "-c", script).stdout

    def py(self, expression):
        return bp.inside_python(self.system, expression)

    def get(self, url):
        """GET inside the system: [status, body text]."""
        return self.py("(lambda r: [r[0], r[2].decode(errors='replace')])(bp.http('GET', %r))" % url)

    def unit(self, name, *properties):
        out = self.sh("systemctl show %s %s" % (name, " ".join("-p " + p for p in properties)))
        return dict(line.split("=", 1) for line in out.splitlines())

    def sandboxed(self, name):
        """The unit's main process: active, unrestarted, its user systemd's dynamic user, no new
        privileges and no capabilities; its network namespace's name."""
        unit = self.unit(name, "MainPID", "ActiveState", "NRestarts")
        self.assertEqual((unit["ActiveState"], unit["NRestarts"]), ("active", "0"), name)
        status = dict(line.split(":", 1) for line in self.sh("cat /proc/%s/status" % unit["MainPID"]).splitlines())
        uid = status["Uid"].split()[0]
        self.assertNotEqual(uid, "0", name)
        self.assertEqual(self.sh("getent passwd %s | cut -d: -f1" % uid).strip(), "citadelskyguard-board", name)
        self.assertEqual((status["NoNewPrivs"].strip(), status["CapEff"].strip()), ("1", "0000000000000000"), name)
        return self.sh("readlink /proc/%s/ns/net" % unit["MainPID"]).strip()

    def wait_healthy(self):
        bp.wait_for("the installed board's /healthz",
                    lambda: self.get(self.API + "/healthz") == [200, '{"ok":true}'], 30)

    def install(self):
        """The packages made, a system booted, and the packages installed there by dpkg, on the
        system's own package database (the board's dependency on the verifier and the machine's
        libraries satisfied)."""
        self.system = bp.systemd_container()
        self.cleanup.append(self.system.close)
        self.share = os.path.join(self.system.dir, "share")
        made = subprocess.run(["cpack", "-G", "DEB", "-B", self.share, "-D", "CPACK_COMPONENTS_ALL=verify;board"],
                              cwd=BUILD, capture_output=True, text=True, timeout=300)
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        debs = sorted(os.path.join("/run/host", f) for f in os.listdir(self.share) if f.endswith(".deb"))
        self.assertEqual([os.path.basename(d).split("_")[0] for d in debs], sorted(self.PACKAGES))
        with open(os.path.join(self.share, "demo.gz"), "wb") as f:
            f.write(self.demo_gz)
        with open(os.path.join(self.share, "claims.json"), "w") as f:
            json.dump(self.claims, f)
        bp.inside(self.system, "dpkg", "-i", *debs)

    def serve_and_verify_one(self, db, operator):
        """The server's unit started and sandboxed; sessions made by the operator's command (run
        with the `operator` prefix, e.g. as another user) in `db`; a run verified by the server's
        own worker, with the verifier the unit names. The server's network namespace's name."""
        self.sh("systemctl start citadelskyguard-board.service")
        self.wait_healthy()
        server_net = self.sandboxed("citadelskyguard-board.service")
        self.assertEqual(server_net, self.sh("readlink /proc/1/ns/net").strip())
        self.sessions = [json.loads(bp.inside(self.system, *operator, "citadelskyguard-board", "session", "--db", db,
                                              "--seed", str(self.claims["seed"]), "--issued-ago",
                                              str(int(self.issued_ago))).stdout)["session"]
                         for _ in range(self.RUNS + 1)]
        status, reply = self.py("bp.submit(%r, %r, open('/run/host/demo.gz', 'rb').read(), "
                                "json.load(open('/run/host/claims.json')))" % (self.API, self.sessions[0]))
        self.assertEqual(status, 202, reply)
        self.runs = [reply["run"]]

        def verdict():
            state = json.loads(self.get("%s/api/v1/runs/%s" % (self.API, reply["run"]))[1])
            return state.get("state") in ("verified", "rejected") and state
        first = bp.wait_for("the server's worker's verdict", verdict, 60)
        self.assertEqual((first["state"], [p["score"] for p in first["players"]]), ("verified", self.game["scores"]))
        return server_net

    def left_to_workers(self, states, server_net):
        """More runs at once and the server stopped at once: the runs it had not verified are left
        to verifier@ units alone (`states` gives the count of runs in each state), each in a
        network namespace of its own. Then the server back: the board ranks every run's players."""
        replies = self.py("bp.submit_all(%r, %r, '/run/host/demo.gz', '/run/host/claims.json')"
                          % (self.API, self.sessions[1:]))
        self.sh("systemctl stop citadelskyguard-board.service")
        self.assertEqual([r[0] for r in replies], [202] * self.RUNS, replies)
        runs = self.runs + [r[1]["run"] for r in replies]
        left = states()
        self.assertGreater(left.get("queued", 0), 0, "the server verified every run before it stopped: %s" % left)
        self.sh("systemctl start citadelskyguard-verifier@1.service citadelskyguard-verifier@2.service")

        def all_verified():
            for instance in ("1", "2"):  # a worker that fails at start is restarted for ever
                name = "citadelskyguard-verifier@%s.service" % instance
                self.assertEqual(self.unit(name, "NRestarts")["NRestarts"], "0",
                                 self.sh("journalctl --no-pager -u %s | tail -n 3" % name))
            seen.append(states())
            # A verification cut short by stopping a unit must not be a verdict.
            self.assertNotIn("rejected", seen[-1], "at the server's stop %s" % left)
            return seen[-1] == {"verified": len(runs)}
        seen = [left]
        try:
            bp.wait_for("the verifier@ units' verdicts", all_verified, 60)
        except AssertionError as e:
            raise AssertionError("%s: runs by state %s, at the server's stop %s" % (e, seen[-1], left))
        for instance in ("1", "2"):
            worker_net = self.sandboxed("citadelskyguard-verifier@%s.service" % instance)
            self.assertNotEqual(worker_net, server_net)

        self.sh("systemctl start citadelskyguard-board.service")
        self.wait_healthy()
        rows = json.loads(self.get(self.API + "/api/v1/boards/r1-classic?limit=100")[1])["rows"]
        self.assertEqual(len(rows), len(runs) * self.game["players"])
        self.assertEqual(sorted(set(r["run"] for r in rows)), sorted(runs))

    def test_package_installed_and_run_by_systemd(self):
        # Every file root's, with its mode.
        self.install()
        listed = self.sh("dpkg -L %s | while read -r p; do [ -d \"$p\" ] || stat -c '%%n %%U:%%G %%a' \"$p\"; done"
                         % " ".join(self.PACKAGES))
        self.assertEqual(dict(line.split(" ", 1) for line in listed.splitlines()), self.FILES)

        # The server's unit as shipped (no settings file): on its loopback address, its SQLite file
        # made in the state folder systemd gives its dynamic user, /metrics on its own address.
        server_net = self.serve_and_verify_one(self.DB, [])
        self.assertEqual(self.sh("stat -c '%U %a' /var/lib/private/citadelskyguard-board "
                                 "/var/lib/private/citadelskyguard-board/board.sqlite").split(),
                         ["citadelskyguard-board", "750", "citadelskyguard-board", "644"])
        metrics = self.get("http://127.0.0.1:8471/metrics")
        self.assertEqual(metrics[0], 200)
        self.assertIn("csg_board_http_requests_total", metrics[1])
        self.assertEqual(self.get(self.API + "/metrics")[0], 404)
        self.left_to_workers(lambda: self.py("bp.run_states(%r)" % self.DB), server_net)

        # Purged while its units run: they stop, and nothing of the packages or of the board's
        # state is left anywhere in the system's root.
        self.assertTrue(self.sh("find /run/overlay -iname '*citadelskyguard*'"))
        bp.inside(self.system, "dpkg", "--purge", *self.PACKAGES)
        for unit in ("citadelskyguard-board.service", "citadelskyguard-verifier@1.service"):
            self.assertEqual(self.unit(unit, "ActiveState")["ActiveState"], "inactive", unit)
        self.assertEqual(self.sh("ps -e -o comm= | grep citadelsky || true"), "")
        self.assertEqual(self.sh("find /run/overlay -iname '*citadelskyguard*'"), "")
        self.assertEqual(self.sh("dpkg-query -W -f='${db:Status-Status} ' %s 2>/dev/null || true"
                                 % " ".join(self.PACKAGES)).split(), [])

    def test_units_on_postgresql(self):
        """The units on the machine's PostgreSQL, started by systemd in the system, set up as the
        README says: one role for the units' user, reached through the Unix socket by peer
        authentication (the workers have no network)."""
        self.install()
        db = "postgresql:///board?host=/run/postgresql"
        self.sh("""set -e
            systemctl start postgresql.service
            runuser -u postgres -- createuser citadelskyguard-board
            runuser -u postgres -- createdb -O citadelskyguard-board board
            echo 'BOARD_DB=%s' >>/etc/default/citadelskyguard-board""" % db)
        as_postgres = ["runuser", "-u", "postgres", "--"]

        def states():
            out = self.sh("runuser -u postgres -- psql -X -tA -F ' ' -d board "
                          "-c 'SELECT state, count(*) FROM runs GROUP BY state'")
            return {state: int(n) for state, n in (line.split() for line in out.splitlines())}
        server_net = self.serve_and_verify_one(db, as_postgres)
        self.left_to_workers(states, server_net)
        # Nothing in the state folder: the database is PostgreSQL's.
        self.assertEqual(self.sh("ls -A /var/lib/private/citadelskyguard-board"), "")

    def test_tls_site_before_the_installed_board(self):
        """The shipped nginx site set up as the README tells an operator (linked into
        sites-enabled, a certificate where it says, the page copied, --trusted-proxy in the
        board's settings) and Debian's nginx started by systemd, on the system's own ports 80 and
        443; asked over HTTPS checked against the certificate's authority, made here."""
        self.install()
        tls = os.path.join(self.share, "tls")
        os.mkdir(tls)
        with open(os.path.join(tls, "san.txt"), "w") as f:
            f.write("subjectAltName=DNS:board.example.org\n")
        for argv in (["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Test authority",
                      "-keyout", "ca.key", "-out", "ca.pem"],
                     ["req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=board.example.org",
                      "-keyout", "board.key", "-out", "board.csr"],
                     ["x509", "-req", "-in", "board.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                      "-days", "2", "-extfile", "san.txt", "-out", "board.pem"]):
            done = subprocess.run(["openssl"] + argv, cwd=tls, capture_output=True, text=True, timeout=60)
            self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(self.share, "index.html"), "w") as f:
            f.write("<!doctype html><title>Citadelskyguard</title>the page\n")
        self.sh("""set -e
            cp /run/host/tls/board.pem /etc/ssl/certs/board.example.org.pem
            install -m 600 /run/host/tls/board.key /etc/ssl/private/board.example.org.key
            mkdir -p /var/www/citadelskyguard
            cp /run/host/index.html /var/www/citadelskyguard/
            printf '\\0asm\\1\\0\\0\\0' >/var/www/citadelskyguard/game.wasm
            ln -s /usr/share/citadelskyguard-board/nginx/citadelskyguard-board.conf /etc/nginx/sites-enabled/
            echo 'BOARD_OPTIONS=--trusted-proxy 127.0.0.1' >/etc/default/citadelskyguard-board
            echo '127.0.0.1 board.example.org' >>/etc/hosts
            systemctl start citadelskyguard-board.service nginx.service""")
        self.wait_healthy()
        site = "https://board.example.org"
        ca = "/run/host/tls/ca.pem"

        def ask(method, path, body="None", headers=None, base=site):
            """[status, type, location, body text]; the body given as a Python expression."""
            return self.py("(lambda r: [r[0], r[1].get('Content-Type', ''), r[1].get('Location', ''), "
                           "r[2].decode(errors='replace')])(bp.http(%r, %r, %s, %r, cafile=%r))"
                           % (method, base + path, body, headers or {}, ca))

        # The page and the API on one origin, over TLS with HTTP/2 offered; the wasm file typed.
        status, kind, _, body = ask("GET", "/")
        self.assertEqual((status, kind), (200, "text/html"))
        self.assertIn("the page", body)
        self.assertEqual(ask("GET", "/game.wasm")[:2], [200, "application/wasm"])
        self.assertEqual(self.py("bp.alpn('board.example.org', 443, %r)" % ca), "h2")
        status, kind, _, body = ask("POST", "/api/v1/sessions",
                                    repr(json.dumps({"mode": "classic", "program": "1.0.0", "rules": 1}).encode()),
                                    {"Content-Type": "application/json"})
        self.assertEqual((status, kind), (201, "application/json"), body)
        self.assertEqual(ask("GET", "/api/v1/boards/r1-classic")[0], 200)
        # Plain HTTP is sent to the same place over HTTPS.
        status, _, location, _ = ask("GET", "/api/v1/boards/r1-classic", base="http://board.example.org")
        self.assertEqual((status, location), (301, site + "/api/v1/boards/r1-classic"))
        # Bodies: beyond 3 MB nginx refuses them; between the board's 2 MiB and that, the board
        # answers with its own JSON error.
        for size, kind in ((4 << 20, "text/html"), (int(2.5 * (1 << 20)), "application/json")):
            status, got, _, _ = ask("POST", "/api/v1/sessions/%s/runs" % ("0" * 32), "b'x' * %d" % size,
                                    {"Content-Type": "text/plain"})
            self.assertEqual((status, got), (413, kind), size)
        # The board's own addresses stay its own.
        for path in ("/metrics", "/healthz"):
            self.assertEqual(ask("GET", path)[0], 404, path)
        # 20 requests a second with bursts of 40 an address: a burst of 120 at once meets 429s after
        # the first 41.
        statuses = self.py("bp.burst(%r, 120, cafile=%r)" % (site + "/api/v1/boards/r1-classic", ca))
        self.assertGreaterEqual(statuses.count(200), 41, statuses)
        self.assertIn(429, statuses)
        self.assertEqual(set(statuses), {200, 429})


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    result = unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    # Every case skipped (a machine that cannot host them): CTest's skip code.
    sys.exit(77 if result.skipped and len(result.skipped) == result.testsRun else 0)
