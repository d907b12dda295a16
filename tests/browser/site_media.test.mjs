// The phone build's site (build/wasm/site, or ENTRENA_SITE) carries its media in forms a phone
// downloads quickly: without the tips video it is at most 8 MB; every clip the content names is
// in it as Ogg Opus, which the page plays, beside the clip's WAV header, from which the module
// takes the clip's length; chromium decodes each Opus clip to that length.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { createRequire } from "node:module";
import { root, scene, waitForModel, loggedIn, node } from "./harness.mjs";
import { serveSite } from "./site_server.mjs";

const require = createRequire(join(root, "hosts/web/page/node_modules/x.js"));
const { chromium } = require("playwright-core");

const siteFolder = process.env.ENTRENA_SITE ?? join(root, "build/wasm/site");
const content = join(root, "content");
const TIPS_VIDEO = "assets/consejos.webm";
const BUDGET = 8 * 1000 * 1000;

function filesBelow(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? filesBelow(join(folder, e.name)) : [join(folder, e.name)]);
}

// A WAV file's length in seconds from its header (data chunk size over byte rate), and where its
// samples start.
function wavHeader(bytes, name) {
  assert.equal(bytes.toString("latin1", 0, 4), "RIFF", `${name}: RIFF`);
  assert.equal(bytes.toString("latin1", 8, 12), "WAVE", `${name}: WAVE`);
  let byteRate = 0;
  for (let at = 12; at + 8 <= bytes.length; ) {
    const id = bytes.toString("latin1", at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === "fmt ") byteRate = bytes.readUInt32LE(at + 16);
    if (id === "data") return { seconds: size / byteRate, samplesAt: at + 8 };
    at += 8 + size + (size & 1);
  }
  assert.fail(`${name}: no data chunk`);
}

// The clips: every WAV of the content's assets and every WAV name its scenes, templates and
// app.json give.
function clipNames() {
  const names = new Set(readdirSync(join(content, "assets")).filter((n) => n.endsWith(".wav")));
  const texts = [join(content, "app.json"), ...filesBelow(join(content, "scenes")),
    ...filesBelow(join(content, "templates"))];
  for (const file of texts) {
    for (const m of readFileSync(file, "utf8").matchAll(/[\w.-]+\.wav\b/g)) names.add(m[0]);
  }
  return [...names].sort();
}

function clipLength(name) {
  return wavHeader(readFileSync(join(content, "assets", name)), name).seconds;
}

test("the site without the tips video is at most 8 MB", () => {
  assert.ok(existsSync(join(siteFolder, TIPS_VIDEO)), `${TIPS_VIDEO} is where the site keeps it`);
  let bytes = 0;
  for (const file of filesBelow(siteFolder)) {
    if (relative(siteFolder, file) !== TIPS_VIDEO) bytes += statSync(file).size;
  }
  assert.ok(bytes <= BUDGET, `the site is ${(bytes / 1e6).toFixed(2)} MB without the tips video`);
});

test("every clip the content names is Opus for the page and a WAV header for the module", () => {
  const names = clipNames();
  assert.ok(names.length > 40, `${names.length} clips`);
  const moduleFiles = new Set(JSON.parse(readFileSync(join(siteFolder, "content-files.json"), "utf8")).files);
  for (const name of names) {
    const stem = name.slice(0, -".wav".length);
    const opus = readFileSync(join(siteFolder, "assets", `${stem}.opus`));
    // An Ogg stream whose first page holds the Opus identification header, one channel.
    assert.equal(opus.toString("latin1", 0, 4), "OggS", `${stem}.opus is Ogg`);
    const head = opus.indexOf("OpusHead");
    assert.ok(head > 0 && head < 64, `${stem}.opus starts with OpusHead`);
    assert.equal(opus[head + 9], 1, `${stem}.opus is mono`);
    assert.ok(!existsSync(join(siteFolder, "assets", name)), `the page's assets hold no ${name}`);

    const source = readFileSync(join(content, "assets", name));
    const kept = readFileSync(join(siteFolder, "content", "assets", name));
    const { samplesAt } = wavHeader(source, name);
    assert.deepEqual(kept, source.subarray(0, samplesAt), `${name}: the header alone`);
    assert.ok(moduleFiles.has(`content/assets/${name}`), `the module gets ${name}`);
    assert.ok(!moduleFiles.has(`assets/${stem}.opus`), `the module is not given ${stem}.opus`);
  }
});

let site;
let browser;
before(async () => {
  site = await serveSite(siteFolder);
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: ["--disable-gpu", "--autoplay-policy=no-user-gesture-required"],
  });
});
after(async () => {
  await browser?.close();
  await site?.close();
});

test("chromium decodes every Opus clip of the site to its WAV's length", async () => {
  const page = await browser.newPage();
  await page.goto(`${site.origin}/content-files.json`);
  const names = clipNames();
  const decoded = await page.evaluate(async (stems) => {
    const out = {};
    for (const stem of stems) {
      const bytes = await (await fetch(`/assets/${stem}.opus`)).arrayBuffer();
      const ctx = new OfflineAudioContext(1, 1, 48000);
      try {
        out[stem] = (await ctx.decodeAudioData(bytes)).duration;
      } catch (e) {
        out[stem] = String(e);
      }
    }
    return out;
  }, names.map((n) => n.slice(0, -".wav".length)));
  for (const name of names) {
    const stem = name.slice(0, -".wav".length);
    const seconds = decoded[stem];
    assert.equal(typeof seconds, "number", `${stem}.opus decodes: ${seconds}`);
    assert.ok(Math.abs(seconds - clipLength(name)) < 0.01,
      `${stem}.opus lasts ${seconds} s, ${name} ${clipLength(name)} s`);
  }
  await page.close();
});

test("the site's page plays a workout's clips from their Opus files, their lengths from the module", async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true });
  try {
    const page = await context.newPage();
    const asked = [];
    page.on("request", (r) => {
      const path = new URL(r.url()).pathname;
      if (/^\/assets\/.*\.(wav|opus)$/.test(path)) asked.push(path);
    });
    const opusAnswered = new Set();
    page.on("response", (r) => {
      const path = new URL(r.url()).pathname;
      if (path.endsWith(".opus") && r.ok()) opusAnswered.add(path);
    });
    await page.goto(`${site.origin}/?fresh`);
    await waitForModel(page, `m.scene !== ""`, { timeout: 60000 });
    await loggedIn(page);
    await page.getByRole("button", { name: "Rutinas en casa", exact: true }).tap();
    await page.getByRole("button", { name: "Abdominales", exact: true }).tap();
    await scene(page, "AbsRutina");
    await node(page, "Canvas/PanAbs/Temporizador/Iniciar").tap();
    await waitForModel(page, `m.audio.some((a) => a.clip === "audio_abs.wav" && a.playing)`);
    const length = await page.evaluate(
      () => window.entrena.model.audio.find((a) => a.clip === "audio_abs.wav").length);
    assert.ok(Math.abs(length - clipLength("audio_abs.wav")) < 0.001, `the module says ${length} s`);

    const played = await page.evaluate(() => [...new Set(window.entrena.played.map((p) => p.clip))]);
    assert.ok(played.includes("audio_abs.wav"), `played: ${played}`);
    const wanted = played.map((c) => `/assets/${c.replace(/\.wav$/, ".opus")}`);
    for (const path of wanted) {
      if (opusAnswered.has(path)) continue;
      await page.waitForResponse((r) => new URL(r.url()).pathname === path && r.ok());
    }
    assert.deepEqual(asked.filter((p) => p.endsWith(".wav")), [], "no WAV asked for");
  } finally {
    await context.close();
  }
});

test("the site's tips video shows its Spanish captions, served as WebVTT", async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true });
  try {
    const page = await context.newPage();
    const vtt = page.waitForResponse((r) => new URL(r.url()).pathname === "/assets/consejos.vtt");
    await page.goto(`${site.origin}/?fresh`);
    await waitForModel(page, `m.scene !== ""`, { timeout: 60000 });
    await loggedIn(page);
    await page.getByRole("button", { name: "Consejos", exact: true }).tap();
    const answer = await vtt;
    assert.equal(answer.status(), 200);
    assert.match(answer.headers()["content-type"], /^text\/vtt/);
    await page.waitForFunction(() => {
      const t = document.querySelector("video track");
      return t && t.srclang === "es" && t.track.mode === "showing" && t.track.cues?.length > 0;
    });
    const text = await page.evaluate(() =>
      [...document.querySelector("video track").track.cues].map((c) => c.text).join(" "));
    assert.match(text.replace(/\s+/g, " "), /^Calienta cinco minutos antes de empezar/);
    // The module has only the video's header, and takes from it the length the browser finds in
    // the whole file.
    const whole = readFileSync(join(siteFolder, TIPS_VIDEO));
    const header = readFileSync(join(siteFolder, "content", TIPS_VIDEO));
    assert.ok(header.length < 4096 && whole.subarray(0, header.length).equals(header),
              `the module's ${TIPS_VIDEO} is the first ${header.length} bytes of the page's`);
    await page.waitForFunction(() => document.querySelector("video")?.readyState >= 1);
    const [modelLength, browserLength] = await page.evaluate(() =>
      [window.entrena.model.videos[0].length, document.querySelector("video").duration]);
    assert.ok(modelLength > 0 && Math.abs(modelLength - browserLength) < 0.05,
              `the module says ${modelLength} s, the browser ${browserLength} s`);
  } finally {
    await context.close();
  }
});
