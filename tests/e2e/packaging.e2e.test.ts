import { readdirSync, readFileSync, statSync } from 'node:fs';
import { readdir, readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';
import { PDFDocument, PDFName } from '@cantoo/pdf-lib';
import type { BrowserContextOptions, Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { DESKTOP_HOST } from '../../web/src/shared/product.ts';
import { choosePdfs } from '../support/appPage.ts';
import { jpeg2000 } from '../support/pdfTools.ts';
import { serveDist, useServedApp } from '../support/servedApp.ts';
import { textPdf, verticalCjkPdf } from '../support/testPdfs.ts';

const dist = path.resolve(import.meta.dirname, '../../dist');
const app = useServedApp();

function filesBelow(dir: string, prefix = ''): string[] {
  return readdirSync(dir).flatMap((name) => {
    const full = path.join(dir, name);
    return statSync(full).isDirectory() ? filesBelow(full, `${prefix}${name}/`) : [`${prefix}${name}`];
  });
}

describe('the built dist/', () => {
  test('holds exactly the files the desktop program embeds', () => {
    const files = filesBelow(dist).sort();
    const fixed = [
      'LIZENZEN.txt',
      'icon-192.png',
      'icon-512.png',
      'icon-maskable-512.png',
      'icon.svg',
      'index.html',
      'manifest.webmanifest',
      'sw.js',
    ];
    expect(files.filter((file) => !file.includes('/'))).toEqual(fixed);
    const assets = files.filter((file) => file.startsWith('assets/'));
    const one = (pattern: RegExp) => {
      const matching = assets.filter((file) => pattern.test(file));
      expect(matching, String(pattern)).toHaveLength(1);
      return matching[0];
    };
    // The entry script, the document side it loads after the first paint, the style sheet and two workers.
    const parts = [
      one(/^assets\/index-[^/]+\.js$/),
      one(/^assets\/documentModules-[^/]+\.js$/),
      one(/^assets\/[^/]+\.css$/),
      one(/^assets\/pdf\.worker-[^/]+\.mjs$/),
      one(/^assets\/pictureEncoder\.worker-[^/]+\.js$/),
    ];
    expect(assets.sort()).toEqual(parts.sort());
    // The rendering library's data, copied as the package ships it.
    const library = files.filter((file) => file.startsWith('library/'));
    const pdfjs = path.dirname(createRequire(import.meta.url).resolve('pdfjs-dist/package.json'));
    const shipped = (folder: string, pattern: RegExp) =>
      readdirSync(path.join(pdfjs, folder)).filter((name) => pattern.test(name)).map((name) => `library/pdfjs-dist/${folder}/${name}`);
    // The text fonts, copied as their Debian packages install them.
    const fonts = {
      'fonts-liberation2': ['Sans', 'Serif', 'Mono'].flatMap((family) =>
        ['Regular', 'Bold', 'Italic', 'BoldItalic'].map((face) => `/usr/share/fonts/truetype/liberation2/Liberation${family}-${face}.ttf`),
      ),
      'fonts-dejavu-core': ['/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf', '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf'],
    };
    const fontFiles = Object.entries(fonts).flatMap(([debianPackage, installed]) =>
      installed.map((file) => ({ built: `library/${debianPackage}/fonts/${path.basename(file)}`, installed: file })),
    );
    expect(library).toEqual(
      [
        ...shipped('cmaps', /\.bcmap$/),
        ...shipped('standard_fonts', /\.(pfb|ttf)$/),
        'library/pdfjs-dist/iccs/CGATS001Compat-v2-micro.icc',
        'library/pdfjs-dist/wasm/jbig2.wasm',
        'library/pdfjs-dist/wasm/openjpeg.wasm',
        'library/pdfjs-dist/wasm/qcms_bg.wasm',
        ...fontFiles.map((file) => file.built),
      ].sort(),
    );
    expect(library).toContain('library/pdfjs-dist/cmaps/UniJIS-UCS2-V.bcmap');
    expect(library).toContain('library/pdfjs-dist/standard_fonts/LiberationSans-Regular.ttf');
    // Compared as bytes: the matcher's deep comparison of megabytes of data took minutes under load.
    const copies = [
      ...library
        .filter((name) => name.startsWith('library/pdfjs-dist/'))
        .map((file) => ({ built: file, installed: path.join(pdfjs, file.slice('library/pdfjs-dist/'.length)) })),
      ...fontFiles,
    ];
    expect(copies.length).toBeGreaterThan(fontFiles.length);
    const unlike = copies.filter((file) => !readFileSync(path.join(dist, file.built)).equals(readFileSync(file.installed)));
    expect(unlike.map((file) => file.built)).toEqual([]);
    expect(files.filter((file) => file.includes('/') && !file.startsWith('assets/') && !file.startsWith('library/'))).toEqual([]);
  });

  test('the script bundle leaves out the font library’s WOFF2 decoder, which no shipped font needs', () => {
    // The licence list names every package with code in the build (saved-as-shown embeds fonts with it).
    const licences = readFileSync(path.join(dist, 'LIZENZEN.txt'), 'utf8');
    expect(licences).toMatch(/^- @cantoo\/fontkit /m);
    expect(licences).not.toMatch(/^- brotli /m);
  });

  test('only the document side asks Chromium to compile all its functions as it loads', () => {
    // The hint counts only as the script's first line; the minifier would drop it anywhere.
    // A file's name is its chunk's and an eight-character hash, which may itself hold a '-'.
    const firstLines = Object.fromEntries(
      filesBelow(path.join(dist, 'assets'))
        .filter((file) => /\.m?js$/.test(file))
        .map((file) => [file.replace(/-[\w-]{8}\.m?js$/, ''), readFileSync(path.join(dist, 'assets', file), 'utf8').slice(0, 40).split('\n', 1)[0]]),
    );
    expect(firstLines.documentModules).toBe('//# allFunctionsCalledOnLoad');
    for (const [name, line] of Object.entries(firstLines)) if (name !== 'documentModules') expect(line, name).not.toMatch(/^\/\/#/);
  });

  test('the service worker fetches the entry page, every library file, the style sheet and every script in advance', () => {
    const worker = readFileSync(path.join(dist, 'sw.js'), 'utf8');
    const precached = JSON.parse(worker.match(/^const PRECACHED = (.*);$/m)![1]);
    const assets = filesBelow(path.join(dist, 'assets'), 'assets/');
    expect(assets).toHaveLength(5);
    expect(precached).toEqual(['./', ...[...assets, ...filesBelow(path.join(dist, 'library'), 'library/')].sort().map((file) => `./${file}`)]);
  });

  test('the entry page head lists its parts in the fixed order', () => {
    const html = readFileSync(path.join(dist, 'index.html'), 'utf8');
    const head = html.match(/<head>([\s\S]*)<\/head>/)![1];
    const tags = [...head.matchAll(/<(meta|link|title|script)\b([^>]*)>/g)].map(([, tag, attributes]) => {
      const attribute = (name: string) => attributes.match(new RegExp(`\\b${name}="([^"]*)"`))?.[1];
      return [tag, attribute('charset') ?? attribute('name') ?? attribute('rel') ?? '', attribute('content') ?? attribute('href') ?? attribute('src') ?? '']
        .join(' ')
        .trim();
    });
    expect(tags).toEqual([
      'meta UTF-8',
      'meta viewport width=device-width, initial-scale=1.0, viewport-fit=cover',
      'meta theme-color #1e4a8c',
      'meta apple-mobile-web-app-capable yes',
      'meta apple-mobile-web-app-title Tormelbrook PDF',
      'meta description Tormelbrook PDF – einfache, barrierearme PDF-App für PC und Handy. Ihre Dateien bleiben auf Ihrem Gerät.',
      'link icon ./icon.svg',
      'link icon ./icon-192.png',
      'link apple-touch-icon ./icon-192.png',
      'link manifest ./manifest.webmanifest',
      'title',
      expect.stringMatching(/^script {2}\.\/assets\/[^/]+\.js$/),
      expect.stringMatching(/^link stylesheet \.\/assets\/[^/]+\.css$/),
    ]);
    expect(head).toContain('<title>Tormelbrook PDF</title>');
    expect(head).toMatch(/<link rel="icon" href="\.\/icon\.svg" type="image\/svg\+xml"/);
    expect(head).toMatch(/<link rel="icon" href="\.\/icon-192\.png" type="image\/png" sizes="192x192"/);
    expect(head).toMatch(/<link rel="apple-touch-icon" href="\.\/icon-192\.png" sizes="192x192"/);
    expect(head).toMatch(/<script type="module" crossorigin src=/);
    expect(head).toMatch(/<link rel="stylesheet" crossorigin href=/);
    expect(html).toMatch(/<html lang="de">/);
    expect(html.match(/<body>([\s\S]*)<\/body>/)![1].trim()).toBe('<div id="root"></div>');
    expect(html).not.toMatch(/Content-Security-Policy/i);
  });
});

describe('the PDF library as built', () => {
  test('the document side names the worker and finds the library data; the entry script leaves the PDF libraries to it', async () => {
    const assets = await readdir(path.join(dist, 'assets'));
    expect(await readdir(path.join(dist, 'library', 'pdfjs-dist', 'wasm'))).toEqual(expect.arrayContaining(['openjpeg.wasm', 'jbig2.wasm']));
    const worker = assets.find((name) => /^pdf\.worker-.+\.mjs$/.test(name))!;
    const read = (name: string) => readFile(path.join(dist, 'assets', name), 'utf8');
    const documentSide = await read(assets.find((name) => name.startsWith('documentModules-'))!);
    expect(documentSide).toContain(worker);
    expect(documentSide).toContain('library');
    const entry = await read(assets.find((name) => name.startsWith('index-') && name.endsWith('.js'))!);
    expect(entry).not.toContain(worker);
    expect(entry).not.toContain('getDocument');
  });

  test('the built worker starts as a module worker and the decoders are served as wasm', async () => {
    const assets = await readdir(path.join(dist, 'assets'));
    const worker = assets.find((name) => name.endsWith('.mjs'))!;
    for (const wasm of ['openjpeg.wasm', 'jbig2.wasm']) {
      const response = await fetch(new URL(`library/pdfjs-dist/wasm/${wasm}`, app.url));
      expect(response.status).toBe(200);
      expect(response.headers.get('content-type')).toBe('application/wasm');
    }
    const context = await app.chromium.newContext();
    const page = await context.newPage();
    // Any page of the origin will do: the application itself plays no part here.
    await page.goto(`${app.url}LIZENZEN.txt`);
    const firstMessage = await page.evaluate(
      (url) =>
        new Promise<unknown>((resolve, reject) => {
          const webWorker = new Worker(url, { type: 'module' });
          webWorker.onmessage = (event) => resolve(event.data);
          webWorker.onerror = (event) => reject(new Error(event.message));
          setTimeout(() => reject(new Error('no message from the worker')), 15_000);
        }),
      `assets/${worker}`,
    );
    expect(firstMessage).toMatchObject({ action: 'ready' });
    await context.close();
  });

  test('colours given by an ICC profile and device CMYK draw without a failed request or a library warning', async () => {
    // The library's own CMYK profile serves as the page's ICC profile: any profile makes it load its colour decoder.
    const pdfjs = path.dirname(createRequire(import.meta.url).resolve('pdfjs-dist/package.json'));
    const profile = readFileSync(path.join(pdfjs, 'iccs', 'CGATS001Compat-v2-micro.icc'));
    const document = await PDFDocument.create();
    const page = document.addPage([300, 300]);
    const iccStream = document.context.register(document.context.flateStream(profile, { N: 4 }));
    page.node.set(PDFName.of('Resources'), document.context.obj({ ColorSpace: { CS0: [PDFName.of('ICCBased'), iccStream] } }));
    // Left half red through the profile, right half black in device CMYK.
    page.node.set(PDFName.of('Contents'), document.context.register(document.context.stream('/CS0 cs 0 1 1 0 sc 0 0 150 300 re f 0 0 0 1 k 150 0 150 300 re f')));
    const pdf = Buffer.from(await document.save());

    const context = await app.chromium.newContext({ viewport: { width: 1280, height: 820 } });
    const tab = await context.newPage();
    const problems: string[] = [];
    const listen = (source: { on(event: 'console', listener: (message: { type(): string; text(): string }) => void): unknown }) =>
      source.on('console', (message) => {
        // The test browser blocks service workers and says so; the test's own pixel reads make Chromium advise on them.
        if (/Service Worker registration blocked|Multiple readback operations/.test(message.text())) return;
        if (message.type() === 'warning' || message.type() === 'error' || /warning/i.test(message.text())) problems.push(message.text());
      });
    listen(tab);
    tab.on('worker', listen);
    tab.on('requestfailed', (request) => problems.push(`failed ${request.url()}`));
    tab.on('response', (response) => {
      if (response.status() >= 400) problems.push(`${response.status()} ${response.url()}`);
    });
    await tab.goto(app.url);
    await tab.getByRole('button', { name: /^PDF bearbeiten / }).click();
    await choosePdfs(tab, 'PDF vom Gerät wählen', [{ name: 'Farben.pdf', buffer: pdf }]);
    const halves = () =>
      tab
        .locator('section[data-page-index="0"] .document-canvas')
        .evaluate((canvas: HTMLCanvasElement) => {
          if (canvas.width === 0) return null;
          // One read of the row: repeated small reads make Chromium warn about them.
          const row = canvas.getContext('2d')!.getImageData(0, canvas.height >> 1, canvas.width, 1).data;
          const pixel = (x: number) => Array.from(row.slice(Math.round(canvas.width * x) * 4, Math.round(canvas.width * x) * 4 + 4));
          const [left, right] = [pixel(0.25), pixel(0.75)];
          // The canvas goes on screen sized before the drawing in it is done: wait for ink in both halves.
          const blank = (colour: number[]) => colour[3] === 0 || colour.slice(0, 3).every((value) => value > 240);
          return blank(left) || blank(right) ? null : { left, right };
        })
        .catch(() => null);
    await expect.poll(halves, { timeout: 30_000 }).not.toBeNull();
    const { left, right } = (await halves())!;
    expect(left[0]).toBeGreaterThan(150);
    expect(left[1]).toBeLessThan(100);
    expect(Math.max(...right.slice(0, 3))).toBeLessThan(80);
    expect(problems).toEqual([]);
    await context.close();
  });
});

describe('the installable web app', () => {
  test('Chromium reads the manifest without errors and finds the app installable', async () => {
    const context = await app.chromium.newContext({ serviceWorkers: 'allow' });
    const page = await context.newPage();
    await page.goto(app.url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    const cdp = await context.newCDPSession(page);
    const manifest = await cdp.send('Page.getAppManifest');
    expect(manifest.errors).toEqual([]);
    expect(JSON.parse(manifest.data!)).toMatchObject({ name: 'Tormelbrook PDF', start_url: './', display: 'standalone' });
    // Test browsers run as incognito profiles, which Chromium never lets install anything.
    const appErrors = async () =>
      (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors
        .map((error) => error.errorId)
        .filter((id) => id !== 'in-incognito');
    await expect.poll(appErrors).toEqual([]);
    await context.close();
  });

  test('the icons are drawn at their sizes, the plain ones transparent outside the rounded square', async () => {
    const context = await app.chromium.newContext();
    const page = await context.newPage();
    // Any page of the origin will do: the application itself plays no part here.
    await page.goto(`${app.url}LIZENZEN.txt`);
    const probe = (src: string) =>
      page.evaluate(async (url) => {
        const image = new Image();
        image.src = url;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.naturalWidth;
        canvas.height = image.naturalHeight;
        const context = canvas.getContext('2d')!;
        context.drawImage(image, 0, 0);
        const pixel = (x: number, y: number) => Array.from(context.getImageData(x, y, 1, 1).data);
        const middle = Math.floor(image.naturalWidth / 2);
        return { width: image.naturalWidth, height: image.naturalHeight, corner: pixel(0, 0), edge: pixel(middle, 2), centreRow: pixel(middle - 40, middle) };
      }, src);

    for (const [file, size] of [['icon-192.png', 192], ['icon-512.png', 512]] as const) {
      const icon = await probe(`./${file}`);
      expect([icon.width, icon.height]).toEqual([size, size]);
      expect(icon.corner[3]).toBe(0);
      expect(icon.edge).toEqual([0xf7, 0xf8, 0xfa, 255]);
    }
    const maskable = await probe('./icon-maskable-512.png');
    expect([maskable.width, maskable.height]).toEqual([512, 512]);
    expect(maskable.corner).toEqual([0xf7, 0xf8, 0xfa, 255]);
    await context.close();
  });
});

const CACHE = 'tormelbrook-pdf-v9';

// A worker as an earlier web-app version left it: it stays registered and keeps its cache.
const EARLY_WORKER = `
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
`;

/** A context that allows workers, on a page of `server` under the desktop host name that does not run the application. */
async function desktopHostPage(server: Awaited<ReturnType<typeof serveDist>>) {
  const origin = `http://${DESKTOP_HOST}:${server.port}`;
  const context = await app.chromium.newContext({ serviceWorkers: 'allow' });
  const page = await context.newPage();
  await page.goto(`${origin}/manifest.webmanifest`);
  return { origin, context, page };
}

async function withServer(run: (server: Awaited<ReturnType<typeof serveDist>>) => Promise<void>) {
  const server = await serveDist({
    '/early-worker.js': { type: 'text/javascript', body: EARLY_WORKER },
    '/fehlt.png': { type: 'text/plain', body: 'nicht gefunden', status: 404 },
  });
  try {
    await run(server);
  } finally {
    await server.close();
  }
}

const registrationCount = (page: Page) => page.evaluate(async () => (await navigator.serviceWorker.getRegistrations()).length);
const cacheNames = (page: Page) => page.evaluate(() => caches.keys());
const cachedPaths = (page: Page) =>
  page.evaluate(async (name) => {
    const cache = await caches.open(name);
    return (await cache.keys()).map((request) => new URL(request.url).pathname).sort();
  }, CACHE);

const sheetHasInk = (page: Page, index: number) =>
  page
    .locator(`section[data-page-index="${index}"] .document-canvas`)
    .evaluate((canvas: HTMLCanvasElement) => {
      if (canvas.width === 0) return false;
      const { data } = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height);
      return data.some((value, index) => index % 4 === 0 && value < 128);
    })
    .catch(() => false);

async function waitForControl(page: Page) {
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true }));
    }
  });
}

/** A first visit with the worker allowed: the page under its control, and the page's errors collected. */
async function firstVisit(server: Awaited<ReturnType<typeof serveDist>>, options: BrowserContextOptions = {}) {
  const context = await app.chromium.newContext({ ...options, serviceWorkers: 'allow' });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(server.url);
  await waitForControl(page);
  return { context, page, errors };
}

/** Cuts the network and the server, reloads, and expects the application drawn with its style sheet. */
async function reloadOffline(page: Page, server: Awaited<ReturnType<typeof serveDist>>) {
  await page.context().setOffline(true);
  await server.close();
  await page.reload();
  await expect.poll(() => page.locator('#root').textContent()).toContain('Tormelbrook');
  const styled = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--teal').trim());
  expect(styled).toBe('#1e4a8c');
}

describe('service worker in a browser', () => {
  test('after a visit under the worker the entry page and its files load with the network cut off', async () => {
    await withServer(async (server) => {
      const { context, page, errors } = await firstVisit(server);
      // The first load ran before the worker existed; the next one passes through it. After its
      // first paint the page loads its document side and starts the PDF parser's worker, so their
      // scripts belong to the visit too.
      await page.reload();
      await waitForControl(page);
      await expect.poll(() => cachedPaths(page)).toEqual(
        expect.arrayContaining([
          '/',
          expect.stringMatching(/^\/assets\/index-.+\.js$/),
          expect.stringMatching(/^\/assets\/documentModules-.+\.js$/),
          expect.stringMatching(/^\/assets\/.+\.css$/),
          expect.stringMatching(/^\/assets\/pdf\.worker[^/]*\.mjs$/),
        ]),
      );

      await reloadOffline(page, server);
      // A file never fetched under the worker is not there offline.
      const licences = await page.evaluate(() => fetch('./LIZENZEN.txt').then((r) => r.status, () => 'failed'));
      expect(licences).toBe('failed');
      expect(errors).toEqual([]);
      await context.close();
    });
  });

  test('a reload after the first visit opens offline, styled', async () => {
    await withServer(async (server) => {
      const { context, page, errors } = await firstVisit(server);

      await reloadOffline(page, server);
      expect(errors).toEqual([]);
      await context.close();
    });
  });

  test('pages that need the library data draw offline, also when no document needed it online', async () => {
    // Vertical CJK text, a dark JPEG 2000 picture and a standard font that is not embedded.
    const document = await PDFDocument.create();
    const cjk = await PDFDocument.load(await verticalCjkPdf(await readFile('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')));
    const helvetica = await PDFDocument.load(await textPdf(['Helvetica ohne Einbettung']));
    document.addPage(await document.copyPages(cjk, [0]).then(([page]) => page));
    const picture = document.context.register(
      document.context.stream(await jpeg2000(32, 32, [20, 20, 160]), { Type: 'XObject', Subtype: 'Image', Width: 32, Height: 32, Filter: 'JPXDecode' }),
    );
    const jpx = document.addPage([300, 300]);
    jpx.node.set(PDFName.of('Resources'), document.context.obj({ XObject: { Im0: picture } }));
    jpx.node.set(PDFName.of('Contents'), document.context.register(document.context.stream('q 300 0 0 300 0 0 cm /Im0 Do Q')));
    document.addPage(await document.copyPages(helvetica, [0]).then(([page]) => page));
    const pdf = Buffer.from(await document.save());

    await withServer(async (server) => {
      const { context, page, errors } = await firstVisit(server, { viewport: { width: 1280, height: 820 } });
      await expect.poll(() => cachedPaths(page)).toEqual(
        expect.arrayContaining(['/library/pdfjs-dist/cmaps/UniJIS-UCS2-V.bcmap', '/library/pdfjs-dist/wasm/openjpeg.wasm', '/library/pdfjs-dist/standard_fonts/LiberationSans-Regular.ttf']),
      );
      // The entry page and its script come through the worker once more, so they are kept too.
      await page.reload();
      await waitForControl(page);

      await context.setOffline(true);
      await server.close();
      await page.reload();
      await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
      await choosePdfs(page, 'PDF vom Gerät wählen', [{ name: 'Offline.pdf', buffer: pdf }]);
      for (const index of [0, 1, 2]) await expect.poll(() => sheetHasInk(page, index), { timeout: 30_000 }).toBe(true);
      expect(errors).toEqual([]);
      await context.close();
    });
  });

  test('a 404 is passed on and not cached; only the current cache generation is kept', async () => {
    await withServer(async (server) => {
      const context = await app.chromium.newContext({ serviceWorkers: 'allow' });
      const page = await context.newPage();
      await page.goto(server.url);
      await waitForControl(page);

      const missing = () => page.evaluate(() => fetch('./fehlt.png').then(async (r) => `${r.status} ${await r.text()}`));
      expect(await missing()).toBe('404 nicht gefunden');
      expect(await missing()).toBe('404 nicht gefunden');
      const okStatus = await page.evaluate(() => fetch('./icon-192.png').then((r) => r.status));
      expect(okStatus).toBe(200);
      await expect.poll(() => cachedPaths(page)).toContain('/icon-192.png');
      expect(await cachedPaths(page)).not.toContain('/fehlt.png');
      expect(await cacheNames(page)).toEqual([CACHE]);
      await context.close();
    });
  });
});

describe('a page served under the desktop host name', () => {
  test('registers no worker and removes earlier registrations and caches', async () => {
    await withServer(async (server) => {
      // Leave a worker and a cache behind from a page that does not run the application.
      const { origin, context, page } = await desktopHostPage(server);
      await page.evaluate(async () => {
        await navigator.serviceWorker.register('/early-worker.js');
        await navigator.serviceWorker.ready;
        const cache = await caches.open('tormelbrook-pdf-v1');
        await cache.put('/alt', new Response('alt'));
      });
      expect(await registrationCount(page)).toBe(1);
      expect(await cacheNames(page)).toEqual(['tormelbrook-pdf-v1']);

      await page.goto(`${origin}/`);
      await expect.poll(() => page.locator('#root').textContent()).toContain('Tormelbrook');
      await expect.poll(() => registrationCount(page)).toBe(0);
      await expect.poll(() => cacheNames(page)).toEqual([]);
      // Well after the load event a browser page would have registered ./sw.js by now.
      await page.waitForTimeout(750);
      expect(await registrationCount(page)).toBe(0);
      await context.close();
    });
  });

  test('the worker itself, started there, deletes every cache and unregisters', async () => {
    await withServer(async (server) => {
      const { context, page } = await desktopHostPage(server);
      await page.evaluate(async () => {
        await (await caches.open('tormelbrook-pdf-v9')).put('/alt', new Response('alt'));
        await (await caches.open('tormelbrook-pdf-v1')).put('/alt', new Response('alt'));
        await navigator.serviceWorker.register('/sw.js');
      });
      await expect.poll(() => cacheNames(page)).toEqual([]);
      await expect.poll(() => registrationCount(page)).toBe(0);
      await context.close();
    });
  });
});
