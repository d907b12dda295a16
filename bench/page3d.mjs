// Benchmark of the page's 3D layer in headless Chromium with software rendering (SwiftShader),
// against a running `entrena serve`: the time the layer takes to pose and draw a frame, and the
// frame interval the browser reaches, with the coach exercising on a home screen and with the
// coach placed in the AR room; and the model stream's bytes per app frame while the coach
// moves. Not a test: it prints a table (the figures in bench/RESULTS.md).
//
//   ENTRENA_BINARY=build/release/entrena node bench/page3d.mjs

import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { join } from "node:path";
import { root, startApp } from "../tests/browser/harness.mjs";

const require = createRequire(join(root, "hosts/web/page/node_modules/x.js"));
const { chromium } = require("playwright-core");
const SECONDS = 6;

const wait = (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: 15000, polling: 50 });
const press = async (page, path) => {
  const el = page.locator(`[data-path="${path}"]`).first();
  await el.waitFor({ state: "visible", timeout: 15000 });
  await el.click();
};

// Frame costs and stream bytes over SECONDS of what is on screen now.
async function measure(page) {
  return page.evaluate(async (seconds) => {
    const layer = window.entrena3d;
    const intervals = [];
    let bytes = 0;
    let messages = 0;
    const stream = new EventSource("/events");
    // Each patch as the stream sends it: "event: patch", its id and its data line.
    stream.addEventListener("patch", (e) => {
      bytes += 13 + 5 + e.lastEventId.length + 6 + new TextEncoder().encode(e.data).length + 2;
      messages += 1;
    });
    await new Promise((ok) => setTimeout(ok, 1000));  // past the stream's whole first model
    bytes = 0;
    messages = 0;
    const before = layer.frameTimes().length;
    const frame0 = window.entrena.model.frame;
    let last = performance.now();
    const end = last + seconds * 1000;
    await new Promise((ok) => {
      const tick = (t) => {
        intervals.push(t - last);
        last = t;
        if (t < end) requestAnimationFrame(tick);
        else ok();
      };
      requestAnimationFrame(tick);
    });
    stream.close();
    const frames = window.entrena.model.frame - frame0;
    const costs = layer.frameTimes().slice(-Math.max(1, layer.frameTimes().length - before));
    const stats = (xs) => {
      const s = [...xs].sort((a, b) => a - b);
      return { median: s[Math.floor(s.length / 2)], p95: s[Math.floor(s.length * 0.95)] };
    };
    return {
      cost: stats(costs),
      interval: stats(intervals.slice(2)),
      bytesPerFrame: bytes / Math.max(1, frames),
      messages,
      frames,
    };
  }, SECONDS);
}

const app = await startApp();
const browser = await chromium.launch({
  executablePath:
      process.env.CHROMIUM ??
      execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim(),
  args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"],
});
const rows = [];
try {
  const page = await browser.newPage({ viewport: { width: 540, height: 960 } });
  await page.goto(app.url);
  await wait(page, () => window.entrena?.model?.scene === "Login");
  await wait(page, () => !window.entrena.model.nodes.some((n) => n.path === "Canvas/Splash"));
  const field = page.getByRole("textbox", { name: "¿Cómo te llamas?" });
  await field.fill("Ana");
  await field.press("Enter");
  await wait(page, () => window.entrena.model.nodes.some((n) => n.input?.text === "Ana"));
  await page.getByRole("button", { name: "Entrar" }).click();
  await wait(page, () => window.entrena.model.scene === "Menu");
  await page.waitForTimeout(1000);
  const has = (path) =>
    page.evaluate((p) => window.entrena.model.nodes.some((n) => n.path === p), path);
  if (!(await has("Canvas/Casa/Abdominales"))) await press(page, "Canvas/Principal/BtnCasa");
  await press(page, "Canvas/Casa/Abdominales");
  await wait(page, () => window.entrena.model.scene === "AbsRutina");
  await press(page, "Canvas/PanAbs/Temporizador/Iniciar");
  await wait(page, () => window.entrena.drawn.some((d) => d.clip === "crunch"));
  rows.push(["home screen, the coach doing crunches", await measure(page)]);

  await press(page, "Canvas/planchaBtn");
  await press(page, "Canvas/planchaAR");
  await wait(page, () => window.entrena.model.scene === "AbsAR");
  await wait(page, () => window.entrena.drawn.some((d) => d.model === "marker"));
  const box = await page.locator("#layer3d").boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height * 0.4);
  await wait(page, () => window.entrena.drawn.some((d) => d.model === "coach"));
  await press(page, "AR/Canvas/Footer/Temporizador/Iniciar");
  await wait(page, () => window.entrena.drawn.some((d) => d.clip === "plank"));
  rows.push(["AR room, the placed coach planking", await measure(page)]);
} finally {
  await browser.close();
  await app.stop();
}
const f = (x) => x.toFixed(1);
console.log("| screen | layer ms/frame (median, p95) | frame interval ms (median, p95) | model bytes/frame |");
console.log("|---|---|---|---|");
for (const [name, m] of rows) {
  console.log(
    `| ${name} | ${f(m.cost.median)}, ${f(m.cost.p95)} | ${f(m.interval.median)}, ${f(m.interval.p95)} | ${f(m.bytesPerFrame)} (${m.messages} patches, ${m.frames} frames) |`,
  );
}
