// The app on phone-sized screens held upright, with touch: the screen fills the window edge to
// edge (the room the reference canvas leaves takes the screen's own colours), on the login, the
// menu and a routine. On a laptop-sized window the phone frame stays. Screenshots of each are kept.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { launch, loggedIn, openApp, scene, shot, startApp, waitForModel } from "./harness.mjs";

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
