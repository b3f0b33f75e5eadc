// The page's side of the browser version, loaded before the program's own script: the first click,
// the canvas, input into the program's event queue, Web Audio out, the saved files, message boxes
// and the run's options from the URL's query.
'use strict';

var Module = { noInitialRun: true, canvas: document.getElementById('canvas') };

Module.csg = (function () {
  const FS = () => Module.FS;
  const canvas = document.getElementById('canvas');
  const startLayer = document.getElementById('start');
  const startText = document.getElementById('start-text');
  const pauseLayer = document.getElementById('pause');
  const pauseText = document.getElementById('pause-text');
  const boxes = document.getElementById('boxes');
  const query = new URLSearchParams(location.search);
  const saveDir = '/save';
  // A scripted run (an input script or a virtual clock) takes no live input, focus or pointer lock,
  // as its result must not depend on the page's surroundings.
  const scripted = query.has('input') || query.has('frame-ms') || query.has('play') || query.has('timedemo');

  // What tests and measures read.
  const stats = {
    ready: false, started: false, exited: null, active: true, clickAt: 0, firstFrameAt: 0, frames: 0,
    frameTimes: [], audio: { mode: 'none', played: 0, underruns: 0, peak: 0, dropped: 0 },
    boxes: [], saves: 0, errors: [], storage: true,
  };

  // ---- Options from the query: ?seed=7&frame-ms=10&frames=900&input=URL&trace&shot=20&headless,
  // play=URL, timedemo=URL, record (kept as /run/record.dem) ---------------------------------------
  const runDir = '/run';
  const fetched = { input: 'input.txt', play: 'play.dem', timedemo: 'timedemo.dem' };
  const fetchedFrom = new Map();  // the run's copy of a fetched file -> its URL, for messages
  // A fetched file's bytes, fetched once (board.js reads a watched demo's header before the start);
  // refused with the HTTP status or the network's error.
  const fetches = new Map();
  function fetchFile(url) {
    if (!fetches.has(url)) {
      fetches.set(url, fetch(url).then(async (response) => {
        if (!response.ok) throw new Error(String(response.status));
        return new Uint8Array(await response.arrayBuffer());
      }));
    }
    return fetches.get(url);
  }
  async function runArguments() {
    const args = [];
    for (const [key, value] of query) {
      if (key === 'board' || key === 'board-session' || key === 'watching') continue;  // board.js's
      if (fetched[key]) {
        // A file the option reads, fetched from that URL into the run's folder.
        let bytes;
        try {
          bytes = await fetchFile(value);
        } catch (err) {
          throw new Error('--' + key + ' ' + value + ': ' + err.message);
        }
        FS().writeFile(runDir + '/' + fetched[key], bytes);
        fetchedFrom.set(runDir + '/' + fetched[key], value);
        args.push('--' + key, runDir + '/' + fetched[key]);
      } else if (key === 'record') {
        args.push('--record', runDir + '/record.dem');
      } else if (key === 'trace') {
        args.push('--trace', runDir + '/trace.jsonl');
      } else if (key === 'shot') {
        for (const frame of value.split(',')) args.push('--shot', frame + ':' + runDir + '/shot-' + frame + '.png');
      } else if (value === '') {
        args.push('--' + key);
      } else {
        args.push('--' + key, value);
      }
    }
    return args;
  }

  // ---- Input: queued here, taken by the program at the start of each message pass ---------------
  // [kind, a, b, name], the kinds and what a, b and the name hold as platform/web/page_events.h
  // defines them (page_events.js, written from it by the build).
  const Ev = CsgPageEvents.kind;
  const events = [];
  const keyNames = {
    Escape: 'ESCAPE', Enter: 'RETURN', NumpadEnter: 'RETURN', Space: 'SPACE', Pause: 'PAUSE', Backspace: 'BACKSPACE',
    ArrowUp: 'UP', ArrowDown: 'DOWN', ArrowLeft: 'LEFT', ArrowRight: 'RIGHT',
  };
  function keyName(code) {
    if (keyNames[code]) return keyNames[code];
    if (/^Key[A-Z]$/.test(code)) return code.substring(3);
    if (/^Digit[0-9]$/.test(code)) return code.substring(5);
    return null;
  }

  let started = false;
  let lockWanted = false;
  let active = true;        // what the program was last told about its focus
  let escapedWhilePaused = false;

  function locked() { return document.pointerLockElement === canvas; }
  // A lock asked for and not yet answered counts as held, so the game does not pause for a frame
  // at every start and resume.
  let lockPending = false;
  function shouldBeActive() {
    return document.visibilityState === 'visible' && document.hasFocus() && (!lockWanted || locked() || lockPending);
  }
  function showPause() {
    const inLock = lockWanted && !locked() && document.visibilityState === 'visible' && !escapedWhilePaused;
    pauseText.textContent = inLock ? 'Paused. Click to resume, Esc again to leave the game.' : 'Paused. Click to resume.';
    pauseLayer.hidden = false;
  }
  function updateActive() {
    if (!started || stats.exited !== null || scripted) return;
    const now = shouldBeActive();
    if (now !== active) {
      active = now;
      stats.active = now;
      events.push([Ev.Focus, now ? 1 : 0, 0, null]);
    }
    if (now) { pauseLayer.hidden = true; escapedWhilePaused = false; } else showPause();
  }
  function requestLock() {
    if (!lockWanted || locked() || scripted) return;
    lockPending = true;
    const refused = () => { lockPending = false; updateActive(); };
    try {
      const p = canvas.requestPointerLock();
      if (p && p.catch) p.catch(refused);
    } catch (e) { refused(); }  // the next click asks again
  }
  document.addEventListener('pointerlockerror', () => { lockPending = false; updateActive(); });

  document.addEventListener('pointerlockchange', () => {
    lockPending = false;
    // A lock granted after it stopped being wanted (the run ended meanwhile) is given back.
    if (locked() && (!lockWanted || stats.exited !== null)) document.exitPointerLock();
    updateActive();
  });
  document.addEventListener('visibilitychange', updateActive);
  window.addEventListener('blur', updateActive);
  window.addEventListener('focus', updateActive);

  document.addEventListener('mousemove', (e) => {
    if (started && active && locked() && !scripted) events.push([Ev.Move, e.movementX | 0, e.movementY | 0, null]);
  });
  // Buttons whose press was not the game's: their release is not either.
  const swallowed = { 0: false, 2: false };
  function resume(e) {
    swallowed[e.button] = true;
    requestLock();
    canvas.focus();
    setTimeout(updateActive, 0);
  }
  function button(e, down) {
    if (!started || stats.exited !== null || scripted) return;
    if (e.button !== 0 && e.button !== 2) return;
    e.preventDefault();
    // A click that brings the game back (lock, focus) is not the game's.
    if (!active) {
      if (down) resume(e);
      return;
    }
    events.push([Ev.Button, e.button === 0 ? 0 : 1, down ? 1 : 0, null]);
  }
  canvas.addEventListener('mousedown', (e) => button(e, true));
  document.addEventListener('mouseup', (e) => {
    if (swallowed[e.button]) { swallowed[e.button] = false; e.preventDefault(); return; }
    if (locked() || e.target === canvas) button(e, false);
  });
  pauseLayer.addEventListener('mousedown', (e) => { e.preventDefault(); resume(e); });
  for (const el of [canvas, pauseLayer, startLayer]) el.addEventListener('contextmenu', (e) => e.preventDefault());

  // ---- Touch: a finger aims and fires through the mouse path -------------------------------------
  // A touch puts the cross-hair under the finger (one movement from where the game says it is) and
  // presses the button of the finger's half of the screen, until lifted; while held it aims. In a
  // name a finger drags the strip (its movement as the mouse's), a tap takes the character and a
  // second finger erases. Nothing over the canvas scrolls or zooms the page.
  let touchMode = false;
  const cross = { x: 320, y: 240, text: false };
  const touches = new Map();  // identifier -> { x, y, moved, button }
  const kTapSlop = 8;         // picture pixels a tap may wander
  function picturePoint(t) {
    const r = canvas.getBoundingClientRect();
    return { x: Math.round((t.clientX - r.left) * canvas.width / r.width),
             y: Math.round((t.clientY - r.top) * canvas.height / r.height) };
  }
  function aimAt(p) {
    const dx = p.x - cross.x, dy = p.y - cross.y;
    if (dx !== 0 || dy !== 0) events.push([Ev.Move, dx, dy, null]);
    cross.x = Math.max(0, Math.min(canvas.width, p.x));  // the game's reply corrects it at its pass
    cross.y = Math.max(0, Math.min(canvas.height, p.y));
  }
  function touchStart(e) {
    e.preventDefault();
    if (!started || stats.exited !== null || scripted) return;
    if (!active) { resume({ button: 0 }); return; }
    for (const t of e.changedTouches) {
      const p = picturePoint(t);
      if (cross.text) {
        // A second finger erases; the first one's touch is then no tap.
        const first = touches.size === 0;
        for (const other of touches.values()) other.moved = true;
        touches.set(t.identifier, { x: p.x, y: p.y, moved: !first, button: -1 });
        if (!first) { events.push([Ev.Button, 1, 1, null]); events.push([Ev.Button, 1, 0, null]); }
      } else {
        aimAt(p);
        const button = p.x < canvas.width / 2 ? 0 : 1;
        touches.set(t.identifier, { x: p.x, y: p.y, moved: false, button });
        events.push([Ev.Button, button, 1, null]);
      }
    }
  }
  function touchMove(e) {
    e.preventDefault();
    if (!started || !active || scripted) return;
    for (const t of e.changedTouches) {
      const held = touches.get(t.identifier);
      if (!held) continue;
      const p = picturePoint(t);
      if (cross.text) {
        const dx = p.x - held.x;
        if (Math.abs(dx) >= kTapSlop || held.moved) {
          held.moved = true;
          if (dx !== 0) events.push([Ev.Move, dx, 0, null]);
          held.x = p.x;
        }
      } else {
        aimAt(p);
      }
    }
  }
  function touchEnd(e) {
    e.preventDefault();
    for (const t of e.changedTouches) {
      const held = touches.get(t.identifier);
      if (!held) continue;
      touches.delete(t.identifier);
      if (!started || stats.exited !== null || scripted) continue;
      if (held.button >= 0) {
        events.push([Ev.Button, held.button, 0, null]);
      } else if (!held.moved) {
        events.push([Ev.Button, 0, 1, null]);
        events.push([Ev.Button, 0, 0, null]);
      }
    }
  }
  canvas.addEventListener('touchstart', touchStart, { passive: false });
  canvas.addEventListener('touchmove', touchMove, { passive: false });
  canvas.addEventListener('touchend', touchEnd, { passive: false });
  canvas.addEventListener('touchcancel', touchEnd, { passive: false });
  pauseLayer.addEventListener('touchstart', (e) => { e.preventDefault(); resume({ button: 0 }); }, { passive: false });

  // F11 or Alt+Enter: the game's screen fills the display, or gives it back (as on the desktop).
  function toggleFullScreen() {
    const screen = document.getElementById('screen');
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (screen.requestFullscreen) screen.requestFullscreen().catch(() => {});
  }
  function key(e, down) {
    if (started && !scripted && (e.code === 'F11' || (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')))) {
      e.preventDefault();
      if (down && !e.repeat) toggleFullScreen();
      return;
    }
    const name = keyName(e.code);
    if (name === null || !started || stats.exited !== null || scripted) return;
    e.preventDefault();
    // Paused by a lost lock or focus: only Esc reaches the game (it leaves the game, as ever).
    if (!active) {
      if (name !== 'ESCAPE') return;
      events.push([Ev.Key, down ? 1 : 0, 0, name]);
      if (!down) { escapedWhilePaused = true; showPause(); }
      return;
    }
    events.push([Ev.Key, down ? 1 : 0, 0, name]);
  }
  document.addEventListener('keydown', (e) => key(e, true));
  document.addEventListener('keyup', (e) => key(e, false));

  // ---- Game controllers: the Gamepad API's standard layout, polled at each message pass -----------
  // Buttons by index (6 and 7 are the analogue triggers, sent as axes), and the stick axes.
  const padButtons = ['a', 'b', 'x', 'y', 'leftshoulder', 'rightshoulder', null, null, 'back', 'start',
                      'leftstick', 'rightstick', 'dpup', 'dpdown', 'dpleft', 'dpright', 'guide'];
  const padAxes = ['leftx', 'lefty', 'rightx', 'righty'];
  const pads = new Map();  // the browser's gamepad index -> our number and what was last sent
  const toAxis = (v, lo) => Math.max(lo, Math.min(32767, Math.round(v * (v < 0 ? 32768 : 32767))));
  function pollPads() {
    if (!started || scripted || !navigator.getGamepads) return;
    const seen = new Set();
    for (const gp of navigator.getGamepads()) {
      if (!gp || !gp.connected) continue;
      seen.add(gp.index);
      let pad = pads.get(gp.index);
      if (!pad) {
        let number = 0;
        while ([...pads.values()].some((p) => p.number === number)) ++number;
        pad = { number, axes: {}, buttons: {} };
        pads.set(gp.index, pad);
        events.push([Ev.PadAdded, number, 0, gp.id.substring(0, 100)]);
      }
      const send = (kind, name, value) => {
        const last = kind === Ev.PadAxis ? pad.axes : pad.buttons;
        if ((last[name] ?? 0) !== value) { last[name] = value; events.push([kind, pad.number, value, name]); }
      };
      padAxes.forEach((name, i) => { if (i < gp.axes.length) send(Ev.PadAxis, name, toAxis(gp.axes[i], -32768)); });
      gp.buttons.forEach((b, i) => {
        if (i === 6 || i === 7) send(Ev.PadAxis, i === 6 ? 'lefttrigger' : 'righttrigger', toAxis(b.value, 0));
        else if (padButtons[i]) send(Ev.PadButton, padButtons[i], b.pressed ? 1 : 0);
      });
    }
    for (const [index, pad] of pads) {
      if (!seen.has(index)) { events.push([Ev.PadRemoved, pad.number, 0, null]); pads.delete(index); }
    }
  }

  // ---- Sound: the program's mix, fed ahead of the output's clock ---------------------------------
  // Plays the queued blocks of samples of q ({ queue, offset, queued, flowing }) into `out`, silence
  // past them, and counts into `counts` the samples played and the gaps (silences once the sound
  // has begun). The worklet runs its own copy of this source.
  function playQueued(q, out, counts) {
    let i = 0;
    while (i < out.length && q.queue.length) {
      const b = q.queue[0];
      const n = Math.min(out.length - i, b.length - q.offset);
      out.set(b.subarray(q.offset, q.offset + n), i);
      i += n; q.offset += n;
      if (q.offset >= b.length) { q.queue.shift(); q.offset = 0; }
    }
    q.queued -= i; counts.played += i;
    if (i < out.length) { out.fill(0, i); if (q.flowing) counts.underruns++; }
    if (i > 0) q.flowing = true;
  }
  const workletSource = `
    ${playQueued}
    class CsgOutput extends AudioWorkletProcessor {
      constructor() {
        super();
        this.queue = []; this.offset = 0; this.queued = 0; this.played = 0; this.underruns = 0;
        this.peak = 0; this.dropped = 0; this.flowing = false;
        this.port.onmessage = (e) => {
          if (e.data.samples) {
            const s = e.data.samples;
            if (this.queued > sampleRate / 2) { this.dropped += s.length; return; }
            for (let i = 0; i < s.length; ++i) { const v = Math.abs(s[i]); if (v > this.peak) this.peak = v; }
            this.queue.push(s); this.queued += s.length;
          } else if (e.data.stats) {
            this.port.postMessage({ played: this.played, underruns: this.underruns, peak: this.peak,
                                    dropped: this.dropped, queued: this.queued });
          }
        };
      }
      process(inputs, outputs) {
        playQueued(this, outputs[0][0], this);
        return true;
      }
    }
    registerProcessor('csg-output', CsgOutput);`;

  let audioContext = null;
  let node = null;
  let openedAt = 0;
  let rate = 44100;
  // The script-processor form, where there are no worklets.
  const fallback = { queue: [], offset: 0, queued: 0, flowing: false };

  function makeAudioContext() {
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return;
    try {
      audioContext = new AC({ sampleRate: rate, latencyHint: 'interactive' });
    } catch (e) {
      audioContext = null;
      return;
    }
    if (audioContext.audioWorklet) {
      const url = URL.createObjectURL(new Blob([workletSource], { type: 'application/javascript' }));
      audioContext.audioWorklet.addModule(url).then(() => {
        node = new AudioWorkletNode(audioContext, 'csg-output', { numberOfInputs: 0, outputChannelCount: [1] });
        node.port.onmessage = (e) => Object.assign(stats.audio, e.data);
        node.connect(audioContext.destination);
        stats.audio.mode = 'worklet';
      }).catch((e) => { console.warn('audio worklet: ' + e); makeScriptProcessor(); });
    } else {
      makeScriptProcessor();
    }
  }
  function makeScriptProcessor() {
    node = audioContext.createScriptProcessor(1024, 0, 1);
    node.onaudioprocess = (e) => playQueued(fallback, e.outputBuffer.getChannelData(0), stats.audio);
    node.connect(audioContext.destination);
    stats.audio.mode = 'script';
  }
  function outputRunning() { return audioContext !== null && node !== null && audioContext.state === 'running'; }

  // ---- Saved files: IndexedDB behind /save, the program's current folder ------------------------
  // Only the files the program writes are stored, each as it is written: a page that wrote nothing
  // (an idle tab closed) never puts back what it read. Another tab's stored table is taken into this
  // page's folder at once, so the program's next store builds on it.
  const tableFile = saveDir + '/HiScores.dat';
  const unstored = new Set();  // written by the program, not in IndexedDB yet
  let storage = true;          // false: no IndexedDB, or the site's storage is blocked
  let storing = false, storeAgain = false;
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('citadelskyguard:files') : null;
  // Said once, on the console and above the canvas.
  function storageLost(why) {
    if (!storage) return;
    storage = false;
    console.error('citadelskyguard: the browser\'s storage cannot be used (' + why + '); the high scores will not be kept');
    const notice = document.createElement('div');
    notice.id = 'storage-notice';
    notice.textContent = 'This browser does not let the page keep anything: the high scores will not be kept.';
    notice.style.cssText = 'position:absolute;top:0;left:0;right:0;z-index:5;padding:4px;text-align:center;' +
      'font:14px sans-serif;color:#fff;background:rgba(128,0,0,0.85);pointer-events:none';
    (document.getElementById('screen') || document.body).appendChild(notice);
    stats.storage = false;
  }
  // What the page leaves with: IndexedDB cannot be relied on to finish while the page goes away, so
  // a table not stored yet also goes into the synchronous local storage, read back (and dropped) at
  // the next visit. The table alone: it is small, whatever the session's length.
  const journalKey = 'citadelskyguard:files';
  function writeJournal() {
    try {
      if (!unstored.has(tableFile)) return;
      const b64 = (bytes) => { let text = ''; for (const b of bytes) text += String.fromCharCode(b); return btoa(text); };
      // With the table it was built on, so that the next visit merges it into a newer stored one.
      localStorage.setItem(journalKey, JSON.stringify({ 'HiScores.dat': b64(FS().readFile(tableFile)),
                                                        base: tableBase ? b64(tableBase) : null }));
    } catch (e) { console.warn('keeping the table at leaving failed: ' + e); }
  }
  function readJournal() {
    let files = null;
    try { files = JSON.parse(localStorage.getItem(journalKey) || 'null'); } catch (e) { files = null; }
    if (!files || typeof files['HiScores.dat'] !== 'string') return false;
    const bytesOf = (b64) => { const text = atob(b64), bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      return bytes; };
    quiet = true;
    FS().writeFile(tableFile, bytesOf(files['HiScores.dat']));
    quiet = false;
    if (typeof files.base === 'string') tableBase = bytesOf(files.base);
    unstored.add(tableFile);
    return true;
  }

  // The table's bytes as the program reads them: 0x0D 0x0A is 0x0A; a count, then 132-byte records
  // (128-byte name, 32-bit score, little-endian).
  function tableRecords(bytes) {
    const raw = [];
    for (let i = 0; i < bytes.length; ++i) if (!(bytes[i] === 0x0D && bytes[i + 1] === 0x0A)) raw.push(bytes[i]);
    const view = new DataView(Uint8Array.from(raw).buffer), records = [];
    const count = raw.length >= 4 ? view.getInt32(0, true) : 0;
    for (let r = 0; r < count && 4 + (r + 1) * 132 <= raw.length; ++r)
      records.push({ name: raw.slice(4 + r * 132, 4 + r * 132 + 128), score: view.getInt32(4 + r * 132 + 128, true) });
    return records;
  }
  function tableBytes(records) {
    const out = [], word = (v) => { for (let i = 0; i < 4; ++i) out.push((v >>> (8 * i)) & 0xFF); };
    word(records.length);
    for (const r of records) { out.push(...r.name); word(r.score); }
    const stored = [];
    for (const b of out) { if (b === 0x0A) stored.push(0x0D); stored.push(b); }
    return Uint8Array.from(stored);
  }
  const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
  // Another tab stored a table since this page's program read it: the entries the program added to
  // what it read go into that one, as the program's own store does (an equal score below).
  function mergeTables(base, ours, theirs) {
    const added = tableRecords(ours), merged = tableRecords(theirs);
    for (const r of tableRecords(base)) {
      const at = added.findIndex((a) => a.score === r.score && same(a.name, r.name));
      if (at >= 0) added.splice(at, 1);
    }
    for (const a of added) {
      const place = merged.findIndex((r) => r.score < a.score);
      if (place < 0) continue;
      merged.splice(place, 0, a);
      merged.pop();
    }
    return tableBytes(merged);
  }
  let tableBase = null;  // the table as this page's program last had it from the storage
  // Without a file the program starts from its default table.
  const defaultTable = () => {
    const name = new Array(128).fill(0);
    name[0] = 0x56; name[1] = 0x5A; name[2] = 0x51;  // "VZQ"
    return tableBytes([20000, 15000, 10000, 5000, 1000].map((score) => ({ name, score })));
  };
  let quiet = false;  // files written by the page itself, not by the program

  function save(done) {
    if (!storage || unstored.size === 0) { if (done) done(); return; }
    if (storing) { storeAgain = true; return; }
    storing = true;
    const IDBFS = FS().filesystems.IDBFS;
    const paths = [...unstored];
    unstored.clear();
    const finish = (err) => {
      storing = false;
      if (err) {
        console.error('saving to the browser storage failed: ' + err);
        for (const p of paths) unstored.add(p);
      } else {
        stats.saves++;
        if (paths.includes(tableFile)) {
          try { localStorage.removeItem(journalKey); } catch (e) { /* storage blocked */ }
          if (channel) { try { channel.postMessage({ file: tableFile, bytes: FS().readFile(tableFile) }); } catch (e) { /* gone */ } }
        }
      }
      if (storeAgain) { storeAgain = false; save(done); } else if (done) done();
    };
    IDBFS.getDB(saveDir, (err, db) => {
      if (err) return finish(err);
      let tx;
      try { tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite'); } catch (e) { return finish(e); }
      const store = tx.objectStore(IDBFS.DB_STORE_NAME);
      tx.oncomplete = () => finish(null);
      tx.onerror = () => finish(tx.error || 'the transaction failed');
      for (const p of paths) {
        // A temporary renamed away meanwhile is gone: nothing to store.
        IDBFS.loadLocalEntry(p, (e, entry) => {
          if (e) return;
          if (p !== tableFile) return IDBFS.storeRemoteEntry(store, p, entry, () => {});
          // The table: read again in the same transaction, and merged when another tab stored one.
          IDBFS.loadRemoteEntry(store, p, (e2, current) => {
            const ours = entry.contents;
            if (!e2 && current && current.contents && tableBase !== null && !same(current.contents, tableBase) &&
                !same(current.contents, ours)) {
              entry = { timestamp: new Date(), mode: entry.mode, contents: mergeTables(tableBase, ours, current.contents) };
              quiet = true;
              try { FS().writeFile(tableFile, entry.contents); } catch (err) { /* kept in the storage all the same */ }
              quiet = false;
            }
            tableBase = Uint8Array.from(entry.contents);
            IDBFS.storeRemoteEntry(store, p, entry, () => {});
          });
        });
      }
    });
  }
  if (channel) {
    channel.onmessage = (e) => {
      const m = e.data;
      if (!m || m.file !== tableFile || !(m.bytes instanceof Uint8Array) || unstored.has(tableFile) || storing) return;
      quiet = true;
      try { FS().writeFile(tableFile, m.bytes); tableBase = Uint8Array.from(m.bytes); } catch (err) { /* the folder is not there yet */ }
      quiet = false;
    };
  }

  // ---- Start: load, wait for the first click, run -------------------------------------------------
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    FS().mkdir(runDir);
    FS().mkdir(saveDir);
    if (typeof indexedDB === 'undefined' || !indexedDB) {
      // The page plays on with its files in memory.
      storageLost('IndexedDB is missing');
      return;
    }
    FS().mount(FS().filesystems.IDBFS, {}, saveDir);
    // A file of the folder replaced or closed after writing: kept in the browser's storage at once
    // (after the frame that wrote it), so a closed tab loses nothing entered.
    const fs = FS();
    const written = (p) => {
      if (quiet || typeof p !== 'string' || !p.startsWith(saveDir + '/')) return;
      unstored.add(p);
      setTimeout(save, 0);
    };
    const rename = fs.rename, close = fs.close;
    fs.rename = (from, to) => { const r = rename(from, to); written(to); return r; };
    fs.close = (stream) => {
      const p = stream.path, writing = (stream.flags & 3) !== 0;
      const r = close(stream);
      if (writing) written(p);
      return r;
    };
    Module.addRunDependency('csg-save');
    // Site storage blocked: the database cannot be opened, and the page plays on all the same.
    quiet = true;
    FS().syncfs(true, (err) => {
      quiet = false;
      if (err) storageLost(String(err));
      try { tableBase = FS().readFile(tableFile); } catch (e) { tableBase = defaultTable(); }
      // A table kept at the last leaving is newer than the stored one: stored now, then dropped.
      if (!err && readJournal()) save();
      Module.removeRunDependency('csg-save');
    });
  });
  // What the page will not run (board.js: a watched run of other rules), said in place of the start.
  let refusal = null;
  function refuse(text) {
    refusal = text;
    startLayer.classList.add('ended');
    startText.textContent = text;
  }
  Module.onRuntimeInitialized = () => {
    stats.ready = true;
    if (refusal === null) startText.textContent = 'Click to start (the game takes the mouse pointer; sound plays).';
  };
  // The program could not be loaded or stopped on an error: said where the player looks.
  Module.onAbort = (what) => {
    startLayer.hidden = false;
    startLayer.classList.add('ended');
    startText.textContent = 'The game stopped on an error: ' + what;
  };
  Module.print = (text) => console.log(text);
  // The program's messages, as the native program prints them (a fetched file named by its URL): a
  // run that ends with an error shows them on the page.
  const messages = [];
  const withUrls = (text) => { for (const [file, url] of fetchedFrom) text = text.split(file).join(url); return text; };
  Module.printErr = (text) => { console.warn(text); if (started) messages.push(withUrls(text)); };

  async function start(e) {
    if (e) e.preventDefault();
    if (!stats.ready || started || refusal !== null) return;
    started = true;
    stats.clickAt = performance.now();
    // Started by a finger: played by touch, without a pointer to lock.
    touchMode = e !== undefined && e.type === 'touchstart';
    stats.touch = touchMode;
    if (!touchMode) swallowed[e ? e.button : 0] = true;
    lockWanted = !touchMode;
    requestLock();
    canvas.focus();
    if (audioContext) audioContext.resume();
    startLayer.hidden = true;
    let args;
    try {
      args = await runArguments();
      if (Module.csgBoard) args = args.concat(await Module.csgBoard.arguments());
    } catch (err) {
      showBox(String(err));
      return;
    }
    FS().chdir(saveDir);
    stats.started = true;
    active = true;
    // A run refused at once (a bad option) returns its exit code here; one that runs ends later.
    const code = Module.callMain(args);
    if (typeof code === 'number' && stats.exited === null) exited(code);
    setTimeout(updateActive, 0);
  }
  startLayer.addEventListener('mousedown', start);
  startLayer.addEventListener('touchstart', start, { passive: false });

  window.addEventListener('pagehide', () => {
    if (started && stats.exited === null) {
      events.push([Ev.Close, 0, 0, null]);
      Module._csg_web_page_hide();
    }
    if (started) writeJournal();
    save();
  });
  window.addEventListener('pageshow', (e) => { if (e.persisted) location.reload(); });
  window.addEventListener('error', (e) => stats.errors.push(String(e.message)));

  function showBox(text) {
    const box = document.createElement('div');
    box.className = 'box';
    box.textContent = text;
    const ok = document.createElement('button');
    ok.textContent = 'OK';
    ok.addEventListener('click', () => { box.remove(); if (!boxes.firstChild) boxes.hidden = true; });
    box.appendChild(ok);
    boxes.appendChild(box);
    boxes.hidden = false;
  }

  makeAudioContext();

  function exited(code) {
    stats.exited = code;
    stats.messages = messages;
    lockWanted = false;
    if (locked()) document.exitPointerLock();
    pauseLayer.hidden = true;
    startLayer.hidden = false;
    startLayer.classList.add('ended');
    const said = code !== 0 && messages.length ? messages.join('\n') + '\n\n' : '';
    startText.textContent = said + 'The game has ended. Reload the page to play again.';
    save();
  }

  // ---- Calls from the program ----------------------------------------------------------------------
  // Each game's players, by the frame the game started (the last 100 games).
  const gamePlayers = new Map();
  let imageData = null, imagePtr = 0, imageBuffer = null;
  const context2d = canvas.getContext('2d', { alpha: false });
  return {
    stats,
    start,
    setupCanvas(width, height) { canvas.width = width; canvas.height = height; imageData = null; },
    present(ptr, width, height) {
      if (imageData === null || imagePtr !== ptr || imageBuffer !== Module.HEAPU8.buffer) {
        imageData = new ImageData(new Uint8ClampedArray(Module.HEAPU8.buffer, ptr, width * height * 4), width, height);
        imagePtr = ptr;
        imageBuffer = Module.HEAPU8.buffer;
      }
      context2d.putImageData(imageData, 0, 0);
      const now = performance.now();
      if (stats.frames === 0) stats.firstFrameAt = now;
      stats.frames++;
      if (stats.frameTimes.length < 100000) stats.frameTimes.push(now);
    },
    wantPointerLock(wanted) {
      if (touchMode) return;
      // The game lets go of the pointer whenever it loses the focus: while the page holds it paused,
      // that is only the echo of the page's own pause, and the lock is still wanted back.
      if (!wanted && !active && stats.exited === null) return;
      lockWanted = wanted;
      if (!wanted && locked()) document.exitPointerLock();
      updateActive();
    },
    openAudio(sampleRate) {
      rate = sampleRate;
      openedAt = audioContext ? audioContext.currentTime : 0;
      return audioContext !== null;
    },
    closeAudio() {},
    audioClock() {
      if (!outputRunning()) return -1;
      return (audioContext.currentTime - openedAt) * rate;
    },
    playSamples(ptr, count) {
      if (!outputRunning()) return;
      const samples = Module.HEAPF32.slice(ptr >> 2, (ptr >> 2) + count);
      if (stats.audio.mode === 'worklet') {
        node.port.postMessage({ samples }, [samples.buffer]);
      } else if (fallback.queued < rate / 2) {
        for (let i = 0; i < count; ++i) stats.audio.peak = Math.max(stats.audio.peak, Math.abs(samples[i]));
        fallback.queue.push(samples); fallback.queued += count;
      }
    },
    audioStats() { if (node && node.port) node.port.postMessage({ stats: true }); return stats.audio; },
    // One queued event into the program's record at ptr (CsgPageEvents.layout); 0 when none.
    takeEvent(ptr, nameCapacity) {
      const ev = events.shift();
      if (!ev) return 0;
      const at = CsgPageEvents.layout;
      Module.HEAP32[(ptr + at.kindOffset) >> 2] = ev[0];
      Module.HEAP32[(ptr + at.aOffset) >> 2] = ev[1];
      Module.HEAP32[(ptr + at.bOffset) >> 2] = ev[2];
      Module.stringToUTF8(ev[3] || '', ptr + at.nameOffset, Math.min(nameCapacity, at.nameBytes));
      return 1;
    },
    pollPads,
    crossHair(x, y, text) {
      cross.x = x; cross.y = y;
      if (text !== cross.text) {
        // A finger held across the change lets go of its button; its touch ends here.
        for (const held of touches.values()) if (held.button >= 0) events.push([Ev.Button, held.button, 0, null]);
        cross.text = text;
        touches.clear();
      }
    },
    showCursor(shown) { canvas.style.cursor = shown ? 'default' : 'none'; },
    messageBox(text) { stats.boxes.push(text); showBox(text); },
    exited,
    gameStarted(frame, players) {
      gamePlayers.set(frame, players);
      if (gamePlayers.size > 100) gamePlayers.delete(gamePlayers.keys().next().value);
    },
    playersOf(frame) { return gamePlayers.get(frame) ?? null; },
    fetchFile,
    refuse,
    readFile(path) { try { return FS().readFile(path); } catch (e) { return null; } },
  };
})();
