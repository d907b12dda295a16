// The app on phone-sized screens held upright, with touch: the screen fills the window edge to
// edge (the room the reference canvas leaves takes the screen's own colours), on the login, the
// menu and a routine. On a laptop-sized window the phone frame stays. Screenshots of each are kept.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import {
  accessibilityProblems,
  launch,
  loggedIn,
  node,
  openApp,
  pressButton as pressed,
  scene,
  shot,
  startApp,
  waitForModel,
} from "./harness.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// What covers the window: the screen's box and the canvas' box, and the colours of the
// screenshot just outside the canvas and just inside it, above and below (and left and right).
async function measure(page) {
  const m = await page.evaluate(() => {
    const box = (el) => {
      const r = el.getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height };
    };
    return {
      window: { w: window.innerWidth, h: window.innerHeight },
      phone: box(document.getElementById("phone")),
      stage: box(document.getElementById("stage")),
    };
  });
  const png = Array.from(await page.screenshot());
  const { x, y, w, h } = m.stage;
  const pairs = [
    [[4, 1], [4, y + 3]],
    [[4, m.window.h - 2], [4, y + h - 4]],
    [[1, m.window.h / 2], [x + 3, m.window.h / 2]],
    [[m.window.w - 2, m.window.h / 2], [x + w - 4, m.window.h / 2]],
  ];
  m.edges = await page.evaluate(
    async ({ png, pairs }) => {
      const bitmap = await createImageBitmap(new Blob([new Uint8Array(png)], { type: "image/png" }));
      const c = new OffscreenCanvas(bitmap.width, bitmap.height);
      const g = c.getContext("2d");
      g.drawImage(bitmap, 0, 0);
      const at = ([px, py]) => Array.from(g.getImageData(Math.round(px), Math.round(py), 1, 1).data.slice(0, 3));
      return pairs.map(([out, inside]) => [at(out), at(inside)]);
    },
    { png, pairs },
  );
  return m;
}

function assertEdgeToEdge(m, where) {
  const near = (a, b) => Math.abs(a - b) < 1;
  assert.ok(near(m.phone.x, 0) && near(m.phone.y, 0), `${where}: the screen starts at the corner`);
  assert.ok(near(m.phone.w, m.window.w) && near(m.phone.h, m.window.h), `${where}: the screen covers the window`);
  assert.ok(m.stage.w > m.window.w - 1 || m.stage.h > m.window.h - 1, `${where}: the canvas spans the window one way`);
  for (const [out, inside] of m.edges) {
    const apart = Math.max(...out.map((v, i) => Math.abs(v - inside[i])));
    assert.ok(apart <= 8, `${where}: no band (${out} outside the canvas, ${inside} inside it)`);
  }
}

for (const viewport of [{ width: 390, height: 844 }, { width: 360, height: 640 }]) {
  const size = `${viewport.width}x${viewport.height}`;
  test(`the screen fills a ${size} phone edge to edge`, async () => {
    const app = await startApp();
    try {
      const page = await openApp(browser, app, { ...viewport, hasTouch: true });
      await waitForModel(page, `!m.nodes.some((n) => n.path === "Canvas/Splash")`);
      assertEdgeToEdge(await measure(page), "login");
      await shot(page, `pantalla-${size}-login`);
      await loggedIn(page);
      assertEdgeToEdge(await measure(page), "menu");
      await shot(page, `pantalla-${size}-menu`);
      await page.getByRole("button", { name: "Rutinas en casa", exact: true }).click();
      await page.getByRole("button", { name: "Abdominales", exact: true }).click();
      await scene(page, "AbsRutina");
      assertEdgeToEdge(await measure(page), "routine");
      await shot(page, `pantalla-${size}-rutina`);
      assert.deepEqual(page.problems, []);
    } finally {
      await app.stop();
    }
  });
}

// Around the camera's view of an AR screen the room above and below is dark, as a camera's own
// screen is around its picture, not the light colour of the menus.
test("the room around an AR screen's camera view is dark on a 390x844 phone", async () => {
  const app = await startApp();
  try {
    const page = await openApp(browser, app, { width: 390, height: 844, hasTouch: true });
    await loggedIn(page);
    await page.getByRole("button", { name: "Rutinas en casa", exact: true }).click();
    await page.getByRole("button", { name: "Abdominales", exact: true }).click();
    await scene(page, "AbsRutina");
    const light = await measure(page);
    await node(page, "Canvas/biciAr").click();
    await scene(page, "AbsAR");
    await waitForModel(page, "m.ar !== null");
    // The model that has the camera view, drawn.
    await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
    const ar = await measure(page);
    await shot(page, "pantalla-390x844-ra");
    for (const [out] of ar.edges.slice(0, 2)) {
      assert.ok(Math.max(...out) < 60, `the room around the camera view is dark (${out})`);
    }
    for (const [out] of light.edges.slice(0, 2)) {
      assert.ok(Math.min(...out) > 200, `the routine's room is its own light colour (${out})`);
    }
    assert.deepEqual(page.problems, []);
  } finally {
    await app.stop();
  }
});

// A card over the whole screen (the restart question, the finish card) dims the room above and
// below the canvas as it dims the canvas.
test("the restart question and the finish card dim a 390x844 phone edge to edge", async () => {
  // Five minutes run out in fifteen seconds.
  const app = await startApp({ speed: 20 });
  try {
    const page = await openApp(browser, app, { width: 390, height: 844, hasTouch: true });
    await loggedIn(page);
    await page.getByRole("button", { name: "Rutinas en casa", exact: true }).click();
    await page.getByRole("button", { name: "Abdominales", exact: true }).click();
    await scene(page, "AbsRutina");
    const timer = "Canvas/PanAbs/Temporizador";
    await node(page, `${timer}/Iniciar`).click();
    await waitForModel(page, "m.workoutRunning");
    // Paused, the first run cannot end under the question however long the measures take.
    await node(page, `${timer}/Pausa`).click();
    await waitForModel(page, "!m.workoutRunning");
    await node(page, `${timer}/Reiniciar`).click();
    await node(page, `${timer}/Confirmar/SiReiniciar`).waitFor();
    const question = await measure(page);
    assertEdgeToEdge(question, "restart question");
    await shot(page, "pantalla-390x844-reiniciar");
    await node(page, `${timer}/Confirmar/SiReiniciar`).click();
    await node(page, `${timer}/Fin/VolverMenu`).waitFor();
    const card = await measure(page);
    assertEdgeToEdge(card, "finish card");
    await shot(page, "pantalla-390x844-fin");
    // Dimmed: darker than the screen's own background, above and below alike.
    for (const [out] of [...question.edges.slice(0, 2), ...card.edges.slice(0, 2)]) {
      assert.ok(Math.max(...out) < 160, `the room outside the canvas is dimmed (${out})`);
    }
    assert.deepEqual(page.problems, []);
  } finally {
    await app.stop();
  }
});

test("a laptop-sized window keeps the phone frame, whole and centred", async () => {
  const app = await startApp();
  try {
    const page = await openApp(browser, app, { width: 1366, height: 768, hasTouch: true });
    const m = await measure(page);
    assert.ok(m.phone.w < m.window.w && m.phone.h < m.window.h, "a frame inside the window");
    assert.ok(Math.abs(m.phone.x + m.phone.w / 2 - m.window.w / 2) < 2, "centred");
    assert.ok(Math.abs(m.stage.w - m.phone.w) < 1 && Math.abs(m.stage.h - m.phone.h) < 1, "the canvas is the frame");
    await shot(page, "pantalla-portatil");
  } finally {
    await app.stop();
  }
});

// What a finger and an eye need on a phone held upright: every visible control at least 48 CSS
// pixels each way (or its hit area, where it is drawn smaller), every visible
// text at least 14 CSS pixels, and no text running out of its box. Run in the page and in the
// web frame's page (laid out in the window's own pixels).
function sizeProblems() {
  const problems = [];
  const stage = document.getElementById("stage");
  const stageScale = Number(stage?.dataset.scale) || 1;
  const frames = [...document.querySelectorAll("iframe.web-frame")].filter((f) => !f.hidden);
  const coveredBy = (r, doc) =>
    doc === document &&
    frames.some((f) => {
      const b = f.getBoundingClientRect();
      const [cx, cy] = [r.x + r.width / 2, r.y + r.height / 2];
      return cx > b.left && cx < b.right && cy > b.top && cy < b.bottom;
    });
  const name = (el) => el.dataset?.path ?? el.id ?? el.textContent.trim().slice(0, 30);
  function shown(el, doc, view) {
    const r = el.getBoundingClientRect();
    if (r.width < 1 || r.height < 1) return null;
    if (r.bottom <= 0 || r.right <= 0 || r.top >= view.innerHeight || r.left >= view.innerWidth) return null;
    if (el.closest("[hidden], [aria-hidden='true'] .picture") || el.classList.contains("visually-hidden")) return null;
    const s = view.getComputedStyle(el);
    if (s.visibility === "hidden" || Number(s.opacity) === 0) return null;
    if (coveredBy(r, doc)) return null;
    return r;
  }
  function visit(doc, view, where) {
    const scaleOf = (el) => (stage?.contains(el) ? stageScale : 1);
    const controls = [];
    for (const el of doc.querySelectorAll("button, input:not([type=hidden]), textarea, select, a[href], label[for], [role=button]")) {
      if (el.type === "file") continue; // drawn by its label
      if (el.tagName === "LABEL" && el.control && shown(el.control, doc, view)) continue; // its field is the target
      const r = shown(el, doc, view);
      if (!r) continue;
      // Nor lying over another control: a press must reach the one it is meant for.
      for (const [other, o] of controls) {
        const across = Math.min(r.right, o.right) - Math.max(r.left, o.left);
        const down = Math.min(r.bottom, o.bottom) - Math.max(r.top, o.top);
        if (across > 1 && down > 1 && !el.contains(other) && !other.contains(el)) {
          problems.push(`${where}controls ${name(other)} and ${name(el)} overlap`);
        }
      }
      controls.push([el, r]);
      // Drawn smaller, its hit area: a press 23.5 px from its centre each way still lands on it.
      const [cx, cy] = [r.left + r.width / 2, r.top + r.height / 2];
      const lands = (x, y) => {
        const at = doc.elementFromPoint(x, y);
        return at !== null && (at === el || el.contains(at));
      };
      const wide = r.width >= 47.5 || (lands(cx - 23.5, cy) && lands(cx + 23.5, cy));
      const tall = r.height >= 47.5 || (lands(cx, cy - 23.5) && lands(cx, cy + 23.5));
      if (!wide || !tall) {
        problems.push(`${where}control ${name(el)} is ${r.width.toFixed(1)}x${r.height.toFixed(1)} px`);
      }
    }
    // A video's own controls and captions are the browser's: sized for a finger only when the
    // video is drawn at the window's own scale.
    for (const el of doc.querySelectorAll("video[controls]")) {
      const r = shown(el, doc, view);
      if (r && Math.abs(r.width / el.offsetWidth - 1) > 0.02) {
        problems.push(`${where}video ${name(el)} is drawn at ${(r.width / el.offsetWidth).toFixed(2)} of its size, its controls with it`);
      }
    }
    const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
    const texts = new Set();
    for (let t = walker.nextNode(); t; t = walker.nextNode()) {
      if (t.textContent.trim() && t.parentElement) texts.add(t.parentElement);
    }
    for (const el of texts) {
      if (el.closest("script, style, noscript, title")) continue;
      const r = shown(el, doc, view);
      if (!r) continue;
      const size = parseFloat(view.getComputedStyle(el).fontSize) * scaleOf(el);
      if (size < 13.95) problems.push(`${where}text "${el.textContent.trim().slice(0, 40)}" is ${size.toFixed(1)} px`);
      // A text's box: its own, and the node it is drawn in (which clips it).
      const box = el.closest(".node") ?? el;
      const b = box.getBoundingClientRect();
      const overflows =
        r.left < b.left - 1 || r.right > b.right + 1 || r.top < b.top - 1 || r.bottom > b.bottom + 1 ||
        el.scrollWidth > el.clientWidth + 1;
      if (overflows) problems.push(`${where}text "${el.textContent.trim().slice(0, 40)}" runs out of its box`);
    }
  }
  visit(document, window, "");
  return problems;
}

// The screens a person reaches from the menu, each opened by its own presses from the last.

const screens = [
  ["login", async () => {}],
  ["menu", async (page) => loggedIn(page)],
  ["casa", async (page) => {
    await pressed(page, "Rutinas en casa");
    await node(page, "Canvas/Casa/Titulo").waitFor();
  }],
  ["aire-libre", async (page) => {
    await pressed(page, "Volver");
    await pressed(page, "Rutinas al aire libre");
    await node(page, "Canvas/AireLibre/Titulo").waitFor();
  }],
  ["consejos", async (page) => {
    await pressed(page, "Volver");
    await pressed(page, "Consejos");
    await page.locator("video").waitFor({ state: "attached" });
  }],
  ["calculadora", async (page) => {
    await pressed(page, "Volver");
    await scene(page, "Menu");
    await pressed(page, "Calculadora de IMC");
    await node(page, "Canvas/Calculadora/Titulo").waitFor();
  }],
  ["configuracion", async (page) => {
    await pressed(page, "Volver");
    await scene(page, "Menu");
    await pressed(page, "Configuración");
    await node(page, "Canvas/Configuracion/Titulo").waitFor();
  }],
  ["acerca", async (page) => {
    await pressed(page, "Volver");
    await scene(page, "Menu");
    await pressed(page, "Acerca de la App");
    await page.frameLocator("iframe.web-frame").getByRole("heading", { name: "Acerca de Entrena" }).waitFor();
    await waitForModel(page, `m.nodes.some((n) => n.path === "Canvas/PaginaWeb/Estado" && n.text.value.startsWith("ua="))`);
  }],
  ["contacto", async (page) => {
    await pressed(page, "Volver");
    await scene(page, "Menu");
    await pressed(page, "Contacto");
    await page.frameLocator("iframe.web-frame").getByRole("heading", { name: "Contacto" }).waitFor();
    await waitForModel(page, `m.nodes.some((n) => n.path === "Canvas/PaginaWeb/Estado" && n.text.value.startsWith("ua="))`);
  }],
  ["progreso", async (page) => {
    await pressed(page, "Volver");
    await scene(page, "Menu");
    await pressed(page, "Mi progreso");
    await scene(page, "Progreso");
    await page.locator("#progress-file:not([hidden])").waitFor();
  }],
  ["mapa", async (page) => {
    await pressed(page, "Menú");
    await scene(page, "Menu");
    await pressed(page, "Mapa del parque");
    await scene(page, "ZoomableMap");
  }],
  ["puntos", async (page) => {
    await pressed(page, "Puntos de interés");
    await scene(page, "POIPlacement");
  }],
  ["tutorial", async (page) => {
    await pressed(page, "Menú");
    await scene(page, "Menu");
    await pressed(page, "Rutinas en casa");
    await pressed(page, "Abdominales");
    await scene(page, "AbsRutina");
    await pressed(page, "Ver tutorial");
    await scene(page, "Tutorial");
  }],
  ["duracion", async (page) => {
    await pressed(page, "Volver a la rutina");
    await scene(page, "AbsRutina");
    await pressed(page, "Elegir tiempo");
    await scene(page, "SelectTiempo");
  }],
  ["cronometro", async (page) => {
    await pressed(page, "10 minutos");
    await scene(page, "Cronometro");
    await waitForModel(page, `m.nodes.some((n) => n.path === "Canvas/Temporizador/Reloj" && n.text.value === "10:00")`);
  }],
];

test("on a 390x844 and a 360x640 phone every control is at least 48 px and every text at least 14 px, inside its box", async () => {
  const app = await startApp();
  try {
    const phone = await openApp(browser, app, { width: 390, height: 844, hasTouch: true });
    // The same app followed by a laptop and a small phone, whose screenshots are kept to be seen.
    const laptop = await openApp(browser, app, { width: 1366, height: 768 });
    const small = await openApp(browser, app, { width: 360, height: 640, hasTouch: true });
    await waitForModel(phone, `!m.nodes.some((n) => n.path === "Canvas/Splash")`);
    const problems = [];
    for (const [name, open] of screens) {
      await open(phone);
      await shot(phone, `tamano-390x844-${name}`);
      problems.push(...(await phone.evaluate(sizeProblems)).map((p) => `${name}: ${p}`));
      problems.push(...(await accessibilityProblems(phone)).map((p) => `${name}: ${p}`));
      for (const frame of phone.frames().filter((f) => f !== phone.mainFrame())) {
        if (!(await phone.locator("iframe.web-frame").isVisible())) continue;
        problems.push(...(await frame.evaluate(sizeProblems)).map((p) => `${name} (frame): ${p}`));
        problems.push(...(await accessibilityProblems(frame)).map((p) => `${name} (frame): ${p}`));
      }
      for (const [other, size] of [[laptop, "1366x768"], [small, "360x640"]]) {
        const paths = await phone.evaluate(() => window.entrena.model.nodes.map((n) => n.path).join());
        await waitForModel(other, `m.nodes.map((n) => n.path).join() === ${JSON.stringify(paths)}`);
        await shot(other, `tamano-${size}-${name}`);
      }
      // The small phone draws the canvas at a third: its type is raised to 14 px where its box
      // has room, its controls' hit areas reach 48 px. Its own web frame is the phone's page.
      problems.push(...(await small.evaluate(sizeProblems)).map((p) => `360x640 ${name}: ${p}`));
    }
    assert.deepEqual(problems, []);
    assert.deepEqual(phone.problems, []);
  } finally {
    await app.stop();
  }
});
