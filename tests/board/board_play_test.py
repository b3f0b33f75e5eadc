#!/usr/bin/env python3
"""The game playing for a real board (citadelskyguard-board serve on a loopback port, a real SQLite
file, the real verifier): a scripted headless game in an operator's session is sent, verified and
shown by --board-show; on the live clock in a window (Xvfb), a board answering 503 and a board that
is down cost the game no frame time and the run is sent once the board answers, and a board that
never comes back is given at most 10 s at exit.

usage: board_play_test.py BUILD [CASE ...]
"""
import fcntl
import hashlib
import http.client
import http.server
import json
import os
import shutil
import socketserver
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, os.path.join(HERE, "..", "verify"))
import board_procs  # noqa: E402
import sessions  # noqa: E402

BUILD = sys.argv[1]
GAME = os.path.join(BUILD, "citadelskyguard")
# A sanitizer build's verifier needs no address-space limit (CMake sets this there).
SERVE_OPTIONS = os.environ.get("CSG_BOARD_SERVE_OPTIONS", "").split()
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, flush=True)
    return condition


def hiscores(entries):
    """HiScores.dat's bytes: the count, then 132-byte records (name, score), 0x0A stored as 0D 0A."""
    data = struct.pack("<i", len(entries))
    for name, score in entries:
        data += name.encode().ljust(128, b"\0") + struct.pack("<i", score)
    return data.replace(b"\n", b"\r\n")


def insert_hiscore(rows, name, score):
    """The table with the entry put above the first lower score (an equal one stays above it)."""
    place = next((i for i, (_, s) in enumerate(rows) if s < score), len(rows))
    return (rows[:place] + [(name, score)] + rows[place:])[:len(rows)]


def waits_for(pid, path):
    """Whether the process holds a descriptor of the file (the table's lock file: it is opened
    only by a store, which then waits for the lock)."""
    folder = "/proc/%d/fd" % pid
    try:
        for fd in os.listdir(folder):
            try:
                if os.readlink(os.path.join(folder, fd)) == path:
                    return True
            except OSError:
                pass
    except OSError:
        pass
    return False


def read_hiscores(path):
    with open(path, "rb") as f:
        data = f.read().replace(b"\r\n", b"\n")
    count = struct.unpack("<i", data[:4])[0]
    rows = []
    for i in range(count):
        record = data[4 + 132 * i:4 + 132 * (i + 1)]
        rows.append((record[:128].split(b"\0")[0].decode(), struct.unpack("<i", record[128:])[0]))
    return rows


class Proxy:
    """A reverse proxy in front of the board, on a port of its own that outlives the board behind
    it: `mode` "pass" forwards, "503" answers the runs' POSTs with 503 (and Retry-After: 1), and
    an upstream that does not answer leaves the client without an answer, as an unreachable board.
    Every answer takes `delay` seconds, so that a request made by the frame loop would stall it."""

    def __init__(self, upstream_port):
        self.upstream = upstream_port
        self.mode = "pass"
        self.refused = 0
        self.delay = 0.3
        proxy = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def forward(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0) or 0))
                time.sleep(proxy.delay)
                if proxy.mode == "503" and self.command == "POST" and self.path.find("/runs") > 0:
                    proxy.refused += 1
                    answer = b'{"error":"unavailable","message":"The database is away."}'
                    self.send_response(503)
                    self.send_header("Content-Type", "application/json")
                    self.send_header("Retry-After", "1")
                    self.send_header("Content-Length", str(len(answer)))
                    self.end_headers()
                    self.wfile.write(answer)
                    return
                try:
                    connection = http.client.HTTPConnection("127.0.0.1", proxy.upstream, timeout=30)
                    connection.request(self.command, self.path, body,
                                       {k: v for k, v in self.headers.items() if k.lower() != "host"})
                    reply = connection.getresponse()
                    data = reply.read()
                    connection.close()
                except OSError:
                    proxy.refused += 1
                    self.close_connection = True
                    return
                self.send_response(reply.status)
                for name, value in reply.getheaders():
                    if name.lower() not in ("content-length", "connection", "transfer-encoding"):
                        self.send_header(name, value)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            do_GET = do_POST = forward

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True

        self.server = Server(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Display:
    """Xvfb with openbox: a live window paced at 60 frames a second."""

    def __init__(self, work):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                                      "-nolisten", "tcp"], pass_fds=(write,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = board_procs.read_line(os.fdopen(read, "rb", buffering=0), 30).strip()
        if not number:
            self.xvfb.kill()
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number, SDL_AUDIODRIVER="dummy")
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=dict(self.env, HOME=work), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        time.sleep(1)

    def close(self):
        for p in (self.wm, self.xvfb):
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()


def frame_times(demo):
    """Each frame's recorded time in ms, from a demo's `FRAME time MS` lines."""
    times = []
    with open(demo) as f:
        for line in f:
            fields = line.split()
            if len(fields) == 3 and fields[1] == "time":
                times.append(float(fields[2]))
    return times


def run_game(args, env=None, timeout=120):
    started = time.monotonic()
    done = subprocess.run([GAME, *args], capture_output=True, text=True, timeout=timeout, env=env)
    return done, time.monotonic() - started


def test_verified_and_shown(work):
    """A headless scripted game in an operator's session: sent, verified, the board's row agrees
    with the trace and with --verify, the local table keeps its names and takes the one entered,
    below an equal score that another instance entered while this one waited to store."""
    db = os.path.join(work, "board.sqlite")
    board = board_procs.Board(BUILD, db, args=SERVE_OPTIONS)
    try:
        script = os.path.join(work, "names.txt")
        with open(script, "w") as f:
            f.write(sessions.names().text())
        # The first game of the session ends at frame 7480 at 25 ms a frame: 187 s of game.
        session = board_procs.operator_session(BUILD, db, 42, 190)
        data = os.path.join(work, "data")
        os.makedirs(data)
        local = [("LOC", 900), ("LOC", 800), ("LOC", 700), ("LOC", 600), ("LOC", 500)]
        with open(os.path.join(data, "HiScores.dat"), "wb") as f:
            f.write(hiscores(local))
        trace = os.path.join(work, "trace.jsonl")
        # Another instance is storing the table when this run's name entry is stored: it holds the
        # writers' lock from the start, and once this run waits for it puts its own entry in.
        table = os.path.realpath(os.path.join(data, "HiScores.dat"))
        lock = os.open(table + ".lock", os.O_RDWR | os.O_CREAT, 0o644)
        fcntl.flock(lock, fcntl.LOCK_EX)
        with open(os.path.join(work, "game.txt"), "w+") as err:
            game = subprocess.Popen([GAME, "--headless", "--frame-ms", "25", "--board", board.url, "--board-session",
                                     session, "--seed", "42", "--input", script, "--frames", "7600", "--trace",
                                     trace, "--data-dir", data], stdout=subprocess.DEVNULL, stderr=err)
            deadline = time.monotonic() + 120
            while game.poll() is None and time.monotonic() < deadline and not waits_for(game.pid, table + ".lock"):
                time.sleep(0.01)
            check(game.poll() is None, "the game ended before it stored its name entry")
            other = insert_hiscore(read_hiscores(table), "OTH", 3980)
            with open(table + ".tmp.other", "wb") as f:
                f.write(hiscores(other))
            os.replace(table + ".tmp.other", table)
            fcntl.flock(lock, fcntl.LOCK_UN)
            os.close(lock)
            try:
                game.wait(120)
            except subprocess.TimeoutExpired:
                game.kill()
                game.wait()
            err.seek(0)
            stderr = err.read()
        check(game.returncode == 0, "the game ended with %d: %s" % (game.returncode, stderr))
        check("verified: NN  3980, rank 1 on r1-classic" in stderr, "stderr: " + stderr)
        with open(trace) as f:
            lines = [json.loads(line) for line in f]
        check(not any("board" in json.dumps(line) for line in lines), "board lines in the trace")
        scores = [line["p1"] for line in lines if line.get("ev") == "score" and line["f"] <= 7480]
        status, _, body = board_procs.http("GET", board.url + "/api/v1/boards/r1-classic")
        rows = json.loads(body)["rows"] if status == 200 else []
        check(len(rows) == 1 and rows[0]["name"] == "NN " and rows[0]["score"] == scores[-1],
              "the board's rows %s, the trace's last score %s" % (rows, scores[-1:]))
        report = board_procs.report(BUILD, os.path.join(data, "last.dem"))
        check(report["games"][0]["scores"] == [scores[-1]], "--verify says %s" % report["games"])
        # The demo the board keeps names the default table; the local table lost nothing.
        status, _, demo = board_procs.http("GET", "%s/api/v1/runs/%s/demo" % (board.url, rows[0]["run"]))
        check(b"hiscore 20000 VZQ" in demo and b"LOC" not in demo, "the board's demo names local names")
        check(read_hiscores(table) == [("OTH", 3980), ("NN ", 3980)] + local[:3],
              "the local table: %s" % read_hiscores(table))

        shown, _ = run_game(["--board", board.url, "--board-show", "classic"])
        check(shown.returncode == 0 and shown.stdout.splitlines()[:1] == ["r1-classic"] and
              "   1  NN     3980      4" in shown.stdout and rows[0]["run"] in shown.stdout,
              "--board-show: %r %r" % (shown.stdout, shown.stderr))
        missing, _ = run_game(["--board", board.url, "--board-show", "r1-nothing"])
        check(missing.returncode == 1 and "--board-show r1-nothing:" in missing.stderr, missing.stderr)
    finally:
        board.stop()


def live_game(work, display, board_url, frames, name):
    """A game on the live clock in a window: started at once, abandoned with Esc at frame 120."""
    script = os.path.join(work, name + ".txt")
    with open(script, "w") as f:
        f.write(sessions.Script().choose(2, sessions.ONE_PLAYER_Y).key(120, "ESCAPE").text())
    demo = os.path.join(work, name + ".dem")
    game = subprocess.Popen([GAME, "--window", "--board", board_url, "--input", script, "--frames", str(frames),
                             "--record", demo, "--data-dir", os.path.join(work, name)],
                            env=display.env, stderr=subprocess.PIPE, text=True)
    return game, demo


def finish(game, seconds):
    started = time.monotonic()
    try:
        _, err = game.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        game.kill()
        _, err = game.communicate()
        check(False, "the game did not end in %d s" % seconds)
    return err, time.monotonic() - started


def check_frames(demo, what):
    """At 60 frames a second a frame takes 16.7 ms, and the board's requests (each answered 0.3 s
    late, so that one made by the frame loop would show) take none of it: 95 frames in 100 under
    20 ms and none near a request's time (a loaded machine's scheduler, or a sanitizer build, may
    delay a frame by a few ms)."""
    times = sorted(frame_times(demo)[10:])
    if not check(len(times) > 100, "%s: %d frames recorded" % (what, len(times))):
        return
    median, p95, p99 = (times[int(q * (len(times) - 1))] for q in (0.5, 0.95, 0.99))
    print("%s: %d frames, median %.2f ms, p95 %.2f ms, p99 %.2f ms, longest %.2f ms" %
          (what, len(times), median, p95, p99, times[-1]), flush=True)
    check(median < 17.5 and p95 < 20.0 and times[-1] < 50.0,
          "%s: frames of median %.1f ms, p95 %.1f ms, longest %.1f ms" % (what, median, p95, times[-1]))


def test_live_board_trouble(work):
    """503, then a board that is down, then one that never comes back: no frame stalls."""
    db = os.path.join(work, "board.sqlite")
    board = board_procs.Board(BUILD, db, args=SERVE_OPTIONS)
    proxy = Proxy(board.port)
    display = Display(work)
    try:
        # The board answers 503 for 3 s after the game's end: sent once it takes runs again.
        proxy.mode = "503"
        game, demo = live_game(work, display, proxy.url, 600, "busy")
        time.sleep(5)
        proxy.mode = "pass"
        err, _ = finish(game, 60)
        check(proxy.refused >= 1 and "cannot be sent yet" in err and "rank 1 on r1-classic" in err, "503: " + err)
        check_frames(demo, "503")

        # The board is down when the game ends and comes back (on another port behind the proxy).
        game, demo = live_game(work, display, proxy.url, 600, "down")
        time.sleep(1)
        board.kill()
        time.sleep(4)
        board = board_procs.Board(BUILD, db, args=SERVE_OPTIONS)
        proxy.upstream = board.port
        err, _ = finish(game, 60)
        check("cannot be sent yet" in err and "verified" in err, "down: " + err)
        check_frames(demo, "down")

        # Down for good: the program waits at most 10 s at exit, and says the run was not sent.
        started = time.monotonic()
        game, demo = live_game(work, display, proxy.url, 300, "gone")
        time.sleep(1)
        board.kill()
        err, _ = finish(game, 60)
        took = time.monotonic() - started
        check("was not sent before the program ended" in err, "gone: " + err)
        played = sum(frame_times(demo)) / 1000
        check(took < played + 10 + 5, "gone: %.1f s of play, %.1f s in all" % (played, took))
        check_frames(demo, "gone")
    finally:
        display.close()
        proxy.close()
        board.stop()


CASES = {"verified": test_verified_and_shown, "live": test_live_board_trouble}

if __name__ == "__main__":
    for name in sys.argv[2:] or list(CASES):
        work = tempfile.mkdtemp(prefix="csg_board_play_")
        try:
            CASES[name](work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit("%d failed" % len(failures))
    print("all passed")
