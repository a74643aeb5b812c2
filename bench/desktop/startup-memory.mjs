// Start-up to the first contentful paint and memory of the desktop program, beside Debian's
// Chromium in app mode showing the same dist/ over http, in the same run, alternating.
//
// Both are measured the same way. Each launch gets an X server of its own (Xvfb, the same screen)
// and starts through the same small launcher that notes the wall-clock time and then replaces
// itself with the program. The first contentful paint is the page's own "first-contentful-paint"
// entry (timeOrigin + startTime), read afterwards, so polling does not shift it: the figure
// includes the process start, the toolkit and engine start, the web process start, loading the
// page (ours from memory, Chromium over http from this script) and the first paint. Ours runs
// under WebKitWebDriver (automation on), Chromium with its remote-debugging port attached.
//
// Memory is taken two seconds after that paint, over the launched process and all descendants:
// the physical footprint counts every resident page once (the union of the page frames in
// /proc/<pid>/pagemap, which needs root), beside the sum of PSS (which swings with whatever else
// shares those pages on the machine) and the sum of RSS. The X server's growth is shown apart:
// window contents the X server keeps belong to neither tree.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync, chmodSync } from 'node:fs';
import { createServer } from 'node:http';
import { loadavg, tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { chromium } from 'playwright-core';
import { treeMemory } from '../processMemory.mjs';

const root = new URL('../../', import.meta.url).pathname;
const program = join(root, 'build/tormelbrook-pdf');
const dist = join(root, 'dist');
const runs = Number(process.env.BENCH_RUNS ?? 5);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const freePort = () =>
  new Promise((resolve) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });

// Generous: on a busy machine a start can take many seconds.
async function waitFor(fn, timeout = 120000) {
  const end = Date.now() + timeout;
  for (;;) {
    try {
      const value = await fn();
      if (value) return value;
    } catch {}
    if (Date.now() > end) throw new Error('timed out');
    await sleep(20);
  }
}

// The page's first contentful paint in wall-clock milliseconds, or null while there is none.
const paintScript = `
  const paint = performance.getEntriesByType('paint').find((entry) => entry.name === 'first-contentful-paint');
  return paint ? performance.timeOrigin + paint.startTime : null;`;

// Notes the launch time (bash's microsecond wall clock) and becomes the program.
const work = mkdtempSync(join(tmpdir(), 'tormelbrook-bench-'));
const launcher = join(work, 'launch');
writeFileSync(launcher, '#!/bin/bash\nprintf %s "$EPOCHREALTIME" > "$BENCH_LAUNCH_STAMP"\nexec "$@"\n');
chmodSync(launcher, 0o755);
const launchedAt = (stamp) => Number(readFileSync(stamp, 'utf8').replace(',', '.')) * 1000;

const rssOf = (pid) => Number(/^Rss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))[1]) / 1024;

// A fresh X server for one launch; answers its display and process.
async function startX() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    server.on('exit', () => reject(new Error('Xvfb did not start')));
  });
  await sleep(200);
  return { display, server, baseline: rssOf(server.pid) };
}

async function stopX(x) {
  x.server.kill();
  await new Promise((resolve) => x.server.once('exit', resolve));
}

async function measureDesktop() {
  const x = await startX();
  const home = mkdtempSync(join(work, 'home-'));
  const stamp = join(home, 'launched');
  const port = await freePort();
  const env = {
    ...process.env, DISPLAY: x.display, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'), TORMELBROOK_AUTOMATION: '1', BENCH_LAUNCH_STAMP: stamp,
  };
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) =>
    (await (await fetch(base + path, { method, body: body && JSON.stringify(body) })).json()).value;
  try {
    await waitFor(() => call('GET', '/status').then((value) => value.ready));
    const session = await call('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: launcher, args: [program] } } },
    });
    const id = session.sessionId;
    const painted = await waitFor(() => call('POST', `/session/${id}/execute/sync`, { script: paintScript, args: [] }));
    await sleep(2000);
    const pid = Number(readFileSync(`/proc/${driver.pid}/task/${driver.pid}/children`, 'utf8').trim().split(' ')[0]);
    const memory = { ...treeMemory(pid), xServer: rssOf(x.server.pid) - x.baseline };
    await call('DELETE', `/session/${id}`).catch(() => {});
    return { paint: painted - launchedAt(stamp), ...memory };
  } finally {
    driver.kill();
    await sleep(300);
    await stopX(x);
  }
}

// The flags of the browser tests (tests/support/chromium.ts), app mode and the program's window size.
const chromiumFlags = ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--disable-quic', '--no-first-run', '--no-default-browser-check', '--window-size=1240,820'];

async function measureChromium(url) {
  const x = await startX();
  const profile = mkdtempSync(join(work, 'chromium-'));
  const stamp = join(profile, 'launched');
  const port = await freePort();
  const browser = spawn(
    launcher,
    ['/usr/bin/chromium', `--app=${url}`, `--user-data-dir=${join(profile, 'data')}`, `--remote-debugging-port=${port}`, ...chromiumFlags],
    { stdio: 'ignore', env: { ...process.env, DISPLAY: x.display, BENCH_LAUNCH_STAMP: stamp } },
  );
  let cdp;
  try {
    cdp = await waitFor(() => chromium.connectOverCDP(`http://127.0.0.1:${port}`));
    const page = await waitFor(() => cdp.contexts().flatMap((context) => context.pages())[0]);
    const painted = await waitFor(() => page.evaluate(new Function(paintScript)));
    await sleep(2000);
    const memory = { ...treeMemory(browser.pid), xServer: rssOf(x.server.pid) - x.baseline };
    return { paint: painted - launchedAt(stamp), ...memory };
  } finally {
    await cdp?.close().catch(() => {});
    browser.kill();
    await sleep(300);
    await stopX(x);
  }
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.png': 'image/png', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.txt': 'text/plain' };
const server = createServer((request, response) => {
  let path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
  if (path.endsWith('/')) path += 'index.html';
  const file = join(dist, path);
  if (!file.startsWith(dist) || !existsSync(file)) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
  response.end(readFileSync(file));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/index.html`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const loadBefore = loadavg();
const results = { ours: [], chromium: [] };
try {
  for (let index = 0; index < runs; index += 1) {
    results.ours.push(await measureDesktop());
    results.chromium.push(await measureChromium(url));
  }
} finally {
  server.close();
  rmSync(work, { recursive: true, force: true });
}

const figure = (value, digits = 0) => (Number.isFinite(value) ? value.toFixed(digits) : 'n/a');
const columns = [
  ['first contentful paint', 'paint', 'ms'],
  ['physical footprint', 'footprint', 'MiB'],
  ['PSS (sum)', 'pss', 'MiB'],
  ['RSS (sum)', 'rss', 'MiB'],
  ['X server growth', 'xServer', 'MiB'],
];
console.log(`median of ${runs} alternating runs; load average before ${loadBefore.map((v) => v.toFixed(2)).join(' ')}, after ${loadavg().map((v) => v.toFixed(2)).join(' ')}`);
console.log(`${''.padEnd(24)} ${'ours'.padStart(10)} ${'chromium'.padStart(10)} ${'ratio'.padStart(7)}   runs (ours | chromium)`);
for (const [label, key, unit] of columns) {
  const ours = median(results.ours.map((run) => run[key]));
  const theirs = median(results.chromium.map((run) => run[key]));
  const each = (list) => list.map((run) => figure(run[key])).join(' ');
  console.log(
    `${`${label} (${unit})`.padEnd(24)} ${figure(ours).padStart(10)} ${figure(theirs).padStart(10)} ${`${figure(ours / theirs, 2)}x`.padStart(7)}   ${each(results.ours)} | ${each(results.chromium)}`,
  );
}
console.log(`processes in the tree: ours ${results.ours.map((run) => run.processes).join(' ')}, chromium ${results.chromium.map((run) => run.processes).join(' ')}`);
console.log('ratio = ours / chromium (below 1: ours is faster or smaller)');
