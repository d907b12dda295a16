// The guidance and progress of a workout in Debian's chromium: the spoken cues of a five-minute
// workout heard in order (also while the routine is muted), the tips video playing, and the
// progress screen's chart and its export and import.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { accessibilityProblems, launch, loggedIn, modelNode, node, openApp, root, scene, shot, startApp, waitForModel } from "./harness.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const reloj = "Canvas/PanAbs/Temporizador/Reloj";
// Until the clock reads `text` or less ("MM:SS" compares as text), however briefly it showed it.
const clockReads = (page, text) =>
  waitForModel(page, `m.nodes.some((n) => n.path === "${reloj}" && n.text.value <= "${text}")`,
               { timeout: 120000 });

test("the cues of a five-minute workout are heard in order, also while muted", async () => {
  // Five times faster: a second of the workout is a fifth of a second here, long enough for
  // the page to see every cue start and for a click to land within a second or two.
  const app = await startApp({ speed: 5 });
  try {
    const page = await openApp(browser, app);
    await loggedIn(page);
    await page.getByRole("button", { name: "Rutinas en casa", exact: true }).click();
    await page.getByRole("button", { name: "Abdominales", exact: true }).click();
    await scene(page, "AbsRutina");
    await node(page, "Audio/Sonido").click();
    await waitForModel(page, "m.paused === false");
    // The page notes, at each of its frames, when the global pause turns on and off.
    await page.evaluate(() => {
      const w = window;
      w.pauses = [];
      let was = w.entrena.model.paused;
      const look = () => {
        const m = w.entrena.model;
        if (m.paused !== was) w.pauses.push({ paused: m.paused, at: m.time });
        was = m.paused;
        requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    await node(page, "Canvas/PanAbs/Temporizador/Iniciar").click();

    // Muted before the half-time cue, so that the sound comes back (after the first cue heard
    // through the mute, however late the press lands) well before the finish card covers the
    // sound button.
    await clockReads(page, "02:35");
    await node(page, "Audio/Sonido").click();
    await waitForModel(page, "m.paused === true");
    // Muted until a cue has been heard through the mute, however late the press landed.
    await page.waitForFunction(() => {
      const on = window.pauses.find((p) => p.paused);
      return on && window.entrena.played.some((p) => p.clip.startsWith("aviso_") && p.at > on.at);
    }, undefined, { timeout: 120000 });
    await node(page, "Audio/Sonido").click();
    await waitForModel(page, "m.paused === false");
    await page.waitForFunction(
      () => window.entrena.played.some((p) => p.clip === "aviso_Bicicleta.wav"),
      undefined, { timeout: 120000 });
    await shot(page, "progress-01-cues-done");

    const cues = await page.evaluate(() =>
      window.entrena.played.filter((p) => p.clip.startsWith("aviso_")));
    const names = cues.map((c) => c.clip);
    // In order: half time, one minute, what was left of the count, the unlock after the bell.
    assert.equal(names[0], "aviso_mitad.wav", names.join(" "));
    assert.equal(names[1], "aviso_minuto.wav", names.join(" "));
    assert.equal(names.at(-1), "aviso_Bicicleta.wav", names.join(" "));
    // The count goes down to one, the muted stretch included: the cues are heard through the
    // routine's mute.
    const count = names.slice(2, -1).map((n) => Number(n.match(/^aviso_(\d+)\.wav$/)?.[1]));
    for (let i = 1; i < count.length; ++i) assert.ok(count[i] < count[i - 1], names.join(" "));
    assert.equal(count.at(-1), 1, names.join(" "));
    const pauses = await page.evaluate(() => window.pauses);
    const on = pauses.find((p) => p.paused);
    const off = pauses.find((p) => !p.paused && p.at > on.at);
    assert.ok(on && off, JSON.stringify(pauses));
    assert.ok(cues.some((c) => c.at > on.at && c.at < off.at), `a cue while muted: ${names.join(" ")}`);
    for (let i = 1; i < cues.length; ++i) assert.ok(cues[i].at >= cues[i - 1].at);

    // The workout is on the progress screen, today's bar drawn full.
    await node(page, "Canvas/PanAbs/Temporizador/Fin/VolverMenu").click();
    await scene(page, "Menu");
    await page.getByRole("button", { name: "Volver", exact: true }).click();  // from the home routines
    await page.getByRole("button", { name: "Mi progreso", exact: true }).click();
    await scene(page, "Progreso");
    assert.equal((await modelNode(page, "Canvas/Total")).text.value,
                 "En total: 1 entrenamiento · 5 min");
    assert.equal((await modelNode(page, "Canvas/Grafica/Dia14/Minutos")).text.value, "5");
    assert.equal((await modelNode(page, "Canvas/Grafica/Dia14/Barra")).image.fill, 1);
    await shot(page, "progress-02-mi-progreso");
  } finally {
    await app.stop();
  }
});

test("the tips video plays with its controls", async () => {
  const app = await startApp();
  try {
    const page = await openApp(browser, app);
    await loggedIn(page);
    await page.getByRole("button", { name: "Consejos", exact: true }).click();
    const video = page.locator("video");
    await video.waitFor({ state: "attached" });
    assert.equal(await video.evaluate((v) => v.controls), true);
    // Started by the app; a headless browser may hold it until it is asked in person.
    await video.evaluate((v) => v.play().catch(() => undefined));
    await page.waitForFunction(
      () => {
        const v = document.querySelector("video");
        return v && v.readyState >= 2 && v.currentTime > 0.5;
      },
      undefined, { timeout: 20000 });
    const length = await video.evaluate((v) => v.duration);
    assert.ok(length > 20 && length < 60, `duration ${length}`);
    await shot(page, "progress-03-tips-video");

    // Its Spanish captions are on from the start, and say what the video says, in order.
    const track = video.locator("track");
    assert.deepEqual(await track.evaluate((t) => [t.kind, t.srclang, t.default, t.track.mode]),
      ["captions", "es", true, "showing"]);
    await page.waitForFunction(() => {
      const t = document.querySelector("video track");
      return t && t.readyState === 2 && t.track.cues.length > 0;
    });
    const cues = await video.evaluate((v) => [...v.querySelector("track").track.cues]
      .map((c) => ({ start: c.startTime, end: c.endTime, text: c.text })));
    const spoken = JSON.parse(readFileSync(join(root, "content/assets/herramientas.json"), "utf8"))
      .files["consejos.webm"];
    assert.equal(cues.map((c) => c.text.replace(/\s+/g, " ")).join(" "), spoken.text);
    cues.forEach((c, i) => {
      assert.ok(c.start < c.end && c.end <= length, `cue ${i}: ${c.start}-${c.end} of ${length}`);
      if (i > 0) assert.ok(cues[i - 1].end <= c.start, `cue ${i} starts before the one before ends`);
    });
    // Seen on the video where the second tip is said.
    await video.evaluate((v, at) => {
      v.pause();
      v.currentTime = at;
    }, (cues[1].start + cues[1].end) / 2);
    await page.waitForFunction(() => {
      const active = document.querySelector("video track").track.activeCues;
      return active && active.length === 1 && active[0].text.startsWith("Bebe agua");
    });
    await shot(page, "progress-03b-tips-video-captions");
  } finally {
    await app.stop();
  }
});

test("the progress is exported as a download, a damaged file is refused whole, a good one applied and undone", async () => {
  const app = await startApp();
  try {
    const page = await openApp(browser, app);
    await loggedIn(page);
    await page.getByRole("button", { name: "Mi progreso", exact: true }).click();
    await scene(page, "Progreso");
    const exportProgress = async () => {
      const [download] = await Promise.all([
        page.waitForEvent("download"),
        page.getByRole("link", { name: "Exportar progreso" }).click(),
      ]);
      assert.equal(download.suggestedFilename(), "entrena-progreso.json");
      return readFileSync(await download.path(), "utf8");
    };
    const exported = await exportProgress();
    const file = JSON.parse(exported);
    assert.equal(file.nombre, "Ana");
    assert.deepEqual(file.historial, []);

    const upload = page.getByLabel("Importar progreso");
    const result = page.locator("#progress-file-result");
    // Cut short: refused with the reason, and the store holds what it held.
    await upload.setInputFiles({
      name: "roto.json", mimeType: "application/json", buffer: Buffer.from(exported.slice(0, 40)),
    });
    await page.waitForFunction(() =>
      document.getElementById("progress-file-result").textContent.startsWith("No se importó"));
    assert.equal(await result.textContent(),
      "No se importó nada de roto.json: no es un archivo JSON completo.");
    assert.match(await result.getAttribute("data-error"), /it is not JSON.*nothing was imported/);
    assert.equal(await result.getAttribute("title"), null, "no English on show");
    await shot(page, "progress-04-import-refused");
    assert.equal(await exportProgress(), exported);
    // A part of the file at fault is named.
    const badDate = { ...file, historial: [{ fecha: "ayer", ejercicio: "abdominales", minutos: 5 }] };
    await upload.setInputFiles({
      name: "fecha.json", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(badDate)),
    });
    await page.waitForFunction(() =>
      document.getElementById("progress-file-result").textContent.includes("fecha.json"));
    assert.equal(await result.textContent(),
      "No se importó nada de fecha.json: el apartado «historial[0].fecha» no es válido.");
    assert.equal(await exportProgress(), exported);
    // Nested far deeper than a progress file: refused with the reason, and the app lives on.
    await upload.setInputFiles({
      name: "hondo.json", mimeType: "application/json",
      buffer: Buffer.from(`{"formato":"entrena-progreso","version":1,"nombre":${"[".repeat(100000)}}`),
    });
    await page.waitForFunction(() =>
      document.getElementById("progress-file-result").textContent.includes("hondo.json"));
    assert.equal(await result.textContent(), "No se importó nada de hondo.json: el archivo " +
      "anida listas y objetos más de lo que una copia de progreso puede.");
    assert.equal(await exportProgress(), exported);

    file.nombre = "Luz";
    file.historial = [{ fecha: "2026-01-05 10:00:00", ejercicio: "abdominales", minutos: 5 }];
    await upload.setInputFiles({
      name: "bueno.json", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(file)),
    });
    await page.waitForFunction(() =>
      document.getElementById("progress-file-result").textContent === "Progreso importado de bueno.json.");
    await waitForModel(page, `m.nodes.some((n) => n.path === "Canvas/Total" &&
      n.text.value === "En total: 1 entrenamiento · 5 min")`);
    await shot(page, "progress-05-imported");
    // The import undone: what it replaced is back, on the screen and in the export.
    await page.getByRole("button", { name: "Deshacer importación" }).click();
    await page.waitForFunction(() =>
      document.getElementById("progress-file-result").textContent.startsWith("Se volvió"));
    await waitForModel(page, `m.nodes.some((n) => n.path === "Canvas/Total" &&
      n.text.value.startsWith("En total: 0"))`);
    assert.equal(await exportProgress(), exported);
    // And undone again: the import is back.
    await page.getByRole("button", { name: "Deshacer importación" }).click();
    await waitForModel(page, `m.nodes.some((n) => n.path === "Canvas/Total" &&
      n.text.value === "En total: 1 entrenamiento · 5 min")`);
    await node(page, "Canvas/Menu").click();
    await scene(page, "Menu");
    await waitForModel(page, `m.nodes.some((n) => n.text && n.text.value === "¡Hola, Luz!")`);
  } finally {
    await app.stop();
  }
});

// An import that would replace stored sessions asks first, saying how many; cancelling changes
// nothing. One that replaces none asks nothing. On a phone and on a laptop, the bar and the
// question inside the window.
for (const size of [{ width: 390, height: 844, hasTouch: true, name: "phone" },
  { width: 1366, height: 768, hasTouch: false, name: "laptop" }]) {
  test(`an import that replaces stored sessions asks first with their count (${size.name})`, async () => {
    const app = await startApp();
    try {
      const page = await openApp(browser, app, size);
      await loggedIn(page);
      await page.getByRole("button", { name: "Mi progreso", exact: true }).click();
      await scene(page, "Progreso");
      const bar = page.locator("#progress-file");
      await bar.waitFor({ state: "visible" });
      const inside = async (locator) => {
        const box = await locator.boundingBox();
        assert.ok(box && box.x >= 0 && box.y >= 0 && box.x + box.width <= size.width &&
          box.y + box.height <= size.height, `${JSON.stringify(box)} in ${size.width}x${size.height}`);
      };
      await inside(bar);
      await shot(page, `progress-06-bar-${size.name}`);
      const upload = page.getByLabel("Importar progreso");
      const result = page.locator("#progress-file-result");
      const dialog = page.getByRole("dialog", { name: "¿Reemplazar tu historial?" });
      const row = (day) => ({ fecha: `2026-01-0${day} 10:00:00`, ejercicio: "abs", minutos: 5 });
      const importing = async (name, historial) => {
        await page.evaluate(() => { document.getElementById("progress-file-result").textContent = ""; });
        await upload.setInputFiles({
          name, mimeType: "application/json",
          buffer: Buffer.from(JSON.stringify({ formato: "entrena-progreso", version: 1, historial })),
        });
      };
      const imported = (name) => page.waitForFunction((n) =>
        document.getElementById("progress-file-result").textContent === `Progreso importado de ${n}.`, name);
      const total = (text) => waitForModel(page, `m.nodes.some((n) => n.path === "Canvas/Total" &&
        n.text.value.startsWith(${JSON.stringify(text)}))`);

      // Nothing on nothing, then two sessions on nothing: no question.
      await importing("vacio.json", []);
      await imported("vacio.json");
      await importing("dos.json", [row(1), row(2)]);
      await imported("dos.json");
      await total("En total: 2 entrenamientos");
      assert.equal(await dialog.isVisible(), false);

      // One session in place of the two: asked, with both counts; cancelled, nothing changes.
      await importing("uno.json", [row(3)]);
      await dialog.waitFor({ state: "visible" });
      assert.equal(await page.locator("#import-question-text").textContent(),
        "Importar uno.json reemplazará tu historial (2 sesiones) por el del archivo (1 sesión). " +
        "Podrás volver atrás con «Deshacer importación».");
      await inside(dialog);
      await shot(page, `progress-07-import-question-${size.name}`);
      assert.deepEqual(await accessibilityProblems(page), []);
      await page.getByRole("button", { name: "Cancelar" }).click();
      await page.waitForFunction(() =>
        document.getElementById("progress-file-result").dataset.code === "cancelled");
      assert.equal(await result.textContent(), "No se importó nada de uno.json: tu progreso sigue como estaba.");
      assert.equal(await dialog.isVisible(), false);
      await total("En total: 2 entrenamientos");
      const [download] = await Promise.all([
        page.waitForEvent("download"),
        page.getByRole("link", { name: "Exportar progreso" }).click(),
      ]);
      assert.equal(JSON.parse(readFileSync(await download.path(), "utf8")).historial.length, 2);

      // Asked again and agreed: replaced.
      await importing("uno.json", [row(3)]);
      await dialog.waitFor({ state: "visible" });
      await page.getByRole("button", { name: "Reemplazar" }).click();
      await imported("uno.json");
      await total("En total: 1 entrenamiento");
      await inside(bar);
    } finally {
      await app.stop();
    }
  });
}
