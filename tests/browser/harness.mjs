// What the browser tests share: a running `entrena serve`, Debian's chromium driven by
// playwright-core, screenshots saved for the build, and axe-core over each screen.

import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";

const here = dirname(fileURLToPath(import.meta.url));
export const root = resolve(here, "../..");
const pageModules = join(root, "hosts/web/page/node_modules");
const require = createRequire(join(pageModules, "x.js"));
const { chromium } = require("playwright-core");
export const axeSource = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

export const binary = process.env.ENTRENA_BINARY ?? join(root, "build/dev/entrena");
export const shots = process.env.ENTRENA_SHOTS ?? join(root, "build/browser-shots");
mkdirSync(shots, { recursive: true });

// A running app: `entrena serve` on a free port, with a data folder of its own.
export async function startApp({ speed = 1, data, content = join(root, "content") } = {}) {
  const folder = data ?? mkdtempSync(join(tmpdir(), "entrena-browser-"));
  const proc = spawn(
    binary,
    ["serve", "--port", "0", "--speed", String(speed), "--data", folder,
     "--content", content],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  let out = "";
  let err = "";
  proc.stderr.on("data", (d) => (err += d));
  const url = await new Promise((ok, fail) => {
    const timer = setTimeout(() => fail(new Error(`no address from entrena: ${out} ${err}`)), 30000);
    proc.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]+)/);
      if (m) {
        clearTimeout(timer);
        ok(m[0]);
      }
    });
    proc.on("exit", (code) => fail(new Error(`entrena exited (${code}): ${out} ${err}`)));
  });
  const m = url.match(/:(\d+)\/\?token=([0-9a-f]+)/);
  const app = {
    url,
    port: Number(m[1]),
    token: m[2],
    data: folder,
    pid: proc.pid,
    origin: `http://127.0.0.1:${m[1]}`,
    output: () => out,
    // Stops it as Ctrl-C does; resolves with its exit code.
    async stop({ keep = false } = {}) {
      if (proc.exitCode === null) {
        const done = new Promise((ok) => proc.on("exit", (code) => ok(code)));
        proc.kill("SIGINT");
        app.exitCode = await done;
      }
      if (!keep && !data) rmSync(folder, { recursive: true, force: true });
      return app.exitCode ?? proc.exitCode;
    },
  };
  return app;
}

// Runs an `entrena run` script against a data folder (after the server has stopped).
export function runScript(data, script) {
  return execFileSync(binary, ["run", "-", "--data", data, "--content", join(root, "content")], {
    input: script,
    encoding: "utf8",
  });
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error("no chromium on PATH (scripts/install-deps installs Debian's)");
}

// `webgl`: with software WebGL (SwiftShader) for the 3D layer.
export async function launch({ webgl = false } = {}) {
  const graphics = webgl
    ? ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"]
    : ["--disable-gpu"];
  return chromium.launch({
    executablePath: chromiumPath(),
    args: [
      ...graphics,
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--autoplay-policy=no-user-gesture-required",
    ],
  });
}

// A page opened on the app (with touch for a phone), with what it logged kept for failures.
export async function openApp(browser, app, { width = 540, height = 960, hasTouch = false } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, hasTouch });
  context.setDefaultTimeout(45000);
  const page = await context.newPage();
  page.problems = [];
  page.on("pageerror", (e) => page.problems.push(e.message));
  await page.goto(app.url);
  await waitForModel(page, `m.scene !== ""`);
  return page;
}

// Waits until `expression` holds of the page's last model `m`. The predicate is made here and
// handed over as a function's source, since the page's script policy forbids eval in it.
// The time limits are generous: the tests share the machine with the sanitizer build's others.
export async function waitForModel(page, expression, { timeout = 45000 } = {}) {
  const predicate = new Function(
    `const m = window.entrena && window.entrena.model; return Boolean(m) && (${expression});`,
  );
  await page.waitForFunction(predicate, undefined, { timeout, polling: 50 });
}

// Fails the test with `what` unless `condition` holds.
export function check(condition, what) {
  if (!condition) throw new Error(what);
}

// Waits until `fn(arg)` holds in the page; a failure names `what` was waited for.
export async function until(page, fn, arg, what, timeout = 20000) {
  try {
    await page.waitForFunction(fn, arg, { timeout, polling: 50 });
  } catch {
    throw new Error(`timed out waiting for ${what}`);
  }
}

// Clicks the node on `path` once it shows.
export async function press(page, path) {
  const el = page.locator(`[data-path="${path}"]`).first();
  await el.waitFor({ state: "visible", timeout: 15000 });
  await el.click();
}

// Clicks the button named `label` exactly.
export async function pressButton(page, label) {
  await page.getByRole("button", { name: label, exact: true }).click();
}

export async function scene(page, name) {
  await waitForModel(page, `m.scene === ${JSON.stringify(name)}`);
}

// Past the splash, types `name` on the login screen and enters: the main menu shows.
export async function loggedIn(page, name = "Ana") {
  await waitForModel(page, `!m.nodes.some((n) => n.path === "Canvas/Splash")`);
  const field = page.getByRole("textbox", { name: "¿Cómo te llamas?" });
  await field.fill(name);
  await field.press("Enter");
  await waitForModel(page, `m.nodes.some((n) => n.input && n.input.text === ${JSON.stringify(name)})`);
  await page.getByRole("button", { name: "Entrar" }).click();
  await scene(page, "Menu");
}

// Logs in and opens the first home routine.
export async function absRoutine(page) {
  await loggedIn(page);
  await pressButton(page, "Rutinas en casa");
  await pressButton(page, "Abdominales");
  await scene(page, "AbsRutina");
}

// From wherever the menu stands, brings up the section that shows `target`, pressing whichever
// of `ways` (menu buttons, each a step towards it) shows. A menu just loaded may first show its
// main panel and then the section it restores, so a way that vanished before its press is no
// fault: what shows then is looked at again.
export async function menuTo(page, target, ways) {
  const want = page.locator(`[data-path="${target}"]`).first();
  const steps = ways.map((w) => page.locator(`[data-path="${w}"]`).first());
  for (let tries = 0; ; ++tries) {
    await steps.reduce((any, s) => any.or(s), want).first().waitFor({ state: "visible" });
    if (await want.isVisible()) return;
    for (const s of steps) {
      if (!(await s.isVisible())) continue;
      try {
        await s.click({ timeout: 5000 });
      } catch (e) {
        if (tries >= 5) throw e;
      }
      break;
    }
  }
}

// The node of the last model on `path`, or undefined.
export async function modelNode(page, path) {
  return page.evaluate((p) => window.entrena.model.nodes.find((n) => n.path === p), path);
}

export async function shot(page, name) {
  // The pictures and fonts in, and a frame drawn with them.
  await page.waitForFunction(
    () => [...document.images].every((img) => img.complete) && document.fonts.status === "loaded",
  );
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  await page.screenshot({ path: join(shots, `${name}.png`) });
}

// axe-core over the page (or a frame of it): the serious and critical violations, as
// "rule: target" lines.
export async function accessibilityProblems(page) {
  if (!(await page.evaluate(() => Boolean(window.axe)))) await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ["violations"] });
    return r.violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .flatMap((v) => v.nodes.map((n) => `${v.id}: ${n.target.join(" ")} ${n.failureSummary ?? ""}`));
  });
}

// A screenshot of the screen `name`, with no serious accessibility problem and no page error.
export async function checkScreen(page, name) {
  await shot(page, name);
  assert.deepEqual(await accessibilityProblems(page), [], `accessibility of ${name}`);
  assert.deepEqual(page.problems, [], `errors in the page on ${name}`);
}

// What the 3D layer drew last of `model`.
export function drawnOf(page, model) {
  return page.evaluate((m) => (window.entrena.drawn ?? []).filter((d) => d.model === m), model);
}

// The distance between two points of the world.
export const dist = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);

export function node(page, path) {
  return page.locator(`[data-path="${path}"]`);
}

// From the main menu, three times: opens the home routines' Abdominales, goes back to the menu
// and waits for the section it restores. Returns, for each round, the scenes of the models
// under which the page painted the menu's main panel meanwhile (every change the page paints
// is looked at): none, when a screen an input loads is shown only once its first frame has
// set it up.
export async function mainPanelPaintsBackFromRoutine(page) {
  await page.getByRole("button", { name: "Rutinas en casa", exact: true }).click();
  const routine = page.getByRole("button", { name: "Abdominales", exact: true });
  const rounds = [];
  for (let round = 0; round < 3; ++round) {
    await routine.click();
    await scene(page, "AbsRutina");
    await page.evaluate(() => {
      window.menuSeen = [];
      window.menuWatch?.disconnect();
      window.menuWatch = new MutationObserver(() => {
        const main = document.querySelector('[data-path="Canvas/Principal/BtnCasa"]');
        if (main && main.getClientRects().length > 0) window.menuSeen.push(window.entrena.model.scene);
      });
      window.menuWatch.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    });
    await node(page, "Canvas/Menu").click();
    await routine.waitFor();
    rounds.push(await page.evaluate(() => window.menuSeen));
  }
  return rounds;
}
