// Debian's Chromium, headless, driven by puppeteer-core: what the browser test and the
// benchmark share. WebGL2 comes from SwiftShader (no GPU needed).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

/// The Chromium to run: $SHEARBALL_CHROMIUM, else `chromium` (or `chromium-browser`) on PATH.
export function findChromium() {
  if (process.env.SHEARBALL_CHROMIUM) return process.env.SHEARBALL_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no Chromium found: install Debian\'s chromium (scripts/setup.sh) or set SHEARBALL_CHROMIUM');
}

/// Starts a headless Chromium with a fresh profile (its own storage: no progress from an
/// earlier run). `close()` ends it and removes the profile.
export async function launch() {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'shearball-chromium-'));
  const args = [
    `--user-data-dir=${profile}`,
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
    '--disable-quic',
    '--disable-features=Translate,MediaRouter',
    '--mute-audio',
  ];
  // Chromium refuses to start as root with its sandbox on; ordinary users keep it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args,
  });
  return {
    browser,
    async close() {
      await browser.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/// A phone held upright: 360×640 CSS pixels at 1.5 device pixels each (540×960 drawn),
/// with touch.
export const phone = { width: 360, height: 640, deviceScaleFactor: 1.5, isMobile: true, hasTouch: true };

/// The game's state (shearball_status in src/app/browser_loop.cpp), or null before the
/// module is ready.
export async function status(page) {
  return page.evaluate(() => {
    const m = window.Module;
    if (!m || !m.shearballRunning || typeof m._shearball_status !== 'function') return null;
    return JSON.parse(m.UTF8ToString(m._shearball_status()));
  });
}

/// Page (CSS) coordinates of a point given in the game's drawable pixels from the
/// bottom-left corner.
export async function toPage(page, [x, y]) {
  return page.evaluate(
    (x, y) => {
      const canvas = document.getElementById('canvas');
      const box = canvas.getBoundingClientRect();
      return { x: box.left + (x / canvas.width) * box.width, y: box.top + (1 - y / canvas.height) * box.height };
    },
    x,
    y,
  );
}

/// Waits until `predicate(status)` holds; returns that status. Throws with the last status
/// seen after `timeoutMs`.
export async function waitForStatus(page, predicate, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < deadline) {
    last = await status(page);
    if (last && predicate(last)) return last;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}; last status: ${JSON.stringify(last)}`);
}
