// Size and start-up of the browser build, and its frame rate under SwiftShader (Chromium's
// CPU WebGL2), on loopback in Debian's headless Chromium:
//   - download: every file the page fetches before the first level plays, raw and gzipped
//     (what a server that compresses sends);
//   - start-up: from navigation to the first frame, to the first frame of level 1 and to
//     the tap prompt (which the level's camera flight shows 2.6 s of game time after the
//     level starts), each over fresh browser profiles (nothing cached, empty storage);
//   - frames per second at the first level, the densest one and the one with the most hair,
//     over a stretch of a running match (the tap given, rivals cutting).
//
//   node web/bench/startup.mjs [PAGE_FOLDER] [--runs N] [--seconds S]
import { readFileSync, readdirSync, statSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { launch, phone, status, toPage, waitForStatus } from '../browser.mjs';
import { serve } from '../server.mjs';

const args = process.argv.slice(2);
let folder = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'build', 'wasm', 'web');
let runs = 5;
let seconds = 6;
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--runs') runs = Number(args[++i]);
  else if (args[i] === '--seconds') seconds = Number(args[++i]);
  else folder = args[i];
}
if (!Number.isInteger(runs) || runs < 1 || !(seconds > 0)) {
  console.error('startup: --runs wants a whole number of at least 1, --seconds a positive number');
  process.exit(2);
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const range = (xs, digits = 0) =>
  `${median(xs).toFixed(digits)} (${Math.min(...xs).toFixed(digits)}–${Math.max(...xs).toFixed(digits)})`;
const mb = (bytes) => (bytes / 1e6).toFixed(2);

// --- Download size ------------------------------------------------------------------------
const files = readdirSync(folder).filter((f) => /^index\.(html|js|wasm|data)$/.test(f)).sort();
let raw = 0, gzipped = 0;
console.log(`Page ${folder}\n\nDownload before the first level plays (gzip -9 of each file):`);
for (const f of files) {
  const bytes = readFileSync(path.join(folder, f));
  const z = gzipSync(bytes, { level: 9 }).length;
  raw += statSync(path.join(folder, f)).size;
  gzipped += z;
  console.log(`  ${f.padEnd(12)} ${mb(bytes.length).padStart(6)} MB  gzipped ${mb(z).padStart(6)} MB`);
}
console.log(`  ${'total'.padEnd(12)} ${mb(raw).padStart(6)} MB  gzipped ${mb(gzipped).padStart(6)} MB  (target: 8 MB)`);

const site = await serve(folder);

// Milliseconds since navigation at which the page first shows `predicate` (polled every
// animation frame inside the page, so at most a frame late).
async function timeOf(page, predicate) {
  return page.evaluate(async (source) => {
    const test = new Function('s', `return (${source})(s);`);
    for (;;) {
      const m = window.Module;
      if (m && m.shearballRunning) {
        const s = JSON.parse(m.UTF8ToString(m._shearball_status()));
        if (test(s)) return performance.now();
      }
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }
  }, predicate.toString());
}

// --- Start-up -------------------------------------------------------------------------------
const firstFrame = [], levelFrame = [], prompt = [];
for (let run = 0; run < runs; ++run) {
  const chromium = await launch();
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport(phone);
    await page.goto(site.url, { waitUntil: 'domcontentloaded' });
    firstFrame.push(await timeOf(page, (s) => s.frame >= 1));
    levelFrame.push(await timeOf(page, (s) => s.scene === 'Level_01_Tutorial'));
    prompt.push(await timeOf(page, (s) => s.stage === 'prompt'));
  } finally {
    await chromium.close();
  }
}
console.log(`\nStart-up, ${runs} cold loads, median (min–max), ms since navigation:`);
console.log(`  first frame          ${range(firstFrame)}`);
console.log(`  level 1's first frame ${range(levelFrame)}`);
console.log(`  tap prompt           ${range(prompt)}  (target: 3000; the camera flight before it is 2600 of game time)`);

// --- Frame rate -----------------------------------------------------------------------------
const levels = [
  ['Level_01_Tutorial', 'the first level'],
  ['Level_07_Bonus_Fuzz', 'the densest level'],
  ['Level_10_Boss_Giant', 'the most hair'],
];
console.log(`\nFrames per second under SwiftShader, ${seconds} s of a running match at 540×960:`);
for (const [scene, what] of levels) {
  const chromium = await launch();
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport(phone);
    await page.goto(`${site.url}?scene=${scene}&seed=1`, { waitUntil: 'domcontentloaded' });
    const ready = await waitForStatus(page, (s) => s.stage === 'prompt', 60000, `the prompt of ${scene}`);
    const at = await toPage(page, ready.prompt);
    await page.touchscreen.tap(at.x, at.y);
    await waitForStatus(page, (s) => s.stage === 'playing', 5000, `the match of ${scene}`);
    const before = await status(page);
    const t0 = await page.evaluate(() => performance.now());
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    const after = await status(page);
    const t1 = await page.evaluate(() => performance.now());
    const fps = ((after.frame - before.frame) * 1000) / (t1 - t0);
    console.log(`  ${scene.padEnd(20)} ${fps.toFixed(1).padStart(5)} fps  (${what})`);
  } finally {
    await chromium.close();
  }
}
site.server.close();
console.log(`\nMachine: ${os.cpus().length} × ${os.cpus()[0]?.model ?? 'cpu'}, load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
