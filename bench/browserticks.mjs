// What the browser benchmarks share: the CPU ticks of every thread of the browser, read from
// /proc for the processes the browser itself names, and the median and range of a set of runs.
import fs from 'node:fs';

export const median = values => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

export const range = values => `${Math.min(...values).toFixed(1)}–${Math.max(...values).toFixed(1)}`;

// The CPU ticks (user + system) of every thread of every process of the browser:
// {pid/tid: {ticks, kind, worker}}, kind being the process's type and the thread's name
// ("renderer: Compositor"), worker telling a worker's thread.
export async function browserThreads(browserSession) {
  const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
  const threads = {};
  for (const { id: pid, type } of processInfo) {
    try {
      for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
        const stat = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        threads[`${pid}/${tid}`] = {
          ticks: Number(fields[11]) + Number(fields[12]),
          kind: `${type}: ${name}`,
          worker: name.startsWith('DedicatedWorker'),
        };
      }
    } catch {
      // gone meanwhile
    }
  }
  return threads;
}

// The ticks between two readings of the threads, over the threads in the second: a thread that
// ended between them (the worker, at the end) would otherwise take its whole past with it.
export function ticksBetween(before, after) {
  const ticks = { all: 0, worker: 0 };
  for (const [tid, thread] of Object.entries(after)) {
    const used = thread.ticks - (before[tid]?.ticks ?? 0);
    ticks.all += used;
    if (thread.worker)
      ticks.worker += used;
  }
  return ticks;
}
