// The web build's figures for ./benchmark --web: what the page costs to download, how soon it is
// playable, how fast its wasm simulates against the native binary in the same sitting, and what a
// frame costs the page's main thread under SwiftShader. Measures only; ./benchmark sets the targets.
//   node bench/web/web_bench.mjs NATIVE_BINARY OUT.json
// Sections that cannot run (no page build, no node build) are written as {"error": "..."}.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import {
  benchScreen, GamePage, launchBrowser, missingPageFiles, pageRoot, repo, startServer,
} from '../../tests/web/harness.mjs';

const [native, out] = process.argv.slice(2);
if (!native || !out) {
  console.error('usage: node bench/web/web_bench.mjs NATIVE_BINARY OUT.json');
  process.exit(2);
}
const nodeBuild = path.join(repo, 'build/web-node/brawn-dash.js');
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const percentile = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'bd-web-bench-'));

// Every file the page fetches, as served (raw) and as a server's gzip at its usual level 6 would
// send it.
function transfer() {
  const missing = missingPageFiles();
  if (missing.length) return { error: `no page build in ${pageRoot} (missing ${missing.join(', ')})` };
  const files = {};
  let raw = 0;
  let gzip = 0;
  for (const name of fs.readdirSync(pageRoot).sort()) {
    const file = path.join(pageRoot, name);
    if (!fs.statSync(file).isFile()) continue;
    const bytes = fs.readFileSync(file);
    const z = zlib.gzipSync(bytes, { level: 6 }).length;
    files[name] = { raw: bytes.length, gzip: z };
    raw += bytes.length;
    gzip += z;
  }
  return { raw_bytes: raw, gzip_bytes: gzip, files };
}

// One headless run of a build to the end of level 1 with the bot, or stopped at `frames`.
function run(command, args, frames) {
  const prefs = path.join(scratch, `prefs-${process.hrtime.bigint()}.json`);
  const stop = frames ? ['--frames', String(frames)] : ['--levels', '1'];
  const t0 = process.hrtime.bigint();
  const r = spawnSync(command, [...args, '--headless', '--autoplay', '--seed', '1', '--prefs', prefs, ...stop],
    { encoding: 'utf8', timeout: 300_000 });
  const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
  fs.rmSync(prefs, { force: true });
  if (r.status !== 0) throw new Error(`${command} ${args.join(' ')} exited ${r.status ?? r.signal}: ${(r.stderr || '').trim().split('\n').pop()}`);
  return seconds;
}

// The frames from the level built to the Next tap, read off one traced run.
function levelFrames(command, args) {
  const trace = path.join(scratch, 'frames.jsonl');
  const prefs = path.join(scratch, 'frames-prefs.json');
  const r = spawnSync(command, [...args, '--headless', '--autoplay', '--seed', '1', '--levels', '1', '--prefs', prefs, '--trace', trace],
    { encoding: 'utf8', timeout: 300_000 });
  if (r.status !== 0) throw new Error(`${command} ${args.join(' ')} exited ${r.status ?? r.signal}: ${(r.stderr || '').trim().split('\n').pop()}`);
  let built = -1;
  let won = -1;
  for (const line of fs.readFileSync(trace, 'utf8').split('\n')) {
    if (built < 0 && line.includes('"kind":"raise","name":"LevelGenerated"')) built = JSON.parse(line).frame;
    if (won < 0 && line.includes('"kind":"raise","name":"NextLevel"')) won = JSON.parse(line).frame;
  }
  fs.rmSync(trace, { force: true });
  fs.rmSync(prefs, { force: true });
  if (built < 0 || won <= built) throw new Error(`${command}: the bot's run did not build and win level 1`);
  return { built, won };
}

// Native and wasm runs interleaved, nine of each, so a drift in the shared machine's speed falls
// on both; the level's play is short beside the wasm's start-up, so the medians need the runs. Start-up (process, wasm compilation, content) is taken off as the native row does: the
// whole run less a run stopped at the frame that built the level.
function simulation() {
  if (!fs.existsSync(nodeBuild)) return { error: `no node build at ${nodeBuild} (scripts/web.sh build-node)` };
  if (!fs.existsSync(native)) return { error: `no native binary at ${native}` };
  const builds = {
    native: { command: native, args: [] },
    wasm: { command: process.execPath, args: ['--no-experimental-fetch', nodeBuild] },
  };
  const res = {};
  for (const [name, b] of Object.entries(builds)) {
    res[name] = { ...levelFrames(b.command, b.args), whole: [], start: [] };
    run(b.command, b.args); // the files into the page cache, and node's own start warmed
  }
  for (let i = 0; i < 9; i++) {
    for (const [name, b] of Object.entries(builds)) {
      res[name].whole.push(run(b.command, b.args));
      res[name].start.push(run(b.command, b.args, res[name].built));
    }
  }
  const figures = {};
  for (const [name, r] of Object.entries(res)) {
    const wall = median(r.whole) - median(r.start);
    const frames = r.won - r.built;
    figures[name] = {
      frames, sim_fps: frames / wall, us_per_frame: (wall / frames) * 1e6,
      whole_ms: median(r.whole) * 1e3, start_ms: median(r.start) * 1e3,
    };
  }
  figures.ratio = figures.wasm.sim_fps / figures.native.sim_fps;
  return figures;
}

// In the page: when the trace says the level is built, and when the frame after it has run; and
// every frame callback's duration on the page's main thread.
function pageHooks() {
  const rAF = window.requestAnimationFrame.bind(window);
  window.__bdBench = { firstLineAt: -1, builtAt: -1, interactiveAt: -1, frames: [], recording: false };
  const b = window.__bdBench;
  window.requestAnimationFrame = (cb) => rAF((t) => {
    const s = performance.now();
    try {
      cb(t);
    } finally {
      if (b.recording) b.frames.push([s, performance.now() - s]);
    }
  });
  const forward = window.onBrawnTrace;
  window.onBrawnTrace = (line) => {
    forward(line);
    if (b.firstLineAt < 0) b.firstLineAt = performance.now();
    if (b.builtAt < 0 && line.includes('"kind":"raise","name":"LevelGenerated"')) {
      b.builtAt = performance.now();
      rAF(() => rAF(() => { b.interactiveAt = performance.now(); }));
    }
  };
}

const openWithHooks = (context, url, params, name) => GamePage.open(context, url, params, name, { init: pageHooks });

// Navigation start to the frame after the level was built, on a first visit each time (a new
// browser context: no cache, no stored progress), median of five; the browser itself is warm.
async function firstFrame(browser, url) {
  const times = [];
  const built = [];
  const downloaded = [];
  const started = [];
  const compiled = [];
  for (let i = 0; i < 6; i++) {
    const context = await browser.newContext(benchScreen);
    try {
      const game = await openWithHooks(context, url, { seed: '1' }, 'first frame');
      // Where the time went: the last download's end, the program's first trace line (its main
      // running, content mounted), the level built, the frame after it; and the page's own mark
      // for the wasm compiled, where it sets one.
      const t = await game.waitInPage(() => {
        const b = window.__bdBench;
        if (b.interactiveAt < 0) return false;
        const ends = performance.getEntriesByType('resource').map((r) => r.responseEnd);
        const mark = (name) => (performance.getEntriesByName(name)[0] || { startTime: -1 }).startTime;
        return [Math.max(0, ...ends), b.firstLineAt, b.builtAt, b.interactiveAt, mark('brawn-wasm-compiled')];
      }, undefined, 'the first interactive frame', 120_000);
      // The first launch pays Chromium's own first-page costs, kept out as the native row's warm-up.
      if (i > 0) {
        downloaded.push(t[0]);
        started.push(t[1]);
        built.push(t[2]);
        times.push(t[3]);
        compiled.push(t[4]);
      }
    } finally {
      await context.close();
    }
  }
  return {
    median_ms: median(times), downloaded_ms: median(downloaded), compiled_ms: median(compiled), started_ms: median(started), built_ms: median(built), runs_ms: times,
  };
}

// The bot playing level 1 at 540×960, one CSS pixel to one device pixel: the main thread's time
// in each frame callback over 600 frames once the run has started, the frames' spacing, and the
// CPU the browser's GPU process (where SwiftShader draws) spent meanwhile.
async function frameTime(browser, url) {
  const context = await browser.newContext(benchScreen);
  try {
    const game = await openWithHooks(context, url, { seed: '1', autoplay: '1' }, 'frame time');
    await game.waitInPage(() => window.__bdBench.builtAt > 0, undefined, 'the level built', 120_000);
    await game.page.waitForTimeout(2500); // past the start screen, into the run
    const cdp = await browser.newBrowserCDPSession();
    const cpu = async () => {
      const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
      const sum = (type) => processInfo.filter((p) => p.type === type).reduce((a, p) => a + p.cpuTime, 0);
      return { gpu: sum('GPU'), renderer: sum('renderer') };
    };
    const before = await cpu();
    await game.page.evaluate(() => { window.__bdBench.recording = true; });
    await game.waitInPage(() => window.__bdBench.frames.length >= 600, undefined, '600 frames recorded', 180_000);
    const after = await cpu();
    const frames = await game.page.evaluate(() => { window.__bdBench.recording = false; return window.__bdBench.frames; });
    const durations = frames.map((f) => f[1]);
    const span = frames[frames.length - 1][0] - frames[0][0];
    const n = frames.length;
    return {
      median_ms: median(durations), p95_ms: percentile(durations, 95), mean_ms: durations.reduce((a, b) => a + b, 0) / n,
      interval_ms: span / (n - 1), frames: n,
      gpu_process_ms_per_frame: ((after.gpu - before.gpu) * 1e3) / n,
      renderer_process_ms_per_frame: ((after.renderer - before.renderer) * 1e3) / n,
    };
  } finally {
    await context.close();
  }
}

async function browserFigures() {
  if (missingPageFiles().length) return { error: `no page build in ${pageRoot}` };
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    return { first_frame: await firstFrame(browser, server.url), frame: await frameTime(browser, server.url) };
  } finally {
    await browser.close();
    await server.close();
  }
}

const attempt = async (what, fn) => {
  try {
    return await fn();
  } catch (e) {
    console.error(`web benchmark: ${what}: ${e.message}`);
    return { error: e.message.split('\n')[0] };
  }
};

const results = {
  transfer: await attempt('transfer size', transfer),
  simulation: await attempt('simulation speed', simulation),
};
Object.assign(results, await attempt('the page in Chromium', browserFigures));
if (!results.first_frame && results.error) {
  results.first_frame = { error: results.error };
  results.frame = { error: results.error };
  delete results.error;
}
fs.rmSync(scratch, { recursive: true, force: true });
fs.writeFileSync(out, `${JSON.stringify(results, null, 1)}\n`);
console.log(JSON.stringify(results));
