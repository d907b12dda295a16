// The page draws again only what changed: a patch touches the elements of the nodes it changed
// and nothing else in the document, whether the nodes come as a patch's list or as a whole model
// to compare; and the page comes with the screen in it, so the first screen needs no stream, nor
// the 3D layer's script when it shows no 3D.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { join } from "node:path";
import { launch, loggedIn, openApp, root, startApp, waitForModel } from "./harness.mjs";

const { build } = createRequire(join(root, "hosts/web/page/node_modules/x.js"))("esbuild");

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// The page's renderer as a script for a blank page (window.pageRender.UiRenderer).
async function rendererScript() {
  const out = await build({
    entryPoints: [join(root, "hosts/web/page/src/render.ts")],
    bundle: true,
    format: "iife",
    globalName: "pageRender",
    target: "es2022",
    write: false,
    logLevel: "warning",
  });
  return out.outputFiles[0].text;
}

// A login-like screen: a heading, a labelled field, a button drawn with a label node of its own,
// a picture with a fill, a clock.
const screen = () => ({
  scene: "Prueba",
  nodes: [
    { id: 1, path: "Canvas/Fondo", rect: { x: 0, y: 0, w: 1080, h: 1920 }, color: "#ffffff" },
    { id: 2, path: "Canvas/Titulo", rect: { x: 40, y: 100, w: 1000, h: 120 },
      text: { value: "Hola", fontSize: 72, bold: true, alignment: "center", color: "" } },
    { id: 3, path: "Canvas/Pregunta", rect: { x: 40, y: 300, w: 1000, h: 80 },
      text: { value: "¿Cómo te llamas?", fontSize: 40, bold: false, alignment: "left", color: "" } },
    { id: 4, path: "Canvas/Nombre", rect: { x: 40, y: 400, w: 1000, h: 120 },
      input: { text: "", placeholder: "Tu nombre" } },
    { id: 5, path: "Canvas/Entrar", rect: { x: 240, y: 700, w: 600, h: 140 }, color: "#2255ff",
      button: { label: "Entrar", locked: false, labelNode: 6 } },
    { id: 6, path: "Canvas/Entrar/Texto", rect: { x: 240, y: 700, w: 600, h: 140 },
      text: { value: "Entrar", fontSize: 48, bold: true, alignment: "center", color: "#ffffff" } },
    { id: 7, path: "Canvas/Anillo", rect: { x: 340, y: 1000, w: 400, h: 400 },
      image: { sprite: "ring.svg", fill: 0.5, fillMethod: "radial", color: "#ff8800" } },
    { id: 8, path: "Canvas/Reloj", role: "timer", rect: { x: 340, y: 1450, w: 400, h: 100 },
      text: { value: "05:00", fontSize: 64, bold: false, alignment: "center", color: "" } },
  ],
});

// Runs `change` on the page's copy of the screen, draws it (as a patch's node list or as a
// whole model) and answers the ids of the nodes whose elements were changed, and whether
// anything outside them was.
async function mutationsOf(page, change, asPatch) {
  return page.evaluate(
    async ([changeSource, patch]) => {
      const { renderer, model } = window.under;
      const records = [];
      const watch = new MutationObserver((list) => records.push(...list));
      watch.observe(document.documentElement, {
        subtree: true, childList: true, attributes: true, characterData: true,
      });
      const touched = new Function("model", changeSource)(model);
      renderer.render(model, patch ? new Set(touched) : null);
      records.push(...watch.takeRecords());
      watch.disconnect();
      const ids = new Set();
      let outside = 0;
      for (const r of records) {
        const el = r.target.nodeType === 1 ? r.target : r.target.parentElement;
        const owner = el?.closest(".node");
        if (owner) ids.add(Number(owner.id.slice(1)));
        else outside++;
      }
      return { ids: [...ids].sort((a, b) => a - b), outside };
    },
    [change, asPatch],
  );
}

test("a change to one node redraws that node's element alone, as a patch or as a whole model", async () => {
  const page = await (await browser.newContext()).newPage();
  await page.goto("about:blank");
  await page.addScriptTag({ content: await rendererScript() });
  await page.evaluate((first) => {
    const ui = document.createElement("div");
    document.body.append(ui);
    const renderer = new window.pageRender.UiRenderer(ui, { press() {}, type() {} });
    renderer.render(first);
    window.under = { renderer, model: first };
  }, screen());
  // Each change returns the places of the nodes it changed, as a patch would say.
  const cases = [
    ["the clock's text", "model.nodes[7].text.value = '04:59'; return [7];", [8]],
    ["the ring's fill", "model.nodes[6].image.fill = 0.25; return [6];", [7]],
    ["the button locked", "model.nodes[4].button.locked = true; return [4];", [5]],
    ["the field's text", "model.nodes[3].input.text = 'Ana'; return [3];", [4]],
    ["nothing on screen", "model.frame = 7; return [];", []],
  ];
  for (const asPatch of [true, false]) {
    for (const [name, change, ids] of cases) {
      const got = await mutationsOf(page, change, asPatch);
      const how = asPatch ? "as a patch" : "as a whole model";
      assert.deepEqual(got.ids, ids, `${name} (${how}): the elements changed`);
      assert.equal(got.outside, 0, `${name} (${how}): changes outside the nodes' elements`);
    }
    // The same node back as it was, for the second round.
    await page.evaluate(() => {
      const m = window.under.model;
      m.nodes[7].text.value = "05:00";
      m.nodes[6].image.fill = 0.5;
      m.nodes[4].button.locked = false;
      m.nodes[3].input.text = "";
      window.under.renderer.render(m);
    });
  }
  // What the patch changed is what shows.
  const clock = await page.locator('[data-path="Canvas/Reloj"]').textContent();
  assert.equal(clock, "05:00");
});

test("while the workout clock runs, each model changes only the elements of the nodes it changed", async () => {
  const app = await startApp();
  try {
    const page = await openApp(browser, app);
    await loggedIn(page);
    await page.getByRole("button", { name: "Rutinas en casa", exact: true }).click();
    await page.getByRole("button", { name: "Abdominales", exact: true }).click();
    await waitForModel(page, `m.scene === "AbsRutina"`);
    await page.locator('[data-path="Canvas/PanAbs/Temporizador/Iniciar"]').click();
    await waitForModel(page, "m.workoutRunning");
    // The nodes each model changed or moved (against the model before it), beside the elements
    // that changed in the document, over the next twenty models.
    const got = await page.evaluate(async () => {
      const hooks = window.entrena;
      const nodes = (m) => new Map(m.nodes.map((n, i) => [n.id, `${i}|${JSON.stringify(n)}`]));
      let last = nodes(hooks.model);
      let version = hooks.version;
      const changed = new Set();
      const mutated = new Set();
      let outside = [];
      const watch = new MutationObserver((list) => {
        for (const r of list) {
          const el = r.target.nodeType === 1 ? r.target : r.target.parentElement;
          const owner = el?.closest("#ui .node");
          if (owner) mutated.add(Number(owner.id.slice(1)));
          else outside.push(`${r.type} ${el?.id || el?.tagName} ${r.attributeName ?? ""}`);
        }
      });
      watch.observe(document.documentElement, {
        subtree: true, childList: true, attributes: true, characterData: true,
      });
      let models = 0;
      while (models < 20) {
        await new Promise((ok) => requestAnimationFrame(ok));
        if (hooks.version === version) continue;
        version = hooks.version;
        ++models;
        const now = nodes(hooks.model);
        for (const [id, text] of now) if (last.get(id) !== text) changed.add(id);
        for (const id of last.keys()) if (!now.has(id)) changed.add(id);
        last = now;
      }
      watch.disconnect();
      return { changed: [...changed], mutated: [...mutated], outside, running: hooks.model.workoutRunning };
    });
    assert.ok(got.running, "the clock still runs");
    assert.ok(got.changed.length > 0, "the models changed something on screen");
    // The media and the 3D layer keep their own elements outside the screen's nodes.
    const allowed = (line) => /^(attributes|childList) (layer3d|CANVAS|VIDEO|AUDIO)\b/.test(line);
    assert.deepEqual(got.outside.filter((l) => !allowed(l)), [], "changes outside the screen's nodes");
    assert.deepEqual(got.mutated.filter((id) => !got.changed.includes(id)), [],
                     "elements changed whose nodes did not");
  } finally {
    await app.stop();
  }
});

test("the page comes with the screen in it, drawn before the stream has said anything", async () => {
  const app = await startApp();
  try {
    const context = await browser.newContext();
    // The stream is held back: whatever the page shows came with the page.
    await context.route("**/events*", () => {});
    const page = await context.newPage();
    await page.goto(app.url);
    await page.locator("#ui [data-path]").first().waitFor();
    const seen = await page.evaluate(() => ({
      scene: window.entrena.model.scene,
      version: window.entrena.version,
      connected: window.entrena.connected,
    }));
    assert.equal(seen.scene, "Login");
    assert.ok(seen.version > 0);
    assert.equal(seen.connected, false, "the stream was held back");
  } finally {
    await app.stop();
  }
});

test("the 3D layer's file is asked for only once the first screen is drawn, on a screen without 3D", async () => {
  const app = await startApp();
  try {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(app.url);
    // Made once the page is idle after its first paint.
    await page.waitForFunction(() => window.entrena3d !== undefined, undefined, { timeout: 45000 });
    const seen = await page.evaluate(() => ({
      scene: window.entrena.model.scene,
      drawn: performance.getEntriesByName("entrena-first-screen")[0]?.startTime,
      scripts: performance.getEntriesByType("resource")
        .filter((e) => e.name.endsWith(".js"))
        .map((e) => ({ name: new URL(e.name).pathname, start: e.startTime })),
    }));
    assert.equal(seen.scene, "Login");
    assert.ok(seen.drawn !== undefined, "the page marks its first screen");
    const layer = seen.scripts.filter((s) => /layer3d/.test(s.name));
    assert.equal(layer.length, 1, `one file of the 3D layer among ${JSON.stringify(seen.scripts)}`);
    assert.ok(layer[0].start > seen.drawn, `asked for at ${layer[0].start} ms, the screen drawn at ${seen.drawn} ms`);
    await context.close();
  } finally {
    await app.stop();
  }
});
