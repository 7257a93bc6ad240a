// What a FLC file costs the web page beside a FLI file, in Debian's Chromium (headless): 200
// changing frames about 70 ms apart, a FLI file on the stand-in PC (make_fixture, speed 5:
// 69.7 ms) and FLC files of 320 x 200 and 640 x 480 through the host decoder
// (make_flc_fixture, 70 ms), each in a fresh context, the three taking turns run by run:
//   - the CPU over 10 s from the first frame on, every thread of every process that the browser
//     names, from /proc, and the workers' threads among them;
//   - the pace: frames drawn, and the last frame against the first one's schedule.
//
//   node bench/web_flc.mjs [RUNS]     (5 unless given; build the default and web presets first)
//
// Paths: VUMO_WEB_PAGE (build/web/page), VUMO_MAKE_FIXTURE (build/default/tests/make_fixture),
// VUMO_MAKE_FLC_FIXTURE (build/default/tests/make_flc_fixture).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launch, openPage, waitForEnd } from '../tests/web/browser.mjs';
import { serve } from '../tests/web/server.mjs';
import { browserThreads, median, range, ticksBetween } from './browserticks.mjs';

const top = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const kPage = process.env.VUMO_WEB_PAGE ?? path.join(top, 'build/web/page');
const kMakeFixture = process.env.VUMO_MAKE_FIXTURE ?? path.join(top, 'build/default/tests/make_fixture');
const kMakeFlcFixture = process.env.VUMO_MAKE_FLC_FIXTURE ?? path.join(top, 'build/default/tests/make_flc_fixture');
const kRuns = Number(process.argv[2] ?? 5);
const kTicksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const kMeasured = 10000;  // ms

const where = fs.mkdtempSync(path.join(os.tmpdir(), 'vumo-web-flc-'));
try {
  const files = {
    'FLI 320 x 200, the PC program': { name: 'speed5.fli', period: 5 * 65 * 256 / 1193182 * 1000 },
    'FLC 320 x 200, the decoder': { name: 'small.flc', period: 70 },
    'FLC 640 x 480, the decoder': { name: 'vga.flc', period: 70 },
  };
  execFileSync(kMakeFixture, [path.join(where, 'speed5.fli'), path.join(where, 'speed5.rgb'), '200', '5']);
  execFileSync(kMakeFlcFixture, [path.join(where, 'small.flc'), path.join(where, 'small.rgb'), '320', '200', '200', '70']);
  execFileSync(kMakeFlcFixture, [path.join(where, 'vga.flc'), path.join(where, 'vga.rgb'), '640', '480', '200', '70']);
  const server = await serve({ '/': kPage, '/fixtures/': where });
  const browser = await launch();
  try {
    const browserSession = await browser.newBrowserCDPSession();
    const got = Object.fromEntries(Object.keys(files).map(what => [what, { all: [], worker: [], late: [], drawn: [] }]));
    for (let run = 0; run < kRuns; ++run) {
      for (const [what, { name, period }] of Object.entries(files)) {
        const page = await openPage(browser, `${server.url}?file=fixtures/${name}`);
        await page.waitForFunction(() => window.vumoFrameTimes.length > 0, null, { timeout: 30000, polling: 10 });
        const start = performance.now();
        const before = await browserThreads(browserSession);
        await new Promise(resolve => setTimeout(resolve, kMeasured));
        const after = await browserThreads(browserSession);
        const seconds = (performance.now() - start) / 1000;
        const ticks = ticksBetween(before, after);
        got[what].all.push(100 * ticks.all / kTicksPerSecond / seconds);
        got[what].worker.push(100 * ticks.worker / kTicksPerSecond / seconds);
        await waitForEnd(page, 60000);
        const { numbers, times } = await page.evaluate(() => ({ numbers: window.vumoFrameNumbers, times: window.vumoFrameTimes }));
        got[what].late.push(times.at(-1) - (times[0] + (numbers.at(-1) - numbers[0]) * period));
        got[what].drawn.push(numbers.length);
        await page.context().close();
      }
    }
    console.log(`200 frames, % of one core over ${kMeasured / 1000} s (median, range of ${kRuns}):`);
    const reference = median(got['FLI 320 x 200, the PC program'].all);
    for (const [what, g] of Object.entries(got)) {
      console.log(`  ${what}: the browser ${median(g.all).toFixed(1)} % (${range(g.all)}), ratio ${(median(g.all) / reference).toFixed(2)}; ` +
                  `the workers ${median(g.worker).toFixed(1)} % (${range(g.worker)}); ` +
                  `the last frame ${median(g.late).toFixed(1)} ms late (${range(g.late)}), frames drawn ${Math.min(...g.drawn)}–${Math.max(...g.drawn)}`);
    }
  } finally {
    await browser.close();
    await server.close();
  }
} finally {
  fs.rmSync(where, { recursive: true, force: true });
}
