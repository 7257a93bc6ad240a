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

// Headless unless told otherwise; a window needs an X display (DISPLAY).
export async function launch({ headless = true, args = [] } = {}) {
  const { chromium } = await import('playwright-core');
  return chromium.launch({ executablePath: kChromium, headless, args });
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

export async function openPage(browser, url, viewport = { width: 1000, height: 800 }, deviceScaleFactor = 1) {
  const context = await browser.newContext({ viewport, deviceScaleFactor });
  const page = await context.newPage();
  page.vumoErrors = [];
  page.on('pageerror', error => page.vumoErrors.push(error.message));
  await page.addInitScript(watchMainThread);
  await page.goto(url);
  return page;
}

// Waits for the program's end and for the page to have drawn every picture it was sent.
export async function waitForEnd(page, timeout = 30000) {
  await page.waitForFunction(() => {
    const playback = window.vumoPlayback;
    return playback.state === 'ended' && window.vumoFrameNumbers.length === playback.received;
  }, null, { timeout, polling: 50 });
}

// What the page shows: the canvas's own pixels (the picture at its own size) as RGB, as the
// worker that draws the canvas reads them back from it, with what the page says of its playback.
// With `digest`, the pixels are only their SHA-256 (hex, as `sha256`), for pictures too large to
// hand over whole.
export async function shown(page, { digest = false } = {}) {
  const result = await page.evaluate(async digest => {
    const screen = document.getElementById('screen');
    const held = await window.vumoPicture();
    if (held.width !== screen.width || held.height !== screen.height)
      throw new Error(`the worker's canvas is ${held.width} x ${held.height}, the page's ${screen.width} x ${screen.height}`);
    const data = held.pixels;
    const rgb = new Uint8Array(data.length / 4 * 3);
    for (let p = 0, q = 0; p < data.length; p += 4, q += 3) {
      rgb[q] = data[p];
      rgb[q + 1] = data[p + 1];
      rgb[q + 2] = data[p + 2];
    }
    let picture = null;
    let sha256 = null;
    if (digest) {
      const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', rgb));
      sha256 = [...hash].map(b => b.toString(16).padStart(2, '0')).join('');
    } else {
      let text = '';
      for (let i = 0; i < rgb.length; i += 0x8000)
        text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
      picture = btoa(text);
    }
    return {
      picture,
      sha256,
      size: [screen.width, screen.height],
      title: document.title,
      message: document.getElementById('message').textContent,
      playback: window.vumoPlayback,
      frameTimes: window.vumoFrameTimes,
      frameNumbers: window.vumoFrameNumbers,
      lineTimes: window.vumoLineTimes,
      longTasks: window.vumoLongTasks,
      againShown: !document.getElementById('again').hidden,
    };
  }, digest);
  if (result.picture !== null)
    result.picture = Buffer.from(result.picture, 'base64');
  return result;
}

// What a person sees of the picture: a screenshot of the page as the browser composites it, cut
// to the canvas's box in device pixels and decoded by the browser itself: {width, height, rgba}.
// (A screenshot's clip is rounded to CSS pixels, which is not the box at every pixel ratio.)
export async function onScreen(page) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    const ratio = window.devicePixelRatio;
    return [r.left, r.top, r.width, r.height].map(v => Math.round(v * ratio));
  });
  const png = await page.screenshot({ type: 'png' });
  const decoded = await page.evaluate(async ([base64, [left, top, width, height]]) => {
    const bytes = Uint8Array.from(atob(base64), c => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                                           { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(left, top, width, height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000)
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return { width, height, rgba: btoa(text) };
  }, [png.toString('base64'), box]);
  return { ...decoded, rgba: Buffer.from(decoded.rgba, 'base64') };
}

// The first pixel where two RGB pictures `width` pixels wide differ, in words; null where they
// are the same.
export function firstDifference(got, want, width = 320) {
  if (got.length !== want.length)
    return `${got.length} bytes, not ${want.length}`;
  for (let i = 0; i < want.length; i += 3) {
    if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2]) {
      const p = i / 3;
      return `pixel (${p % width}, ${Math.floor(p / width)}) is ${[...got.subarray(i, i + 3)]}, not ${[...want.subarray(i, i + 3)]}`;
    }
  }
  return null;
}
