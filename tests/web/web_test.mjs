// The browser version in headless Chromium, beside the native program: the page and its first
// click, the picture, sound and frame rate, a scripted game's trace, real clicks and keys, and the
// high scores kept across a reload. Usage: node web_test.mjs SITE_DIR NATIVE_EXE
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

import { Script, differingPixels, findChromium, launchChromium, litPixels, parseTrace, readPng, runNative,
         startServer } from './support.mjs';

const [site, nativeExe] = process.argv.slice(2).map((p) => path.resolve(p));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'csg-web-test-'));
const measures = [];

const kOnePlayerY = 218;
const kMenuStart = 2;
const kGameStart = kMenuStart + 3;

function assert(condition, message) { if (!condition) throw new Error(message); }
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A page of the site with that query, loaded and ready for its first click; errors collected.
async function openPage(context, server, query = '') {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto(`${server.url}/${query}`);
  await page.bringToFront();
  await page.waitForFunction(() => Module.csg.stats.ready, null, { timeout: 30000 });
  return { page, errors };
}

async function firstClick(page) {
  const box = await page.locator('#start').boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForFunction(() => Module.csg.stats.started, null, { timeout: 10000 });
}

const stats = (page) => page.evaluate(() => Module.csg.stats);
const waitFor = (page, fn, arg, timeout = 30000) => page.waitForFunction(fn, arg, { timeout, polling: 20 });
const waitExit = (page, timeout = 60000) => waitFor(page, () => Module.csg.stats.exited !== null, null, timeout);

async function readPageFile(page, file) {
  const b64 = await page.evaluate((f) => {
    const bytes = Module.csg.readFile(f);
    if (bytes === null) return null;
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }, file);
  return b64 === null ? null : Buffer.from(b64, 'base64');
}

async function readCanvas(page) {
  const r = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return { width: c.width, height: c.height, b64: btoa(s) };
  });
  return { width: r.width, height: r.height, rgba: new Uint8Array(Buffer.from(r.b64, 'base64')) };
}

// The trace of a live run so far.
async function liveTrace(page) {
  const bytes = await readPageFile(page, '/run/trace.jsonl');
  return bytes === null ? [] : parseTrace(bytes.toString('utf8'));
}

function lastState(trace) {
  const states = trace.filter((e) => e.ev === 'state');
  return states.length ? states[states.length - 1] : null;
}

function folder(name) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

// From the first click to play with real input: a click on the logo (the menu), the cross-hair
// into the corner and onto "1 PLAYER", a quick click (press and release in one animation frame),
// then the banner's 3 s.
async function startOnePlayerGame(page) {
  await waitFor(page, () => document.pointerLockElement !== null, null, 5000);
  await waitFor(page, () => Module.csg.stats.frames > 10);
  await sleep(200);
  let state = lastState(await liveTrace(page));
  assert(state && state.state === 1 && state.screen === 2, `the first click reached the game: ${JSON.stringify(state)}`);
  await page.mouse.click(400, 300);
  await sleep(300);
  state = lastState(await liveTrace(page));
  assert(state && state.state === 1 && state.screen === 1, `no main menu after a click: ${JSON.stringify(state)}`);
  await page.mouse.move(799, 599);
  await page.mouse.move(0, 0, { steps: 4 });
  await page.mouse.move(320, kOnePlayerY, { steps: 4 });
  await sleep(100);
  await page.mouse.click(320, kOnePlayerY);
  await sleep(300);
  state = lastState(await liveTrace(page));
  assert(state && state.state === 4, `a quick click did not start the game: ${JSON.stringify(state)}`);
  const playing = async () => { const s = lastState(await liveTrace(page)); return s && s.state === 2; };
  for (let i = 0; i < 50 && !(await playing()); ++i) await sleep(100);
  assert(await playing(), 'play did not begin');
}

const onLogo = async (page) => { const s = lastState(await liveTrace(page)); return s && s.state === 1 && s.screen === 2; };

async function canvasChanges(page, ms) {
  const before = await readCanvas(page);
  await sleep(ms);
  return differingPixels(before, await readCanvas(page)) > 0;
}

// ---- The tests ------------------------------------------------------------------------------------
// The page hidden or shown, as a browser tells it.
const setHidden = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

// Plays the demo in the page (fetched from the fixtures) and checks its trace against `native`.
async function playsInPageTo(context, server, fixtures, demo, native) {
  fs.copyFileSync(demo, path.join(fixtures, path.basename(demo)));
  const { page, errors } = await openPage(context, server, `?play=/fixtures/${path.basename(demo)}&trace`);
  await firstClick(page);
  await waitExit(page, 90000);
  const trace = await readPageFile(page, '/run/trace.jsonl');
  assert(trace !== null && trace.equals(native),
    `the page's trace (${trace ? trace.length : 0} bytes) differs from the native playback's (${native.length} bytes)`);
  assert(errors.length === 0, `errors on the page: ${errors.join('; ')}`);
  await page.close();
}

const tests = [];
const test = (name, fn) => tests.push({ name, fn });

// Frames a second over the last `ms` milliseconds of the page's presents.
function frameRate(frameTimes, ms) {
  const end = frameTimes[frameTimes.length - 1];
  const recent = frameTimes.filter((t) => t > end - ms);
  return (recent.length - 1) / ((end - recent[0]) / 1000);
}

// Figures, not checks (the machine is shared): printed as measure lines.
test('the page loads without errors; the first click starts the logo screen, and sound plays',
  async ({ context, server }) => {
    const { page, errors } = await openPage(context, server);
    const text = await page.locator('#start-text').textContent();
    assert(/click to start/i.test(text), `the page does not say how to start: "${text}"`);
    await sleep(300);
    assert((await stats(page)).frames === 0, 'the game ran before the first click');
    await firstClick(page);
    await waitFor(page, () => Module.csg.stats.frames > 0);
    await sleep(2500);
    await page.evaluate(() => Module.csg.audioStats());
    await sleep(100);
    const s = await stats(page);
    measures.push(`first click to first logo frame: ${(s.firstFrameAt - s.clickAt).toFixed(1)} ms`);
    measures.push(`logo screen: ${frameRate(s.frameTimes, 2000).toFixed(1)} frames a second`);
    const canvas = await readCanvas(page);
    assert(litPixels(canvas) > 1000, 'the canvas shows nothing');
    assert(s.audio.mode === 'worklet' || s.audio.mode === 'script', `no sound output (${s.audio.mode})`);
    assert(s.audio.played > 22050, `the sound output played only ${s.audio.played} samples`);
    measures.push(`sound (${s.audio.mode}): ${s.audio.played} samples played, ${s.audio.underruns} gaps`);
    assert(errors.length === 0, `errors on the page: ${errors.join('; ')}`);
    await page.close();
  });

test('a scripted logo frame on the canvas is the native program\'s picture of it', async ({ context, server }) => {
  const dir = folder('logo');
  runNative(nativeExe, dir, ['--frame-ms', '50', '--seed', '7', '--frames', '60', '--shot', '60:native.png']);
  const native = readPng(fs.readFileSync(path.join(dir, 'native.png')));
  const { page, errors } = await openPage(context, server, '?frame-ms=50&seed=7&frames=60&shot=60');
  await firstClick(page);
  await waitExit(page);
  const canvas = await readCanvas(page);
  assert(litPixels(native) > 1000, 'the native picture is empty');
  const differing = differingPixels(canvas, native);
  assert(differing === 0, `${differing} pixels of the canvas differ from the native picture`);
  const shot = await readPageFile(page, '/run/shot-60.png');
  assert(shot !== null && differingPixels(readPng(shot), native) === 0, 'the page\'s own shot differs');
  assert(errors.length === 0, `errors on the page: ${errors.join('; ')}`);
  await page.close();
});

test('a scripted game gives the native program\'s trace, byte for byte', async ({ context, server, fixtures }) => {
  const script = new Script();
  script.chooseMenuLine(kMenuStart, kOnePlayerY).at(kGameStart + 1, 'mouse up left');
  const aims = [[116, 300], [516, 300], [216, 260], [416, 260], [316, 320]];
  let n = 0;
  for (let f = kGameStart + 62; f < kGameStart + 62 + 8 * 30; f += 8, ++n) {
    const button = n % 2 === 0 ? 'left' : 'right';
    script.moveTo(f, ...aims[n % aims.length]);
    script.at(f, `mouse down ${button}`).at(f + 1, `mouse up ${button}`);
  }
  script.at(kGameStart + 700, 'key down ESCAPE').at(kGameStart + 701, 'key up ESCAPE');
  fs.writeFileSync(path.join(fixtures, 'game.txt'), script.text());
  const dir = folder('trace');
  fs.copyFileSync(path.join(fixtures, 'game.txt'), path.join(dir, 'game.txt'));
  const frames = kGameStart + 900;
  runNative(nativeExe, dir, ['--frame-ms', '50', '--seed', '11', '--frames', String(frames), '--input', 'game.txt',
                             '--trace', 'trace.jsonl']);
  const native = fs.readFileSync(path.join(dir, 'trace.jsonl'));
  const { page, errors } = await openPage(context, server,
    `?frame-ms=50&seed=11&frames=${frames}&input=/fixtures/game.txt&trace`);
  await firstClick(page);
  await waitExit(page);
  const trace = await readPageFile(page, '/run/trace.jsonl');
  const events = parseTrace(native.toString('utf8'));
  assert(events.filter((e) => e.ev === 'sound' && e.name === 'Launch').length > 5, 'the native game fired too little');
  assert(trace !== null && trace.equals(native),
    `the page's trace (${trace ? trace.length : 0} bytes) differs from the native one (${native.length} bytes)`);
  assert(errors.length === 0, `errors on the page: ${errors.join('; ')}`);
  await page.close();
});

test('demos recorded by the native program, scripted and live, play in the page to the native playback\'s trace', async ({ context, server, fixtures }) => {
  // A scripted game on a virtual clock.
  const dir = folder('demo');
  const script = new Script();
  script.chooseMenuLine(kMenuStart, kOnePlayerY).at(kGameStart + 1, 'mouse up left');
  for (let f = kGameStart + 70; f < kGameStart + 250; f += 20) {
    script.moveTo(f, 100 + (f * 7) % 440, 200 + (f * 3) % 120).at(f, `mouse down ${f % 40 ? 'left' : 'right'}`);
    script.at(f + 1, `mouse up ${f % 40 ? 'left' : 'right'}`);
  }
  fs.writeFileSync(path.join(dir, 'game.txt'), script.text());
  runNative(nativeExe, dir, ['--frame-ms', '20', '--seed', '4', '--frames', '300', '--input', 'game.txt',
                             '--record', 'game.dem']);
  // A game recorded live in a window (its frame times the machine's own): the stored one-player
  // demo's first 1500 frames, well into its first level.
  const stored = fs.readFileSync(new URL('../demos/one_player.dem', import.meta.url), 'utf8');
  const cut = stored.indexOf('\n', stored.search(/^1500 time /m)) + 1;
  fs.writeFileSync(path.join(dir, 'live.dem'), stored.slice(0, cut));
  let gameNative = null;
  for (const demo of ['game.dem', 'live.dem']) {
    runNative(nativeExe, dir, ['--play', demo, '--trace', 'native.jsonl']);
    const native = fs.readFileSync(path.join(dir, 'native.jsonl'));
    assert(parseTrace(native.toString('utf8')).some((e) => e.ev === 'sound' && e.name === 'Launch'), `${demo} fires nothing`);
    if (demo === 'game.dem') gameNative = native;
    await playsInPageTo(context, server, fixtures, path.join(dir, demo), native);
  }

  // Headless, the page plays it as fast as it goes, to the same trace; --timedemo reports the frames'
  // own cost (side by side with the native program's, as measures).
  const headless = await openPage(context, server, '?play=/fixtures/game.dem&trace&headless');
  const began = Date.now();
  await firstClick(headless.page);
  await waitExit(headless.page);
  const playMs = Date.now() - began;
  const fast = await readPageFile(headless.page, '/run/trace.jsonl');
  assert(fast !== null && fast.equals(gameNative), 'the headless playback\'s trace differs from the native one');
  await headless.page.close();
  const timed = await openPage(context, server, '?timedemo=/fixtures/game.dem&headless');
  const lines = [];
  timed.page.on('console', (m) => lines.push(m.text()));
  await firstClick(timed.page);
  await waitExit(timed.page);
  await timed.page.close();
  const nativeLine = runNative(nativeExe, dir, ['--timedemo', 'game.dem']);
  const pageLine = lines.find((l) => /frames/.test(l)) || '(none)';
  measures.push(`headless playback of 300 frames in the page: ${playMs} ms (first click to exit)`);
  measures.push(`timedemo in the page: ${pageLine.trim()}`);
  measures.push(`timedemo native: ${(nativeLine.stdout + nativeLine.stderr).trim()}`);
});

test('a challenge recorded live in the page plays natively to the page\'s trace and verifies to its digest', async ({ context, server }) => {
  // Real mouse and keys on the live clock; the run closes itself after its last frame.
  const frames = 1400;
  const { page, errors } = await openPage(context, server, `?record&trace&frames=${frames}&challenge=web-1`);
  await firstClick(page);
  await startOnePlayerGame(page);
  for (const [x, y] of [[200, 300], [450, 280], [300, 250], [520, 320]]) {
    await page.mouse.move(x, y, { steps: 3 });
    await page.mouse.click(x, y, { button: x < 320 ? 'left' : 'right' });
    await sleep(150);
  }
  await page.keyboard.press('z');
  await page.keyboard.press('p');
  await sleep(300);
  await page.keyboard.press('p');
  await page.keyboard.press('x');
  // Hidden and shown again: the time the frame loop drops at the activation is a gap line.
  for (const hidden of [true, false]) {
    await setHidden(page, hidden);
    await sleep(400);
  }
  await waitExit(page, 90000);
  const dir = folder('live');
  const demo = await readPageFile(page, '/run/record.dem');
  const trace = await readPageFile(page, '/run/trace.jsonl');
  assert(demo !== null && trace !== null, 'no demo or trace in the page');
  fs.writeFileSync(path.join(dir, 'record.dem'), demo);
  const text = demo.toString('utf8');
  assert(/^rules 1$/m.test(text) && /^challenge web-1$/m.test(text), 'the demo lacks its rules or challenge');
  assert(/^[0-9]+ gap [0-9.]+$/m.test(text), 'no gap line in the demo');
  assert(parseTrace(trace.toString('utf8')).some((e) => e.ev === 'launch'), 'no launch of the challenge traced');
  runNative(nativeExe, dir, ['--play', 'record.dem', '--trace', 'native.jsonl']);
  const native = fs.readFileSync(path.join(dir, 'native.jsonl'));
  assert(native.equals(trace), `the native playback's trace (${native.length} bytes) differs from the page's (${trace.length} bytes)`);
  const verifier = path.join(path.dirname(nativeExe), 'citadelskyguard-verify');
  const r = spawnSync(verifier, ['record.dem'], { cwd: dir, encoding: 'utf8', timeout: 60000 });
  assert(r.status === 0, `citadelskyguard-verify exited with ${r.status}: ${r.stderr}`);
  const report = JSON.parse(r.stdout);
  const digest = crypto.createHash('sha256').update(trace).digest('hex');
  assert(report.trace_sha256 === digest, `the verifier's digest ${report.trace_sha256} is not the page trace's ${digest}`);
  assert(report.mode === 'challenge' && report.challenge === 'web-1' && report.frames === frames,
    `the report: ${r.stdout}`);
  assert(errors.length === 0, `errors on the page: ${errors.join('; ')}`);
  await page.close();
});

test('a bad page query says the program\'s message on the page, a fetched file named by its URL, and frees the pointer',
  async ({ context, server, fixtures }) => {
    fs.writeFileSync(path.join(fixtures, 'bad.txt'), '1 mouse frob\n');
    const dir = folder('bad');
    fs.copyFileSync(path.join(fixtures, 'bad.txt'), path.join(dir, 'bad.txt'));
    const cases = [
      { query: '?seed=abc', args: ['--seed', 'abc'] },
      { query: '?frames=-1', args: ['--frames', '-1'] },
      { query: '?input=/fixtures/bad.txt', args: ['--input', 'bad.txt'], file: ['bad.txt', '/fixtures/bad.txt'] },
    ];
    for (const c of cases) {
      const native = spawnSync(nativeExe, ['--headless', ...c.args], { cwd: dir, encoding: 'utf8' });
      assert(native.status === 2 && native.stderr.startsWith('citadelskyguard: '), `native ${c.args}: ${native.stderr}`);
      let said = native.stderr.trim();
      if (c.file) said = said.split(c.file[0]).join(c.file[1]);
      const { page } = await openPage(context, server, c.query);
      await firstClick(page);
      await waitExit(page, 10000);
      const shown = await page.evaluate(() => ({
        text: document.getElementById('start-text').textContent, hidden: document.getElementById('start').hidden,
        code: Module.csg.stats.exited, locked: document.pointerLockElement !== null,
      }));
      assert(shown.code === 2 && !shown.hidden, `${c.query}: exit ${shown.code}, the message layer hidden ${shown.hidden}`);
      assert(shown.text.startsWith(said + '\n'), `${c.query}: the page says ${JSON.stringify(shown.text)}, not ${JSON.stringify(said)}`);
      await sleep(200);
      assert(!(await page.evaluate(() => document.pointerLockElement !== null)), `${c.query}: the pointer stays locked`);
      await page.close();
    }
  });

test('touch alone plays: a tap starts, taps choose the menu and fire from the finger\'s half, two fingers fire ' +
     'both bases; the title fits narrow screens and the page neither scrolls nor zooms', async ({ server, launch }) => {
  const phone = await launch({ hasTouch: true, isMobile: true, viewport: { width: 390, height: 844 } });
  try {
    const { page, errors } = await openPage(phone.context, server, '?trace&seed=3');
    for (const width of [320, 390]) {
      await page.setViewportSize({ width, height: 844 });
      const title = await page.locator('#start h1').boundingBox();
      assert(title.x >= 0 && title.x + title.width <= width, `the title runs off a ${width}-pixel screen: ${JSON.stringify(title)}`);
    }
    const start = await page.locator('#start').boundingBox();
    await page.touchscreen.tap(start.x + start.width / 2, start.y + start.height / 2);
    await waitFor(page, () => Module.csg.stats.started && Module.csg.stats.frames > 10, null, 10000);
    assert((await stats(page)).touch, 'the tap did not start the page in touch mode');
    await sleep(200);
    assert(await onLogo(page), 'the first tap reached the game');
    const box = await page.locator('#canvas').boundingBox();
    const at = (x, y) => [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480];
    const tap = (x, y) => page.touchscreen.tap(...at(x, y));
    await tap(320, 100);
    await sleep(300);
    let state = lastState(await liveTrace(page));
    assert(state && state.state === 1 && state.screen === 1, `a tap on the logo did not bring the menu: ${JSON.stringify(state)}`);
    await tap(320, 218);
    await sleep(300);
    state = lastState(await liveTrace(page));
    assert(state && state.state === 4, `a tap on 1 PLAYER did not start a game: ${JSON.stringify(state)}`);
    const playing = async () => { const s = lastState(await liveTrace(page)); return s && s.state === 2; };
    for (let i = 0; i < 50 && !(await playing()); ++i) await sleep(100);
    assert(await playing(), 'play did not begin');
    const fires = async () => (await liveTrace(page)).filter((e) => e.ev === 'fire');
    const near = (e, base, x, y) => e.base === base && Math.abs(e.x - x) <= 2 && Math.abs(e.y - y) <= 2;
    await tap(150, 200);
    await sleep(300);
    let shots = await fires();
    assert(shots.length === 1 && near(shots[0], 'left', 150, 200), `a tap on the left half: ${JSON.stringify(shots)}`);
    await tap(500, 150);
    await sleep(300);
    shots = await fires();
    assert(shots.length === 2 && near(shots[1], 'right', 500, 150), `a tap on the right half: ${JSON.stringify(shots)}`);
    // Two fingers at once, through the DevTools protocol: one shot from each base, each at its finger
    // (once the bases' last shots have burst: a base has one shot in flight).
    await sleep(1500);
    const cdp = await phone.context.newCDPSession(page);
    const points = [at(100, 120), at(540, 120)].map(([x, y], id) => ({ x, y, id }));
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points });
    await sleep(100);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await sleep(300);
    shots = await fires();
    assert(shots.length === 4 && near(shots[2], 'left', 100, 120) && near(shots[3], 'right', 540, 120),
           `two fingers: ${JSON.stringify(shots.slice(2))}`);
    // A drag over the canvas moves the aim, not the page.
    await sleep(1500);
    const [fromX, fromY] = at(300, 300), [toX, toY] = at(300, 50);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: fromX, y: fromY, id: 7 }] });
    for (let i = 1; i <= 5; ++i) {
      await cdp.send('Input.dispatchTouchEvent',
                     { type: 'touchMove', touchPoints: [{ x: fromX, y: fromY + (toY - fromY) * i / 5, id: 7 }] });
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await sleep(200);
    const view = await page.evaluate(() => ({ x: scrollX, y: scrollY, scale: visualViewport.scale }));
    assert(view.x === 0 && view.y === 0 && view.scale === 1, `the page moved under a finger: ${JSON.stringify(view)}`);
    assert((await fires()).length === 5, 'the drag did not fire once');
    assert(errors.length === 0, `page errors: ${errors.join('; ')}`);
  } finally {
    await phone.close();
  }
});

// A whole game by touch, to its name entry, on Playwright's clock: once the game has begun the page's
// time runs only as the test moves it on, so the minute the game takes passes in a second or two
// and every touch lands in a known frame. The low stored table makes the game's score a high score.
test('touch alone plays a whole game: taps fire and score, the game ends, and the name is entered by dragging ' +
     'the strip, tapping letters and erasing with a second finger', async ({ server, launch }) => {
  const phone = await launch({ hasTouch: true, isMobile: true, viewport: { width: 390, height: 844 } });
  try {
    await storeTable(phone.context, server, lowTable());
    await phone.context.clock.install();
    const { page, errors } = await openPage(phone.context, server, '?trace&seed=3');
    const start = await page.locator('#start').boundingBox();
    await page.touchscreen.tap(start.x + start.width / 2, start.y + start.height / 2);
    await waitFor(page, () => Module.csg.stats.frames > 10, null, 10000);
    // Paused a moment ahead (never behind the clock, however slow the machine).
    await phone.context.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    const run = (ms) => phone.context.clock.runFor(ms);
    const state = async () => lastState(await liveTrace(page));
    const box = await page.locator('#canvas').boundingBox();
    // The page point on the picture's pixel (x, y) (a quarter in, so that the page rounds it back to x, y).
    const at = (x, y) => [box.x + (x + 0.25) * box.width / 640, box.y + (y + 0.25) * box.height / 480];
    const tap = async (x, y) => { await page.touchscreen.tap(...at(x, y)); await run(200); };
    await tap(320, 100);
    await tap(320, 218);
    let s = await state();
    assert(s.state === 4, `taps on the logo and on 1 PLAYER did not start a game: ${JSON.stringify(s)}`);
    await run(3500);
    for (const [x, y] of [[150, 200], [500, 150], [200, 300], [450, 250]]) {
      await tap(x, y);
      await run(1500);
    }
    const fires = (await liveTrace(page)).filter((e) => e.ev === 'fire');
    assert(fires.length === 4 && fires.every((e, i) => e.base === (i % 2 ? 'right' : 'left')),
      `the taps fired ${JSON.stringify(fires)}`);
    // No more defence: the cities fall. A tap goes on past the tally and the bow-out.
    for (let i = 0; i < 300 && (s = await state()).state !== 6; ++i) {
      if (s.state === 1) break;
      if (s.state === 3 || s.state === 5) await tap(320, 240);
      await run(1000);
    }
    assert(s.state === 6, `the game did not reach the name entry: ${JSON.stringify(s)}`);
    const score = (await liveTrace(page)).filter((e) => e.ev === 'score').pop().p1;
    assert(score > 500, `the game scored ${score}`);

    // The strip slides by half a finger's movement: 32 picture pixels a letter, from the I.
    const cdp = await phone.context.newCDPSession(page);
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map(([x, y], id) => { const [px, py] = at(x, y); return { x: px, y: py, id }; }) });
    const drag = async (fromX, dx) => {
      await touch('touchStart', [[fromX, 240]]);
      for (let i = 1; i <= Math.abs(dx) / 8; ++i) await touch('touchMove', [[fromX + Math.sign(dx) * 8 * i, 240]]);
      await touch('touchEnd', []);
      await run(100);
    };
    // Each letter a drag to it and a tap that takes it; "erase": a second finger takes the last one
    // back (neither finger takes a letter).
    const name = [];
    for (const step of [[100, 64, 'K'], [500, -96, 'H'], 'erase', [80, 480, 'W'], [500, -64, 'U']]) {
      if (step === 'erase') {
        name.pop();
        await touch('touchStart', [[100, 240]]);
        await run(50);
        await touch('touchStart', [[100, 240], [500, 240]]);
        await run(50);
        await touch('touchEnd', []);
        await run(100);
      } else {
        await drag(step[0], step[1]);
        await tap(320, 240);
        name.push(step[2]);
      }
    }
    await run(500);
    s = await state();
    assert(s.state === 1, `the name entry did not end after three letters: ${JSON.stringify(s)}`);
    const kept = await readPageFile(page, '/save/HiScores.dat');
    assert(kept !== null && tableNames(kept).join(' ') === name.join('') + ' E D C B',
      `the table is ${kept && tableNames(kept).join(' ')}, not ${name.join('')} first`);
    // Stored in the browser's storage, as a reload finds it.
    await run(500);
    const stored = await page.evaluate(() => new Promise((resolve) => {
      const open = indexedDB.open('/save');
      open.onsuccess = () => {
        const get = open.result.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get('/save/HiScores.dat');
        get.onsuccess = () => { open.result.close(); resolve(get.result ? Array.from(get.result.contents) : null); };
      };
    }));
    assert(stored !== null && Buffer.from(stored).equals(kept), 'the entered table is not in the browser\'s storage');
    const view = await page.evaluate(() => ({ x: scrollX, y: scrollY, scale: visualViewport.scale }));
    assert(view.x === 0 && view.y === 0 && view.scale === 1, `the page moved under a finger: ${JSON.stringify(view)}`);
    assert(errors.length === 0, `page errors: ${errors.join('; ')}`);
  } finally {
    await phone.close();
  }
});

test('clicks choose the menu and fire from the left and the right base, so do Z and X; Esc returns to the logo',
  async ({ context, server }) => {
    const { page, errors } = await openPage(context, server, '?trace&seed=3');
    await firstClick(page);
    await waitFor(page, () => document.pointerLockElement !== null, null, 5000);
    await waitFor(page, () => Module.csg.stats.frames > 10);
    const launches = async () => (await liveTrace(page)).filter((e) => e.ev === 'sound' && e.name === 'Launch').length;
    await startOnePlayerGame(page);
    await page.mouse.move(200, 250, { steps: 2 });
    await page.mouse.down({ button: 'left' });
    await sleep(60);
    await page.mouse.up({ button: 'left' });
    await sleep(300);
    assert(await launches() === 1, `a left click launched ${await launches()} missiles`);
    await page.mouse.move(400, 250, { steps: 2 });
    await page.mouse.down({ button: 'right' });
    await sleep(60);
    await page.mouse.up({ button: 'right' });
    await sleep(300);
    assert(await launches() === 2, `a right click did not launch the second missile (${await launches()})`);
    // The keys that fire (the shared mapping of the desktop build): Z from the left base, X from the right.
    for (const [key, count] of [['z', 3], ['x', 4]]) {
      await page.keyboard.press(key);
      await sleep(300);
      assert(await launches() === count, `${key} did not fire (${await launches()} launches)`);
    }
    await sleep(1500);
    measures.push(`play: ${frameRate((await stats(page)).frameTimes, 1500).toFixed(1)} frames a second`);
    // "P" and Pause pause and resume, the pointer kept all the while.
    const pauses = async () => (await liveTrace(page)).filter((e) => e.ev === 'pause').map((e) => e.on).join('');
    for (const key of ['p', 'Pause']) {
      await page.keyboard.press(key);
      await sleep(200);
      assert(!(await canvasChanges(page, 200)), `the game runs on after ${key}`);
      await page.keyboard.press(key);
      await sleep(200);
      assert(await canvasChanges(page, 200), `the game did not go on after ${key} again`);
    }
    assert(await pauses() === '1010', `pauses traced: "${await pauses()}"`);
    assert(await page.evaluate(() => document.pointerLockElement !== null), 'the pointer was let go');
    // Alt+Enter: the game's screen fills the display, and gives it back.
    await page.keyboard.press('Alt+Enter');
    await sleep(300);
    assert(await page.evaluate(() => document.fullscreenElement?.id === 'screen'), 'Alt+Enter did not fill the display');
    await page.keyboard.press('Alt+Enter');
    await sleep(300);
    assert(await page.evaluate(() => document.fullscreenElement === null), 'Alt+Enter again did not give the display back');
    // Esc: what Chromium delivers with the pointer locked decides whether a second one is needed.
    await page.keyboard.press('Escape');
    await sleep(400);
    let escapes = 1;
    if (!(await onLogo(page))) {
      const pause = await page.locator('#pause-text').textContent();
      assert(/esc again/i.test(pause), `Esc neither left the game nor paused it ("${pause}")`);
      await page.keyboard.press('Escape');
      escapes = 2;
      await sleep(400);
    }
    assert(await onLogo(page), 'Esc did not return to the logo');
    measures.push(`Esc in play with the pointer locked: ${escapes === 1 ? 'delivered to the page at once' : 'the lock is lost first; a second Esc leaves'}`);
    assert(errors.length === 0, `errors on the page: ${errors.join('; ')}`);
    await page.close();
  });

test('a hidden page pauses the game; a pointer lock lost in play pauses it until a click; Esc then leaves the game', async ({ context, server }) => {
  const { page, errors } = await openPage(context, server, '?trace&seed=5');
  await firstClick(page);
  await startOnePlayerGame(page);
  assert(await canvasChanges(page, 300), 'nothing moves in play');
  // A hidden page pauses the game, as a lost focus does on the desktop; shown again, it goes on.
  await setHidden(page, true);
  await sleep(200);
  assert(!(await canvasChanges(page, 300)), 'the game runs on in a hidden page');
  await setHidden(page, false);
  await sleep(200);
  assert(await canvasChanges(page, 300), 'the game did not go on when the page was shown again');
  // The browser takes the pointer back (as on Esc, or on switching away).
  await page.evaluate(() => document.exitPointerLock());
  await sleep(200);
  const pause = page.locator('#pause-text');
  assert(await pause.isVisible() && /esc again/i.test(await pause.textContent()),
    `no pause note after the lock was lost: "${await pause.textContent()}"`);
  assert(!(await canvasChanges(page, 300)), 'the game runs on without the pointer');
  // A click resumes and is not the game's: no missile launched.
  const launchesBefore = (await liveTrace(page)).filter((e) => e.ev === 'sound' && e.name === 'Launch').length;
  await page.mouse.click(400, 300);
  await waitFor(page, () => document.pointerLockElement !== null, null, 5000);
  await sleep(200);
  const st = await page.evaluate(() => ({ active: Module.csg.stats.active, focus: document.hasFocus(), vis: document.visibilityState }));
  assert(!(await pause.isVisible()), `the pause note stays after the click ${JSON.stringify(st)}`);
  assert(await canvasChanges(page, 300), `the game did not resume ${JSON.stringify(st)}`);
  const launchesAfter = (await liveTrace(page)).filter((e) => e.ev === 'sound' && e.name === 'Launch').length;
  assert(launchesAfter === launchesBefore, 'the resuming click fired');
  // Lost again; this time Esc leaves the game.
  await page.evaluate(() => document.exitPointerLock());
  await sleep(200);
  await page.keyboard.press('Escape');
  await sleep(400);
  assert(await onLogo(page), 'Esc with the lock lost did not return to the logo');
  assert(/click to resume/i.test(await pause.textContent()) && !/esc again/i.test(await pause.textContent()),
    `after leaving, the note still offers Esc: "${await pause.textContent()}"`);
  assert(errors.length === 0, `errors on the page: ${errors.join('; ')}`);
  await page.close();
});

test('a game controller through the Gamepad API: plugged in, fires from both bases, unplugged', async ({ context, server }) => {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  // A stand-in for the browser's gamepads, as the standard layout reports them.
  await page.addInitScript(() => {
    window.fakePads = [];
    navigator.getGamepads = () => window.fakePads;
    window.fakePad = () => ({ index: 0, id: 'Test Pad (STANDARD GAMEPAD)', connected: true, mapping: 'standard',
      axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) });
  });
  await page.goto(`${server.url}/?trace&seed=8`);
  await page.bringToFront();
  await page.waitForFunction(() => Module.csg.stats.ready, null, { timeout: 30000 });
  await firstClick(page);
  await startOnePlayerGame(page);
  const launches = async () => (await liveTrace(page)).filter((e) => e.ev === 'sound' && e.name === 'Launch').length;
  const controllers = async () => (await liveTrace(page)).filter((e) => e.ev === 'controller');
  await page.evaluate(() => { window.fakePads = [window.fakePad()]; });
  await sleep(200);
  let plugged = await controllers();
  assert(plugged.length === 1 && plugged[0].plugged === 1 && plugged[0].pad === 0 && /Test Pad/.test(plugged[0].name),
    `plugging in traced ${JSON.stringify(plugged)}`);
  const press = async (index) => {
    await page.evaluate((i) => { window.fakePads[0].buttons[i] = { pressed: true, value: 1 }; }, index);
    await sleep(100);
    await page.evaluate((i) => { window.fakePads[0].buttons[i] = { pressed: false, value: 0 }; }, index);
    await sleep(300);
  };
  const before = await launches();
  await press(4);  // left shoulder: the left base
  assert(await launches() === before + 1, 'the left shoulder did not fire');
  await press(5);  // right shoulder: the right base
  assert(await launches() === before + 2, 'the right shoulder did not fire');
  await page.evaluate(() => { window.fakePads = []; });
  await sleep(200);
  plugged = await controllers();
  assert(plugged.length === 2 && plugged[1].plugged === 0 && plugged[1].pad === 0, `unplugging traced ${JSON.stringify(plugged)}`);
  assert(errors.length === 0, `errors on the page: ${errors.join('; ')}`);
  await page.close();
});

test('a high score entered is stored at once and is on the table after the page is reloaded', async ({ context, server, fixtures }) => {
  // Where the name entry begins, from a native run of the same game.
  const probeDir = folder('probe');
  const probe = new Script().chooseMenuLine(kMenuStart, kOnePlayerY);
  fs.writeFileSync(path.join(probeDir, 'probe.txt'), probe.text());
  runNative(nativeExe, probeDir, ['--frame-ms', '50', '--seed', '10', '--frames', '3400', '--input', 'probe.txt',
                                  '--trace', 'trace.jsonl']);
  const probeTrace = parseTrace(fs.readFileSync(path.join(probeDir, 'trace.jsonl'), 'utf8'));
  const entry = probeTrace.find((e) => e.ev === 'state' && e.state === 6)?.f;
  assert(entry > 0, 'the native game did not reach the name entry');
  // The same game, three presses of the left button: "III"; the page is left running after it.
  const script = new Script().chooseMenuLine(kMenuStart, kOnePlayerY);
  for (let i = 0; i < 3; ++i) script.at(entry + 1 + 2 * i, 'mouse up left').at(entry + 2 + 2 * i, 'mouse down left');
  script.at(entry + 10, 'mouse up left');
  fs.writeFileSync(path.join(fixtures, 'entry.txt'), script.text());
  const nativeDir = folder('entry');
  fs.copyFileSync(path.join(fixtures, 'entry.txt'), path.join(nativeDir, 'entry.txt'));
  runNative(nativeExe, nativeDir, ['--frame-ms', '50', '--seed', '10', '--frames', String(entry + 40), '--input',
                                   'entry.txt']);
  const nativeTable = fs.readFileSync(path.join(nativeDir, 'HiScores.dat'));
  assert(nativeTable.includes(Buffer.from('III\0')), 'the native table lacks the name');

  const { page } = await openPage(context, server, `?frame-ms=50&seed=10&input=/fixtures/entry.txt&trace`);
  await firstClick(page);
  await waitFor(page, (f) => Module.csg.stats.frames >= f, entry + 30, 60000);
  const trace = await liveTrace(page);
  assert(trace.some((e) => e.ev === 'state' && e.state === 6 && e.f === entry), 'the page\'s game did not reach the name entry');
  // Stored in IndexedDB already, right after the entry, with the run still going.
  const stored = await page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('/save');
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const get = open.result.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get('/save/HiScores.dat');
      get.onerror = () => resolve(null);
      get.onsuccess = () => resolve(get.result ? Array.from(get.result.contents) : null);
    };
  }));
  assert(stored !== null && Buffer.from(stored).equals(nativeTable),
    'the table entered is not in the browser\'s storage while the run goes on');
  // The game that ended is kept as the native program keeps it (but for the display mode it names).
  const lastGame = await readPageFile(page, '/save/last.dem');
  const withoutMode = (b) => b.toString('latin1').replace(/^mode .*\n/m, '');
  assert(lastGame !== null &&
         withoutMode(lastGame) === withoutMode(fs.readFileSync(path.join(nativeDir, 'last.dem'))),
    `the page's last.dem (${lastGame ? lastGame.length + ' bytes' : 'none'}) is not the native program's`);
  // Left without an orderly exit: the reload is all the page gets.
  await page.goto(`${server.url}/?frame-ms=50&seed=10&frames=2`);
  await page.waitForFunction(() => Module.csg.stats.ready, null, { timeout: 30000 });
  const kept = await readPageFile(page, '/save/HiScores.dat');
  assert(kept !== null, 'no HiScores.dat in the browser\'s storage after the reload');
  assert(kept.equals(nativeTable), 'the stored table differs from the native program\'s');

  // And the table screen shows it: the front end's high-score screen against the native picture.
  const showDir = folder('show');
  fs.copyFileSync(path.join(nativeDir, 'HiScores.dat'), path.join(showDir, 'HiScores.dat'));
  runNative(nativeExe, showDir, ['--frame-ms', '50', '--seed', '10', '--frames', '1500', '--trace', 'trace.jsonl']);
  const hiScores = parseTrace(fs.readFileSync(path.join(showDir, 'trace.jsonl'), 'utf8'))
    .find((e) => e.ev === 'state' && e.state === 1 && e.screen === 3)?.f;
  assert(hiScores > 0, 'the native front end never showed the high scores');
  const frame = hiScores + 20;
  fs.copyFileSync(path.join(nativeDir, 'HiScores.dat'), path.join(showDir, 'HiScores.dat'));
  runNative(nativeExe, showDir, ['--frame-ms', '50', '--seed', '10', '--frames', String(frame), '--shot',
                                 `${frame}:native.png`]);
  await page.goto(`${server.url}/?frame-ms=50&seed=10&frames=${frame}&shot=${frame}`);
  await page.waitForFunction(() => Module.csg.stats.ready, null, { timeout: 30000 });
  await firstClick(page);
  await waitExit(page);
  const shot = await readPageFile(page, `/run/shot-${frame}.png`);
  const differing = differingPixels(readPng(shot), readPng(fs.readFileSync(path.join(showDir, 'native.png'))));
  assert(differing === 0, `the page's high-score screen differs from the native one in ${differing} pixels`);
  await page.close();
});

// The stored table of the site, read in a page of its own (null: none).
async function storedTable(context, server) {
  const page = await context.newPage();
  await page.goto(`${server.url}/?frames=1`);
  const bytes = await page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('/save');
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); return resolve(null); }
      const get = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get('/save/HiScores.dat');
      get.onerror = () => { db.close(); resolve(null); };
      get.onsuccess = () => { db.close(); resolve(get.result ? Array.from(get.result.contents) : null); };
    };
  }));
  await page.close();
  return bytes === null ? null : Buffer.from(bytes);
}
// Replaces the site's stored table (null: removes every stored file).
async function storeTable(context, server, bytes) {
  const page = await context.newPage();
  await page.goto(`${server.url}/?frames=1`);
  await page.evaluate((b) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/save', 21);
    // As the program's storage makes it: one store, indexed by time.
    open.onupgradeneeded = () => {
      if (!open.result.objectStoreNames.contains('FILE_DATA'))
        open.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
    };
    open.onerror = () => reject(new Error('cannot open the storage'));
    open.onsuccess = () => {
      const db = open.result, tx = db.transaction(['FILE_DATA'], 'readwrite'), store = tx.objectStore('FILE_DATA');
      store.clear();
      if (b) store.put({ timestamp: new Date(), mode: 0o100666, contents: Uint8Array.from(b) }, '/save/HiScores.dat');
      tx.oncomplete = () => { db.close(); resolve(); };
      tx.onerror = () => reject(new Error('cannot store'));
    };
  }), bytes ? Array.from(bytes) : null);
  await page.close();
}
// The names of a stored table, best first.
function tableNames(bytes) {
  const raw = [];
  for (let i = 0; i < bytes.length; ++i) if (!(bytes[i] === 0x0D && bytes[i + 1] === 0x0A)) raw.push(bytes[i]);
  const names = [];
  for (let r = 0; r < raw[0]; ++r) {
    const field = raw.slice(4 + r * 132, 4 + r * 132 + 128);
    const end = field.indexOf(0);
    names.push(Buffer.from(field.slice(0, end < 0 ? 128 : end)).toString('latin1'));
  }
  return names;
}
function lowTable() {
  const out = [5, 0, 0, 0];
  for (const [name, score] of [['E', 500], ['D', 400], ['C', 300], ['B', 200], ['A', 100]]) {
    const field = new Array(128).fill(0);
    field[0] = name.charCodeAt(0);
    out.push(...field, score & 0xFF, score >> 8, 0, 0);
  }
  return Buffer.from(out);
}

test('pages sharing the stored table keep each other\'s scores: an idle page closed, two pages entering', async ({ context, server, fixtures }) => {
  const probeDir = folder('share-probe');
  fs.writeFileSync(path.join(probeDir, 'probe.txt'), new Script().chooseMenuLine(kMenuStart, kOnePlayerY).text());
  runNative(nativeExe, probeDir, ['--frame-ms', '50', '--seed', '10', '--frames', '3400', '--input', 'probe.txt',
                                  '--trace', 'trace.jsonl']);
  const entry = parseTrace(fs.readFileSync(path.join(probeDir, 'trace.jsonl'), 'utf8'))
    .find((e) => e.ev === 'state' && e.state === 6)?.f;
  assert(entry > 0, 'the native game did not reach the name entry');
  const iii = new Script().chooseMenuLine(kMenuStart, kOnePlayerY);
  for (let i = 0; i < 3; ++i) iii.at(entry + 1 + 2 * i, 'mouse up left').at(entry + 2 + 2 * i, 'mouse down left');
  fs.writeFileSync(path.join(fixtures, 'share-iii.txt'), iii.text());
  const typed = new Script().chooseMenuLine(kMenuStart, kOnePlayerY).at(entry + 1, 'mouse up left');
  let f = entry + 2;
  for (const key of ['P', 'W', '7']) { typed.at(f, `key down ${key}`).at(f + 1, `key up ${key}`); f += 2; }
  fs.writeFileSync(path.join(fixtures, 'share-pw7.txt'), typed.text());
  const scripted = (file, frames) => `?frame-ms=50&seed=10&input=/fixtures/${file}&frames=${frames}`;

  // An idle page, open before another page enters a score and closed after it: the score stays.
  await storeTable(context, server, lowTable());
  const idle = await openPage(context, server, '');
  await firstClick(idle.page);
  const entering = await openPage(context, server, scripted('share-iii.txt', entry + 40));
  await firstClick(entering.page);
  await waitExit(entering.page);
  await sleep(300);
  const afterEntry = tableNames(await storedTable(context, server) || []);
  assert(afterEntry[0] === 'III', `the entered score is not stored: ${afterEntry.join(' ')} ${JSON.stringify(await stats(entering.page))}`);
  await entering.page.close();
  await idle.page.close({ runBeforeUnload: true });
  let names = tableNames(await storedTable(context, server));
  assert(names[0] === 'III' && names[1] === 'E', `the idle page put back its table: ${names.join(' ')}`);

  // Two pages entering, the second unaware of the first's store (no BroadcastChannel): both kept.
  await storeTable(context, server, lowTable());
  const first = await openPage(context, server, scripted('share-iii.txt', entry + 40));
  const second = await context.newPage();
  await second.addInitScript(() => { delete window.BroadcastChannel; });
  await second.goto(`${server.url}/${scripted('share-pw7.txt', f + 10)}`);
  await second.waitForFunction(() => Module.csg.stats.ready, null, { timeout: 30000 });
  await first.page.bringToFront();
  await firstClick(first.page);
  await waitExit(first.page);
  await second.bringToFront();
  await firstClick(second);
  await waitExit(second);
  await sleep(300);
  names = tableNames(await storedTable(context, server));
  assert(names.join(' ') === 'III PW7 E D C', `the stored table is ${names.join(' ')}`);
  await first.page.close();
  await second.close();
  await storeTable(context, server, null);
});

test('without IndexedDB the page plays on and says above the canvas that the scores are not kept', async ({ context, server }) => {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const consoleLines = [];
  page.on('console', (m) => consoleLines.push(m.text()));
  await page.addInitScript(() => { delete window.indexedDB; });
  await page.goto(`${server.url}/?frame-ms=50&seed=3&frames=40`);
  await page.waitForFunction(() => Module.csg.stats.ready, null, { timeout: 30000 });
  await firstClick(page);
  await waitExit(page);
  assert((await stats(page)).exited === 0, 'the run did not end in order');
  const notice = await page.locator('#storage-notice').textContent();
  assert(/high scores will not be kept/.test(notice || ''), `no notice above the canvas: ${notice}`);
  assert(consoleLines.filter((l) => l.includes('the high scores will not be kept')).length === 1,
    `not one console line: ${consoleLines.join(' | ')}`);
  assert(errors.length === 0, `errors on the page: ${errors.join('; ')}`);
  await page.close();
});

test('a start-up failure\'s message boxes show over the canvas with an OK button, and on the console',
  async ({ context, server }) => {
    const { page, errors } = await openPage(context, server, '?omit-resource=Title');
    const consoleLines = [];
    page.on('console', (m) => consoleLines.push(m.text()));
    await firstClick(page);
    await waitExit(page);
    assert((await stats(page)).exited === 1, 'a failed start-up did not end the run with 1');
    const boxes = page.locator('#boxes .box');
    const count = await boxes.count();
    assert(count === 3, `${count} boxes shown, not 3`);
    assert(await page.locator('#boxes').isVisible(), 'the boxes are not shown');
    assert(consoleLines.some((l) => l.includes('failed Title')), 'the failure is not on the console');
    // One at a time, the next after OK.
    const texts = [];
    for (let i = 0; i < count; ++i) {
      const shown = page.locator('#boxes .box:visible');
      assert(await shown.count() === 1, `${await shown.count()} boxes shown at once`);
      texts.push((await shown.textContent()).replace(/OK$/, ''));
      await shown.locator('button').click();
    }
    assert(texts[0] === 'failed Title', `the first box says "${texts[0]}"`);
    assert(!(await page.locator('#boxes').isVisible()), 'OK did not close the boxes');
    assert(errors.length === 0, `errors on the page: ${errors.join('; ')}`);
    await page.close();
  });

// ---- Runner -----------------------------------------------------------------------------------------
async function main() {
  const executablePath = findChromium();
  if (!executablePath) throw new Error('no chromium on PATH (or set CSG_CHROMIUM)');
  const fixtures = folder('fixtures');
  const server = await startServer({ '/': site, '/fixtures/': fixtures });
  const browser = await launchChromium(chromium, executablePath);
  const only = process.env.CSG_WEB_TEST_FILTER;
  let passed = 0, failed = 0;
  try {
    for (const t of tests) {
      if (only && !t.name.includes(only)) continue;
      const start = Date.now();
      let timer;
      try {
        await Promise.race([
          t.fn({ context: browser.context, server, fixtures,
                 launch: (options) => launchChromium(chromium, executablePath, options) }),
          new Promise((_, reject) => { timer = setTimeout(() => reject(new Error('timed out after 120 s')), 120000); }),
        ]);
        ++passed;
        console.log(`ok   ${t.name} (${((Date.now() - start) / 1000).toFixed(1)} s)`);
      } catch (e) {
        ++failed;
        console.log(`FAIL ${t.name}: ${e.message}`);
        for (const p of browser.context.pages()) await p.close().catch(() => {});
      } finally {
        clearTimeout(timer);
      }
    }
  } finally {
    await browser.close();
    await server.close();
  }
  for (const m of measures) console.log(`measure: ${m}`);
  if (failed === 0) fs.rmSync(work, { recursive: true, force: true }); else console.log(`files kept in ${work}`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
}

main().catch((e) => { console.log(`FAIL ${e.message}`); console.log('0 passed, 1 failed'); process.exitCode = 1; });
