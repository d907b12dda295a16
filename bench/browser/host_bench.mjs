// The browser host's benchmark (not a test): run against an optimised build,
//   node bench/browser/host_bench.mjs [path/to/entrena]
// Each goal is measured beside what it is held against, in the same run (the two sides in
// turns where there are two), and the run ends with a table of verdicts, each a ratio to its
// limit. It exits 1 when a verdict is not ok. The goals:
//   - first screen: the first paint after the page has drawn its screen, from the start of the
//     navigation, against the same page (the app's answer, the screen in it) from a static server;
//   - press to screen, 200 presses: worst within 33 ms, median within 17 ms, in the page and
//     over one kept-alive connection (from the request to the stream's model that shows it);
//   - the idle main menu: `serve` at most 0.1% of a core, the model stream silent (a heartbeat
//     comment at most), the page's processor time at most 2x a blank page's;
//   - /events opened and closed 1,000 times: none refused;
//   - `serve` on an AR screen with 9,900 extra objects, against the same screen without them:
//     at most 1.2x its processor time, and 60 frames a second;
//   - bytes per frame on the model stream while the workout timer runs at speed 1;
//   - the frame thread under a flood of bad requests, and the timer's end at speed 10
//     (information).

import http from "node:http";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, extname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(fileURLToPath(import.meta.url), "../../..");
// `--only=NAME,...` runs those parts alone: first-screen, press, idle, kept-alive, ar, timer.
const only = process.argv.find((a) => a.startsWith("--only="))?.slice("--only=".length).split(",");
const want = (part) => !only || only.includes(part);
// `--rounds=N`: the first screen's turns on each side (10).
const rounds = Number(process.argv.find((a) => a.startsWith("--rounds="))?.slice("--rounds=".length) ?? 10);
process.env.ENTRENA_BINARY = process.argv.slice(2).find((a) => !a.startsWith("--")) ?? join(root, "build/release/entrena");
const { binary, launch, loggedIn, openApp, startApp, waitForModel } = await import(
  "../../tests/browser/harness.mjs"
);
// The page's own JSON Patch, as the page applies the stream.
const patcher = await (await import("../../hosts/web/page/load.mjs")).loadPageModule("src/patch.ts");
console.log(`entrena: ${binary}`);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// ---- the verdicts --------------------------------------------------------------------------

const verdicts = [];
// A goal met when `measured` is at most `limit`; the ratio is measured / limit. An `info` row
// has no verdict.
function verdict(goal, measured, unit, limit, baseline = "", info = false) {
  const ratio = limit > 0 ? measured / limit : measured === 0 ? 0 : Infinity;
  const digits = unit === "%" || unit === "s" ? 3 : 1;
  verdicts.push({ goal, measured: `${measured.toFixed(digits)} ${unit}`, baseline,
                  limit: `${Number(limit.toFixed(3))} ${unit}`, ratio, ok: measured <= limit, info });
}

// Processor time of process `pid` so far, all its threads, in seconds.
function cpuSeconds(pid) {
  let ns = 0;
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    try {
      ns += Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, "utf8").split(" ")[0]);
    } catch {
      // a thread that ended
    }
  }
  return ns / 1e9;
}

// ---- raw HTTP to the app -------------------------------------------------------------------

// A raw model stream: bytes of events and of comments counted, each event handed to `onEvent`.
function follow(app, cookie, onEvent = () => {}) {
  const state = { bytes: 0, commentBytes: 0, req: null };
  state.req = http.get(
    { host: "127.0.0.1", port: app.port, path: "/events", headers: { Cookie: cookie } },
    (res) => {
      let buffer = "";
      res.on("data", (d) => {
        buffer += d;
        let end;
        while ((end = buffer.indexOf("\n\n")) >= 0) {
          const block = buffer.slice(0, end);
          buffer = buffer.slice(end + 2);
          const type = (block.match(/^event: (.*)$/m) ?? [])[1];
          if (!type) {
            state.commentBytes += block.length + 2;
            continue;
          }
          state.bytes += block.length + 2;
          const data = (block.match(/^data: (.*)$/m) ?? [])[1];
          const version = Number((block.match(/^id: (.*)$/m) ?? [])[1]);
          onEvent(type, JSON.parse(data), block.length + 2, version);
        }
      });
    },
  );
  state.req.on("error", () => {});
  return state;
}

async function cookieOf(app) {
  return new Promise((ok) => {
    http.get({ host: "127.0.0.1", port: app.port, path: `/?token=${app.token}` }, (res) => {
      res.resume();
      ok(res.headers["set-cookie"][0].split(";")[0]);
    });
  });
}

function post(app, cookie, body, agent = undefined) {
  return new Promise((ok, fail) => {
    const req = http.request(
      {
        host: "127.0.0.1", port: app.port, method: "POST", path: "/input", agent,
        headers: { Cookie: cookie, Origin: `http://127.0.0.1:${app.port}`, "Content-Type": "application/json" },
      },
      (res) => {
        let text = "";
        res.on("data", (d) => (text += d));
        res.on("end", () => ok(JSON.parse(text)));
      },
    );
    req.on("error", fail);
    req.end(JSON.stringify(body));
  });
}

// The app followed over a raw stream, logged in and on the main menu.
async function onMenu(app, cookie, onEvent = () => {}) {
  const seen = { model: null };
  const stream = follow(app, cookie, (type, data, bytes, version) => {
    seen.model = type === "model" ? data : patcher.applyPatch(seen.model, data);
    onEvent(type, seen.model, bytes, version);
  });
  const until = async (test) => {
    while (!(seen.model && test(seen.model))) await sleep(10);
  };
  await until((m) => m.scene === "Login" && !m.nodes.some((n) => n.path === "Canvas/Splash"));
  const field = seen.model.nodes.find((n) => n.input)?.id;
  await post(app, cookie, { type: "type", id: field, text: "Ana" });
  await until((m) => m.nodes.some((n) => n.input && n.input.text === "Ana"));
  const id = (label) => seen.model.nodes.find((n) => n.button && n.button.label === label)?.id;
  await post(app, cookie, { type: "press", id: id("Entrar") });
  await until((m) => m.scene === "Menu");
  return { stream, seen, until, id };
}

// ---- first screen ----------------------------------------------------------------------------

// A plain static server of the built page's files, at the addresses the page loads them from
// (/app/NAME for the folder's NAME). Its "/" is `page()`: the page as the app answered it, with
// the screen in it, so that both sides draw the same screen from the same bytes.
function staticServer(folder, page) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml" };
  const server = http.createServer((req, res) => {
    const path = req.url.split("?")[0];
    if (path === "/") {
      res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      res.end(page());
      return;
    }
    const name = path.replace(/^\/app\//, "");
    try {
      const body = readFileSync(join(folder, name));
      res.writeHead(200, { "Content-Type": types[extname(name)] ?? "application/octet-stream" });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok(server)));
}

// The page's own figures of its first screen, in ms from the start of the navigation (the
// address typed; for the app that includes its token's 303): `drawn`, the page's mark once the
// screen is in its DOM; `painted`, the browser's first contentful paint, which must come after
// the mark (else what was painted was not the screen); `redirect`, the 303's round trip.
async function firstScreenOf(page) {
  await page.waitForFunction(
    () => performance.getEntriesByName("first-contentful-paint").length > 0 &&
          performance.getEntriesByName("entrena-first-screen").length > 0,
    undefined, { polling: 10, timeout: 30000 });
  const times = await page.evaluate(() => {
    const nav = performance.getEntriesByType("navigation")[0];
    return {
      drawn: performance.getEntriesByName("entrena-first-screen")[0].startTime,
      painted: performance.getEntriesByName("first-contentful-paint")[0].startTime,
      redirect: nav.redirectEnd - nav.redirectStart,
    };
  });
  if (times.painted < times.drawn) {
    throw new Error(`the first paint (${times.painted} ms) came before the screen was drawn (${times.drawn} ms)`);
  }
  return times;
}

if (want("first-screen")) {
  const app = await startApp();
  const cookie = await cookieOf(app);
  // The app's page as it answers "/" now (taken outside the timed part, before each static turn).
  const answered = () => new Promise((ok, fail) => {
    http.get({ host: "127.0.0.1", port: app.port, path: "/", headers: { Cookie: cookie } }, (res) => {
      let text = "";
      res.setEncoding("utf8");
      res.on("data", (d) => (text += d));
      res.on("end", () => ok(text));
    }).on("error", fail);
  });
  let served = "";
  const files = await staticServer(join(dirname(binary), "web"), () => served);
  const browser = await launch();
  try {
    const sides = { app: [], static: [] };
    for (let i = 0; i < rounds; ++i) {
      for (const side of i % 2 ? ["static", "app"] : ["app", "static"]) {
        if (side === "static") {
          served = await answered();
          if (!served.includes('id="entrena-model"')) throw new Error("the app's page came without its screen");
        }
        const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
        const page = await context.newPage();
        // The page's script and style must arrive (a page that 404s them runs nothing).
        const loaded = [];
        page.on("response", (r) => r.status() === 200 && loaded.push(new URL(r.url()).pathname));
        await page.goto(side === "app" ? app.url : `http://127.0.0.1:${files.address().port}/`,
                        { waitUntil: "commit" });
        sides[side].push(await firstScreenOf(page));
        if (!loaded.some((p) => p.endsWith(".js")) || !loaded.some((p) => p.endsWith(".css"))) {
          throw new Error(`${side}: the page's files did not all come: ${loaded.join(", ")}`);
        }
        await context.close();
      }
    }
    const of = (side, key) => median(sides[side].map((t) => t[key]));
    const [a, b] = [of("app", "painted"), of("static", "painted")];
    console.log(`first screen painted: median ${a.toFixed(1)} ms; the same page from a static server ${b.toFixed(1)} ms`);
    console.log(`  drawn in the page: ${of("app", "drawn").toFixed(1)} vs ${of("static", "drawn").toFixed(1)} ms; ` +
                `the token's 303: ${of("app", "redirect").toFixed(1)} ms`);
    verdict("first screen, against the same files from a static server", a / b, "x", 1.5,
            `${a.toFixed(1)} ms vs ${b.toFixed(1)} ms`);
    verdict("first screen drawn in the page (its mark), app vs static", of("app", "drawn") / of("static", "drawn"),
            "x", 1.5, `${of("app", "drawn").toFixed(1)} ms vs ${of("static", "drawn").toFixed(1)} ms`, true);
  } finally {
    await browser.close();
    files.close();
    await app.stop();
  }
}

// ---- press to screen -------------------------------------------------------------------------

// 200 presses in the page, each timed from the click to the DOM that shows its screen. Beside
// them, information: 200 more on an app whose data folder is in memory (/dev/shm), so that the
// share of the disk is seen: every press on a menu section writes the open section to the store,
// made durable (fsync) before the frame ends and its screen is published. Batches of 40 in
// turns.
async function pressesInPage(page, count) {
  return page.evaluate(async (n) => {
    const shown = (path) => document.querySelector(`[data-path="${path}"]`) !== null;
    // Resolves as soon as the page's DOM shows it (a mutation).
    const until = (test) =>
      new Promise((ok) => {
        if (test()) return ok();
        const watch = new MutationObserver(() => {
          if (!test()) return;
          watch.disconnect();
          ok();
        });
        watch.observe(document.getElementById("ui"), { childList: true, subtree: true });
      });
    const button = (label) => [...document.querySelectorAll("button")].find((b) => b.textContent === label);
    const out = [];
    for (let i = 0; i < n / 2; ++i) {
      let t0 = performance.now();
      button("Rutinas en casa").click();
      await until(() => shown("Canvas/Casa/Titulo"));
      out.push(performance.now() - t0);
      t0 = performance.now();
      button("Volver").click();
      await until(() => !shown("Canvas/Casa/Titulo"));
      out.push(performance.now() - t0);
    }
    return out;
  }, count);
}

if (want("press")) {
  const memory = existsSync("/dev/shm") ? mkdtempSync("/dev/shm/entrena-bench-") : null;
  const apps = { disk: await startApp(), memory: memory ? await startApp({ data: memory }) : null };
  const browser = await launch();
  try {
    const pages = {};
    const times = { disk: [], memory: [] };
    for (const [name, app] of Object.entries(apps)) {
      if (!app) continue;
      pages[name] = await openApp(browser, app);
      await loggedIn(pages[name]);
    }
    for (let turn = 0; turn < 5; ++turn) {
      for (const name of turn % 2 ? ["memory", "disk"] : ["disk", "memory"]) {
        if (pages[name]) times[name].push(...(await pressesInPage(pages[name], 40)));
      }
    }
    const worst = Math.max(...times.disk);
    console.log(`press to screen: median ${median(times.disk).toFixed(1)} ms, worst ${worst.toFixed(1)} ms over ${times.disk.length} presses`);
    verdict("press to screen in the page, worst of 200", worst, "ms", 33);
    verdict("press to screen in the page, median of 200", median(times.disk), "ms", 17);
    if (pages.memory) {
      const m = times.memory;
      console.log(`press to screen, data folder in memory: median ${median(m).toFixed(1)} ms, worst ${Math.max(...m).toFixed(1)} ms over ${m.length} presses`);
      verdict("press to screen in the page, worst of 200, data folder in memory", Math.max(...m), "ms", 33,
              `median ${median(m).toFixed(1)} ms`, true);
    }
  } finally {
    await browser.close();
    await apps.disk.stop();
    if (apps.memory) await apps.memory.stop();
    if (memory) rmSync(memory, { recursive: true, force: true });
  }
}

// ---- the idle main menu: serve, the stream, the page ----------------------------------------

if (want("idle")) {
  const app = await startApp();
  const browser = await launch();
  try {
    const cookie = await cookieOf(app);
    const { stream } = await onMenu(app, cookie);
    const page = await openApp(browser, app);
    await waitForModel(page, `m.scene === "Menu"`);
    const blank = await (await browser.newContext()).newPage();
    await blank.goto("about:blank");
    const cdp = async (p) => {
      const session = await p.context().newCDPSession(p);
      await session.send("Performance.enable");
      return async () => {
        const { metrics } = await session.send("Performance.getMetrics");
        return metrics.find((m) => m.name === "TaskDuration").value;
      };
    };
    const appTasks = await cdp(page);
    const blankTasks = await cdp(blank);
    await sleep(2000);  // settled
    const serveBefore = cpuSeconds(app.pid);
    const bytesBefore = stream.bytes;
    const commentsBefore = stream.commentBytes;
    const started = performance.now();
    // Five-second windows in turns, so a busy moment of the machine falls on both pages.
    let appSeconds = 0;
    let blankSeconds = 0;
    for (let i = 0; i < 6; ++i) {
      const [measure, add] = i % 2 ? [blankTasks, (s) => (blankSeconds += s)] : [appTasks, (s) => (appSeconds += s)];
      const t0 = await measure();
      await sleep(5000);
      add((await measure()) - t0);
    }
    const seconds = (performance.now() - started) / 1000;
    const serveShare = ((cpuSeconds(app.pid) - serveBefore) / seconds) * 100;
    const eventRate = (stream.bytes - bytesBefore) / seconds;
    const commentRate = (stream.commentBytes - commentsBefore) / seconds;
    console.log(`idle main menu, ${seconds.toFixed(0)} s with the page open: serve ${serveShare.toFixed(3)}% of a core; ` +
                `the stream ${eventRate.toFixed(1)} B/s of events and ${commentRate.toFixed(1)} B/s of comments; ` +
                `the page's tasks ${(appSeconds * 1000).toFixed(1)} ms against a blank page's ${(blankSeconds * 1000).toFixed(1)} ms`);
    verdict("serve, idle main menu with a page open (% of a core)", serveShare, "%", 0.1);
    verdict("/events while nothing changes, events (B/s)", eventRate, "B/s", 0,
            `comments ${commentRate.toFixed(1)} B/s`);
    verdict("page, idle main menu against a blank page", appSeconds / Math.max(blankSeconds, 1e-6),
            "x", 2, `${(appSeconds * 1000).toFixed(1)} ms vs ${(blankSeconds * 1000).toFixed(1)} ms`);
    stream.req.destroy();
  } finally {
    await browser.close();
    await app.stop();
  }
}

// ---- press to screen on a kept-alive connection, and streams that connect and close --------
// 200 presses sent one after another on one kept-alive connection, each timed from its request
// to the stream's model that shows its screen (the answer names that model's version); then
// 1,000 streams that connect and close at once, and how many were refused.

if (want("kept-alive")) {
  const app = await startApp();
  try {
    const cookie = await cookieOf(app);
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    const press = (id) => post(app, cookie, { type: "press", id }, agent);
    let version = 0;
    let seen = () => {};
    const menu = await onMenu(app, cookie, (type, model, bytes, v) => {
      version = v;
      seen();
    });
    const model = () => menu.seen.model;
    const until = (test) =>
      new Promise((ok) => {
        if (test()) return ok();
        seen = () => {
          if (!test()) return;
          seen = () => {};
          ok();
        };
      });
    const times = [];
    for (let i = 0; i < 100; ++i) {
      for (const [label, shows] of [["Rutinas en casa", true], ["Volver", false]]) {
        const t0 = performance.now();
        const answer = await press(menu.id(label));
        await until(
          () => version >= answer.version && model().nodes.some((n) => n.path === "Canvas/Casa/Titulo") === shows,
        );
        times.push(performance.now() - t0);
      }
    }
    agent.destroy();
    menu.stream.req.destroy();
    const worst = Math.max(...times);
    console.log(`press to screen on a kept-alive connection: median ${median(times).toFixed(1)} ms, worst ${worst.toFixed(1)} ms over ${times.length} presses`);
    verdict("press to screen on a kept-alive connection, worst of 200", worst, "ms", 33);
    verdict("press to screen on a kept-alive connection, median of 200", median(times), "ms", 17);

    let refused = 0;
    for (let i = 0; i < 1000; ++i) {
      refused += await new Promise((ok) => {
        const req = http.get(
          { host: "127.0.0.1", port: app.port, path: "/events", headers: { Cookie: cookie }, agent: false },
          (res) => {
            req.destroy();
            ok(res.statusCode === 200 ? 0 : 1);
          },
        );
        req.on("error", () => ok(1));
      });
    }
    console.log(`/events connect then close, 1,000 times: ${refused} refused`);
    verdict("/events connect then close 1000 times, refused", refused, "", 0);
  } finally {
    await app.stop();
  }
}

// ---- an AR screen with 9,900 extra objects ---------------------------------------------------

// The content folder with `extra` UI objects (a rectangle and a text each, under a canvas of
// their own) added to the outdoor machine's AR scene; the rest are links to the real files.
function contentWithExtras(extra) {
  const folder = mkdtempSync(join(tmpdir(), "entrena-bench-content-"));
  const source = join(root, "content");
  for (const entry of readdirSync(source)) {
    if (entry !== "scenes") symlinkSync(join(source, entry), join(folder, entry));
  }
  mkdirSync(join(folder, "scenes"));
  for (const entry of readdirSync(join(source, "scenes"))) {
    if (entry !== "CaminadoraAR.json") symlinkSync(join(source, "scenes", entry), join(folder, "scenes", entry));
  }
  const scene = JSON.parse(readFileSync(join(source, "scenes", "CaminadoraAR.json"), "utf8"));
  const children = Array.from({ length: extra }, (_, i) => ({
    name: `Fila${i}`,
    components: [
      { type: "UiRect", x: 0, y: (i % 100) * 19, width: 1080, height: 18 },
      { type: "Text", text: `Fila ${i}` },
    ],
  }));
  scene.objects.push({ name: "Extra", components: [{ type: "Canvas" }], children });
  writeFileSync(join(folder, "scenes", "CaminadoraAR.json"), JSON.stringify(scene));
  return folder;
}

if (want("ar")) {
  const extras = contentWithExtras(9900);
  const apps = { with: await startApp({ content: extras }), without: await startApp() };
  try {
    const sides = {};
    for (const [name, app] of Object.entries(apps)) {
      const cookie = await cookieOf(app);
      const menu = await onMenu(app, cookie);
      await post(app, cookie, { type: "press", id: menu.id("Rutinas al aire libre") });
      await menu.until(() => menu.id("Caminadora"));
      await post(app, cookie, { type: "press", id: menu.id("Caminadora") });
      await menu.until((m) => m.scene === "CaminadoraRutina" && menu.id("Entrenar en realidad aumentada"));
      await post(app, cookie, { type: "press", id: menu.id("Entrenar en realidad aumentada") });
      await menu.until((m) => m.scene === "CaminadoraAR");
      await post(app, cookie, { type: "plane", height: 0 });
      await menu.until((m) => m.ar && m.ar.planes.length > 0);
      sides[name] = { app, cookie, menu, cpu: 0, frames: 0, seconds: 0 };
    }
    // A camera pose at each end of a window publishes a model: its frame count tells the
    // frames run in between. Windows of the two in turns.
    const pose = async (side, z) => {
      const answer = await post(side.app, side.cookie, { type: "camera", position: [0, 1.5, z], rotation: [0, 0, 0, 1] });
      await side.menu.until((m) => m.camera && Math.abs(m.camera.position[2] - z) < 1e-5);
      void answer;
      return side.menu.seen.model.frame;
    };
    for (let i = 0; i < 6; ++i) {
      const side = sides[i % 2 ? "without" : "with"];
      const f0 = await pose(side, 0.001 * (2 * i + 1));
      const c0 = cpuSeconds(side.app.pid);
      const t0 = performance.now();
      await sleep(4000);
      const f1 = await pose(side, 0.001 * (2 * i + 2));
      side.cpu += cpuSeconds(side.app.pid) - c0;
      side.seconds += (performance.now() - t0) / 1000;
      side.frames += f1 - f0;
    }
    const share = (s) => (s.cpu / s.seconds) * 100;
    const fps = sides.with.frames / sides.with.seconds;
    console.log(`AR screen: serve ${share(sides.with).toFixed(2)}% of a core with 9,900 extra objects (${fps.toFixed(1)} frames/s), ` +
                `${share(sides.without).toFixed(2)}% without (${(sides.without.frames / sides.without.seconds).toFixed(1)} frames/s)`);
    verdict("serve, AR screen with 9,900 extra objects, against without", share(sides.with) / share(sides.without), "x", 1.2,
            `${share(sides.with).toFixed(2)}% vs ${share(sides.without).toFixed(2)}% of a core`);
    verdict("serve, AR screen with 9,900 extra objects, frames/s short of 60", Math.max(0, 60 - fps), "frames/s", 1,
            `${fps.toFixed(1)} frames/s`);
    for (const s of Object.values(sides)) s.menu.stream.req.destroy();
  } finally {
    await apps.with.stop();
    await apps.without.stop();
    rmSync(extras, { recursive: true, force: true });
  }
}

// ---- the stream while the timer runs ---------------------------------------------------------

// Runs the five-minute home timer at `speed`: until the bell, or for `seconds` of real time.
async function timerRun({ speed, flood = false, seconds = Infinity }) {
  const app = await startApp({ speed });
  try {
    const cookie = await cookieOf(app);
    let startedAt = null; // the app's time when the clock first moved
    let endedAt = null; // the app's time of the end bell
    let patchBytes = 0;
    let framesDuring = 0;
    let lastFrame = null;
    let lastArrival = null;
    let longestGap = 0;
    let latest = null;
    let resolveEnd;
    const ended = new Promise((ok) => (resolveEnd = ok));
    const timeOf = new Map(); // model version -> the app's time in it
    const { stream, until, id } = await onMenu(app, cookie, (type, model, bytes, version) => {
      latest = model;
      timeOf.set(version, model.time);
      const now = performance.now();
      const running = model.workoutRunning && endedAt === null;
      if (running && type === "patch") {
        patchBytes += bytes;
        if (lastFrame !== null) framesDuring += model.frame - lastFrame;
        if (lastArrival !== null) longestGap = Math.max(longestGap, now - lastArrival);
      }
      lastFrame = model.frame;
      lastArrival = now;
      if (endedAt === null && model.oneShots.some((s) => s.clip === "campana.wav")) {
        endedAt = model.time;
        resolveEnd();
      }
    });
    await post(app, cookie, { type: "press", id: id("Rutinas en casa") });
    await until(() => id("Abdominales"));
    await post(app, cookie, { type: "press", id: id("Abdominales") });
    await until((m) => m.scene === "AbsRutina" && id("Iniciar"));
    const realStart = performance.now();
    const frameStart = latest.frame;
    const pressed = await post(app, cookie, { type: "press", id: id("Iniciar") });
    await until(() => timeOf.has(pressed.version));
    startedAt = timeOf.get(pressed.version); // the model just after the press
    let refused = 0;
    if (flood) {
      // 10,000 requests without the token, 32 at a time, while the timer runs.
      let next = 0;
      const one = () =>
        new Promise((ok) => {
          const req = http.get(
            { host: "127.0.0.1", port: app.port, path: "/events", agent: false },
            (res) => {
              if (res.statusCode === 401) ++refused;
              res.resume();
              res.on("end", ok);
            },
          );
          req.on("error", ok);
        });
      const worker = async () => {
        while (next < 10000) {
          ++next;
          await one();
        }
      };
      await Promise.all(Array.from({ length: 32 }, worker));
    }
    await (Number.isFinite(seconds) ? Promise.race([ended, sleep(seconds * 1000)]) : ended);
    const realSeconds = (performance.now() - realStart) / 1000;
    stream.req.destroy();
    return {
      bytesPerFrame: patchBytes / Math.max(1, framesDuring),
      published: framesDuring,
      fps: (latest.frame - frameStart) / realSeconds,
      longestGap,
      timerRan: endedAt === null ? null : endedAt - startedAt,
      refused,
    };
  } finally {
    await app.stop();
  }
}

if (want("timer")) {
  const calm1 = await timerRun({ speed: 1, seconds: 20 });
  console.log(
    `bytes per frame while the timer runs at speed 1: ${calm1.bytesPerFrame.toFixed(1)} (${calm1.published} frames); ${calm1.fps.toFixed(1)} frames/s`,
  );
  verdict("bytes per frame while the timer runs (speed 1)", calm1.bytesPerFrame, "B", 300);
  const calm = await timerRun({ speed: 10 });
  const busy = await timerRun({ speed: 10, flood: true });
  for (const [name, r] of [["calm", calm], ["10,000 bad-token requests", busy]]) {
    console.log(
      `${name}: ${r.fps.toFixed(0)} frames/s of the runtime at speed 10, longest gap between published models ${r.longestGap.toFixed(1)} ms, ` +
        `the timer rang ${r.timerRan.toFixed(3)} s of app time after Iniciar (300 s; a frame is 1/30 s here) (refused: ${r.refused})`,
    );
    // Information: the model's time is that of the last frame before a publication, so this is
    // as fine as the publications are (entrena-bench measures the timer itself to the frame).
    verdict(`the bell after 300 s of app time, ${name} (s off, as the stream shows it)`,
            Math.abs(r.timerRan - 300), "s", 1 / 30, `longest gap ${r.longestGap.toFixed(1)} ms`, true);
  }
}

// ---- the table -------------------------------------------------------------------------------

console.log("\n| goal | measured | beside | limit | ratio to the limit | verdict |\n|---|---|---|---|---|---|");
for (const v of verdicts) {
  const ratio = Number.isFinite(v.ratio) ? `${v.ratio.toFixed(2)}x` : "-";
  const says = v.info ? "info" : v.ok ? "ok" : "MISSED";
  console.log(`| ${v.goal} | ${v.measured} | ${v.baseline || "-"} | ${v.limit} | ${ratio} | ${says} |`);
}
const missed = verdicts.filter((v) => !v.ok && !v.info).length;
console.log(`\n${missed} verdict(s) not ok`);
process.exit(missed ? 1 : 0);
