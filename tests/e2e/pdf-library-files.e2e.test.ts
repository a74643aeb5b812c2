import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { expect, test } from 'vitest';
import { useServedApp } from '../support/servedApp.ts';

const dist = path.resolve(import.meta.dirname, '../../dist');
const app = useServedApp();

async function assetNames(): Promise<string[]> {
  return readdir(path.join(dist, 'assets'));
}

test('the document side names the worker and finds the library data; the entry script leaves the PDF libraries to it', async () => {
  const assets = await assetNames();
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
  const assets = await assetNames();
  const worker = assets.find((name) => name.endsWith('.mjs'))!;
  for (const wasm of ['openjpeg.wasm', 'jbig2.wasm']) {
    const response = await fetch(new URL(`library/pdfjs-dist/wasm/${wasm}`, app.url));
    expect(response.status).toBe(200);
    expect(response.headers.get('content-type')).toBe('application/wasm');
  }
  const context = await app.chromium.newContext();
  const page = await context.newPage();
  await page.goto(app.url);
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
