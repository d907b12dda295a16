// Journeys of the page's 3D layer in headless Chromium, against a running `entrena serve`:
// every home exercise's start button makes the coach play its clip and the stop button stops
// it; an AR exercise (look up, look down at the floor, the marker, a tap, the coach, start);
// the park map pans and zooms and its pins bob; without WebGL the screens still work.
//
//   node tests/browser/coach3d.mjs [ENTRENA] [ARTIFACTS]
//
// ENTRENA is the program (default build/dev/entrena), ARTIFACTS the folder for the screenshots
// (default build/browser-artifacts/coach3d). Prints "N passed, N failed" and exits 1 on a failure.

import { spawn } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "../../hosts/web/page/node_modules/playwright-core/index.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const program = resolve(process.argv[2] ?? join(root, "build/dev/entrena"));
const artifacts = resolve(process.argv[3] ?? join(root, "build/browser-artifacts/coach3d"));
mkdirSync(artifacts, { recursive: true });
const coach = JSON.parse(readFileSync(join(root, "content/models/coach.json"), "utf8"));

// Every home exercise: its category button in the menu, the button that selects it on the
// category screen (none: the screen opens on it), its sub-panel and its Animator parameter.
const EXERCISES = [
  ["Abdominales", null, "PanAbs", "abdominales"],
  ["Abdominales", "biciBtn", "PBicicleta", "bici"],
  ["Abdominales", "planchaBtn", "PPlancha", "plancha"],
  ["Brazos", "LagartijaBtn", "PanLagartija", "lagartija"],
  ["Brazos", "BrazosBtn", "PanBrazos", "brazo"],
  ["Brazos", "FondosBtn", "PanFondos", "fondo"],
  ["Gluteos", "SentadillaBtn", "panSentadilla", "sentadilla"],
  ["Gluteos", "ElevaPieBtn", "panElevaPie", "elevaPie"],
  ["Gluteos", "PatadaBtn", "panPatada", "patada"],
  ["Calentamiento", "panBrazoFlexBtn", "panBrazoFlex", "flexionT"],
  ["Calentamiento", "panEstiraBtn", "panEstiraP", "flexionP"],
  ["Calentamiento", "panCaminarBtn", "panCaminar", "caminar"],
  ["Hiit", "panJumpinJacksBtn", "panJumpinJacks", "salto"],
  ["Hiit", "panJumpsBtn", "panJumps", "saltocruz"],
  ["Hiit", "panTrotaraBtn", "panTrotara", "trotar"],
  ["Hiit", "panBurpeesBtn", "panBurpees", "burpee"],
];

// ---- the server ---------------------------------------------------------------------------

function startServer() {
  const child = spawn(program, ["serve", "--port", "0", "--fresh"], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  return new Promise((ok, fail) => {
    let out = "";
    const timer = setTimeout(() => fail(new Error(`no address from ${program}: ${out}`)), 20000);
    const read = (chunk) => {
      out += chunk;
      const m = out.match(/http:\/\/127\.0\.0\.1:\d+\/\?token=[A-Za-z0-9_-]+/);
      if (m) {
        clearTimeout(timer);
        ok({ child, address: m[0] });
      }
    };
    child.stdout.on("data", read);
    child.stderr.on("data", read);
    child.on("exit", (code) => fail(new Error(`${program} ended (${code}): ${out}`)));
  });
}

// ---- helpers ------------------------------------------------------------------------------

const results = [];
async function journey(name, run) {
  try {
    await run();
    results.push([name, null]);
    console.log(`ok      ${name}`);
  } catch (e) {
    results.push([name, e]);
    console.log(`FAILED  ${name}: ${e.message}`);
  }
}

function check(condition, what) {
  if (!condition) throw new Error(what);
}

async function until(page, fn, arg, what, timeout = 8000) {
  try {
    await page.waitForFunction(fn, arg, { timeout, polling: 50 });
  } catch {
    throw new Error(`timed out waiting for ${what}`);
  }
}

const scene = (page, name) =>
  until(page, (n) => window.entrena?.model?.scene === n, name, `scene ${name}`);

async function press(page, path) {
  const el = page.locator(`[data-path="${path}"]`).first();
  await el.waitFor({ state: "visible", timeout: 8000 });
  await el.click();
}

const drawnOf = (page, model) =>
  page.evaluate((m) => (window.entrena.drawn ?? []).filter((d) => d.model === m), model);

async function shot(page, name) {
  await page.screenshot({ path: join(artifacts, `${name}.png`) });
}

async function open(browser, address) {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  const page = await context.newPage();
  page.on("pageerror", (e) => console.log(`  page error: ${e.message}`));
  await page.goto(address);
  await scene(page, "Login");
  await press(page, "Canvas/LogIn/Entrar");
  await scene(page, "Menu");
  return { context, page };
}

// ---- the journeys -------------------------------------------------------------------------

async function homeExercises(browser, address) {
  const { context, page } = await open(browser, address);
  let category = null;
  for (const [menu, select, panel, parameter] of EXERCISES) {
    const clip = coach.animator.parameters[parameter];
    if (menu !== category) {
      if (category) {
        await press(page, "Canvas/Menu");
        await scene(page, "Menu");
      }
      await press(page, "Canvas/Principal/BtnCasa");
      await press(page, `Canvas/Casa/${menu}`);
      await until(page, () => window.entrena.model.scene !== "Menu", null, "a category screen");
      category = menu;
    }
    if (select) await press(page, `Canvas/${select}`);
    const coachPath = `Canvas/${panel}/Controles/Escenario/Coach`;
    await until(
      page,
      (p) => window.entrena.drawn.some((d) => d.path === p && d.clip === "idle"),
      coachPath,
      `the resting coach at ${coachPath}`,
    );
    await press(page, `Canvas/${panel}/Controles/Empezar`);
    await until(
      page,
      ([p, c]) => window.entrena.drawn.some((d) => d.path === p && d.clip === c),
      [coachPath, clip],
      `the coach playing ${clip}`,
    );
    // Three moments of the clip.
    const length = coach.clips[clip].length;
    for (let i = 0; i < 3; ++i) {
      await page.waitForTimeout(i === 0 ? 500 : (length * 1000) / 3);
      await shot(page, `home-${parameter}-${i + 1}`);
    }
    await press(page, `Canvas/${panel}/Controles/Descansar`);
    await until(
      page,
      (p) => window.entrena.drawn.some((d) => d.path === p && d.clip === "idle"),
      coachPath,
      `the coach resting again after ${clip}`,
    );
  }
  await context.close();
}

async function drag(page, from, to, steps = 12) {
  await page.mouse.move(from[0], from[1]);
  await page.mouse.down();
  for (let i = 1; i <= steps; ++i) {
    await page.mouse.move(
      from[0] + ((to[0] - from[0]) * i) / steps,
      from[1] + ((to[1] - from[1]) * i) / steps,
    );
    await page.waitForTimeout(16);
  }
  await page.mouse.up();
}

async function arExercise(browser, address) {
  const { context, page } = await open(browser, address);
  await press(page, "Canvas/Principal/BtnCasa");
  await press(page, "Canvas/Casa/Abdominales");
  await scene(page, "AbsRutina");
  await press(page, "Canvas/planchaBtn");
  await press(page, "Canvas/planchaAR");
  await scene(page, "AbsAR");
  const box = await page.locator("#layer3d").boundingBox();
  const centre = [box.x + box.width / 2, box.y + box.height * 0.4];
  check((await drawnOf(page, "room")).length === 1, "the AR room is drawn");

  // Looking up at the wall: no floor, no marker.
  await drag(page, centre, [centre[0], centre[1] - box.height * 0.45]);
  await page.waitForTimeout(1500);
  check(
    (await page.evaluate(() => window.entrena.model.ar.planes.length)) === 0,
    "no floor is found while looking up",
  );
  check((await drawnOf(page, "marker")).length === 0, "no marker while looking up");
  await shot(page, "ar-1-looking-up");

  // Looking down at the floor: it is found and the marker stands where the centre ray meets it.
  await drag(page, centre, [centre[0], centre[1] + box.height * 0.5]);
  await until(page, () => window.entrena.model.ar.planes.length > 0, null, "the floor found");
  await until(
    page,
    () => window.entrena.drawn.some((d) => d.model === "marker"),
    null,
    "the marker drawn",
  );
  await page.waitForTimeout(300);
  const marker = (await drawnOf(page, "marker"))[0];
  await shot(page, "ar-2-marker");

  // A tap places the coach on the marker; the footer's controls appear.
  await page.mouse.click(centre[0], centre[1]);
  await until(
    page,
    () => window.entrena.drawn.some((d) => d.model === "coach"),
    null,
    "the placed coach",
  );
  const placed = (await drawnOf(page, "coach"))[0];
  check(
    Math.hypot(placed.position[0] - marker.position[0], placed.position[2] - marker.position[2]) <
      0.05,
    `the coach stands where the marker was (${placed.position} vs ${marker.position})`,
  );
  check((await drawnOf(page, "marker")).length === 0, "the marker hides once placed");
  check(placed.clip === "idle", "the placed coach rests until started");

  // Step back (the on-screen arrow) and look up a little to see the whole coach.
  const back = page.getByRole("button", { name: "Retroceder" });
  await back.hover();
  await page.mouse.down();
  await page.waitForTimeout(900);
  await page.mouse.up();
  await drag(page, centre, [centre[0], centre[1] - box.height * 0.12]);
  await page.waitForTimeout(800);
  await shot(page, "ar-3-placed");
  const camera = await page.evaluate(() => window.entrena.model.camera.position);
  check(camera[2] < -0.3, `stepping back moves the tracked camera back (z ${camera[2]})`);

  await press(page, "AR/Canvas/Footer/Empezar");
  await until(
    page,
    (c) => window.entrena.drawn.some((d) => d.model === "coach" && d.clip === c),
    coach.animator.parameters.plancha,
    "the coach planking",
  );
  await page.waitForTimeout(800);
  await shot(page, "ar-4-planking");
  await context.close();
}

async function parkMap(browser, address) {
  const { context, page } = await open(browser, address);
  await press(page, "Canvas/Principal/BtnMapa");
  await scene(page, "ZoomableMap");
  await until(page, () => window.entrena.drawn.length === 6, null, "the map and its five pins");
  const camera = () => page.evaluate(() => window.entrena.model.camera.position);
  const pins = () =>
    page.evaluate(() =>
      window.entrena.model.models
        .filter((m) => m.model === "pin")
        .map((m) => ({ y: m.position[1], turn: m.rotation[1] })),
    );
  const before = await pins();
  await page.waitForTimeout(700);
  const after = await pins();
  check(
    before.every((p, i) => Math.abs(p.y - after[i].y) > 0.01 && p.turn !== after[i].turn),
    "every pin floats and turns",
  );
  check(
    after.every((p) => p.y >= 12.9 && p.y <= 17.1),
    "pins float about height 15",
  );
  await shot(page, "map-1");

  // The map's own picture gives way to the 3D map: its rectangle comes from the model.
  const canvas = await page.locator("#layer3d").boundingBox();
  const stage = await page.evaluate(() => window.entrena.model.models[0].stage);
  const box = {
    x: canvas.x + (stage.x / 1080) * canvas.width,
    y: canvas.y + (stage.y / 1920) * canvas.height,
    width: (stage.w / 1080) * canvas.width,
    height: (stage.h / 1920) * canvas.height,
  };
  const mid = [box.x + box.width / 2, box.y + box.height / 2];
  const start = await camera();
  await drag(page, mid, [mid[0] + box.width * 0.3, mid[1]]);
  await page.waitForTimeout(300);
  const panned = await camera();
  check(panned[0] < start[0] - 1, `dragging right pans the map (x ${start[0]} to ${panned[0]})`);
  await shot(page, "map-2-panned");

  await page.mouse.move(mid[0], mid[1]);
  for (let i = 0; i < 3; ++i) {
    await page.mouse.wheel(0, -120);
    await page.waitForTimeout(250);
  }
  const zoomed = await camera();
  check(zoomed[1] < panned[1] - 5, `the wheel zooms in (height ${panned[1]} to ${zoomed[1]})`);
  await shot(page, "map-3-zoomed");
  await context.close();
}

async function withoutWebgl(browser, address) {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  await context.addInitScript(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return /webgl/.test(kind) ? null : get.call(this, kind, ...rest);
    };
  });
  const page = await context.newPage();
  await page.goto(address);
  await scene(page, "Login");
  await press(page, "Canvas/LogIn/Entrar");
  await scene(page, "Menu");
  await press(page, "Canvas/Principal/BtnCasa");
  await press(page, "Canvas/Casa/Abdominales");
  await scene(page, "AbsRutina");
  const note = page.getByText("No se puede mostrar en 3D", { exact: false });
  await note.first().waitFor({ state: "visible", timeout: 8000 });
  await press(page, "Canvas/PanAbs/Controles/Empezar");
  await page.locator('[data-path="Canvas/PanAbs/Controles/Descansar"]').waitFor({
    state: "visible",
    timeout: 8000,
  });
  check(
    await page.evaluate(() => window.entrena.model.models[0].parameters.abdominales === true),
    "the exercise starts without WebGL",
  );
  await shot(page, "no-webgl");
  await context.close();
}

// ---- run ----------------------------------------------------------------------------------

const { child, address } = await startServer();
const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"];
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? "chromium", args });
try {
  await journey("each home exercise plays its clip and stops", () =>
    homeExercises(browser, address),
  );
  await journey("an AR exercise: look down, the marker, a tap, the coach, start", () =>
    arExercise(browser, address),
  );
  await journey("the park map pans and zooms, its pins bob", () => parkMap(browser, address));
  await journey("without WebGL the screens work and say why the 3D is empty", () =>
    withoutWebgl(browser, address),
  );
} finally {
  await browser.close();
  child.kill("SIGINT");
}
const failed = results.filter(([, e]) => e).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
