// The browser build is the same game as the desktop build: compiled for WebAssembly (run
// here under Node), the same seed plays the same matches to the same scores and stored
// settings, and the authoring tool bakes byte-identical level files. This holds the
// browser build's standard library stand-ins (src/compat/wasm), its libraries and its
// floating point against the desktop build's.
//
// Needs build/wasm/node/ (scripts/web.sh builds it) and the Release desktop programs
// (scripts/web.sh --test builds them too).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const content = path.join(root, 'content');
const desktop = {
  game: path.join(root, 'build', 'release', 'src', 'app', 'shearball'),
  author: path.join(root, 'build', 'release', 'src', 'app', 'shearball-author'),
};
const browser = {
  game: path.join(root, 'build', 'wasm', 'node', 'shearball-node.js'),
  author: path.join(root, 'build', 'wasm', 'node', 'shearball-author-node.js'),
};

const scratch = mkdtempSync(path.join(os.tmpdir(), 'shearball-same-game-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

function run(program, args) {
  const [file, all] = program.endsWith('.js')
    ? [process.execPath, ['--no-experimental-fetch', '--stack-size=8000', program, ...args]]
    : [program, args];
  return execFileSync(file, all, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], timeout: 300000 });
}

test('the same seed plays the same twelve levels to the same scores and stored settings', () => {
  // The lines name the data folder and the wall-clock speed of the run: those may differ.
  const play = (program, name) => {
    const folder = path.join(scratch, name);
    const lines = run(program, ['--headless', '--levels', '12', '--seed', '9', '--restart-on-loss', '--print-settings',
                                '--content', content, '--data-dir', folder]);
    return lines.replaceAll(folder, '<data folder>').replace(/^(Simulated [\d.]+ s of play) in .*$/m, '$1');
  };
  const fromBrowser = play(browser.game, 'browser');
  const fromDesktop = play(desktop.game, 'desktop');
  assert.match(fromDesktop, /Played 12 levels/);
  assert.equal(fromBrowser, fromDesktop);
});

test('the authoring tool bakes every level to the same bytes', () => {
  const levels = readdirSync(path.join(content, 'scenes')).filter((f) => f.startsWith('Level_'));
  assert.ok(levels.length >= 10);
  const copies = {};
  for (const [name, program] of Object.entries({ browser: browser.author, desktop: desktop.author })) {
    copies[name] = path.join(scratch, `content-${name}`);
    cpSync(content, copies[name], { recursive: true });
    for (const level of levels) run(program, ['--content', copies[name], 'bake', '--scene', `scenes/${level}`, '--seed', '7']);
  }
  for (const level of levels) {
    const baked = (name) => readFileSync(path.join(copies[name], 'scenes', level));
    assert.ok(baked('browser').equals(baked('desktop')), `${level} differs between the builds`);
  }
});
