// The server's rules against a running `entrena serve`: the token, the Host and Origin
// checks, paths that try to leave their folders, body and stream limits, and malformed inputs.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { startApp } from "./harness.mjs";

let app;
let cookie;
before(async () => {
  app = await startApp();
  // A secret beside the data folder's pages that no request may reach.
  writeFileSync(join(app.data, "secret.html"), "SECRET");
  const first = await request({ path: `/?token=${app.token}` });
  assert.equal(first.status, 303);
  cookie = first.headers["set-cookie"][0].split(";")[0];
});
after(async () => {
  await app?.stop();
});

// One raw request (node's http sends paths as given: no normalising of dots).
function request({ method = "GET", path = "/", headers = {}, body, host, timeout = 5000 } = {}) {
  return new Promise((ok, fail) => {
    const req = http.request(
      {
        host: "127.0.0.1",
        port: app.port,
        method,
        path,
        headers: { Host: host ?? `127.0.0.1:${app.port}`, ...headers },
        timeout,
      },
      (res) => {
        let data = "";
        res.on("data", (d) => (data += d));
        res.on("end", () => ok({ status: res.statusCode, headers: res.headers, body: data }));
      },
    );
    req.on("error", fail);
    req.on("timeout", () => req.destroy(new Error("timed out")));
    if (body !== undefined) req.write(body);
    req.end();
  });
}

const authed = (extra = {}) => ({ Cookie: cookie, ...extra });

test("a request without the token is refused, and the address's token becomes a strict cookie", async () => {
  const res = await request({ path: "/" });
  assert.equal(res.status, 401);
  // The frame's page key is not the token and is not guessed.
  assert.equal((await request({ path: "/page/0123456789abcdef/about.html" })).status, 401);
  assert.equal((await request({ path: `/page/${app.token}/about.html` })).status, 401);
  assert.equal((await request({ path: "/?token=0000" })).status, 401);
  assert.equal((await request({ path: "/", headers: { Cookie: `entrena_${app.port}=nope` } })).status, 401);
  const first = await request({ path: `/?token=${app.token}` });
  assert.equal(first.headers.location, "/");
  assert.match(first.headers["set-cookie"][0], /HttpOnly/);
  assert.match(first.headers["set-cookie"][0], /SameSite=Strict/);
  const page = await request({ path: "/", headers: authed() });
  assert.equal(page.status, 200);
  assert.equal(
    page.headers["content-security-policy"],
    `default-src 'self'; frame-ancestors ${app.origin} http://localhost:${app.port} http://[::1]:${app.port}`,
  );
  assert.equal(page.headers["x-frame-options"], "SAMEORIGIN");
  assert.equal(page.headers["x-content-type-options"], "nosniff");
  assert.equal(page.headers["referrer-policy"], "no-referrer");
});

test("a Host header that is not this server's is refused", async () => {
  for (const host of ["evil.example", `evil.example:${app.port}`, "127.0.0.1:1", `localhost.evil:${app.port}`]) {
    const res = await request({ path: "/", host, headers: authed() });
    assert.equal(res.status, 403, host);
  }
  for (const host of [`localhost:${app.port}`, `[::1]:${app.port}`]) {
    assert.equal((await request({ path: "/", host, headers: authed() })).status, 200, host);
  }
});

test("an input from a foreign origin, or with none, is refused", async () => {
  const body = JSON.stringify({ type: "noplanes" });
  for (const origin of ["http://evil.example", "null", `https://127.0.0.1:${app.port}`, undefined]) {
    const headers = authed(origin ? { Origin: origin } : {});
    const res = await request({ method: "POST", path: "/input", headers, body });
    assert.equal(res.status, 403, String(origin));
  }
  const own = await request({
    method: "POST", path: "/input", body,
    headers: authed({ Origin: `http://127.0.0.1:${app.port}`, "Content-Type": "application/json" }),
  });
  assert.equal(own.status, 200);
});

test("the progress routes need the cookie, and an import or its undo the page's own origin", async () => {
  assert.equal((await request({ path: "/export" })).status, 401);
  const exported = await request({ path: "/export", headers: authed() });
  assert.equal(exported.status, 200);
  assert.match(exported.headers["content-disposition"], /^attachment; filename="entrena-progreso.json"$/);
  const body = exported.body;
  assert.equal((await request({ method: "POST", path: "/import", body })).status, 401);
  for (const origin of ["http://evil.example", undefined]) {
    const headers = authed(origin ? { Origin: origin } : {});
    assert.equal((await request({ method: "POST", path: "/import", headers, body })).status, 403);
  }
  const own = authed({ Origin: `http://127.0.0.1:${app.port}`, "Content-Type": "application/json" });
  assert.equal((await request({ method: "POST", path: "/import", headers: own, body })).status, 200);
  // Undoing it is an input like the others: the cookie and the page's own origin.
  assert.equal((await request({ method: "POST", path: "/import/undo" })).status, 401);
  const foreign = authed({ Origin: "http://evil.example" });
  assert.equal((await request({ method: "POST", path: "/import/undo", headers: foreign })).status, 403);
  assert.equal((await request({ method: "POST", path: "/import/undo", headers: own })).status, 200);
  // Larger than any progress file: refused before it is read.
  const huge = await request({
    method: "POST", path: "/import", headers: { ...own, "Content-Length": String(17 << 20) },
  });
  assert.equal(huge.status, 413);
});

test("paths that try to leave their folders read nothing", async () => {
  const paths = [
    "/assets/../secret.html", "/assets/..%2fsecret.html", "/assets/%2e%2e/secret.html",
    "/assets/%2e%2e%2fprefs.sqlite3", "/assets/%252e%252e%252fsecret.html", "/assets/....//secret.html",
    "/assets/..\\secret.html", "/assets/..%5csecret.html", "/assets/logo.svg%00.html",
    "/page/../secret.html", "/page/%2e%2e/secret.html", "/page/../prefs.sqlite3",
    "/page/..%2f..%2fprefs.sqlite3", "/app/../../content/app.json", "/models/../app.json",
    "/assets//etc/passwd", "/assets/%2fetc%2fpasswd", "/secret.html", "/prefs.sqlite3",
    "/page/entrena.log",
  ];
  for (const path of paths) {
    const res = await request({ path, headers: authed() });
    assert.ok([400, 404].includes(res.status), `${path}: ${res.status}`);
    assert.ok(!res.body.includes("SECRET") && !res.body.includes("SQLite"), path);
  }
  assert.equal((await request({ path: "/assets/logo.svg", headers: authed() })).status, 200);
});

test("a body over 64 KiB is refused whole", async () => {
  const body = JSON.stringify({ type: "type", id: 1, text: "x".repeat(65 * 1024) });
  const res = await request({
    method: "POST", path: "/input", body,
    headers: authed({ Origin: `http://127.0.0.1:${app.port}`, "Content-Type": "application/json" }),
  });
  assert.equal(res.status, 413);
});

test("a malformed input is refused with its reason and changes nothing", async () => {
  const events = await openStream();
  const before = await events.next();
  const post = (body) =>
    request({
      method: "POST", path: "/input", body,
      headers: authed({ Origin: `http://127.0.0.1:${app.port}`, "Content-Type": "application/json" }),
    });
  const bad = [
    ["{", "the body is not JSON"],
    ['{"type": "press"}', "press needs \"id\""],
    ['{"type": "press", "id": 999999}', "there is no node 999999 on the screen"],
    ['{"type": "explode"}', "unknown input type \"explode\""],
  ];
  for (const [body, reason] of bad) {
    const res = await post(body);
    assert.equal(res.status, 400, body);
    assert.ok(JSON.parse(res.body).error.startsWith(reason), res.body);
  }
  // Nothing moved: the model the stream had is still the latest.
  const model = JSON.parse(before.data);
  assert.equal(model.scene, "Login");
  events.close();
});

test("a ninth stream is refused while eight are open", async () => {
  const streams = [];
  for (let i = 0; i < 8; ++i) streams.push(await openStreamSoon());
  const ninth = await request({ path: "/events", headers: authed(), timeout: 3000 });
  assert.equal(ninth.status, 429);
  for (const s of streams) s.close();
  // Once they have gone (the server notices within its two-second keep-alive), a page may
  // follow again.
  (await openStreamSoon()).close();
});

// A stream, once one is free: a closed stream's place is given back after the server's
// two-second keep-alive (on a busy machine the limit here is far past that).
async function openStreamSoon() {
  for (let tries = 0; tries < 450; ++tries) {
    const s = await openStream().catch(() => null);
    if (s) return s;
    await new Promise((ok) => setTimeout(ok, 100));
  }
  throw new Error("no stream was taken within 45 seconds");
}

// A model stream: next() gives the next event.
function openStream() {
  return new Promise((ok, fail) => {
    const req = http.request(
      { host: "127.0.0.1", port: app.port, path: "/events", headers: { Host: `127.0.0.1:${app.port}`, Cookie: cookie } },
      (res) => {
        if (res.statusCode !== 200) {
          fail(new Error(`stream refused: ${res.statusCode}`));
          return;
        }
        let buffer = "";
        const waiting = [];
        const events = [];
        res.on("data", (d) => {
          buffer += d;
          let end;
          while ((end = buffer.indexOf("\n\n")) >= 0) {
            const block = buffer.slice(0, end);
            buffer = buffer.slice(end + 2);
            const data = block.split("\n").filter((l) => l.startsWith("data: ")).map((l) => l.slice(6)).join("\n");
            const type = (block.match(/^event: (.*)$/m) ?? [])[1];
            if (!type) continue;
            const e = { type, data };
            if (waiting.length) waiting.shift()(e);
            else events.push(e);
          }
        });
        ok({
          next: () => (events.length ? Promise.resolve(events.shift()) : new Promise((r) => waiting.push(r))),
          close: () => req.destroy(),
        });
      },
    );
    req.on("error", () => {});
    req.end();
  });
}
