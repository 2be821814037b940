// Size and start-up of the browser build, and its frame rate under SwiftShader (Chromium's
// CPU WebGL2), on loopback in Debian's headless Chromium:
//   - download: every file the page fetches before the first level plays (the page, the
//     wasm and the first content package), raw and gzipped (what a server that compresses
//     sends); the later levels' package, fetched once the game runs, on its own;
//   - start-up: from navigation to the first frame, to the first frame of level 1 and to
//     the tap prompt (which the level's start camera shows after its wait, flight and
//     pause, read from level 1's scene), each over fresh browser profiles (nothing cached,
//     empty storage), and until the later levels' package is in;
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
function sizes(title, names, note) {
  let raw = 0, gzipped = 0;
  console.log(title);
  for (const f of names) {
    const bytes = readFileSync(path.join(folder, f));
    const z = gzipSync(bytes, { level: 9 }).length;
    raw += statSync(path.join(folder, f)).size;
    gzipped += z;
    console.log(`  ${f.padEnd(12)} ${mb(bytes.length).padStart(6)} MB  gzipped ${mb(z).padStart(6)} MB`);
  }
  console.log(`  ${'total'.padEnd(12)} ${mb(raw).padStart(6)} MB  gzipped ${mb(gzipped).padStart(6)} MB${note}`);
}
const present = readdirSync(folder);
const first = present.filter((f) => /^index\.(html|js|wasm|data)$/.test(f)).sort();
const later = present.filter((f) => /^later\.(js|data)$/.test(f)).sort();
if (first.length !== 4 || later.length !== 2) {
  console.error(`startup: ${folder} lacks the page's files (index.html/js/wasm/data, later.js/data): build it first`);
  process.exit(1);
}
console.log(`Page ${folder}\n`);
sizes('Download before the first level plays (gzip -9 of each file):', first, '  (target: 8 MB)');
sizes('\nThe later levels, fetched once the game runs:', later, '');

// The start camera of level 1: its wait and flight from the scene, then the component's
// own 0.1 s pause before the prompt shows.
function cameraFlightMs() {
  const scene = JSON.parse(readFileSync(path.join(folder, '..', '..', '..', 'content', 'scenes', 'Level_01_Tutorial.json'), 'utf8'));
  let found = null;
  (function walk(node) {
    if (found || node === null || typeof node !== 'object') return;
    if (node.type === 'Templates.LevelManagement.StartCameraAnimation' && node.fields) found = node.fields;
    else for (const value of Object.values(node)) walk(value);
  })(scene);
  return found ? Math.round(1000 * (found._startDelay + found._durationAnimation + 0.1)) : null;
}
let flight = null;
try {
  flight = cameraFlightMs();
} catch {
  // a page folder outside the source tree: the note says so
}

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
const firstFrame = [], levelFrame = [], prompt = [], laterIn = [];
const runtimeReady = [], mainDone = [], buildStart = [], buildLength = [];
for (let run = 0; run < runs; ++run) {
  const chromium = await launch();
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport(phone);
    await page.goto(site.url, { waitUntil: 'domcontentloaded' });
    firstFrame.push(await timeOf(page, (s) => s.frame >= 1));
    levelFrame.push(await timeOf(page, (s) => s.scene === 'Level_01_Tutorial'));
    prompt.push(await timeOf(page, (s) => s.stage === 'prompt'));
    // The page's own marks (web/pre.js, src/app/browser_loop.cpp).
    const phases = await page.evaluate(() => window.Module.shearballPhases);
    const build = phases.builds.find((b) => b.scene === 'Level_01_Tutorial');
    if (!build || !(phases.runtime > 0) || !(phases.main > 0)) throw new Error(`startup: the page's phases are incomplete: ${JSON.stringify(phases)}`);
    runtimeReady.push(phases.runtime);
    mainDone.push(phases.main);
    buildStart.push(build.start);
    buildLength.push(build.end - build.start);
    await page.waitForFunction(() => window.Module.shearballLater === 'ready', { timeout: 60000, polling: 50 });
    laterIn.push(await page.evaluate(() => window.Module.shearballLaterAt));
  } finally {
    await chromium.close();
  }
}
console.log(`\nStart-up, ${runs} cold loads, median (min–max), ms since navigation:`);
console.log(`  wasm and content in  ${range(runtimeReady)}  (instantiated, the content package unpacked: main starts)`);
console.log(`  main done            ${range(mainDone)}  (the window, WebGL2, shaders, stored settings, the preloader scene)`);
console.log(`  first frame          ${range(firstFrame)}`);
console.log(`  level 1 built        ${range(buildStart)} + ${range(buildLength)}  (the frame that builds it: start + length; its game clock counts at most ${Math.round(1000 / 3)} ms of it)`);
console.log(`  level 1's first frame ${range(levelFrame)}`);
const flightNote = flight === null ? 'the camera flight before it: not found' : `the camera flight before it is ${flight} of game time`;
console.log(`  tap prompt           ${range(prompt)}  (target: 3000; ${flightNote})`);
console.log(`  later levels in      ${range(laterIn)}  (the later package written to the file system)`);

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
