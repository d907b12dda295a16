// The AR screens in Debian's chromium with software WebGL, against a running `entrena serve`:
// on an emulated WebXR AR device (IWER and its synthetic living room, installed into the page
// before it loads) every AR screen enters the device's session, its marker follows the room's
// floor, a select places a standing, life-size coach there facing the person, the workout's
// timer runs to its bell (a machine's coach working the machine drawn with it), and leaving the
// session brings the simulated room back; a session that cannot start says why; without WebXR
// the simulated room starts from eye height, shows the whole placed coach and frames it again on
// "Centrar cámara". Screenshots: xr-*.png.

import { after, before, test } from "node:test";
import { createRequire } from "node:module";
import { join } from "node:path";
import {
  check,
  dist,
  drawnOf,
  launch,
  loggedIn,
  menuTo,
  press,
  root,
  runScript,
  scene,
  shot,
  startApp,
  until,
  waitForModel,
} from "./harness.mjs";

const pageModules = join(root, "hosts/web/page/node_modules");
const require = createRequire(join(pageModules, "x.js"));
const esbuild = require("esbuild");

// Every AR screen: how it is reached from the main menu, the exercise it shows.
const HOME = [
  ["Abdominales", "planchaBtn", "planchaAR", "AbsAR"],
  ["Brazos", "LagartijaBtn", "LagartijaAR", "BrazosAR"],
  ["Gluteos", "SentadillaBtn", "panSentadillaAR", "GluteosAR"],
  ["Calentamiento", "panBrazoFlexBtn", "panBrazoFlexAR", "CalentAR"],
  ["Hiit", "panJumpinJacksBtn", "panJumpinJacksAR", "HItAR"],
];
const MACHINES = [
  ["Caminadora", "CaminadoraAR"],
  ["Remadora", "RemadoraAR"],
  ["PressPecho", "PressPechoAR"],
  ["PressHombro", "PressHombroAR"],
  ["ContractorPecho", "ContractorPechoAR"],
];
const RELOJ = "AR/Canvas/Footer/Temporizador/Reloj";

let browser;
let device; // the emulated device's script
before(async () => {
  const built = await esbuild.build({
    entryPoints: [join(root, "tests/browser/xr_device.mjs")],
    bundle: true,
    write: false,
    format: "iife",
    nodePaths: [pageModules],
    logLevel: "warning",
  });
  device = built.outputFiles[0].text;
  browser = await launch({ webgl: true });
});
after(async () => {
  await browser?.close();
});

// Asks `fn` until it holds (the page's state is read from here).
async function eventually(page, fn, what, timeout = 20000) {
  const end = Date.now() + timeout;
  while (!(await fn())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await page.waitForTimeout(50);
  }
}

// A phone-sized page on the app; `xr` installs into it what stands for the browser's WebXR.
async function open(app, xr) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  context.setDefaultTimeout(45000);
  if (xr) await context.addInitScript({ content: xr });
  // The camera is asked for only by a session's request.
  await context.addInitScript(() => {
    window.cameraAsked = 0;
    const media = navigator.mediaDevices;
    if (media?.getUserMedia) {
      const ask = media.getUserMedia.bind(media);
      media.getUserMedia = (...a) => {
        ++window.cameraAsked;
        return ask(...a);
      };
    }
  });
  const page = await context.newPage();
  page.problems = [];
  page.on("pageerror", (e) => page.problems.push(e.message));
  await page.goto(app.url);
  await loggedIn(page);
  return { context, page };
}

const clock = (page) =>
  page.evaluate((p) => window.entrena.model.nodes.find((n) => n.path === p)?.text?.value, RELOJ);

async function openHome(page, [menu, select, ar, name]) {
  await menuTo(page, `Canvas/Casa/${menu}`, ["Canvas/Principal/BtnCasa"]);
  await press(page, `Canvas/Casa/${menu}`);
  await waitForModel(page, `m.scene !== "Menu"`);
  await press(page, `Canvas/${select}`);
  await press(page, `Canvas/${ar}`);
  await scene(page, name);
}

async function openMachine(page, [machine, name]) {
  await menuTo(page, `Canvas/AireLibre/${machine}`, ["Canvas/Casa/Volver", "Canvas/Principal/BtnAireLibre"]);
  await press(page, `Canvas/AireLibre/${machine}`);
  await page.getByRole("button", { name: "Entrenar en realidad aumentada" }).click();
  await scene(page, name);
}

// In the device's session: the marker on the floor, a select, the coach there, its workout to
// the bell; then out of the session with the scene as it was.
async function inTheSession(page, name, pictures) {
  await page.evaluate(() => {
    // A person standing in the room, looking down at the floor two metres ahead.
    window.iwer.position.set(0, 1.6, 0);
    window.iwer.quaternion.set(-0.331, 0, 0, 0.9436);
  });
  await page.getByRole("button", { name: "Entrar en RA" }).click();
  await until(page, () => window.entrena.xr.session === "immersive-ar", null, `${name}: the session`);
  await until(
    page,
    () => window.entrena.xr.hit && window.entrena.drawn.some((d) => d.model === "marker"),
    null,
    `${name}: the marker`,
  );
  const floor = await page.evaluate(
    () => [...window.iwer.sem.trackedPlanes].find((p) => p.semanticLabel === "floor").transform.position.y,
  );
  // The marker follows the hit (the runtime answers with a frame's delay).
  await until(
    page,
    () => {
      const m = window.entrena.drawn.find((d) => d.model === "marker");
      const h = window.entrena.xr.hit;
      return m && h && Math.hypot(m.position[0] - h[0], m.position[1] - h[1], m.position[2] - h[2]) < 0.02;
    },
    null,
    `${name}: the marker at the hit`,
  );
  const marker = (await drawnOf(page, "marker"))[0];
  check(Math.abs(marker.position[1] - floor) < 0.02, `${name}: the marker on the floor (${marker.position[1]} vs ${floor})`);
  if (pictures) await shot(page, "xr-1-marker");
  const hit = await page.evaluate(() => window.entrena.xr.hit);

  // A select: the trigger pressed, then released once the session has seen it pressed.
  await page.evaluate(() => {
    window.selected = [];
    for (const kind of ["selectstart", "select"]) {
      window.iwer.activeSession.addEventListener(kind, () => window.selected.push(kind), { once: true });
    }
    window.iwer.controllers.right.updateButtonValue("trigger", 1);
  });
  await until(page, () => window.selected.includes("selectstart"), null, `${name}: the trigger pressed`);
  await page.evaluate(() => window.iwer.controllers.right.updateButtonValue("trigger", 0));
  await until(page, () => window.selected.includes("select"), null, `${name}: a select`);
  await until(page, () => window.entrena.drawn.some((d) => d.model === "coach"), null, `${name}: the placed coach`);
  const coach = (await drawnOf(page, "coach"))[0];
  check(dist(coach.position, hit) < 0.02, `${name}: the coach at the hit (${coach.position} vs ${hit})`);
  const height = coach.top - floor;
  check(height > 1.6 && height < 1.9, `${name}: the coach standing, head ${height} m above the floor`);
  const viewer = await page.evaluate(() => [window.iwer.position.x, window.iwer.position.z]);
  const toViewer = [viewer[0] - coach.position[0], viewer[1] - coach.position[2]];
  const angle =
    Math.abs(Math.atan2(coach.facing[0], coach.facing[2]) - Math.atan2(toViewer[0], toViewer[1])) *
    (180 / Math.PI);
  check(Math.min(angle, 360 - angle) < 20, `${name}: the coach facing the person (${angle}°)`);
  check((await drawnOf(page, "marker")).length === 0, `${name}: the marker hides once placed`);

  // The workout runs to its bell, as in the simulated room.
  const bells = await page.evaluate(() => window.entrena.played.filter((p) => p.clip === "campana.wav").length);
  const start = await clock(page);
  await press(page, "AR/Canvas/Footer/Temporizador/Iniciar");
  await until(page, (c) => window.entrena.model.nodes.some((n) => n.path === "AR/Canvas/Footer/Temporizador/Reloj" && n.text.value !== c), start, `${name}: the timer running`);
  if (await page.evaluate(() => window.entrena.drawn.some((d) => d.with))) await worksItsMachine(page, name);
  if (pictures) {
    await until(page, () => window.entrena.drawn.some((d) => d.model === "coach" && d.clip !== "idle"), null, `${name}: the coach training`);
    await shot(page, "xr-2-training");
  }
  await until(
    page,
    (n) => window.entrena.played.filter((p) => p.clip === "campana.wav").length > n,
    bells,
    `${name}: the bell at the end of the exercise`,
    60000,
  );

  // Out of the session: the same screen, over the simulated room again.
  await page.getByRole("button", { name: "Salir de RA" }).click();
  await until(page, () => window.entrena.xr.session === null, null, `${name}: the session ended`);
  check((await page.evaluate(() => window.entrena.model.scene)) === name, `${name}: still the same screen`);
  await page.getByRole("button", { name: "Entrar en RA" }).waitFor();
  await until(page, () => window.entrena.drawn.some((d) => d.model === "room"), null, `${name}: the simulated room back`);
  check(await page.locator(`[data-path="AR/Canvas/Footer/Titulo"]`).isVisible(), `${name}: the footer still there`);
  if (pictures) await shot(page, "xr-3-after");
  // The finish card covers the screen: its own way back to the menu.
  await press(page, "AR/Canvas/Footer/Temporizador/Fin/VolverMenu");
  await scene(page, "Menu");
}

// Once `seconds` of the page's clock (which the clips play on) have gone by and the coach has
// been drawn in a pose after that, however slowly the session's frames come (or once it rests).
const posedAgain = (page, seconds) =>
  page.evaluate(
    (s) =>
      new Promise((done) => {
        const coach = () => window.entrena.drawn.find((d) => d.model === "coach");
        const pose = () => JSON.stringify(coach()?.limbs ?? null);
        const end = performance.now() + s * 1000;
        let last = null;
        const look = () => {
          if (coach()?.clip === "idle") return done();
          if (performance.now() < end) last = pose();
          else if (pose() !== last) return done();
          setTimeout(look, 20);
        };
        look();
      }),
    seconds,
  );

// A machine's AR screen in the session: the placed coach works the machine drawn with it, its
// hands and feet on the handles, bars and plates (looked at while the short workout runs).
async function worksItsMachine(page, name) {
  let samples = 0;
  for (let attempt = 0; attempt < 3 && samples === 0; ++attempt) {
    // At this speed the workout lasts a few seconds: on a busy machine it can end before the
    // first pose after the blend is drawn. Then once more, from the finish card.
    if (attempt > 0) await press(page, "AR/Canvas/Footer/Temporizador/Fin/OtraVez");
    samples = await machineSamples(page, name);
  }
  check(samples > 0, `${name}: the coach seen at work`);
}

// The coach at work on its machine, looked at up to four times until the workout's end; how many.
async function machineSamples(page, name) {
  await until(page, () => window.entrena.drawn.some((d) => d.model === "coach" && d.clip !== "idle"), null, `${name}: the coach at work`);
  await posedAgain(page, 0.45); // past the blend from resting
  let samples = 0;
  for (let i = 0; i < 4; ++i) {
    const [coach, machine] = await page.evaluate(() => {
      const c = window.entrena.drawn.find((d) => d.model === "coach");
      return [c, window.entrena.drawn.find((d) => d.with === c.path)];
    });
    if (coach.clip === "idle") break; // the workout's end came
    check(machine, `${name}: the machine drawn with the coach`);
    for (const [limb, at] of Object.entries(machine.contacts)) {
      const d = dist(coach.limbs[limb], at);
      check(d < 0.06, `${name}: the ${limb} ${d.toFixed(3)} m from its handle`);
    }
    ++samples;
    await posedAgain(page, 0.15);
  }
  return samples;
}

test("on a WebXR AR device every AR screen places a life-size coach on the room's floor and runs its workout", async () => {
  const app = await startApp({ speed: 60 });
  try {
    const { context, page } = await open(app, device);
    let first = true;
    for (const row of HOME) {
      await openHome(page, row);
      await inTheSession(page, row[3], first);
      first = false;
    }
    for (const row of MACHINES) {
      await openMachine(page, row);
      await inTheSession(page, row[1], false);
    }
    check((await page.evaluate(() => window.cameraAsked)) === 0, "nothing asked for the camera itself");
    check(page.problems.length === 0, `page errors: ${page.problems.join("; ")}`);
    await context.close();
  } finally {
    await app.stop({ keep: true });
  }
  // The exercises finished in the sessions unlocked the next ones, as in the simulated room.
  runScript(app.data, "start Login\nexpect pref int Lagartija 1\nexpect pref int BrazoLat 1\n");
});

// Refused by the person, or failed for a reason of the browser's own, whose name stays off the
// screen.
for (const [error, said] of [["NotAllowedError", "no dio permiso para usar la cámara"],
  ["AbortError", "No se pudo abrir la realidad aumentada. Sigues en la habitación simulada"]]) {
  test(`a session that cannot start (${error}) says why and leaves the simulated room`, async () => {
    const app = await startApp();
    try {
      const refusing = `Object.defineProperty(navigator, "xr", { value: {
        isSessionSupported: async () => true,
        requestSession: async () => { throw new DOMException("no", "${error}"); },
        addEventListener() {}, removeEventListener() {} } });`;
      const { context, page } = await open(app, refusing);
      await openHome(page, HOME[0]);
      await page.getByRole("button", { name: "Entrar en RA" }).click();
      await page.getByText(said, { exact: false }).waitFor();
      await page.getByText("Sigues en la habitación simulada", { exact: false }).waitFor();
      check(!(await page.locator("body").innerText()).includes(error), `no "${error}" on show`);
      check((await page.evaluate(() => window.entrena.xr.session)) === null, "no session");
      await page.getByRole("button", { name: "Avanzar" }).waitFor();
      if (error === "NotAllowedError") await shot(page, "xr-4-refused");
      await context.close();
    } finally {
      await app.stop();
    }
  });
}

// Where a point of the world is in the camera's view: degrees right of and above its middle.
function inView(camera, point) {
  const [qx, qy, qz, qw] = camera.rotation;
  const v = point.map((c, i) => c - camera.position[i]);
  // The inverse rotation of v.
  const rot = (x, y, z, w, [a, b, c]) => {
    const ix = w * a + y * c - z * b, iy = w * b + z * a - x * c, iz = w * c + x * b - y * a;
    const iw = -x * a - y * b - z * c;
    return [ix * w + iw * -x + iy * -z - iz * -y, iy * w + iw * -y + iz * -x - ix * -z, iz * w + iw * -z + ix * -y - iy * -x];
  };
  const [x, y, z] = rot(-qx, -qy, -qz, qw, v);
  return { up: (Math.atan2(y, z) * 180) / Math.PI, right: (Math.atan2(x, z) * 180) / Math.PI, ahead: z };
}

test("without WebXR the simulated room starts from eye height and shows the whole placed coach", async () => {
  const app = await startApp();
  try {
    const { context, page } = await open(app, null);
    // The idle menu costs the 3D layer nothing: no frame is drawn over the browser's next 30.
    const drawnFrames = () => page.evaluate(() => window.entrena3d.frameTimes().length);
    const browserFrames = (n) =>
      page.evaluate((count) => new Promise((ok) => {
        const tick = () => (--count > 0 ? requestAnimationFrame(tick) : ok());
        requestAnimationFrame(tick);
      }), n);
    await browserFrames(5);
    const idle = await drawnFrames();
    await browserFrames(30);
    check((await drawnFrames()) === idle, "the idle menu draws no 3D frame");
    await openHome(page, HOME[0]);
    check((await page.getByRole("button", { name: "Entrar en RA" }).count()) === 0, "no AR button without WebXR");
    const room = await drawnFrames();
    await browserFrames(10);
    check((await drawnFrames()) > room, "the AR room is drawn while its tracking and marker move");
    const camera = await page.evaluate(() => window.entrena.model.camera);
    check(Math.abs(camera.position[1] - 1.6) < 0.1, `eye height (${camera.position[1]})`);
    const pitch = -inView(camera, [camera.position[0], 0, camera.position[2] + 1]).up;
    for (const name of ["Avanzar", "Retroceder", "Izquierda", "Derecha"]) {
      const box = await page.getByRole("button", { name }).boundingBox();
      check(box.width >= 48 && box.height >= 48, `${name} is at least 48 px (${box.width}×${box.height})`);
    }
    await until(page, () => window.entrena.drawn.some((d) => d.model === "marker"), null, "the marker");
    const box = await page.locator("#layer3d").boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await until(page, () => window.entrena.drawn.some((d) => d.model === "coach"), null, "the placed coach");
    const coach = (await drawnOf(page, "coach"))[0];
    const away = Math.hypot(coach.position[0] - camera.position[0], coach.position[2] - camera.position[2]);
    check(away >= 2 && away <= 3, `the coach 2-3 m away (${away})`);
    check(pitch > 5 && pitch < 40, `looking slightly down (${pitch}°)`);
    // The whole figure in view once the person looks at it: its feet and its head.
    const whole = async () => {
      const seen = await page.evaluate(() => window.entrena.model.camera);
      const half = seen.fieldOfView / 2;
      const feet = inView(seen, coach.position);
      const head = inView(seen, [coach.position[0], coach.top, coach.position[2]]);
      return feet.ahead > 0 && feet.up > -half && head.up < half && Math.abs(feet.right) < half * (390 / 844);
    };
    await eventually(page, whole, "the whole coach in view once placed");
    await shot(page, "xr-5-room-placed");

    // Walk away and turn; "Centrar cámara" frames the coach again.
    const moved = await page.evaluate(() => window.entrena.model.camera.position);
    await page.getByRole("button", { name: "Izquierda" }).hover();
    await page.mouse.down();
    await until(page, (p) => Math.abs(window.entrena.model.camera.position[0] - p[0]) > 1, moved, "walking left");
    await page.mouse.up();
    await press(page, "AR/Canvas/Footer/Centrar");
    await until(page, (p) => Math.abs(window.entrena.model.camera.position[0] - p[0]) < 0.05, camera.position, "back where it started");
    await eventually(page, whole, "Centrar cámara framing the placed coach");
    check((await page.evaluate(() => window.cameraAsked)) === 0, "nothing asked for the camera");
    await context.close();
  } finally {
    await app.stop();
  }
});
