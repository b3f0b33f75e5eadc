// What the browser tests share: a static server on 127.0.0.1, headless Chromium through
// playwright-core, the native program for side-by-side runs, PNG reading and input scripts.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

// The static server is the one scripts/web.sh runs.
export { startServer } from '../../tools/serve.mjs';

// ---- Chromium --------------------------------------------------------------------------------------
export function findChromium() {
  if (process.env.CSG_CHROMIUM) return process.env.CSG_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  return null;
}

export async function launchChromium(chromium, executablePath, options = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'csg-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath, headless: true, args, viewport: { width: 800, height: 600 }, ...options,
  });
  return {
    context,
    close: async () => { await context.close(); fs.rmSync(profile, { recursive: true, force: true }); },
  };
}

// ---- The native program ------------------------------------------------------------------------------
// Runs it headless in `dir` with these options; returns { status, stderr }.
export function runNative(exe, dir, args) {
  const r = spawnSync(exe, ['--headless', ...args], { cwd: dir, encoding: 'utf8', timeout: 120000 });
  if (r.status !== 0) throw new Error(`native run failed (${r.status}): ${r.stderr}`);
  return r;
}

// ---- Input scripts ------------------------------------------------------------------------------------
export class Script {
  constructor() { this.lines = []; }
  at(frame, what) { this.lines.push(`${frame} ${what}`); return this; }
  // The cross-hair to (x, y): first into the top-left corner, where it stops.
  moveTo(frame, x, y) { return this.at(frame, 'mouse move -2000 -2000').at(frame, `mouse move ${x} ${y}`); }
  // From the logo to the main menu, then a press on the line at y; the game starts at start + 3.
  chooseMenuLine(start, y) {
    this.at(start, 'mouse down left').at(start + 1, 'mouse up left');
    this.moveTo(start + 2, 320, y);
    return this.at(start + 3, 'mouse down left');
  }
  text() { return this.lines.join('\n') + '\n'; }
}

// ---- Trace ----------------------------------------------------------------------------------------------
export function parseTrace(text) {
  return text.split('\n').filter((l) => l !== '').map((l) => JSON.parse(l));
}

// ---- PNG (8-bit RGB or RGBA, not interlaced, as the program and the page write them) --------------------
export function readPng(bytes) {
  const buf = Buffer.from(bytes);
  if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let pos = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('ascii', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6)) throw new Error('unsupported PNG');
      channels = body[9] === 2 ? 3 : 4;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rgba = new Uint8Array(width * height * 4);
  let prev = new Uint8Array(stride), line = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let p;
      switch (filter) {
        case 0: p = 0; break;
        case 1: p = a; break;
        case 2: p = b; break;
        case 3: p = (a + b) >> 1; break;
        case 4: { const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c);
                  p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c; break; }
        default: throw new Error('bad PNG filter');
      }
      line[i] = (src[i] + p) & 0xff;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 3; ++k) rgba[(y * width + x) * 4 + k] = line[x * channels + k];
      rgba[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    [prev, line] = [line, prev];
  }
  return { width, height, rgba };
}

// Pixels that differ between two RGBA pictures of one size.
export function differingPixels(a, b) {
  if (a.width !== b.width || a.height !== b.height) return Infinity;
  let n = 0;
  for (let i = 0; i < a.rgba.length; i += 4) {
    if (a.rgba[i] !== b.rgba[i] || a.rgba[i + 1] !== b.rgba[i + 1] || a.rgba[i + 2] !== b.rgba[i + 2]) ++n;
  }
  return n;
}

export function litPixels(p) {
  let n = 0;
  for (let i = 0; i < p.rgba.length; i += 4) if (p.rgba[i] + p.rgba[i + 1] + p.rgba[i + 2] > 0) ++n;
  return n;
}
