#!/usr/bin/env python3
"""The board server as a process on a loopback port with a real SQLite file, driven by real HTTP
requests: every refusal of the API, the verified runs of the stored demos replayed by the real
verifier, the refusals of the verification rules, and a server killed right after a 202.

usage: board_api_test.py BOARD VERIFIER DEMOS [GROUP ...]
  GROUP: http, verified, faults (all when none is named)
"""
import gzip
import hashlib
import http.client
import json
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import board_procs  # noqa: E402

BOARD, VERIFIER, DEMOS = sys.argv[1:4]
GROUPS = sys.argv[4:] or ["http", "verified", "faults"]
TRACE = "a" * 64
failures = []
# The backend: SQLite files (the default), or with CSG_BOARD_BACKEND=postgresql databases of their
# own on a PostgreSQL server this test starts (support/pg_cluster.sh) and stops at its end.
BACKEND = os.environ.get("CSG_BOARD_BACKEND", "sqlite")
postgresql = None


def new_db(work, name):
    """A fresh, empty database for one group of checks."""
    global postgresql
    if BACKEND != "postgresql":
        return os.path.join(work, name + ".sqlite")
    if postgresql is None:
        postgresql = board_procs.postgresql()
    subprocess.run(["psql", "-X", "-q", postgresql.printed, "-c", "CREATE DATABASE " + name],
                   check=True, timeout=60)
    return postgresql.printed.replace("postgresql:///board?", "postgresql:///%s?" % name)


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, flush=True)
    return condition


class Board:
    """A citadelskyguard-board serve process; stopped with SIGTERM, or killed."""

    def __init__(self, db, *extra, metrics=True, verifier=True):
        args = [BOARD, "serve", "--db", db, "--listen", "127.0.0.1:0", "--workers", "2",
                *(["--verifier", "1=" + VERIFIER] if verifier else []), *extra,
                *os.environ.get("CSG_BOARD_SERVE_OPTIONS", "").split()]
        if metrics:
            args += ["--metrics-listen", "127.0.0.1:0"]
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True)
        line = self.process.stdout.readline()
        if "listening on http://127.0.0.1:" not in line:
            self.process.kill()
            raise RuntimeError("the board did not start: " + line + self.process.stderr.read())
        ports = [int(p.split("/")[0]) for p in line.split("http://127.0.0.1:")[1:]]
        self.port = ports[0]
        self.metrics_port = ports[1] if metrics else None

    def request(self, method, path, body=None, headers=None, port=None, source="127.0.0.1"):
        connection = http.client.HTTPConnection("127.0.0.1", port or self.port, timeout=60,
                                                source_address=(source, 0))
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            data = response.read()
        finally:
            connection.close()
        parsed = None
        if response.getheader("Content-Type", "").startswith("application/json"):
            parsed = json.loads(data)
        return response.status, response, parsed if parsed is not None else data

    def post_json(self, path, value, **kw):
        return self.request("POST", path, json.dumps(value).encode(),
                            {"Content-Type": "application/json"}, **kw)

    def session(self, source="127.0.0.1", **fields):
        request = {"mode": "classic", "program": "1.0.0", "rules": 1}
        request.update(fields)
        status, _, body = self.post_json("/api/v1/sessions", request, source=source)
        assert status == 201, (status, body)
        return body

    def submit(self, session, demo, scores="1", trace=TRACE, start=None, encoding=None,
               headers=None):
        query = "scores=%s&trace=%s" % (scores, trace)
        if start is not None:
            query += "&start=%d" % start
        sent = {"Content-Type": "text/plain"}
        if encoding:
            sent["Content-Encoding"] = encoding
        sent.update(headers or {})
        return self.request("POST", "/api/v1/sessions/%s/runs?%s" % (session, query), demo, sent)

    def wait_run(self, run, seconds=120):
        deadline = time.time() + seconds
        while time.time() < deadline:
            status, _, body = self.request("GET", "/api/v1/runs/" + run)
            if status == 200 and body["state"] in ("verified", "rejected"):
                return body
            time.sleep(0.05)
        raise RuntimeError("run %s was not finished in %d s" % (run, seconds))

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
                check(False, "the board did not stop on SIGTERM")

    def kill(self):
        self.process.kill()
        self.process.wait()


def verify_workers(db, count, verifier):
    """`citadelskyguard-board verify` on the database: COUNT workers with the verifier
    RULES=PATH."""
    return subprocess.Popen([BOARD, "verify", "--db", db, "--workers", str(count), "--verifier",
                             verifier, *os.environ.get("CSG_BOARD_SERVE_OPTIONS", "").split()],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)


def stop_workers(worker):
    worker.send_signal(signal.SIGTERM)
    try:
        worker.wait(60)
    except subprocess.TimeoutExpired:
        worker.kill()
        worker.wait()
        check(False, "the verify workers did not stop on SIGTERM")


def operator(db, *args):
    result = subprocess.run([BOARD, args[0], "--db", db, *args[1:]], capture_output=True,
                            text=True, timeout=60)
    assert result.returncode == 0, (args, result.stdout, result.stderr)
    return result.stdout


def read(name):
    with open(os.path.join(DEMOS, name), "rb") as f:
        return f.read()


def is_sqlite(db):
    return not db.startswith(("postgresql:", "postgres:"))


def error_of(body):
    return body.get("error") if isinstance(body, dict) else None


# ---------------------------------------------------------------------------------------------
# The API's refusals and reads: nothing here needs a replay to finish.


def test_http(work):
    db = new_db(work, "http")
    command_line_refusals(db)
    site = os.path.join(work, "site")
    os.mkdir(site)
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write("<!doctype html><title>board</title>")
    board = Board(db, "--trusted-proxy", "127.0.0.2", "--max-sessions-per-hour", "3",
                  "--max-runs-per-session", "2", "--site", site)
    try:
        status, response, body = board.request("GET", "/")
        check(status == 200 and body == b"<!doctype html><title>board</title>" and
              response.getheader("Content-Type").startswith("text/html"),
              "the site at /: %s %s" % (status, body))
        http_sessions(board, db)
        http_runs(board, db)
        http_reads(board)
        http_caps(board)
        http_database_away(board, db)
    finally:
        board.stop()


def command_line_refusals(db):
    cases = [  # (arguments, what stderr names)
        (["serve"], "--db is needed"),
        (["serve", "--db", db, "--workers", "0"], "--workers takes a whole number from 1"),
        (["serve", "--db", db, "--listen", "nowhere"], "--listen takes HOST:PORT"),
        (["serve", "--db", db, "--verifier", "1=/nonexistent/verify"], "does not answer --version"),
        (["serve", "--db", db, "--verifier", "2=" + VERIFIER], "it verifies rules version 1"),
        (["serve", "--db", db, "--verifier", "x"], "--verifier takes RULES=PATH"),
        (["serve", "--db", db, "--bogus"], "unknown option --bogus"),
        (["session", "--db", db], "session needs --seed N"),
        (["session", "--db", db, "--seed", "-1"], "--seed takes a whole number"),
        (["session", "--db", db, "--seed", "1", "--challenge", "nope"], "no challenge nope"),
        (["session", "--db", db, "--seed", "1", "--issued", "yesterday"], "--issued takes"),
        (["challenge", "--db", db, "a b"], "a challenge id is"),
        (["challenge", "--db", db, "2026-01-01-x"], "a challenge id beginning with a date"),
        (["launch"], "unknown command launch"),
    ]
    for args, named in cases:
        result = subprocess.run([BOARD, *args], capture_output=True, text=True, timeout=60)
        check(result.returncode == 2 and named in result.stderr,
              "%s: %d %s" % (" ".join(args), result.returncode, result.stderr.strip()))
    # With no --verifier, the board takes the one beside it, for the rules version it reports.
    beside = os.path.dirname(os.path.abspath(BOARD)) == os.path.dirname(os.path.abspath(VERIFIER))
    if beside and is_sqlite(db):
        board = Board(db + "-default", metrics=False, verifier=False)
        try:
            got, _, answer = board.post_json("/api/v1/sessions", {
                "mode": "classic", "program": "1.0.0", "rules": 1})
            check(got == 201, "the verifier beside the board: %s %s" % (got, answer))
        finally:
            board.stop()
    # A SQLite file in a folder inside a file (this script): it cannot be made, on any backend.
    result = subprocess.run([BOARD, "serve", "--db", os.path.join(os.path.abspath(__file__), "x", "y.sqlite"),
                             "--verifier", "1=" + VERIFIER], capture_output=True, text=True,
                            timeout=60)
    check(result.returncode == 1 and "cannot open" in result.stderr,
          "a database that cannot be made: %s" % result.stderr.strip())


def http_sessions(board, db):
    cases = [  # (what, body, content type, status, code)
        ("bad JSON", b"{mode", "application/json", 400, "bad_json"),
        ("not an object", b"[1]", "application/json", 400, "bad_json"),
        ("no mode", b'{"program":"1.0.0","rules":1}', "application/json", 400, "bad_field"),
        ("unknown mode", b'{"mode":"x","program":"1.0.0","rules":1}', "application/json", 400,
         "bad_field"),
        ("no program", b'{"mode":"classic","rules":1}', "application/json", 400, "bad_field"),
        ("rules not a number", b'{"mode":"classic","program":"1.0.0","rules":"1"}',
         "application/json", 400, "bad_field"),
        ("short name", b'{"mode":"classic","program":"1.0.0","rules":1,"name":"AB"}',
         "application/json", 400, "bad_field"),
        ("name with a symbol", b'{"mode":"classic","program":"1.0.0","rules":1,"name":"A<B"}',
         "application/json", 400, "bad_field"),
        ("challenge without id", b'{"mode":"challenge","program":"1.0.0","rules":1}',
         "application/json", 400, "bad_field"),
        ("challenge id too long",
         b'{"mode":"challenge","challenge":"' + b"x" * 65 + b'","program":"1.0.0","rules":1}',
         "application/json", 400, "bad_field"),
        ("not JSON", b'{"mode":"classic","program":"1.0.0","rules":1}', "text/plain", 415,
         "unsupported_type"),
        ("a rules version not verified", b'{"mode":"classic","program":"2.0.0","rules":2}',
         "application/json", 422, "rules_not_verified"),
        ("an unknown challenge",
         b'{"mode":"challenge","challenge":"nope","program":"1.0.0","rules":1}',
         "application/json", 404, "unknown_challenge"),
    ]
    for what, body, content_type, status, code in cases:
        got, _, answer = board.request("POST", "/api/v1/sessions", body,
                                       {"Content-Type": content_type})
        check(got == status and error_of(answer) == code,
              "session, %s: %s %s" % (what, got, answer))
        check(isinstance(answer, dict) and answer.get("message"), "session, %s: a sentence" % what)
    bomb = gzip.compress(b" " * (1 << 20), 9)
    got, _, answer = board.request("POST", "/api/v1/sessions", bomb,
                                   {"Content-Type": "application/json", "Content-Encoding": "gzip"})
    check(got == 413 and error_of(answer) == "too_large", "session, a gzip bomb: %s" % got)

    made = board.session(name="ACE")
    check(len(made["session"]) == 32 and all(c in "0123456789abcdef" for c in made["session"]),
          "a session id is 128 bits in hex: " + made["session"])
    check(0 <= made["seed"] < 2 ** 32 and made["mode"] == "classic" and made["challenge"] is None,
          "a classic session: %s" % made)
    check(made["board"] == "r1-classic" and made["name"] == "ACE", "its board and name: %s" % made)
    check(made["issued"].endswith("Z") and made["issued_ms"] > 0, "its issue time: %s" % made)
    other = board.session()
    check(other["session"] != made["session"] and other["seed"] != made["seed"],
          "two sessions, two ids and seeds")

    daily = board.session(mode="daily")
    today = time.strftime("%Y-%m-%d", time.gmtime(daily["issued_ms"] / 1000))
    check(daily["mode"] == "challenge" and daily["challenge"].startswith(today + "-")
          and len(daily["challenge"]) == len(today) + 17, "today's challenge id: %s" % daily)
    check(daily["board"] == "r1-challenge-" + today, "today's board: %s" % daily["board"])
    # The day's id may be asked for by name too; it stays the same all day.
    again = board.session(mode="challenge", challenge=daily["challenge"], source="127.0.0.2")
    check(again["challenge"] == daily["challenge"], "the day's id again: %s" % again)

    operator(db, "challenge", "spring-cup")
    cup = board.session(mode="challenge", challenge="spring-cup", source="127.0.0.2")
    check(cup["board"] == "r1-challenge-spring-cup" and cup["challenge"] == "spring-cup",
          "an operator's challenge: %s" % cup)

    # A past day's challenge keeps its board but takes no more sessions (planted in the database).
    board_procs.query(db, "INSERT INTO challenges VALUES ('2020-01-01-0011223344556677', "
                          "'2020-01-01', 0)")
    got, _, answer = board.post_json("/api/v1/sessions", {
        "mode": "challenge", "challenge": "2020-01-01-0011223344556677", "program": "1.0.0",
        "rules": 1}, source="127.0.0.4")
    check(got == 404 and error_of(answer) == "challenge_over", "a past day: %s %s" % (got, answer))
    got, _, answer = board.request("GET", "/api/v1/boards/r1-challenge-2020-01-01")
    check(got == 200 and answer["rows"] == [], "a past day's board: %s" % got)


def http_runs(board, db):
    demo = read("one_player.dem")
    session = operator(db, "session", "--seed", "4197809")
    sid = json.loads(session)["session"]
    base = "/api/v1/sessions/%s/runs?scores=1&trace=%s&start=1" % (sid, TRACE)
    huge = b"citadelskyguard-demo 1\n" + b"#" * (3 << 20)
    bomb_size = 40 << 20
    gzip_bomb = gzip.compress(b"citadelskyguard-demo 1\n" + b"0" * bomb_size, 9)
    brotli_bomb = brotli(b"citadelskyguard-demo 1\n" + b"0" * bomb_size)
    packed = gzip.compress(demo)
    bad_crc = packed[:-8] + bytes(b ^ 0xff for b in packed[-8:-4]) + packed[-4:]
    cases = [  # (what, path, body, headers, status, code)
        ("an unknown session", "/api/v1/sessions/%s/runs?scores=1&trace=%s&start=1" %
         ("0" * 32, TRACE), demo, {}, 404, "unknown_session"),
        ("a malformed session id", "/api/v1/sessions/xyz/runs?scores=1&trace=%s" % TRACE, demo,
         {}, 404, "unknown_session"),
        ("no scores", "/api/v1/sessions/%s/runs?trace=%s&start=1" % (sid, TRACE), demo, {}, 400,
         "bad_field"),
        ("three scores", "/api/v1/sessions/%s/runs?scores=1,2,3&trace=%s&start=1" % (sid, TRACE),
         demo, {}, 400, "bad_field"),
        ("a bad trace digest", "/api/v1/sessions/%s/runs?scores=1&trace=abc&start=1" % sid, demo,
         {}, 400, "bad_field"),
        ("a bad start", base.replace("start=1", "start=x"), demo, {}, 400, "bad_field"),
        ("not text/plain", base, demo, {"Content-Type": "application/json"}, 415,
         "unsupported_type"),
        ("an unknown encoding", base, demo, {"Content-Encoding": "compress"}, 415,
         "unsupported_encoding"),
        ("a body that is not a demo", base, b"<html>hello</html>", {}, 422, "not_a_demo"),
        ("a demo naming no game", base.replace("&start=1", ""), demo, {}, 422, "no_game"),
        ("3 MiB", base, huge, {}, 413, "too_large"),
        ("a gzip bomb", base, gzip_bomb, {"Content-Encoding": "gzip"}, 413, "too_large"),
        ("a brotli bomb", base, brotli_bomb, {"Content-Encoding": "br"}, 413, "too_large"),
        ("gzip with a wrong checksum", base, bad_crc, {"Content-Encoding": "gzip"}, 400,
         "bad_body"),
    ]
    for what, path, body, headers, status, code in cases:
        sent = {"Content-Type": "text/plain"}
        sent.update(headers)
        got, _, answer = board.request("POST", path, body, sent)
        check(got == status and error_of(answer) == code, "run, %s: %s %s" % (what, got, answer))
    check(len(gzip_bomb) < (2 << 20) and len(brotli_bomb) < (2 << 20), "the bombs fit 2 MiB sent")

    # A chunked body has no length to bound as sent.
    connection = http.client.HTTPConnection("127.0.0.1", board.port, timeout=30)
    connection.putrequest("POST", base)
    connection.putheader("Content-Type", "text/plain")
    connection.putheader("Transfer-Encoding", "chunked")
    connection.endheaders()
    connection.send(b"5\r\nhello\r\n0\r\n\r\n")
    response = connection.getresponse()
    check(response.status == 411, "run, chunked: %d" % response.status)
    connection.close()

    # Stored once a game: the second submission of one game answers the first run's id, as
    # sent plain or gzipped; another game of the session is a run of its own.
    got, _, first = board.submit(sid, demo, start=1)
    check(got == 202 and first["state"] == "queued", "run stored: %s %s" % (got, first))
    got, _, second = board.submit(sid, gzip.compress(demo), start=1, encoding="gzip")
    check(got == 409 and second.get("run") == first["run"] and
          error_of(second) == "duplicate_run", "the same game again: %s %s" % (got, second))
    got, _, third = board.submit(sid, demo, start=2)
    check(got == 202 and third["run"] != first["run"], "another game: %s" % got)
    got, _, fourth = board.submit(sid, demo, start=3)
    check(got == 429 and error_of(fourth) == "too_many_runs", "a session's cap: %s" % got)
    got, _, run = board.request("GET", "/api/v1/runs/" + first["run"])
    check(got == 200 and run["state"] in ("queued", "verifying", "verified", "rejected") and
          run["session"] == sid, "the run reads back: %s" % run)


def http_reads(board):
    status, response, body = board.request("GET", "/api/v1/boards/r1-classic?limit=5&offset=0")
    check(status == 200 and body["board"] == "r1-classic" and isinstance(body["rows"], list),
          "a board: %s %s" % (status, body))
    check(response.getheader("Access-Control-Allow-Origin") == "*", "CORS on a read")
    cases = [  # (path, method, status, code)
        ("/api/v1/boards/r1-classic?limit=0", "GET", 400, "bad_field"),
        ("/api/v1/boards/r1-classic?limit=101", "GET", 400, "bad_field"),
        ("/api/v1/boards/r1-classic?offset=-1", "GET", 400, "bad_field"),
        ("/api/v1/boards/r1-challenge-nope", "GET", 404, "unknown_board"),
        ("/api/v1/boards/classic", "GET", 404, "unknown_board"),
        ("/api/v1/runs/" + "0" * 32, "GET", 404, "unknown_run"),
        ("/api/v1/runs/xyz", "GET", 404, "unknown_run"),
        ("/api/v1/runs/" + "0" * 32 + "/demo", "GET", 404, "no_demo"),
        ("/api/v1/nothing", "GET", 404, "not_found"),
        ("/api/v1/nothing", "POST", 404, "not_found"),
        ("/metrics", "GET", 404, "not_found"),
        ("/api/v1/sessions", "GET", 405, "method_not_allowed"),
        ("/api/v1/sessions", "DELETE", 405, "method_not_allowed"),
        ("/api/v1/boards/r1-classic", "POST", 405, "method_not_allowed"),
        ("/api/v1/runs/" + "0" * 32, "PUT", 405, "method_not_allowed"),
    ]
    for path, method, status, code in cases:
        got, response, answer = board.request(method, path, b"" if method != "GET" else None)
        check(got == status and error_of(answer) == code,
              "%s %s: %s %s" % (method, path, got, answer))
        if status == 405:
            check("OPTIONS" in response.getheader("Allow", ""), "%s %s: Allow" % (method, path))
    status, response, _ = board.request("OPTIONS", "/api/v1/sessions",
                                        headers={"Origin": "https://elsewhere.example",
                                                 "Access-Control-Request-Method": "POST"})
    check(status == 204 and "POST" in response.getheader("Access-Control-Allow-Methods", "") and
          "Content-Encoding" in response.getheader("Access-Control-Allow-Headers", ""),
          "the CORS preflight: %s" % status)
    status, _, body = board.request("GET", "/healthz")
    check(status == 200 and body == {"ok": True}, "healthz: %s %s" % (status, body))
    status, response, text = board.request("GET", "/metrics", port=board.metrics_port)
    text = text.decode()
    check(status == 200 and response.getheader("Content-Type").startswith("text/plain"),
          "metrics on their own address: %s" % status)
    for line in ("csg_board_queue_depth ", 'csg_board_http_requests_total{status="413"} ',
                 'csg_board_http_requests_total{status="405"} ',
                 "csg_board_verification_seconds_count "):
        check(line in text, "metrics name " + line)


def http_caps(board):
    # X-Forwarded-For is believed from the trusted proxy (127.0.0.2) alone, its last address.
    def ask(source, forwarded):
        headers = {"Content-Type": "application/json", "X-Forwarded-For": forwarded}
        request = {"mode": "classic", "program": "1.0.0", "rules": 1}
        return board.request("POST", "/api/v1/sessions", json.dumps(request).encode(), headers,
                             source=source)[0]

    got = [ask("127.0.0.2", "198.51.100.7") for _ in range(4)]
    check(got == [201, 201, 201, 429], "three sessions an hour from one address: %s" % got)
    check(ask("127.0.0.2", "198.51.100.7, 198.51.100.8") == 201, "the proxy's last address counts")
    # From elsewhere the header is not believed: 127.0.0.1 has had its sessions already.
    check(ask("127.0.0.1", "198.51.100.9") == 429, "X-Forwarded-For from an untrusted peer")


def http_database_away(board, db):
    # Another process holds the SQLite file's write lock past the busy timeout: writes answer 503
    # and the client tries again later; reads go on.
    if not is_sqlite(db):
        return
    holder = sqlite3.connect(db, timeout=30, isolation_level=None)
    holder.execute("BEGIN EXCLUSIVE")
    try:
        got, response, answer = board.post_json("/api/v1/sessions", {
            "mode": "classic", "program": "1.0.0", "rules": 1}, source="127.0.0.3")
        check(got == 503 and error_of(answer) == "unavailable" and
              response.getheader("Retry-After"), "a locked database: %s %s" % (got, answer))
        got, _, _ = board.request("GET", "/api/v1/boards/r1-classic")
        check(got == 200, "reads while it is locked: %s" % got)
    finally:
        holder.execute("ROLLBACK")
        holder.close()
    got, _, answer = board.post_json("/api/v1/sessions", {
        "mode": "classic", "program": "1.0.0", "rules": 1}, source="127.0.0.3")
    check(got == 201, "the database back: %s %s" % (got, answer))


def brotli(data):
    result = subprocess.run(["brotli", "-c", "-q", "11"], input=data, capture_output=True,
                            check=True)
    return result.stdout


# ---------------------------------------------------------------------------------------------
# Verified runs: the stored demos replayed by the verifier, and the verification rules' refusals.


def stored(name):
    """A stored demo with what its client saw: its trace's digest and final scores."""
    demo = read(name + ".dem")
    trace = read(name + ".jsonl")
    scores = None
    for line in trace.decode().splitlines():
        event = json.loads(line)
        if event.get("ev") == "score":
            scores = [event["p1"], event["p2"]]
    seed = int([l for l in demo.decode().splitlines() if l.startswith("seed ")][0].split()[1])
    return {"demo": demo, "trace": hashlib.sha256(trace).hexdigest(), "scores": scores,
            "seed": seed, "seconds": recorded_seconds(demo)}


def recorded_seconds(demo):
    total = 0.0
    for line in demo.decode().splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0].isdigit() and parts[1] in ("time", "gap"):
            total += float(parts[2])
    return total / 1000


def verify_report(demo):
    """The verifier's own report on a demo (to learn the game's first frame and players)."""
    with tempfile.NamedTemporaryFile(suffix=".dem") as f:
        f.write(demo)
        f.flush()
        result = subprocess.run([VERIFIER, f.name], capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)


def test_verified(work):
    db = new_db(work, "verified")
    board = Board(db, "--max-sessions-per-hour", "1000")
    try:
        verified_stored_demos(board, db)
        verified_refusals(board, db)
    finally:
        board.stop()
    verified_by_rules_version(work)


def make_session(db, seed, ago_seconds, *extra):
    return json.loads(operator(db, "session", "--seed", str(seed), "--issued-ago",
                               str(int(ago_seconds)), *extra))["session"]


def verified_stored_demos(board, db):
    runs = {}
    for name in ("one_player", "two_players", "bomber"):
        d = stored(name)
        report = verify_report(d["demo"])
        game = report["games"][0]
        players = game["players"]
        sid = make_session(db, d["seed"], d["seconds"] + 2, "--name", "SES")
        scores = ",".join(str(s) for s in d["scores"][:players])
        got, _, answer = board.submit(sid, gzip.compress(d["demo"]), scores=scores,
                                      trace=d["trace"], start=game["first_frame"],
                                      encoding="gzip")
        check(got == 202, "%s stored: %s %s" % (name, got, answer))
        result = board.wait_run(answer["run"])
        check(result["state"] == "verified", "%s verified: %s" % (name, result))
        if result["state"] != "verified":
            continue
        got_scores = [p["score"] for p in result["players"]]
        check(got_scores == d["scores"][:players], "%s scores: %s, the trace's %s" %
              (name, got_scores, d["scores"][:players]))
        for p, entry in zip(game["names"], result["players"]):
            check(entry["name"] == (p if p else "SES"), "%s name: %s (entered %s)" %
                  (name, entry["name"], p))
        check(all(isinstance(p["rank"], int) for p in result["players"]), "%s ranked" % name)
        runs[name] = result
    status, _, table = board.request("GET", "/api/v1/boards/r1-classic?limit=100")
    rows = table["rows"]
    scores = [r["score"] for r in rows]
    check(scores == sorted(scores, reverse=True) and [r["rank"] for r in rows] ==
          list(range(1, len(rows) + 1)), "the board is best first: %s" % scores)
    expected = sum(len(r["players"]) for r in runs.values())
    check(len(rows) == expected, "one row a player of each verified run: %d of %d" %
          (len(rows), expected))
    for name in runs:  # ranks move as later runs come in: read them again
        runs[name] = board.request("GET", "/api/v1/runs/" + runs[name]["run"])[2]
    for result in runs.values():
        for p in result["players"]:
            row = [r for r in rows if r["run"] == result["run"] and r["player"] == p["player"]]
            check(len(row) == 1 and row[0]["rank"] == p["rank"] and row[0]["score"] == p["score"],
                  "the run's rank is its row's")
    # Anyone can watch a verified run: the demo as the verifier re-wrote it, no comments.
    if "one_player" in runs:
        status, response, text = board.request("GET", "/api/v1/runs/%s/demo" %
                                               runs["one_player"]["run"])
        check(status == 200 and response.getheader("X-Content-Type-Options") == "nosniff" and
              response.getheader("Content-Type").startswith("text/plain"),
              "the demo is served as text: %s" % status)
        check(text.startswith(b"citadelskyguard-demo ") and b"\n#" not in text,
              "the served demo is the re-written one, without comments")
        operator(db, "hide-run", runs["one_player"]["run"])
        status, _, table = board.request("GET", "/api/v1/boards/r1-classic?limit=100")
        check(all(r["run"] != runs["one_player"]["run"] for r in table["rows"]),
              "a hidden run leaves the board")
        operator(db, "show-run", runs["one_player"]["run"])


def edited_inputs(demo):
    """The demo without its second mouse click: the game still ends, the claimed scores no
    longer happen."""
    lines = demo.decode().split("\n")
    out, n = [], 0
    for line in lines:
        parts = line.split()
        if len(parts) >= 3 and parts[0].isdigit() and parts[1] == "mouse" and parts[2] in (
                "down", "up"):
            n += 1
            if n in (3, 4):
                continue
        out.append(line)
    return "\n".join(out).encode()


def with_header(demo, first_line=None, extra=None):
    lines = demo.decode().split("\n")
    if first_line:
        lines[0] = first_line
    if extra:
        lines[1:1] = extra
    return "\n".join(lines).encode()


def cut(demo, fraction, mid_line):
    at = int(len(demo) * fraction)
    if mid_line:
        at = demo.index(b" time ", at) + 3
    else:
        at = demo.index(b"\n", at) + 1
    return demo[:at]


def verified_refusals(board, db):
    d = stored("one_player")
    game = verify_report(d["demo"])["games"][0]
    start = game["first_frame"]
    length = game["elapsed_ms"] / 1000
    scores = str(d["scores"][0])
    operator(db, "challenge", "refusal-cup")
    cases = [  # (what, demo, session's seed, issued seconds ago, session options, code)
        ("edited inputs", edited_inputs(d["demo"]), d["seed"], length + 2, [], "desync"),
        ("another seed", d["demo"], d["seed"] + 1, length + 2, [], "seed_mismatch"),
        ("another mode", d["demo"], d["seed"], length + 2, ["--challenge", "refusal-cup"],
         "mode_mismatch"),
        ("slow motion", d["demo"], d["seed"], 2 * length + 600, [], "too_slow"),
        ("older than its session", d["demo"], d["seed"], length / 2, [], "older_than_session"),
        ("cut inside the game", cut(d["demo"], 0.5, False), d["seed"], length + 2, [],
         "game_not_finished"),
        ("cut inside a line", cut(d["demo"], 0.5, True), d["seed"], length + 2, [],
         "demo_damaged"),
        ("another format version", with_header(d["demo"], "citadelskyguard-demo 99"), d["seed"],
         length + 2, [], "demo_format"),
        ("another rules version", with_header(d["demo"], "citadelskyguard-demo 2", ["rules 2"]),
         d["seed"], length + 2, [], "rules_version"),
    ]
    for what, demo, seed, ago, options, code in cases:
        sid = make_session(db, seed, ago, *options)
        got, _, answer = board.submit(sid, demo, scores=scores, trace=d["trace"], start=start)
        if not check(got == 202, "%s stored: %s %s" % (what, got, answer)):
            continue
        result = board.wait_run(answer["run"])
        check(result["state"] == "rejected" and result["reason"]["code"] == code and
              result["reason"]["message"], "%s: %s" % (what, result.get("reason")))
    # A claim the replay does not give is a desync even from the very demo.
    sid = make_session(db, d["seed"], length + 2)
    got, _, answer = board.submit(sid, d["demo"], scores=str(int(scores) + 10),
                                  trace=d["trace"], start=start)
    result = board.wait_run(answer["run"])
    check(result["state"] == "rejected" and result["reason"]["code"] == "desync",
          "claimed scores that did not happen: %s" % result.get("reason"))
    status, _, text = board.request("GET", "/metrics", port=board.metrics_port)
    for code in ("desync", "seed_mismatch", "too_slow", "demo_damaged"):
        check(('csg_board_runs_rejected{reason="%s"}' % code).encode() in text,
              "rejections counted by reason: " + code)


def verified_by_rules_version(work):
    """Workers claim only the runs of the rules versions they have verifiers for: a run of
    another version waits in the queue for a worker that has its verifier, here a `verify` on the
    same database with a verifier that answers for rules version 2 (the real one behind it, whose
    report of rules version 1 then refuses the rules-1 demo as a mismatch)."""
    db = new_db(work, "rules")
    second = os.path.join(work, "verify-rules-2")
    with open(second, "w") as f:
        f.write('#!/bin/sh\n[ "$1" = --version ] && exec echo "citadelskyguard-verify 2.0.0 rules 2"\n'
                'exec "%s" "$@"\n' % VERIFIER)
    os.chmod(second, 0o755)
    d = stored("one_player")
    board = Board(db, metrics=False)
    worker = None
    try:
        report = verify_report(d["demo"])
        game = report["games"][0]
        sid = make_session(db, d["seed"], game["elapsed_ms"] / 1000 + 2, "--rules", "2")
        got, _, answer = board.submit(sid, d["demo"], scores=str(d["scores"][0]),
                                      trace=report["trace_sha256"], start=game["first_frame"])
        check(got == 202, "a rules-2 run stored: %s %s" % (got, answer))
        other = answer["run"]
        run, _ = submit_stored(board, db, d)
        check(board.wait_run(run)["state"] == "verified", "the rules-1 run verified")
        time.sleep(1.5)  # three of the idle workers' looks at the queue
        state = board.request("GET", "/api/v1/runs/" + other)[2]["state"]
        check(state == "queued", "a run of a rules version without a verifier here waits: %s" %
              state)
        worker = verify_workers(db, 1, "2=" + second)
        result = board.wait_run(other)
        check(result["state"] == "rejected" and result["reason"]["code"] == "rules_mismatch",
              "the rules-2 run judged by the worker with its verifier: %s" % result.get("reason"))
    finally:
        board.stop()
        if worker:
            stop_workers(worker)


# ---------------------------------------------------------------------------------------------
# Faults: a server killed right after its 202 keeps the run and verifies it after a restart; a
# worker killed in the middle of a replay (its verifier child goes with it) hands the run back
# when its lease expires, and the run enters the board once.


def children(pid):
    found = []
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                found += [int(c) for c in f.read().split()]
    except OSError:
        pass
    return found


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(") ")[1][0] != "Z"
    except OSError:
        return False


def long_demo(demo, idle_frames):
    """The demo with idle frames in the front end after its game, before its last frame: the
    game is the same, the replay takes longer."""
    lines = demo.decode().rstrip("\n").split("\n")
    last = int(lines[-1].split()[0])
    head = [l for l in lines if not l.startswith("%d " % last)]
    tail = [l for l in lines if l.startswith("%d " % last)]
    idle = ["%d time 16.667" % (last + i) for i in range(idle_frames)]
    moved = [("%d " % (last + idle_frames)) + l.split(" ", 1)[1] for l in tail]
    return ("\n".join(head + idle + moved) + "\n").encode()


def submit_stored(board, db, d, demo=None):
    demo = demo or d["demo"]
    report = verify_report(demo)
    game = report["games"][0]
    sid = make_session(db, d["seed"], game["elapsed_ms"] / 1000 + 2)
    got, _, answer = board.submit(sid, gzip.compress(demo), encoding="gzip",
                                  scores=",".join(map(str, d["scores"][:game["players"]])),
                                  trace=report["trace_sha256"], start=game["first_frame"])
    check(got == 202, "stored: %s %s" % (got, answer))
    return answer["run"], game["players"]


def on_board(board, run):
    status, _, table = board.request("GET", "/api/v1/boards/r1-classic?limit=100")
    return len([r for r in table["rows"] if r["run"] == run])


def queue_caps(work, d):
    # Runs waiting (or being verified) are capped per client address and in all.
    db = os.path.join(work, "caps.sqlite")
    board = Board(db, "--workers", "1", "--max-queued-per-address", "1", "--max-queued", "2",
                  "--trusted-proxy", "127.0.0.1", metrics=False)
    try:
        demo = gzip.compress(long_demo(d["demo"], 400000))
        sessions = [make_session(db, d["seed"], 400) for _ in range(4)]

        def send(session, address):
            return board.submit(session, demo, encoding="gzip", start=1,
                                headers={"X-Forwarded-For": address})
        first = send(sessions[0], "198.51.100.1")
        second = send(sessions[1], "198.51.100.1")
        third = send(sessions[2], "198.51.100.2")
        fourth = send(sessions[3], "198.51.100.3")
        check(first[0] == 202, "the first run: %s" % first[0])
        check(second[0] == 429 and error_of(second[2]) == "too_many_queued" and
              second[1].getheader("Retry-After"), "a second run of one address: %s" % second[0])
        check(third[0] == 202, "another address's run: %s" % third[0])
        check(fourth[0] == 429 and error_of(fourth[2]) == "queue_full",
              "the queue full: %s %s" % fourth[::2])
        for answer in (first, third):
            if answer[0] == 202:
                board.wait_run(answer[2]["run"], 300)
        check(send(sessions[1], "198.51.100.1")[0] == 202, "room again once they are verified")
    finally:
        board.stop()


def test_faults(work):
    db = new_db(work, "faults")
    d = stored("two_players")
    queue_caps(work, d)
    # Its worker may have claimed the run before the kill: the claim's lease is short.
    board = Board(db, "--lease-seconds", "3", metrics=False)
    run, players = submit_stored(board, db, d)
    board.kill()
    board = Board(db, "--lease-seconds", "3", metrics=False)
    try:
        result = board.wait_run(run)
        check(result["state"] == "verified", "verified after the restart: %s" % result)
        check(on_board(board, run) == players, "on the board once")
    finally:
        board.stop()

    board = Board(db, "--workers", "1", "--lease-seconds", "3", metrics=False)
    demo = long_demo(d["demo"], 400000)
    run, players = submit_stored(board, db, d, demo)
    deadline = time.time() + 60
    state = None
    while time.time() < deadline:
        state = board.request("GET", "/api/v1/runs/" + run)[2]["state"]
        if state != "queued":
            break
        time.sleep(0.01)
    verifiers = []
    while state == "verifying" and not verifiers and time.time() < deadline:
        verifiers = children(board.process.pid)
        time.sleep(0.01)
    check(state == "verifying" and verifiers, "caught in the middle of its replay: %s" % state)
    board.kill()
    deadline = time.time() + 10
    while any(alive(p) for p in verifiers) and time.time() < deadline:
        time.sleep(0.05)
    check(not any(alive(p) for p in verifiers), "the verifier went with its worker")
    worker = verify_workers(db, 2, "1=" + VERIFIER)
    board = Board(db, metrics=False)
    try:
        result = board.wait_run(run, 300)
        check(result["state"] == "verified", "verified by another worker: %s" % result)
        check(on_board(board, run) == players, "on the board once after the worker's death")
    finally:
        board.stop()
        stop_workers(worker)


def main():
    work = tempfile.mkdtemp(prefix="csg-board-test-")
    try:
        for group in GROUPS:
            print("== " + group, flush=True)
            globals()["test_" + group](work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if postgresql:
            postgresql.close()
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
    print("board: every check passed")


if __name__ == "__main__":
    main()
