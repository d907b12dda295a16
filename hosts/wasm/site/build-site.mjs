// Builds the static site of the phone build into one folder:
//   node build-site.mjs OUT PAGE MODULE CONTENT
// OUT is emptied first. PAGE is the built page (index.html, app-HASH.js, app-style-HASH.css),
// MODULE the folder of entrena.js and entrena.wasm, CONTENT the app's content folder. The site:
//   index.html                 the page, whose transport is the Worker (data-transport)
//   app/                       the page's script and style, worker.js, entrena.js, entrena.wasm
//   assets/, models/           the content's pictures, clips and 3D models, as the page asks;
//                              each WAV clip as Opus (NAME.opus), which a phone downloads quickly
//   content/                   app.json, scenes/, templates/, shipped/ (which the app fetches, as
//                              from a phone's package, to copy the page it shows), and
//                              assets/NAME.wav: each clip's WAV header, whence the module takes
//                              its length (the samples are in the page's NAME.opus), and
//                              assets/NAME.webm: each video up to its Info element, whence the
//                              module takes its length (the page plays assets/NAME.webm)
//   content-files.json         what the Worker puts into the module's file system
//   manifest.webmanifest, icons/   the installable app, icons made from the app's logo
//   sw.js                      the service worker, whose cache is named after the build
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { copyFileSync, mkdirSync, readdirSync, readFileSync, renameSync, rmSync, statSync, writeFileSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const [out, page, module, content] = process.argv.slice(2);
if (!content) {
  console.error("usage: node build-site.mjs OUT PAGE MODULE CONTENT");
  process.exit(2);
}

rmSync(out, { recursive: true, force: true });
mkdirSync(join(out, "app"), { recursive: true });

function copy(from, to) {
  mkdirSync(dirname(to), { recursive: true });
  copyFileSync(from, to);
}
function copyTree(from, to, keep = () => true) {
  for (const entry of readdirSync(from, { withFileTypes: true })) {
    const source = join(from, entry.name);
    if (entry.isDirectory()) copyTree(source, join(to, entry.name), keep);
    else if (entry.isFile() && keep(entry.name)) copy(source, join(to, entry.name));
  }
}
function filesBelow(folder) {
  const found = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) found.push(...filesBelow(path));
    else if (entry.isFile()) found.push(path);
  }
  return found;
}

// ---- the clips ------------------------------------------------------------------------------
// A WAV clip as Ogg Opus for speech (mono, 24 kb/s), by Debian's ffmpeg with libopus; the same
// bytes each time for the same WAV, so each conversion is kept in a cache beside the site.
const OPUS = ["-map_metadata", "-1", "-c:a", "libopus", "-b:a", "24k", "-ac", "1",
  "-application", "voip", "-fflags", "+bitexact", "-flags:a", "+bitexact", "-f", "ogg"];
const clipCache = `${out}-clips`;
function opusOf(wav, file) {
  const key = createHash("sha256").update(OPUS.join(" ") + "\0").update(wav).digest("hex");
  const cached = join(clipCache, `${key}.opus`);
  try {
    return readFileSync(cached);
  } catch {
    // not made yet
  }
  mkdirSync(clipCache, { recursive: true });
  const made = `${cached}.${process.pid}.tmp`;
  try {
    execFileSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", "-i", file, ...OPUS, made],
      { stdio: ["ignore", "ignore", "pipe"] });
  } catch (e) {
    throw new Error(`${file}: ffmpeg could not make its Opus copy: ${e.stderr ?? e.message}`);
  }
  renameSync(made, cached);
  return readFileSync(cached);
}

// A WAV file's bytes up to the start of its samples: the RIFF header, its chunks before "data"
// and the data chunk's own header (id and size), which is all the module reads of a clip.
function wavHeader(wav, file) {
  if (wav.length < 12 || wav.toString("latin1", 0, 4) !== "RIFF" || wav.toString("latin1", 8, 12) !== "WAVE") {
    throw new Error(`${file}: not a RIFF WAVE file`);
  }
  for (let at = 12; at + 8 <= wav.length; ) {
    const size = wav.readUInt32LE(at + 4);
    if (wav.toString("latin1", at, at + 4) === "data") return wav.subarray(0, at + 8);
    at += 8 + size + (size & 1);
  }
  throw new Error(`${file}: no data chunk`);
}

// A WebM file's bytes up to the end of its Info element (after the EBML header and the Segment's
// first elements), which holds its duration: all the module reads of a video.
function webmHeader(webm, file) {
  let at = 0;
  const varInt = (keepMarker) => {
    const first = webm[at];
    if (!first) throw new Error(`${file}: not a WebM file (bad element at byte ${at})`);
    let length = 1;
    while (!(first & (0x80 >> (length - 1)))) ++length;
    let value = keepMarker ? first : first & (0xff >> length);
    for (let i = 1; i < length; ++i) value = value * 256 + webm[at + i];
    at += length;
    return { value, unknown: !keepMarker && value === 2 ** (7 * length) - 1 };
  };
  const element = () => {
    const id = varInt(true).value;
    const size = varInt(false);
    return { id, size: size.unknown ? null : size.value, start: at };
  };
  const header = element();
  if (header.id !== 0x1a45dfa3 || header.size === null) throw new Error(`${file}: not a WebM file`);
  at = header.start + header.size;
  if (element().id !== 0x18538067) throw new Error(`${file}: no Segment after the EBML header`);
  for (let i = 0; i < 16 && at < webm.length; ++i) {
    const child = element();
    if (child.size === null) break;
    at = child.start + child.size;
    if (child.id === 0x1549a966) return webm.subarray(0, at);
  }
  throw new Error(`${file}: no Info element among the Segment's first elements`);
}

// ---- the page, the module and the Worker -------------------------------------------------
// The page's script, its 3D layer and style, named after their content (app-HASH.js,
// app-layer3d-HASH.js, app-style-HASH.css).
for (const name of readdirSync(page)) {
  if (name.startsWith("app") && !/\.(br|gz)$/.test(name)) copy(join(page, name), join(out, "app", name));
}
for (const name of ["entrena.js", "entrena.wasm"]) copy(join(module, name), join(out, "app", name));
copy(join(here, "worker.js"), join(out, "app", "worker.js"));

const THEME = "#0f766e";
let index = readFileSync(join(page, "index.html"), "utf8");
const head = [
  `<meta name="theme-color" content="${THEME}">`,
  `<link rel="manifest" href="manifest.webmanifest">`,
  `<link rel="icon" href="icons/icon-192.png" sizes="192x192">`,
  `<link rel="apple-touch-icon" href="icons/icon-180.png">`,
].join("\n  ");
if (!/<html lang="es">/.test(index) || !/<\/title>/.test(index)) {
  throw new Error(`${page}/index.html: no <html lang="es"> or <title> to build the site's page on`);
}
index = index
  .replace(`<html lang="es">`, `<html lang="es" data-transport="worker" data-clips="opus">`)
  .replace(/<\/title>/, `</title>\n  ${head}`);
writeFileSync(join(out, "index.html"), index);

// ---- the content ---------------------------------------------------------------------------
const notes = (name) => name !== "README.md";
const isClip = (name) => name.endsWith(".wav");
copyTree(join(content, "assets"), join(out, "assets"), (name) => notes(name) && !isClip(name));
for (const name of readdirSync(join(content, "assets")).filter(isClip).sort()) {
  const wav = readFileSync(join(content, "assets", name));
  const stem = name.slice(0, -".wav".length);
  writeFileSync(join(out, "assets", `${stem}.opus`), opusOf(wav, join(content, "assets", name)));
  mkdirSync(join(out, "content", "assets"), { recursive: true });
  writeFileSync(join(out, "content", "assets", name), wavHeader(wav, join(content, "assets", name)));
}
// Each video whole for the page, its header for the module (content/assets/NAME.webm).
for (const name of readdirSync(join(content, "assets")).filter((n) => n.endsWith(".webm")).sort()) {
  const webm = readFileSync(join(content, "assets", name));
  mkdirSync(join(out, "content", "assets"), { recursive: true });
  writeFileSync(join(out, "content", "assets", name), webmHeader(webm, join(content, "assets", name)));
}
copyTree(join(content, "models"), join(out, "models"), notes);
copy(join(content, "app.json"), join(out, "content", "app.json"));
for (const folder of ["scenes", "templates", "shipped"]) {
  copyTree(join(content, folder), join(out, "content", folder), notes);
}
const moduleFiles = ["content", "assets", "models"]
  .flatMap((f) => filesBelow(join(out, f)))
  .filter((f) => !f.endsWith(".opus")) // the page's alone
  .filter((f) => !(f.startsWith(join(out, "assets")) && f.endsWith(".webm"))) // its header is
  .filter((f) => !relative(out, f).startsWith(join("content", "shipped"))) // fetched by the app
  .map((f) => relative(out, f).split("\\").join("/"))
  .sort();
writeFileSync(join(out, "content-files.json"), JSON.stringify({ files: moduleFiles }) + "\n");

// ---- installing: icons from the logo, the manifest ---------------------------------------
const logo = join(content, "assets", "logo.svg");
mkdirSync(join(out, "icons"), { recursive: true });
for (const size of [180, 192, 512]) {
  execFileSync("rsvg-convert", ["-w", String(size), "-h", String(size), "-o",
    join(out, "icons", `icon-${size}.png`), logo]);
}
const manifest = {
  name: "Entrena",
  short_name: "Entrena",
  description: "Entrenamientos guiados en casa y en el parque, también sin conexión.",
  lang: "es",
  dir: "ltr",
  id: "./",
  start_url: "./",
  scope: "./",
  display: "standalone",
  orientation: "portrait",
  theme_color: THEME,
  background_color: "#f4f6f8",
  categories: ["health", "fitness"],
  icons: [
    { src: "icons/icon-192.png", sizes: "192x192", type: "image/png", purpose: "any" },
    { src: "icons/icon-512.png", sizes: "512x512", type: "image/png", purpose: "any" },
  ],
};
writeFileSync(join(out, "manifest.webmanifest"), JSON.stringify(manifest, null, 2) + "\n");

// ---- the service worker: every file of the site, under the build's version ---------------
const siteFiles = filesBelow(out)
  .map((f) => relative(out, f).split("\\").join("/"))
  .sort();
const hash = createHash("sha256");
for (const f of siteFiles) {
  hash.update(f + "\0");
  hash.update(readFileSync(join(out, f)));
}
const version = hash.digest("hex").slice(0, 12);
const cached = ["./", ...siteFiles];
const sw = readFileSync(join(here, "sw.js"), "utf8")
  .replace("@VERSION@", version)
  .replace("@FILES@", JSON.stringify(cached));
writeFileSync(join(out, "sw.js"), sw);
writeFileSync(join(out, "version.txt"), version + "\n");

const bytes = siteFiles.reduce((n, f) => n + statSync(join(out, f)).size, 0);
console.log(`site ${version}: ${siteFiles.length + 1} files, ${(bytes / 1048576).toFixed(1)} MB in ${out}`);
