// A person's journeys through the app in Debian's chromium, against a running `entrena serve`:
// what they see (screenshots of every screen, saved for the build), what they can do with the
// mouse and keyboard, and that every screen passes axe-core without a serious or critical
// violation.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  absRoutine,
  checkScreen,
  launch,
  loggedIn,
  mainPanelPaintsBackFromRoutine,
  modelNode,
  node,
  openApp,
  pressButton as press,
  runScript,
  scene,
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

const reloj = "Canvas/PanAbs/Temporizador/Reloj";

async function clock(page, path) {
  return (await modelNode(page, path))?.text?.value;
}

test("logging in with a name shows the greeting", async () => {
  const app = await startApp();
  try {
    const page = await openApp(browser, app);
    await scene(page, "Login");
    await checkScreen(page, "01-splash");
    await waitForModel(page, `!m.nodes.some((n) => n.path === "Canvas/Splash")`);
    await checkScreen(page, "02-login");
    // The keyboard alone: Tab to the field, type, Enter, Tab to the button, Enter.
    await page.keyboard.press("Tab");
    await page.keyboard.type("Lucía");
    await page.keyboard.press("Enter");
    await waitForModel(page, `m.nodes.some((n) => n.input && n.input.text === "Lucía")`);
    await page.keyboard.press("Tab");
    await page.keyboard.press("Enter");
    await scene(page, "Menu");
    await page.getByText("¡Hola, Lucía!").waitFor();
    await checkScreen(page, "03-menu");
  } finally {
    await app.stop();
  }
});

test("every section of the main menu opens and leads back", async () => {
  const app = await startApp();
  try {
    const page = await openApp(browser, app);
    await loggedIn(page);
    const sections = [
      ["Rutinas en casa", "Canvas/Casa/Titulo", "04-casa"],
      ["Rutinas al aire libre", "Canvas/AireLibre/Titulo", "05-aire-libre"],
      ["Consejos", "Canvas/Consejos/Titulo", "06-consejos"],
      ["Calculadora de IMC", "Canvas/Calculadora/Titulo", "07-calculadora"],
      ["Configuración", "Canvas/Configuracion/Titulo", "08-configuracion"],
    ];
    for (const [label, title, name] of sections) {
      await press(page, label);
      await node(page, title).waitFor();
      if (label === "Consejos") {
        await page.locator("video").waitFor({ state: "attached" });
      }
      await checkScreen(page, name);
      await press(page, "Volver");
      await scene(page, "Menu");
      await page.getByRole("button", { name: "Rutinas en casa" }).waitFor();
    }
    await press(page, "Mapa del parque");
    await scene(page, "ZoomableMap");
    await checkScreen(page, "09-mapa");
    await press(page, "Puntos de interés");
    await scene(page, "POIPlacement");
    await checkScreen(page, "10-puntos");
    await press(page, "Menú");
    await scene(page, "Menu");
  } finally {
    await app.stop();
  }
});

test("back from a routine the menu paints the section it restores, never its main panel first", async () => {
  const app = await startApp();
  try {
    const page = await openApp(browser, app);
    await loggedIn(page);
    assert.deepEqual(await mainPanelPaintsBackFromRoutine(page), [[], [], []], "the main panel painted");
    assert.deepEqual(page.problems, []);
  } finally {
    await app.stop();
  }
});

test("an outdoor machine, its AR screen and the progress screen are drawn", async () => {
  const app = await startApp();
  try {
    const page = await openApp(browser, app);
    await loggedIn(page);
    await press(page, "Mi progreso");
    await scene(page, "Progreso");
    await checkScreen(page, "21-progreso");
    await press(page, "Menú");
    await scene(page, "Menu");
    await press(page, "Rutinas al aire libre");
    await press(page, "Caminadora");
    await scene(page, "CaminadoraRutina");
    await checkScreen(page, "22-caminadora");
    await press(page, "Entrenar en realidad aumentada");
    await scene(page, "CaminadoraAR");
    await checkScreen(page, "23-caminadora-ra");
  } finally {
    await app.stop();
  }
});

test("a home routine's five minutes run through pause and continue to the bell and unlock the next exercise", async () => {
  // Fifteen seconds for the five minutes: time enough for the screenshots and checks made
  // while it runs.
  const app = await startApp({ speed: 20 });
  try {
    const page = await openApp(browser, app);
    await absRoutine(page);
    await node(page, reloj).waitFor();
    assert.equal(await clock(page, reloj), "05:00");
    await checkScreen(page, "11-rutina");
    // The sound button switches the global pause: nothing is heard while it holds.
    const before = await page.evaluate(() => window.entrena.model.paused);
    await page.waitForFunction((p) => window.entrena.audible === !p, before);
    await page.getByRole("button", { name: /^Sonido/ }).click();
    await page.waitForFunction((p) => window.entrena.model.paused === !p, before);
    await page.waitForFunction((p) => window.entrena.audible === p, before);
    await page.getByRole("button", { name: /^Sonido/ }).click();
    await page.waitForFunction((p) => window.entrena.model.paused === p && window.entrena.audible === !p, before);
    await press(page, "Iniciar");
    await waitForModel(page, `m.nodes.some((n) => n.path === ${JSON.stringify(reloj)} && n.text.value !== "05:00")`);
    // The page asks to keep the screen awake while the clock runs (a headless browser may
    // refuse the lock itself, so the page's wish is what is checked).
    await page.waitForFunction(() => window.entrena.keepAwake === true);
    // Paused at once: the slow checks are made while the clock cannot run out.
    await press(page, "Pausa");
    await page.getByRole("button", { name: "Continuar" }).waitFor();
    const { paused, at } = await page.evaluate(() => ({
      paused: window.entrena.model.nodes.find((n) => n.path === "Canvas/PanAbs/Temporizador/Reloj").text.value,
      at: window.entrena.model.time,
    }));
    // Twenty seconds of the app's time, read off the models the sound button brings (a paused
    // screen sends none of its own); the global pause is left as it was.
    const sound = await page.evaluate(() => window.entrena.model.paused);
    for (let flips = 0; flips % 2 === 1 || (await page.evaluate(() => window.entrena.model.time)) <= at + 20; ++flips) {
      await page.getByRole("button", { name: /^Sonido/ }).click();
      await page.waitForFunction((p) => window.entrena.model.paused === p, flips % 2 === 0 ? !sound : sound);
    }
    assert.equal(await clock(page, reloj), paused, "the clock stands still while paused");
    await checkScreen(page, "13-rutina-en-pausa");
    await press(page, "Continuar");
    await page.getByRole("button", { name: "Pausa" }).waitFor();
    await checkScreen(page, "12-rutina-en-marcha");
    await page.waitForFunction(
      () => window.entrena.played.some((p) => p.clip === "campana.wav"),
      undefined,
      { timeout: 45000 },
    );
    assert.equal(await clock(page, reloj), "00:00");
    await page.waitForFunction(() => window.entrena.keepAwake === false);
    const bici = await page.getByRole("button", { name: "Abdominales de bicicleta", exact: true });
    assert.equal(await bici.getAttribute("aria-disabled"), null, "the next exercise is unlocked");
    await checkScreen(page, "14-rutina-terminada");
  } finally {
    await app.stop({ keep: true });
  }
  // And the store says so after the app has gone.
  runScript(app.data, "start Login\nexpect pref int Bicicleta 1\n");
});

test("choosing a duration sets the routine's timer", async () => {
  const app = await startApp();
  try {
    const page = await openApp(browser, app);
    await absRoutine(page);
    await press(page, "Elegir tiempo");
    await scene(page, "SelectTiempo");
    await checkScreen(page, "15-duracion");
    await press(page, "10 minutos");
    await scene(page, "Cronometro");
    await waitForModel(page, `m.nodes.some((n) => n.path === "Canvas/Temporizador/Reloj" && n.text.value === "10:00")`);
    await checkScreen(page, "16-cronometro");
    await press(page, "Volver a la rutina");
    await scene(page, "AbsRutina");
  } finally {
    await app.stop();
  }
});

test("the tutorial shows the coach doing its exercise and leads to it", async () => {
  const app = await startApp();
  try {
    const page = await openApp(browser, app);
    await absRoutine(page);
    await press(page, "Ver tutorial");
    await scene(page, "Tutorial");
    await waitForModel(page, `m.models.some((o) => o.model === "coach" && o.parameters.abdominales)`);
    await checkScreen(page, "17-tutorial");
    await press(page, "Ir al ejercicio");
    await waitForModel(page, `m.scene !== "Tutorial"`);
  } finally {
    await app.stop();
  }
});

test("the about page shows inside the frame and its callbacks reach the app", async () => {
  const app = await startApp();
  try {
    const page = await openApp(browser, app);
    await loggedIn(page);
    await press(page, "Acerca de la App");
    const frame = page.frameLocator("iframe.web-frame");
    await frame.getByRole("heading", { name: "Acerca de Entrena" }).waitFor();
    // The page's own picture loads too (the frame has an origin of its own, and no cookie).
    const inner = await (await page.locator("iframe.web-frame").elementHandle()).contentFrame();
    await inner.waitForFunction(() => document.querySelector("img")?.complete);
    assert.equal(await frame.locator("img").evaluate((img) => img.naturalWidth > 0), true, "the picture loaded");
    // The user-agent bridge script's answer goes to the status label.
    await waitForModel(page, `m.nodes.some((n) => n.path === "Canvas/PaginaWeb/Estado" && n.text.value.startsWith("ua="))`);
    await checkScreen(page, "18-acerca");
  } finally {
    await app.stop({ keep: true });
  }
  const log = readFileSync(join(app.data, "entrena.log"), "utf8");
  assert.match(log, /CallOnStarted\[file:\/\/.*\/pages\/about\.html\]/);
  assert.match(log, /CallOnLoaded\[file:\/\/.*\/pages\/about\.html\]/);
  assert.match(log, /CallFromJS\[ua=Mozilla/);
});

test("the BMI calculator answers good input and explains bad input", async () => {
  const app = await startApp();
  try {
    const page = await openApp(browser, app);
    await loggedIn(page);
    await press(page, "Calculadora de IMC");
    const peso = page.getByRole("textbox", { name: "Peso (kg)" });
    const altura = page.getByRole("textbox", { name: "Altura (cm)" });
    await peso.fill("70");
    await peso.press("Enter");
    await altura.fill("175");
    await altura.press("Tab");  // leaving the field ends the typing too
    await waitForModel(page, `m.nodes.some((n) => n.input && n.input.text === "175")`);
    await press(page, "Calcular");
    await page.getByText("Tu IMC es 22,9: Peso normal").waitFor();
    await checkScreen(page, "19-imc");
    await peso.fill("setenta");
    await peso.press("Enter");
    await waitForModel(page, `m.nodes.some((n) => n.input && n.input.text === "setenta")`);
    await press(page, "Calcular");
    await page.getByText("El peso tiene que ser un número, por ejemplo 70,5.").waitFor();
    await checkScreen(page, "20-imc-error");
  } finally {
    await app.stop();
  }
});

test("a page reloaded mid-workout finds the timer still running", async () => {
  // At the app's own pace: the reload and the second page come long before the five minutes end.
  const app = await startApp();
  try {
    let page = await openApp(browser, app);
    await absRoutine(page);
    await press(page, "Iniciar");
    await waitForModel(page, `m.nodes.some((n) => n.path === ${JSON.stringify(reloj)} && n.text.value !== "05:00")`);
    const before = await clock(page, reloj);
    await page.reload();
    await scene(page, "AbsRutina");
    await page.getByRole("button", { name: "Pausa" }).waitFor();
    await waitForModel(page, `m.nodes.some((n) => n.path === ${JSON.stringify(reloj)} && n.text.value < ${JSON.stringify(before)})`);
    // A closed page leaves the app running too.
    await page.context().close();
    page = await openApp(browser, app);
    await scene(page, "AbsRutina");
    await page.getByRole("button", { name: "Pausa" }).waitFor();
  } finally {
    assert.equal(await app.stop(), 130, "Ctrl-C ends the app cleanly, with 128 + SIGINT");
  }
});
