// A static file server for the phone build's site (build/wasm/site), as any static host would
// serve it: the files by their names, with their types, nothing else.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".wasm": "application/wasm",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".webp": "image/webp",
  ".wav": "audio/wav",
  ".opus": "audio/ogg",
  ".ogg": "audio/ogg",
  ".webm": "video/webm",
  ".vtt": "text/vtt; charset=utf-8",
  ".txt": "text/plain; charset=utf-8",
};

// Serves `folder` on a free port of 127.0.0.1; resolves with {origin, stats, close()}, where
// `stats.requests` counts what reached the server (not what the service worker answered),
// `stats.paths` lists it.
export async function serveSite(folder) {
  const state = { requests: 0, paths: [] };
  const server = createServer(async (req, res) => {
    state.requests++;
    state.paths.push(req.url);
    let path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    if (path.endsWith("/")) path += "index.html";
    const file = normalize(join(folder, path));
    if (!file.startsWith(folder)) {
      res.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    stats: state,
    // The browsers' kept-alive connections too, which would hold the server open.
    close: () => new Promise((ok) => {
      server.close(ok);
      server.closeAllConnections();
    }),
  };
}

// `node site_server.mjs FOLDER [PORT]`: serves a site until stopped, for trying it by hand.
if (process.argv[1] && import.meta.url.endsWith(process.argv[1].split("/").pop())) {
  const folder = process.argv[2];
  const site = await serveSite(normalize(folder));
  console.log(`the site of ${folder} is at ${site.origin}/`);
}
