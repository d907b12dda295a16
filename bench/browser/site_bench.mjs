// The static site's benchmark (not a test): run against a built site,
//   node bench/browser/site_bench.mjs [path/to/build/wasm/site]
// The goal: a first visit (a browser with nothing of the site yet: no cache, no service
// worker, no store) reaches the login screen within 3 s, on a phone's viewport with touch and
// the processor slowed four times (the DevTools protocol's CPU throttling: the page's thread
// only, see slowDown). Measured from the navigation's start to the first drawn frame whose
// model is the login screen, in RUNS fresh browser contexts; the worst is held to the limit,
// and the same visit without slowing is its baseline. A second goal: an idle app sends the
// page nothing (the main menu after logging in, IDLE_SECONDS seconds of the Worker's messages
// counted: screen events and their bytes; the limit is none; the Worker's ticks and the
// browser's processor time are shown beside it). It exits 1 when a verdict is not
// ok. `--only=visit` or `--only=idle` runs one of the two.

import { readdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { serveSite } from "../../tests/browser/site_server.mjs";
import { loggedIn, scene } from "../../tests/browser/harness.mjs";

const root = join(fileURLToPath(import.meta.url), "../../..");
const require = createRequire(join(root, "hosts/web/page/node_modules/x.js"));
const { chromium } = require("playwright-core");

const args = process.argv.slice(2);
const only = args.find((a) => a.startsWith("--only="))?.slice("--only=".length);
const folder = args.find((a) => !a.startsWith("--")) ?? join(root, "build/wasm/site");
const IDLE_SECONDS = Number(process.env.IDLE_SECONDS ?? 10);
const RUNS = Number(process.env.RUNS ?? 5);
const LIMIT_MS = 3000;
const SLOWED = 4;
const phone = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true };

// Slows the page's processor by `rate`. Chromium's protocol slows pages only: asked for a
// Worker's target, it answers "Operation is only supported for pages, not workers", so the
// app's Worker (the module's start, the first frames) runs at the machine's speed.
async function slowDown(context, page, rate) {
  const cdp = await context.newCDPSession(page);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate });
}

// One first visit: milliseconds from the navigation's start to the login screen drawn.
async function firstVisit(browser, origin, rate) {
  const context = await browser.newContext(phone);
  try {
    const page = await context.newPage();
    if (rate > 1) await slowDown(context, page, rate);
    await page.goto(`${origin}/`, { waitUntil: "commit" });
    return await page.evaluate(
      () =>
        new Promise((done) => {
          const look = () => {
            if (window.entrena?.model?.scene === "Login") done(performance.now());
            else requestAnimationFrame(look);
          };
          look();
        }),
    );
  } finally {
    await context.close();
  }
}

// The processor seconds (user and system) of every process under `pid` (not its own), from /proc.
function cpuSeconds(pid) {
  const stats = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = readFileSync(`/proc/${name}/stat`, "utf8");
      const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
      stats.set(Number(name), { parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  const under = (p) => p === pid || (stats.has(p) && p > 1 && under(stats.get(p).parent));
  let ticks = 0;
  for (const [p, s] of stats) if (p !== pid && under(p)) ticks += s.ticks;
  return ticks / 100; // USER_HZ
}

// The Worker's screen events (count and bytes) over IDLE_SECONDS on the main menu, nothing
// pressed: every message the page gets from the app's Worker is counted from the page's start;
// and the processor time of the whole browser meanwhile (every process this one started: the
// page's, the Worker's, the GPU's), as a share of one core.
async function idleMenu(browser, origin) {
  const context = await browser.newContext(phone);
  try {
    await context.addInitScript(() => {
      window.workerEvents = { count: 0, bytes: 0 };
      const Original = window.Worker;
      window.Worker = class extends Original {
        constructor(...a) {
          super(...a);
          this.addEventListener("message", (e) => {
            if (e.data?.kind !== "event") return;
            window.workerEvents.count++;
            window.workerEvents.bytes += e.data.text.length;
          });
        }
      };
    });
    const page = await context.newPage();
    await page.goto(`${origin}/?fresh`);
    await loggedIn(page);
    await scene(page, "Menu");
    // The menu's first frames (the section it restores) are past once a frame was drawn.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    // The Worker's ticks are counted by wrapping its app's tick from here (its script's `app`).
    const worker = page.workers().find((w) => w.url().endsWith("/app/worker.js"));
    await worker.evaluate(() => {
      /* global app */
      self.benchTicks = 0;
      const tick = app.tick.bind(app);
      app.tick = () => (self.benchTicks++, tick());
    });
    const before = await page.evaluate(() => ({ ...window.workerEvents }));
    const cpuBefore = cpuSeconds(process.pid);
    await page.waitForTimeout(IDLE_SECONDS * 1000);
    const cpu = cpuSeconds(process.pid) - cpuBefore;
    const after = await page.evaluate(() => ({ ...window.workerEvents }));
    const ticks = await worker.evaluate(() => self.benchTicks);
    return { count: after.count - before.count, bytes: after.bytes - before.bytes,
             cpu: cpu / IDLE_SECONDS, ticks };
  } finally {
    await context.close();
  }
}

const site = await serveSite(folder);
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  args: ["--disable-gpu", "--no-first-run", "--disable-background-networking"],
});
try {
  const rows = [];
  let ok = true;
  if (only !== "idle") {
    const slowed = [];
    const plain = [];
    for (let i = 0; i < RUNS; ++i) {
      plain.push(await firstVisit(browser, site.origin, 1));
      slowed.push(await firstVisit(browser, site.origin, SLOWED));
    }
    const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
    const worst = Math.max(...slowed);
    for (const [goal, ms, baseline] of [
      ["first visit to the login screen, CPU 4x slower, worst of " + RUNS, worst,
       `${Math.max(...plain).toFixed(0)} ms unslowed`],
      ["first visit to the login screen, CPU 4x slower, median of " + RUNS, median(slowed),
       `${median(plain).toFixed(0)} ms unslowed`],
    ]) {
      const ratio = ms / LIMIT_MS;
      rows.push([goal, `${ms.toFixed(0)} ms`, baseline, `${LIMIT_MS} ms`, `${ratio.toFixed(2)}x`,
                 ratio <= 1]);
    }
    ok &&= worst <= LIMIT_MS;
    console.log(`site: ${folder}; each visit (ms), slowed: ${slowed.map((v) => v.toFixed(0)).join(" ")};` +
                ` unslowed: ${plain.map((v) => v.toFixed(0)).join(" ")}`);
  }
  if (only !== "visit") {
    const idle = await idleMenu(browser, site.origin);
    const perSecond = (n) => (n / IDLE_SECONDS).toFixed(1);
    rows.push([`idle main menu, the Worker's screen events over ${IDLE_SECONDS} s`,
               `${perSecond(idle.count)} events/s, ${perSecond(idle.bytes)} B/s`, "-", "none", "-",
               idle.count === 0]);
    rows.push([`idle main menu, the Worker's ticks over ${IDLE_SECONDS} s`,
               `${perSecond(idle.ticks)} ticks/s`, "-", "-", "-", true]);
    // Shown, with no limit of its own: a blank page's share in the same browser was no steady
    // baseline (7-8% of a core right after the launch, above the idle app's).
    rows.push([`idle main menu, the whole browser's processor time over ${IDLE_SECONDS} s`,
               `${(idle.cpu * 100).toFixed(1)}% of a core`, "-", "-", "-", true]);
    ok &&= idle.count === 0;
  }
  console.log("| goal | measured | baseline | limit | ratio | verdict |");
  console.log("|---|---|---|---|---|---|");
  for (const [goal, measured, baseline, limit, ratio, met] of rows) {
    console.log(`| ${goal} | ${measured} | ${baseline} | ${limit} | ${ratio} | ${met ? "ok" : "MISSED"} |`);
  }
  process.exitCode = ok ? 0 : 1;
} finally {
  await browser.close();
  await site.close();
}
