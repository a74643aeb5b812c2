// Service worker of the installed web app. Inside the desktop program, which serves
// every file itself, it removes its caches and itself instead. The two desktop values
// are filled in by the build from the product constants, and so is the list of library data
// (character maps, fonts, decoders) that the renderer fetches only when a document needs it.
const CACHE_NAME = 'tormelbrook-pdf-v9';
const DESKTOP_HOST = __TORMELBROOK_DESKTOP_HOST__;
const DESKTOP_SCHEME = __TORMELBROOK_DESKTOP_SCHEME__;
const PRECACHED = __TORMELBROOK_PRECACHED__;

const inDesktopShell = self.location.hostname === DESKTOP_HOST || self.location.protocol === `${DESKTOP_SCHEME}:`;

self.addEventListener('install', (event) => {
  self.skipWaiting();
  if (inDesktopShell) return;
  // Fetched in advance: a page that needs one of them draws offline exactly as online, even
  // when no document needed it while the network was there.
  event.waitUntil(caches.open(CACHE_NAME).then((cache) => cache.addAll(PRECACHED)));
});

self.addEventListener('activate', (event) => {
  if (inDesktopShell) {
    // An early web-app version may have left a caching worker in the desktop web view.
    event.waitUntil(
      caches
        .keys()
        .then((names) => Promise.all(names.map((name) => caches.delete(name))))
        .then(() => self.registration.unregister())
        .then(() => self.clients.matchAll({ type: 'window', includeUncontrolled: true }))
        .then((windows) =>
          Promise.all(
            windows.map((client) =>
              typeof client.navigate === 'function' ? client.navigate(client.url).catch(() => undefined) : undefined,
            ),
          ),
        ),
    );
    return;
  }
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((name) => name !== CACHE_NAME).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('fetch', (event) => {
  if (inDesktopShell) return;
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  // Pages come fresh from the network first, so an update never sticks behind a cached page.
  if (request.mode === 'navigate' || url.pathname.endsWith('.html')) {
    event.respondWith(networkFirst(request));
  } else {
    event.respondWith(cachedWithRefresh(event, request));
  }
});

// The app's own files are the same for every asker. A server that answers "Vary: Origin" would
// otherwise hide each copy fetched at install from the page, whose scripts ask with an Origin.
function cachedCopy(request) {
  return caches.open(CACHE_NAME).then((cache) => cache.match(request, { ignoreVary: true }));
}

/** Keeps a copy of a complete same-origin answer; the write is not waited for. */
function keep(request, response) {
  if (response.status === 200 && response.type === 'basic') {
    const copy = response.clone();
    caches
      .open(CACHE_NAME)
      .then((cache) => cache.put(request, copy))
      .catch(() => undefined);
  }
  return response;
}

function networkFirst(request) {
  return fetch(request).then(
    (response) => keep(request, response),
    () => cachedCopy(request).then((cached) => cached || Response.error()),
  );
}

function cachedWithRefresh(event, request) {
  const network = fetch(request).then((response) => keep(request, response));
  return cachedCopy(request).then((cached) => {
    if (cached) {
      event.waitUntil(network.catch(() => undefined));
      return cached;
    }
    return network.catch(() => cachedCopy(request).then((late) => late || Response.error()));
  });
}
