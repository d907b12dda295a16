// The app used from the keyboard: a press that swaps the pressed button leaves the focus on the
// control that took its place, and a new screen gives the focus to its heading.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { launch, loggedIn, openApp, scene, startApp, waitForModel } from "./harness.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// What has the focus: its role, its name and the path of the node it draws.
const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    return {
      role: el?.getAttribute("role") ?? el?.tagName.toLowerCase() ?? "",
      name: el?.textContent?.trim() ?? "",
      path: el?.closest("[data-path]")?.getAttribute("data-path") ?? "",
    };
  });

test("the focus follows a press that swaps its button and goes to a new screen's heading", async () => {
  const app = await startApp();
  try {
    const page = await openApp(browser, app, { width: 1366, height: 768 });
    await loggedIn(page);
    // The menu's section button gives way to the section: the focus stays on the screen.
    const home = page.getByRole("button", { name: "Rutinas en casa", exact: true });
    await home.focus();
    await page.keyboard.press("Enter");
    await waitForModel(page, `m.nodes.some((n) => n.button && n.button.label === "Abdominales")`);
    await page.waitForFunction(() => document.activeElement !== document.body);
    const inSection = await focused(page);
    assert.equal(inSection.role, "button", JSON.stringify(inSection));
    assert.notEqual(inSection.name, "Rutinas en casa");

    // A new screen: its heading has the focus.
    await page.getByRole("button", { name: "Abdominales", exact: true }).focus();
    await page.keyboard.press("Enter");
    await scene(page, "AbsRutina");
    await page.waitForFunction(() => document.activeElement?.getAttribute("role") === "heading");

    // Starting the workout swaps Iniciar for Reiniciar in its place: the focus goes with it.
    await page.getByRole("button", { name: "Iniciar", exact: true }).focus();
    await page.keyboard.press("Enter");
    await page.getByRole("button", { name: "Reiniciar", exact: true }).waitFor();
    await page.waitForFunction(() => document.activeElement?.tagName === "BUTTON");
    const after = await focused(page);
    assert.notEqual(after.name, "Iniciar", JSON.stringify(after));
    assert.deepEqual(page.problems, []);
  } finally {
    await app.stop();
  }
});
