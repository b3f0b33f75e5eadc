// The page playing for a real board: `citadelskyguard-board serve --site` on loopback with a SQLite
// file serves the page and the API on one origin. A scripted game in an operator's session is sent
// and verified with the score the native --verify gives its demo, "Watch" plays it back to the
// game's trace, a run of another seed is rejected with its reason, a two-player game left before the
// second player's turn is verified with both players, a run the board cannot take at once is tried
// again through its sending allowance (on Playwright's clock, behind a proxy), a watched run of other
// rules is not played, a run left unsent when the page is left (which asks first) is sent once on
// the next visit, by one tab of two, or dropped when its allowance is over, and with the board away
// the page plays and says the game will not be ranked.
// Writes a screenshot of the page with its boards to BUILD_WEB/board-page.png.
// Usage: node board_test.mjs SITE_DIR BUILD_DIR
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

import { Script, findChromium, launchChromium, parseTrace, startServer } from './support.mjs';

const [siteDir, buildDir] = process.argv.slice(2).map((p) => path.resolve(p));
const boardExe = path.join(buildDir, 'citadelskyguard-board');
const nativeExe = path.join(buildDir, 'citadelskyguard');
const shot = path.join(path.dirname(siteDir), 'board-page.png');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'csg-board-web-'));

function assert(condition, message) { if (!condition) throw new Error(message); }
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The site with the tests' input scripts beside it.
const site = path.join(work, 'site');
fs.cpSync(siteDir, site, { recursive: true });
fs.mkdirSync(path.join(site, 'fixtures'));

// A game chosen on the menu line at y (one player at 218, two at 238): shots above the cities, then
// Esc at frame 700 (the game ends there, long before a second player's turn).
const frameMs = 25;
function gameScript(menuY, escAt = 700) {
  const script = new Script();
  script.chooseMenuLine(2, menuY).at(6, 'mouse up left');
  const aims = [[116, 300], [516, 300], [216, 260], [416, 260], [316, 320]];
  for (let f = 70, n = 0; f < Math.min(600, escAt - 10); f += 8, ++n) {
    const button = n % 2 === 0 ? 'left' : 'right';
    script.moveTo(f, ...aims[n % aims.length]).at(f, `mouse down ${button}`).at(f + 1, `mouse up ${button}`);
  }
  return script.at(escAt, 'key down ESCAPE').at(escAt + 1, 'key up ESCAPE').text();
}
fs.writeFileSync(path.join(site, 'fixtures', 'game.txt'), gameScript(218));
fs.writeFileSync(path.join(site, 'fixtures', 'two.txt'), gameScript(238));
fs.writeFileSync(path.join(site, 'fixtures', 'short.txt'), gameScript(218, 140));
const gameSeconds = Math.ceil((705 * frameMs) / 1000);

function startBoard(db) {
  const child = spawn(boardExe, ['serve', '--db', db, '--listen', '127.0.0.1:0', '--site', site, '--workers', '1',
                                 '--verifier', '1=' + path.join(buildDir, 'citadelskyguard-verify')],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('the board did not start')), 30000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)\//.exec(out);
      if (m) { clearTimeout(timer); resolve({ child, url: m[1] }); }
    });
    child.on('exit', () => reject(new Error('the board ended: ' + out)));
  });
}

// A reverse proxy in front of the board, on a port of its own that outlives the board behind it:
// mode "pass" forwards, "503" answers the runs' POSTs with 503 and Retry-After: 120, "drop" drops
// them unanswered (the page's files still pass), and a board stopped behind it leaves the page
// without an answer, as an unreachable board. `posts` lists what
// each run's POST met. No connection is kept: the browser tries a request again by itself when a
// kept one is dropped.
async function startProxy(upstream) {
  const proxy = { upstream, mode: 'pass', posts: [] };
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const isRun = req.method === 'POST' && /\/runs(\?|$)/.test(req.url);
      if (isRun && proxy.mode === 'drop') {
        proxy.posts.push('unreachable');
        res.socket.destroy();
        return;
      }
      if (isRun && proxy.mode === '503') {
        proxy.posts.push('503');
        res.writeHead(503, { 'Content-Type': 'application/json', 'Retry-After': '120', Connection: 'close' });
        res.end(JSON.stringify({ error: 'unavailable', message: 'The board\'s database is not available; try again.' }));
        return;
      }
      const target = new URL(req.url, proxy.upstream);
      const out = http.request(target, { method: req.method, headers: { ...req.headers, host: target.host } }, (answer) => {
        if (isRun) proxy.posts.push(String(answer.statusCode));
        res.writeHead(answer.statusCode, { ...answer.headers, connection: 'close' });
        answer.pipe(res);
      });
      out.on('error', () => { if (isRun) proxy.posts.push('unreachable'); res.socket.destroy(); });
      out.end(Buffer.concat(chunks));
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  proxy.url = `http://127.0.0.1:${server.address().port}`;
  proxy.close = () => new Promise((r) => { server.close(r); server.closeAllConnections(); });
  return proxy;
}

// Polls `look` (a look into a page) from here: a page on a paused clock runs no timers to poll with.
async function until(look, what, ms = 30000) {
  for (const end = Date.now() + ms; ;) {
    const value = await look();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(20);
  }
}

function operatorSession(db, seed, issuedAgo) {
  const r = spawnSync(boardExe, ['session', '--db', db, '--seed', String(seed), '--issued-ago', String(issuedAgo)],
                      { encoding: 'utf8', timeout: 60000 });
  assert(r.status === 0, 'the operator command failed: ' + r.stderr);
  return JSON.parse(r.stdout).session;
}

async function openPage(context, url) {
  const page = await context.newPage();
  const errors = [], dialogs = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('dialog', (d) => { dialogs.push(d.type()); d.accept(); });
  await page.goto(url);
  await page.waitForFunction(() => Module.csg.stats.ready, null, { timeout: 30000 });
  return { page, errors, dialogs };
}

// The start layer's "Click to start", away from the board's buttons.
async function clickToStart(page) {
  const box = await page.locator('#start h1').boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForFunction(() => Module.csg.stats.started, null, { timeout: 10000 });
}

const status = (page, pattern, timeout = 90000) =>
  page.waitForFunction((p) => new RegExp(p).test(document.getElementById('board-status').textContent), pattern.source,
                       { timeout, polling: 50 });

async function readPageFile(page, file) {
  const text = await page.evaluate((f) => {
    const bytes = Module.csg.readFile(f);
    return bytes === null ? null : new TextDecoder().decode(bytes);
  }, file);
  return text;
}

async function main() {
  const browser = await launchChromium(chromium, findChromium());
  const db = path.join(work, 'board.sqlite');
  let board = await startBoard(db);
  const stopBoard = async () => {
    if (!board) return;
    const child = board.child;
    child.kill('SIGTERM');
    await new Promise((r) => (child.exitCode !== null ? r() : child.on('exit', r)));
    board = null;
  };
  const failures = [];
  let passed = 0;
  const only = process.env.CSG_BOARD_TEST_FILTER;
  const test = async (name, fn) => {
    if (only && !name.includes(only)) return;
    const start = Date.now();
    try {
      await fn();
      ++passed;
      console.log(`ok   ${name} (${((Date.now() - start) / 1000).toFixed(1)} s)`);
    } catch (e) { failures.push(name); console.log('FAIL ' + name + ': ' + e.message); }
  };
  try {
    const query = (session, seed, input = 'game.txt', origin = board.url) =>
      `/?board=${encodeURIComponent(origin)}&board-session=${session}&seed=${seed}` +
      `&frame-ms=${frameMs}&frames=900&input=/fixtures/${input}&trace`;

    await test('a scripted game in an operator\'s session is verified, its row marked; Watch plays it to its trace', async () => {
      const session = operatorSession(db, 42, gameSeconds);
      const { page, errors } = await openPage(browser.context, board.url + query(session, 42));
      await clickToStart(page);
      await status(page, /^Verified: rank 1 on r1-classic/);
      const rows = await (await fetch(board.url + '/api/v1/boards/r1-classic')).json();
      assert(rows.rows.length === 1, 'the board has ' + rows.rows.length + ' rows');
      const row = rows.rows[0];
      const demo = await (await fetch(`${board.url}/api/v1/runs/${row.run}/demo`)).text();
      fs.writeFileSync(path.join(work, 'run.dem'), demo);
      const verified = spawnSync(nativeExe, ['--verify', path.join(work, 'run.dem')], { encoding: 'utf8' });
      const report = JSON.parse(verified.stdout);
      assert(report.games.length === 1 && report.games[0].scores[0] === row.score,
        `the board's score ${row.score}, --verify's ${JSON.stringify(report.games)}`);
      await page.waitForFunction(() => Module.csg.stats.exited !== null, null, { timeout: 60000 });
      assert(!(await page.locator('#board-start').isVisible()), 'the start buttons stay under the ended game');
      const trace = await readPageFile(page, '/run/trace.jsonl');
      await page.waitForSelector('#board-classic tr.own a', { timeout: 10000 });
      assert(errors.length === 0, 'errors on the page: ' + errors.join('; '));

      // Watch: the run's demo played in the page, the player's input left out, to the game's trace.
      await Promise.all([page.waitForURL(/[?&]play=/, { timeout: 30000 }), page.click('#board-classic tr.own a')]);
      await page.waitForFunction(() => typeof Module !== 'undefined' && Module.csg.stats.ready, null, { timeout: 30000 });
      assert(/Watching /.test(await page.textContent('#board-status')), 'no name and score shown while watching');
      assert(await page.locator('#board-back').isVisible(), 'no way back to playing');
      await clickToStart(page);
      await page.waitForFunction(() => Module.csg.stats.exited !== null, null, { timeout: 60000 });
      const played = await readPageFile(page, '/run/trace.jsonl');
      const last = report.games[0].last_frame;
      const game = parseTrace(trace).filter((e) => e.f <= last);
      assert(JSON.stringify(parseTrace(played)) === JSON.stringify(game),
        `the playback's trace (${parseTrace(played).length} lines) is not the game's (${game.length})`);
      await page.close();

      // The page with its boards and buttons, for review.
      const fresh = await openPage(browser.context, board.url + '/?board=' + encodeURIComponent(board.url));
      await fresh.page.setViewportSize({ width: 1280, height: 720 });
      await fresh.page.waitForSelector('#board-classic tr.own', { timeout: 10000 });
      await fresh.page.screenshot({ path: shot });
      await fresh.page.close();
    });

    await test('a run of another seed than its session\'s is rejected with its reason', async () => {
      const session = operatorSession(db, 43, gameSeconds);
      const { page } = await openPage(browser.context, board.url + query(session, 42));
      await clickToStart(page);
      await status(page, /^Rejected: The demo was played with another seed than its session's/);
      await page.close();
    });

    await test('a two-player game left with Esc before the second player\'s turn is verified with both players', async () => {
      const session = operatorSession(db, 44, gameSeconds);
      const { page, errors } = await openPage(browser.context, board.url + query(session, 44, 'two.txt'));
      await clickToStart(page);
      await status(page, /^Verified: rank \d+ on r1-classic \(.*\); player 2: /);
      const run = await page.evaluate(() => Module.csgBoard.state.runs[0]);
      assert(run.state === 'verified' && run.players.length === 2 && run.players[1].score === 0,
        `the run: ${JSON.stringify(run)}`);
      assert(errors.length === 0, 'errors on the page: ' + errors.join('; '));
      await page.close();
    });

    // On Playwright's clock, paused once the page is loaded: the page's time runs only as the test
    // moves it on, to each of the page's tries in turn, so the minutes of the sending allowance pass
    // in seconds and every try comes exactly when the page's own rule says.
    const retries = (first, last) => Array.from({ length: (last - first) / 30 + 1 }, (_, i) => first + 30 * i);
    const cases = [
      { what: 'unreachable, then answering 503 with Retry-After, then taking it: sent and verified',
        board: (n) => (n <= 8 ? 'stopped' : n <= 10 ? '503' : 'pass'),
        tries: [0, 1, 3, 7, 15, 31, 61, 91, 121, 241, 361],
        posts: [...Array(8).fill('unreachable'), '503', '503', '202'],
        said: { 9: /^The board cannot take this game's run yet \(503: The board's database is not available; try again\.\); trying again in 120 s, until \S+( [AP]M)? \(9 tries so far\)/,
                3: /^The board cannot be reached \(Failed to fetch\); trying again in 4 s, until \S+( [AP]M)? \(3 tries so far\)/ },
        outcome: 'sent', end: /^Verified: rank \d+ on r1-classic/ },
      { what: 'unreachable for good: given up at the end of the allowance',
        board: () => 'stopped',
        tries: [0, 1, 3, 7, 15, 31, ...retries(61, 511)],
        posts: Array(22).fill('unreachable'),
        said: {}, outcome: 'given up', end: /^The board cannot be reached \(Failed to fetch\): this game's run was not sent by \S+( [AP]M)?, so it is not ranked\.$/ },
    ];
    for (const c of cases) {
      await test('a run the board cannot take at once is tried again within its sending allowance: ' + c.what, async () => {
        const clocked = await launchChromium(chromium, findChromium());
        const proxy = await startProxy(board.url);
        try {
          const setBoard = async (n) => {
            const want = c.board(n);
            if (want === 'stopped') return stopBoard();
            if (!board) { board = await startBoard(db); proxy.upstream = board.url; }
            proxy.mode = want;
          };
          await clocked.context.clock.install();
          const session = operatorSession(db, 42, gameSeconds);
          const { page, errors } = await openPage(clocked.context, proxy.url + query(session, 42, 'game.txt', proxy.url));
          // Paused a moment ahead (never behind the clock, however slow the machine).
          await clocked.context.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
          const box = await page.locator('#start h1').boundingBox();
          await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
          // The game's script fetched (through the board) before the board goes.
          await until(() => page.evaluate(() => Module.csg.stats.started), 'the start');
          await setBoard(1);
          // The sending once its try after `n` tries has been answered.
          const tried = (n) => page.evaluate((after) => {
            const s = Module.csgBoard.state.sending[0];
            return s && !s.requesting && s.tries.length > after
              ? { tries: s.tries, next: s.next, outcome: s.outcome, now: performance.now() - s.endedAt } : null;
          }, n);
          let s = null;
          for (let i = 0; i < 3000 && !(s = await tried(0)); ++i) await clocked.context.clock.runFor(10);
          assert(s, 'the game\'s run was not sent');
          const said = [];
          while (s.outcome === null && s.tries.length < 40) {
            const n = s.tries.length;
            said[n] = await page.textContent('#board-status');
            await setBoard(n + 1);
            await clocked.context.clock.runFor(s.next - s.now);
            s = await until(() => tried(n), 'try ' + (n + 1));
          }
          const seconds = s.tries.map((t) => Math.round(t / 1000));
          assert(JSON.stringify(seconds) === JSON.stringify(c.tries) && s.outcome === c.outcome,
            `tries at ${seconds.join(', ')} s, then ${s.outcome}`);
          assert(JSON.stringify(proxy.posts) === JSON.stringify(c.posts), `the board met ${proxy.posts.join(', ')}`);
          for (const [n, pattern] of Object.entries(c.said))
            assert(pattern.test(said[n]), `after try ${n} the page said ${JSON.stringify(said[n])}`);
          // The verdict: the page's clock at about the pace of the board's, which verifies on its own.
          let text = '';
          for (let i = 0; i < 600 && !c.end.test(text = await page.textContent('#board-status')); ++i) {
            await clocked.context.clock.runFor(100);
            await sleep(100);
          }
          assert(c.end.test(text), `the page ends with ${JSON.stringify(text)}`);
          assert(errors.length === 0, 'errors on the page: ' + errors.join('; '));
        } finally {
          await clocked.close();
          await proxy.close();
          if (!board) board = await startBoard(db);
        }
      });
    }

    // A run left unsent: kept in the browser's storage, the page's leaving asking first; sent on the
    // next visit, once, by one of two tabs, or dropped when its allowance is over.
    const keptRuns = (page) => page.evaluate(() => new Promise((resolve, reject) => {
      const open = indexedDB.open('citadelskyguard-board', 1);
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const get = open.result.transaction('pending').objectStore('pending').getAll();
        get.onsuccess = () => { resolve(get.result.length); open.result.close(); };
      };
    }));
    await test('a run left unsent when the page is left (which asks first) is sent once on the next visit, by one tab of two', async () => {
      const other = await launchChromium(chromium, findChromium());
      const proxy = await startProxy(board.url);
      try {
        const session = operatorSession(db, 45, gameSeconds);
        const url = proxy.url + query(session, 45, 'short.txt', proxy.url);
        const first = await openPage(other.context, url);
        proxy.mode = 'drop';
        await clickToStart(first.page);
        await until(() => first.page.evaluate(() => Module.csgBoard.state.sending[0]?.tries.length >= 1), 'the first try');
        assert(await keptRuns(first.page) === 1, 'the run is not kept');
        // Left while pending: the browser asks, and the run is sent again by the page loaded anew,
        // beside a second tab, once the board is back.
        await first.page.reload();
        assert(JSON.stringify(first.dialogs) === '["beforeunload"]', 'leaving asked ' + JSON.stringify(first.dialogs));
        await first.page.waitForFunction(() => Module.csgBoard.state.sending.length === 1, null, { timeout: 10000 });
        const second = await openPage(other.context, url);
        const before = proxy.posts.length;
        proxy.mode = 'pass';
        await status(first.page, /^Verified: rank \d+ on r1-classic/, 30000);
        assert(JSON.stringify(proxy.posts.slice(before).filter((p) => p !== 'unreachable')) === '["202"]',
          `the board met ${proxy.posts.join(', ')}`);
        assert(await second.page.evaluate(() => Module.csgBoard.state.sending.length) === 0, 'the second tab sent it too');
        assert(await keptRuns(second.page) === 0, 'the run is still kept');
        // Nothing pending: leaving does not ask, though the player has used the page.
        await first.page.click('#boards h2');
        await first.page.reload();
        assert(first.dialogs.length === 1, 'leaving asked with nothing pending');
        assert(first.errors.length === 0 && second.errors.length === 0, 'errors on the page: ' + first.errors.concat(second.errors).join('; '));
      } finally {
        await other.close();
        await proxy.close();
      }
    });

    await test('a run kept past its sending allowance is dropped on the next visit, with one line saying so', async () => {
      const clocked = await launchChromium(chromium, findChromium());
      const proxy = await startProxy(board.url);
      try {
        await clocked.context.clock.install();
        proxy.mode = '503';
        const session = operatorSession(db, 46, gameSeconds);
        const url = proxy.url + query(session, 46, 'short.txt', proxy.url);
        const { page } = await openPage(clocked.context, url);
        await clickToStart(page);
        await until(() => page.evaluate(() => Module.csgBoard.state.sending[0]?.tries.length >= 1 &&
                                              !Module.csgBoard.state.sending[0].requesting), 'the first try');
        await page.close();
        await clocked.context.clock.setSystemTime(Date.now() + 10 * 60000);
        const later = await openPage(clocked.context, url);
        await status(later.page, /^The run of the game that ended at \S+( [AP]M)? was not sent within 9 minutes of its end, so it is not ranked\.$/, 10000);
        assert(await keptRuns(later.page) === 0, 'the run is still kept');
        assert(JSON.stringify(proxy.posts) === '["503"]', `the board met ${proxy.posts.join(', ')}`);
      } finally {
        await clocked.close();
        await proxy.close();
      }
    });

    await test('Watch on a run of other rules opens its version\'s page where the site names one, else says this page cannot show it', async () => {
      // A real demo, its header made another rules version's.
      const dir = fs.mkdtempSync(path.join(work, 'rules-'));
      fs.copyFileSync(path.join(site, 'fixtures', 'game.txt'), path.join(dir, 'game.txt'));
      const made = spawnSync(nativeExe, ['--headless', '--frame-ms', String(frameMs), '--seed', '42', '--frames', '300',
                                         '--input', 'game.txt', '--record', 'run.dem'], { cwd: dir, encoding: 'utf8' });
      assert(made.status === 0, 'the native run failed: ' + made.stderr);
      const demo = fs.readFileSync(path.join(dir, 'run.dem'), 'utf8');
      assert(/^rules 1$/m.test(demo), 'the demo names no rules');
      fs.writeFileSync(path.join(site, 'fixtures', 'rules-2.dem'), demo.replace(/^rules 1$/m, 'rules 2'));
      fs.mkdirSync(path.join(site, 'rules-2'), { recursive: true });
      fs.writeFileSync(path.join(site, 'rules-2', 'index.html'), '<!DOCTYPE html><title>rules 2</title>\n');
      const index = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
      const watch = `/?board=${encodeURIComponent(board.url)}&play=${encodeURIComponent('/fixtures/rules-2.dem')}&watching=ABC+1234`;
      try {
        // No page for it: said on the page, and a click plays nothing.
        const { page, errors } = await openPage(browser.context, board.url + watch);
        const refusal = /^This run was played by the rules of version 2; this page plays version 1 and cannot show it\.$/;
        await status(page, refusal, 10000);
        assert(refusal.test(await page.textContent('#start-text')), 'the start layer does not say it');
        await page.mouse.click(400, 300);
        await sleep(500);
        const ran = await page.evaluate(() => ({ started: Module.csg.stats.started, frames: Module.csg.stats.frames }));
        assert(!ran.started && ran.frames === 0, `the run was played: ${JSON.stringify(ran)}`);
        assert(errors.length === 0, 'errors on the page: ' + errors.join('; '));
        await page.close();
        // The site names the page of rules 2: opened with the same query.
        assert(index.includes('pages: {}'), 'index.html has no pages setting');
        fs.writeFileSync(path.join(site, 'index.html'), index.replace('pages: {}', "pages: { 2: '/rules-2/' }"));
        const opened = await browser.context.newPage();
        await opened.goto(board.url + watch);
        await opened.waitForURL((u) => u.pathname === '/rules-2/', { timeout: 10000 });
        const url = new URL(opened.url());
        assert(url.search === new URL(board.url + watch).search, `opened ${opened.url()}`);
        await opened.close();
      } finally {
        fs.writeFileSync(path.join(site, 'index.html'), index);
      }
    });

    await test('with the board away the page plays and says the game will not be ranked', async () => {
      const url = board.url;
      board.child.kill('SIGTERM');
      await new Promise((r) => board.child.on('exit', r));
      board = null;
      const server = await startServer({ '/': site });
      try {
        const { page } = await openPage(browser.context, `${server.url}/?board=${encodeURIComponent(url)}`);
        await page.click('#board-plain-start');
        await status(page, /will not be ranked/, 20000);
        await page.waitForFunction(() => Module.csg.stats.frames > 30, null, { timeout: 20000 });
        await page.close();
      } finally {
        await server.close();
      }
    });
  } finally {
    if (board) board.child.kill('SIGTERM');
    await browser.close();
  }
  if (failures.length === 0) fs.rmSync(work, { recursive: true, force: true }); else console.log('files kept in ' + work);
  console.log(`${passed} passed, ${failures.length} failed`);
  process.exitCode = failures.length === 0 ? 0 : 1;
}

main().catch((e) => { console.log('FAIL ' + e.message); process.exitCode = 1; });
