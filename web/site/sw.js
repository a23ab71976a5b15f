// Keeps the game in the browser's cache so it starts with no network. The build
// writes the version (a hash of the site's files) below: a new build is a new cache,
// fetched whole on install, and the old one goes once the new worker takes over.
'use strict';
const VERSION = '@KESTREL_SITE_VERSION@';
const CACHE = 'kestrel-' + VERSION;
const FILES = ['./', 'index.html', 'kestrel.js', 'kestrel.wasm', 'kestrel.data', 'manifest.webmanifest',
               'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('kestrel-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The cache first (the files of one build belong together), then the network; a
// page address with a query (?seed=1) is the same page.
self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((c) =>
    c.match(req, { ignoreSearch: true }).then((hit) => hit ||
      fetch(req).catch(() => req.mode === 'navigate' ? c.match('index.html') : Promise.reject(new Error('offline'))))));
});
