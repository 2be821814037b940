// Takes the browser build's screenshots for the documentation, in Debian's headless
// Chromium at a phone's size (and one in a landscape desktop window):
//
//   node web/screenshots.mjs [PAGE_FOLDER] [OUTPUT_FOLDER]   (default: build/wasm/web, docs/images)
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, phone, toPage, waitForStatus } from './browser.mjs';
import { serve } from './server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const folder = process.argv[2] ?? path.join(here, '..', 'build', 'wasm', 'web');
const out = process.argv[3] ?? path.join(here, '..', 'docs', 'images');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const site = await serve(folder);
const chromium = await launch();
try {
  const page = await chromium.browser.newPage();
  await page.setViewport(phone);
  // The later levels' package waits until level 1 is over: Next then shows the loading line.
  const held = [];
  let holding = true;
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (holding && new URL(request.url()).pathname === '/later.data') held.push(request);
    else request.continue();
  });
  await page.goto(`${site.url}?seed=3`, { waitUntil: 'load' });
  const ready = await waitForStatus(page, (s) => s.stage === 'prompt', 30000, 'the tap prompt');
  await page.screenshot({ path: path.join(out, 'web-phone-prompt.png') });

  const at = await toPage(page, ready.prompt);
  await page.touchscreen.tap(at.x, at.y);
  await waitForStatus(page, (s) => s.stage === 'playing', 5000, 'the match');
  const from = await toPage(page, [270, 250]);
  await page.touchscreen.touchStart(from.x, from.y);
  // Steer in a curve for six seconds of the match.
  const start = Date.now();
  while (Date.now() - start < 6000) {
    const turn = (Date.now() - start) / 1500;
    await page.touchscreen.touchMove(from.x + 40 * Math.cos(turn), from.y - 40 * Math.sin(turn));
    await sleep(50);
  }
  await page.screenshot({ path: path.join(out, 'web-phone-match.png') });
  await page.touchscreen.touchEnd();

  await waitForStatus(page, (s) => s.stage === 'finished', 40000, 'the finish screen');
  await sleep(2500);
  await page.screenshot({ path: path.join(out, 'web-phone-finish.png') });

  const next = await toPage(page, (await waitForStatus(page, (s) => s.next, 5000, 'the Next button')).next);
  await page.mouse.click(next.x, next.y);
  await waitForStatus(page, (s) => s.waiting, 10000, 'level 2 to wait for its package');
  await sleep(500);
  await page.screenshot({ path: path.join(out, 'web-phone-waiting.png') });
  holding = false;
  for (const request of held) request.continue();

  // The same page in a landscape desktop window: the game keeps its upright shape.
  const desk = await chromium.browser.newPage();
  await desk.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
  await desk.goto(`${site.url}?seed=3`, { waitUntil: 'load' });
  await waitForStatus(desk, (s) => s.stage === 'prompt', 30000, 'the tap prompt (desktop window)');
  await desk.screenshot({ path: path.join(out, 'web-desktop-window.png') });
  console.log(`screenshots in ${out}: web-phone-prompt.png, web-phone-match.png, web-phone-finish.png, web-phone-waiting.png, web-desktop-window.png`);
} finally {
  await chromium.close();
  site.server.close();
}
