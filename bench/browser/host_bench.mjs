// The browser host's benchmark (not a test): run against an optimised build,
//   node bench/browser/host_bench.mjs [path/to/entrena]
// and prints these figures:
//   1. press to screen: from a click on a button to the page showing the section it opens
//      (goal: within two frames at 60 Hz, 33 ms), median and worst of 40 presses;
//   2. bytes per frame on the model stream while a workout's timer runs (goal: under 300);
//   3. the frame thread while 10,000 requests with bad tokens arrive: its frames per second,
//      its longest gap between two published models, and when the 5-minute timer ends (goal:
//      within one frame of 300 s of the app's time);
//   4. press to screen on a kept-alive connection (200 presses), and 1,000 streams that
//      connect and close at once (goal: none refused).

import http from "node:http";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(fileURLToPath(import.meta.url), "../../..");
process.env.ENTRENA_BINARY = process.argv[2] ?? join(root, "build/release/entrena");
const { binary, launch, openApp, startApp, waitForModel } = await import(
  "../../tests/browser/harness.mjs"
);
console.log(`entrena: ${binary}`);

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

// A raw model stream with its bytes counted and each event handed to `onEvent`.
function follow(app, cookie, onEvent) {
  const state = { bytes: 0, req: null };
  state.req = http.get(
    { host: "127.0.0.1", port: app.port, path: "/events", headers: { Cookie: cookie } },
    (res) => {
      let buffer = "";
      res.on("data", (d) => {
        state.bytes += d.length;
        buffer += d;
        let end;
        while ((end = buffer.indexOf("\n\n")) >= 0) {
          const block = buffer.slice(0, end);
          buffer = buffer.slice(end + 2);
          const type = (block.match(/^event: (.*)$/m) ?? [])[1];
          const data = (block.match(/^data: (.*)$/m) ?? [])[1];
          const version = Number((block.match(/^id: (.*)$/m) ?? [])[1]);
          if (type) onEvent(type, JSON.parse(data), block.length + 2, version);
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

// ---- 1. press to screen --------------------------------------------------------------------

{
  const app = await startApp();
  const browser = await launch();
  try {
    const page = await openApp(browser, app);
    await waitForModel(page, `!m.nodes.some((n) => n.path === "Canvas/Splash")`);
    await page.getByRole("button", { name: "Entrar" }).click();
    await waitForModel(page, `m.scene === "Menu"`);
    const times = await page.evaluate(async () => {
      const shown = (path) => document.querySelector(`[data-path="${path}"]`) !== null;
      // Resolves as soon as the page's DOM shows it (a mutation), then waits for the paint.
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
      const out = [];
      for (let i = 0; i < 40; ++i) {
        const open = [...document.querySelectorAll("button")].find((b) => b.textContent === "Rutinas en casa");
        let t0 = performance.now();
        open.click();
        await until(() => shown("Canvas/Casa/Titulo"));
        out.push(performance.now() - t0);
        const back = [...document.querySelectorAll("button")].find((b) => b.textContent === "Volver");
        t0 = performance.now();
        back.click();
        await until(() => !shown("Canvas/Casa/Titulo"));
        out.push(performance.now() - t0);
      }
      return out;
    });
    console.log(
      `press to screen: median ${median(times).toFixed(1)} ms, worst ${Math.max(...times).toFixed(1)} ms over ${times.length} presses (goal: 33.3 ms)`,
    );
  } finally {
    await browser.close();
    await app.stop();
  }
}

// ---- 2 and 3: the stream while the timer runs, with and without a flood of bad requests -----

async function timerRun({ speed, flood }) {
  const app = await startApp({ speed });
  try {
    const cookie = await cookieOf(app);
    let model = null;
    let startedAt = null; // the app's time when the clock first moved
    let endedAt = null; // the app's time of the end bell
    let patchBytes = 0;
    let framesDuring = 0;
    let lastFrame = null;
    let lastArrival = null;
    let longestGap = 0;
    let resolveEnd;
    const ended = new Promise((ok) => (resolveEnd = ok));
    const timeOf = new Map(); // model version -> the app's time in it
    const stream = follow(app, cookie, (type, data, bytes, version) => {
      if (type === "model") {
        model = data;
      } else {
        const { applyPatch } = patcher;
        model = applyPatch(model, data);
      }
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
    const until = async (test) => {
      while (!test()) await new Promise((ok) => setTimeout(ok, 10));
    };
    await until(() => model && model.scene === "Login" && !model.nodes.some((n) => n.path === "Canvas/Splash"));
    const id = (label) => model.nodes.find((n) => n.button && n.button.label === label)?.id;
    await post(app, cookie, { type: "press", id: id("Entrar") });
    await until(() => model.scene === "Menu");
    await post(app, cookie, { type: "press", id: id("Rutinas en casa") });
    await until(() => id("Abdominales"));
    await post(app, cookie, { type: "press", id: id("Abdominales") });
    await until(() => model.scene === "AbsRutina" && id("Iniciar"));
    const realStart = performance.now();
    const frameStart = model.frame;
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
    await ended;
    const seconds = (performance.now() - realStart) / 1000;
    stream.req.destroy();
    return {
      bytesPerFrame: patchBytes / Math.max(1, framesDuring),
      published: framesDuring,
      fps: (model.frame - frameStart) / seconds,
      longestGap,
      timerRan: endedAt - startedAt,
      refused,
    };
  } finally {
    await app.stop();
  }
}

// The page's own JSON Patch, as the page applies the stream.
const patcher = await (await import("../../hosts/web/page/load.mjs")).loadPageModule("src/patch.ts");

const calm = await timerRun({ speed: 10, flood: false });
console.log(
  `bytes per frame while the timer runs: ${calm.bytesPerFrame.toFixed(1)} (goal: under 300; ${calm.published} frames, speed 10)`,
);
const busy = await timerRun({ speed: 10, flood: true });
for (const [name, r] of [["calm", calm], ["10,000 bad-token requests", busy]]) {
  console.log(
    `${name}: ${r.fps.toFixed(0)} frames/s of the runtime, longest gap between published models ${r.longestGap.toFixed(1)} ms, ` +
      `the timer rang ${r.timerRan.toFixed(3)} s of app time after Iniciar (300 s; a frame is 1/30 s here) (refused: ${r.refused})`,
  );
}

// ---- 4. press to screen on a kept-alive connection, and streams that connect and close -----
// 200 presses sent one after another on one kept-alive connection, each timed from its
// request to the stream's model that shows its screen (the answer names that model's version);
// then 1,000 streams that connect and close at once, and how many were refused.

{
  const app = await startApp();
  try {
    const cookie = await cookieOf(app);
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    const press = (id) => post(app, cookie, { type: "press", id }, agent);
    let model = null;
    let version = 0;
    let seen = () => {};
    const stream = follow(app, cookie, (type, data, bytes, v) => {
      model = type === "model" ? data : patcher.applyPatch(model, data);
      version = v;
      seen();
    });
    const until = (test) =>
      new Promise((ok) => {
        if (test()) return ok();
        seen = () => {
          if (!test()) return;
          seen = () => {};
          ok();
        };
      });
    await until(() => model && model.scene === "Login" && !model.nodes.some((n) => n.path === "Canvas/Splash"));
    const id = (label) => model.nodes.find((n) => n.button && n.button.label === label)?.id;
    await press(id("Entrar"));
    await until(() => model.scene === "Menu");
    const times = [];
    for (let i = 0; i < 100; ++i) {
      for (const [label, shows] of [["Rutinas en casa", true], ["Volver", false]]) {
        const t0 = performance.now();
        const answer = await press(id(label));
        await until(
          () => version >= answer.version && model.nodes.some((n) => n.path === "Canvas/Casa/Titulo") === shows,
        );
        times.push(performance.now() - t0);
      }
    }
    agent.destroy();
    stream.req.destroy();
    console.log(
      `press to screen on a kept-alive connection: median ${median(times).toFixed(1)} ms, worst ${Math.max(...times).toFixed(1)} ms over ${times.length} presses (goal: median 17 ms, worst 33 ms)`,
    );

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
    console.log(`/events connect then close, 1,000 times: ${refused} refused (goal: 0)`);
  } finally {
    await app.stop();
  }
}
