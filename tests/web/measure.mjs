// Figures of the browser version beside the native program's, for the README (not a test: the
// machine is shared and noisy). Usage: node measure.mjs BUILD_WEB_DIR NATIVE_BUILD_DIR
//   - download size of the page: every file of site/, gzipped
//   - the full-load battlefield frame: battlefield_timing natively and in headless Chromium, in turn
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

import { findChromium, launchChromium, startServer } from './support.mjs';

const [webDir, nativeDir] = process.argv.slice(2).map((p) => path.resolve(p));
const frames = 2000;

let total = 0;
for (const name of fs.readdirSync(path.join(webDir, 'site'))) {
  const size = zlib.gzipSync(fs.readFileSync(path.join(webDir, 'site', name)), { level: 9 }).length;
  total += size;
  console.log(`gzipped ${name}: ${(size / 1024).toFixed(0)} KiB`);
}
console.log(`download size, gzipped: ${(total / 1024 / 1024).toFixed(2)} MiB`);

const server = await startServer({ '/': path.join(webDir, 'bench') });
const browser = await launchChromium(chromium, findChromium());
const native = [], web = [];
try {
  for (let round = 0; round < 3; ++round) {
    const r = spawnSync(path.join(nativeDir, 'bench', 'battlefield_timing'), [String(frames)], { encoding: 'utf8' });
    native.push(Number(/([\d.]+) ms/.exec(r.stdout)[1]));
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/battlefield_timing.html?frames=${frames}`);
    await page.waitForFunction(() => window.result !== undefined, null, { timeout: 120000 });
    web.push(Number(/([\d.]+) ms/.exec(await page.evaluate(() => window.result))[1]));
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
}
const median = (a) => [...a].sort((x, y) => x - y)[1];
console.log(`battlefield frame, native: ${native.join(', ')} ms; in Chromium: ${web.join(', ')} ms; ` +
            `ratio of the medians ${(median(web) / median(native)).toFixed(2)}`);
