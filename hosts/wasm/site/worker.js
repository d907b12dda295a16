// The static site's Worker: the app's module (entrena.js, entrena.wasm) with the content in its
// file system and its store in IndexedDB. It runs the frames on the browser's clock, hands the
// page's inputs to the app between frames and posts the screen model's texts back, the same
// texts `entrena serve` streams.
//
// The store: one IndexedDB database ("entrena"; "entrena-fresh", emptied at each start, for
// ?fresh) with two object stores, "prefs" (KEY -> int or string) and "history" (the finished
// workouts in the order they were added). Each commit of the app (a frame's writes) is one
// readwrite transaction with strict durability: the browser applies all of it or nothing, and a
// write counts as kept once its transaction's "complete" event has fired (the page's
// window.entrenaSite.kept counts them).
"use strict";

importScripts("entrena.js");

const FRAME_MS = 1000 / 60;
let module = null;
let app = null;
let db = null;
let commits = 0;
// The frames' timer; null while the app sleeps. With nothing scheduled (no timer, routine,
// clip, animation or fetch, no finger down, no answer waiting for a frame) a frame would only
// move the app's clocks on, so none is asked for until a message comes: everything that can
// give the app work again comes as one (an input, an import, a web page's event, a camera's or
// a device's news). A fetch under way keeps the routine that awaits it scheduled, and writes
// the store could not take keep the app's commit pending, so neither needs a wake of its own.
// The frames slept through run at once, each with nothing to do, before the next input is
// applied (or in the tick after any other message).
let timer = null;
let unfinished = 0; // transactions handed over and not yet complete or aborted
let stopping = false;
let failedSince = false; // a transaction failed after the app handed it over

function post(message) {
  self.postMessage(message);
}

function openDatabase(name) {
  return new Promise((resolve, reject) => {
    const req = indexedDB.open(name, 1);
    req.onupgradeneeded = () => {
      req.result.createObjectStore("prefs");
      req.result.createObjectStore("history", { autoIncrement: true });
    };
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
    req.onblocked = () => reject(new Error(`the store ${name} is held by another tab`));
  });
}

function deleteDatabase(name) {
  return new Promise((resolve, reject) => {
    const req = indexedDB.deleteDatabase(name);
    req.onsuccess = () => resolve();
    req.onerror = () => reject(req.error);
    req.onblocked = () => reject(new Error(`the store ${name} is held by another tab`));
  });
}

function request(req) {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

// What the store holds, as the module's BrowserPrefs reads it.
async function snapshot() {
  const tx = db.transaction(["prefs", "history"], "readonly");
  const prefs = tx.objectStore("prefs");
  const [keys, values, history] = await Promise.all([
    request(prefs.getAllKeys()),
    request(prefs.getAll()),
    request(tx.objectStore("history").getAll()),
  ]);
  const out = { prefs: {}, history };
  keys.forEach((k, i) => (out.prefs[k] = values[i]));
  return JSON.stringify(out);
}

// One commit of the app: {"set": {KEY: value}, "replace": bool, "add": [records]}.
function commit(text) {
  if (!db) return 0;
  const batch = JSON.parse(text);
  let tx;
  try {
    tx = db.transaction(["prefs", "history"], "readwrite", { durability: "strict" });
  } catch (e) {
    return 0; // the database is closing or gone: the app keeps the writes pending
  }
  const prefs = tx.objectStore("prefs");
  for (const [key, value] of Object.entries(batch.set)) prefs.put(value, key);
  const history = tx.objectStore("history");
  if (batch.replace) history.clear();
  for (const record of batch.add) history.add(record);
  unfinished++;
  tx.oncomplete = () => {
    post({ kind: "kept", commits: ++commits, set: batch.set, replace: batch.replace,
           added: batch.add.length });
    settled();
  };
  const failed = () => {
    failedSince = true;
    post({ kind: "storeError", why: String(tx.error ?? "the transaction was aborted") });
    settled();
  };
  tx.onabort = failed;
  const answer = failedSince ? -1 : 1;
  failedSince = false;
  return answer;
}

// Puts the content into the module's file system, fetched from the site (the service worker
// answers from its cache when offline). The list is the site's content-files.json.
async function loadContent(Module) {
  const list = await (await fetch("../content-files.json")).json();
  const files = await Promise.all(
    list.files.map(async (site) => {
      const res = await fetch(`../${site}`);
      if (!res.ok) throw new Error(`${site}: ${res.status}`);
      return [site, new Uint8Array(await res.arrayBuffer())];
    }),
  );
  for (const [site, bytes] of files) {
    // assets/ and models/ are the content's own folders; the rest is under content/.
    const path = "/content/" + site.replace(/^content\//, "");
    Module.FS.mkdirTree(path.slice(0, path.lastIndexOf("/")));
    Module.FS.writeFile(path, bytes);
  }
}

function settled() {
  unfinished--;
  if (stopping && unfinished === 0) stopped();
}

// Another tab takes the app over: no more frames or inputs here; once every transaction handed
// over has completed, the store is closed and the page told, so that the other tab's app starts
// on everything kept.
function stop() {
  stopping = true;
  clearInterval(timer);
  // A start under way finishes first (its first frames' writes included).
  (starting ?? Promise.resolve()).then(() => unfinished === 0 && stopped());
}

function stopped() {
  if (!db && !app) return post({ kind: "stopped" }); // it never started
  if (!db) return; // told already
  db.close();
  db = null;
  post({ kind: "stopped" });
}

// The inputs whose answers wait for the first frame of a scene one of them loaded (the app
// shows that scene once the frame has set it up), oldest first.
const waiting = [];

function answered() {
  if (waiting.length === 0) return;
  const list = app.takeAnswers();
  if (!list) return;
  for (const a of JSON.parse(list)) post({ kind: "answer", seq: waiting.shift(), status: a.status, body: a.body });
}

// Ticks 60 times a second from now on (unless stopping), until the app is idle.
function ticking() {
  if (stopping || timer !== null) return;
  timer = setInterval(tick, FRAME_MS);
}

function tick() {
  const text = app.tick();
  answered();
  if (text) post({ kind: "event", text });
  if (app.idle()) {
    clearInterval(timer);
    timer = null;
  }
}

// `json`: the app's answer to the input `seq`, or "" when it waits (see `waiting`).
function answer(seq, json) {
  if (json) {
    const a = JSON.parse(json);
    post({ kind: "answer", seq, status: a.status, body: a.body });
  } else {
    waiting.push(seq);
  }
  answered();
  const event = app.takeEvent();
  if (event) post({ kind: "event", text: event });
}

// The page copies the web view shows: /page/NAME is NAME in the app's pages folder, written by
// the app (copied from the shipped pages, which it fetches from the site). The page gets every
// copy beside it too (its picture and script), as a server would serve them; only the copies'
// kinds, as `entrena serve` serves them.
const PAGE_KINDS = /\.(html|js|jpg)$/;
function pageFiles(page) {
  const folder = app.pagesFolder();
  const name = page.startsWith("/page/") ? page.slice("/page/".length) : "";
  let names = [];
  try {
    names = module.FS.readdir(folder).filter((n) => PAGE_KINDS.test(n));
  } catch {
    // no copies yet
  }
  if (!names.includes(name)) return { status: 404 };
  const files = {};
  for (const n of names) {
    const path = `${folder}/${n}`;
    if (module.FS.isFile(module.FS.stat(path).mode)) files[n] = module.FS.readFile(path);
  }
  return files[name] ? { status: 200, name, files } : { status: 404 };
}

function handle(m) {
  if (m.kind === "input") answer(m.seq, app.input(m.body));
  else if (m.kind === "import") answer(m.seq, app.importProgress(m.text, m.agreed ?? -1));
  else if (m.kind === "undoImport") answer(m.seq, app.undoImport());
  else if (m.kind === "export") post({ kind: "exported", seq: m.seq, text: app.exportProgress() });
  else if (m.kind === "whole") post({ kind: "event", text: app.whole() });
  else if (m.kind === "pageFiles") post({ kind: "pageFiles", seq: m.seq, ...pageFiles(m.page) });
}

async function start(options) {
  const name = options.fresh ? "entrena-fresh" : "entrena";
  if (options.fresh) await deleteDatabase(name);
  db = await openDatabase(name);
  db.onversionchange = () => db.close();
  const stored = await snapshot();
  module = await createEntrena({
    entrenaStore: { open: () => stored, commit },
    entrenaLog: (line) => {
      if (line.startsWith("error: ")) console.warn(line);
    },
    print: (line) => console.log(line),
    printErr: (line) => console.warn(line),
  });
  await loadContent(module);
  // The shipped pages are reached by the site's address, as a phone's app reaches the ones in
  // its package: the app fetches each (the service worker answers offline) into its copies.
  const shipped = new URL("../content/shipped", self.location.href).href;
  app = new module.WorkerApp("/content", "/data", options.speed, shipped);
  const why = app.start();
  if (why) throw new Error(why);
  post({ kind: "event", text: app.whole() });
  // The browser's clock drives the frames: each runs the frames due by now (the app catches up
  // a late timer in short frames, so no time is lost).
  ticking();
}

let starting = null;
self.onmessage = (e) => {
  const m = e.data;
  if (m.kind === "stop") {
    if (!stopping) stop();
    return;
  }
  if (stopping) return; // the app runs in another tab now
  if (m.kind === "start") {
    starting = start(m).catch((err) => post({ kind: "failed", why: String(err?.message ?? err) }));
    return;
  }
  if (m.kind === "whole" && !app) return; // the first model follows the start
  if (!app) {
    starting?.then(() => {
      if (!app || stopping) return;
      handle(m);
      ticking();
    });
    return;
  }
  // Inputs go in between frames, in the order they came; frames follow at their own pace.
  handle(m);
  ticking();
};
