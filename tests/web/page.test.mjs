// The web page in a real browser: Debian's Chromium, headless, on the page that the web preset
// builds, served from 127.0.0.1 by the test itself. Every file is also played natively
// (web_reference, simulated time), and the page must end as that run ends: the same picture, to
// the last bit, the same message, status and number of snapshots. FLC files, which the page
// reads with the host decoder, must end on the last picture that their fixture maker drew.
//
//   VUMO_WEB_PAGE=build/web/page VUMO_MAKE_FIXTURE=... VUMO_PALETTE_FIXTURE=... \
//   VUMO_WEB_REFERENCE=... VUMO_MAKE_FLC_FIXTURE=... node tests/web/page.test.mjs
//
// Runs every case, or with --case NAME the one named; --list prints their names, one a line, and
// needs nothing else. Exits 77 (skipped) when Chromium, playwright-core or the page is missing.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { firstDifference, launch, missingForBrowser, onScreen, openPage, shown, waitForEnd } from './browser.mjs';
import { serve } from './server.mjs';

const kSkipped = 77;
const kPage = process.env.VUMO_WEB_PAGE ?? '';
const kTools = ['VUMO_MAKE_FIXTURE', 'VUMO_PALETTE_FIXTURE', 'VUMO_WEB_REFERENCE', 'VUMO_MAKE_FLC_FIXTURE']
  .map(name => process.env[name] ?? '');

// --list or --case NAME: cases() below registers only the chosen case, or only its name.
const kListing = process.argv[2] === '--list';
const kChosen = process.argv[2] === '--case' ? process.argv[3] : null;
const kCases = [];
function webCase(name, title, body) {
  kCases.push(name);
  if (!kListing && (kChosen === null || kChosen === name))
    test(title, body);
}

const missing = kListing ? [] : missingForBrowser();
if (!kListing && !fs.existsSync(path.join(kPage, 'vumo.wasm')))
  missing.push(`the built page (${kPage || 'VUMO_WEB_PAGE'}/vumo.wasm: cmake --preset web && cmake --build build/web)`);
if (missing.length > 0 && !kListing) {
  console.log('skipped: missing ' + missing.join(', '));
  process.exit(kSkipped);
}
for (const tool of kListing ? [] : kTools)
  assert.ok(fs.existsSync(tool), `no tool at ${tool}`);
const [kMakeFixture, kPaletteFixture, kWebReference, kMakeFlcFixture] = kTools;

// One clock unit is 256 timer cycles; a speed unit is 65 clock units.
const kSecondsPerSpeedUnit = 65 * 256 / 1193182;

let where;
let server;
let browser;
const fixtures = {};  // name: {file, url, expected: {rgb, stdout, status, snapshots}}
// name: {file, url, width, height, frames, ms, aspect (shown width : height), rgb (the last picture)}
const flcFixtures = {};

// What the native build makes of the same file.
function reference(file) {
  const rgb = path.join(where, path.basename(file) + '.rgb');
  const run = spawnSync(kWebReference, [file, rgb], { encoding: 'utf8', timeout: 60000 });
  const snapshots = /^snapshots (\d+)$/m.exec(run.stderr);
  assert.ok(snapshots, `web_reference on ${file}: ${run.stderr}`);
  return { rgb: fs.readFileSync(rgb), stdout: run.stdout, status: run.status, snapshots: Number(snapshots[1]) };
}

function addFixture(name, file, url) {
  fixtures[name] = { file, url, expected: reference(file) };
}

// The FLC fixtures: each made by make_flc_fixture with the picture it ends on; a damaged one
// ends on the picture of the frame before the fault.
function makeFlcFixtures() {
  const make = (name, width, height, frames, ms, aspect, [dx, dy] = []) => {
    const file = path.join(where, name);
    const rgb = file + '.rgb';
    execFileSync(kMakeFlcFixture, [file, rgb, width, height, frames, ms, ...(dx === undefined ? [] : [dx, dy])].map(String));
    flcFixtures[name] = { file, url: `?file=fixtures/${name}`, width, height, frames, ms, aspect, rgb: fs.readFileSync(rgb) };
  };
  // name, width, height, frames, ms, the shape on screen[, the header's aspect]
  make('odd.flc', 37, 23, 12, 40, 37 / 23);
  make('screen.flc', 320, 200, 6, 30, 4 / 3);
  // Two pixels across as long as three down: each pixel half as wide again as it is tall.
  make('aspect.flc', 64, 48, 5, 30, 2, [2, 3]);
  make('timing.flc', 37, 23, 60, 30, 37 / 23);
  make('stall.flc', 37, 23, 40, 50, 37 / 23);
  // Three frames cut short inside the third: the second stays up.
  make('cut.flc', 37, 23, 3, 30, 37 / 23);
  make('cut2.flc', 37, 23, 2, 30, 37 / 23);
  const whole = fs.readFileSync(flcFixtures['cut.flc'].file);
  let third = whole.readUInt32LE(80);
  for (let frame = 1; frame < 3; ++frame)
    third += whole.readUInt32LE(third);
  fs.writeFileSync(flcFixtures['cut.flc'].file, whole.subarray(0, third + 20));
  Object.assign(flcFixtures['cut.flc'], { frames: 2, rgb: flcFixtures['cut2.flc'].rgb });
  // A header alone, claiming a picture of 65535 x 65535, and six bytes that name FLC and
  // end before the header does.
  const huge = Buffer.alloc(300);
  huge.writeUInt32LE(300, 0);
  huge.writeUInt16LE(0xAF12, 4);
  huge.writeUInt16LE(1, 6);
  huge.writeUInt16LE(65535, 8);
  huge.writeUInt16LE(65535, 10);
  huge.writeUInt16LE(8, 12);
  huge.writeUInt32LE(128, 80);
  fs.writeFileSync(path.join(where, 'huge.flc'), huge);
  fs.writeFileSync(path.join(where, 'tiny.flc'), Buffer.from([6, 0, 0, 0, 0x12, 0xAF]));
}

before(async () => {
  where = fs.mkdtempSync(path.join(os.tmpdir(), 'vumo-web-'));
  const make = (name, ...args) => {
    execFileSync(kMakeFixture, [path.join(where, name), path.join(where, name + '.fixture.rgb'), ...args.map(String)]);
  };
  // name, frames, speed[, damaged frame]
  make('damaged.fli', 5, 2, 3);
  make('damaged-slow.fli', 4, 10, 3);
  make('speed0.fli', 24, 0);
  make('timing.fli', 72, 3);
  execFileSync(kPaletteFixture, [path.join(where, 'palette.fli'), '2']);
  fs.writeFileSync(path.join(where, 'notfli.fli'), 'This is a text file, not an animation.\n'.repeat(8));
  for (const name of ['damaged.fli', 'damaged-slow.fli', 'speed0.fli', 'timing.fli', 'palette.fli', 'notfli.fli', 'missing.fli'])
    addFixture(name, path.join(where, name), `?file=fixtures/${name}`);
  addFixture('demo.fli', path.join(kPage, 'demo.fli'), '?file=demo.fli');
  makeFlcFixtures();
  server = await serve({ '/': kPage, '/fixtures/': where });
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (where)
    fs.rmSync(where, { recursive: true, force: true });
});

// The page after the end against the native run of the same file.
function checkEnd(what, got, name) {
  const want = fixtures[name].expected;
  assert.equal(got.playback.state, 'ended', what);
  assert.equal(got.playback.status, want.status, `${what}: status`);
  assert.equal(got.message, want.stdout.replace(/\n$/, ''), `${what}: message`);
  assert.equal(got.playback.received, want.snapshots, `${what}: snapshots`);
  assert.equal(got.title, 'vumo - ' + name, `${what}: title`);
  assert.deepEqual(got.size, [320, 200], `${what}: the canvas's size`);
  assert.equal(firstDifference(got.picture, want.rgb), null, `${what}: the canvas`);
  assert.ok(got.againShown, `${what}: no "Play again"`);
}

async function playedFromUrl(name, url = fixtures[name].url) {
  const page = await openPage(browser, server.url + url);
  await waitForEnd(page);
  const got = await shown(page);
  assert.deepEqual(page.vumoErrors, [], `${name}: errors on the page`);
  return { page, got };
}

webCase('ends_as_natively', 'each file ends on the page as it ends natively', async t => {
  const rows = [
    // name, what the native run must have said, for a start
    ['palette.fli', ''],
    ['damaged.fli', 'File internally damaged\n'],
    ['notfli.fli', 'Not correct type of file\n'],
    ['speed0.fli', ''],
    ['missing.fli', "Can't find file\n"],
    ['demo.fli', ''],
  ];
  for (const [name, said] of rows) {
    await t.test(name, async () => {
      assert.equal(fixtures[name].expected.stdout, said, `${name}: the native run`);
      const { page, got } = await playedFromUrl(name);
      checkEnd(name, got, name);
      await page.context().close();
    });
  }
  // The damaged file stops before its third frame, with the second still up.
  const damaged = fs.readFileSync(path.join(where, 'damaged.fli.fixture.rgb'));
  assert.equal(firstDifference(fixtures['damaged.fli'].expected.rgb, damaged), null, 'the second frame');
  assert.equal(fixtures['damaged.fli'].expected.snapshots, 2);
});

webCase('message_on_time', 'a damaged frame\'s message comes when that frame was due, not with the frame before', async () => {
  const { page, got } = await playedFromUrl('damaged-slow.fli');
  checkEnd('damaged-slow.fli', got, 'damaged-slow.fli');
  assert.equal(got.lineTimes.length, 1, 'one line');
  // The third frame is due 10 speed units after the second; the program finds it damaged when
  // it reads it then. The second picture's time is when the worker drew it, which a busy machine
  // may hold up after the instant it was shown for (130.8 ms between them was seen under load),
  // so the bound is half the pause: a line that left with the second frame came within a few ms.
  const due = 10 * kSecondsPerSpeedUnit * 1000;  // ms
  const after = got.lineTimes[0] - got.frameTimes[1];
  assert.ok(after >= due / 2, `the line came ${after.toFixed(1)} ms after the second frame, ${due.toFixed(1)} ms were due`);
  await page.context().close();
});

// Theil and Sen's slope: the median of the slopes between every pair of points, which a few
// frames held up by a busy machine do not move.
function medianSlope(xs, ys) {
  const slopes = [];
  for (let i = 0; i < xs.length; ++i)
    for (let j = i + 1; j < xs.length; ++j)
      slopes.push((ys[j] - ys[i]) / (xs[j] - xs[i]));
  slopes.sort((a, b) => a - b);
  return slopes[slopes.length >> 1];
}

webCase('paced_without_drift', 'frames reach the canvas at the file\'s pace without drift, and the page never stalls', async () => {
  const { page, got } = await playedFromUrl('timing.fli');
  checkEnd('timing.fli', got, 'timing.fli');
  const period = 3 * kSecondsPerSpeedUnit * 1000;  // ms
  const numbers = got.frameNumbers;
  const times = got.frameTimes;
  assert.ok(numbers.length >= 60, `only ${numbers.length} of 72 frames drawn`);
  // The drawing waits for the browser's next paint, up to a refresh (17 ms at 60 Hz) after
  // the snapshot: single frames vary by that, the line through them must not.
  const slope = medianSlope(numbers, times);
  assert.ok(Math.abs(slope / period - 1) < 0.03, `a frame every ${slope.toFixed(2)} ms, not ${period.toFixed(2)} ms`);
  // Drift is lateness that grows: the last frames are no later against the schedule of the
  // first than the first ones are.
  const lateness = numbers.map((n, i) => times[i] - (times[0] + (n - numbers[0]) * period));
  const median = values => [...values].sort((a, b) => a - b)[values.length >> 1];
  const early = median(lateness.slice(0, 12));
  const late = median(lateness.slice(-12));
  assert.ok(late - early < 0.02 * period * numbers.length,
            `the last frames are ${(late - early).toFixed(1)} ms later than the first`);
  const stalls = got.longTasks.filter(task => task.start + task.duration > times[0] && task.start < times.at(-1));
  assert.deepEqual(stalls, [], 'tasks of more than 50 ms on the main thread during playback');
  await page.context().close();
});

webCase('other_sites_refused', 'files from another site are refused without being fetched', async t => {
  const port = new URL(server.url).port;
  const rows = [
    `http://localhost:${port}/fixtures/damaged.fli`,
    `//localhost:${port}/fixtures/damaged.fli`,
    'data:application/octet-stream;base64,AAAA',
  ];
  for (const wanted of rows) {
    await t.test(wanted, async () => {
      server.requests.length = 0;
      const page = await openPage(browser, server.url + '?file=' + encodeURIComponent(wanted));
      await page.waitForFunction(() => document.getElementById('message').textContent !== '', null, { timeout: 10000 });
      const got = await page.evaluate(() => ({
        message: document.getElementById('message').textContent,
        state: window.vumoPlayback.state,
        title: document.title,
      }));
      assert.deepEqual(got, { message: 'vumo plays files from this site only', state: 'idle', title: 'vumo' });
      assert.deepEqual(server.requests.filter(r => r.includes('damaged')), []);
      await page.context().close();
    });
  }
});

// Holds the page's reads of the files named until releaseReads: a read that a slow disk or a
// busy machine makes finish late, forced.
async function holdReads(page, names) {
  await page.evaluate(held => {
    const read = Blob.prototype.arrayBuffer;
    let release;
    const released = new Promise(resolve => (release = resolve));
    window.vumoHeld = { release, reads: [] };
    Blob.prototype.arrayBuffer = function () {
      const reading = read.call(this);
      if (!held.includes(this.name))
        return reading;
      const late = released.then(() => reading);
      window.vumoHeld.reads.push(late);
      return late;
    };
  }, names);
}

// Lets the held reads finish, and returns once the page has had them.
async function releaseReads(page) {
  await page.evaluate(async () => {
    window.vumoHeld.release();
    await Promise.allSettled(window.vumoHeld.reads);
    // The page's own wait for each read was there first, so it has resumed; a task later it has
    // done whatever it does with the bytes.
    await new Promise(resolve => setTimeout(resolve, 0));
  });
}

// Drops the files on the picture one right after the other, in one task: [{name, base64}] or
// [{name, size}] for that many zero bytes.
async function dropFiles(page, files) {
  await page.evaluate(list => {
    const stage = document.getElementById('stage');
    for (const { name, base64, size } of list) {
      const bytes = base64 === undefined ? new Uint8Array(size) : Uint8Array.from(atob(base64), c => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], name));
      for (const type of ['dragenter', 'dragover', 'drop'])
        stage.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }
  }, files);
}

const fileToDrop = name => ({ name, base64: fs.readFileSync(fixtures[name].file).toString('base64') });

webCase('picker_and_drop', 'a file opened with the picker or dropped on the picture plays from memory, and again', async () => {
  const page = await openPage(browser, server.url);
  server.requests.length = 0;
  await page.setInputFiles('#open', fixtures['damaged.fli'].file);
  await waitForEnd(page);
  checkEnd('picked', await shown(page), 'damaged.fli');

  // While the dropped file is still being read, the page no longer says that the last one ended.
  await holdReads(page, ['palette.fli']);
  await dropFiles(page, [fileToDrop('palette.fli')]);
  assert.deepEqual(await page.evaluate(() => window.vumoPlayback),
                   { state: 'opening', name: 'palette.fli', received: 0, status: null }, 'while the drop is read');
  await releaseReads(page);
  await waitForEnd(page);
  checkEnd('dropped', await shown(page), 'palette.fli');

  await page.click('#again');
  await page.waitForFunction(() => window.vumoPlayback.state === 'playing' || window.vumoPlayback.received > 0);
  await waitForEnd(page);
  checkEnd('played again', await shown(page), 'palette.fli');
  // Nothing but the page itself came from the server: the files went nowhere.
  assert.deepEqual(server.requests.filter(r => !/^GET \/((vumo|flcplayer)\.(js|wasm))?$/.test(r)), []);
  assert.deepEqual(page.vumoErrors, []);
  await page.context().close();
});

webCase('last_drop_plays', 'of two files dropped one right after the other, the second plays, whichever is read first', async () => {
  const page = await openPage(browser, server.url);
  // A large file is read after a small one dropped right behind it.
  await holdReads(page, ['large.fli']);
  await dropFiles(page, [{ name: 'large.fli', size: 50 << 20 }, fileToDrop('palette.fli')]);
  await waitForEnd(page);
  checkEnd('the second file', await shown(page), 'palette.fli');
  await releaseReads(page);
  checkEnd('once the first had been read', await shown(page), 'palette.fli');
  assert.deepEqual(page.vumoErrors, []);
  await page.context().close();
});

webCase('letterboxed_at_any_size', 'the picture is 4:3, letterboxed, whatever the page\'s size', async t => {
  const { page } = await playedFromUrl('palette.fli');
  const want = fixtures['palette.fli'].expected.rgb;
  const sizes = [[1000, 800], [700, 900], [1600, 500], [420, 330], [1280, 1000]];
  for (const [width, height] of sizes) {
    await t.test(`${width} x ${height}`, async () => {
      await page.setViewportSize({ width, height });
      await page.waitForFunction(([w, h]) => window.innerWidth === w && window.innerHeight === h, [width, height]);
      // The layout follows the stage's size when the browser has laid it out anew.
      await page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      const box = await page.evaluate(() => {
        const stage = document.getElementById('stage').getBoundingClientRect();
        const screen = document.getElementById('screen');
        const r = screen.getBoundingClientRect();
        return { stage: [stage.left, stage.top, stage.width, stage.height], screen: [r.left, r.top, r.width, r.height],
                 backing: [screen.width, screen.height] };
      });
      const [sl, st, sw, sh] = box.stage;
      const [l, tp, w, h] = box.screen;
      assert.ok(Math.abs(w - Math.min(sw, sh * 4 / 3)) <= 1 && Math.abs(h - Math.min(sh, sw * 3 / 4)) <= 1,
                `the picture is ${w} x ${h} in a stage of ${sw} x ${sh}`);
      assert.ok(Math.abs(l - sl - (sw - w) / 2) <= 1 && Math.abs(tp - st - (sh - h) / 2) <= 1, 'not centred');
      // The canvas holds the picture at its own size: the browser enlarges it.
      assert.deepEqual(box.backing, [320, 200]);
      const got = await shown(page);
      assert.equal(firstDifference(got.picture, want), null);
    });
  }
  // Full screen is the stage alone, the picture still 4:3 in it; Escape or F11 leaves it.
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement?.id === 'stage', null, { timeout: 5000 });
  await page.evaluate(() => document.exitFullscreen());
  await page.context().close();
});

// Every device pixel of the picture on screen is exactly the colour of one of the picture's
// pixels at its place: no colour blended from neighbours (palette.fli's neighbours all differ).
// The browser's nearest filter may take the pixel just beside the one whose square holds the
// device pixel's centre, so the pixels beside count too. The box is of the picture's shape (4:3
// for the PC's screen) to within a pixel.
function sharpness(shot, want, pictureWidth = 320, pictureHeight = 200, aspect = 4 / 3) {
  const { width, height, rgba } = shot;
  if (Math.abs(width - height * aspect) > 4 / 3)
    return `${width} x ${height} device pixels is not ${aspect.toFixed(3)} : 1`;
  const near = (at, size, count) => {
    const centre = Math.floor((at + 0.5) * count / size);
    return [Math.max(0, centre - 1), Math.min(count - 1, centre + 1)];
  };
  for (let y = 0; y < height; ++y) {
    const rows = near(y, height, pictureHeight);
    for (let x = 0; x < width; ++x) {
      const columns = near(x, width, pictureWidth);
      const got = rgba.subarray(4 * (y * width + x), 4 * (y * width + x) + 3);
      let found = false;
      for (let row = rows[0]; row <= rows[1] && !found; ++row) {
        for (let column = columns[0]; column <= columns[1] && !found; ++column) {
          const p = 3 * (row * pictureWidth + column);
          found = got[0] === want[p] && got[1] === want[p + 1] && got[2] === want[p + 2];
        }
      }
      if (!found)
        return `device pixel (${x}, ${y}) of ${width} x ${height} is ${[...got]}, the colour of no pixel at its place`;
    }
  }
  return null;
}

webCase('sharp_at_any_ratio', 'the picture on screen is sharp and 4:3 at a device pixel ratio of 1, 1.5 and 2', async t => {
  const want = fixtures['palette.fli'].expected.rgb;
  for (const ratio of [1, 1.5, 2]) {
    await t.test(`${ratio}`, async t2 => {
      const page = await openPage(browser, server.url + fixtures['palette.fli'].url, { width: 1000, height: 800 }, ratio);
      await waitForEnd(page);
      assert.equal(await page.evaluate(() => window.devicePixelRatio), ratio);
      // At 1000 x 502 the box's top falls on half a CSS pixel at a ratio of 2.
      for (const [width, height] of [[1000, 800], [733, 517], [421, 977], [1000, 502]]) {
        await t2.test(`${width} x ${height}`, async () => {
          await page.setViewportSize({ width, height });
          await page.waitForFunction(([w, h]) => window.innerWidth === w && window.innerHeight === h, [width, height]);
          await page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve))));
          const shot = await onScreen(page);
          assert.equal(sharpness(shot, want), null);
        });
      }
      await page.context().close();
    });
  }
});

// A FLC file's end on the page: its last frame (or the one before a fault) exactly, on a canvas
// of its own size, in a box of its shape on the screen.
async function checkFlcEnd(what, page, name, { status = 0, message = '' } = {}) {
  const want = flcFixtures[name];
  const got = await shown(page);
  assert.equal(got.playback.state, 'ended', what);
  assert.equal(got.message, message, `${what}: message`);
  assert.equal(got.playback.status, status, `${what}: status`);
  assert.equal(got.title, 'vumo - ' + name, `${what}: title`);
  assert.deepEqual(got.size, [want.width, want.height], `${what}: the canvas's size`);
  assert.equal(got.frameNumbers.at(-1), want.frames, `${what}: the last frame shown`);
  assert.equal(firstDifference(got.picture, want.rgb, want.width), null, `${what}: the canvas`);
  assert.ok(got.againShown, `${what}: no "Play again"`);
  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return [r.width, r.height];
  });
  assert.ok(Math.abs(box[0] - box[1] * want.aspect) <= 1, `${what}: a box of ${box[0]} x ${box[1]}, not ${want.aspect.toFixed(3)} : 1`);
  return got;
}

webCase('flc_own_size_and_shape', 'FLC files end on their last picture exactly, at their own size and shape, and sharp', async t => {
  for (const name of ['odd.flc', 'screen.flc', 'aspect.flc']) {
    await t.test(name, async () => {
      const want = flcFixtures[name];
      for (const ratio of [1, 1.5, 2]) {
        const page = await openPage(browser, server.url + want.url, { width: 733, height: 517 }, ratio);
        await waitForEnd(page);
        await checkFlcEnd(`${name} at ${ratio}`, page, name);
        const shot = await onScreen(page);
        assert.equal(sharpness(shot, want.rgb, want.width, want.height, want.aspect), null, `${name} at ${ratio}`);
        assert.deepEqual(page.vumoErrors, [], `${name}: errors on the page`);
        await page.context().close();
      }
    });
  }
});

webCase('flc_paced_without_drift', 'a FLC file\'s frames reach the canvas at its milliseconds without drift', async () => {
  const want = flcFixtures['timing.flc'];
  const page = await openPage(browser, server.url + want.url);
  await waitForEnd(page);
  const got = await checkFlcEnd('timing.flc', page, 'timing.flc');
  const numbers = got.frameNumbers;
  const times = got.frameTimes;
  assert.ok(numbers.length >= 50, `only ${numbers.length} of ${want.frames} frames drawn`);
  const slope = medianSlope(numbers, times);
  assert.ok(Math.abs(slope / want.ms - 1) < 0.03, `a frame every ${slope.toFixed(2)} ms, not ${want.ms} ms`);
  const lateness = numbers.map((n, i) => times[i] - (times[0] + (n - numbers[0]) * want.ms));
  const median = values => [...values].sort((a, b) => a - b)[values.length >> 1];
  const late = median(lateness.slice(-12)) - median(lateness.slice(0, 12));
  assert.ok(late < 0.02 * want.ms * numbers.length, `the last frames are ${late.toFixed(1)} ms later than the first`);
  await page.context().close();
});

webCase('flc_late_frames_dropped', 'frames that a stalled worker makes late are dropped, and playback keeps its schedule', async () => {
  const want = flcFixtures['stall.flc'];
  const stall = 1000;  // ms, twenty frames
  const page = await openPage(browser, server.url + want.url);
  await page.waitForFunction(() => window.vumoFrameNumbers.length >= 3, null, { timeout: 30000 });
  // Every FLC worker of the page (the one playing and the one loaded for the next file) busy
  // for a second, as a machine under load might hold one.
  await Promise.allSettled(page.workers().filter(w => w.url().endsWith('/flcplayer.js')).map(w => w.evaluate(ms => {
    const until = performance.now() + ms;
    while (performance.now() < until);
  }, stall)));
  await waitForEnd(page);
  const got = await checkFlcEnd('stall.flc', page, 'stall.flc');
  const numbers = got.frameNumbers;
  const gaps = numbers.slice(1).map((n, i) => n - numbers[i]);
  assert.ok(Math.max(...gaps) >= stall / want.ms - 4, `frames ${numbers}: none dropped for the stall`);
  assert.ok(gaps.every(gap => gap > 0), `frames ${numbers} out of order`);
  // A player that waited for every frame would end a whole stall late.
  const lateness = got.frameTimes.at(-1) - (got.frameTimes[0] + (want.frames - 1) * want.ms);
  assert.ok(lateness < stall / 2, `the last frame came ${lateness.toFixed(0)} ms late`);
  await page.context().close();
});

webCase('flc_faults', 'a damaged or refused FLC file ends with the decoder\'s words after the frames before the fault', async t => {
  const rows = [
    // name, message, frames shown
    ['cut.flc', 'File too short', 2],
    ['huge.flc', 'picture too large: 65535 x 65535 pixels, more than 8192 x 8192', 0],
    ['tiny.flc', 'Not correct type of file', 0],
  ];
  for (const [name, message, frames] of rows) {
    await t.test(name, async () => {
      const page = await openPage(browser, `${server.url}?file=fixtures/${name}`);
      await waitForEnd(page);
      if (frames > 0) {
        await checkFlcEnd(name, page, name, { status: 1, message });
      } else {
        const got = await shown(page);
        assert.deepEqual([got.playback.state, got.playback.status, got.message, got.playback.received],
                         ['ended', 1, message, 0]);
        assert.deepEqual(got.size, [320, 200], 'the canvas');
        assert.ok(got.picture.every(v => v === 0), 'a picture where none was decoded');
      }
      assert.deepEqual(page.vumoErrors, []);
      await page.context().close();
    });
  }
});

webCase('flc_picked_and_dropped', 'FLC files are taken by the picker and a drop, and the FLI file dropped after one plays as ever', async () => {
  const page = await openPage(browser, server.url);
  assert.match(await page.getAttribute('#open', 'accept'), /(^|,)\.flc(,|$)/);
  await page.setInputFiles('#open', flcFixtures['odd.flc'].file);
  await waitForEnd(page);
  await checkFlcEnd('picked', page, 'odd.flc');
  const flcToDrop = name => ({ name, base64: fs.readFileSync(flcFixtures[name].file).toString('base64') });
  // Of a FLC file and a FLI file dropped one right after the other, the second plays, and the
  // other way round, whichever is read first.
  await holdReads(page, ['aspect.flc']);
  await dropFiles(page, [flcToDrop('aspect.flc'), fileToDrop('palette.fli')]);
  await waitForEnd(page);
  checkEnd('FLI after FLC', await shown(page), 'palette.fli');
  await releaseReads(page);
  checkEnd('once the FLC file had been read', await shown(page), 'palette.fli');
  await holdReads(page, ['damaged.fli']);
  await dropFiles(page, [fileToDrop('damaged.fli'), flcToDrop('aspect.flc')]);
  await waitForEnd(page);
  await checkFlcEnd('FLC after FLI', page, 'aspect.flc');
  await releaseReads(page);
  await checkFlcEnd('once the FLI file had been read', page, 'aspect.flc');
  await page.click('#again');
  await page.waitForFunction(() => window.vumoPlayback.state === 'playing' || window.vumoPlayback.received > 0);
  await waitForEnd(page);
  await checkFlcEnd('played again', page, 'aspect.flc');
  assert.deepEqual(page.vumoErrors, []);
  await page.context().close();
});

// Large pictures: the worker's memory grows as the decoder and the picture for the canvas take
// their room, which must not leave the glue with a view of the memory as it was. Files made here
// with few bytes (--sparse), each checked on its last picture through a digest, since 8192 x 8192
// is 192 MiB of RGB.
webCase('flc_large_pictures', 'FLC pictures of 640 x 480, 2048 x 2048 and 8192 x 8192 play to their last picture', async t => {
  for (const [width, height] of [[640, 480], [2048, 2048], [8192, 8192]]) {
    await t.test(`${width} x ${height}`, async () => {
      const name = `large-${width}x${height}.flc`;
      const file = path.join(where, name);
      const rgb = file + '.rgb';
      const frames = 3;
      execFileSync(kMakeFlcFixture, ['--sparse', file, rgb, width, height, frames, 30].map(String));
      const want = crypto.createHash('sha256').update(fs.readFileSync(rgb)).digest('hex');
      fs.rmSync(rgb);
      const page = await openPage(browser, `${server.url}?file=fixtures/${name}`);
      await waitForEnd(page, 120000);
      const got = await shown(page, { digest: true });
      assert.deepEqual([got.playback.state, got.playback.status, got.message], ['ended', 0, ''], name);
      assert.deepEqual(got.size, [width, height], `${name}: the canvas's size`);
      assert.equal(got.frameNumbers.at(-1), frames, `${name}: the last frame shown`);
      assert.equal(got.sha256, want, `${name}: the canvas`);
      assert.deepEqual(page.vumoErrors, [], `${name}: errors on the page`);
      await page.context().close();
      fs.rmSync(file);
    });
  }
});

if (kListing) {
  console.log(kCases.join('\n'));
  process.exit(0);
}
if (kChosen !== null && !kCases.includes(kChosen)) {
  console.error(`no case '${kChosen}'; the cases are: ${kCases.join(', ')}`);
  process.exit(2);
}
