// The one sender of the person's touches: pointers on the screen outside its controls become
// the runtime's touches (screen pixels, y up from the bottom edge). In the AR room a drag turns
// the view and a tap is a touch; on the park map fingers pinch and pan it and the wheel zooms;
// the arrow keys walk the AR room. A device's AR session taps through `tapCentre`.

import type { ArCamera } from "./arcamera";
import { REF_H, REF_W } from "./stages";

export interface InputHost {
  // Sends one input to the app; resolves once the app has answered (busy: not taken).
  send(input: object): Promise<{ busy: boolean }>;
  // Whether the AR room is drawn, and whether (x, y) of the reference canvas is on the map.
  inAr(): boolean;
  onMap(x: number, y: number): boolean;
  // Resolves when the next model has come.
  nextModel(): Promise<void>;
}

const CONTROLS = "button, input, textarea, select, a, iframe, video, label, [role=button]";

export class Input {
  // The AR room's pointer: a drag turns the view, a short press without moving taps.
  private pointer: { id: number; x: number; y: number; at: number; dragged: boolean } | null =
    null;
  // Fingers of the other screens, by pointer.
  private readonly fingers = new Map<number, { finger: number; x: number; y: number; map: boolean }>();

  constructor(
    private readonly surface: HTMLElement,
    private readonly canvas: HTMLCanvasElement,
    private readonly look: ArCamera,
    private readonly host: InputHost,
  ) {
    this.listen();
  }

  // Leaves the AR room: its pointer is forgotten.
  leaveAr(): void {
    this.pointer = null;
  }

  // A tap at the centre of the screen (a device's AR session reports one).
  tapCentre(): void {
    void this.tap(REF_W / 2, REF_H / 2);
  }

  // A point of the reference canvas, from client coordinates.
  private reference(clientX: number, clientY: number): { x: number; y: number } {
    const r = this.canvas.getBoundingClientRect();
    return {
      x: ((clientX - r.left) / Math.max(1, r.width)) * REF_W,
      y: ((clientY - r.top) / Math.max(1, r.height)) * REF_H,
    };
  }

  // A touch, sent again while the app is too busy to take it (a few times at most).
  private async touch(finger: number, phase: string, x: number, y: number): Promise<void> {
    const input = {
      type: "touch",
      finger,
      phase,
      x: Math.round(x * 10) / 10,
      y: Math.round((REF_H - y) * 10) / 10,
    };
    for (let tries = 0; tries < 4 && (await this.host.send(input)).busy; ++tries);
  }

  // A finger put down and lifted (the app lets a frame see it begin before it ends).
  private async tap(x: number, y: number): Promise<void> {
    await this.touch(0, "began", x, y);
    await this.touch(0, "ended", x, y);
  }

  private freeFinger(): number {
    const used = new Set([...this.fingers.values()].map((f) => f.finger));
    let f = 0;
    while (used.has(f)) ++f;
    return f;
  }

  private listen(): void {
    const surface = this.surface;
    const onControl = (e: Event) => e.target instanceof Element && !!e.target.closest(CONTROLS);
    surface.addEventListener("pointerdown", (e) => {
      if (onControl(e)) return;
      surface.setPointerCapture?.(e.pointerId);
      e.preventDefault();
      if (this.host.inAr()) {
        this.pointer = { id: e.pointerId, x: e.clientX, y: e.clientY, at: performance.now(), dragged: false };
        return;
      }
      const at = this.reference(e.clientX, e.clientY);
      const map = this.host.onMap(at.x, at.y);
      if (map && this.fingers.size >= 2) return;
      const finger = this.freeFinger();
      this.fingers.set(e.pointerId, { finger, ...at, map });
      void this.touch(finger, "began", at.x, at.y);
    });
    surface.addEventListener("pointermove", (e) => {
      const p = this.pointer;
      if (p && p.id === e.pointerId && this.host.inAr()) {
        const dx = e.clientX - p.x;
        const dy = e.clientY - p.y;
        if (!p.dragged && Math.hypot(dx, dy) < 6) return;
        p.dragged = true;
        const per = 180 / Math.max(200, this.canvas.getBoundingClientRect().height);
        this.look.turn(dx * per, dy * per);
        p.x = e.clientX;
        p.y = e.clientY;
        return;
      }
      const f = this.fingers.get(e.pointerId);
      if (f) {
        const at = this.reference(e.clientX, e.clientY);
        f.x = at.x;
        f.y = at.y;
        void this.touch(f.finger, "moved", at.x, at.y);
      }
    });
    const end = (e: PointerEvent, phase: string) => {
      const p = this.pointer;
      if (p && p.id === e.pointerId) {
        this.pointer = null;
        if (p.dragged) {
          this.look.settle();
        } else if (this.host.inAr() && phase === "ended" && performance.now() - p.at < 700) {
          const at = this.reference(e.clientX, e.clientY);
          void this.tap(at.x, at.y);
        }
      }
      const f = this.fingers.get(e.pointerId);
      if (f) {
        this.fingers.delete(e.pointerId);
        void this.touch(f.finger, phase, f.x, f.y);
      }
    };
    surface.addEventListener("pointerup", (e) => end(e, "ended"));
    surface.addEventListener("pointercancel", (e) => end(e, "canceled"));
    surface.addEventListener(
      "wheel",
      (e) => {
        const at = this.reference(e.clientX, e.clientY);
        if (!this.host.onMap(at.x, at.y) || this.fingers.size) return;
        e.preventDefault();
        void this.pinch(at.x, at.y, e.deltaY < 0 ? 1.25 : 0.8);
      },
      { passive: false },
    );
    const keys: Record<string, string> = {
      ArrowUp: "forward",
      KeyW: "forward",
      ArrowDown: "back",
      KeyS: "back",
      ArrowLeft: "left",
      KeyA: "left",
      ArrowRight: "right",
      KeyD: "right",
    };
    window.addEventListener("keydown", (e) => {
      const move = keys[e.code];
      if (!move || !this.host.inAr()) return;
      if (e.target instanceof HTMLInputElement || e.target instanceof HTMLTextAreaElement) return;
      this.look.startWalking(move);
      e.preventDefault();
    });
    window.addEventListener("keyup", (e) => {
      const move = keys[e.code];
      if (move) this.look.stopWalking(move);
    });
  }

  // The wheel pinches: two fingers about the pointer, spreading by `spread`, a frame apart.
  private async pinch(x: number, y: number, spread: number): Promise<void> {
    const d = 120;
    const frame = () => Promise.race([this.host.nextModel(), new Promise((ok) => setTimeout(ok, 60))]);
    await Promise.all([this.touch(0, "began", x - d, y), this.touch(1, "began", x + d, y)]);
    await frame();
    await Promise.all([
      this.touch(0, "moved", x - d * spread, y),
      this.touch(1, "moved", x + d * spread, y),
    ]);
    await frame();
    await Promise.all([
      this.touch(0, "ended", x - d * spread, y),
      this.touch(1, "ended", x + d * spread, y),
    ]);
  }
}
