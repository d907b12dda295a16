// What the 3D layer says and hides in the UI: the map's flat picture and the pins' labels give
// way to the 3D map; without WebGL, a note says why the 3D areas are empty.

import { REF_H, REF_W } from "./stages";
import type { Stage } from "./types";

const NO_WEBGL = "No se puede mostrar en 3D: este navegador no tiene WebGL.";

// One item of the layer, as the notes see it.
export interface Noted {
  stage: Stage | null;
  path: string;
  figure: boolean;
}

export class Notes {
  private readonly hidden = new Set<HTMLElement>();
  readonly overlay: HTMLDivElement;

  constructor(private readonly nodeElement: (path: string) => HTMLElement | null) {
    this.overlay = document.createElement("div");
    this.overlay.className = "layer3d-notes";
    this.overlay.style.cssText = "position:absolute;inset:0;pointer-events:none;";
  }

  update(items: Noted[], webgl: boolean, ar: boolean): void {
    if (webgl) {
      const replaced = new Set<HTMLElement>();
      for (const item of items) {
        if (!item.stage || item.figure) continue;
        for (const path of [item.stage.path, item.path]) {
          const el = this.nodeElement(path);
          if (el) replaced.add(el);
        }
      }
      for (const el of this.hidden) {
        if (!replaced.has(el)) el.style.visibility = "";
      }
      for (const el of replaced) el.style.visibility = "hidden";
      this.hidden.clear();
      for (const el of replaced) this.hidden.add(el);
      return;
    }
    // Sizes in the reference canvas, which the page scales.
    this.overlay.replaceChildren();
    // A figure's rectangle holds the note; a map keeps its flat picture, with the note below.
    const rects = new Map<string, Stage>();
    let world = false;
    for (const item of items) {
      const s = item.stage;
      if (!s) {
        world = true;
      } else if (item.figure) {
        rects.set(s.path, s);
      } else if (!rects.has(s.path)) {
        rects.set(s.path, { ...s, y: s.y + s.h - 90, h: 90 });
      }
    }
    const place = (s: { x: number; y: number; w: number; h: number }) => {
      const note = document.createElement("p");
      note.className = "layer3d-note";
      note.setAttribute("role", "note");
      note.textContent = NO_WEBGL;
      note.style.cssText =
        `position:absolute;left:${(s.x / REF_W) * 100}%;top:${(s.y / REF_H) * 100}%;` +
        `width:${(s.w / REF_W) * 100}%;height:${(s.h / REF_H) * 100}%;margin:0;display:flex;` +
        "align-items:center;justify-content:center;text-align:center;padding:0 4%;" +
        "box-sizing:border-box;background:#eef4f9;color:#1b2a47;border-radius:24px;" +
        "font:600 40px system-ui,sans-serif;";
      this.overlay.appendChild(note);
    };
    for (const s of rects.values()) place(s);
    if (world && ar) place({ x: 40, y: 560, w: 1000, h: 300 });
  }
}
