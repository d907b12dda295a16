// The phone build's static site (build/wasm/site, or ENTRENA_SITE) in Debian's chromium with a
// phone's viewport and touch: the first visit reaches the login screen; a workout finished at
// ?speed=60 shows on "Mi progreso"; with the network off a reload still runs the app from the
// offline copy with everything kept; the browser closed and reopened on the same profile finds
// everything again; the site is installable; a new build replaces the cached one and the page
// says so; ?fresh runs on a store of its own; an app asleep with nothing scheduled wakes on each
// press.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createRequire } from "node:module";
import { root, scene, shot, waitForModel, loggedIn, mainPanelPaintsBackFromRoutine, modelNode, node } from "./harness.mjs";
import { serveSite } from "./site_server.mjs";

const require = createRequire(join(root, "hosts/web/page/node_modules/x.js"));
const { chromium } = require("playwright-core");

const siteFolder = process.env.ENTRENA_SITE ?? join(root, "build/wasm/site");
const phone = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true };

let site;
before(async () => {
  site = await serveSite(siteFolder);
});
after(async () => {
  await site?.close();
});

// A browser on its own profile folder, as a person's phone keeps one.
async function openProfile(profile) {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: ["--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
    ...phone,
  });
  context.setDefaultTimeout(60000);
  const page = context.pages()[0] ?? (await context.newPage());
  page.problems = [];
  page.on("pageerror", (e) => page.problems.push(e.message));
  return { context, page };
}

// The site's page at `query`, its app started and its first screen past the splash.
async function visit(page, query = "") {
  await page.goto(`${site.origin}/${query}`);
  await waitForModel(page, `m.scene !== ""`, { timeout: 60000 });
  const failed = await page.evaluate(() => window.entrenaSite.failed);
  assert.equal(failed, "");
}

// Until the service worker controls the page and its cache holds this build.
async function offlineReady(page) {
  await page.waitForFunction(
    () => navigator.serviceWorker.controller !== null && window.entrenaSite.version !== "",
    undefined, { timeout: 120000, polling: 100 });
}

// From the main menu at ?speed=60: the home routines' Abdominales, its five minutes run to the
// end (the unlock it earns is kept then), and back to the menu. `between` runs after each of
// the menu's presses.
async function absWorkout(page, between = async () => {}) {
  await page.getByRole("button", { name: "Rutinas en casa", exact: true }).tap();
  await between();
  await page.getByRole("button", { name: "Abdominales", exact: true }).tap();
  await scene(page, "AbsRutina");
  await node(page, "Canvas/PanAbs/Temporizador/Iniciar").tap();
  await page.waitForFunction(() => window.entrena.model.nodes.some(
    (n) => n.path === "Canvas/PanAbs/Temporizador/Reloj" && n.text.value === "00:00"),
    undefined, { timeout: 120000, polling: 50 });
  await node(page, "Canvas/PanAbs/Temporizador/Fin/VolverMenu").tap();
  await scene(page, "Menu");
}

async function progressTotal(page) {
  await page.getByRole("button", { name: "Mi progreso", exact: true }).click();
  await scene(page, "Progreso");
  return (await modelNode(page, "Canvas/Total")).text.value;
}

test("a first visit logs in, a workout at ?speed=60 shows on Mi progreso, offline and after a restart", async () => {
  const profile = mkdtempSync(join(tmpdir(), "entrena-site-"));
  try {
    let { context, page } = await openProfile(profile);
    await visit(page, "?speed=60");
    await waitForModel(page, `!m.nodes.some((n) => n.path === "Canvas/Splash")`);
    await scene(page, "Login");
    await shot(page, "site-01-login");
    await loggedIn(page);

    await absWorkout(page);
    await page.getByRole("button", { name: "Volver", exact: true }).tap();
    const total = "En total: 1 entrenamiento · 5 min";
    await waitForModel(page, "m.scene === 'Menu'");
    assert.equal(await progressTotal(page), total);
    await shot(page, "site-02-progress");
    const kept = await page.evaluate(() => window.entrenaSite.kept);
    assert.ok(kept > 0);

    // Offline: the reload comes from the service worker's cache, the store from IndexedDB.
    await offlineReady(page);
    await context.setOffline(true);
    const before = site.stats.requests;
    await visit(page);
    assert.equal(site.stats.requests, before, "nothing reached the server while offline");
    await waitForModel(page, `!m.nodes.some((n) => n.path === "Canvas/Splash")`);
    await shot(page, "site-03-offline");
    if ((await page.evaluate(() => window.entrena.model.scene)) === "Login") {
      await page.getByRole("button", { name: "Entrar" }).tap();
    }
    await scene(page, "Menu");
    await waitForModel(page, `m.nodes.some((n) => n.text && n.text.value === "¡Hola, Ana!")`);
    assert.equal(await progressTotal(page), total);
    assert.deepEqual(page.problems, []);
    await context.close();

    // The browser closed and opened again on the same profile, still offline from the start.
    ({ context, page } = await openProfile(profile));
    await context.setOffline(true);
    await visit(page);
    await waitForModel(page, `!m.nodes.some((n) => n.path === "Canvas/Splash")`);
    if ((await page.evaluate(() => window.entrena.model.scene)) === "Login") {
      await page.getByRole("button", { name: "Entrar" }).tap();
    }
    await scene(page, "Menu");
    await waitForModel(page, `m.nodes.some((n) => n.text && n.text.value === "¡Hola, Ana!")`);
    assert.equal(await progressTotal(page), total);
    await context.close();
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
});

test("the site is installable: chromium accepts its manifest and service worker", async () => {
  const profile = mkdtempSync(join(tmpdir(), "entrena-site-"));
  try {
    const { context, page } = await openProfile(profile);
    await visit(page);
    await offlineReady(page);
    const cdp = await context.newCDPSession(page);
    const manifest = await cdp.send("Page.getAppManifest");
    assert.deepEqual(manifest.errors, []);
    const parsed = JSON.parse(manifest.data);
    assert.equal(parsed.lang, "es");
    assert.equal(parsed.display, "standalone");
    assert.equal(parsed.orientation, "portrait");
    const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, []);
    assert.equal(await page.evaluate(() => window.entrenaSite.updatedFrom), "");
    await context.close();
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
});

test("?fresh runs on an empty store of its own and leaves the person's store as it was", async () => {
  const profile = mkdtempSync(join(tmpdir(), "entrena-site-"));
  try {
    const { context, page } = await openProfile(profile);
    const greeting = (name) => `m.nodes.some((n) => n.text && n.text.value === "¡Hola, ${name}!")`;
    await visit(page);
    await loggedIn(page, "Ana");
    await waitForModel(page, greeting("Ana"));
    await visit(page, "?fresh");
    await waitForModel(page, `!m.nodes.some((n) => n.path === "Canvas/Splash")`);
    await scene(page, "Login");
    await loggedIn(page, "Luz");
    await waitForModel(page, greeting("Luz"));
    assert.equal(await progressTotal(page), "En total: 0 entrenamientos · 0 min");
    await visit(page);
    await waitForModel(page, `!m.nodes.some((n) => n.path === "Canvas/Splash")`);
    if ((await page.evaluate(() => window.entrena.model.scene)) === "Login") {
      await page.getByRole("button", { name: "Entrar" }).tap();
    }
    await waitForModel(page, greeting("Ana"));
    await context.close();
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
});

test("a new build replaces the cached one on the next visit, and the page says so", async () => {
  const profile = mkdtempSync(join(tmpdir(), "entrena-site-"));
  const copy = mkdtempSync(join(tmpdir(), "entrena-site-copy-"));
  cpSync(siteFolder, copy, { recursive: true });
  const server = await serveSite(copy);
  try {
    const { context, page } = await openProfile(profile);
    await page.goto(`${server.origin}/`);
    await waitForModel(page, `m.scene !== ""`, { timeout: 60000 });
    await offlineReady(page);
    const old = await page.evaluate(() => window.entrenaSite.version);
    // The next build: another version of the service worker.
    const sw = join(copy, "sw.js");
    writeFileSync(sw, readFileSync(sw, "utf8").replace(`"${old}"`, `"${old}-next"`));
    await page.reload();
    await page.waitForFunction(() => window.entrenaSite?.updatedFrom !== "", undefined,
                               { timeout: 120000, polling: 100 });
    assert.equal(await page.evaluate(() => window.entrenaSite.updatedFrom), old);
    assert.equal(await page.locator("#connection").textContent(),
                 "Entrena se ha actualizado: la nueva versión se usará al recargar.");
    assert.deepEqual(await page.evaluate(() => caches.keys()), [`entrena-${old}-next`]);
    await context.close();
  } finally {
    await server.close();
    rmSync(profile, { recursive: true, force: true });
    rmSync(copy, { recursive: true, force: true });
  }
});

test("an import that replaces stored sessions asks first with their count; cancelled, nothing changes", async () => {
  const profile = mkdtempSync(join(tmpdir(), "entrena-site-"));
  try {
    const { context, page } = await openProfile(profile);
    await visit(page, "?fresh");
    await loggedIn(page, "Ana");
    assert.equal(await progressTotal(page), "En total: 0 entrenamientos · 0 min");
    const upload = page.getByLabel("Importar progreso");
    const dialog = page.getByRole("dialog", { name: "¿Reemplazar tu historial?" });
    const row = (day) => ({ fecha: `2026-01-0${day} 10:00:00`, ejercicio: "abs", minutos: 5 });
    const importing = (name, historial) => upload.setInputFiles({
      name, mimeType: "application/json",
      buffer: Buffer.from(JSON.stringify({ formato: "entrena-progreso", version: 1, historial })),
    });
    const result = (text) => page.waitForFunction((t) =>
      document.getElementById("progress-file-result").textContent === t, text);
    const total = (text) => waitForModel(page, `m.nodes.some((n) => n.path === "Canvas/Total" &&
      n.text.value.startsWith(${JSON.stringify(text)}))`);
    await importing("dos.json", [row(1), row(2)]);
    await result("Progreso importado de dos.json.");
    await total("En total: 2 entrenamientos");
    await importing("uno.json", [row(3)]);
    await dialog.waitFor({ state: "visible" });
    assert.match(await dialog.textContent(), /reemplazará tu historial \(2 sesiones\) por el del archivo \(1 sesión\)/);
    await shot(page, "site-import-question");
    await page.getByRole("button", { name: "Cancelar" }).tap();
    await result("No se importó nada de uno.json: tu progreso sigue como estaba.");
    await total("En total: 2 entrenamientos");
    await importing("uno.json", [row(3)]);
    await page.getByRole("button", { name: "Reemplazar" }).tap();
    await result("Progreso importado de uno.json.");
    await total("En total: 1 entrenamiento");
    await context.close();
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
});

test("back from a routine the menu paints the section it restores, never its main panel first", async () => {
  const profile = mkdtempSync(join(tmpdir(), "entrena-site-"));
  try {
    const { context, page } = await openProfile(profile);
    await visit(page, "?fresh");
    await loggedIn(page);
    assert.deepEqual(await mainPanelPaintsBackFromRoutine(page), [[], [], []], "the main panel painted");
    assert.deepEqual(page.problems, []);
    await context.close();
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
});

// On the main menu: `button` opens its section's shipped page in the sandboxed frame, which
// shows `heading` with its picture; the view's load reached the app (its status shows the
// user agent the bridge answered); the way back closes the frame.
async function shippedPage(page, button, heading) {
  await node(page, `Canvas/Principal/${button}`).tap();
  const frame = page.frameLocator("iframe.web-frame");
  await frame.getByRole("heading", { name: heading }).waitFor();
  assert.equal(await page.locator("iframe.web-frame").getAttribute("sandbox"), "allow-scripts");
  assert.equal(await frame.locator("img").evaluate((img) => img.complete && img.naturalWidth > 0),
               true, `the picture of ${heading}`);
  await waitForModel(page, `m.nodes.some((n) => n.path === "Canvas/PaginaWeb/Estado" &&
                                        n.text.value.startsWith("ua=Mozilla/"))`);
  return frame;
}
async function backToMenu(page) {
  await node(page, "Canvas/Calculadora/Volver").tap();
  await waitForModel(page, `m.scene === "Menu" && !m.web &&
    m.nodes.some((n) => n.path === "Canvas/Principal/BtnContacto")`);
  assert.equal(await page.locator("iframe.web-frame").count(), 0);
}

test("Acerca de and Contacto show the shipped pages in the sandboxed frame, offline too", async () => {
  const profile = mkdtempSync(join(tmpdir(), "entrena-site-"));
  try {
    const { context, page } = await openProfile(profile);
    const both = async () => {
      await shippedPage(page, "BtnAcerca", "Acerca de Entrena");
      await shot(page, "site-about");
      await backToMenu(page);
      const contact = await shippedPage(page, "BtnContacto", "Contacto");
      // Its script runs in the frame.
      await contact.locator("#nombre").fill("Ana");
      await contact.locator("#preparar").click();
      await contact.getByText("Gracias, Ana.").waitFor();
      await backToMenu(page);
    };
    await visit(page, "?fresh");
    await loggedIn(page);
    await both();

    await offlineReady(page);
    await context.setOffline(true);
    const before = site.stats.requests;
    await visit(page, "?fresh");
    await loggedIn(page);
    await both();
    // Only the browser's own check for a newer service worker may try the network.
    assert.deepEqual(site.stats.paths.slice(before).filter((p) => p !== "/sw.js"), [],
                     "nothing reached the server while offline");
    assert.deepEqual(page.problems, []);
    await context.close();
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
});

// Until the app's Worker asks for no more frames: nothing is scheduled, and it sleeps until a
// message comes. Its script's own state is read (`timer`, null while asleep).
async function asleep(page) {
  const worker = page.workers().find((w) => w.url().endsWith("/app/worker.js"));
  assert.ok(worker, "the app's Worker runs");
  const deadline = Date.now() + 60000;
  /* global app, timer */
  while (!(await worker.evaluate(() => app !== null && timer === null))) {
    assert.ok(Date.now() < deadline, "the Worker still ticks with nothing scheduled");
    await new Promise((polled) => setTimeout(polled, 50));
  }
}

test("an app asleep with nothing scheduled wakes on each press: a page fetched, a workout kept", async () => {
  const profile = mkdtempSync(join(tmpdir(), "entrena-site-"));
  try {
    const { context, page } = await openProfile(profile);
    await visit(page, "?fresh&speed=60");
    await loggedIn(page);
    // The shipped page is fetched while the press's routine waits for it, then shown.
    await asleep(page);
    // (An open web view looks for its page's messages every frame: no sleep while it shows.)
    await shippedPage(page, "BtnAcerca", "Acerca de Entrena");
    await backToMenu(page);
    await asleep(page);
    // (A routine's screen keeps components on every frame, its timer's even while stopped.)
    await absWorkout(page, () => asleep(page));
    // Back on the menu it sleeps again, and the workout kept shows on Mi progreso.
    await asleep(page);
    await page.getByRole("button", { name: "Volver", exact: true }).tap();
    await waitForModel(page, "m.scene === 'Menu'");
    await asleep(page);
    assert.equal(await progressTotal(page), "En total: 1 entrenamiento · 5 min");
    assert.deepEqual(page.problems, []);
    await context.close();
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
});

test("a shipped page the site lacks fails as natively: the fetch's HTTP status logged, no page", async () => {
  const profile = mkdtempSync(join(tmpdir(), "entrena-site-"));
  const copy = mkdtempSync(join(tmpdir(), "entrena-site-copy-"));
  cpSync(siteFolder, copy, { recursive: true });
  rmSync(join(copy, "content/shipped/about.js"));
  const server = await serveSite(copy);
  try {
    const { context, page } = await openProfile(profile);
    // The app's error lines reach the Worker's console.
    const address = `${server.origin}/content/shipped/about.js`;
    const failed = `error: SampleWebView::Abrir2(): fetching "${address}" failed (HTTP status 404)`;
    const logged = new Promise((done) => page.on("console", (m) => m.text().startsWith(failed) && done()));
    await page.goto(`${server.origin}/?fresh`);
    await loggedIn(page);
    await node(page, "Canvas/Principal/BtnAcerca").tap();
    await page.waitForFunction(() => window.entrena.model.web?.visible === true);
    await logged;
    assert.equal(await page.evaluate(() => window.entrena.model.web.page ?? ""), "");
    assert.equal(await page.locator("iframe.web-frame").count(), 0);
    await context.close();
  } finally {
    await server.close();
    rmSync(profile, { recursive: true, force: true });
    rmSync(copy, { recursive: true, force: true });
  }
});

test("two tabs: one runs the app, the other says so and takes it over with every write kept", async () => {
  const profile = mkdtempSync(join(tmpdir(), "entrena-site-"));
  try {
    const { context, page: first } = await openProfile(profile);
    await visit(first);
    await waitForModel(first, `!m.nodes.some((n) => n.path === "Canvas/Splash")`);
    const second = await context.newPage();
    second.problems = [];
    second.on("pageerror", (e) => second.problems.push(e.message));
    await second.goto(`${site.origin}/`);
    await second.getByText("Entrena ya está abierta en otra pestaña.", { exact: false }).waitFor();
    assert.equal(await second.evaluate(() => window.entrenaSite.started), false);

    // The first tab's last write is handed over just as the second asks for the app.
    const field = first.getByRole("textbox", { name: "¿Cómo te llamas?" });
    await field.fill("Ana");
    await field.press("Enter");
    await waitForModel(first, `m.nodes.some((n) => n.input && n.input.text === "Ana")`);
    await first.getByRole("button", { name: "Entrar" }).click();
    await second.getByRole("button", { name: "Usar Entrena aquí" }).click();

    await first.getByText("Entrena se ha abierto en otra pestaña", { exact: false }).waitFor();
    assert.equal(await first.evaluate(() => window.entrenaSite.elsewhere), true);
    // The second tab's app starts on what the first kept: the name typed there.
    await waitForModel(second, `!m.nodes.some((n) => n.path === "Canvas/Splash")`);
    if ((await second.evaluate(() => window.entrena.model.scene)) === "Login") {
      await second.getByRole("button", { name: "Entrar" }).tap();
    }
    await waitForModel(second, `m.nodes.some((n) => n.text && n.text.value === "¡Hola, Ana!")`);
    assert.equal(await second.locator("#site-elsewhere").count(), 0);
    // The stopped tab covers its last screen and offers to take the app back.
    assert.equal(await first.getByRole("button", { name: "Usar Entrena aquí" }).isVisible(), true);
    assert.deepEqual([...first.problems, ...second.problems], []);
    await context.close();
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
});
