// How the page talks to the app. Served by `entrena serve`: server-sent events bring the model
// and `POST /input` takes inputs. In the static site (the phone build, `<html
// data-transport="worker">`) the app runs in a Worker of the page, and the same model texts and
// answers go by messages. Everything else in the page is the same for both.

import { servedPage, type FramePage } from "./webframe";

// What the app answers to an input or an import: the HTTP status serve gives and its body.
export interface Answer {
  status: number;
  body: {
    applied?: boolean;
    error?: string;
    version?: number;
    code?: string;
    reason?: string;
    // "asks-first": the stored sessions the import would replace, and the file's own.
    replaces?: number;
    brings?: number;
  };
}

// serve's addresses for importing a progress file (its text the body; ?reemplaza=N once the
// person agreed to replace N stored sessions) and for undoing the last import.
export type ProgressPath = "/import" | "/import/undo";

export interface ModelListener {
  open(): void;
  // The whole model (JSON text) at `version`.
  model(text: string, version: number): void;
  // A JSON Patch (text) from the model of version - 1.
  patch(text: string, version: number): void;
  // The connection is gone (serve: the stream reconnects by itself).
  error(): void;
}

export interface Transport {
  // Starts the model's stream; a second call starts again. A page that has the model of version
  // `since` (> 0) gets what changed after it, else the whole model first.
  connect(listener: ModelListener, since?: number): void;
  // Sends one input (the body of serve's POST /input); rejects when the app cannot be reached.
  send(input: object): Promise<Answer>;
  // Imports a progress file (its text; `agreed`: the stored sessions the person agreed to
  // replace) or undoes the last import; rejects when the app cannot be reached.
  progress(path: ProgressPath, body: string, agreed?: number): Promise<Answer>;
  // What the web frame shows for the view's page `page` (its address in the model) loaded from
  // `url`.
  framePage(page: string, url: string): Promise<FramePage>;
}

// ---- served by `entrena serve` ------------------------------------------------------------

async function post(path: string, body: string): Promise<Answer> {
  const res = await fetch(path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body,
  });
  const answer = (await res.json().catch(() => ({}))) as Answer["body"];
  return { status: res.status, body: answer };
}

class ServerTransport implements Transport {
  private events: EventSource | null = null;

  connect(listener: ModelListener, since = 0): void {
    this.events?.close();
    const events = new EventSource(since > 0 ? `/events?since=${since}` : "/events");
    this.events = events;
    events.addEventListener("open", () => listener.open());
    events.addEventListener("model", (e) => {
      const m = e as MessageEvent;
      listener.model(m.data as string, Number(m.lastEventId));
    });
    events.addEventListener("patch", (e) => {
      const m = e as MessageEvent;
      listener.patch(m.data as string, Number(m.lastEventId));
    });
    events.addEventListener("error", () => listener.error());
  }

  send(input: object): Promise<Answer> {
    return post("/input", JSON.stringify(input));
  }

  progress(path: ProgressPath, body: string, agreed?: number): Promise<Answer> {
    return post(agreed === undefined ? path : `${path}?reemplaza=${agreed}`, body);
  }

  framePage(page: string, url: string): Promise<FramePage> {
    return servedPage(page, url);
  }
}

// ---- the static site: the app in a Worker ------------------------------------------------

// Messages from the Worker (hosts/wasm/site/worker.js).
type FromWorker =
  | { kind: "event"; text: string } // "model VERSION\nJSON" or "patch VERSION\nJSON"
  | { kind: "answer"; seq: number; status: number; body: Answer["body"] }
  | { kind: "exported"; seq: number; text: string }
  | { kind: "pageFiles"; seq: number; status: number; name?: string; files?: Record<string, Uint8Array> }
  | { kind: "failed"; why: string }
  | { kind: "stopped" }
  | { kind: "kept"; commits: number; set: Record<string, number | string>; replace: boolean; added: number }
  | { kind: "storeError"; why: string };

// What the static site shows of itself, for the person and for tests: the commits the browser's
// storage has kept (a frame's writes count as kept once their IndexedDB transaction completed),
// what they kept (each key's last kept value; the workouts they added, and whether one replaced
// the whole history, as an import does), the storage errors, whether the browser keeps the site's storage when short of room, and the
// build the offline cache holds.
export interface SiteState {
  started: boolean;
  failed: string;
  // The app runs in another tab (this one waits, or has stopped for it).
  elsewhere: boolean;
  kept: number;
  keptPrefs: Record<string, number | string>;
  keptAdded: number;
  keptReplaced: boolean;
  storeErrors: string[];
  persisted: boolean | null;
  version: string;
  updatedFrom: string;
}

declare global {
  interface Window {
    entrenaSite?: SiteState;
  }
}

class WorkerTransport implements Transport {
  private worker: Worker | null = null;
  private listener: ModelListener | null = null;
  private seq = 0;
  private waiting = new Map<number, (m: FromWorker) => void>();
  readonly site: SiteState = {
    started: false,
    failed: "",
    elsewhere: false,
    kept: 0,
    keptPrefs: {},
    keptAdded: 0,
    keptReplaced: false,
    storeErrors: [],
    persisted: null,
    version: "",
    updatedFrom: "",
  };

  private readonly start: { kind: "start"; speed: number; fresh: boolean };
  // One app at a time runs on a store: the tab that holds the store's lock (Web Locks, held
  // while its app runs). Another tab says so and waits for the lock (it starts by itself when
  // the first tab closes), and may take the app over: it asks on the store's channel, the
  // running tab stops its app (its last writes kept) and lets the lock go, and the lock passes
  // to the waiting tab, whose app then starts on everything kept.
  private readonly lockName: string;
  private readonly channel: BroadcastChannel | null;
  private stopped: (() => void) | null = null;
  private notice: HTMLElement | null = null;

  constructor(private readonly status: HTMLElement) {
    window.entrenaSite = this.site;
    const params = new URLSearchParams(location.search);
    const speed = Number(params.get("speed") ?? "1");
    this.start = {
      kind: "start",
      speed: Number.isFinite(speed) && speed > 0 ? speed : 1,
      fresh: params.has("fresh"),
    };
    this.lockName = `entrena-app:${this.start.fresh ? "entrena-fresh" : "entrena"}`;
    this.channel = "BroadcastChannel" in window ? new BroadcastChannel(this.lockName) : null;
    this.channel?.addEventListener("message", (e) => {
      if ((e.data as { kind?: string }).kind === "take" && this.worker) this.stop();
    });
    this.hookExport();
    if (!navigator.locks) {
      // No Web Locks in this browser: each tab runs its own app, as before them.
      void this.run();
      return;
    }
    this.claim(false);
  }

  // Runs the app once this tab holds the store's lock: at once when it is free, else once the
  // tab that holds it lets it go (closed, or stopped for this one), saying so meanwhile.
  private claim(wasHere: boolean): void {
    let held = false;
    void navigator.locks
      .request(this.lockName, { ifAvailable: true }, (lock) => {
        held = lock !== null;
        return held ? this.run() : undefined;
      })
      .then(() => {
        if (held) return;
        this.elsewhere(wasHere);
        void navigator.locks.request(this.lockName, () => this.run());
      });
  }

  // Starts the app in a Worker; resolves once it has stopped (or could not start).
  private run(): Promise<void> {
    this.showNotice(null);
    this.site.elsewhere = false;
    const worker = new Worker("app/worker.js");
    this.worker = worker;
    worker.addEventListener("message", (e) => this.receive(e.data as FromWorker));
    worker.addEventListener("error", (e) => this.fail(e.message || "the app's Worker stopped"));
    worker.postMessage(this.start);
    if (this.listener) worker.postMessage({ kind: "whole" });
    return new Promise((done) => (this.stopped = done));
  }

  // Another tab asks for the app: this one stops it once every write it handed over is kept.
  private stop(): void {
    this.worker?.postMessage({ kind: "stop" });
  }

  private halted(): void {
    this.worker?.terminate();
    this.worker = null;
    this.stopped?.();
    this.stopped = null;
    this.claim(true);
  }

  // The app runs in another tab: says so, and offers to take it over.
  private elsewhere(wasHere: boolean): void {
    this.site.elsewhere = true;
    this.showNotice(
      wasHere
        ? "Entrena se ha abierto en otra pestaña, y esta se ha detenido para no perder datos."
        : "Entrena ya está abierta en otra pestaña. Solo una puede usarla a la vez, para no perder datos.",
    );
  }

  // This tab waits for the lock already: the running tab is asked to let it go.
  private takeOver(): void {
    this.showNotice("Abriendo Entrena en esta pestaña…", false);
    this.channel?.postMessage({ kind: "take" });
  }

  // A notice over the whole page (null: none), with the button that takes the app over.
  private showNotice(text: string | null, offer = true): void {
    if (text === null) {
      this.notice?.remove();
      this.notice = null;
      return;
    }
    if (!this.notice) {
      const notice = document.createElement("div");
      notice.id = "site-elsewhere";
      notice.setAttribute("role", "alertdialog");
      notice.setAttribute("aria-modal", "true");
      notice.setAttribute("aria-labelledby", "site-elsewhere-text");
      notice.style.cssText =
        "position:fixed;inset:0;z-index:10000;display:flex;flex-direction:column;" +
        "align-items:center;justify-content:center;gap:24px;padding:24px;" +
        "background:rgba(15,118,110,0.96);color:#fff;font:18px/1.4 sans-serif;text-align:center";
      const p = document.createElement("p");
      p.id = "site-elsewhere-text";
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = "Usar Entrena aquí";
      button.style.cssText =
        "min-height:48px;min-width:48px;padding:12px 24px;font:inherit;font-weight:bold;" +
        "color:#0f766e;background:#fff;border:0;border-radius:24px";
      button.addEventListener("click", () => this.takeOver());
      notice.append(p, button);
      document.body.append(notice);
      this.notice = notice;
    }
    this.notice.querySelector("p")!.textContent = text;
    const button = this.notice.querySelector("button")!;
    button.hidden = !offer;
    if (offer) button.focus();
  }

  connect(listener: ModelListener): void {
    this.listener = listener;
    this.worker?.postMessage({ kind: "whole" });
  }

  send(input: object): Promise<Answer> {
    return this.ask({ kind: "input", body: JSON.stringify(input) }).then(toAnswer);
  }

  progress(path: ProgressPath, body: string, agreed?: number): Promise<Answer> {
    const message = path === "/import" ? { kind: "import", text: body, agreed } : { kind: "undoImport" };
    return this.ask(message).then(toAnswer);
  }

  // The Worker's copies of the page and the files beside it, made into one document: no
  // server serves them here, and a sandboxed frame is never answered by the service worker.
  async framePage(page: string, url: string): Promise<FramePage> {
    const m = await this.ask({ kind: "pageFiles", page }).catch(() => null);
    if (!m || m.kind !== "pageFiles" || m.status !== 200 || !m.name || !m.files) {
      return { error: `${m && m.kind === "pageFiles" ? m.status : "unreachable"} ${url}` };
    }
    return { srcdoc: inlinePage(m.name, m.files) };
  }

  private ask(message: object): Promise<FromWorker> {
    if (this.site.failed) return Promise.reject(new Error(this.site.failed));
    const worker = this.worker;
    if (!worker) return Promise.reject(new Error("the app runs in another tab"));
    const seq = ++this.seq;
    return new Promise((resolve) => {
      this.waiting.set(seq, resolve);
      worker.postMessage({ ...message, seq });
    });
  }

  private receive(m: FromWorker): void {
    if (m.kind === "event") {
      const newline = m.text.indexOf("\n");
      const [kind, version] = m.text.slice(0, newline).split(" ");
      const body = m.text.slice(newline + 1);
      if (!this.site.started) {
        this.site.started = true;
        this.listener?.open();
        // The page clears its status line once the app is there; an update notice stays.
        if (this.site.updatedFrom) this.status.textContent = UPDATED;
      }
      if (kind === "model") this.listener?.model(body, Number(version));
      else this.listener?.patch(body, Number(version));
    } else if (m.kind === "answer" || m.kind === "exported" || m.kind === "pageFiles") {
      const resolve = this.waiting.get(m.seq);
      this.waiting.delete(m.seq);
      resolve?.(m);
    } else if (m.kind === "failed") {
      this.fail(m.why);
    } else if (m.kind === "stopped") {
      this.halted();
    } else if (m.kind === "kept") {
      this.site.kept = m.commits;
      Object.assign(this.site.keptPrefs, m.set);
      if (m.replace) this.site.keptAdded = 0;
      this.site.keptReplaced ||= m.replace;
      this.site.keptAdded += m.added;
    } else if (m.kind === "storeError") {
      this.site.storeErrors.push(m.why);
      this.status.textContent = "No se pudo guardar tu progreso en este dispositivo; se intentará de nuevo.";
    }
  }

  private fail(why: string): void {
    this.site.failed = why;
    // The store's lock goes to a tab that may do better.
    this.stopped?.();
    this.stopped = null;
    this.listener?.error();
    this.status.textContent = "La app no pudo arrancar en este navegador.";
    this.status.dataset.error = why; // the detail, in English, off the screen
  }

  // "Exportar progreso" saves the progress file the Worker writes, under the link's name.
  private hookExport(): void {
    const link = document.getElementById("export-progress") as HTMLAnchorElement | null;
    link?.addEventListener("click", (e) => {
      if (link.dataset.ready === "1") {
        delete link.dataset.ready;
        return; // the click below, on the file's own address
      }
      e.preventDefault();
      void this.ask({ kind: "export" }).then((m) => {
        if (m.kind !== "exported") return;
        const url = URL.createObjectURL(new Blob([m.text], { type: "application/json" }));
        const previous = link.href;
        link.href = url;
        link.dataset.ready = "1";
        link.click();
        link.href = previous;
        setTimeout(() => URL.revokeObjectURL(url), 60_000);
      });
    });
  }
}

const PAGE_TYPES: Record<string, string> = {
  ".js": "text/javascript",
  ".jpg": "image/jpeg",
  ".html": "text/html",
};

function dataAddress(name: string, bytes: Uint8Array): string {
  const type = PAGE_TYPES[name.slice(name.lastIndexOf("."))] ?? "application/octet-stream";
  let text = "";
  for (let at = 0; at < bytes.length; at += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  }
  return `data:${type};base64,${btoa(text)}`;
}

// The page `name` as one document: each src or href that names a file beside it takes that
// file's bytes as a data: address, and the document may load nothing else (the policy the
// server gives its pages, whose own files are here the data: addresses). The parse runs no
// script.
export function inlinePage(name: string, files: Record<string, Uint8Array>): string {
  const html = new TextDecoder().decode(files[name]);
  const doc = new DOMParser().parseFromString(html, "text/html");
  for (const element of doc.querySelectorAll("[src], [href]")) {
    for (const attribute of ["src", "href"]) {
      const value = element.getAttribute(attribute);
      const file = value?.replace(/^\.\//, "");
      if (file && file !== name && Object.hasOwn(files, file)) {
        element.setAttribute(attribute, dataAddress(file, files[file]));
      }
    }
  }
  const policy = doc.createElement("meta");
  policy.httpEquiv = "Content-Security-Policy";
  policy.content = "default-src data:; style-src data: 'unsafe-inline'";
  doc.head.prepend(policy);
  return `<!DOCTYPE html>\n${doc.documentElement.outerHTML}`;
}

function toAnswer(m: FromWorker): Answer {
  return m.kind === "answer" ? { status: m.status, body: m.body } : { status: 500, body: {} };
}

// ---- the static site's offline copy -------------------------------------------------------

const UPDATED = "Entrena se ha actualizado: la nueva versión se usará al recargar.";

// Registers the service worker that keeps the site's files for offline use, asks the browser to
// keep the site's storage, and says in `status` when a new build replaced the cached one.
async function offline(site: SiteState, status: HTMLElement): Promise<void> {
  if (navigator.storage?.persist) {
    site.persisted = await navigator.storage.persist().catch(() => false);
  }
  if (!("serviceWorker" in navigator)) return;
  navigator.serviceWorker.addEventListener("message", (e) => {
    const m = e.data as { kind?: string; version?: string; replaced?: string[] };
    if (m.kind !== "activated" || !m.version) return;
    site.version = m.version;
    if (m.replaced && m.replaced.length > 0) {
      site.updatedFrom = m.replaced.join(", ");
      status.textContent = UPDATED;
    }
  });
  try {
    await navigator.serviceWorker.register("sw.js");
    const ready = await navigator.serviceWorker.ready;
    ready.active?.postMessage({ kind: "version" });
  } catch {
    // no offline copy (a private window, an insecure origin): the site still runs online
  }
}

// The transport of this page, chosen by the page's own document.
export function pageTransport(status: HTMLElement): Transport {
  if (document.documentElement.dataset.transport !== "worker") return new ServerTransport();
  const transport = new WorkerTransport(status);
  void offline(transport.site, status);
  return transport;
}
