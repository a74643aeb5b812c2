import { DESKTOP_HOST } from '../shared/product';

export interface ServiceWorkerEnvironment {
  /** The desktop program's command object is present. */
  desktopShell: boolean;
  hostname: string;
  serviceWorker: ServiceWorkerContainer | undefined;
  caches: CacheStorage | undefined;
  /** Runs the callback once the page's load event has fired. */
  afterLoad: (callback: () => void) => void;
}

export function browserServiceWorkerEnvironment(desktopShell: boolean): ServiceWorkerEnvironment {
  return {
    desktopShell,
    hostname: window.location.hostname,
    serviceWorker: 'serviceWorker' in navigator ? navigator.serviceWorker : undefined,
    caches: 'caches' in window ? window.caches : undefined,
    afterLoad: (callback) => {
      if (document.readyState === 'complete') callback();
      else window.addEventListener('load', callback, { once: true });
    },
  };
}

/**
 * In a browser the service worker makes the installed app start offline. The desktop
 * program serves every file itself, so there any worker and cache left from an earlier
 * version is removed on every start. Nothing is awaited and every failure is ignored.
 */
export function setUpServiceWorker(env: ServiceWorkerEnvironment): void {
  const { serviceWorker, caches } = env;
  if (!serviceWorker) return;
  if (env.desktopShell || env.hostname === DESKTOP_HOST) {
    serviceWorker
      .getRegistrations()
      .then((registrations) => Promise.all(registrations.map((registration) => registration.unregister())))
      .catch(() => undefined);
    caches
      ?.keys()
      .then((names) => Promise.all(names.map((name) => caches.delete(name))))
      .catch(() => undefined);
    return;
  }
  env.afterLoad(() => {
    serviceWorker.register('./sw.js').catch(() => undefined);
  });
}
