// The wasm program under node, headless: the benchmark's second link of the web build. It must
// play as the desktop does, or its simulation figure measures something else.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';

import { repo } from './harness.mjs';

const program = path.join(repo, 'build/web-node/brawn-dash.js');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'bd-web-node-'));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

function run(args) {
  assert.ok(fs.existsSync(program), `no node build at ${program}: run scripts/web.sh build-node`);
  return spawnSync(process.execPath, ['--no-experimental-fetch', program, ...args], { encoding: 'utf8', timeout: 120_000 });
}

const loops = [
  { loop: 'main', saved: (p) => JSON.parse(p.SaveData).Level === 2, won: '"kind":"raise","name":"NextLevel"' },
  { loop: 'gloves', saved: (p) => p.CurrentLevel === 2, won: '"kind":"prefs","op":"set","key":"CurrentLevel","value":2' },
];

for (const l of loops) {
  test(`the ${l.loop} loop's bot wins level 1 and the progress file says level 2`, () => {
    const prefs = path.join(scratch, `${l.loop}-prefs.json`);
    const trace = path.join(scratch, `${l.loop}.jsonl`);
    const r = run(['--headless', '--autoplay', '--levels', '1', '--seed', '1', '--loop', l.loop, '--prefs', prefs, '--trace', trace]);
    assert.equal(r.status, 0, `exit ${r.status ?? r.signal}: ${r.stderr}`);
    assert.ok(fs.readFileSync(trace, 'utf8').includes(l.won), `the trace has no ${l.won}`);
    const stored = JSON.parse(fs.readFileSync(prefs, 'utf8'));
    assert.ok(l.saved(stored), `the progress file holds ${JSON.stringify(stored)}`);
  });
}

test('a bad option is named, with the usage, and exit status 2', () => {
  const r = run(['--headless', '--levels', 'many']);
  assert.equal(r.status, 2, `exit ${r.status ?? r.signal}: ${r.stderr}`);
  assert.match(r.stderr, /--levels/);
  assert.match(r.stderr, /usage/i);
});
