// The page of Entrena's browser host: follows the app's screen model (the whole model, then
// JSON Patch per changed frame) and draws it; sends the person's presses, typing and touches
// back as inputs. The transport (transport.ts) is serve's event stream or the static site's
// Worker.

import { ModelFollower } from "./follow";
import { CANVAS_HEIGHT, CANVAS_WIDTH, type ScreenModel, type ScreenNode } from "./model";
import { coverIndex, UiRenderer } from "./render";
import { Sound, type Played } from "./audio";
import { WebFrame } from "./webframe";
import type { Drawn, Layer3d, XrReport } from "./layer3d";
import { pageTransport, type ProgressPath } from "./transport";

interface EntrenaHooks {
  model: ScreenModel | null;
  played: Played[];
  drawn: Drawn[];
  xr?: XrReport; // a device's AR session
  connected: boolean;
  keepAwake: boolean; // the page wants the screen kept awake (a workout's clock runs)
  audible: boolean; // sound can be heard: unlocked by a press, and the global pause off
  wakeLock: boolean; // and the browser granted it
  version: number;
  soundElsewhere: boolean; // another tab of the app has the sound; this one is silent
}

declare global {
  interface Window {
    entrena: EntrenaHooks;
  }
}

const stage = document.getElementById("stage")!;
const phone = document.getElementById("phone")!;
const ui = document.getElementById("ui")!;
const status = document.getElementById("connection")!;
const unsaved = document.getElementById("unsaved")!;
const canvas = document.getElementById("layer3d") as HTMLCanvasElement;

const sound = new Sound();
const hooks: EntrenaHooks = {
  model: null,
  played: sound.played,
  drawn: [],
  connected: false,
  keepAwake: false,
  audible: false,
  wakeLock: false,
  version: 0,
  soundElsewhere: false,
};
// What the layer draws and whether sound is heard change between models too (a 3D model
// arriving, the audio unlocking), and a model comes only when the screen changes: both are
// read when asked for.
Object.defineProperty(hooks, "drawn", { get: (): Drawn[] => layer()?.drawn() ?? [] });
Object.defineProperty(hooks, "audible", { get: () => sound.audible });
window.entrena = hooks;
const transport = pageTransport(status);
// serve sends the page with the screen as it was then: it is drawn once the page is set up, and
// the stream, asked for first, follows on from its version (the static site's Worker sends the
// whole model).
const follower = new ModelFollower();
const given = document.getElementById("entrena-model");
if (given?.textContent) {
  try {
    follower.whole(given.textContent, Number(given.dataset.version) || 0);
  } catch {
    // not a model: the stream brings the whole one
  }
}
connect();

// Resolves to whether the app was busy (503: the input can be sent again).
async function send(input: object): Promise<{ busy: boolean }> {
  try {
    const res = await transport.send(input);
    if (res.status === 401) status.textContent = "La sesión ha caducado: abre de nuevo la dirección que mostró entrena.";
    return { busy: res.status === 503 };
  } catch {
    status.textContent = "Sin conexión con la app.";
    return { busy: false };
  }
}

// ---- one tab plays the sound ------------------------------------------------------------
// Two tabs on one app would say everything twice: the tab a person last pressed in has the
// sound, the others are silent and say so.

const soundNote = document.createElement("p");
soundNote.className = "sound-elsewhere";
soundNote.setAttribute("role", "status");
soundNote.hidden = true;
document.body.append(soundNote);
const tabs = "BroadcastChannel" in window ? new BroadcastChannel("entrena-sonido") : null;
let hasSound = false;
function showSoundNote(): void {
  hooks.soundElsewhere = sound.silent;
  soundNote.hidden = !sound.silent;
  soundNote.textContent = sound.silent
    ? "Esta pestaña está en silencio: el sonido suena en otra pestaña de Entrena. Pulsa un botón aquí para oírlo aquí."
    : "";
}
function takeSound(): void {
  sound.unlock();
  if (hasSound) return;
  hasSound = true;
  sound.silent = false;
  tabs?.postMessage("sonido");
  showSoundNote();
}
tabs?.addEventListener("message", (e: MessageEvent) => {
  if (e.data === "sonido") {
    hasSound = false;
    sound.silent = true;
    showSoundNote();
  } else if (e.data === "quien" && hasSound) {
    tabs.postMessage("sonido");
  }
});
// A tab opened while another has the sound learns it at once.
tabs?.postMessage("quien");

const renderer = new UiRenderer(ui, {
  press(node: ScreenNode) {
    takeSound();
    void send({ type: "press", id: node.id });
  },
  type(node: ScreenNode, text: string) {
    void send({ type: "type", id: node.id, text });
  },
});

const web = new WebFrame(
  stage,
  (event) => void send({ type: "web", ...event }),
  (page, url) => transport.framePage(page, url),
);

// The 3D layer (three.js, most of the page's script, in a file of its own; a WebGL context and
// its first frame: tens of milliseconds) is loaded and made once the first screen has been
// painted, not before it; whatever asks for it sooner (a screen with 3D, a test reading what it
// draws) starts it then. It is also the sender of touches outside the controls.
let layer3d: Layer3d | null = null;
let layerLoading = false;
let layerSoon = false;
// The layer if it is made; otherwise starts loading it and gives null.
function layer(): Layer3d | null {
  if (!layer3d && !layerLoading) {
    layerLoading = true;
    import("./layer3d").then(
      ({ startLayer3d }) => {
        layer3d = startLayer3d(canvas, { send, nodeElement: (path) => renderer.elementByPath(path) });
        if (model) layer3d.update(model);
      },
      (e: unknown) => {
        // Asked for again by the next screen that needs it.
        layerLoading = false;
        console.error("the 3D layer did not load", e);
      },
    );
  }
  return layer3d;
}
// Once the next frame is painted and the page has nothing else to do.
function makeLayerSoon(): void {
  if (layerSoon || layer3d) return;
  layerSoon = true;
  requestAnimationFrame(() => {
    if ("requestIdleCallback" in window) requestIdleCallback(() => layer(), { timeout: 250 });
    else setTimeout(layer, 0);
  });
}
Object.defineProperty(hooks, "xr", {
  get: (): XrReport => layer()?.xr() ?? { session: null, hit: null },
  enumerable: true,
});

const SLOT_PATH = "Canvas/Copia";
const SCREEN = "#f4f6f8"; // the screen's background (style.css: #phone, #stage)

// ---- fitting the reference canvas to the window -----------------------------------------

// On a phone the screen is the whole window: the canvas is scaled to fit inside the safe area
// (the notch and the home bar stay clear) and centred; what it leaves above and below is the
// screen's own background, so there is no band. On a wide window it keeps its phone frame.
function fit(): void {
  const narrow = window.innerWidth < 700;
  document.body.classList.toggle("full-screen", narrow);
  let scale: number;
  if (narrow) {
    phone.style.width = `${window.innerWidth}px`;
    phone.style.height = `${window.innerHeight}px`;
    const safe = getComputedStyle(phone);
    const top = parseFloat(safe.paddingTop) || 0;
    const right = parseFloat(safe.paddingRight) || 0;
    const bottom = parseFloat(safe.paddingBottom) || 0;
    const left = parseFloat(safe.paddingLeft) || 0;
    const width = Math.max(1, window.innerWidth - left - right);
    const height = Math.max(1, window.innerHeight - top - bottom);
    scale = Math.min(width / CANVAS_WIDTH, height / CANVAS_HEIGHT);
    stage.style.left = `${left + (width - CANVAS_WIDTH * scale) / 2}px`;
    stage.style.top = `${top + (height - CANVAS_HEIGHT * scale) / 2}px`;
  } else {
    const margin = 48;
    scale = Math.min(
      (window.innerWidth - margin) / CANVAS_WIDTH,
      (window.innerHeight - margin) / CANVAS_HEIGHT,
    );
    phone.style.width = `${CANVAS_WIDTH * scale}px`;
    phone.style.height = `${CANVAS_HEIGHT * scale}px`;
    stage.style.left = "0px";
    stage.style.top = "0px";
  }
  stage.style.transform = `scale(${scale})`;
  stage.dataset.scale = String(scale);
  // Type and hit areas for another scale: the screen is drawn again (once this script has run,
  // on the first fit).
  if (renderer.setScale(scale)) queueMicrotask(() => model && changed());
}

// The room the canvas leaves on a full screen takes the colours of the screen's own edges: above,
// the top-most full-width node at the canvas' top; below, the one at its bottom. A cover over the
// whole canvas (a card's dimmed backdrop) spreads over the room itself (render.ts), so the edges
// are those of the screen under it.
function edgeColour(nodes: ScreenNode[], atTop: boolean): string {
  const cover = coverIndex(nodes);
  for (let i = (cover >= 0 ? cover : nodes.length) - 1; i >= 0; i--) {
    const n = nodes[i]!;
    const r = n.rect;
    if (!n.color || !r || r.x > 0 || r.x + r.w < CANVAS_WIDTH) continue;
    if (atTop ? r.y <= 0 && r.y + r.h > 0 : r.y < CANVAS_HEIGHT && r.y + r.h >= CANVAS_HEIGHT) return n.color;
  }
  return "";
}
// Around a camera's view the room is dark, as a camera's own screen is around its picture.
const CAMERA_ROOM = "#111827";
let edges = "";
function paintEdges(m: ScreenModel): void {
  // In a device's AR session the room is see-through, over the camera (3d/xr.ts); painted
  // again once the session ends.
  if (document.body.classList.contains("xr-session")) {
    edges = "session";
    return;
  }
  const top = m.ar ? CAMERA_ROOM : edgeColour(m.nodes, true);
  const bottom = m.ar ? CAMERA_ROOM : edgeColour(m.nodes, false);
  // An edge without a coloured node has the screen's own background, which the canvas also has.
  const background = top || bottom ? `linear-gradient(${top || SCREEN} 50%, ${bottom || SCREEN} 50%)` : "";
  if (edges === background) return;
  edges = background;
  phone.style.background = background;
}
window.addEventListener("resize", fit);
fit();

// ---- touches: the 3D layer sends them; a touch anywhere lets sound play ----------------------

stage.addEventListener("pointerdown", () => takeSound());
window.addEventListener("keydown", () => takeSound(), { once: true });

// ---- the tips video -----------------------------------------------------------------------

// A video's Spanish captions are the WebVTT file of its name beside it (consejos.webm:
// consejos.vtt), shown from the start; the video's own controls turn them off.
function captionsFor(el: HTMLVideoElement, clip: string): void {
  el.querySelectorAll("track").forEach((t) => t.remove());
  const track = document.createElement("track");
  track.kind = "captions";
  track.srclang = "es";
  track.label = "Español";
  track.default = true;
  track.src = `/assets/${encodeURIComponent(clip.replace(/\.[^.]*$/, ""))}.vtt`;
  el.append(track);
  // `default` shows a track that is there when the video starts; one added later is shown here.
  track.track.mode = "showing";
}

const videos = new Map<number, HTMLVideoElement>();
// A video is laid out in the window's own pixels, as the web frame is, and scaled back into the
// canvas: its own controls and captions are the browser's, sized for a finger and an eye only
// at that size.
function sizeVideo(el: HTMLVideoElement): void {
  const holder = el.parentElement;
  if (!holder) return;
  const scale = Number(stage.dataset.scale) || 1;
  const s = el.style;
  s.width = `${holder.offsetWidth * scale}px`;
  s.height = `${holder.offsetHeight * scale}px`;
  s.transform = `scale(${1 / scale})`;
  s.transformOrigin = "0 0";
  s.borderRadius = `${(parseFloat(getComputedStyle(holder).borderTopLeftRadius) || 0) * scale}px`;
}
window.addEventListener("resize", () => videos.forEach(sizeVideo)); // after fit()

function showVideos(model: ScreenModel): void {
  const live = new Set<number>();
  for (const v of model.videos) {
    live.add(v.id);
    let el = videos.get(v.id);
    const holder = renderer.elementByPath(v.path);
    if (!el) {
      el = document.createElement("video");
      el.className = "video";
      el.playsInline = true;
      el.controls = true;
      el.preload = "auto";
      el.poster = "/assets/consejos.svg";
      el.dataset.path = v.path;
      el.setAttribute("aria-label", "Video de consejos");
      // The app starts the video by itself, which a browser allows only without sound; once
      // the person starts it (or touches its controls) its sound is theirs to set.
      el.muted = true;
      const video = el;
      const byPerson = (): void => {
        video.dataset.person = "true";
      };
      el.addEventListener("pointerdown", byPerson);
      el.addEventListener("keydown", byPerson);
      el.addEventListener("play", () => {
        if (video.dataset.person) video.muted = false;
      });
      videos.set(v.id, el);
    }
    if (holder && el.parentElement !== holder) holder.append(el);
    sizeVideo(el);
    const src = v.clip ? `/assets/${encodeURIComponent(v.clip)}` : "";
    if (src && !el.src.endsWith(src)) {
      el.src = src;
      captionsFor(el, v.clip);
    }
    el.loop = v.loop ?? false;
    // The app's start and stop reach the video when they happen; in between, its own controls
    // (pause, play, mute) are the person's and are not undone here.
    const wasPlaying = el.dataset.playing === "true";
    if (v.playing && !wasPlaying && el.paused && src) void el.play().catch(() => undefined);
    if (!v.playing && wasPlaying && !el.paused) el.pause();
    el.dataset.playing = String(v.playing);
  }
  for (const [id, el] of videos) {
    if (!live.has(id)) {
      el.pause();
      el.remove();
      videos.delete(id);
    }
  }
}

// ---- keeping the screen awake while a workout's clock runs ---------------------------------

let wakeLock: WakeLockSentinel | null = null;
async function keepAwake(on: boolean): Promise<void> {
  hooks.keepAwake = on;
  if (on && !wakeLock && "wakeLock" in navigator) {
    try {
      wakeLock = await navigator.wakeLock.request("screen");
      wakeLock.addEventListener("release", () => {
        wakeLock = null;
        hooks.wakeLock = false;
      });
      hooks.wakeLock = true;
    } catch {
      // refused (a hidden page, a policy): the screen may sleep
    }
  } else if (!on && wakeLock) {
    const lock = wakeLock;
    wakeLock = null;
    hooks.wakeLock = false;
    await lock.release();
  }
}

// ---- exporting and importing the progress (on "Mi progreso") ------------------------------

// What came of an import or an undo. The app sends a code and its reason in Spanish (made in
// one place, the app's); the page only says which file it was about. Answers without a reason
// come from before the app was reached (a file too large, a busy app).
interface ProgressAnswer {
  applied?: boolean;
  code?: string;
  reason?: string;
  error?: string;
  replaces?: number;
}

function reasonOf(status: number, answer: ProgressAnswer): string {
  if (answer.reason) return answer.reason;
  if (status === 413) return "el archivo es demasiado grande para ser una copia de progreso";
  if (status === 503) return "la app está ocupada; inténtalo de nuevo";
  return `la app respondió con el error ${status}`;
}

async function progressRequest(path: ProgressPath, body?: string, agreed?: number): Promise<[number, ProgressAnswer]> {
  const res = await transport.progress(path, body ?? "", agreed);
  const answer = res.body as ProgressAnswer;
  return [res.status === 200 && answer.applied ? 200 : res.status, answer];
}

// `ok` when it was done; else what `subject` is now (applied but not saved yet) or what was
// `refused` and why.
interface Words {
  ok: string;
  subject: string;
  refused: string;
}

function showOutcome(words: Words, status: number, answer: ProgressAnswer): void {
  const { ok, subject, refused } = words;
  if (status === 200) {
    progressResult.textContent = ok;
  } else if (answer.code === "not-saved") {
    progressResult.textContent = `${subject} ${answer.reason}.`;
  } else {
    progressResult.textContent = `${refused}: ${reasonOf(status, answer)}.`;
  }
  // The app's detail in English, kept off the screen for whoever looks into the page.
  progressResult.dataset.error = status === 200 ? "" : (answer.error ?? "");
  progressResult.dataset.code = status === 200 ? "ok" : (answer.code ?? String(status));
}

const progressFile = document.getElementById("progress-file")!;

// The bar sits in the room the progress screen leaves for it (its node "Canvas/Copia"), laid out
// in the window's own pixels so that its buttons keep their size whatever the canvas' scale.
function placeProgressFile(): void {
  const slot = progressFile.hidden ? null : renderer.elementByPath(SLOT_PATH);
  progressFile.classList.toggle("in-screen", slot !== null);
  if (!slot) return;
  if (progressFile.parentElement !== phone) phone.append(progressFile);
  const at = slot.getBoundingClientRect();
  const frame = phone.getBoundingClientRect();
  const s = progressFile.style;
  // Held at the room's foot: a long answer makes it grow upwards rather than off the screen.
  s.left = `${at.left - frame.left}px`;
  s.bottom = `${frame.bottom - at.bottom}px`;
  s.width = `${at.width}px`;
  s.minHeight = `${at.height}px`;
}
window.addEventListener("resize", placeProgressFile); // after fit(), registered first
const importInput = document.getElementById("import-progress") as HTMLInputElement;
const undoImport = document.getElementById("undo-import") as HTMLButtonElement;
const progressResult = document.getElementById("progress-file-result")!;
// An import that would replace stored sessions: the app says how many, the person is asked,
// and only a yes sends it again, agreeing to that many. "true" when they agreed.
const question = document.getElementById("import-question") as HTMLDialogElement;
const questionText = document.getElementById("import-question-text")!;
function agrees(text: string): Promise<boolean> {
  questionText.textContent = text;
  question.showModal();
  return new Promise((done) => {
    const answered = (yes: boolean) => (): void => {
      replace.removeEventListener("click", onYes);
      cancel.removeEventListener("click", onNo);
      question.removeEventListener("cancel", onNo);
      if (question.open) question.close();
      importInput.focus();
      done(yes);
    };
    const replace = document.getElementById("import-replace")!;
    const cancel = document.getElementById("import-cancel")!;
    const onYes = answered(true);
    const onNo = answered(false);
    replace.addEventListener("click", onYes);
    cancel.addEventListener("click", onNo);
    question.addEventListener("cancel", onNo); // Escape
  });
}

importInput.addEventListener("change", async () => {
  const file = importInput.files?.[0];
  importInput.value = "";
  if (!file) return;
  progressResult.textContent = "Importando…";
  delete progressResult.dataset.code;
  try {
    const text = await file.text();
    let [status, answer] = await progressRequest("/import", text);
    // Asked again if the history changed while the question was open.
    while (answer.code === "asks-first" && typeof answer.replaces === "number") {
      progressResult.textContent = "";
      if (!(await agrees(`Importar ${file.name} ${answer.reason}. Podrás volver atrás con «Deshacer importación».`))) {
        progressResult.textContent = `No se importó nada de ${file.name}: tu progreso sigue como estaba.`;
        progressResult.dataset.error = "";
        progressResult.dataset.code = "cancelled";
        return;
      }
      [status, answer] = await progressRequest("/import", text, answer.replaces);
    }
    showOutcome({
      ok: `Progreso importado de ${file.name}.`,
      subject: `El progreso de ${file.name}`,
      refused: `No se importó nada de ${file.name}`,
    }, status, answer);
  } catch {
    progressResult.textContent = "No se importó nada: sin conexión con la app.";
  }
});
undoImport.addEventListener("click", async () => {
  progressResult.textContent = "Deshaciendo…";
  try {
    const [status, answer] = await progressRequest("/import/undo");
    showOutcome({
      ok: "Se volvió al progreso de antes de la última importación.",
      subject: "El progreso de antes de la última importación",
      refused: "No se deshizo nada",
    }, status, answer);
  } catch {
    progressResult.textContent = "No se deshizo nada: sin conexión con la app.";
  }
});

// ---- the model stream ---------------------------------------------------------------------

let model: ScreenModel | null = null;
let drawPending = false;
let screenMarked = false;
// The nodes changed since the last draw (null: any may have).
let touched: Set<number> | null = new Set();
function draw(): void {
  drawPending = false;
  if (!model) return;
  // What did not change is not written again: a patch touches the elements of its nodes alone.
  if (document.body.dataset.scene !== model.scene) document.body.dataset.scene = model.scene;
  if (progressFile.hidden !== !model.progressScreen) progressFile.hidden = !model.progressScreen;
  if (unsaved.hidden !== !model.unsaved) unsaved.hidden = !model.unsaved;
  renderer.render(model, touched);
  touched = new Set();
  // The moment the first screen is in the page, for whoever measures it (the benchmark reads
  // the paint that follows this mark).
  if (!screenMarked && model.nodes.length > 0) {
    screenMarked = true;
    performance.mark("entrena-first-screen");
  }
  placeProgressFile();
  paintEdges(model);
  showVideos(model);
  web.update(model);
  sound.update(model);
  // A screen that shows 3D needs the layer now; any other lets it wait for the paint.
  if (layer3d) layer3d.update(model);
  else if (model.models.length > 0 || model.ar) layer();
  else makeLayerSoon();
  void keepAwake(model.workoutRunning);
}
// Each model is drawn as it arrives (the stream sends at most one per frame), so a press shows
// on the next paint; a burst that arrives within one task is drawn once. `nodes`: the nodes it
// changed (null: any may have).
function changed(nodes: Set<number> | null = null): void {
  if (!nodes || !touched) touched = null;
  else for (const i of nodes) touched.add(i);
  hooks.model = model;
  if (!drawPending) {
    drawPending = true;
    queueMicrotask(draw);
  }
}

function connect(): void {
  transport.connect({
    open() {
      hooks.connected = true;
      status.textContent = "";
    },
    model(text, version) {
      model = follower.whole(text, version);
      hooks.version = follower.version;
      changed();
    },
    patch(text, version) {
      const outcome = follower.patch(text, version);
      if (outcome === "applied") {
        model = follower.model;
        hooks.version = follower.version;
        changed(follower.touched);
      } else if (outcome === "out of step") {
        // Start again from the whole model.
        model = null;
        connect();
      }
    },
    error() {
      hooks.connected = false;
      status.textContent = "Reconectando con la app…";
    },
  }, follower.model ? follower.version : 0);
}
if (follower.model) {
  model = follower.model;
  hooks.version = follower.version;
  changed();
}
