// What the web page costs the browser while it plays, against what the same browser spends
// showing the same animation as a GIF made by vumo-fliexport, both at 960 x 720 on screen with
// sharp pixels (image-rendering: pixelated), headless and in a window on a virtual X display,
// side by side in one run: the CPU ticks (user + system) of every thread of every process that
// the browser names (SystemInfo.getProcessInfo), from /proc, over the same span of each.
//
//   node bench/web_cpu.mjs [RUNS] [--threads]
//                     (5 runs unless given; build the default and web presets first)
//
// --threads also prints where the time goes: the median share of each kind of thread (the
// browser's name for its process and the thread's own name) of the page and of the enlarged GIF.
//
// The file: 200 changing frames of make_fixture at speed 5 (69.7 ms a frame, 13.9 s), as a GIF
// both at its own size (enlarged by the browser, as the page's canvas is) and made at 960 x 720
// (--scale 3 --aspect 4:3). Each run opens a fresh browser context on the page (?file=) or on a
// page holding only one GIF, waits for the first frame on the canvas or the GIF's load, lets a
// second pass, and reads the ticks over the next 10 s. The runs take turns, page and GIF, headless and window, so that a change
// in the machine's load touches them alike. Runs itself again on a virtual X display of its own
// (tests/virtual_display.py) when DISPLAY is not set.
//
// Paths: VUMO_WEB_PAGE (build/web/page), VUMO_MAKE_FIXTURE (build/default/tests/make_fixture),
// VUMO_FLIEXPORT (build/default/tools/vumo-fliexport).
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launch, openPage } from '../tests/web/browser.mjs';
import { serve } from '../tests/web/server.mjs';
import { browserThreads, median, range } from './browserticks.mjs';

const top = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const kPage = process.env.VUMO_WEB_PAGE ?? path.join(top, 'build/web/page');
const kMakeFixture = process.env.VUMO_MAKE_FIXTURE ?? path.join(top, 'build/default/tests/make_fixture');
const kFliExport = process.env.VUMO_FLIEXPORT ?? path.join(top, 'build/default/tools/vumo-fliexport');
const kRuns = Number(process.argv.slice(2).find(a => !a.startsWith('--')) ?? 5);
const kThreads = process.argv.includes('--threads');
const kTicksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const kSettle = 1000;     // ms after the first frame before the ticks are read
const kSpan = 10000;      // ms over which they are read
// The stage is 960 wide and more than 720 high: the page's picture is 960 x 720, as the GIF is.
const kViewport = { width: 960, height: 800 };

if (!process.env.DISPLAY) {
  const command = ['tests/virtual_display.py', String(600 + kRuns * 120), process.execPath,
                   path.join(top, 'bench/web_cpu.mjs'), String(kRuns), ...(kThreads ? ['--threads'] : [])];
  process.exit(spawnSync('python3', command, { cwd: top, stdio: 'inherit' }).status ?? 1);
}

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// The share of one core between two readings, over the threads in the second: {all, kinds}.
function share(before, after, ms) {
  const toShare = ticks => 100 * ticks / kTicksPerSecond / (ms / 1000);
  let used = 0;
  const kinds = {};
  for (const [tid, { ticks, kind }] of Object.entries(after)) {
    const spent = ticks - (before[tid]?.ticks ?? 0);
    used += spent;
    kinds[kind] = (kinds[kind] ?? 0) + toShare(spent);
  }
  return { all: toShare(used), kinds };
}

// The median share of each kind of thread over the runs, the largest first, down to 0.2 %.
function printKinds(what, runs) {
  const kinds = new Set(runs.flatMap(run => Object.keys(run.kinds)));
  const rows = [...kinds].map(kind => [kind, median(runs.map(run => run.kinds[kind] ?? 0))])
    .filter(([, value]) => value >= 0.2).sort((a, b) => b[1] - a[1]);
  console.log(`    ${what}, thread by thread:`);
  for (const [kind, value] of rows)
    console.log(`      ${value.toFixed(1).padStart(5)} %  ${kind}`);
}

// Opens the page or the GIF, waits until it shows the animation at 960 x 720, and returns the
// share of one core over the span ({all, kinds}).
async function measure(browser, session, url, shown) {
  const page = await openPage(browser, url, kViewport);
  try {
    await page.waitForFunction(shown, null, { timeout: 30000, polling: 10 });
    const size = await page.evaluate(() => {
      const r = document.querySelector('canvas, img').getBoundingClientRect();
      return [r.width, r.height];
    });
    if (size[0] !== 960 || size[1] !== 720)
      throw new Error(`${url}: shown at ${size[0]} x ${size[1]}, not 960 x 720`);
    await sleep(kSettle);
    const first = await browserThreads(session);
    const started = performance.now();
    await sleep(kSpan);
    const last = await browserThreads(session);
    const cpu = share(first, last, performance.now() - started);
    if (url.includes('?file=') && (await page.evaluate(() => window.vumoPlayback.state)) !== 'playing')
      throw new Error('the page ended before the span did');
    return cpu;
  } finally {
    await page.context().close();
  }
}

const where = fs.mkdtempSync(path.join(os.tmpdir(), 'vumo-web-cpu-'));
try {
  const fli = path.join(where, 'speed5.fli');
  execFileSync(kMakeFixture, [fli, path.join(where, 'speed5.rgb'), '200', '5']);
  // The GIF at the picture's own size, enlarged by the browser as the page's canvas is, and the
  // GIF made at 960 x 720 (--scale 3 --aspect 4:3), shown as it is.
  execFileSync(kFliExport, [fli, '-o', path.join(where, 'small.gif')], { stdio: 'ignore' });
  execFileSync(kFliExport, [fli, '--scale', '3', '--aspect', '4:3', '-o', path.join(where, 'large.gif')], { stdio: 'ignore' });
  for (const name of ['small', 'large']) {
    fs.writeFileSync(path.join(where, `${name}.html`),
                     '<!doctype html><html><body style="margin:0; background:#000">' +
                     `<img src="${name}.gif" width="960" height="720" style="display:block; image-rendering:pixelated">` +
                     '</body></html>\n');
  }
  const server = await serve({ '/': kPage, '/fixtures/': where });
  const modes = [['headless', { headless: true }],
                 ['window', { headless: false, args: [`--window-size=${kViewport.width},${kViewport.height + 100}`] }]];
  const browsers = [];
  try {
    for (const [name, options] of modes) {
      const browser = await launch(options);
      browsers.push({ name, browser, session: await browser.newBrowserCDPSession(), page: [], small: [], large: [] });
    }
    const playing = () => window.vumoFrameTimes.length > 0;
    const loaded = () => document.querySelector('img').complete;
    for (let run = 0; run < kRuns; ++run) {
      for (const b of browsers) {
        b.page.push(await measure(b.browser, b.session, server.url + '?file=fixtures/speed5.fli', playing));
        b.small.push(await measure(b.browser, b.session, server.url + 'fixtures/small.html', loaded));
        b.large.push(await measure(b.browser, b.session, server.url + 'fixtures/large.html', loaded));
      }
    }
    console.log(`the whole browser's CPU, % of one core over ${kSpan / 1000} s of playback (median, range of ${kRuns}):`);
    const all = runs => runs.map(run => run.all);
    for (const b of browsers) {
      const page = median(all(b.page));
      console.log(`  ${b.name}: page ${page.toFixed(1)} % (${range(all(b.page))})`);
      for (const [what, runs] of [['GIF 320 x 200, enlarged', b.small], ['GIF 960 x 720', b.large]]) {
        console.log(`    ${what.padEnd(24)} ${median(all(runs)).toFixed(1)} % (${range(all(runs))}), ` +
                    `page / GIF ${(page / median(all(runs))).toFixed(2)}`);
      }
      if (kThreads) {
        printKinds('the page', b.page);
        printKinds('the GIF 320 x 200, enlarged', b.small);
      }
    }
  } finally {
    for (const b of browsers)
      await b.browser.close();
    await server.close();
  }
} finally {
  fs.rmSync(where, { recursive: true, force: true });
}
