import vm from 'node:vm';
import { describe, expect, test, vi } from 'vitest';
import { DESKTOP_HOST, DESKTOP_SCHEME } from '../shared/product';
import { isFetchedInAdvance, renderServiceWorker } from './serviceWorker';

interface FakeResponse {
  ok: boolean;
  status: number;
  type: string;
  body: string;
  clone: () => FakeResponse;
}

const answer = (body: string, status = 200, type = 'basic'): FakeResponse => ({
  ok: status >= 200 && status < 300,
  status,
  type,
  body,
  clone: () => answer(body, status, type),
});

interface FakeRequest {
  url: string;
  method: string;
  mode: string;
}

const ORIGIN = 'http://127.0.0.1:4173';
const request = (path: string, init: Partial<FakeRequest> = {}): FakeRequest => ({
  url: path.startsWith('http') ? path : ORIGIN + path,
  method: 'GET',
  mode: 'cors',
  ...init,
});

/** Runs sw.js in a fresh context with fake caches, network, clients and registration. */
function startWorker(
  options: { href?: string; network?: (url: string) => FakeResponse; cached?: Record<string, Record<string, FakeResponse>>; precached?: string[] } = {},
) {
  const listeners: Record<string, (event: unknown) => void> = {};
  const store = new Map<string, Map<string, FakeResponse>>(
    Object.entries(options.cached ?? {}).map(([name, entries]) => [name, new Map(Object.entries(entries))]),
  );
  const caches = {
    keys: async () => [...store.keys()],
    delete: async (name: string) => store.delete(name),
    open: async (name: string) => {
      if (!store.has(name)) store.set(name, new Map());
      const entries = store.get(name)!;
      return {
        match: async (req: FakeRequest) => entries.get(req.url)?.clone(),
        put: async (req: FakeRequest, response: FakeResponse) => void entries.set(req.url, response),
        // As the real one: every address resolved against the worker's, all or nothing.
        addAll: async (urls: string[]) => {
          const answers = await Promise.all(
            urls.map(async (url) => {
              const req = request(new URL(url, self.location).href);
              const response = await network(req);
              if (!response.ok) throw new TypeError(`${response.status}`);
              return [req.url, response] as const;
            }),
          );
          for (const [url, response] of answers) entries.set(url, response);
        },
      };
    },
  };
  const network = vi.fn(async (req: FakeRequest) => {
    if (!options.network) throw new TypeError('Failed to fetch');
    return options.network(req.url);
  });
  const windows = [
    { url: `${ORIGIN}/index.html`, navigate: vi.fn(async () => undefined) },
    { url: `${ORIGIN}/other`, navigate: vi.fn(async () => Promise.reject(new TypeError('not controlled'))) },
  ];
  const self = {
    location: new URL(options.href ?? `${ORIGIN}/sw.js`),
    addEventListener: (type: string, listener: (event: unknown) => void) => (listeners[type] = listener),
    skipWaiting: vi.fn(async () => undefined),
    registration: { unregister: vi.fn(async () => true) },
    clients: { claim: vi.fn(async () => undefined), matchAll: vi.fn(async () => windows) },
  };
  const ResponseStub = { error: () => answer('', 0, 'error') };
  vm.runInNewContext(renderServiceWorker(options.precached), { self, caches, fetch: network, Response: ResponseStub, URL, Promise });

  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  return {
    self,
    store,
    network,
    windows,
    names: () => [...store.keys()].sort(),
    entry: (name: string, path: string) => store.get(name)?.get(ORIGIN + path)?.body,
    async fetch(req: FakeRequest) {
      let response: Promise<FakeResponse> | undefined;
      const waits: Promise<unknown>[] = [];
      listeners.fetch({ request: req, respondWith: (p: Promise<FakeResponse>) => (response = p), waitUntil: (p: Promise<unknown>) => waits.push(p) });
      const result = response && (await response);
      await Promise.all(waits);
      await settle();
      return result;
    },
    async lifecycle(type: 'install' | 'activate') {
      const waits: Promise<unknown>[] = [];
      listeners[type]({ waitUntil: (p: Promise<unknown>) => waits.push(p) });
      await Promise.all(waits);
    },
  };
}

const CACHE = 'tormelbrook-pdf-v9';

describe('service worker in a browser', () => {
  test('installing skips waiting; activating deletes the other caches and claims the pages', async () => {
    const worker = startWorker({ network: () => answer('page'), cached: { 'tormelbrook-pdf-v8': {}, [CACHE]: {}, 'someone-else': {} } });
    await worker.lifecycle('install');
    expect(worker.self.skipWaiting).toHaveBeenCalled();
    await worker.lifecycle('activate');
    expect(worker.names()).toEqual([CACHE]);
    expect(worker.self.clients.claim).toHaveBeenCalled();
    expect(worker.self.registration.unregister).not.toHaveBeenCalled();
  });

  test('installing fetches the entry page and the library data in advance, relative to the worker', async () => {
    const precached = ['library/pdfjs-dist/cmaps/UniJIS-UCS2-H.bcmap', 'library/pdfjs-dist/wasm/openjpeg.wasm'];
    const worker = startWorker({ precached, network: (url) => answer(`bytes of ${new URL(url).pathname}`) });
    await worker.lifecycle('install');
    for (const file of precached) expect(worker.entry(CACHE, `/${file}`)).toBe(`bytes of /${file}`);
    // Offline afterwards, they come from the cache, and so does the entry page on a reload.
    worker.network.mockRejectedValue(new TypeError('Failed to fetch'));
    expect((await worker.fetch(request(`/${precached[0]}`)))?.body).toBe(`bytes of /${precached[0]}`);
    expect((await worker.fetch(request('/', { mode: 'navigate' })))?.body).toBe('bytes of /');
  });

  test('an install whose data cannot all be fetched fails, so the browser tries again later', async () => {
    const worker = startWorker({ precached: ['library/x.bcmap'], network: () => answer('missing', 404) });
    await expect(worker.lifecycle('install')).rejects.toThrow('404');
  });

  test.each([
    ['a navigation', request('/', { mode: 'navigate' }), '/'],
    ['a page fetched by a script', request('/hilfe.html'), '/hilfe.html'],
  ])('%s goes to the network first and keeps a copy', async (_case, req, path) => {
    const worker = startWorker({ network: () => answer('fresh'), cached: { [CACHE]: { [ORIGIN + path]: answer('old') } } });
    expect((await worker.fetch(req))?.body).toBe('fresh');
    expect(worker.entry(CACHE, path)).toBe('fresh');
  });

  test('without network a page comes from the cache, and without a copy it fails as a network error', async () => {
    const worker = startWorker({ cached: { [CACHE]: { [`${ORIGIN}/`]: answer('cached page') } } });
    expect((await worker.fetch(request('/', { mode: 'navigate' })))?.body).toBe('cached page');
    expect((await worker.fetch(request('/fehlt.html', { mode: 'navigate' })))?.type).toBe('error');
  });

  test('other files answer from the cache at once and refresh the copy in the background', async () => {
    const worker = startWorker({ network: () => answer('new'), cached: { [CACHE]: { [`${ORIGIN}/assets/app.js`]: answer('old') } } });
    expect((await worker.fetch(request('/assets/app.js')))?.body).toBe('old');
    expect(worker.network).toHaveBeenCalledTimes(1);
    expect(worker.entry(CACHE, '/assets/app.js')).toBe('new');
  });

  test('a file not yet cached comes from the network and is kept; offline it fails', async () => {
    const online = startWorker({ network: () => answer('icon') });
    expect((await online.fetch(request('/icon-192.png')))?.body).toBe('icon');
    expect(online.entry(CACHE, '/icon-192.png')).toBe('icon');

    const offline = startWorker();
    expect((await offline.fetch(request('/icon-192.png')))?.type).toBe('error');
  });

  test.each([
    ['a 404', answer('missing', 404)],
    ['a 206 part', answer('part', 206)],
    ['an opaque answer', answer('', 200, 'opaque')],
    ['a cross-origin answer', answer('x', 200, 'cors')],
  ])('%s is passed on but never cached', async (_case, response) => {
    for (const req of [request('/assets/x.js'), request('/x.html', { mode: 'navigate' })]) {
      const worker = startWorker({ network: () => response });
      expect(await worker.fetch(req)).toMatchObject({ status: response.status, type: response.type });
      expect(worker.store.get(CACHE)?.size ?? 0).toBe(0);
    }
  });

  test.each([
    ['a POST request', request('/upload', { method: 'POST' })],
    ['a request to another origin', request('https://www.tormelbrook.example/index.html', { mode: 'navigate' })],
  ])('%s is left to the network untouched', async (_case, req) => {
    const worker = startWorker({ network: () => answer('x') });
    expect(await worker.fetch(req)).toBeUndefined();
    expect(worker.network).not.toHaveBeenCalled();
  });
});

describe('service worker inside the desktop program', () => {
  test.each([
    ['its host name', `http://${DESKTOP_HOST}/sw.js`],
    ['its URL scheme', `${DESKTOP_SCHEME}://anything.local/sw.js`],
    ['both', `${DESKTOP_SCHEME}://${DESKTOP_HOST}/sw.js`],
  ])('recognised by %s, it deletes every cache, unregisters itself and reloads the windows', async (_case, href) => {
    const worker = startWorker({ href, network: () => answer('x'), cached: { [CACHE]: {}, 'tormelbrook-pdf-v1': {} }, precached: ['library/x.bcmap'] });
    await worker.lifecycle('install');
    expect(worker.network).not.toHaveBeenCalled();
    await worker.lifecycle('activate');
    expect(worker.names()).toEqual([]);
    expect(worker.self.registration.unregister).toHaveBeenCalled();
    expect(worker.self.clients.matchAll).toHaveBeenCalledWith({ type: 'window', includeUncontrolled: true });
    for (const client of worker.windows) expect(client.navigate).toHaveBeenCalledWith(client.url);
    expect(worker.self.clients.claim).not.toHaveBeenCalled();

    expect(await worker.fetch(request('/', { mode: 'navigate' }))).toBeUndefined();
    expect(worker.network).not.toHaveBeenCalled();
  });
});

test('the served worker carries the cache name, the desktop values and its list, with no placeholder left', () => {
  const source = renderServiceWorker(['library/a b.bcmap']);
  expect(source).toContain('const PRECACHED = ["./","./library/a b.bcmap"];');
  expect(source).toContain(`const CACHE_NAME = '${CACHE}';`);
  expect(source).toContain(`const DESKTOP_HOST = "${DESKTOP_HOST}";`);
  expect(source).toContain(`const DESKTOP_SCHEME = "${DESKTOP_SCHEME}";`);
  expect(source).not.toMatch(/__TORMELBROOK_\w+__/);
});

test('the worker fetches in advance the library data, the style sheet and the scripts', () => {
  const files = ['index.html', 'sw.js', 'LIZENZEN.txt', 'icon-192.png', 'assets/index-a1.js', 'assets/documentModules-b2.js', 'assets/pdf.worker-c3.mjs', 'assets/style-d4.css', 'library/pdfjs-dist/wasm/openjpeg.wasm'];
  expect(files.filter(isFetchedInAdvance)).toEqual([
    'assets/index-a1.js',
    'assets/documentModules-b2.js',
    'assets/pdf.worker-c3.mjs',
    'assets/style-d4.css',
    'library/pdfjs-dist/wasm/openjpeg.wasm',
  ]);
});
