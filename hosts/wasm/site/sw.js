// The static site's service worker: keeps every file of one build in a cache named after the
// build, answers from it first (so the app starts and runs with the network off) and, once a
// new build is installed, drops the caches of the older builds and tells the open pages.
"use strict";

const VERSION = "@VERSION@";
const FILES = @FILES@;
const CACHE = `entrena-${VERSION}`;

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches
      .open(CACHE)
      .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: "reload" }))))
      .then(() => self.skipWaiting()),
  );
});

let replaced = [];
self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      const old = (await caches.keys()).filter((k) => k.startsWith("entrena-") && k !== CACHE);
      await Promise.all(old.map((k) => caches.delete(k)));
      replaced = old.map((k) => k.slice("entrena-".length));
      await self.clients.claim();
      for (const client of await self.clients.matchAll()) {
        client.postMessage({ kind: "activated", version: VERSION, replaced });
      }
    })(),
  );
});

self.addEventListener("message", (event) => {
  if (event.data?.kind === "version") {
    event.source?.postMessage({ kind: "activated", version: VERSION, replaced });
  }
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  event.respondWith(
    (async () => {
      const cache = await caches.open(CACHE);
      // A page address with ?speed or ?fresh is the same page.
      const key = request.mode === "navigate" ? "./" : request;
      const hit = await cache.match(key, { ignoreSearch: request.mode === "navigate" });
      return hit ?? fetch(request);
    })(),
  );
});
