// The static site's benchmark (not a test): run against a built site,
//   node bench/browser/site_bench.mjs [path/to/build/wasm/site]
// The goal: a first visit (a browser with nothing of the site yet: no cache, no service
// worker, no store) reaches the login screen within 3 s, on a phone's viewport with touch and
// the processor slowed four times (the DevTools protocol's CPU throttling: the page's thread
// only, see slowDown). Measured from the navigation's start to the first drawn frame whose
// model is the login screen, in RUNS fresh browser contexts; the worst is held to the limit,
// and the same visit without slowing is its baseline. It exits 1 when the verdict is not ok.

import { createRequire } from "node:module";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { serveSite } from "../../tests/browser/site_server.mjs";

const root = join(fileURLToPath(import.meta.url), "../../..");
const require = createRequire(join(root, "hosts/web/page/node_modules/x.js"));
const { chromium } = require("playwright-core");

const folder = process.argv[2] ?? join(root, "build/wasm/site");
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

const site = await serveSite(folder);
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  args: ["--disable-gpu", "--no-first-run", "--disable-background-networking"],
});
try {
  const slowed = [];
  const plain = [];
  for (let i = 0; i < RUNS; ++i) {
    plain.push(await firstVisit(browser, site.origin, 1));
    slowed.push(await firstVisit(browser, site.origin, SLOWED));
  }
  const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
  const worst = Math.max(...slowed);
  const rows = [
    ["first visit to the login screen, CPU 4x slower, worst of " + RUNS, worst, LIMIT_MS,
     `${Math.max(...plain).toFixed(0)} ms unslowed`],
    ["first visit to the login screen, CPU 4x slower, median of " + RUNS, median(slowed), LIMIT_MS,
     `${median(plain).toFixed(0)} ms unslowed`],
  ];
  console.log(`site: ${folder}; each visit (ms), slowed: ${slowed.map((v) => v.toFixed(0)).join(" ")};` +
              ` unslowed: ${plain.map((v) => v.toFixed(0)).join(" ")}`);
  console.log("| goal | measured | baseline | limit | ratio | verdict |");
  console.log("|---|---|---|---|---|---|");
  for (const [goal, ms, limit, baseline] of rows) {
    const ratio = ms / limit;
    console.log(`| ${goal} | ${ms.toFixed(0)} ms | ${baseline} | ${limit} ms | ${ratio.toFixed(2)}x |` +
                ` ${ratio <= 1 ? "ok" : "MISSED"} |`);
  }
  process.exitCode = worst <= LIMIT_MS ? 0 : 1;
} finally {
  await browser.close();
  await site.close();
}
