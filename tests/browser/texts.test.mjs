// What a person reads, on every kind of screen at a phone's and a laptop's size: no file name,
// path, internal name or program value (camelCase ids, "undefined", "[object ...]") in any
// shown text or in the names and hints a screen reader gives. The web view's status shows the
// page's user agent ("ua=..."), as the app's web view does everywhere: that label is left out.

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

// Every shown text and every accessible name, hint and tooltip, inside the web frame too.
function shownTexts() {
  const out = [];
  const visit = (doc, view) => {
    const shown = (el) => {
      if (el.closest("[hidden], [data-path='Canvas/PaginaWeb/Estado']")) return false;
      const r = el.getBoundingClientRect();
      const s = view.getComputedStyle(el);
      return r.width >= 1 && r.height >= 1 && s.visibility !== "hidden" && s.display !== "none";
    };
    const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
    for (let t = walker.nextNode(); t; t = walker.nextNode()) {
      const text = t.textContent.trim();
      if (text && t.parentElement && !t.parentElement.closest("script, style") && shown(t.parentElement)) {
        out.push(text);
      }
    }
    for (const el of doc.querySelectorAll("[aria-label], [title], [alt], [placeholder]")) {
      if (!shown(el)) continue;
      for (const a of ["aria-label", "title", "alt", "placeholder"]) {
        const v = el.getAttribute(a);
        if (v && v.trim()) out.push(v.trim());
      }
    }
    for (const f of doc.querySelectorAll("iframe")) {
      if (f.contentDocument?.body && shown(f)) visit(f.contentDocument, f.contentWindow);
    }
  };
  visit(document, window);
  return out;
}

const RAW = [
  /\.(json|wav|webm|vtt|svg|html|js|glb|sqlite3)\b/i, // a file
  /\b[a-z]+[A-Z]\w*/, // a camelCase id or key (flexionT, pressPecho, menuPrincipalC)
  /\w\/\w+\//, // a path (Canvas/Menu/...)
  /\bundefined\b|\bnull\b|\bNaN\b|\[object /,
  /[A-Za-z]+Error\b/, // an exception's name
  /\b[a-z]+:[a-z]+\b/, // a key of the app's own (contacto:formulario)
];

const press = (page, label) => page.getByRole("button", { name: label, exact: true }).first().click();
// Presses the menu's button `label`, from its main page if the section on show lacks it.
async function fromMenu(page, label) {
  if ((await page.evaluate(() => window.entrena.model.scene)) !== "Menu") {
    await press(page, "Menú");
    await scene(page, "Menu");
  }
  const wanted = page.getByRole("button", { name: label, exact: true });
  // The section the menu reopened is drawn: it has the button or its way back.
  await wanted.or(page.getByRole("button", { name: "Volver", exact: true })).first().waitFor();
  if (!(await wanted.isVisible())) await press(page, "Volver");
  await wanted.first().click();
}
// The screens, each opened from the last; the menu's sections from its main page.
const screens = [
  ["login", async () => {}],
  ["menu", (p) => loggedIn(p)],
  ...["Rutinas en casa", "Rutinas al aire libre", "Consejos", "Calculadora de IMC", "Configuración",
    "Acerca de la App", "Contacto"].map((label) => [label, async (p) => {
    await fromMenu(p, label);
    if (label.startsWith("Acerca") || label === "Contacto") {
      await p.frameLocator("iframe.web-frame").getByRole("heading").first().waitFor();
    }
  }]),
  ["progreso", async (p) => {
    await fromMenu(p, "Mi progreso");
    await scene(p, "Progreso");
  }],
  ["rutina", async (p) => {
    await fromMenu(p, "Rutinas en casa");
    await press(p, "Abdominales");
    await scene(p, "AbsRutina");
    await press(p, "Plancha");
  }],
  ["tutorial", async (p) => {
    await press(p, "Ver tutorial");
    await scene(p, "Tutorial");
  }],
  ["duracion", async (p) => {
    await press(p, "Volver a la rutina");
    await scene(p, "AbsRutina");
    await press(p, "Elegir tiempo");
    await scene(p, "SelectTiempo");
  }],
  ["fin", async (p) => {
    await press(p, "5 minutos");
    await scene(p, "Cronometro");
    await press(p, "Iniciar");
    await waitForModel(p, `m.nodes.some((n) => n.text && n.text.value === "¡Ejercicio terminado!")`);
  }],
  ["ar", async (p) => {
    await press(p, "Volver al menú");
    await scene(p, "Menu");
    await fromMenu(p, "Abdominales");
    await scene(p, "AbsRutina");
    await press(p, "Plancha en RA");
    await scene(p, "AbsAR");
  }],
  ["maquina", async (p) => {
    await fromMenu(p, "Rutinas al aire libre");
    await press(p, "Press de pecho");
    await scene(p, "PressPechoRutina");
  }],
  ["mapa", async (p) => {
    await fromMenu(p, "Mapa del parque");
    await scene(p, "ZoomableMap");
  }],
];

test("no screen shows a file, a path, an internal name or a program value, on a phone or a laptop", async () => {
  const app = await startApp({ speed: 60 });
  try {
    const phone = await openApp(browser, app, { width: 390, height: 844, hasTouch: true });
    const laptop = await openApp(browser, app, { width: 1366, height: 768 });
    await waitForModel(phone, `!m.nodes.some((n) => n.path === "Canvas/Splash")`);
    const found = [];
    let seen = 0;
    for (const [name, open] of screens) {
      await open(phone);
      for (const [size, page] of [["390x844", phone], ["1366x768", laptop]]) {
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        const texts = await page.evaluate(shownTexts);
        seen += texts.length;
        for (const text of texts) {
          if (RAW.some((r) => r.test(text))) found.push(`${name} (${size}): ${text}`);
        }
      }
    }
    assert.ok(seen > 300, `${seen} texts read`);
    assert.deepEqual(found, []);
  } finally {
    await app.stop();
  }
});
