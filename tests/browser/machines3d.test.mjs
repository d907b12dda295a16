// The outdoor machines in 3D, in Debian's chromium with software WebGL, against a running
// `entrena serve`: each machine screen's stage shows the coach at work on the machine (the
// machine's model drawn with the coach, the coach playing the machine's clip, its hands and feet
// on the handles, bars and plates at every moment looked at, and moving), and each machine's AR
// screen places the coach with its machine, which it works once the workout starts. Screenshots:
// machine-*.png.

import { after, before, test } from "node:test";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  check,
  dist,
  launch,
  loggedIn,
  menuTo,
  press,
  root,
  scene,
  shot,
  startApp,
  until,
} from "./harness.mjs";

const coach = JSON.parse(readFileSync(join(root, "content/models/coach.json"), "utf8"));

// Each machine: its button in the menu's outdoor section, its screen, its AR screen, its id.
const MACHINES = [
  ["Caminadora", "CaminadoraRutina", "CaminadoraAR", "caminadora"],
  ["Remadora", "RemadoraRutina", "RemadoraAR", "remadora"],
  ["PressPecho", "PressPechoRutina", "PressPechoAR", "pressPecho"],
  ["PressHombro", "PressHombroRutina", "PressHombroAR", "pressHombro"],
  ["ContractorPecho", "ContractorPechoRutina", "ContractorPechoAR", "contractorPecho"],
];
// How far a hand or foot may be from what it holds, in metres (the models are made to within
// 4 cm; the AR world draws them a little smaller than they are made).
const HOLD = 0.06;

let browser;
before(async () => {
  browser = await launch({ webgl: true });
});
after(async () => {
  await browser?.close();
});

const modelName = (id) => `maquina${id[0].toUpperCase()}${id.slice(1)}`;

// Once `n` more frames have been drawn, however slowly they come.
const drawnFrames = (page, n) =>
  page.evaluate(
    (k) =>
      new Promise((done) => {
        const step = () => (k-- > 0 ? requestAnimationFrame(step) : done());
        step();
      }),
    n,
  );

// The coach at `path` and the machine drawn with it, as drawn now.
const pair = (page, path) =>
  page.evaluate((p) => {
    const drawn = window.entrena.drawn ?? [];
    return { coach: drawn.find((d) => d.path === p), machine: drawn.find((d) => d.with === p) };
  }, path);

// Samples the coach at work over one length of its clip: at every sample each handle, bar or
// plate of the machine is in the hand or under the foot named for it, and the coach moves.
async function worksTheMachine(page, path, id, name, pictures) {
  const clip = coach.animator.parameters[id];
  await until(
    page,
    ([p, c, m]) => {
      const drawn = window.entrena.drawn ?? [];
      return (
        drawn.some((d) => d.path === p && d.clip === c) &&
        drawn.some((d) => d.with === p && d.model === m)
      );
    },
    [path, clip, modelName(id)],
    `${name}: the coach playing ${clip} with its machine`,
  );
  // Eight moments over one length of the clip, past the short blend from the clip before,
  // each drawn at its own time of the page's clock however slowly the frames come.
  await drawnFrames(page, 6);
  const start = await page.evaluate(() => performance.now() / 1000 + 0.5);
  const length = coach.clips[clip].length;
  const seen = [];
  for (let i = 0; i < 8; ++i) {
    await page.evaluate((t) => window.entrena3d.holdTime(t), start + (i * length) / 8);
    await drawnFrames(page, 2);
    const { coach: c, machine: m } = await pair(page, path);
    check(c.clip === clip, `${name}: still playing ${clip}`);
    const names = Object.keys(m.contacts);
    check(names.length >= 2, `${name}: the machine has its handles (${names})`);
    for (const limb of names) {
      const d = dist(c.limbs[limb], m.contacts[limb]);
      check(d < HOLD, `${name}: the ${limb} ${d.toFixed(3)} m from its handle at sample ${i}`);
    }
    seen.push(c.limbs);
    if (pictures && i % 3 === 0) await shot(page, `${pictures}-${i / 3 + 1}`);
  }
  await page.evaluate(() => window.entrena3d.holdTime(null));
  const travel = Math.max(
    ...["handR", "footR"].map((l) => Math.max(...seen.map((s) => dist(s[l], seen[0][l])))),
  );
  check(travel > 0.1, `${name}: the coach moves with the machine (${travel.toFixed(3)} m)`);
}

async function openMachine(page, [button, screen]) {
  await menuTo(page, `Canvas/AireLibre/${button}`, ["Canvas/Principal/BtnAireLibre"]);
  await press(page, `Canvas/AireLibre/${button}`);
  await scene(page, screen);
}

// A phone-sized page on the app, past the login, that keeps its errors.
async function opened(app) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  const page = await context.newPage();
  page.problems = [];
  page.on("pageerror", (e) => page.problems.push(e.message));
  await page.goto(app.url);
  await loggedIn(page);
  return { context, page };
}

test("each machine screen shows the coach at work on its machine", async () => {
  const app = await startApp();
  try {
    const { context, page } = await opened(app);
    for (const row of MACHINES) {
      await openMachine(page, row);
      await worksTheMachine(page, "Canvas/Escenario/Coach", row[3], row[1], `machine-${row[3]}`);
      await press(page, "Canvas/Menu");
      await scene(page, "Menu");
    }
    check(page.problems.length === 0, `page errors: ${page.problems.join("; ")}`);
    await context.close();
  } finally {
    await app.stop();
  }
});

test("each machine's AR screen places the coach with its machine, worked once the workout starts", async () => {
  const app = await startApp();
  try {
    const { context, page } = await opened(app);
    for (const row of MACHINES) {
      await openMachine(page, row);
      await page.getByRole("button", { name: "Entrenar en realidad aumentada" }).click();
      await scene(page, row[2]);
      await until(page, () => window.entrena.drawn.some((d) => d.model === "marker"), null, `${row[2]}: the marker`);
      const box = await page.locator("#layer3d").boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await until(
        page,
        (m) => window.entrena.drawn.some((d) => d.model === m && d.with),
        modelName(row[3]),
        `${row[2]}: the placed coach with its machine`,
      );
      const path = (await page.evaluate(
        (m) => window.entrena.drawn.find((d) => d.model === m).with,
        modelName(row[3]),
      ));
      check(
        (await pair(page, path)).coach.clip === "idle",
        `${row[2]}: the placed coach waits by its machine until started`,
      );
      await shot(page, `machine-${row[3]}-ar-0`);
      await press(page, "AR/Canvas/Footer/Temporizador/Iniciar");
      await worksTheMachine(page, path, row[3], row[2], `machine-${row[3]}-ar`);
      await press(page, "AR/Canvas/Menu");
      await scene(page, "Menu");
    }
    check(page.problems.length === 0, `page errors: ${page.problems.join("; ")}`);
    await context.close();
  } finally {
    await app.stop();
  }
});
