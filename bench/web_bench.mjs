// The web page's costs, in Debian's Chromium (headless), beside the desktop window's in the same
// run:
//   - the page's files, their total size and gzip'd (what a server sends with compression on);
//   - the time from the start of the page's load to the first frame on its canvas, against the
//     time to the page's load event in the same runs, and the window's start to first frame;
//   - the browser's CPU over a 200-frame speed-5 playback: the page's main thread from the
//     DevTools protocol's Performance.getMetrics (TaskDuration, against the wall time), every
//     process of the browser from /proc (the worker's thread on its own too), and the window's
//     process (release_lateness on a virtual X display) on the same file;
//   - the pace: frames drawn, and the last frame's lateness against the first one's schedule.
//
//   node bench/web_bench.mjs [RUNS]     (5 unless given; build the default and web presets first)
//
// Paths: VUMO_WEB_PAGE (build/web/page), VUMO_MAKE_FIXTURE (build/default/tests/make_fixture),
// VUMO_RELEASE_LATENESS (build/default/bench/release_lateness).
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import { launch, openPage, waitForEnd } from '../tests/web/browser.mjs';
import { serve } from '../tests/web/server.mjs';
import { browserThreads, median, range, ticksBetween } from './browserticks.mjs';

const top = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const kPage = process.env.VUMO_WEB_PAGE ?? path.join(top, 'build/web/page');
const kMakeFixture = process.env.VUMO_MAKE_FIXTURE ?? path.join(top, 'build/default/tests/make_fixture');
const kReleaseLateness = process.env.VUMO_RELEASE_LATENESS ?? path.join(top, 'build/default/bench/release_lateness');
const kRuns = Number(process.argv[2] ?? 5);
const kTicksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const kPeriod = 5 * 65 * 256 / 1193182 * 1000;     // ms a frame at speed 5

function sizes() {
  let raw = 0;
  let gzipped = 0;
  const rows = [];
  for (const name of ['index.html', 'vumo.js', 'vumo.wasm', 'demo.fli']) {
    const bytes = fs.readFileSync(path.join(kPage, name));
    const packed = zlib.gzipSync(bytes, { level: 9 }).length;
    rows.push(`  ${name.padEnd(10)} ${String(bytes.length).padStart(7)} bytes, gzip'd ${String(packed).padStart(7)}`);
    if (name !== 'demo.fli') {
      raw += bytes.length;
      gzipped += packed;
    }
  }
  console.log('page files:\n' + rows.join('\n'));
  console.log(`  the page without the demo: ${raw} bytes, gzip'd ${gzipped}`);
}

async function firstFrames(browser, server) {
  const first = [];
  const loaded = [];
  for (let run = 0; run < kRuns + 1; ++run) {
    const page = await openPage(browser, server.url + '?file=demo.fli');
    await page.waitForFunction(() => window.vumoFrameTimes.length > 0, null, { timeout: 30000 });
    const [frame, load] = await page.evaluate(async () => {
      await new Promise(resolve => (document.readyState === 'complete' ? resolve() : addEventListener('load', resolve)));
      return [window.vumoFrameTimes[0], performance.getEntriesByType('navigation')[0].loadEventEnd];
    });
    await page.context().close();
    if (run > 0) {  // the first run warms the disk cache and the browser up
      first.push(frame);
      loaded.push(load);
    }
  }
  console.log(`page load to first frame on the canvas: median ${median(first).toFixed(1)} ms (${range(first)}), ` +
              `load event at ${median(loaded).toFixed(1)} ms (${range(loaded)}); ratio ${(median(first) / median(loaded)).toFixed(2)}`);
}

async function cpu(browser, server) {
  const browserSession = await browser.newBrowserCDPSession();
  const mainShare = [];
  const allShare = [];
  const workerShare = [];
  const driftAtEnd = [];
  for (let run = 0; run < kRuns; ++run) {
    const page = await openPage(browser, server.url + '?file=fixtures/speed5.fli');
    const session = await page.context().newCDPSession(page);
    await session.send('Performance.enable');
    await page.waitForFunction(() => window.vumoFrameTimes.length > 0, null, { timeout: 30000, polling: 10 });
    // Readings every 200 ms while the program plays; the last one taken while it still played
    // closes the measurement, before the worker ends and takes its thread along.
    const reading = async () => {
      const { metrics } = await session.send('Performance.getMetrics');
      const value = name => metrics.find(m => m.name === name).value;
      return { wall: value('Timestamp'), task: value('TaskDuration'), threads: await browserThreads(browserSession) };
    };
    const playing = () => page.evaluate(() => window.vumoPlayback.state === 'playing');
    const first = await reading();
    let last = first;
    while (await playing()) {
      await new Promise(resolve => setTimeout(resolve, 200));
      const next = await reading();
      if (await playing())
        last = next;
    }
    await waitForEnd(page, 60000);
    const wall = last.wall - first.wall;
    const ticks = ticksBetween(first.threads, last.threads);
    mainShare.push(100 * (last.task - first.task) / wall);
    allShare.push(100 * ticks.all / kTicksPerSecond / wall);
    workerShare.push(100 * ticks.worker / kTicksPerSecond / wall);
    const { numbers, times } = await page.evaluate(() => ({ numbers: window.vumoFrameNumbers, times: window.vumoFrameTimes }));
    driftAtEnd.push(times.at(-1) - (times[0] + (numbers.at(-1) - numbers[0]) * kPeriod));
    await page.context().close();
  }
  console.log(`200 frames at speed 5 in the page, % of one core over the playback (median, range of ${kRuns}):`);
  console.log(`  the page's main thread (TaskDuration): ${median(mainShare).toFixed(2)} % (${range(mainShare)})`);
  console.log(`  the worker's thread (/proc):            ${median(workerShare).toFixed(2)} % (${range(workerShare)})`);
  console.log(`  every process of the browser (/proc):   ${median(allShare).toFixed(2)} % (${range(allShare)})`);
  console.log(`  the last frame against the first one's schedule: ${median(driftAtEnd).toFixed(1)} ms late (${range(driftAtEnd)})`);
}

function desktopWindow(file) {
  if (!fs.existsSync(kReleaseLateness) || spawnSync('sh', ['-c', 'command -v Xvfb']).status !== 0) {
    console.log('the window: not measured (no release_lateness or Xvfb)');
    return;
  }
  const cpuShare = [];
  const first = [];
  for (let run = 0; run < kRuns; ++run) {
    const command = `exec "${kReleaseLateness}" "${file}" 5 $(date +%s%N)`;
    // A display of its own, numbered by the server, as the end-to-end tests have.
    const out = execFileSync('python3', [path.join(top, 'tests/virtual_display.py'), '110', 'sh', '-c', command],
                             { encoding: 'utf8', timeout: 120000 });
    cpuShare.push(Number(/: ([\d.]+)% of one core/.exec(out)[1]));
    first.push(Number(/first frame in the window ([\d.]+) ms/.exec(out)[1]));
  }
  console.log(`the window, the same file (release_lateness on a virtual X display): ${median(cpuShare).toFixed(1)} % of one core ` +
              `(${range(cpuShare)}), launch to first frame ${median(first).toFixed(1)} ms (${range(first)})`);
}

const where = fs.mkdtempSync(path.join(os.tmpdir(), 'vumo-web-bench-'));
try {
  execFileSync(kMakeFixture, [path.join(where, 'speed5.fli'), path.join(where, 'speed5.rgb'), '200', '5']);
  sizes();
  const server = await serve({ '/': kPage, '/fixtures/': where });
  const browser = await launch();
  try {
    await firstFrames(browser, server);
    await cpu(browser, server);
  } finally {
    await browser.close();
    await server.close();
  }
  desktopWindow(path.join(where, 'speed5.fli'));
} finally {
  fs.rmSync(where, { recursive: true, force: true });
}
