// Journeys of the page's 3D layer in Debian's chromium with software WebGL, against a running
// `entrena serve`: every home exercise's start button makes the coach play its clip and the stop
// button stops it; an AR exercise (look up, look down at the floor, the marker, a tap, the
// coach, start); the park map pans and zooms and its pins bob; without WebGL the screens still
// work and the 3D area says why it is empty. Screenshots go with the others (3d-*.png).

import { after, before, test } from "node:test";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  check,
  drawnOf,
  launch,
  loggedIn,
  menuTo,
  press,
  root,
  scene,
  shot as save,
  startApp,
  until,
  waitForModel,
} from "./harness.mjs";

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

let browser;
let app;  // the app of the journey running now: each journey starts its own
before(async () => {
  browser = await launch({ webgl: true });
});
after(async () => {
  await browser?.close();
});

// Runs a journey against an app of its own.
function journey(name, run) {
  test(name, async () => {
    app = await startApp();
    try {
      await run();
    } finally {
      await app.stop();
    }
  });
}

// A few of the page's frames drawn: what the last input or model changed is on the screen
// (and, with `seconds`, not before that much of the page's clock, which the clips play on).
const frames = (page, n = 3, seconds = 0) =>
  page.evaluate(
    ([k, s]) => new Promise((done) => {
      const end = performance.now() + s * 1000;
      const step = () => (k-- > 0 || performance.now() < end ? requestAnimationFrame(step) : done());
      step();
    }),
    [n, seconds],
  );


const shot = (page, name) => save(page, `3d-${name}`);

async function open(context) {
  const page = await context.newPage();
  page.problems = [];
  page.on("pageerror", (e) => page.problems.push(e.message));
  await page.goto(app.url);
  await scene(page, "Login");
  await loggedIn(page);
  return page;
}

// Opens a home category from wherever the menu stands.
async function openCategory(page, menu) {
  await menuTo(page, `Canvas/Casa/${menu}`, ["Canvas/Principal/BtnCasa"]);
  await press(page, `Canvas/Casa/${menu}`);
  await waitForModel(page, `m.scene !== "Menu"`);
}

async function opened() {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  return { context, page: await open(context) };
}

// ---- the journeys -------------------------------------------------------------------------

async function homeExercises() {
  const { context, page } = await opened();
  let category = null;
  for (const [menu, select, panel, parameter] of EXERCISES) {
    const clip = coach.animator.parameters[parameter];
    if (menu !== category) {
      if (category) {
        await press(page, "Canvas/Menu");
        await scene(page, "Menu");
      }
      await openCategory(page, menu);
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
    await press(page, `Canvas/${panel}/Temporizador/Iniciar`);
    await until(
      page,
      ([p, c]) => window.entrena.drawn.some((d) => d.path === p && d.clip === c),
      [coachPath, clip],
      `the coach playing ${clip}`,
    );
    // Three moments of the clip.
    const length = coach.clips[clip].length;
    for (let i = 0; i < 3; ++i) {
      await frames(page, 1, i === 0 ? 0.5 : length / 3);
      await shot(page, `home-${parameter}-${i + 1}`);
    }
    // The whole clip's reach (head, hands, feet) stands inside the stage the workout gives it.
    const reach = await page.evaluate((p) => window.entrena.drawn.find((d) => d.path === p)?.reach, coachPath);
    check(
      reach && reach.left >= -1 && reach.right <= 1 && reach.bottom >= -1 && reach.top <= 1,
      `the whole of ${clip} inside its stage: ${JSON.stringify(reach)}`,
    );
    await press(page, `Canvas/${panel}/Temporizador/Pausa`);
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
    await frames(page, 1);
  }
  await page.mouse.up();
}

async function arExercise() {
  const { context, page } = await opened();
  await openCategory(page, "Abdominales");
  await scene(page, "AbsRutina");
  await press(page, "Canvas/planchaBtn");
  await press(page, "Canvas/planchaAR");
  await scene(page, "AbsAR");
  const box = await page.locator("#layer3d").boundingBox();
  const centre = [box.x + box.width / 2, box.y + box.height * 0.4];
  await until(page, () => window.entrena.drawn.some((d) => d.model === "room"), null, "the room");

  // The camera starts looking down: the simulated tracking finds the floor after a moment.
  check(
    (await page.evaluate(() => window.entrena.model.ar.planes.length)) === 0,
    "no floor is known on entering",
  );
  await until(page, () => window.entrena.model.ar.planes.length > 0, null, "the floor found");

  // Looking up at the wall: the centre ray meets no floor, so there is no marker.
  await drag(page, centre, [centre[0], centre[1] - box.height * 0.45]);
  await until(
    page,
    () => !window.entrena.drawn.some((d) => d.model === "marker"),
    null,
    "the marker gone while looking up",
  );
  await frames(page);
  await shot(page, "ar-1-looking-up");

  // Looking down at the floor: the marker stands where the centre ray meets it.
  await drag(page, centre, [centre[0], centre[1] + box.height * 0.5]);
  await until(
    page,
    () => window.entrena.drawn.some((d) => d.model === "marker"),
    null,
    "the marker drawn",
  );
  await frames(page);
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
  // Held until the camera has gone well back (the room ends at -1.7), however slowly the
  // frames come on a busy machine.
  await until(
    page,
    () => window.entrena.model.camera.position[2] < -1.5,
    null,
    "the tracked camera stepping back",
    45000,
  );
  await page.mouse.up();
  await drag(page, centre, [centre[0], centre[1] - box.height * 0.24]);
  await frames(page);
  await shot(page, "ar-3-placed");
  const camera = await page.evaluate(() => window.entrena.model.camera.position);
  check(camera[2] < -1, `stepping back moves the tracked camera back (z ${camera[2]})`);

  await press(page, "AR/Canvas/Footer/Temporizador/Iniciar");
  await until(
    page,
    (c) => window.entrena.drawn.some((d) => d.model === "coach" && d.clip === c),
    coach.animator.parameters.plancha,
    "the coach planking",
  );
  await frames(page);
  await shot(page, "ar-4-planking");

  // Seen from the side: a step to the right, turning back to the coach.
  const right = page.getByRole("button", { name: "Derecha" });
  await right.hover();
  const beside = await page.evaluate(() => window.entrena.model.camera.position);
  await page.mouse.down();
  await until(
    page,
    ([x, z]) => {
      const c = window.entrena.model.camera.position;
      return Math.hypot(c[0] - x, c[2] - z) > 1.5;
    },
    [beside[0], beside[2]],
    "the tracked camera stepping to the right",
    45000,
  );
  await page.mouse.up();
  await drag(page, centre, [centre[0] - (box.height * 40) / 180, centre[1]]);
  await frames(page);
  await shot(page, "ar-5-planking-side");
  await context.close();
}

async function parkMap() {
  const { context, page } = await opened();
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
  await until(
    page,
    (was) =>
      window.entrena.model.models
        .filter((m) => m.model === "pin")
        .every((m, i) => Math.abs(m.position[1] - was[i].y) > 0.01 && m.rotation[1] !== was[i].turn),
    before,
    "every pin moving",
  );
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
  await until(page, (x) => window.entrena.model.camera.position[0] < x - 1, start[0], "the map panning");
  const panned = await camera();
  check(panned[0] < start[0] - 1, `dragging right pans the map (x ${start[0]} to ${panned[0]})`);
  await shot(page, "map-2-panned");

  await page.mouse.move(mid[0], mid[1]);
  for (let i = 0; i < 3; ++i) {
    const height = (await camera())[1];
    await page.mouse.wheel(0, -120);
    await until(page, (h) => window.entrena.model.camera.position[1] < h, height, "the map zooming in");
  }
  const zoomed = await camera();
  check(zoomed[1] < panned[1] - 5, `the wheel zooms in (height ${panned[1]} to ${zoomed[1]})`);
  await shot(page, "map-3-zoomed");
  await context.close();
}

async function withoutWebgl() {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  await context.addInitScript(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return /webgl/.test(kind) ? null : get.call(this, kind, ...rest);
    };
  });
  const page = await open(context);
  await openCategory(page, "Abdominales");
  await scene(page, "AbsRutina");
  const note = page.getByText("No se puede mostrar en 3D", { exact: false });
  await note.first().waitFor({ state: "visible", timeout: 8000 });
  await press(page, "Canvas/PanAbs/Temporizador/Iniciar");
  await page.locator('[data-path="Canvas/PanAbs/Temporizador/Pausa"]').waitFor({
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

journey("each home exercise's start button plays its clip, the stop button stops it", homeExercises);
journey("an AR exercise: look down at the floor, the marker, a tap, the coach, start", arExercise);
journey("the park map pans and zooms, and its pins float and turn", parkMap);
journey("without WebGL the screens work and the 3D area says why it is empty", withoutWebgl);
