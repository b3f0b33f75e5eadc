// The page's side of a high-score board: the boards beside the game (today's challenge and the
// classic board, top 10, the player's own runs marked), "Today's challenge" and "Plain start" next
// to "Click to start", the session asked for, the run of each game cut from the session's recording
// and sent as the game ends, its verdict shown, and "Watch" on every row. A run still being sent is
// kept in the browser's storage (IndexedDB) and sent on the next visit while the board's allowance
// lasts; leaving the page meanwhile asks first. Without a board (none in
// the query's board=URL, none in index.html's CsgBoardSite) it does nothing and the page plays as
// ever. Loaded after page.js.
'use strict';

Module.csgBoard = (function () {
  const query = new URLSearchParams(location.search);
  const site = window.CsgBoardSite || { board: '', boards: [] };
  const board = (query.get('board') || site.board || '').replace(/\/+$/, '');
  if (!board) return null;
  const api = board + '/api/v1';
  const rules = 1;
  const runDir = '/run';
  const traceFile = runDir + '/trace.jsonl';
  const recordFile = runDir + '/record.dem';
  const ownKey = 'citadelskyguard:board-runs';
  const nameKey = 'citadelskyguard:board-name';
  const watching = query.has('play') && query.has('watching');

  // Runs go to the page's own origin and to the boards index.html lists; any other only when the
  // player agrees.
  const listed = [location.origin, ...(site.boards || []).map((b) => new URL(b, location.href).origin)];
  const trusted = listed.includes(new URL(board, location.href).origin);
  let agreed = trusted;
  const state = { session: null, runs: [], messages: [], own: [], sending: [] };
  try { state.own = JSON.parse(localStorage.getItem(ownKey) || '[]'); } catch (e) { state.own = []; }

  // ---- The panel -----------------------------------------------------------------------------------
  const panel = document.createElement('div');
  panel.id = 'boards';
  panel.innerHTML =
    '<div id="board-status" aria-live="polite"></div>' +
    '<section><h2>Today\'s challenge</h2><table id="board-daily"></table></section>' +
    '<section><h2>Classic</h2><table id="board-classic"></table></section>';
  document.body.appendChild(panel);
  const statusLine = panel.querySelector('#board-status');
  function say(text) {
    statusLine.textContent = text;
    state.messages.push(text);
  }

  const today = () => new Date().toISOString().substring(0, 10);
  const boardNames = () => ({
    daily: state.session && state.session.mode === 'challenge' && state.session.board
      ? state.session.board : 'r' + rules + '-challenge-' + today(),
    classic: 'r' + rules + '-classic',
  });

  function watchUrl(row) {
    const q = new URLSearchParams();
    if (query.has('board')) q.set('board', query.get('board'));
    q.set('play', api + '/runs/' + row.run + '/demo');
    q.set('watching', row.name + ' ' + row.score);
    if (query.has('trace')) q.set('trace', '');
    return location.pathname + '?' + q.toString();
  }

  async function refresh() {
    const names = boardNames();
    for (const [key, name] of Object.entries(names)) {
      const table = panel.querySelector('#board-' + key);
      table.dataset.board = name;
      let rows = [];
      try {
        const r = await fetch(api + '/boards/' + encodeURIComponent(name) + '?limit=10');
        if (r.ok) rows = (await r.json()).rows || [];
      } catch (e) { rows = null; }
      table.replaceChildren();
      if (rows === null || rows.length === 0) {
        const tr = table.insertRow();
        tr.insertCell().textContent = rows === null ? 'The board cannot be reached.' : 'No runs yet.';
        continue;
      }
      for (const row of rows) {
        const tr = table.insertRow();
        if (state.own.includes(row.run)) tr.className = 'own';
        tr.dataset.run = row.run;
        for (const text of [row.rank, row.name, row.score, 'L' + row.level]) tr.insertCell().textContent = String(text);
        const watch = document.createElement('a');
        watch.textContent = 'Watch';
        watch.href = watchUrl(row);
        tr.insertCell().appendChild(watch);
      }
    }
  }

  // A run is sent as the desktop game sends it: tried again after 1 s, doubling to 30 s (or after
  // the board's Retry-After, when longer) while the board cannot be reached, answers 5xx or asks to
  // wait (429), for 9 minutes after the game's end (the board takes it up to 10); a 409 naming the
  // run was a sending that arrived. Says how it goes, and keeps it in `sending` (what the tests read;
  // its endedAt is the game's end on the page's clock); returns the board's answer, or null.
  const kSendingAllowanceMs = 540000;
  const kFirstRetryMs = 1000, kLongestRetryMs = 30000;
  const clockTime = (at) => new Date(at).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });
  async function deliver(sending, path, headers, body) {
    const endedAt = sending.endedAt;
    const until = clockTime(Date.now() - (performance.now() - endedAt) + kSendingAllowanceMs);
    const finish = (outcome, text) => { sending.outcome = outcome; say(text); return null; };
    say('Verifying\u2026');
    for (let backoff = kFirstRetryMs; ; backoff = Math.min(backoff * 2, kLongestRetryMs)) {
      let answer, status = 0, retryAfter = 0;
      sending.tries.push(performance.now() - endedAt);
      sending.next = null;
      sending.requesting = true;
      try {
        const r = await fetch(api + path, { method: 'POST', headers, body });
        status = r.status;
        retryAfter = Number(r.headers.get('Retry-After')) || 0;
        answer = await r.json().catch(() => ({ message: 'HTTP ' + r.status }));
      } catch (err) {
        answer = { message: err.message };
      } finally {
        sending.requesting = false;
      }
      if (status === 202 || (status === 409 && typeof answer.run === 'string')) {
        sending.outcome = 'sent';
        return answer;
      }
      if (status !== 0 && status !== 429 && status < 500) return finish('refused', 'Not ranked: ' + answer.message);
      const why = status ? 'The board cannot take this game\'s run yet (' + status + ': ' + answer.message + ')'
                         : 'The board cannot be reached (' + answer.message + ')';
      const delay = Math.max(backoff, retryAfter * 1000);
      if (performance.now() + delay > endedAt + kSendingAllowanceMs)
        return finish('given up', why + ': this game\'s run was not sent by ' + until + ', so it is not ranked.');
      const tries = sending.tries.length;
      say(why + '; trying again in ' + Math.round(delay / 1000) + ' s, until ' + until + ' (' + tries +
          (tries === 1 ? ' try' : ' tries') + ' so far)\u2026');
      sending.next = performance.now() - endedAt + delay;
      await new Promise((r) => setTimeout(r, delay));
    }
  }

  // ---- Runs kept until the board has them ----------------------------------------------------------
  // Each run being sent is kept in IndexedDB (a run may be megabytes) under its board, session and
  // first frame, with the time its game ended, until the board takes it (202 or a 409 naming it),
  // refuses it or its allowance is over. A run is sent only under its Web Lock, so no two tabs send
  // it at once; a tab that finds one kept waits for the lock and sends it only if it is still kept.
  const storeName = 'pending';
  const keptRuns = new Promise((resolve) => {
    let open;
    try { open = indexedDB.open('citadelskyguard-board', 1); } catch (e) { resolve(null); return; }
    open.onupgradeneeded = () => open.result.createObjectStore(storeName, { keyPath: 'key' });
    open.onsuccess = () => resolve(open.result);
    open.onerror = open.onblocked = () => resolve(null);
  });
  // One request in a transaction of its own; its result once the transaction is done, null if the
  // storage cannot be used (the run is then sent from this tab only, as it stays open).
  function kept(mode, act) {
    return keptRuns.then((db) => db === null ? null : new Promise((resolve) => {
      let request;
      try {
        const tx = db.transaction(storeName, mode);
        request = act(tx.objectStore(storeName));
        tx.oncomplete = () => resolve(request.result ?? null);
        tx.onerror = tx.onabort = () => resolve(null);
      } catch (e) { resolve(null); }
    }));
  }
  const lockName = (key) => 'citadelskyguard-run ' + key;
  const withLock = (key, fn) => (navigator.locks ? navigator.locks.request(lockName(key), fn) : fn());
  // Leaving while a run is on its way asks first.
  window.addEventListener('beforeunload', (e) => {
    if (state.sending.some((s) => s.outcome === null)) { e.preventDefault(); e.returnValue = ''; }
  });

  // A kept run sent (holding its lock): dropped from storage once it is sent, refused or given up.
  // Returns the board's answer, or null.
  async function sendKept(run, sending) {
    let body = new Blob([run.demo]);
    const headers = { 'Content-Type': 'text/plain' };
    if (window.CompressionStream) {
      body = await new Response(body.stream().pipeThrough(new CompressionStream('gzip'))).blob();
      headers['Content-Encoding'] = 'gzip';
    }
    const answer = await deliver(sending, '/sessions/' + run.session + '/runs?scores=' + run.scores + '&trace=' +
                                 run.digest + '&start=' + run.start, headers, body);
    await kept('readwrite', (s) => s.delete(run.key));
    return answer;
  }
  // Its tries and the next one, in milliseconds after the game's end (at endedAt on the page's clock).
  function newSending(first, endedAt) {
    const sending = { first, endedAt, tries: [], next: null, requesting: false, outcome: null };
    state.sending.push(sending);
    return sending;
  }

  // The runs a page left unsent, for this board: each sent again for what is left of its allowance,
  // or dropped when none is.
  async function resumeKept() {
    for (const run of (await kept('readonly', (s) => s.getAll())) || []) {
      if (run.api !== api) continue;
      withLock(run.key, async () => {
        const still = await kept('readonly', (s) => s.get(run.key));
        if (still === null) return;  // sent by another tab meanwhile
        const age = Date.now() - still.endedAt;
        if (age < 0 || age >= kSendingAllowanceMs) {
          await kept('readwrite', (s) => s.delete(still.key));
          say('The run of the game that ended at ' + clockTime(still.endedAt) + ' was not sent within ' +
              kSendingAllowanceMs / 60000 + ' minutes of its end, so it is not ranked.');
          return;
        }
        say('Sending the run of the game that ended at ' + clockTime(still.endedAt) + '\u2026');
        const sending = newSending(still.start, performance.now() - age);
        const answer = await sendKept(still, sending);
        if (answer !== null) showVerdict(answer, sending);
      });
    }
  }

  // ---- Watching a run ------------------------------------------------------------------------------
  // The boards shown are this rules version's; a run of other rules (a link kept from an older page,
  // say) plays in the page of its version where index.html names one (CsgBoardSite.pages), opened
  // with the same query. Else this page says it cannot show it, and does not play it: the refusal,
  // or null for a run of this page's rules (or a demo that cannot be read, which the start says).
  async function checkRules() {
    let bytes;
    try { bytes = await Module.csg.fetchFile(query.get('play')); } catch (e) { return null; }
    let version = 1;  // a demo without the item is of the first rules
    for (const line of new TextDecoder().decode(bytes.subarray(0, 8192)).split('\n')) {
      if (/^[0-9]/.test(line)) break;  // the header ends at the first frame's line
      const m = /^rules ([0-9]+)$/.exec(line);
      if (m) version = Number(m[1]);
    }
    if (version === rules) return null;
    const page = (site.pages || {})[version];
    if (page) {
      const url = new URL(page, location.href);
      url.search = location.search;
      say('This run was played by the rules of version ' + version + ': opening the page that plays them\u2026');
      location.replace(url.href);
      return 'This run plays in the page of rules version ' + version + '.';
    }
    const refusal = 'This run was played by the rules of version ' + version + '; this page plays version ' + rules +
                    ' and cannot show it.';
    say(refusal);
    Module.csg.refuse(refusal);
    return refusal;
  }

  if (watching) {
    const back = document.createElement('a');
    const q = new URLSearchParams();
    if (query.has('board')) q.set('board', query.get('board'));
    back.href = location.pathname + (q.toString() ? '?' + q.toString() : '');
    back.textContent = 'Back to playing';
    back.id = 'board-back';
    say('Watching ' + query.get('watching') + '.');
    panel.insertBefore(back, statusLine.nextSibling);
    refresh();
    resumeKept();
    const checked = checkRules();
    return {
      arguments: async () => {
        const refusal = await checked;
        if (refusal) throw new Error(refusal);
        return [];
      },
      state,
    };
  }

  // ---- Starting: the session's seed and challenge, the session recorded --------------------------
  const startText = document.getElementById('start-text');
  const buttons = document.createElement('div');
  buttons.id = 'board-start';
  buttons.innerHTML =
    '<label>Name <input id="board-name" maxlength="3" size="3" pattern="[A-Za-z0-9 ]{0,3}"></label> ' +
    '<button id="board-daily-start">Today\'s challenge</button> <button id="board-plain-start">Plain start</button>';
  startText.parentNode.insertBefore(buttons, startText.nextSibling);
  const nameField = buttons.querySelector('#board-name');
  nameField.value = localStorage.getItem(nameKey) || '';
  // The buttons' clicks are their own, not the layer's "Click to start".
  for (const el of buttons.querySelectorAll('input, button, label'))
    el.addEventListener('mousedown', (e) => e.stopPropagation());

  let mode = query.has('board-session') ? 'given' : null;
  async function begin(wanted, e) {
    mode = wanted;
    if (!agreed) agreed = window.confirm('Send your runs to the board at ' + board + '? It publishes them for anyone to watch.');
    Module.csg.start(e);
  }
  buttons.querySelector('#board-daily-start').addEventListener('click', (e) => begin('daily', e));
  buttons.querySelector('#board-plain-start').addEventListener('click', (e) => begin('classic', e));

  // What the program is started with: a session's seed and challenge, its recording and trace.
  async function startArguments() {
    // One game a page: once it has started the buttons are gone, as "Click to start" is.
    buttons.hidden = true;
    if (mode === null || (!agreed && mode !== 'given')) return [];
    if (mode === 'given') {
      state.session = { session: query.get('board-session'), board: null, mode: query.has('challenge') ? 'challenge' : 'classic' };
    } else {
      const name = nameField.value.toUpperCase().replace(/[^A-Z0-9 ]/g, '').substring(0, 3);
      localStorage.setItem(nameKey, name);
      const request = { mode: mode, program: '1.0.0', rules };
      if (name) request.name = name;
      try {
        const r = await fetch(api + '/sessions', { method: 'POST', headers: { 'Content-Type': 'application/json' },
                                                   body: JSON.stringify(request) });
        const answer = await r.json();
        if (r.status !== 201) throw new Error(answer.message || ('HTTP ' + r.status));
        state.session = answer;
      } catch (err) {
        say('The board cannot be reached (' + err.message + '): this game plays, but it will not be ranked.');
        return [];
      }
    }
    watchGames();
    const args = [];
    if (mode !== 'given') {
      args.push('--seed', String(state.session.seed));
      if (state.session.challenge) args.push('--challenge', state.session.challenge);
    }
    if (!query.has('record')) args.push('--record', recordFile);
    if (!query.has('trace')) args.push('--trace', traceFile);
    say('Playing for ' + (state.session.board || 'the board') + '.');
    return args;
  }

  // ---- Each game's end, from the trace: its run cut from the recording and sent ------------------
  const decoder = new TextDecoder();
  function readText(path) {
    try { return decoder.decode(Module.FS.readFile(path)); } catch (e) { return null; }
  }
  // The trace's whole lines read so far (read on from where the last look ended), and the game
  // under way: its first frame, whether a second player had a turn, the last scores.
  let trace = '';
  let traceBytes = 0;
  let inGame = null;
  // A game that has ended, sent once every line of its last frame is read.
  let ended = null;
  function send(upTo) {
    gameEnded(ended.game, ended.lastFrame, upTo);
    ended = null;
  }
  function readTraceLines() {
    const FS = Module.FS;
    let stream;
    try { stream = FS.open(query.has('trace') ? runDir + '/trace.jsonl' : traceFile, 'r'); } catch (e) { return ''; }
    try {
      const size = FS.stat(stream.path).size;
      if (size <= traceBytes) return '';
      const bytes = new Uint8Array(size - traceBytes);
      FS.read(stream, bytes, 0, bytes.length, traceBytes);
      const whole = bytes.lastIndexOf(10) + 1;
      traceBytes += whole;
      return decoder.decode(bytes.subarray(0, whole));
    } finally {
      FS.close(stream);
    }
  }
  function watchGames() {
    setInterval(() => {
      const lines = readTraceLines();
      for (const text of lines.split('\n')) {
        if (text === '') continue;
        const line = JSON.parse(text);
        if (ended !== null && line.f > ended.lastFrame) send(trace);
        trace += text + '\n';
        if (line.ev === 'state') {
          const playing = line.state !== 0 && line.state !== 1;
          // How many play: the program tells at the game's first frame (the trace says so only at the
          // second player's first turn, which an abandoned game may never reach).
          if (playing && inGame === null)
            inGame = { first: line.f, players: Module.csg.playersOf(line.f) || 1, scores: [0, 0] };
          if (!playing && inGame !== null) {
            ended = { game: inGame, lastFrame: line.f };
            inGame = null;
          }
        } else if (inGame !== null && line.ev === 'turn' && line.player === 2) {
          inGame.players = 2;
        } else if (inGame !== null && line.ev === 'score') {
          inGame.scores = [line.p1, line.p2];
        }
      }
      if (ended !== null && Module.csg.stats.exited !== null) send(trace);
    }, 100);
  }

  async function gameEnded(game, lastFrame, trace) {
    const demo = readText(query.has('record') ? runDir + '/record.dem' : recordFile);
    const cut = demo === null ? -1 : demo.search(new RegExp('^' + lastFrame + ' time [^\\n]*\\n', 'm'));
    if (cut < 0) { say('This game\'s run could not be cut from the recording; it is not ranked.'); return; }
    const digest = Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(trace))))
      .map((b) => b.toString(16).padStart(2, '0')).join('');
    const run = { key: api + ' ' + state.session.session + ' ' + game.first, api, session: state.session.session,
                  start: game.first, scores: game.scores.slice(0, game.players).join(','), digest,
                  demo: demo.substring(0, demo.indexOf('\n', cut) + 1), endedAt: Date.now() };
    const sending = newSending(game.first, performance.now());
    const answer = await withLock(run.key, async () => {
      await kept('readwrite', (s) => s.put(run));
      return sendKept(run, sending);
    });
    if (answer !== null) showVerdict(answer, sending);
  }

  async function showVerdict(answer, sending) {
    state.own.push(answer.run);
    localStorage.setItem(ownKey, JSON.stringify(state.own.slice(-200)));
    if (sending.tries.length > 1) say('Sent; verifying\u2026');
    // The verdict, looked for during 2 minutes.
    const giveUp = performance.now() + 120000;
    for (let delay = 200; performance.now() < giveUp; delay = Math.min(delay * 2, 2000)) {
      await new Promise((r) => setTimeout(r, delay));
      let verdict;
      try { verdict = await (await fetch(api + '/runs/' + answer.run)).json(); } catch (e) { continue; }
      if (verdict.state === 'verified') {
        const line = (p) => (p.rank ? 'rank ' + p.rank : 'not ranked (not this session\'s best)') + ' (' + p.name + ', ' + p.score + ')';
        const [first, ...others] = verdict.players;
        say((first.rank ? 'Verified: rank ' + first.rank + ' on ' + verdict.board + ' (' + first.name + ', ' + first.score + ')'
                        : 'Verified: ' + first.score + ', not ranked (not this session\'s best)') +
            others.map((p) => '; player ' + p.player + ': ' + line(p)).join(''));
        state.runs.push(verdict);
        break;
      }
      if (verdict.state === 'rejected') {
        say('Rejected: ' + verdict.reason.message);
        state.runs.push(verdict);
        break;
      }
    }
    if (!state.runs.some((v) => v.run === answer.run)) say('The run is still being verified: see ' + api + '/runs/' + answer.run);
    refresh();
  }

  refresh();
  resumeKept();
  return { arguments: startArguments, state };
})();
