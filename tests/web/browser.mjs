// Chromium driven by playwright-core, for the page's tests and benchmark: Debian's own browser
// (never one that playwright downloads), headless, and what the page shows read back from it.
import fs from 'node:fs';

export const kChromium = process.env.VUMO_CHROMIUM ?? '/usr/bin/chromium';

// What is missing for a run in a real browser, in words; empty when nothing is.
export function missingForBrowser() {
  const missing = [];
  if (!fs.existsSync(kChromium))
    missing.push(kChromium);
  if (!fs.existsSync(new URL('node_modules/playwright-core/package.json', import.meta.url)))
    missing.push('playwright-core (npm ci in tests/web)');
  return missing;
}

export async function launch() {
  const { chromium } = await import('playwright-core');
  return chromium.launch({ executablePath: kChromium, headless: true });
}

// Before the page's own script: every main-thread task over 50 ms that the browser reports,
// from the page's start.
function watchMainThread() {
  window.vumoLongTasks = [];
  new PerformanceObserver(list => {
    for (const entry of list.getEntries())
      window.vumoLongTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: 'longtask', buffered: true });
}

export async function openPage(browser, url, viewport = { width: 1000, height: 800 }) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  page.vumoErrors = [];
  page.on('pageerror', error => page.vumoErrors.push(error.message));
  await page.addInitScript(watchMainThread);
  await page.goto(url);
  return page;
}

// Waits for the program's end and for the page to have drawn the last snapshot it was sent.
export async function waitForEnd(page, timeout = 30000) {
  await page.waitForFunction(() => {
    const playback = window.vumoPlayback;
    return playback.state === 'ended' &&
      (playback.received === 0 || window.vumoFrameNumbers.at(-1) === playback.received);
  }, null, { timeout, polling: 50 });
}

// What the page shows: the 320 x 200 picture canvas as RGB, and the screen canvas (the picture
// enlarged by a whole factor) sampled at the centre of each pixel's square, also as RGB.
export async function shown(page) {
  const result = await page.evaluate(() => {
    const rgbOf = (canvas, step) => {
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const rgb = new Uint8Array(320 * 200 * 3);
      for (let y = 0; y < 200; ++y) {
        for (let x = 0; x < 320; ++x) {
          const from = 4 * ((y * step + (step >> 1)) * canvas.width + x * step + (step >> 1));
          const to = 3 * (y * 320 + x);
          rgb[to] = data[from];
          rgb[to + 1] = data[from + 1];
          rgb[to + 2] = data[from + 2];
        }
      }
      let text = '';
      for (let i = 0; i < rgb.length; i += 0x8000)
        text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
      return btoa(text);
    };
    const picture = document.getElementById('picture');
    const screen = document.getElementById('screen');
    const factor = screen.width / 320;
    return {
      picture: rgbOf(picture, 1),
      screen: rgbOf(screen, factor),
      factor,
      title: document.title,
      message: document.getElementById('message').textContent,
      playback: window.vumoPlayback,
      frameTimes: window.vumoFrameTimes,
      frameNumbers: window.vumoFrameNumbers,
      longTasks: window.vumoLongTasks,
      againShown: !document.getElementById('again').hidden,
    };
  });
  result.picture = Buffer.from(result.picture, 'base64');
  result.screen = Buffer.from(result.screen, 'base64');
  return result;
}

// The first pixel where two RGB pictures differ, in words; null where they are the same.
export function firstDifference(got, want) {
  if (got.length !== want.length)
    return `${got.length} bytes, not ${want.length}`;
  for (let i = 0; i < want.length; i += 3) {
    if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2]) {
      const p = i / 3;
      return `pixel (${p % 320}, ${Math.floor(p / 320)}) is ${[...got.subarray(i, i + 3)]}, not ${[...want.subarray(i, i + 3)]}`;
    }
  }
  return null;
}
