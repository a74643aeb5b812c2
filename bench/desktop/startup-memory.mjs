// Start-up time to the first painted page and memory of the desktop program, beside Debian's
// Chromium in app mode showing the same dist/ over http. Run under xvfb-run (see run.sh).
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join, extname } from 'node:path';
import { chromium } from 'playwright-core';

const root = new URL('../../', import.meta.url).pathname;
const program = join(root, 'build/tormelbrook-pdf');
const dist = join(root, 'dist');
const runs = 5;

const freePort = () =>
  new Promise((resolve) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Time from launch to the first contentful paint, read in the page.
const paintScript = `
  const paint = performance.getEntriesByType('paint').find(e => e.name === 'first-contentful-paint')
    || performance.getEntriesByType('paint')[0];
  return paint ? performance.timeOrigin + paint.startTime : null;`;

// Resident and proportional memory of a process and all its descendants, in MiB.
function treeMemory(rootPid) {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {}
  }
  const inTree = (pid) => {
    for (let p = pid; p > 1; p = parents.get(p)) if (p === rootPid) return true;
    return false;
  };
  let rss = 0;
  let pss = 0;
  for (const pid of parents.keys()) {
    if (!inTree(pid)) continue;
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)[1]);
      pss += Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
    } catch {}
  }
  return { rss: rss / 1024, pss: pss / 1024 };
}

async function waitFor(fn, timeout = 30000) {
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

async function measureDesktop() {
  const home = mkdtempSync(join(tmpdir(), 'tormelbrook-bench-'));
  const port = await freePort();
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), TORMELBROOK_AUTOMATION: '1' };
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) =>
    (await (await fetch(base + path, { method, body: body && JSON.stringify(body) })).json()).value;
  await waitFor(() => call('GET', '/status').then((v) => v.ready));
  const launched = Date.now();
  const session = await call('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args: [] } } },
  });
  const id = session.sessionId;
  const painted = await waitFor(() => call('POST', `/session/${id}/execute/sync`, { script: paintScript, args: [] }));
  await sleep(2000);
  const pid = Number(readFileSync('/proc/' + driver.pid + '/task/' + driver.pid + '/children', 'utf8').trim().split(' ')[0]);
  const memory = treeMemory(pid);
  await call('DELETE', `/session/${id}`).catch(() => {});
  driver.kill();
  await sleep(300);
  rmSync(home, { recursive: true, force: true });
  return { startup: painted - launched, ...memory };
}

async function measureChromium(url) {
  const profile = mkdtempSync(join(tmpdir(), 'tormelbrook-bench-chromium-'));
  const port = await freePort();
  const launched = Date.now();
  const browser = spawn(
    '/usr/bin/chromium',
    [`--app=${url}`, `--user-data-dir=${profile}`, `--remote-debugging-port=${port}`, '--no-first-run',
      '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-default-browser-check', '--window-size=1240,820'],
    { stdio: 'ignore' },
  );
  const cdp = await waitFor(() => chromium.connectOverCDP(`http://127.0.0.1:${port}`), 30000);
  const page = await waitFor(() => cdp.contexts().flatMap((c) => c.pages())[0]);
  const painted = await waitFor(() => page.evaluate(new Function(paintScript)));
  await sleep(2000);
  const memory = treeMemory(browser.pid);
  await cdp.close().catch(() => {});
  browser.kill();
  await sleep(300);
  rmSync(profile, { recursive: true, force: true });
  return { startup: painted - launched, ...memory };
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.png': 'image/png', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.txt': 'text/plain' };
const server = createServer((req, res) => {
  let path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  if (path.endsWith('/')) path += 'index.html';
  const file = join(dist, path);
  if (!file.startsWith(dist) || !existsSync(file)) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
  res.end(readFileSync(file));
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const url = `http://127.0.0.1:${server.address().port}/index.html`;

const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
const results = { desktop: [], chromium: [] };
for (let i = 0; i < runs; i++) {
  results.desktop.push(await measureDesktop());
  results.chromium.push(await measureChromium(url));
}
server.close();
console.log(`median of ${runs} runs, alternating`);
console.log('program                       first paint   RSS (tree)   PSS (tree)');
for (const [name, label] of [['desktop', 'tormelbrook-pdf (WebKitGTK)'], ['chromium', 'chromium --app (http)']]) {
  const r = results[name];
  console.log(
    `${label.padEnd(29)} ${median(r.map((x) => x.startup)).toFixed(0).padStart(8)} ms ` +
      `${median(r.map((x) => x.rss)).toFixed(0).padStart(8)} MiB ${median(r.map((x) => x.pss)).toFixed(0).padStart(8)} MiB`,
  );
}
