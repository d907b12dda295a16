// The 3D layer: the coach in its rectangle, the AR room (simulated, or the person's own through
// a device's AR session) and the park map with its pins, drawn with three.js on the canvas
// under the UI. It draws only while something moves: an animation plays, an object or a view
// eases, the person walks or turns, or a new model changed what is shown.

import * as THREE from "three";
import { ArCamera } from "./arcamera";
import { Input } from "./input";
import { Notes } from "./notes";
import { REF_W, Stages, type Drawn3d } from "./stages";
import type { Model3d, Quat4, Vec3 } from "./types";
import { DeviceAr, type XrReport } from "./xr";

export type { Drawn3d, XrReport };

export interface Host3d {
  // Sends one input to the app (POST /input); resolves once the app has answered, saying
  // whether it was too busy to take it.
  send(input: object): Promise<{ busy: boolean }>;
  // The element of a UI node by its object path, or null.
  nodeElement(path: string): HTMLElement | null;
}

export class Layer3dView {
  private readonly renderer: THREE.WebGLRenderer | null = null;
  private readonly stages: Stages;
  private readonly look: ArCamera;
  private readonly input: Input;
  private readonly notes: Notes;
  private readonly xr: DeviceAr;
  private model: Model3d | null = null;
  private shownKey = "";
  private arScene = "";
  private last = performance.now();
  private scheduled = false;
  private drawing = false;
  private waiting: (() => void)[] = [];
  readonly frameTimes: number[] = [];
  // A fixed animation time in seconds for pictures that must not depend on timing; null: real time.
  private fixedTime: number | null = null;

  constructor(
    private readonly canvas: HTMLCanvasElement,
    host: Host3d,
  ) {
    const surface = canvas.parentElement ?? document.body;
    try {
      const r = new THREE.WebGLRenderer({ canvas, antialias: true, alpha: true });
      r.setPixelRatio(Math.min(window.devicePixelRatio || 1, 2));
      r.shadowMap.enabled = true;
      r.shadowMap.type = THREE.PCFShadowMap;
      r.outputColorSpace = THREE.SRGBColorSpace;
      r.setClearColor(0x000000, 0);
      this.renderer = r;
    } catch {
      this.renderer = null;
    }
    canvas.dataset.webgl = this.renderer ? "yes" : "no";
    const wake = () => this.wake();
    this.stages = new Stages(wake);
    this.look = new ArCamera((input) => void host.send(input), wake);
    this.notes = new Notes(host.nodeElement);
    this.input = new Input(surface, canvas, this.look, {
      send: host.send,
      inAr: () => this.inAr(),
      onMap: (x, y) => this.onMap(x, y),
      nextModel: () => new Promise((ok) => this.waiting.push(ok)),
    });
    this.xr = new DeviceAr({
      renderer: this.renderer,
      overlay: surface.parentElement ?? surface,
      canvas,
      send: host.send,
      tap: () => this.input.tapCentre(),
      draw: (_frame, viewer) => this.frameInSession(viewer),
      changed: () => {
        this.shownKey = "";
        this.refresh();
        this.wake();
      },
    });
    surface.append(this.notes.overlay, this.look.pad, this.xr.controls);
    window.addEventListener("resize", wake);
  }

  get webgl(): boolean {
    return this.renderer !== null;
  }

  hold(seconds: number | null): void {
    this.fixedTime = seconds;
    this.wake();
  }

  get xrReport(): XrReport {
    return this.xr.report;
  }

  update(model: Model3d): void {
    this.model = model;
    for (const ok of this.waiting.splice(0)) ok();
    if (!model.ar) {
      this.arScene = "";
    } else if (this.arScene !== model.scene) {
      this.arScene = model.scene;
      this.look.reset();
    }
    this.stages.sync(model);
    if (!model.ar) this.input.leaveAr();
    this.xr.screen(!!model.ar && !!model.camera);
    this.refresh();
    // Only a change of what the 3D shows wakes the drawing (the clock ticking does not).
    const key = JSON.stringify([model.models, model.camera, model.ar]);
    if (key !== this.shownKey) {
      this.shownKey = key;
      this.wake();
    }
  }

  private refresh(): void {
    const model = this.model;
    if (!model) return;
    const room = this.inAr() && !!this.renderer && !this.xr.running;
    this.look.pad.style.display = room ? "grid" : "none";
    this.fitPad();
    // The screen's own texts then stand over the room: the page gives them a backing.
    document.body.classList.toggle("ar-view", this.inAr() && !!this.renderer);
    this.notes.update(
      [...this.stages.items.values()].map((i) => ({
        stage: i.entry.stage,
        path: i.entry.path,
        figure: !!i.figure,
      })),
      !!this.renderer,
      !!model.ar,
    );
  }

  private fitPad(): void {
    const shown = this.canvas.getBoundingClientRect().width;
    if (shown > 0) this.look.fitPad(shown / REF_W);
  }

  drawn(): Drawn3d[] {
    if (!this.renderer) return [];
    return this.stages.drawn(this.xr.running);
  }

  private inAr(): boolean {
    return !!this.model?.ar && !!this.model.camera;
  }

  private onMap(x: number, y: number): boolean {
    const model = this.model;
    if (!model || model.ar || !this.renderer) return false;
    for (const item of this.stages.items.values()) {
      const s = item.entry.stage;
      if (!s || item.figure || !item.object.parent) continue;
      if (x >= s.x && x <= s.x + s.w && y >= s.y && y <= s.y + s.h) return true;
    }
    return false;
  }

  // ---- drawing -----------------------------------------------------------------------------

  private wake(): void {
    if (this.scheduled || this.xr.running) return;
    // After a rest, time starts again from now.
    if (!this.drawing) this.last = performance.now();
    this.scheduled = true;
    this.drawing = true;
    requestAnimationFrame(() => {
      this.scheduled = false;
      this.drawing = this.frame();
      if (this.drawing) this.wake();
    });
  }

  // Draws one frame outside a device's session; true while something moves.
  private frame(): boolean {
    const started = performance.now();
    const now = this.fixedTime ?? started / 1000;
    const elapsed = (started - this.last) / 1000;
    const dt = Math.min(0.1, elapsed);
    this.last = started;
    // Walking follows the clock even when frames come slowly.
    this.look.walk(Math.min(0.5, elapsed));
    const r = this.renderer;
    const model = this.model;
    if (!r || !model) return false;
    // Drawn at the size it is shown at (the page may scale the canvas with a transform).
    const shown = this.canvas.getBoundingClientRect();
    const w = Math.round(shown.width);
    const h = Math.round(shown.height);
    if (w === 0 || h === 0) return false;
    const size = r.getSize(new THREE.Vector2());
    if (size.x !== w || size.y !== h) {
      r.setSize(w, h, false);
      this.fitPad();
    }
    const ease = 1 - Math.exp(-dt / 0.06);
    let moving = this.stages.pose(now, ease);
    let world = null;
    if (this.inAr() && model.camera) {
      const placed = this.stages.worldFigure();
      const id = placed ? placed.position.join(",") : "";
      world = {
        camera: this.look.camera(model.camera, model.ar?.planes.length ?? 0, placed, id),
        device: false,
      };
      moving = moving || this.look.moving;
    }
    moving = this.stages.draw(r, w, h, dt, world) || moving;
    this.frameTimes.push(performance.now() - started);
    if (this.frameTimes.length > 600) this.frameTimes.shift();
    return moving;
  }

  // Draws one frame of a device's AR session (three.js takes the views from the session).
  private frameInSession(viewer: { position: Vec3; rotation: Quat4 } | null): void {
    const r = this.renderer;
    const model = this.model;
    if (!r || !model) return;
    const started = performance.now();
    const now = this.fixedTime ?? started / 1000;
    const dt = Math.min(0.1, (started - this.last) / 1000);
    this.last = started;
    this.stages.pose(now, 1 - Math.exp(-dt / 0.06));
    const camera = {
      position: viewer?.position ?? model.camera?.position ?? [0, 1.6, 0],
      rotation: viewer?.rotation ?? model.camera?.rotation ?? [0, 0, 0, 1],
      fieldOfView: model.camera?.fieldOfView ?? 60,
    };
    this.stages.draw(r, 1, 1, dt, { camera, device: true });
  }
}
