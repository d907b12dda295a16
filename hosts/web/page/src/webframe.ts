// The app's web view: a sandboxed <iframe> over the screen minus the view's margins, showing
// the data folder's copy of a page through /page/NAME. Its start, load and error go back to
// the app as the view's callbacks; a bridge script the app asks to run is answered here (only
// the form `entrena.call(TERM + TERM ...)`, each term a quoted text or navigator.userAgent:
// nothing else is run).

import type { ScreenModel } from "./model";

// What the frame shows for a page: its address, or the page itself as a document (srcdoc), or
// why it cannot be shown (the text of the view's error).
export type FramePage = { src: string } | { srcdoc: string } | { error: string };

// Served by `entrena serve`: the frame loads /page/NAME itself. A missing page is an error, as
// the view reports it; the frame would only show the 404.
export async function servedPage(page: string, url: string): Promise<FramePage> {
  try {
    const res = await fetch(page, { method: "GET", cache: "no-store" });
    return res.ok ? { src: page } : { error: `${res.status} ${url}` };
  } catch {
    return { error: `unreachable ${url}` };
  }
}

export interface WebEventOut {
  id: number;
  load: number;
  event: "started" | "loaded" | "error" | "fromPage";
  text?: string;
}

export function bridgeAnswer(script: string): string | null {
  let s = script.trim();
  if (s.endsWith(";")) s = s.slice(0, -1).trim();
  const open = "entrena.call(";
  if (!s.startsWith(open) || !s.endsWith(")")) return null;
  let rest = s.slice(open.length, -1);
  let out = "";
  for (;;) {
    rest = rest.trim();
    if (!rest) return null;
    const q = rest[0];
    if (q === "'" || q === '"') {
      let i = 1;
      for (; i < rest.length && rest[i] !== q; ++i) {
        if (rest[i] === "\\" && i + 1 < rest.length) ++i;
        out += rest[i];
      }
      if (i >= rest.length) return null;
      rest = rest.slice(i + 1);
    } else if (rest.startsWith("navigator.userAgent")) {
      out += navigator.userAgent;
      rest = rest.slice("navigator.userAgent".length);
    } else {
      return null;
    }
    rest = rest.trim();
    if (!rest) return out;
    if (rest[0] !== "+") return null;
    rest = rest.slice(1);
  }
}

export class WebFrame {
  private frame: HTMLIFrameElement | null = null;
  private shownLoad = -1;
  private shownId = -1;
  private answered = 0;

  constructor(
    private readonly stage: HTMLElement,
    private readonly report: (event: WebEventOut) => void,
    private readonly open: (page: string, url: string) => Promise<FramePage> = servedPage,
  ) {}

  update(model: ScreenModel): void {
    const web = model.web;
    if (!web || !web.visible || !web.page) {
      if (!web || web.id !== this.shownId) this.close();
      else if (this.frame) this.frame.hidden = !web.visible;
      if (!web?.page) return;
    }
    const load = web.load ?? 0;
    if (!this.frame || web.id !== this.shownId) {
      this.close();
      const frame = document.createElement("iframe");
      frame.className = "web-frame";
      frame.setAttribute("sandbox", "allow-scripts");
      frame.setAttribute("referrerpolicy", "no-referrer");
      frame.title = "Página de la app";
      frame.dataset.path = web.path;
      this.stage.append(frame);
      this.frame = frame;
      this.shownId = web.id;
      this.answered = 0;
    }
    const frame = this.frame;
    frame.hidden = !web.visible;
    const [left, top, right, bottom] = web.margins;
    // The page inside is laid out in the window's own pixels, as on a phone: the frame gets the
    // size it has on screen, and is scaled back into the reference canvas.
    const scale = Number(this.stage.dataset.scale) || 1;
    const width = Math.max(0, 1080 - left - right);
    const height = Math.max(0, 1920 - top - bottom);
    frame.style.left = `${left}px`;
    frame.style.top = `${top}px`;
    frame.style.width = `${width * scale}px`;
    frame.style.height = `${height * scale}px`;
    frame.style.transform = `scale(${1 / scale})`;
    frame.style.transformOrigin = "0 0";
    frame.style.zIndex = "5000";
    if (load !== this.shownLoad && web.page) {
      this.shownLoad = load;
      this.answered = 0;
      const id = web.id;
      this.report({ id, load, event: "started" });
      void this.open(web.page, web.url).then((shown) => {
        if ("error" in shown) {
          this.report({ id, load, event: "error", text: shown.error });
          return;
        }
        frame.onload = () => {
          if (this.shownLoad === load) this.report({ id, load, event: "loaded" });
        };
        if ("srcdoc" in shown) frame.srcdoc = shown.srcdoc;
        else frame.src = shown.src;
      });
    }
    for (const s of web.scripts ?? []) {
      if (s.seq <= this.answered) continue;
      this.answered = s.seq;
      const answer = bridgeAnswer(s.script);
      if (answer !== null) this.report({ id: web.id, load, event: "fromPage", text: answer });
    }
  }

  private close(): void {
    this.frame?.remove();
    this.frame = null;
    this.shownId = -1;
    this.shownLoad = -1;
  }
}
