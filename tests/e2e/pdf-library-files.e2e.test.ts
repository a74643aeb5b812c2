import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { expect, test } from 'vitest';
import { useServedApp } from '../support/servedApp.ts';

const dist = path.resolve(import.meta.dirname, '../../dist');
const app = useServedApp();

async function assetNames(): Promise<string[]> {
  return readdir(path.join(dist, 'assets'));
}

test('the script bundle names the worker, and both wasm decoders lie in the library data under their own names', async () => {
  const assets = await assetNames();
  expect(await readdir(path.join(dist, 'library', 'pdfjs-dist', 'wasm'))).toEqual(expect.arrayContaining(['openjpeg.wasm', 'jbig2.wasm']));
  const bundle = await readFile(path.join(dist, 'assets', assets.find((name) => name.endsWith('.js'))!), 'utf8');
  expect(bundle).toContain(assets.find((name) => name.endsWith('.mjs'))!);
  expect(bundle).toContain('library');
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
