// The exercise screens at the sizes a person needs, on a 390x844 and a 360x640 phone with touch:
// the timer's digits at least 15% of the screen's width tall and its ring 45% across, with room
// between the two, the coach's stage a third of the screen's height while the workout runs (the
// exercise list gives it its room and comes back when the timer stops), every button at least
// 48x48 px (or its hit area, where it is drawn smaller), every text at least 14 px and inside its
// box; while the restart question or the finish card covers the screen the controls under it are
// out of reach. Screenshots at 390x844, 360x640 and 1366x768 (sizes-*.png).

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { launch, loggedIn, openApp, scene, shot, startApp, waitForModel } from "./harness.mjs";

const PHONE = { width: 390, height: 844, hasTouch: true };
// A small phone, exactly 9:16: the canvas drawn at a third, its type raised to 14 px and its
// controls' hit areas to 48 px.
const SMALL = { width: 360, height: 640, hasTouch: true };
const PHONES = [["390x844", PHONE], ["360x640", SMALL]];
const LAPTOP = { width: 1366, height: 768 };

// Each home category: its menu button, its scene and the sub-panel it opens on.
const CATEGORIES = [
  ["Abdominales", "AbsRutina", "PanAbs"],
  ["Brazos", "BrazosRutina", "PanLagartija"],
  ["Glúteos", "GluteosRutina", "panSentadilla"],
  ["Calentamiento", "CalentRutina", "panBrazoFlex"],
  ["Intervalos de alta intensidad (HIIT)", "HItRutina", "panJumpinJacks"],
];

// Every exercise of each home category: its sub-panel and the button that selects it (for the
// abdominals, the first is its level button "Nivel 1").
const EXERCISES = {
  AbsRutina: [["PanAbs", "Abss"], ["PBicicleta", "biciBtn"], ["PPlancha", "planchaBtn"]],
  BrazosRutina: [["PanLagartija", "LagartijaBtn"], ["PanBrazos", "BrazosBtn"], ["PanFondos", "FondosBtn"]],
  GluteosRutina: [["panSentadilla", "SentadillaBtn"], ["panElevaPie", "ElevaPieBtn"], ["panPatada", "PatadaBtn"]],
  CalentRutina: [["panBrazoFlex", "panBrazoFlexBtn"], ["panEstiraP", "panEstiraBtn"], ["panCaminar", "panCaminarBtn"]],
  HItRutina: [
    ["panJumpinJacks", "panJumpinJacksBtn"], ["panJumps", "panJumpsBtn"],
    ["panTrotara", "panTrotaraBtn"], ["panBurpees", "panBurpeesBtn"],
  ],
};

// The machine screens: the button of the open-air menu and the scene it opens.
const MACHINES = [
  ["Caminadora", "CaminadoraRutina"],
  ["Remadora", "RemadoraRutina"],
  ["PressPecho", "PressPechoRutina"],
  ["PressHombro", "PressHombroRutina"],
  ["ContractorPecho", "ContractorPechoRutina"],
];

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// What a person sees: every visible button's box, every visible text's size in px and whether it
// runs out of its box (its box or a line of it outside its holder's), and (given a timer) the
// clock's digits and the ring, and the stage.
async function measure(page, timer, stage) {
  return page.evaluate(
    ({ timer, stage }) => {
      const scale = document.getElementById("stage").getBoundingClientRect().width / 1080;
      const at = (p) => document.querySelector(`[data-path="${p}"]`);
      const shown = (el) => el.checkVisibility() && el.getBoundingClientRect().width > 0;
      const box = (el) => el.getBoundingClientRect();
      const out = { buttons: [], texts: [], overflows: [] };
      for (const el of document.querySelectorAll("#ui button.node")) {
        if (!shown(el) || el.closest("[inert]")) continue;
        // Drawn under 48 px a way, its hit area: a press 23.5 px from its centre lands on it.
        const r = box(el);
        const [cx, cy] = [r.left + r.width / 2, r.top + r.height / 2];
        const lands = (x, y) => document.elementFromPoint(x, y)?.closest("button") === el;
        const w = r.width < 48 && lands(cx - 23.5, cy) && lands(cx + 23.5, cy) ? 48 : r.width;
        const h = r.height < 48 && lands(cx, cy - 23.5) && lands(cx, cy + 23.5) ? 48 : r.height;
        out.buttons.push({ path: el.dataset.path, w, h });
      }
      for (const label of document.querySelectorAll("#ui .node .text")) {
        if (!shown(label) || !label.textContent.trim()) continue;
        const holder = label.closest(".node");
        const px = parseFloat(getComputedStyle(label).fontSize) * scale;
        out.texts.push({ path: holder.dataset.path, px, text: label.textContent });
        // The label's box (as tall as its lines) inside the holder's, and each line of its text
        // as wide as laid out (a word too long for the box runs past the label's own edge).
        const lines = document.createRange();
        lines.selectNodeContents(label);
        const h = box(holder);
        const l = box(label);
        const outside =
          l.top < h.top - 1 || l.bottom > h.bottom + 1 ||
          [l, ...lines.getClientRects()].some((r) => r.left < h.left - 1 || r.right > h.right + 1);
        if (outside || label.scrollWidth > label.clientWidth + 1) {
          out.overflows.push({ path: holder.dataset.path, text: label.textContent });
        }
      }
      if (timer) {
        const label = at(`${timer}/Reloj`).querySelector(".text");
        const style = getComputedStyle(label);
        const g = document.createElement("canvas").getContext("2d");
        g.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
        const m = g.measureText(label.textContent);
        out.digits = (m.actualBoundingBoxAscent + m.actualBoundingBoxDescent) * scale;
        const ring = box(at(`${timer}/Anillo`));
        out.ring = ring.width;
        // How far the digits reach towards the ring's inner edge (its picture's circle: radius
        // 118 of 128): the farther corner of the text's line, as wide as drawn and as tall as
        // the digits, around the label's centre, as a share of the inner radius.
        const line = document.createRange();
        line.selectNodeContents(label);
        const l = line.getBoundingClientRect();
        const [cx, cy] = [ring.left + ring.width / 2, ring.top + ring.height / 2];
        const across = Math.max(Math.abs(l.left - cx), Math.abs(l.right - cx));
        const down = Math.abs(l.top + l.height / 2 - cy) + out.digits / 2;
        out.reach = Math.hypot(across, down) / ((ring.width / 2) * (118 / 128));
      }
      if (stage) {
        const coach = window.entrena.model.models.find((m) => m.path === `${stage}/Coach`);
        out.stage = coach.stage.h * scale;
      }
      out.window = { w: window.innerWidth, h: window.innerHeight };
      return out;
    },
    { timer, stage },
  );
}

function assertReadable(m, where) {
  const small = m.buttons.filter((b) => b.w < 48 || b.h < 48);
  assert.deepEqual(small, [], `${where}: buttons under 48x48 px`);
  const tiny = m.texts.filter((t) => t.px < 13.95).map((t) => `${t.path} "${t.text}" ${t.px.toFixed(1)} px`);
  assert.deepEqual(tiny, [], `${where}: texts under 14 px`);
  assert.deepEqual(m.overflows, [], `${where}: texts out of their boxes`);
  assert.ok(m.buttons.length > 0 && m.texts.length > 0, `${where}: something measured`);
}

function assertTimer(m, where) {
  assert.ok(m.digits >= 0.15 * m.window.w, `${where}: digits ${m.digits.toFixed(1)} px tall`);
  assert.ok(m.ring >= 0.45 * m.window.w, `${where}: ring ${m.ring.toFixed(1)} px across`);
  // Room between the digits and the ring: their corners at most 92% of the way to its inner edge.
  assert.ok(m.reach <= 0.92, `${where}: the digits reach ${(m.reach * 100).toFixed(0)}% of the way to the ring`);
}

const press = (page, path) => page.locator(`[data-path="${path}"]`).click();
const visible = (page, path) => page.locator(`[data-path="${path}"]`).isVisible();

// The controls under a card over the screen: none can be reached.
async function reachableUnder(page, card) {
  return page.evaluate(
    (card) =>
      [...document.querySelectorAll("#ui button.node")]
        .filter((b) => b.checkVisibility() && !b.dataset.path.startsWith(`${card}/`) && !b.closest("[inert]"))
        .map((b) => b.dataset.path),
    card,
  );
}

async function openCategory(page, name, routine) {
  if (!(await page.getByRole("button", { name, exact: true }).isVisible())) {
    await page.getByRole("button", { name: "Rutinas en casa", exact: true }).click();
  }
  await page.getByRole("button", { name, exact: true }).click();
  await scene(page, routine);
  await page.waitForFunction(() => document.fonts.status === "loaded");
}

for (const [size, viewport] of PHONES) {
  test(`every routine screen on a ${size} phone: a timer read from afar, the coach whole, 48 px targets, 14 px text`, async () => {
    const app = await startApp();
    try {
      const page = await openApp(browser, app, viewport);
      await loggedIn(page);
      for (const [name, routine, panel] of CATEGORIES) {
        await openCategory(page, name, routine);
        const timer = `Canvas/${panel}/Temporizador`;
        const stage = `Canvas/${panel}/Controles/Escenario`;
        await waitForModel(page, `m.nodes.some((n) => n.path === "${timer}/Iniciar")`);
        const ready = await measure(page, timer, stage);
        assertReadable(ready, `${routine} ready`);
        assertTimer(ready, `${routine} ready`);
        const list = (await page.evaluate(() => window.entrena.model.nodes.filter((n) => n.button && /^Canvas\/[^/]+$/.test(n.path) && n.path !== "Canvas/Menu").map((n) => n.path)));
        assert.ok(list.length >= 3, `${routine}: the exercise list shows while ready`);
        if (routine === "HItRutina") await shot(page, `sizes-${size}-listo`);

        await press(page, `${timer}/Iniciar`);
        await waitForModel(page, "m.workoutRunning");
        await page.locator(`[data-path="${list[0]}"]`).waitFor({ state: "detached" });
        const running = await measure(page, timer, stage);
        assertReadable(running, `${routine} running`);
        assertTimer(running, `${routine} running`);
        assert.ok(running.stage >= running.window.h / 3, `${routine}: a stage ${running.stage.toFixed(1)} px tall`);
        for (const path of list) assert.equal(await visible(page, path), false, `${routine}: ${path} gave its room`);
        if (routine === "HItRutina") await shot(page, `sizes-${size}-en-curso`);

        // The restart question covers the screen: nothing under it can be reached.
        await press(page, `${timer}/Reiniciar`);
        await page.locator(`[data-path="${timer}/Confirmar/NoReiniciar"]`).waitFor();
        assertReadable(await measure(page), `${routine} restart question`);
        assert.deepEqual(await reachableUnder(page, `${timer}/Confirmar`), [], `${routine}: controls under the question`);
        if (routine === "HItRutina") await shot(page, `sizes-${size}-reiniciar`);
        await press(page, `${timer}/Confirmar/NoReiniciar`);

        // Paused, the list comes back.
        await press(page, `${timer}/Pausa`);
        await waitForModel(page, "!m.workoutRunning");
        await page.locator(`[data-path="${list[0]}"]`).waitFor();
        assertReadable(await measure(page, timer, stage), `${routine} paused`);
        await press(page, "Canvas/Menu");
        await scene(page, "Menu");
      }
      assert.deepEqual(page.problems, []);
    } finally {
      await app.stop();
    }
  });
}

for (const [size, viewport] of PHONES) {
  test(`every exercise of every routine screen and every machine screen on a ${size} phone, ready: each text inside its box`, async () => {
    const app = await startApp();
    try {
      const page = await openApp(browser, app, viewport);
      await loggedIn(page);
      for (const [name, routine] of CATEGORIES) {
        await openCategory(page, name, routine);
        // The screen opens on the first exercise; each other is chosen, then the first again.
        const rows = EXERCISES[routine];
        for (const [panel, select] of [...rows.slice(1), rows[0]]) {
          await press(page, `Canvas/${select}`);
          await page.locator(`[data-path="Canvas/${panel}/Temporizador/Iniciar"]`).waitFor();
          const m = await measure(page);
          assertReadable(m, `${routine} ${panel}`);
          await shot(page, `sizes-${size}-${panel}`);
        }
        await press(page, "Canvas/Menu");
        await scene(page, "Menu");
      }
      // The menu reopens on the home routines: back, then the open-air ones, where it then stays.
      await press(page, "Canvas/Casa/Volver");
      await press(page, "Canvas/Principal/BtnAireLibre");
      for (const [button, screen] of MACHINES) {
        await press(page, `Canvas/AireLibre/${button}`);
        await scene(page, screen);
        await page.waitForFunction(() => document.fonts.status === "loaded");
        assertReadable(await measure(page), screen);
        await shot(page, `sizes-${size}-${screen}`);
        await press(page, "Canvas/Menu");
        await scene(page, "Menu");
      }
      assert.deepEqual(page.problems, []);
    } finally {
      await app.stop();
    }
  });
}

test("the finish card covers the screen on a phone and a laptop, its own buttons alone in reach", async () => {
  for (const [size, viewport] of [...PHONES, ["1366x768", LAPTOP]]) {
    // Five minutes run out in fifteen seconds.
    const app = await startApp({ speed: 20 });
    try {
      const page = await openApp(browser, app, viewport);
      await loggedIn(page);
      await openCategory(page, "Abdominales", "AbsRutina");
      const timer = "Canvas/PanAbs/Temporizador";
      await shot(page, `sizes-${size}-abs-listo`);
      await press(page, `${timer}/Iniciar`);
      await waitForModel(page, "m.workoutRunning");
      await shot(page, `sizes-${size}-abs-en-curso`);
      // Paused, the first run cannot end under the question however long the checks take.
      await press(page, `${timer}/Pausa`);
      await waitForModel(page, "!m.workoutRunning");
      await press(page, `${timer}/Reiniciar`);
      await page.locator(`[data-path="${timer}/Confirmar/SiReiniciar"]`).waitFor();
      assert.deepEqual(await reachableUnder(page, `${timer}/Confirmar`), [], `${size}: controls under the question`);
      await shot(page, `sizes-${size}-abs-reiniciar`);
      await press(page, `${timer}/Confirmar/SiReiniciar`);
      await page.locator(`[data-path="${timer}/Fin/VolverMenu"]`).waitFor({ timeout: 45000 });
      if (size !== "1366x768") assertReadable(await measure(page), `${size} finish card`);
      assert.deepEqual(await reachableUnder(page, `${timer}/Fin`), [], `${size}: controls under the finish card`);
      await shot(page, `sizes-${size}-abs-fin`);
      await press(page, `${timer}/Fin/VolverMenu`);
      await scene(page, "Menu");
      assert.deepEqual(page.problems, []);
    } finally {
      await app.stop();
    }
  }
});

test("a machine screen and its AR screen on a phone: 48 px targets and 14 px text", async () => {
  for (const [size, viewport] of [...PHONES, ["1366x768", LAPTOP]]) {
    const app = await startApp();
    try {
      const page = await openApp(browser, app, viewport);
      await loggedIn(page);
      await page.getByRole("button", { name: "Rutinas al aire libre", exact: true }).click();
      await page.getByRole("button", { name: "Caminadora", exact: true }).click();
      await scene(page, "CaminadoraRutina");
      if (size !== "1366x768") assertReadable(await measure(page), `${size} machine screen`);
      await shot(page, `sizes-${size}-maquina`);
      await page.getByRole("button", { name: "Entrenar en realidad aumentada", exact: true }).click();
      await scene(page, "CaminadoraAR");
      if (size !== "1366x768") assertReadable(await measure(page), `${size} AR screen`);
      await shot(page, `sizes-${size}-ra`);
    } finally {
      await app.stop();
    }
  }
});

test("an AR screen's footer on a phone, once the coach stands on the floor: the same timer, 48 px targets, 14 px text", async () => {
  const gl = await launch({ webgl: true });
  const app = await startApp();
  try {
    const context = await gl.newContext({ viewport: { width: PHONE.width, height: PHONE.height }, hasTouch: true });
    context.setDefaultTimeout(45000);
    const page = await context.newPage();
    page.problems = [];
    page.on("pageerror", (e) => page.problems.push(e.message));
    await page.goto(app.url);
    await loggedIn(page);
    await openCategory(page, "Abdominales", "AbsRutina");
    await press(page, "Canvas/planchaBtn");
    await press(page, "Canvas/planchaAR");
    await scene(page, "AbsAR");
    // The camera looks down at the floor: once it is found, a tap places the coach.
    await page.waitForFunction(() => (window.entrena.drawn ?? []).some((d) => d.model === "marker"), undefined, { polling: 50 });
    const box = await page.locator("#layer3d").boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height * 0.4);
    const timer = "AR/Canvas/Footer/Temporizador";
    await page.locator(`[data-path="${timer}/Iniciar"]`).waitFor();
    const ready = await measure(page, timer);
    assertReadable(ready, "AR footer");
    assertTimer(ready, "AR footer");
    await shot(page, "sizes-390x844-ra-colocado");
    await press(page, `${timer}/Iniciar`);
    await waitForModel(page, "m.workoutRunning");
    const running = await measure(page, timer);
    assertReadable(running, "AR footer running");
    assertTimer(running, "AR footer running");
    await shot(page, "sizes-390x844-ra-en-curso");
    assert.deepEqual(page.problems, []);
  } finally {
    await app.stop();
    await gl.close();
  }
});
