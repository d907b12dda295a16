// The 3D layer: the coach in its rectangle, the simulated AR room seen through the runtime's
// camera, and the park map with its pins, drawn with three.js on the canvas under the UI.
//
// Everything is built in the runtime's space inside a mirrored root (z turned around), so that
// poses from the screen model are used as they come; only cameras are converted.

import * as THREE from "three";
import { Figure } from "./figure";
import { buildParts, material } from "./shapes";
import type {
  CameraState,
  Model3d,
  ModelEntry,
  ModelFile,
  Quat4,
  ShapesFile,
  Stage,
  Vec3,
} from "./types";

export interface Drawn3d {
  path: string;
  model: string;
  clip: string | null;
  position: [number, number, number];
}

export interface Host3d {
  // Sends one input to the app (POST /input).
  send(input: object): void;
  // The element of a UI node by its object path, or null.
  nodeElement(path: string): HTMLElement | null;
}

const REF_W = 1080;
const REF_H = 1920;
const DEG = Math.PI / 180;
const NO_WEBGL = "No se puede mostrar en 3D: este navegador no tiene WebGL.";

// ---- model files ---------------------------------------------------------------------------

const files = new Map<string, Promise<ModelFile | null>>();
const loaded = new Map<string, ModelFile | null>();

function modelFile(name: string): ModelFile | null | undefined {
  if (!files.has(name)) {
    files.set(
      name,
      fetch(`/models/${encodeURIComponent(name)}.json`, { credentials: "same-origin" })
        .then((r) => (r.ok ? (r.json() as Promise<ModelFile>) : null))
        .catch(() => null)
        .then((f) => {
          loaded.set(name, f);
          return f;
        }),
    );
  }
  return loaded.get(name);
}

// ---- space ---------------------------------------------------------------------------------

function mirroredRoot(): THREE.Group {
  const g = new THREE.Group();
  g.scale.set(1, 1, -1);
  return g;
}

// Places a three.js camera at a runtime camera's pose (it looks along the pose's +z).
function placeCamera(camera: THREE.PerspectiveCamera, position: Vec3, rotation: Quat4): void {
  camera.position.set(position[0], position[1], -position[2]);
  camera.quaternion.set(-rotation[0], -rotation[1], rotation[2], rotation[3]);
}

function lights(scene: THREE.Scene, reach: number, shadows: boolean): void {
  scene.add(new THREE.HemisphereLight(0xffffff, 0x8d7f70, 1.6));
  const sun = new THREE.DirectionalLight(0xffffff, 2.2);
  sun.position.set(reach * 0.6, reach * 1.6, reach * 0.9);
  if (shadows) {
    sun.castShadow = true;
    sun.shadow.mapSize.set(1024, 1024);
    const c = sun.shadow.camera;
    c.left = c.bottom = -reach;
    c.right = c.top = reach;
    c.near = 0.1;
    c.far = reach * 6;
    sun.shadow.bias = -0.0005;
  }
  scene.add(sun);
}

// ---- one drawn object ----------------------------------------------------------------------

interface Item {
  entry: ModelEntry;
  object: THREE.Group;
  figure: Figure | null;
  shapes: ShapesFile | null;
  spinner: THREE.Object3D | null;
  label: THREE.Sprite | null;
  blob: THREE.Mesh | null;
  stageKey: string;
  fresh: boolean;
}

interface StageView {
  key: string;
  rect: Stage | null;
  scene: THREE.Scene;
  root: THREE.Group;
  camera: THREE.PerspectiveCamera;
  items: Set<Item>;
  // The coach's framing, eased towards what the clip wants.
  target: THREE.Vector3;
  distance: number;
  yaw: number;
  framed: boolean;
}

function labelSprite(text: string): THREE.Sprite {
  const font = "bold 52px system-ui, sans-serif";
  const canvas = document.createElement("canvas");
  const measure = canvas.getContext("2d")!;
  measure.font = font;
  // As wide as the name needs, so that a long one is not cut at the picture's edge.
  const w = Math.ceil(measure.measureText(text).width + 48);
  canvas.width = w + 12;
  canvas.height = 128;
  const g = canvas.getContext("2d")!;
  g.font = font;
  g.fillStyle = "rgba(255,255,255,0.94)";
  g.beginPath();
  g.roundRect(6, 14, w, 100, 50);
  g.fill();
  g.fillStyle = "#1b2a47";
  g.textAlign = "center";
  g.textBaseline = "middle";
  g.fillText(text, canvas.width / 2, 66);
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  const sprite = new THREE.Sprite(new THREE.SpriteMaterial({ map: texture, depthTest: false }));
  sprite.scale.set((7 * canvas.width) / canvas.height, 7, 1);
  sprite.renderOrder = 10;
  return sprite;
}

// Anchors each label of a map on the side of its pin that faces the middle of the view, so a
// pin near an edge has its name drawn inwards rather than cut off.
function keepLabelsInside(view: StageView): void {
  view.camera.updateMatrixWorld();
  const at = new THREE.Vector3();
  for (const item of view.items) {
    if (!item.label) continue;
    at.copy(item.label.position).project(view.camera);
    item.label.center.x = Math.min(1, Math.max(0, (at.x + 1) / 2));
  }
}

// ---- the layer -----------------------------------------------------------------------------

export class Layer3dView {
  private readonly renderer: THREE.WebGLRenderer | null = null;
  private readonly overlay: HTMLDivElement;
  private readonly pad: HTMLDivElement;
  private readonly items = new Map<number, Item>();
  private readonly stages = new Map<string, StageView>();
  private readonly planes = new THREE.Group();
  private model: Model3d | null = null;
  private readonly hidden = new Set<HTMLElement>();
  private last = performance.now();
  readonly frameTimes: number[] = [];

  // The person's view in AR: where they stand and look, in the runtime's space.
  private look = { position: new THREE.Vector3(0, 1.5, 0), yaw: 0, pitch: 45 };
  private lookLocalUntil = 0;
  private lastSent = 0;
  private lastSentKey = "";
  private readonly walking = new Set<string>();
  private floorSince = -1;
  private planeSentAt = -1e9;
  private arScene = "";

  private pointer: { id: number; x: number; y: number; at: number; dragged: boolean } | null =
    null;
  private readonly mapFingers = new Map<number, { finger: number; x: number; y: number }>();

  constructor(
    private readonly canvas: HTMLCanvasElement,
    private readonly host: Host3d,
  ) {
    const surface = canvas.parentElement ?? document.body;
    this.overlay = document.createElement("div");
    this.overlay.className = "layer3d-notes";
    this.overlay.style.cssText = "position:absolute;inset:0;pointer-events:none;";
    surface.appendChild(this.overlay);
    this.pad = this.walkPad();
    surface.appendChild(this.pad);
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
    this.listen(surface);
    const tick = () => {
      this.frame();
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }

  get webgl(): boolean {
    return this.renderer !== null;
  }

  update(model: Model3d): void {
    this.model = model;
    if (!model.ar) {
      this.arScene = "";
    } else if (this.arScene !== model.scene) {
      this.arScene = model.scene;
      this.floorSince = -1;
      this.planeSentAt = -1e9;
      this.lookLocalUntil = 0;
    }
    const seen = new Set<number>();
    // Copies: the page patches its model in place, so an entry object may later stand for
    // another object.
    for (const given of model.models ?? []) {
      const entry: ModelEntry = structuredClone(given);
      seen.add(entry.id);
      const item = this.items.get(entry.id);
      if (item && item.entry.model === entry.model) {
        item.entry = entry;
        this.assign(item);
      } else {
        if (item) this.drop(entry.id, item);
        this.create(entry);
      }
    }
    for (const [id, item] of this.items) {
      if (!seen.has(id)) this.drop(id, item);
    }
    if (!model.ar) this.pointer = null;
    this.pad.style.display = this.inAr() && this.renderer ? "grid" : "none";
    // The screen's own texts then stand over the room: the page gives them a backing.
    document.body.classList.toggle("ar-view", this.inAr() && !!this.renderer);
    this.notes();
  }

  drawn(): Drawn3d[] {
    const out: Drawn3d[] = [];
    for (const item of this.items.values()) {
      if (!item.object.parent || !this.renderer) continue;
      out.push({
        path: item.entry.path,
        model: item.entry.model,
        clip: item.figure ? item.figure.clip : null,
        position: [...item.entry.position],
      });
    }
    return out;
  }

  // ---- objects -----------------------------------------------------------------------------

  private create(entry: ModelEntry): void {
    const item: Item = {
      entry,
      object: new THREE.Group(),
      figure: null,
      shapes: null,
      spinner: null,
      label: null,
      blob: null,
      stageKey: "",
      fresh: true,
    };
    this.items.set(entry.id, item);
    this.assign(item);
  }

  // Builds the item once its model file is there, and keeps it in the right view.
  private assign(item: Item): void {
    const file = modelFile(item.entry.model);
    if (file === undefined) {
      void files.get(item.entry.model)!.then(() => {
        if (this.items.get(item.entry.id) === item) this.assign(item);
      });
      return;
    }
    if (file === null) return;
    if (!item.figure && !item.shapes) {
      if (file.kind === "figure") {
        item.figure = new Figure(file);
        item.object.add(item.figure.object);
      } else {
        item.shapes = file;
        const parts = buildParts(file.parts);
        if (file.spin) item.spinner = parts;
        item.object.add(parts);
        if (file.shadow) {
          item.blob = new THREE.Mesh(
            new THREE.CircleGeometry(2.2, 32),
            new THREE.MeshBasicMaterial({ color: 0x0b1f12, transparent: true, opacity: 0.3 }),
          );
          item.blob.rotation.x = -Math.PI / 2;
        }
      }
    }
    const key = item.entry.stage ? `stage:${item.entry.stage.path}` : "world";
    const view = this.view(key, item.entry.stage);
    view.rect = item.entry.stage ?? null;
    if (item.stageKey !== key) {
      if (item.stageKey) this.stages.get(item.stageKey)?.items.delete(item);
      item.stageKey = key;
      view.items.add(item);
      view.root.add(item.object);
      if (item.blob) view.root.add(item.blob);
    }
    const text = this.model?.nodes.find((n) => n.path === item.entry.path)?.text?.value;
    if (item.shapes && item.entry.stage && text && !item.label) {
      item.label = labelSprite(text);
      view.root.add(item.label);
    }
  }

  private drop(id: number, item: Item): void {
    item.object.removeFromParent();
    item.label?.removeFromParent();
    item.blob?.removeFromParent();
    // Geometries are the item's own (materials are shared by colour and stay).
    for (const o of [item.object, item.blob]) {
      o?.traverse((c) => (c as THREE.Mesh).geometry?.dispose());
    }
    const label = item.label?.material as THREE.SpriteMaterial | undefined;
    label?.map?.dispose();
    label?.dispose();
    this.stages.get(item.stageKey)?.items.delete(item);
    this.items.delete(id);
  }

  private view(key: string, stage: Stage | null): StageView {
    let v = this.stages.get(key);
    if (v) return v;
    const scene = new THREE.Scene();
    const root = mirroredRoot();
    scene.add(root);
    const camera = new THREE.PerspectiveCamera(30, 1, 0.05, 2000);
    v = {
      key,
      rect: stage,
      scene,
      root,
      camera,
      items: new Set(),
      target: new THREE.Vector3(0, 0.9, 0),
      distance: 5,
      yaw: 0,
      framed: false,
    };
    if (key === "world") {
      lights(scene, 5, true);
      root.add(this.planes);
    } else {
      lights(scene, 3, true);
      const floor = new THREE.Mesh(
        new THREE.PlaneGeometry(400, 400),
        new THREE.ShadowMaterial({ opacity: 0.28 }),
      );
      floor.rotation.x = -Math.PI / 2;
      floor.receiveShadow = true;
      floor.name = "shadowFloor";
      root.add(floor);
      const disc = new THREE.Mesh(new THREE.CircleGeometry(1.5, 48), material("#d7e3ee"));
      disc.rotation.x = -Math.PI / 2;
      disc.position.y = -0.002;
      disc.receiveShadow = true;
      disc.name = "disc";
      root.add(disc);
    }
    this.stages.set(key, v);
    return v;
  }

  // ---- drawing -----------------------------------------------------------------------------

  // A fixed animation time in seconds for pictures that must not depend on timing; null: real time.
  fixedTime: number | null = null;

  private frame(): void {
    const started = performance.now();
    const now = this.fixedTime ?? started / 1000;
    const dt = Math.min(0.1, (started - this.last) / 1000);
    this.last = started;
    this.walk(dt);
    const r = this.renderer;
    const model = this.model;
    if (!r || !model) return;
    // Drawn at the size it is shown at (the page may scale the canvas with a transform).
    const shown = this.canvas.getBoundingClientRect();
    const w = Math.round(shown.width);
    const h = Math.round(shown.height);
    if (w === 0 || h === 0) return;
    const size = r.getSize(new THREE.Vector2());
    if (size.x !== w || size.y !== h) r.setSize(w, h, false);
    const scale = w / REF_W;
    const ease = 1 - Math.exp(-dt / 0.06);

    for (const item of this.items.values()) this.pose(item, now, ease);

    r.setScissorTest(false);
    r.setClearColor(0x000000, 0);
    r.clear();
    for (const view of this.stages.values()) {
      if (view.items.size === 0) continue;
      if (view.key === "world") {
        if (!model.camera) continue;
        this.drawPlanes(model);
        const cam = this.arCamera(model.camera);
        view.camera.fov = cam.fieldOfView;
        view.camera.aspect = w / h;
        view.camera.near = 0.05;
        view.camera.far = 200;
        view.camera.updateProjectionMatrix();
        placeCamera(view.camera, cam.position, cam.rotation);
        r.setViewport(0, 0, w, h);
        r.setClearColor(0xdfe7ef, 1);
        r.clear();
        r.render(view.scene, view.camera);
        continue;
      }
      const rect = view.rect;
      if (!rect) continue;
      const x = rect.x * scale;
      const y = h - (rect.y + rect.h) * scale;
      const rw = rect.w * scale;
      const rh = rect.h * scale;
      r.setViewport(x, y, rw, rh);
      r.setScissor(x, y, rw, rh);
      r.setScissorTest(true);
      const figure = [...view.items].find((i) => i.figure)?.figure ?? null;
      if (figure) {
        r.setClearColor(0xeef4f9, 1);
        this.frameFigure(view, figure, rw / rh, dt);
      } else if (model.camera) {
        r.setClearColor(0x6fae5a, 1);
        view.camera.fov = model.camera.fieldOfView;
        view.camera.aspect = rw / rh;
        view.camera.near = 1;
        view.camera.far = 2000;
        view.camera.updateProjectionMatrix();
        placeCamera(view.camera, model.camera.position, model.camera.rotation);
      }
      const floor = view.root.getObjectByName("shadowFloor");
      const disc = view.root.getObjectByName("disc");
      if (floor) floor.visible = !!figure;
      if (disc) disc.visible = !!figure;
      if (!figure) keepLabelsInside(view);
      r.clear();
      r.render(view.scene, view.camera);
      r.setScissorTest(false);
    }
    this.frameTimes.push(performance.now() - started);
    if (this.frameTimes.length > 600) this.frameTimes.shift();
  }

  private pose(item: Item, now: number, ease: number): void {
    const e = item.entry;
    const o = item.object;
    const inStage = !!e.stage && !!item.figure;
    const p = inStage ? new THREE.Vector3(0, 0, 0) : new THREE.Vector3(...e.position);
    const q = new THREE.Quaternion(...e.rotation);
    if (item.fresh || o.position.distanceTo(p) > 3) {
      o.position.copy(p);
      o.quaternion.copy(q);
      item.fresh = false;
    } else {
      o.position.lerp(p, ease);
      o.quaternion.slerp(q, ease);
    }
    if (item.figure) {
      item.figure.play(item.figure.choose(e.parameters ?? {}), now);
      item.figure.update(now);
    }
    if (item.spinner && item.shapes?.spin) item.spinner.rotation.y = now * item.shapes.spin * DEG;
    if (item.label) item.label.position.set(o.position.x, o.position.y + 11, o.position.z);
    if (item.blob) {
      item.blob.position.set(o.position.x, 0.15, o.position.z);
      const s = Math.max(0.5, 1.4 - o.position.y / 30);
      item.blob.scale.set(s, s, s);
    }
  }

  // Frames the coach from the side its clip is best seen from, easing as the clip changes.
  private frameFigure(view: StageView, figure: Figure, aspect: number, dt: number): void {
    const box = figure.bounds();
    const centre = box.getCenter(new THREE.Vector3());
    const extent = box.getSize(new THREE.Vector3());
    const fov = 30;
    const half = Math.tan((fov / 2) * DEG);
    const need = Math.max(
      (extent.y + 0.05) / 2 / half,
      (Math.max(extent.x, extent.z) + 0.2) / 2 / (half * aspect),
    );
    const yaw = figure.yaw + figure.view;
    const k = view.framed ? 1 - Math.exp(-dt * 4) : 1;
    view.target.lerp(new THREE.Vector3(0, centre.y, 0), k);
    view.distance += (Math.max(2.5, need) - view.distance) * k;
    let dy = yaw - view.yaw;
    dy = ((((dy + 180) % 360) + 360) % 360) - 180;
    view.yaw += dy * k;
    view.framed = true;
    const elevation = 12 * DEG;
    const facing = new THREE.Vector3(
      Math.sin(view.yaw * DEG) * Math.cos(elevation),
      Math.sin(elevation),
      Math.cos(view.yaw * DEG) * Math.cos(elevation),
    );
    const eye = view.target.clone().addScaledVector(facing, view.distance);
    view.camera.fov = fov;
    view.camera.aspect = aspect;
    view.camera.near = 0.05;
    view.camera.far = 100;
    view.camera.updateProjectionMatrix();
    view.root.updateMatrixWorld(true);
    view.camera.position.copy(view.root.localToWorld(eye.clone()));
    view.camera.lookAt(view.root.localToWorld(view.target.clone()));
  }

  private drawPlanes(model: Model3d): void {
    const planes = model.ar?.planes ?? [];
    while (this.planes.children.length > planes.length) this.planes.children.pop();
    while (this.planes.children.length < planes.length) {
      const grid = buildParts([
        { shape: "grid", color: "#4fd1c5", size: [4, 0, 4], step: 0.25, opacity: 0.7 },
        { shape: "plane", color: "#4fd1c5", size: [4, 0, 4], opacity: 0.12 },
      ]);
      this.planes.add(grid);
    }
    planes.forEach((p, i) => {
      const g = this.planes.children[i];
      g.position.set(p.position[0], p.position[1] + 0.004, p.position[2]);
      g.quaternion.set(...p.rotation);
    });
  }

  // ---- the person's view in AR -------------------------------------------------------------

  private inAr(): boolean {
    return !!this.model?.ar && !!this.model.camera;
  }

  private arCamera(runtime: CameraState): CameraState {
    const now = performance.now();
    if (now > this.lookLocalUntil) {
      // Take the runtime's pose (its first, a reset, or our own echoed back).
      this.look.position.set(...runtime.position);
      const q = new THREE.Quaternion(...runtime.rotation);
      const f = new THREE.Vector3(0, 0, 1).applyQuaternion(q);
      this.look.yaw = Math.atan2(f.x, f.z) / DEG;
      this.look.pitch = Math.asin(Math.max(-1, Math.min(1, -f.y))) / DEG;
    }
    this.detectFloor();
    const q = this.lookRotation();
    return {
      position: [this.look.position.x, this.look.position.y, this.look.position.z],
      rotation: [q.x, q.y, q.z, q.w],
      fieldOfView: runtime.fieldOfView,
    };
  }

  private lookRotation(): THREE.Quaternion {
    return new THREE.Quaternion().setFromEuler(
      new THREE.Euler(this.look.pitch * DEG, this.look.yaw * DEG, 0, "YXZ"),
    );
  }

  // The simulated tracking finds the floor once the camera has looked down at it a moment.
  private detectFloor(): void {
    const model = this.model;
    if (!model?.ar) return;
    const now = performance.now();
    if (model.ar.planes.length > 0 || this.look.pitch < 20) {
      this.floorSince = -1;
      return;
    }
    if (this.floorSince < 0) this.floorSince = now;
    if (now - this.floorSince > 700 && now - this.planeSentAt > 2000) {
      this.planeSentAt = now;
      this.host.send({ type: "plane", height: 0 });
    }
  }

  private moved(): void {
    this.lookLocalUntil = performance.now() + 600;
    this.sendLook(false);
  }

  private sendLook(force: boolean): void {
    const now = performance.now();
    if (!force && now - this.lastSent < 40) return;
    const q = this.lookRotation();
    const p = this.look.position;
    const input = {
      type: "camera",
      position: [p.x, p.y, p.z].map((v) => Math.round(v * 1e4) / 1e4),
      rotation: [q.x, q.y, q.z, q.w].map((v) => Math.round(v * 1e5) / 1e5),
    };
    const key = JSON.stringify(input);
    if (key === this.lastSentKey) return;
    this.lastSent = now;
    this.lastSentKey = key;
    this.host.send(input);
  }

  private walk(dt: number): void {
    if (!this.inAr() || this.walking.size === 0) return;
    const speed = 1.4 * dt;
    const yaw = this.look.yaw * DEG;
    const forward = new THREE.Vector3(Math.sin(yaw), 0, Math.cos(yaw));
    const right = new THREE.Vector3(Math.cos(yaw), 0, -Math.sin(yaw));
    if (this.walking.has("forward")) this.look.position.addScaledVector(forward, speed);
    if (this.walking.has("back")) this.look.position.addScaledVector(forward, -speed);
    if (this.walking.has("right")) this.look.position.addScaledVector(right, speed);
    if (this.walking.has("left")) this.look.position.addScaledVector(right, -speed);
    // The room's walls keep the person in.
    this.look.position.x = Math.max(-2.7, Math.min(2.7, this.look.position.x));
    this.look.position.z = Math.max(-1.7, Math.min(4.7, this.look.position.z));
    this.moved();
  }

  private walkPad(): HTMLDivElement {
    const pad = document.createElement("div");
    pad.className = "layer3d-walk";
    pad.setAttribute("role", "group");
    pad.setAttribute("aria-label", "Moverse por la habitación");
    pad.style.cssText =
      "position:absolute;right:3%;top:50%;width:25%;aspect-ratio:1;display:none;" +
      "grid-template:repeat(3,1fr)/repeat(3,1fr);gap:4%;z-index:5;";
    const buttons: [string, string, string, string][] = [
      ["forward", "Avanzar", "▲", "1/2"],
      ["left", "Izquierda", "◀", "2/1"],
      ["right", "Derecha", "▶", "2/3"],
      ["back", "Retroceder", "▼", "3/2"],
    ];
    for (const [move, label, glyph, cell] of buttons) {
      const b = document.createElement("button");
      b.type = "button";
      b.setAttribute("aria-label", label);
      b.dataset.walk = move;
      b.textContent = glyph;
      const [row, col] = cell.split("/");
      b.style.cssText =
        `grid-row:${row};grid-column:${col};border:none;border-radius:50%;` +
        "background:rgba(20,33,61,0.78);color:#fff;font-size:64px;" +
        "cursor:pointer;touch-action:none;";
      const stop = () => {
        this.walking.delete(move);
        this.sendLook(true);
      };
      b.addEventListener("pointerdown", (e) => {
        e.preventDefault();
        e.stopPropagation();
        this.walking.add(move);
      });
      b.addEventListener("pointerup", stop);
      b.addEventListener("pointerleave", stop);
      b.addEventListener("pointercancel", stop);
      pad.appendChild(b);
    }
    return pad;
  }

  // ---- pointer, wheel and keys ---------------------------------------------------------------

  // A point of the reference canvas, from client coordinates.
  private reference(clientX: number, clientY: number): { x: number; y: number } {
    const r = this.canvas.getBoundingClientRect();
    return {
      x: ((clientX - r.left) / Math.max(1, r.width)) * REF_W,
      y: ((clientY - r.top) / Math.max(1, r.height)) * REF_H,
    };
  }

  private touch(finger: number, phase: string, x: number, y: number): void {
    // Screen pixels with y growing upwards, as the runtime's touches have them.
    this.host.send({
      type: "touch",
      finger,
      phase,
      x: Math.round(x * 10) / 10,
      y: Math.round((REF_H - y) * 10) / 10,
    });
  }

  private mapStage(x: number, y: number): Stage | null {
    if (!this.model || this.model.ar) return null;
    for (const view of this.stages.values()) {
      const s = view.rect;
      if (!s || view.items.size === 0 || [...view.items].some((i) => i.figure)) continue;
      if (x >= s.x && x <= s.x + s.w && y >= s.y && y <= s.y + s.h) return s;
    }
    return null;
  }

  private listen(surface: HTMLElement): void {
    const onUi = (e: Event) =>
      e.target instanceof Element &&
      !!e.target.closest("button, input, textarea, select, a, iframe, video, [role=button]");
    surface.addEventListener("pointerdown", (e) => {
      if (onUi(e) || !this.renderer) return;
      const at = this.reference(e.clientX, e.clientY);
      if (this.inAr()) {
        this.pointer = {
          id: e.pointerId,
          x: e.clientX,
          y: e.clientY,
          at: performance.now(),
          dragged: false,
        };
        surface.setPointerCapture?.(e.pointerId);
        // The layer sends the touches of the AR view and the map itself.
        e.stopImmediatePropagation();
        e.preventDefault();
      } else if (this.mapStage(at.x, at.y)) {
        const finger = this.mapFingers.size === 0 ? 0 : 1;
        if (this.mapFingers.size >= 2) return;
        this.mapFingers.set(e.pointerId, { finger, ...at });
        surface.setPointerCapture?.(e.pointerId);
        this.touch(finger, "began", at.x, at.y);
        e.stopImmediatePropagation();
        e.preventDefault();
      }
    });
    surface.addEventListener("pointermove", (e) => {
      const p = this.pointer;
      if (p && p.id === e.pointerId && this.inAr()) {
        const dx = e.clientX - p.x;
        const dy = e.clientY - p.y;
        if (!p.dragged && Math.hypot(dx, dy) < 6) return;
        p.dragged = true;
        const per = 180 / Math.max(200, this.canvas.getBoundingClientRect().height);
        this.look.yaw += dx * per;
        this.look.pitch = Math.max(-80, Math.min(85, this.look.pitch + dy * per));
        p.x = e.clientX;
        p.y = e.clientY;
        this.moved();
        return;
      }
      const f = this.mapFingers.get(e.pointerId);
      if (f) {
        const at = this.reference(e.clientX, e.clientY);
        f.x = at.x;
        f.y = at.y;
        this.touch(f.finger, "moved", at.x, at.y);
      }
    });
    const end = (e: PointerEvent) => {
      const p = this.pointer;
      if (p && p.id === e.pointerId) {
        this.pointer = null;
        if (p.dragged) {
          this.sendLook(true);
        } else if (this.inAr() && performance.now() - p.at < 700) {
          // A tap: the finger must be down for a frame of the app to count as began.
          const at = this.reference(e.clientX, e.clientY);
          this.touch(0, "began", at.x, at.y);
          setTimeout(() => this.touch(0, "ended", at.x, at.y), 120);
        }
      }
      const f = this.mapFingers.get(e.pointerId);
      if (f) {
        this.mapFingers.delete(e.pointerId);
        this.touch(f.finger, "ended", f.x, f.y);
      }
    };
    surface.addEventListener("pointerup", end);
    surface.addEventListener("pointercancel", end);
    surface.addEventListener(
      "wheel",
      (e) => {
        const at = this.reference(e.clientX, e.clientY);
        if (!this.renderer || !this.mapStage(at.x, at.y) || this.mapFingers.size) return;
        e.preventDefault();
        // The wheel pinches: two fingers about the pointer, spreading to zoom in.
        const spread = e.deltaY < 0 ? 1.25 : 0.8;
        const d = 120;
        this.touch(0, "began", at.x - d, at.y);
        this.touch(1, "began", at.x + d, at.y);
        setTimeout(() => {
          this.touch(0, "moved", at.x - d * spread, at.y);
          this.touch(1, "moved", at.x + d * spread, at.y);
        }, 60);
        setTimeout(() => {
          this.touch(0, "ended", at.x - d * spread, at.y);
          this.touch(1, "ended", at.x + d * spread, at.y);
        }, 120);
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
      if (!move || !this.inAr()) return;
      if (e.target instanceof HTMLInputElement || e.target instanceof HTMLTextAreaElement) return;
      this.walking.add(move);
      e.preventDefault();
    });
    window.addEventListener("keyup", (e) => {
      const move = keys[e.code];
      if (move && this.walking.delete(move)) this.sendLook(true);
    });
  }

  // ---- without WebGL, and the 2D pictures the 3D layer replaces ----------------------------

  private notes(): void {
    const model = this.model;
    if (!model) return;
    if (this.renderer) {
      // The map's flat picture and the pins' labels give way to the 3D map.
      const replaced = new Set<HTMLElement>();
      for (const item of this.items.values()) {
        if (!item.entry.stage || item.figure) continue;
        for (const path of [item.entry.stage.path, item.entry.path]) {
          const el = this.host.nodeElement(path);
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
    // No WebGL: say so where the 3D would be (sizes in the reference canvas, which the page
    // scales).
    this.overlay.replaceChildren();
    // A figure's rectangle holds the note; a map keeps its flat picture, with the note below.
    const rects = new Map<string, Stage>();
    let world = false;
    for (const item of this.items.values()) {
      const s = item.entry.stage;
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
    if (world && model.ar) place({ x: 40, y: 560, w: 1000, h: 300 });
  }
}
