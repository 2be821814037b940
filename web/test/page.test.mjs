// The browser build in Debian's headless Chromium, as a player on a phone meets it: the
// page loads with WebGL2 at the phone's pixel ratio, a tap starts the match, a drag steers
// the player and the score rises, the picture is a picture, the finish screen moves on to
// level 2, and a reload resumes level 2 from the browser's storage. No page error on the way.
// The later levels' package is held back by the test until it is wanted: the first download
// has level 1 and none of the later levels, and a level that is due before its package has
// come waits (frames drawn, no game logic) and starts as soon as the package is in.
//
//   node --test web/test/      (after scripts/web.sh --build-only; SHEARBALL_PAGE names
//                               another built page folder)
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launch, phone, status, toPage, waitForStatus } from '../browser.mjs';
import { serve } from '../server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const folder = process.env.SHEARBALL_PAGE ?? path.join(here, '..', '..', 'build', 'wasm', 'web');

let site, chromium, page;
const problems = [];  // page errors and console errors, reported by the last test

// The scene files of the levels after the first one of the levels queue, from the content
// itself (not from the build's split): what the first package must not hold.
const content = path.join(here, '..', '..', 'content');
const readJson = (file) => JSON.parse(readFileSync(path.join(content, file), 'utf8'));
const sceneFiles = new Map(readJson('build_list.json').scenes.map((s) => [s.name, `/content/${s.file}`]));
const queue = readJson('data/levels_queue.json').fields.levels.map((l) => sceneFiles.get(l.sceneName));

// The later package's request waits here until the test lets it through.
let holdLater = true;
let heldLater = [];
let laterRequests = 0;
function releaseLater() {
  holdLater = false;
  for (const request of heldLater) request.continue();
  heldLater = [];
}

before(async () => {
  site = await serve(folder);
  chromium = await launch();
  page = await chromium.browser.newPage();
  await page.setViewport(phone);
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (new URL(request.url()).pathname === '/later.data') {
      ++laterRequests;
      if (holdLater) return heldLater.push(request);
    }
    request.continue();
  });
  await page.goto(site.url, { waitUntil: 'load' });
});

after(async () => {
  await chromium?.close();
  site?.server.close();
});

const human = (s) => s.players.find((p) => p.human);
const distance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Colour statistics of a page screenshot, computed by the browser's own image decoder.
async function pictureStats() {
  const png = await page.screenshot({ encoding: 'base64' });
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height).data;
    const colours = new Set();
    let sum = 0, squares = 0;
    const n = pixels.length / 4;
    for (let i = 0; i < pixels.length; i += 4) {
      colours.add(((pixels[i] >> 4) << 8) | ((pixels[i + 1] >> 4) << 4) | (pixels[i + 2] >> 4));
      const y = 0.2126 * pixels[i] + 0.7152 * pixels[i + 1] + 0.0722 * pixels[i + 2];
      sum += y;
      squares += y * y;
    }
    const mean = sum / n;
    return { width: image.width, height: image.height, colours: colours.size, deviation: Math.sqrt(squares / n - mean * mean) };
  }, png);
}

test('the page fills the phone upright with a WebGL2 canvas at its pixel ratio', async () => {
  const s = await waitForStatus(page, (s) => s.stage === 'prompt', 30000, 'the tap prompt of level 1');
  assert.equal(s.scene, 'Level_01_Tutorial');
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const box = c.getBoundingClientRect();
    return { webgl2: c.getContext('webgl2') !== null, width: c.width, height: c.height, cssWidth: box.width, cssHeight: box.height };
  });
  assert.ok(canvas.webgl2, 'the game draws with WebGL2');
  // 360×640 CSS pixels is 9:16 already: the whole screen, at 1.5 device pixels each.
  assert.deepEqual([canvas.cssWidth, canvas.cssHeight], [360, 640]);
  assert.deepEqual([canvas.width, canvas.height], [540, 960]);
  assert.deepEqual(s.screen, [540, 960], 'the game lays out its UI for the drawing buffer');
  // The start-up marks the benchmark reads (web/pre.js, src/app/browser_loop.cpp), in order:
  // the module's script, main's start and end, then the frame that built level 1.
  const phases = await page.evaluate(() => window.Module.shearballPhases);
  const level1 = phases.builds.filter((b) => b.scene === 'Level_01_Tutorial');
  assert.equal(level1.length, 1, `level 1 is built once: ${JSON.stringify(phases.builds)}`);
  const order = [phases.script, phases.runtime, phases.main, level1[0].start, level1[0].end];
  assert.ok(order.every((t, i) => Number.isFinite(t) && (i === 0 || t >= order[i - 1])), `the marks in order: ${JSON.stringify(phases)}`);
});

// Which of `files` the page's file system holds now.
const present = (files) =>
  page.evaluate((files) => files.filter((f) => window.Module.FS.analyzePath(f).exists), files);

test('the first download holds level 1 and none of the later levels', async () => {
  assert.ok(queue.length > 1 && queue.every(Boolean), 'the levels queue names scenes of the build list');
  assert.equal(laterRequests, 1, 'the page asks for the later levels once the game runs');
  assert.equal(await page.evaluate(() => window.Module.shearballLater), 'loading');
  assert.deepEqual(await present(queue), [queue[0]]);
  // The rest of the content is there: the build list, the other scenes, the fonts.
  const others = [...sceneFiles.values()].filter((f) => !queue.includes(f));
  assert.deepEqual(await present(others), others);
});

test('a tap on the prompt starts the match', async () => {
  const before = await status(page);
  const at = await toPage(page, before.prompt);
  await page.touchscreen.tap(at.x, at.y);
  const s = await waitForStatus(page, (s) => s.stage === 'playing', 5000, 'the match to start');
  assert.equal(human(s).score, 0);
});

test('a drag steers the player, and the blade scores', async () => {
  // Untouched, the player stays where it is.
  const still = human(await status(page)).position;
  await sleep(700);
  assert.ok(distance(human(await status(page)).position, still) < 0.05, 'the player moves without input');

  const from = await toPage(page, [270, 250]);
  await page.touchscreen.touchStart(from.x, from.y);
  for (let i = 1; i <= 30; ++i) {
    await page.touchscreen.touchMove(from.x + Math.min(i, 10) * 6, from.y - Math.min(i, 10) * 3);
    await sleep(100);
  }
  const steered = await status(page);
  await page.touchscreen.touchEnd();
  assert.ok(distance(human(steered).position, still) > 1.0, `the player did not move: ${JSON.stringify(human(steered))}`);
  assert.ok(human(steered).score > 0, 'the blade cut nothing on the way');
});

test('the picture is no blank screen', async () => {
  const picture = await pictureStats();
  assert.deepEqual([picture.width, picture.height], [540, 960]);
  assert.ok(picture.colours > 200, `only ${picture.colours} colours`);
  assert.ok(picture.deviation > 12, `brightness barely varies (${picture.deviation.toFixed(1)})`);
});

const waitingShown = () => page.evaluate(() => getComputedStyle(document.getElementById('waiting')).display !== 'none');

test('the finish screen moves on to level 2, which waits for its package and is stored', async () => {
  const finished = await waitForStatus(page, (s) => s.stage === 'finished' && s.next, 40000, 'the finish screen');
  assert.ok(finished.players.length === 2);
  await sleep(2000);  // the stars, as a player would wait
  assert.ok(!(await waitingShown()), 'the loading line shows while nothing waits');
  const at = await toPage(page, (await status(page)).next);
  await page.mouse.click(at.x, at.y);  // a mouse works as well as a finger

  // Level 2's file has not come: the load waits, frames go on, the old scene stays.
  const held = await waitForStatus(page, (s) => s.waiting, 10000, 'the load of level 2 to wait');
  assert.equal(held.scene, 'Level_01_Tutorial');
  // Frames go on being drawn (SwiftShader on a busy machine draws a few a second).
  const still = await waitForStatus(page, (s) => s.frame >= held.frame + 5, 20000, 'frames while the load waits');
  assert.ok(still.waiting && still.scene === 'Level_01_Tutorial', `the load did not wait: ${JSON.stringify(still)}`);
  assert.ok(await waitingShown(), 'no loading line while the load waits');
  assert.deepEqual(await present(queue.slice(1)), []);

  releaseLater();
  const next = await waitForStatus(page, (s) => s.scene === 'Level_02_Tutorial' && s.stage !== 'loading', 20000, 'level 2');
  assert.equal(next.waiting, false);
  assert.deepEqual(next.level, { index: 1, display: 2 });
  assert.deepEqual(await present(queue), queue);
  assert.equal(await page.evaluate(() => window.Module.shearballLater), 'ready');
  assert.ok(!(await waitingShown()), 'the loading line stays after the level came');
  await page.waitForFunction(() => window.Module.shearballPersisted(), { timeout: 5000 });
});

test('a reload resumes level 2 from the browser\'s storage once its package is in', async () => {
  holdLater = true;
  await page.reload({ waitUntil: 'load' });
  // The stored level is due at once, before its file has come again: it waits for it.
  const held = await waitForStatus(page, (s) => s.waiting, 30000, 'the stored level to wait for its package');
  assert.notEqual(held.scene, 'Level_02_Tutorial');
  releaseLater();
  const s = await waitForStatus(page, (s) => s.stage === 'intro' || s.stage === 'prompt', 30000, 'a level after the reload');
  assert.equal(s.scene, 'Level_02_Tutorial');
  assert.deepEqual(s.level, { index: 1, display: 2 });
  assert.equal(await page.evaluate(() => window.Module.shearballStorage), 'ready');
});

test('no page error, console error or failed request on the way', () => {
  assert.deepEqual(problems, []);
});
