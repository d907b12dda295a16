// A workout as a person goes through it in Debian's chromium, on a phone-sized and a
// laptop-sized window: one start for the timer, the coach and the instruction, a restart that
// asks, the finish card and the next exercise; the settings that change the name and the spoken
// cues; the tips video heard once the person starts it. Screenshots of each screen are kept
// with the build and every screen passes axe-core.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import {
  absRoutine,
  accessibilityProblems,
  checkScreen,
  launch,
  loggedIn,
  node,
  openApp,
  pressButton as press,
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

const sizes = [
  ["telefono", { width: 390, height: 844 }],
  ["portatil", { width: 1366, height: 768 }],
];

const panel = "Canvas/PanAbs";
const timer = `${panel}/Temporizador`;

for (const [size, viewport] of sizes) {
  test(`a workout in one flow, to its finish card and the next exercise (${size})`, async () => {
    // Five minutes pass in thirty seconds; the checks below are made while paused.
    const app = await startApp({ speed: 10 });
    try {
      const page = await openApp(browser, app, viewport);
      await absRoutine(page);
      await node(page, `${timer}/Iniciar`).waitFor();
      await checkScreen(page, `workout-${size}-1-listo`);

      // One start: the clock, the coach and the instruction of the exercise on screen (said
      // again from its start: the page plays it once more).
      const said = () =>
        page.evaluate(() => window.entrena.played.filter((p) => p.clip === "audio_abs.wav").length);
      const before = await said();
      await press(page, "Iniciar");
      await page.getByRole("button", { name: "Reiniciar", exact: true }).waitFor();
      await waitForModel(page, `m.models.some((o) => o.model === "coach" && o.parameters.abdominales)`);
      await page.waitForFunction(
        (n) => window.entrena.played.filter((p) => p.clip === "audio_abs.wav").length > n, before);
      assert.equal(await node(page, `${timer}/Iniciar`).count(), 0, "the start gives way to the restart");

      // Pause stops the coach too; starting again asks first, and "No" keeps the workout.
      // Paused at once, so that the slow screen checks come before the clock can run out.
      await press(page, "Pausa");
      await waitForModel(page, `m.models.some((o) => o.model === "coach" && !o.parameters.abdominales)`);
      await press(page, "Reiniciar");
      await page.getByText("¿Empezar de nuevo?").waitFor();
      await checkScreen(page, `workout-${size}-3-reiniciar`);
      await press(page, "No, seguir");
      await page.getByText("¿Empezar de nuevo?").waitFor({ state: "detached" });
      // Continue starts the coach again.
      await press(page, "Continuar");
      await waitForModel(page, `m.models.some((o) => o.model === "coach" && o.parameters.abdominales)`);
      await checkScreen(page, `workout-${size}-2-en-marcha`);

      // The finish card: what was done, what it unlocked, the way on.
      await page.getByText("¡Ejercicio terminado!").waitFor({ timeout: 90000 });
      await page.getByText("Abdominales comunes · 5 minutos").waitFor();
      await page.getByText("Desbloqueaste: Abdominales de bicicleta.").waitFor();
      await waitForModel(page, `m.models.some((o) => o.model === "coach" && !o.parameters.abdominales)`);
      await checkScreen(page, `workout-${size}-4-terminado`);
      await press(page, "Siguiente ejercicio");
      await waitForModel(page, `m.nodes.some((n) => n.path === "Canvas/PBicicleta/Titulo")`);
      await page.getByText("2. Abdominales de bicileta o cruzadas").waitFor();
    } finally {
      await app.stop();
    }
  });
}

test("the settings change the name and turn the spoken cues off and on", async () => {
  const app = await startApp();
  try {
    for (const [size, viewport] of sizes) {
      const page = await openApp(browser, app, viewport);
      if (size === "telefono") await loggedIn(page);
      await scene(page, "Menu");
      await press(page, "Configuración");
      const field = page.getByRole("textbox", { name: "Tu nombre" });
      await field.waitFor();
      await checkScreen(page, `ajustes-${size}`);
      if (size !== "telefono") continue;
      assert.equal(await page.getByText(/Carpeta de datos/).count(), 0, "no file path on screen");
      await field.fill("Lucía");
      await field.press("Enter");
      await waitForModel(page, `m.nodes.some((n) => n.input && n.input.text === "Lucía")`);
      await press(page, "Guardar nombre");
      await page.getByText("Nombre guardado: Lucía.").waitFor();
      await press(page, "Avisos de voz: sí");
      await page.getByRole("button", { name: "Avisos de voz: no" }).waitFor();
      await press(page, "Volver");
      await page.getByText("¡Hola, Lucía!").waitFor();
      await page.context().close();
    }
  } finally {
    await app.stop();
  }
});

test("the tips video the person starts is heard, though a routine left the sound paused", async () => {
  const app = await startApp();
  try {
    const page = await openApp(browser, app, { width: 390, height: 844 });
    // A routine opens muted, and leaving it keeps the pause on in the menu.
    await absRoutine(page);
    await waitForModel(page, "m.paused === true");
    await press(page, "Menú");
    await scene(page, "Menu");
    await press(page, "Volver");  // the menu reopens on its home routines
    await press(page, "Consejos");
    const video = page.locator("video");
    await video.waitFor();
    await waitForModel(page, "m.paused === true");
    // The person starts it with its own controls, while the model says the sound is paused.
    await video.evaluate((v) => v.pause());
    await video.click();
    await page.waitForFunction(() => {
      const v = document.querySelector("video");
      return v && !v.paused && !v.muted;
    });
    assert.equal(await page.evaluate(() => window.entrena.model.paused), true);
  } finally {
    await app.stop();
  }
});

// axe-core inside the frame of the web view: the serious and critical violations.
async function frameProblems(page) {
  return accessibilityProblems(await (await page.locator("iframe.web-frame").elementHandle()).contentFrame());
}

test("the contact form answers inside its sandboxed frame, and the frame's pages pass axe-core", async () => {
  const app = await startApp();
  try {
    const page = await openApp(browser, app, { width: 390, height: 844 });
    await loggedIn(page);
    await press(page, "Contacto");
    const frame = page.frameLocator("iframe.web-frame");
    await frame.getByRole("heading", { name: "Contacto" }).waitFor();
    await frame.getByLabel("Nombre").fill("Ana");
    await frame.getByLabel("Mensaje").fill("Hola");
    await frame.getByRole("button", { name: "Preparar mensaje" }).click();
    await frame.getByText("Gracias, Ana. Envía tu mensaje a contacto@entrena.example").waitFor();
    await shot(page, "contacto-telefono");
    assert.deepEqual(await frameProblems(page), [], "accessibility of the contact page");
    await press(page, "Volver");
    await scene(page, "Menu");
    await press(page, "Acerca de la App");
    await page.frameLocator("iframe.web-frame").getByRole("heading", { name: "Acerca de Entrena" }).waitFor();
    assert.deepEqual(await frameProblems(page), [], "accessibility of the about page");
  } finally {
    await app.stop();
  }
});

test("two tabs on one app: the one pressed last has the sound, the other is silent and says so", async () => {
  const app = await startApp();
  try {
    const first = await openApp(browser, app, { width: 390, height: 844 });
    await loggedIn(first);
    await first.waitForFunction(() => window.entrena.soundElsewhere === false);
    const second = await first.context().newPage();
    second.problems = [];
    await second.goto(app.url);
    await scene(second, "Menu");
    // The new tab learns that the first one has the sound.
    await second.waitForFunction(() => window.entrena.soundElsewhere === true);
    await second.getByText("Esta pestaña está en silencio").waitFor();
    await shot(second, "dos-pestanas-silencio");
    // A press in the second tab takes the sound; the first one goes silent and says so.
    await second.getByRole("button", { name: "Rutinas en casa", exact: true }).click();
    await second.waitForFunction(() => window.entrena.soundElsewhere === false);
    await first.waitForFunction(() => window.entrena.soundElsewhere === true);
    await first.getByText("Esta pestaña está en silencio").waitFor();
    assert.equal(await second.getByText("Esta pestaña está en silencio").isVisible(), false);
  } finally {
    await app.stop();
  }
});

test("a page reloaded mid-workout joins the instruction where the workout is", async () => {
  const app = await startApp();
  try {
    const page = await openApp(browser, app, { width: 390, height: 844 });
    await absRoutine(page);
    await press(page, "Iniciar");
    await waitForModel(page, `m.audio.some((a) => a.clip === "audio_abs.wav" && a.playing)`);
    const started = await page.evaluate(
      () => window.entrena.model.audio.find((a) => a.clip === "audio_abs.wav").startedAt);
    await waitForModel(page, `m.time > ${started + 3}`);
    await page.reload();
    await scene(page, "AbsRutina");
    await page.waitForFunction(() => window.entrena.played.some((p) => p.clip === "audio_abs.wav"));
    const joined = await page.evaluate(
      () => window.entrena.played.find((p) => p.clip === "audio_abs.wav").from);
    assert.ok(joined >= 3, `the instruction goes on from ${joined} s, not from its start`);
  } finally {
    await app.stop();
  }
});

test("the calculator's weight and height bring up a number pad", async () => {
  const app = await startApp();
  try {
    const page = await openApp(browser, app, { width: 390, height: 844 });
    await loggedIn(page);
    await press(page, "Calculadora de IMC");
    for (const name of ["Peso (kg)", "Altura (cm)"]) {
      const field = page.getByRole("textbox", { name });
      await field.waitFor();
      assert.equal(await field.getAttribute("inputmode"), "decimal", name);
    }
    // The name is text, not a number.
    await press(page, "Volver");
    await press(page, "Configuración");
    assert.equal(await page.getByRole("textbox", { name: "Tu nombre" }).getAttribute("inputmode"), null);
  } finally {
    await app.stop();
  }
});
