import { describe, expect, test, vi } from 'vitest';
import { DESKTOP_HOST } from '../shared/product';
import { setUpServiceWorker, type ServiceWorkerEnvironment } from './serviceWorkerSetup';

function environment(overrides: Partial<ServiceWorkerEnvironment> & { failing?: boolean } = {}) {
  const { failing = false, ...rest } = overrides;
  const fail = () => Promise.reject(new Error('nicht erlaubt'));
  const registrations = [{ unregister: vi.fn(async () => true) }, { unregister: vi.fn(failing ? fail : async () => true) }];
  const serviceWorker = {
    getRegistrations: vi.fn(failing ? fail : async () => registrations),
    register: vi.fn(failing ? fail : async () => ({})),
  };
  const caches = {
    keys: vi.fn(async () => ['tormelbrook-pdf-v9', 'tormelbrook-pdf-v1']),
    delete: vi.fn<(name: string) => Promise<boolean>>(failing ? fail : async () => true),
  };
  let loadCallback: (() => void) | undefined;
  const env: ServiceWorkerEnvironment = {
    desktopShell: false,
    hostname: '127.0.0.1',
    serviceWorker: serviceWorker as unknown as ServiceWorkerContainer,
    caches: caches as unknown as CacheStorage,
    afterLoad: (callback) => (loadCallback = callback),
    ...rest,
  };
  return { env, serviceWorker, caches, registrations, load: () => loadCallback?.() };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('service worker set-up at start', () => {
  test('in a browser it registers ./sw.js once the page has loaded, and clears nothing', async () => {
    const { env, serviceWorker, caches, load } = environment();
    setUpServiceWorker(env);
    expect(serviceWorker.register).not.toHaveBeenCalled();
    load();
    expect(serviceWorker.register).toHaveBeenCalledWith('./sw.js');
    expect(serviceWorker.getRegistrations).not.toHaveBeenCalled();
    expect(caches.keys).not.toHaveBeenCalled();
  });

  test.each([
    ['the shell object is present', { desktopShell: true }],
    ['the page is served under the desktop host name', { hostname: DESKTOP_HOST }],
  ])('when %s it removes every registration and cache and registers nothing', async (_case, overrides) => {
    const { env, serviceWorker, caches, registrations, load } = environment(overrides);
    setUpServiceWorker(env);
    load();
    await settle();
    expect(serviceWorker.register).not.toHaveBeenCalled();
    for (const registration of registrations) expect(registration.unregister).toHaveBeenCalled();
    expect(caches.delete.mock.calls.map(([name]) => name)).toEqual(['tormelbrook-pdf-v9', 'tormelbrook-pdf-v1']);
  });

  test('without service-worker support nothing is registered and Cache Storage is not touched', () => {
    const { env, caches } = environment({ serviceWorker: undefined, hostname: DESKTOP_HOST });
    setUpServiceWorker(env);
    expect(caches.keys).not.toHaveBeenCalled();
  });

  test('failures of registration, unregistration and cache deletion are swallowed', async () => {
    const unhandled = vi.fn();
    process.on('unhandledRejection', unhandled);
    try {
      for (const overrides of [{}, { desktopShell: true }]) {
        const { env, load } = environment({ ...overrides, failing: true });
        expect(() => setUpServiceWorker(env)).not.toThrow();
        load();
      }
      await settle();
      await settle();
      expect(unhandled).not.toHaveBeenCalled();
    } finally {
      process.off('unhandledRejection', unhandled);
    }
  });
});
