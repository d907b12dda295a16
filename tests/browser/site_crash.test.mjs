// The static site's store through renderer crashes: the page's renderer (and with it the Worker
// that runs the app) is crashed through the DevTools protocol at a random moment of a workout,
// fifty times; after each, the store opens, the app starts, and every write the page saw kept
// (its IndexedDB transaction complete) is still in the store.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createRequire } from "node:module";
import { root, scene, waitForModel } from "./harness.mjs";
import { serveSite } from "./site_server.mjs";

const require = createRequire(join(root, "hosts/web/page/node_modules/x.js"));
const { chromium } = require("playwright-core");

const siteFolder = process.env.ENTRENA_SITE ?? join(root, "build/wasm/site");
const crashes = Number(process.env.ENTRENA_CRASHES ?? 50);

let site;
before(async () => {
  site = await serveSite(siteFolder);
});
after(async () => {
  await site?.close();
});

// What the site's IndexedDB holds, read beside the app.
function readStore(page) {
  return page.evaluate(() => new Promise((ok, fail) => {
    const req = indexedDB.open("entrena");
    req.onerror = () => fail(req.error);
    req.onsuccess = () => {
      const tx = req.result.transaction(["prefs", "history"], "readonly");
      const out = { prefs: {}, history: 0 };
      const prefs = tx.objectStore("prefs");
      const keys = prefs.getAllKeys();
      const values = prefs.getAll();
      const history = tx.objectStore("history").count();
      tx.oncomplete = () => {
        keys.result.forEach((k, i) => (out.prefs[k] = values.result[i]));
        out.history = history.result;
        req.result.close();
        ok(out);
      };
      tx.onerror = () => fail(tx.error);
    };
  }));
}

// The page at ?speed=600 with the app started; past the login to the menu.
async function started(context) {
  const page = await context.newPage();
  await page.goto(`${site.origin}/?speed=600`);
  await waitForModel(page, `m.scene !== ""`, { timeout: 60000 });
  assert.equal(await page.evaluate(() => window.entrenaSite.failed), "");
  await waitForModel(page, `!m.nodes.some((n) => n.path === "Canvas/Splash")`);
  if ((await page.evaluate(() => window.entrena.model.scene)) === "Login") {
    const field = page.getByRole("textbox", { name: "¿Cómo te llamas?" });
    if ((await field.inputValue()) === "") {
      await field.fill("Ana");
      await field.press("Enter");
      await waitForModel(page, `m.nodes.some((n) => n.input && n.input.text === "Ana")`);
    }
    await page.getByRole("button", { name: "Entrar" }).tap();
  }
  await scene(page, "Menu");
  return page;
}

test(`every kept write survives ${crashes} renderer crashes in workouts`, async () => {
  const profile = mkdtempSync(join(tmpdir(), "entrena-crash-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: ["--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
    viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true,
  });
  context.setDefaultTimeout(60000);
  try {
    // The profile's first tab stays open (blank), so that the browser lives through the crashes.
    let workoutsFinished = 0;
    for (let i = 0; i < crashes; ++i) {
      const page = await started(context);
      const before = await readStore(page);
      await page.getByRole("button", { name: "Rutinas en casa", exact: true }).tap();
      await page.getByRole("button", { name: "Abdominales", exact: true }).tap();
      await scene(page, "AbsRutina");
      await page.locator(`[data-path="Canvas/PanAbs/Temporizador/Iniciar"]`).tap();
      // Five minutes at 600 times are half a second: a crash up to a second later falls
      // before, during or after the workout's own writes.
      await new Promise((ok) => setTimeout(ok, Math.random() * 1000));
      const kept = await page.evaluate(() => ({
        prefs: { ...window.entrenaSite.keptPrefs },
        added: window.entrenaSite.keptAdded,
      }));
      const cdp = await context.newCDPSession(page);
      const crashed = new Promise((ok) => page.once("crash", ok));
      cdp.send("Page.crash").catch(() => undefined); // the answer dies with the renderer
      await crashed;
      await page.close().catch(() => undefined);

      // The store as the crash left it, read from a page of the site that does not start the app
      // (a frame kept between the look above and the crash may have written a key again).
      const look = await context.newPage();
      await look.goto(`${site.origin}/version.txt`);
      const after = await readStore(look);
      await look.close();
      for (const key of Object.keys(kept.prefs)) {
        assert.ok(key in after.prefs, `crash ${i + 1}: the kept key ${key} is gone`);
      }
      assert.ok(after.history >= before.history + kept.added,
                `crash ${i + 1}: ${after.history} workouts kept, at least ${before.history + kept.added} expected`);
      workoutsFinished = after.history;
      // The store opens and the app starts on it.
      const again = await started(context);
      assert.equal((await readStore(again)).history >= after.history, true);
      await again.close();
    }
    // Some crashes came after a workout's end: there is history to have kept.
    assert.ok(workoutsFinished > 0, "no workout finished before any crash");
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  }
});
