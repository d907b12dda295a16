// How the page talks to the app. Served by `entrena serve`: server-sent events bring the model
// and `POST /input` takes inputs. In the static site (the phone build, `<html
// data-transport="worker">`) the app runs in a Worker of the page, and the same model texts and
// answers go by messages. Everything else in the page is the same for both.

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
}

// ---- the static site: the app in a Worker ------------------------------------------------

// Messages from the Worker (hosts/wasm/site/worker.js).
type FromWorker =
  | { kind: "event"; text: string } // "model VERSION\nJSON" or "patch VERSION\nJSON"
  | { kind: "answer"; seq: number; status: number; body: Answer["body"] }
  | { kind: "exported"; seq: number; text: string }
  | { kind: "failed"; why: string }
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
  private worker: Worker;
  private listener: ModelListener | null = null;
  private seq = 0;
  private waiting = new Map<number, (m: FromWorker) => void>();
  readonly site: SiteState = {
    started: false,
    failed: "",
    kept: 0,
    keptPrefs: {},
    keptAdded: 0,
    keptReplaced: false,
    storeErrors: [],
    persisted: null,
    version: "",
    updatedFrom: "",
  };

  constructor(private readonly status: HTMLElement) {
    window.entrenaSite = this.site;
    const params = new URLSearchParams(location.search);
    const speed = Number(params.get("speed") ?? "1");
    this.worker = new Worker("app/worker.js");
    this.worker.addEventListener("message", (e) => this.receive(e.data as FromWorker));
    this.worker.addEventListener("error", (e) => this.fail(e.message || "the app's Worker stopped"));
    this.worker.postMessage({
      kind: "start",
      speed: Number.isFinite(speed) && speed > 0 ? speed : 1,
      fresh: params.has("fresh"),
    });
    this.hookExport();
  }

  connect(listener: ModelListener): void {
    this.listener = listener;
    this.worker.postMessage({ kind: "whole" });
  }

  send(input: object): Promise<Answer> {
    return this.ask({ kind: "input", body: JSON.stringify(input) }).then(toAnswer);
  }

  progress(path: ProgressPath, body: string, agreed?: number): Promise<Answer> {
    const message = path === "/import" ? { kind: "import", text: body, agreed } : { kind: "undoImport" };
    return this.ask(message).then(toAnswer);
  }

  private ask(message: object): Promise<FromWorker> {
    if (this.site.failed) return Promise.reject(new Error(this.site.failed));
    const seq = ++this.seq;
    return new Promise((resolve) => {
      this.waiting.set(seq, resolve);
      this.worker.postMessage({ ...message, seq });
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
    } else if (m.kind === "answer" || m.kind === "exported") {
      const resolve = this.waiting.get(m.seq);
      this.waiting.delete(m.seq);
      resolve?.(m);
    } else if (m.kind === "failed") {
      this.fail(m.why);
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
