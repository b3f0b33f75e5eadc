// The page playing for a real board: `citadelskyguard-board serve --site` on loopback with a SQLite
// file serves the page and the API on one origin. A scripted game in an operator's session is sent
// and verified with the score the native --verify gives its demo, "Watch" plays it back to the
// game's trace, a run of another seed is rejected with its reason, and with the board away the page
// plays and says the game will not be ranked. Writes a screenshot of the page with its boards to
// BUILD_WEB/board-page.png. Usage: node board_test.mjs SITE_DIR BUILD_DIR
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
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

// The site with the tests' input scripts beside it.
const site = path.join(work, 'site');
fs.cpSync(siteDir, site, { recursive: true });
fs.mkdirSync(path.join(site, 'fixtures'));

// A one-player game: shots above the cities, then Esc at frame 700 (the game ends there).
const frameMs = 25;
const script = new Script();
script.chooseMenuLine(2, 218).at(6, 'mouse up left');
const aims = [[116, 300], [516, 300], [216, 260], [416, 260], [316, 320]];
for (let f = 70, n = 0; f < 600; f += 8, ++n) {
  const button = n % 2 === 0 ? 'left' : 'right';
  script.moveTo(f, ...aims[n % aims.length]).at(f, `mouse down ${button}`).at(f + 1, `mouse up ${button}`);
}
script.at(700, 'key down ESCAPE').at(701, 'key up ESCAPE');
fs.writeFileSync(path.join(site, 'fixtures', 'game.txt'), script.text());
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

function operatorSession(db, seed, issuedAgo) {
  const r = spawnSync(boardExe, ['session', '--db', db, '--seed', String(seed), '--issued-ago', String(issuedAgo)],
                      { encoding: 'utf8', timeout: 60000 });
  assert(r.status === 0, 'the operator command failed: ' + r.stderr);
  return JSON.parse(r.stdout).session;
}

async function openPage(context, url) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('dialog', (d) => d.accept());
  await page.goto(url);
  await page.waitForFunction(() => Module.csg.stats.ready, null, { timeout: 30000 });
  return { page, errors };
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
  const failures = [];
  const test = async (name, fn) => {
    try { await fn(); console.log('ok   ' + name); } catch (e) { failures.push(name); console.log('FAIL ' + name + ': ' + e.message); }
  };
  try {
    const query = (session, seed) => `/?board=${encodeURIComponent(board.url)}&board-session=${session}&seed=${seed}` +
      `&frame-ms=${frameMs}&frames=900&input=/fixtures/game.txt&trace`;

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
  console.log(`${3 - failures.length} passed, ${failures.length} failed`);
  process.exitCode = failures.length === 0 ? 0 : 1;
}

main().catch((e) => { console.log('FAIL ' + e.message); process.exitCode = 1; });
