// The web build in a real browser: Debian's Chromium, headless, WebGL 2 on SwiftShader, touched
// as a phone is. Run by `./test --web`, which builds build/web first.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  desktop, GamePage, launchBrowser, missingPageFiles, pageRoot, phone, pictureStats, startServer, storedFiles, storeFile,
} from './harness.mjs';

// Generous bounds: SwiftShader draws on the CPU of a machine shared with other builds. A level of
// the bot's takes some 22 s of play at 60 frames a second.
const START = 90_000;
const LEVEL = 240_000;

const isVar = (name) => (e) => e.kind === 'var' && e.name === name;
const isRaise = (name) => (e) => e.kind === 'raise' && e.name === name;
const isText = (path, text) => (e) => e.kind === 'text' && e.path === path && e.text === text;

function assertPicture(stats, what) {
  // A cleared or untouched canvas is one colour with no spread; the level's sky, track, gates and
  // runner give hundreds of colours.
  assert.ok(stats.colours >= 40 && stats.spread >= 8,
    `${what} looks blank: ${stats.colours} colours, brightness spread ${stats.spread.toFixed(1)} over ${stats.width}×${stats.height}`);
}

let server;
let browser;

before(async () => {
  const missing = missingPageFiles();
  assert.deepEqual(missing, [], `the web build is not in ${pageRoot} (missing ${missing.join(', ')}): run scripts/web.sh build`);
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const inputs = [
  // A phone's screen is the game's whole stage; a desktop window may frame it as the page likes.
  { name: 'by touch on a phone', screen: phone, touch: true, fills: true, shot: 'web' },
  { name: 'by mouse on a desktop', screen: desktop, touch: false, fills: false, shot: 'web-desktop' },
];

for (const input of inputs) describe(`the strength runner ${input.name}`, { timeout: 3 * START }, () => {
  let context;
  let game;

  before(async () => {
    context = await browser.newContext(input.screen);
    game = await GamePage.open(context, server.url, { seed: '1' }, `the strength runner ${input.name}`, { touch: input.touch });
  });
  after(async () => {
    await context?.close();
  });

  test(`the page loads and builds the first level${input.fills ? ', filling the screen' : ''}`, async () => {
    await game.waitForTrace(isRaise('LevelGenerated'), 'the first level built', START);
    await game.waitForState('running', START);
    await game.waitForTrace(isText('HUD/Level', 'LEVEL 1'), 'the HUD showing level 1', START);
    const layout = await game.page.evaluate(() => {
      const c = document.querySelector('canvas');
      const r = c.getBoundingClientRect();
      return { css: [r.width, r.height], pixels: [c.width, c.height], screen: [innerWidth, innerHeight], dpr: devicePixelRatio };
    });
    assert.ok(layout.css[0] > 0 && layout.css[1] > 0, `the canvas has no size: ${JSON.stringify(layout)}`);
    // Within a pixel or two: fractional CSS sizes round either way.
    const near = (a, b, slack) => a.every((v, i) => Math.abs(v - b[i]) <= slack);
    if (input.fills) assert.ok(near(layout.css, layout.screen, 1), `the canvas does not fill the screen: ${JSON.stringify(layout)}`);
    assert.ok(near(layout.pixels, layout.css.map((v) => v * layout.dpr), 2),
      `the canvas is not drawn at the device pixel ratio: ${JSON.stringify(layout)}`);
  });

  test('the canvas shows the level, not a blank', async () => {
    await game.frames(10);
    const { png } = await game.screenshot(`${input.shot}-start.png`);
    assertPicture(await pictureStats(game.page, png), 'the start screen');
  });

  test('a tap starts the run and the sound, and a drag steers the runner', async () => {
    const { width: w, height: h } = input.screen.viewport;
    // The browser holds sound back until a person's gesture; the first tap must wake it.
    const sound = () => game.page.evaluate(() => window.brawnAudioStates());
    const before = await sound();
    assert.ok(before.length > 0 && !before.includes('running'), `sound before any touch: ${before}`);
    await game.tap(w / 2, h * 0.7);
    await game.waitForTrace(isRaise('RunStart'), 'the run started by a tap', START);
    await game.waitInPage(() => window.brawnAudioStates().every((s) => s === 'running'), undefined,
      'sound starting with the first tap', START);

    // The runner follows the finger's sideways travel: right one way, then back past the start
    // the other way. Which screen side is +x is the camera's business, so only the signs are read.
    const x = async () => (await game.positionOf('Player'))[0];
    const settle = async (from, what) => {
      let now = from;
      for (let i = 0; i < 40 && Math.abs(now - from) < 0.5; i++) {
        await game.frames(3);
        now = await x();
      }
      assert.ok(Math.abs(now - from) >= 0.5, `the runner did not follow ${what}: x ${from.toFixed(2)} → ${now.toFixed(2)}; ${await game.describe()}`);
      return now;
    };
    // Short drags (a world unit or two): the runner stays on the track and the run goes on.
    const x0 = await x();
    await game.drag(w / 2, w / 2 + 15, h * 0.7);
    const x1 = await settle(x0, 'a drag of 15 px');
    const { png } = await game.screenshot(`${input.shot}-steer.png`);
    await game.drag(w / 2, w / 2 - 30, h * 0.7);
    const x2 = await settle(x1, 'a drag back of 30 px');
    assert.ok(Math.sign(x1 - x0) !== Math.sign(x2 - x1),
      `dragging back did not steer back: x ${x0.toFixed(2)} → ${x1.toFixed(2)} → ${x2.toFixed(2)}`);
    assertPicture(await pictureStats(game.page, png), 'the run');
    assert.deepEqual(game.errors, [], 'the page threw');
  });
});

describe('progress in the browser', { timeout: LEVEL + 2 * START }, () => {
  let context;
  let game;

  before(async () => {
    context = await browser.newContext(phone);
    game = await GamePage.open(context, server.url, { seed: '1', autoplay: '1' }, 'the bot on level 1');
  });
  after(async () => {
    await context?.close();
  });

  test('the bot plays level 1 through and the progress is saved', async () => {
    await game.waitForTrace(isRaise('LevelGenerated'), 'the first level built', START);
    await game.waitForTrace(isRaise('RunStart'), 'the bot starting the run', START);
    await game.waitForTrace(isRaise('ChampionLaunched'), 'the champion launched at the end of level 1', LEVEL);
    await game.screenshot('web-champion.png');
    const saved = await game.waitForTrace(
      (e) => e.kind === 'prefs' && e.op === 'set' && e.key === 'SaveData' && JSON.parse(e.value).Level === 2,
      'the save record with level 2', START);
    const i = game.lines.indexOf(saved);
    await game.waitForTrace((e) => e.kind === 'prefs' && e.op === 'flush' && game.lines.indexOf(e) > i,
      'the preferences flushed after the save', START);
  });

  test('after a reload the game is at level 2', async () => {
    // Straight after the flush: a save that reached the browser's storage only later is lost here.
    // Opened again without the bot, so the level waits at its start for the screenshot.
    await game.goto({ seed: '1' });
    await game.waitForTrace(isVar('CurrentLevel'), 'the level read from the saved progress', START);
    const level = game.trace.find(isVar('CurrentLevel'));
    assert.equal(level.value, 2, `the reloaded game is at level ${level.value}; ${await game.describe()}`);
    await game.waitForTrace(isText('HUD/Level', 'LEVEL 2'), 'the HUD showing level 2', START);
    await game.frames(10);
    const { png } = await game.screenshot('web-level2.png');
    assertPicture(await pictureStats(game.page, png), 'level 2');
    assert.deepEqual(game.errors, [], 'the page threw');
  });
});

describe('stored progress the browser refuses or that is damaged', { timeout: LEVEL + 3 * START }, () => {
  test('storage refused: the game plays on and says once that progress will not be kept', async () => {
    const context = await browser.newContext(phone);
    try {
      // As a private window or a full quota answers: opening the database throws.
      await context.addInitScript(() => {
        IDBFactory.prototype.open = function open() {
          throw new DOMException('The user denied permission to access the database.', 'SecurityError');
        };
        window.__bdNoticesShown = 0;
        addEventListener('DOMContentLoaded', () => {
          const notice = document.querySelector('#notice');
          if (!notice) return;
          new MutationObserver(() => { if (!notice.hidden) window.__bdNoticesShown += 1; })
            .observe(notice, { attributes: true, attributeFilter: ['hidden'] });
        });
      });
      const game = await GamePage.open(context, server.url, { seed: '1', autoplay: '1' }, 'refused storage');
      await game.waitForTrace(isRaise('LevelGenerated'), 'the first level built', START);
      const said = await game.waitInPage(() => {
        const n = document.querySelector('#notice');
        return n && !n.hidden && n.textContent;
      }, undefined, 'a notice on the page', START);
      assert.match(said, /progress will not be kept/i);
      await game.screenshot('web-storage-refused.png');
      // The level is still won and its save still written (to memory), with no second notice.
      await game.waitForTrace((e) => e.kind === 'prefs' && e.op === 'flush', 'the save after level 1', LEVEL);
      await game.frames(5);
      assert.equal(await game.page.evaluate(() => window.__bdNoticesShown), 1, 'the notice was not shown exactly once');
      assert.equal(await game.page.evaluate(() => document.body.dataset.state), 'running');
      assert.deepEqual(game.errors, [], 'the page threw');
    } finally {
      await context.close();
    }
  });

  test('damaged progress is kept aside, play starts afresh, and it is said once', async () => {
    const context = await browser.newContext(phone);
    try {
      const damaged = '{"SaveData": "{\\"Level\\":7';
      const setup = await context.newPage();
      await setup.goto(`${server.url}nothing-here`);
      await storeFile(setup, '/persist/prefs.json', damaged);
      await setup.close();

      const game = await GamePage.open(context, server.url, { seed: '1' }, 'damaged progress');
      await game.waitForTrace(isRaise('LevelGenerated'), 'the first level built', START);
      const warned = game.trace.filter((e) => e.kind === 'log' && /prefs\.json/.test(e.text));
      assert.equal(warned.length, 1, `the damaged file was not reported once: ${JSON.stringify(warned)}`);
      assert.match(warned[0].text, /unreadable.*moved it to/);
      assert.equal(game.trace.find(isVar('CurrentLevel')).value, 1, 'play did not start afresh');

      // The browser's copy must follow: the damaged bytes kept under another name, not read again.
      // Copies to the browser's storage run in the background, so they get a few seconds.
      let files = {};
      for (const end = Date.now() + 15_000; Date.now() < end;) {
        files = await storedFiles(game.page);
        if (Object.keys(files).some((f) => f.includes('.corrupt-'))) break;
        await game.frames(10);
      }
      assert.ok(Object.keys(files).some((f) => f.includes('.corrupt-')),
        `the browser's storage has no set-aside copy; it holds ${JSON.stringify(files)}`);
      const aside = Object.entries(files).find(([f]) => f.includes('.corrupt-'));
      assert.equal(aside[1], damaged, 'the set-aside copy is not the damaged file as it was');
      assert.notEqual(files['/persist/prefs.json'], damaged, 'the damaged file is still where the game reads it');

      await game.goto({ seed: '1' });
      await game.waitForTrace(isRaise('LevelGenerated'), 'the first level built again', START);
      assert.deepEqual(game.trace.filter((e) => e.kind === 'log' && /prefs\.json/.test(e.text)), [], 'the second visit reported it again');
    } finally {
      await context.close();
    }
  });
});

describe('the glove runner', { timeout: LEVEL + START }, () => {
  test('loads and plays its first level through, keeping its progress', async () => {
    const context = await browser.newContext(phone);
    try {
      const game = await GamePage.open(context, server.url, { loop: 'gloves', seed: '1', autoplay: '1' }, 'the glove runner');
      await game.waitForTrace((e) => e.kind === 'scene' && e.op === 'loaded', 'the glove scene loaded', START);
      await game.waitForState('running', START);
      // Gloves collected and bots punched come with a haptic pulse each.
      await game.waitForTrace((e) => e.kind === 'haptic', 'the first glove or punch', LEVEL);
      const { png } = await game.screenshot('web-gloves.png');
      assertPicture(await pictureStats(game.page, png), 'the glove runner');
      await game.waitForTrace((e) => e.kind === 'prefs' && e.op === 'set' && e.key === 'CurrentLevel' && e.value === 2,
        'the glove runner saving level 2', LEVEL);
      await game.screenshot('web-gloves-won.png');
      assert.deepEqual(game.errors, [], 'the page threw');
    } finally {
      await context.close();
    }
  });
});

test('the download shows its progress, then the game starts', { timeout: 2 * START }, async () => {
  const slow = await startServer({ slow: { 'brawn-dash.data': 6000, 'brawn-dash.wasm': 6000 } });
  const context = await browser.newContext(phone);
  try {
    const game = await GamePage.open(context, slow.url, { seed: '1' }, 'a slow download');
    await game.waitInPage(() => {
      const fill = document.querySelector('#fill');
      const text = (document.querySelector('#progress') || {}).textContent || '';
      const share = fill ? fill.getBoundingClientRect().width / fill.parentElement.getBoundingClientRect().width : 0;
      return document.body.dataset.state === 'loading' && /\d+ ?%/.test(text) && share > 0.05 && share < 0.95;
    }, undefined, 'a progress bar part-way through the download', START);
    await game.screenshot('web-loading.png');
    await game.waitForState('running', START);
    await game.waitForTrace(isRaise('LevelGenerated'), 'the first level built after the slow download', START);
  } finally {
    await context.close();
    await slow.close();
  }
});

describe('a page that cannot start says so in words', { timeout: 4 * START }, () => {
  const cases = [
    { name: 'no WebGL', webgl: false, message: /webgl/i, shot: 'web-no-webgl.png' },
    { name: 'the content download failing', fail: { 'brawn-dash.data': 404 }, message: /\S/, shot: 'web-download-failed.png' },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const own = c.webgl === false ? await launchBrowser({ webgl: false }) : browser;
      const srv = c.fail ? await startServer({ fail: c.fail }) : server;
      const context = await own.newContext(phone);
      try {
        const game = await GamePage.open(context, srv.url, { seed: '1' }, c.name);
        await game.waitForState('error', START);
        const shown = await game.page.evaluate(() => {
          const m = document.querySelector('#message');
          if (!m) return null;
          const r = m.getBoundingClientRect();
          const style = getComputedStyle(m);
          return { text: m.innerText, visible: r.width > 0 && r.height > 0 && style.visibility !== 'hidden' && style.display !== 'none' };
        });
        assert.ok(shown, 'the page has no #message');
        assert.ok(shown.visible, `the message is not visible: "${shown.text}"`);
        assert.match(shown.text, c.message, `the message does not say what went wrong: "${shown.text}"`);
        await game.screenshot(c.shot);
      } finally {
        await context.close();
        if (own !== browser) await own.close();
        if (srv !== server) await srv.close();
      }
    });
  }
});
