// What the 3D layer draws: one item per model object of the screen model, each in its view (a
// UI rectangle with the coach or the park map, or the world of the AR screens), and how each
// view is lit, framed and drawn.
//
// Everything is built in the runtime's space inside a mirrored root (z turned around), so that
// poses from the screen model are used as they come; only cameras are converted.

import * as THREE from "three";
import { Figure } from "./figure";
import { Machine } from "./machine";
import { modelArrived, modelFile } from "./models";
import { buildParts, material } from "./shapes";
import type { CameraState, Model3d, ModelEntry, Quat4, ShapesFile, Stage, Vec3 } from "./types";

export const REF_W = 1080;
export const REF_H = 1920;
export const DEG = Math.PI / 180;
// How tall a standing figure is drawn in the world of the AR screens, in metres.
export const STANDING_HEIGHT = 1.75;

export interface Drawn3d {
  path: string;
  model: string;
  clip: string | null;
  position: [number, number, number];
  // A figure's: the height of its highest point, and the way it looks (x, y, z, level).
  top?: number;
  facing?: [number, number, number];
  // A figure's hands and feet, and a machine's handles, plates and bars by the name of what
  // holds them: in the space its view is drawn in (a rectangle's own, or the world's).
  limbs?: Record<string, [number, number, number]>;
  contacts?: Record<string, [number, number, number]>;
  // The figure a machine is drawn with (its path), if any.
  with?: string;
  // A coach on a stage: its clip's whole reach as the stage's camera sees it, in the stage's
  // own -1..1 (x to the right, y up); inside that range the coach is never cut.
  reach?: { left: number; right: number; bottom: number; top: number };
}

// The figure's points a machine's levers and grips are held by.
const LIMBS: Record<string, [string, Vec3]> = {
  handR: ["forearmR", [0, -0.29, 0]],
  handL: ["forearmL", [0, -0.29, 0]],
  footR: ["footR", [0, 0, 0]],
  footL: ["footL", [0, 0, 0]],
};

function mirroredRoot(): THREE.Group {
  const g = new THREE.Group();
  g.scale.set(1, 1, -1);
  return g;
}

// Places a three.js camera at a runtime camera's pose (it looks along the pose's +z).
export function placeCamera(camera: THREE.PerspectiveCamera, position: Vec3, rotation: Quat4): void {
  camera.position.set(position[0], position[1], -position[2]);
  camera.quaternion.set(-rotation[0], -rotation[1], rotation[2], rotation[3]);
}

function lights(scene: THREE.Scene, reach: number, shadows: boolean): THREE.DirectionalLight {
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
  scene.add(sun.target);
  return sun;
}

interface Item {
  entry: ModelEntry;
  object: THREE.Group;
  figure: Figure | null;
  shapes: ShapesFile | null;
  machine: Machine | null;
  // The item whose figure a machine is drawn with: the model object it is inside of.
  host: Item | null;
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
  sun: THREE.DirectionalLight;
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
  // Drawn at one size on the screen however near or far its pin (keepLabelsInside sizes it).
  const sprite = new THREE.Sprite(
    new THREE.SpriteMaterial({ map: texture, depthTest: false, sizeAttenuation: false }),
  );
  sprite.userData.aspect = canvas.width / canvas.height;
  sprite.scale.set((0.05 * canvas.width) / canvas.height, 0.05, 1);
  sprite.renderOrder = 10;
  return sprite;
}

// How tall a map label is drawn, in canvas units: its text (52 of its 128 rows) is then 45 units,
// which a phone shows at 16 CSS px.
const LABEL_HEIGHT = 110;

// Anchors each label of a map on the side of its pin that faces the middle of the view, so a
// pin near an edge has its name drawn inwards rather than cut off; and keeps it LABEL_HEIGHT
// tall on the screen at any zoom.
function keepLabelsInside(view: StageView): void {
  view.camera.updateMatrixWorld();
  const at = new THREE.Vector3();
  // A sprite that keeps its size is `scale` high in view units, where the view is 2 tan(fov/2).
  const tall = view.rect
    ? (LABEL_HEIGHT / view.rect.h) * 2 * Math.tan((view.camera.fov / 2) * DEG)
    : 0.05;
  for (const item of view.items) {
    if (!item.label) continue;
    item.label.scale.set(tall * (item.label.userData.aspect as number), tall, 1);
    at.copy(item.label.position).project(view.camera);
    item.label.center.x = Math.min(1, Math.max(0, (at.x + 1) / 2));
  }
}

// The box of what is shown of `object`, in the world (hidden parts, such as the props of the
// clips not playing, left out).
function visibleBox(object: THREE.Object3D): THREE.Box3 {
  object.updateMatrixWorld(true);
  const box = new THREE.Box3();
  const visit = (o: THREE.Object3D) => {
    if (!o.visible) return;
    const mesh = o as THREE.Mesh;
    if (mesh.isMesh) box.expandByObject(mesh, false);
    else for (const c of o.children) visit(c);
  };
  visit(object);
  return box;
}

// How far the stage's camera stands, looking at `target` from `yaw`, for every corner of `box`
// (the clip's whole reach) to fall inside the stage: the near corners are drawn larger than the
// box's size says.
function fitDistance(
  box: THREE.Box3,
  target: THREE.Vector3,
  yaw: number,
  aspect: number,
  fov: number,
  start: number,
): number {
  const camera = new THREE.PerspectiveCamera(fov, aspect, 0.05, 100);
  const elevation = 12 * DEG;
  const facing = new THREE.Vector3(
    Math.sin(yaw * DEG) * Math.cos(elevation),
    Math.sin(elevation),
    Math.cos(yaw * DEG) * Math.cos(elevation),
  );
  let distance = start;
  for (let i = 0; i < 6; ++i) {
    camera.position.copy(target.clone().addScaledVector(facing, distance));
    camera.lookAt(target);
    camera.updateMatrixWorld();
    let most = 0;
    for (let c = 0; c < 8; ++c) {
      const p = new THREE.Vector3(
        c & 1 ? box.max.x : box.min.x,
        c & 2 ? box.max.y : box.min.y,
        c & 4 ? box.max.z : box.min.z,
      ).project(camera);
      most = Math.max(most, Math.abs(p.x), Math.abs(p.y));
    }
    if (most <= 0.97) break;
    distance *= most / 0.94;
  }
  return distance;
}

// The eight corners of `box` (in `object`'s frame) as `camera` projects them.
function reachOf(box: THREE.Box3, object: THREE.Object3D, camera: THREE.Camera): NonNullable<Drawn3d["reach"]> {
  object.updateMatrixWorld(true);
  camera.updateMatrixWorld();
  const r = { left: Infinity, right: -Infinity, bottom: Infinity, top: -Infinity };
  for (let i = 0; i < 8; ++i) {
    const p = new THREE.Vector3(
      i & 1 ? box.max.x : box.min.x,
      i & 2 ? box.max.y : box.min.y,
      i & 4 ? box.max.z : box.min.z,
    );
    object.localToWorld(p).project(camera);
    r.left = Math.min(r.left, p.x);
    r.right = Math.max(r.right, p.x);
    r.bottom = Math.min(r.bottom, p.y);
    r.top = Math.max(r.top, p.y);
  }
  return r;
}

// How the world of the AR screens is drawn this frame.
export interface WorldLook {
  camera: CameraState;
  // In a device's AR session: its camera view is the background, the simulated room is not
  // drawn, and three.js takes the views from the session.
  device: boolean;
}

export class Stages {
  readonly items = new Map<number, Item>();
  private readonly views = new Map<string, StageView>();
  private readonly planes = new THREE.Group();
  // Under the placed figure in a device's AR session: catches its shadow on the real floor.
  private readonly shadowCatcher: THREE.Mesh;
  private model: Model3d | null = null;

  constructor(private readonly changed: () => void) {
    this.shadowCatcher = new THREE.Mesh(
      new THREE.PlaneGeometry(6, 6),
      new THREE.ShadowMaterial({ opacity: 0.35 }),
    );
    this.shadowCatcher.rotation.x = -Math.PI / 2;
    this.shadowCatcher.receiveShadow = true;
    this.shadowCatcher.visible = false;
  }

  // Follows the model's list of 3D objects.
  sync(model: Model3d): void {
    this.model = model;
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
  }

  // The figure placed in the world (the AR coach), or null.
  worldFigure(): { position: Vec3; top: number } | null {
    for (const item of this.items.values()) {
      if (item.figure && !item.entry.stage && item.object.parent) {
        return { position: item.entry.position, top: this.top(item) };
      }
    }
    return null;
  }

  drawn(device: boolean): Drawn3d[] {
    const out: Drawn3d[] = [];
    for (const item of this.items.values()) {
      if (!item.object.parent) continue;
      const p = item.entry.position;
      // In a device's session, in the session's space (the runtime's with z turned around).
      const flip = device && !item.entry.stage ? -1 : 1;
      const d: Drawn3d = {
        path: item.entry.path,
        model: item.entry.model,
        clip: item.figure ? item.figure.clip : null,
        position: [p[0], p[1], p[2] * flip],
      };
      if (item.machine) {
        d.contacts = item.machine.contacts();
        if (item.host) d.with = item.host.entry.path;
      }
      if (item.figure) {
        const figure = item.figure;
        d.limbs = Object.fromEntries(
          Object.entries(LIMBS).map(([name, [bone, at]]) => {
            const p = figure.worldPoint(bone, at);
            return [name, [p.x, p.y, p.z]];
          }),
        );
        d.top = this.top(item);
        const f = new THREE.Vector3(0, 0, 1)
          .applyAxisAngle(new THREE.Vector3(0, 1, 0), item.figure.yaw * DEG)
          .applyQuaternion(new THREE.Quaternion(...item.entry.rotation));
        d.facing = [f.x, f.y, f.z * flip];
        const view = item.entry.stage ? this.views.get(item.stageKey) : undefined;
        if (view) d.reach = reachOf(item.figure.bounds(), item.object, view.camera);
      }
      out.push(d);
    }
    return out;
  }

  private top(item: Item): number {
    return visibleBox(item.object).max.y;
  }

  // ---- objects -----------------------------------------------------------------------------

  private create(entry: ModelEntry): void {
    const item: Item = {
      entry,
      object: new THREE.Group(),
      figure: null,
      shapes: null,
      machine: null,
      host: null,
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
      void modelArrived(item.entry.model).then(() => {
        if (this.items.get(item.entry.id) === item) {
          this.assign(item);
          this.changed();
        }
      });
      return;
    }
    if (file === null) return;
    if (!item.figure && !item.shapes && !item.machine) {
      if (file.kind === "machine") {
        item.machine = new Machine(file);
        item.object.add(item.machine.object);
      } else if (file.kind === "figure") {
        item.figure = new Figure(file);
        item.object.add(item.figure.object);
        if (!item.entry.stage) {
          // A person's height in the world, whatever the file's figure measures standing.
          item.figure.update(0);
          const box = visibleBox(item.figure.object);
          const height = box.max.y - box.min.y;
          if (height > 0.5) item.object.scale.setScalar(STANDING_HEIGHT / height);
        }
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
      if (item.stageKey) this.views.get(item.stageKey)?.items.delete(item);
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
    if (item.machine) this.attachTo(item, null);
    for (const other of this.items.values()) {
      if (other.host === item) this.attachTo(other, null);
    }
    item.object.removeFromParent();
    item.label?.removeFromParent();
    item.blob?.removeFromParent();
    // Geometries are the item's own (materials are shared by colour and stay).
    for (const o of [item.object, item.blob]) {
      o?.traverse((c) => (c as THREE.Mesh).geometry?.dispose());
    }
    item.machine?.object.traverse((c) => (c as THREE.Mesh).geometry?.dispose());
    const label = item.label?.material as THREE.SpriteMaterial | undefined;
    label?.map?.dispose();
    label?.dispose();
    this.views.get(item.stageKey)?.items.delete(item);
    this.items.delete(id);
  }

  private view(key: string, stage: Stage | null): StageView {
    let v = this.views.get(key);
    if (v) return v;
    const scene = new THREE.Scene();
    const root = mirroredRoot();
    scene.add(root);
    const camera = new THREE.PerspectiveCamera(30, 1, 0.05, 2000);
    const sun = lights(scene, key === "world" ? 5 : 3, true);
    v = {
      key,
      rect: stage,
      scene,
      root,
      camera,
      sun,
      items: new Set(),
      target: new THREE.Vector3(0, 0.9, 0),
      distance: 5,
      yaw: 0,
      framed: false,
    };
    if (key === "world") {
      root.add(this.planes);
      root.add(this.shadowCatcher);
    } else {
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
    this.views.set(key, v);
    return v;
  }

  // ---- drawing -----------------------------------------------------------------------------

  // Poses every item for time `now`; true while something still moves (an animation plays, an
  // object eases to its pose or a view to its framing).
  pose(now: number, ease: number): boolean {
    let moving = false;
    for (const item of this.items.values()) moving = this.poseItem(item, now, ease) || moving;
    // Machines after the figures they are drawn with, so their levers follow this frame's pose.
    for (const item of this.items.values()) {
      if (item.machine) moving = this.poseMachine(item) || moving;
    }
    return moving;
  }

  // A machine inside a figure's model object is drawn with that figure, in the figure's frame
  // (its file is made there), else on its own object's pose.
  private poseMachine(item: Item): boolean {
    let host: Item | null = null;
    for (const other of this.items.values()) {
      if (other.figure && other.stageKey === item.stageKey &&
          item.entry.path.startsWith(other.entry.path + "/")) {
        host = other;
      }
    }
    this.attachTo(item, host);
    return item.machine!.update(host?.figure ?? null);
  }

  private attachTo(item: Item, host: Item | null): void {
    const machine = item.machine;
    if (!machine || item.host === host) return;
    if (item.host?.figure) item.host.figure.detach(machine.object);
    else machine.object.removeFromParent();
    item.host = host;
    if (host?.figure) host.figure.attach(machine.object);
    else item.object.add(machine.object);
  }

  private poseItem(item: Item, now: number, ease: number): boolean {
    const e = item.entry;
    const o = item.object;
    const inStage = !!e.stage && !!item.figure;
    const p = inStage ? new THREE.Vector3(0, 0, 0) : new THREE.Vector3(...e.position);
    const q = new THREE.Quaternion(...e.rotation);
    let moving = false;
    if (item.fresh || o.position.distanceTo(p) > 3) {
      o.position.copy(p);
      o.quaternion.copy(q);
      item.fresh = false;
    } else if (o.position.distanceTo(p) > 1e-4 || o.quaternion.angleTo(q) > 1e-4) {
      o.position.lerp(p, ease);
      o.quaternion.slerp(q, ease);
      moving = true;
    } else {
      o.position.copy(p);
      o.quaternion.copy(q);
    }
    if (item.figure) {
      item.figure.play(item.figure.choose(e.parameters ?? {}), now);
      item.figure.update(now);
      moving = true;
    }
    if (item.spinner && item.shapes?.spin) {
      item.spinner.rotation.y = now * item.shapes.spin * DEG;
      moving = true;
    }
    if (item.label) item.label.position.set(o.position.x, o.position.y + 11, o.position.z);
    if (item.blob) {
      item.blob.position.set(o.position.x, 0.15, o.position.z);
      const s = Math.max(0.5, 1.4 - o.position.y / 30);
      item.blob.scale.set(s, s, s);
    }
    return moving;
  }

  // Draws every view on `r` (w × h pixels); the world through `world` when it is given.
  draw(r: THREE.WebGLRenderer, w: number, h: number, dt: number, world: WorldLook | null): boolean {
    const model = this.model;
    if (!model) return false;
    const scale = w / REF_W;
    let moving = false;
    r.setScissorTest(false);
    r.setClearColor(0x000000, 0);
    r.clear();
    for (const view of this.views.values()) {
      if (view.items.size === 0) continue;
      if (view.key === "world") {
        if (!world) continue;
        this.drawWorld(r, view, w, h, model, world);
        continue;
      }
      if (world?.device) continue;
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
        moving = this.frameFigure(view, figure, rw / rh, dt) || moving;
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
    return moving;
  }

  private drawWorld(
    r: THREE.WebGLRenderer,
    view: StageView,
    w: number,
    h: number,
    model: Model3d,
    world: WorldLook,
  ): void {
    this.drawPlanes(model, !world.device);
    for (const item of view.items) {
      // The simulated room stands for the person's own: not drawn over the camera's view.
      if (item.shapes && item.entry.model === "room") item.object.visible = !world.device;
    }
    const figure = [...view.items].find((i) => i.figure);
    this.shadowCatcher.visible = world.device && !!figure;
    if (figure) {
      // The sun follows the figure, so its shadow falls wherever it was placed.
      const at = figure.object.position;
      this.shadowCatcher.position.set(at.x, at.y + 0.002, at.z);
      view.root.updateMatrixWorld(true);
      const target = view.root.localToWorld(at.clone());
      view.sun.target.position.copy(target);
      view.sun.position.copy(target).add(new THREE.Vector3(3, 8, 4.5));
    }
    const cam = world.camera;
    view.camera.fov = cam.fieldOfView;
    view.camera.aspect = w / h;
    view.camera.near = 0.05;
    view.camera.far = 200;
    view.camera.updateProjectionMatrix();
    placeCamera(view.camera, cam.position, cam.rotation);
    r.setViewport(0, 0, w, h);
    if (world.device) {
      r.setClearColor(0x000000, 0);
    } else {
      r.setClearColor(0xdfe7ef, 1);
    }
    r.clear();
    r.render(view.scene, view.camera);
  }

  // Frames the coach from the side its clip is best seen from, easing as the clip changes;
  // true while it eases.
  private frameFigure(view: StageView, figure: Figure, aspect: number, dt: number): boolean {
    const box = figure.bounds();
    const centre = box.getCenter(new THREE.Vector3());
    const extent = box.getSize(new THREE.Vector3());
    const fov = 30;
    const half = Math.tan((fov / 2) * DEG);
    // A machine reaches towards the camera as well: its near parts look larger than the box's
    // middle, so it gets some room around it.
    const room = figure.carries ? 1.18 : 1;
    const need =
      room *
      Math.max(
        (extent.y + 0.05) / 2 / half,
        (Math.max(extent.x, extent.z) + 0.2) / 2 / (half * aspect),
      );
    const yaw = figure.yaw + figure.view;
    const k = view.framed ? 1 - Math.exp(-dt * 4) : 1;
    const before = view.distance + view.yaw + view.target.x + view.target.y + view.target.z;
    // Its middle: the figure with what it works (a machine stands behind it).
    view.target.lerp(centre, k);
    const far = fitDistance(box, centre, yaw, aspect, fov, Math.max(2.5, need));
    view.distance += (far - view.distance) * k;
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
    return Math.abs(view.distance + view.yaw + view.target.x + view.target.y + view.target.z - before) > 1e-4;
  }

  private drawPlanes(model: Model3d, shown: boolean): void {
    const planes = shown ? (model.ar?.planes ?? []) : [];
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
}
