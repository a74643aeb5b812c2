// Samples this process's Chromium every tenth of a second in a thread of its own (reading the page
// frames of a few GiB takes a second, which would hold up the thread that drives the browser) and
// posts the highest figures seen once asked to stop.
import { parentPort } from 'node:worker_threads';
import { chromiumPids, processesMemory } from './processMemory.mjs';

const peak = { processes: 0, footprint: 0, pss: 0, rss: 0 };
let running = true;
parentPort.once('message', () => (running = false));
while (running) {
  const now = processesMemory(chromiumPids());
  for (const key of Object.keys(peak)) peak[key] = Math.max(peak[key], now[key]);
  await new Promise((resolve) => setTimeout(resolve, 100));
}
parentPort.postMessage(peak);
