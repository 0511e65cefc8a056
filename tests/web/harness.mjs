// What the browser tests and the web benchmark share: a static server for build/web on a port of
// its own, Debian's Chromium driven through playwright-core, and helpers that read the game
// through the page's hooks (its trace lines, its scene dump, its state).
//
// Every wait is bounded and says what it waited for when it gives up: SwiftShader on a shared
// machine is slow, so the bounds are generous, but a hang must still end in a readable failure.
import { once } from 'node:events';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const pageRoot = process.env.BD_WEB_ROOT || path.join(repo, 'build/web');
export const shotDir = process.env.BD_WEB_SHOTS || path.join(repo, 'build/web-test/shots');

// The page's own files; a test that finds one missing says so before a browser is started.
export const pageFiles = ['index.html', 'brawn-dash.js', 'brawn-dash.wasm', 'brawn-dash.data'];

export function missingPageFiles(root = pageRoot) {
  return pageFiles.filter((f) => !fs.existsSync(path.join(root, f)));
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.json': 'application/json',
};

// Serves `root` on 127.0.0.1 at a port the kernel picks, so a test never meets a developer's
// `./play --web` on 8080. `fail` maps a file name to the status to answer it with, which is how a
// test stands in for a download that breaks; `slow` maps a file name to the milliseconds its
// download is spread over, as on a slow connection.
export async function startServer({ root = pageRoot, fail = {}, slow = {} } = {}) {
  const base = fs.realpathSync(root);
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(base, path.normalize(name));
    const status = fail[path.basename(file)];
    if (status) {
      res.writeHead(status, { 'Content-Type': 'text/plain' }).end(`refused by the test: ${name}`);
      return;
    }
    if (!file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end(`not found: ${name}`);
        return;
      }
      res.writeHead(200, {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Content-Length': st.size,
        'Cache-Control': 'no-store',
      });
      if (req.method === 'HEAD') res.end();
      else if (slow[path.basename(file)]) trickle(file, res, slow[path.basename(file)]);
      else fs.createReadStream(file).pipe(res);
    });
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(() => resolve());
    }),
  };
}

// The file in twenty pieces, evenly spread over `ms`.
function trickle(file, res, ms) {
  const bytes = fs.readFileSync(file);
  const piece = Math.ceil(bytes.length / 20);
  let at = 0;
  const timer = setInterval(() => {
    if (res.destroyed) {
      clearInterval(timer);
      return;
    }
    res.write(bytes.subarray(at, at + piece));
    at += piece;
    if (at >= bytes.length) {
      clearInterval(timer);
      res.end();
    }
  }, ms / 20);
}

// Headless Debian Chromium, WebGL 2 through ANGLE on SwiftShader (the machine has no GPU).
// `webgl: false` switches the 3D APIs off, as on a browser or device that has none.
export async function launchBrowser({ webgl = true } = {}) {
  const executablePath = process.env.BD_CHROMIUM || '/usr/bin/chromium';
  if (!fs.existsSync(executablePath)) {
    throw new Error(`no Chromium at ${executablePath}: scripts/web-deps.sh installs Debian's chromium`);
  }
  const args = webgl
    ? ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist']
    : ['--disable-3d-apis', '--disable-webgl', '--disable-webgl2'];
  // A page in a background tab would be throttled; the tests have one page at a time in front.
  args.push('--disable-background-timer-throttling', '--disable-renderer-backgrounding');
  return chromium.launch({ executablePath, headless: true, args, timeout: 60_000 });
}

// A phone held upright: a touch screen, its pixel ratio, a portrait viewport.
export const phone = { viewport: { width: 360, height: 640 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };
// A desktop browser window, taller than wide as the game wants, with a mouse and no touch screen.
export const desktop = { viewport: { width: 600, height: 900 }, deviceScaleFactor: 1, hasTouch: false, isMobile: false };
// The size the frame-time target is set at, one CSS pixel to one device pixel.
export const benchScreen = { viewport: { width: 540, height: 960 }, deviceScaleFactor: 1, hasTouch: true };

function query(params) {
  const q = new URLSearchParams({ trace: '1', ...params });
  return `?${q}`;
}

// One page of the game with its trace collected on the node side as it arrives, so a wait never
// misses a line between two looks (window.brawnTrace starts empty on each load).
export class GamePage {
  constructor(page, url, name) {
    this.page = page;
    this.url = url;
    this.name = name;
    this.lines = [];
    // Uncaught exceptions of the page, and its console's errors (a failed fetch lands there).
    this.errors = [];
    this.consoleErrors = [];
    this.waiters = new Set();
    page.on('pageerror', (e) => this.errors.push(String(e && e.stack ? e.stack : e)));
    page.on('console', (m) => {
      if (m.type() === 'error') this.consoleErrors.push(m.text());
    });
  }

  // `init` runs in the page before its own scripts too, after the trace hook is in place.
  static async open(context, url, params = {}, name = 'page', { touch = true, init } = {}) {
    const page = await context.newPage();
    const game = new GamePage(page, url, name);
    game.touchInput = touch;
    await page.exposeFunction('__bdTraceToNode', (doc, line) => game.#take(doc, line));
    // Before the page's own scripts, so the first trace line is not missed. Each document tags its
    // lines, so a line the previous page sent on its way out is not taken for the new page's.
    await page.addInitScript(() => {
      const doc = `${performance.timeOrigin}-${Math.random()}`;
      window.onBrawnTrace = (line) => window.__bdTraceToNode(doc, line);
    });
    if (init) await page.addInitScript(init);
    await game.goto(params);
    return game;
  }

  #take(doc, line) {
    if (doc === this.oldDoc) return;
    this.doc = doc;
    let entry;
    try {
      entry = JSON.parse(line);
    } catch {
      entry = { kind: 'unparsed', line };
    }
    this.lines.push(entry);
    for (const w of this.waiters) w();
  }

  // Opens the game again in the same tab (the same browser storage), with these options.
  async goto(params = {}) {
    this.mark = this.lines.length;
    this.oldDoc = this.doc;
    await this.page.goto(this.url + query(params), { waitUntil: 'load', timeout: 60_000 });
  }

  // Lines of the current load only.
  get trace() {
    return this.lines.slice(this.mark);
  }

  // Waits for a trace line of the current load that `match` accepts, and returns it.
  // `what` names it in the failure, which also shows the page's state and the last lines seen.
  waitForTrace(match, what, timeout = 60_000) {
    const find = () => this.lines.slice(this.mark).find((e) => match(e));
    const found = find();
    if (found) return Promise.resolve(found);
    return new Promise((resolve, reject) => {
      const check = () => {
        const e = find();
        if (!e) return;
        clearTimeout(timer);
        this.waiters.delete(check);
        resolve(e);
      };
      const timer = setTimeout(async () => {
        this.waiters.delete(check);
        reject(new Error(`${this.name}: no trace line for ${what} within ${timeout / 1000} s; ${await this.describe()}`));
      }, timeout);
      this.waiters.add(check);
    });
  }

  // Waits until `fn` (run in the page) returns a truthy value, and returns it.
  async waitInPage(fn, arg, what, timeout = 60_000) {
    try {
      const handle = await this.page.waitForFunction(fn, arg, { timeout, polling: 100 });
      return await handle.jsonValue();
    } catch (e) {
      throw new Error(`${this.name}: ${what} did not happen within ${timeout / 1000} s (${e.message.split('\n')[0]}); ${await this.describe()}`);
    }
  }

  async waitForState(state, timeout = 60_000) {
    return this.waitInPage((s) => document.body && document.body.dataset.state === s, state,
      `the page's state "${state}"`, timeout);
  }

  // What a failure message shows of the page: its state, its message, errors, the last lines.
  async describe() {
    let state = '?';
    let message = '';
    try {
      [state, message] = await this.page.evaluate(() => [
        document.body ? document.body.dataset.state : 'no body',
        (document.querySelector('#message') || {}).textContent || '',
      ]);
    } catch (e) {
      state = `unreadable (${e.message.split('\n')[0]})`;
    }
    const last = this.trace.slice(-5).map((e) => JSON.stringify(e)).join(' ');
    return `page state "${state}", message "${message.trim()}", ${this.trace.length} trace lines this load` +
      (last ? ` (last: ${last})` : '') + (this.errors.length ? `; page errors: ${this.errors.slice(-3).join(' | ')}` : '') +
      (this.consoleErrors.length ? `; console errors: ${this.consoleErrors.slice(-3).join(' | ')}` : '');
  }

  async dump() {
    const text = await this.page.evaluate(() => window.brawnDump());
    return typeof text === 'string' ? JSON.parse(text) : text;
  }

  // The world position of the first object of that name in the dump, or null.
  async positionOf(name) {
    const dump = await this.dump();
    const stack = [];
    for (const scene of dump.scenes || []) stack.push(...(scene.objects || []));
    while (stack.length) {
      const o = stack.shift();
      if (o.name === name) return o.position;
      stack.push(...(o.children || []));
    }
    return null;
  }

  // Waits for `n` more animation frames of the page.
  async frames(n) {
    await this.page.evaluate((count) => new Promise((resolve) => {
      let left = count;
      const step = () => (--left <= 0 ? resolve() : requestAnimationFrame(step));
      requestAnimationFrame(step);
    }), n);
  }

  async screenshot(file) {
    fs.mkdirSync(shotDir, { recursive: true });
    const where = path.join(shotDir, file);
    const png = await this.page.screenshot({ path: where });
    return { where, png };
  }

  // Input through Chromium's own pipeline, as a finger or a mouse gives it: with `touch`, real
  // touch events (touchstart, touchmove, touchend); otherwise mouse presses and moves.
  async cdp() {
    if (!this.session) this.session = await this.page.context().newCDPSession(this.page);
    return this.session;
  }

  async pointer(phase, x, y) {
    if (!this.touchInput) {
      if (phase === 'start') {
        await this.page.mouse.move(x, y);
        await this.page.mouse.down();
      } else if (phase === 'move') await this.page.mouse.move(x, y);
      else await this.page.mouse.up();
      return;
    }
    const type = { start: 'touchStart', move: 'touchMove', end: 'touchEnd' }[phase];
    const s = await this.cdp();
    await s.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: phase === 'end' ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }],
    });
  }

  async tap(x, y) {
    await this.pointer('start', x, y);
    await this.frames(2);
    await this.pointer('end', x, y);
  }

  // A drag from (x0, y) to (x1, y) in `steps` moves, a frame apart, so the game sees each one.
  async drag(x0, x1, y, steps = 10) {
    await this.pointer('start', x0, y);
    await this.frames(1);
    for (let i = 1; i <= steps; i++) {
      await this.pointer('move', x0 + ((x1 - x0) * i) / steps, y);
      await this.frames(1);
    }
    await this.pointer('end', x1, y);
  }
}

// The page keeps its preferences folder, /persist, in IndexedDB through the toolchain's IDBFS:
// one record per path in the store FILE_DATA of the database named after the folder. This reads
// or writes that store directly, as the browser keeps it between visits: `put` a file's text, or
// list every file (path to text).
async function persisted(page, op, file, text) {
  return page.evaluate(async ([op, file, text]) => {
    const ask = (r) => new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    const open = indexedDB.open('/persist', 21);
    open.onupgradeneeded = () => open.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
    const db = await ask(open);
    const tx = db.transaction('FILE_DATA', op === 'put' ? 'readwrite' : 'readonly');
    const done = new Promise((resolve, reject) => {
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    });
    const store = tx.objectStore('FILE_DATA');
    let files = null;
    if (op === 'put') {
      store.put({ timestamp: new Date(), mode: 0o100644, contents: new TextEncoder().encode(text) }, file);
    } else {
      const [keys, values] = [await ask(store.getAllKeys()), await ask(store.getAll())];
      files = {};
      keys.forEach((k, i) => { if (values[i].contents) files[k] = new TextDecoder().decode(values[i].contents); });
    }
    await done;
    db.close();
    return files;
  }, [op, file, text]);
}

export const storedFiles = (page) => persisted(page, 'list');
export const storeFile = (page, file, text) => persisted(page, 'put', file, text);

// Statistics of a PNG, decoded by the browser itself: how many distinct colours (to 4 bits a
// channel) and how much the brightness varies. A blank or single-colour canvas has one colour and
// no spread; a drawn scene has hundreds.
export async function pictureStats(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.naturalWidth;
    c.height = img.naturalHeight;
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const { data } = ctx.getImageData(0, 0, c.width, c.height);
    const colours = new Set();
    let sum = 0;
    let sum2 = 0;
    const n = data.length / 4;
    for (let i = 0; i < data.length; i += 4) {
      colours.add(((data[i] >> 4) << 8) | ((data[i + 1] >> 4) << 4) | (data[i + 2] >> 4));
      const y = 0.2126 * data[i] + 0.7152 * data[i + 1] + 0.0722 * data[i + 2];
      sum += y;
      sum2 += y * y;
    }
    const mean = sum / n;
    return { width: c.width, height: c.height, colours: colours.size, mean, spread: Math.sqrt(Math.max(0, sum2 / n - mean * mean)) };
  }, png.toString('base64'));
}
