// The person's view of the simulated AR room: where they stand and look, moved by dragging, the
// walk pad and the arrow keys, and sent to the app as the AR camera's tracked pose. The
// simulated tracking finds the floor once the camera has looked down at it a moment.

import * as THREE from "three";
import { DEG } from "./stages";
import type { CameraState, Vec3 } from "./types";

// The room's walls keep the person in.
const ROOM = { minX: -2.7, maxX: 2.7, minZ: -1.7, maxZ: 4.7 };

export class ArCamera {
  // In the runtime's space: position, heading (degrees about y, 0 along +z) and pitch (down > 0).
  private readonly look = { position: new THREE.Vector3(0, 1.6, 0), yaw: 0, pitch: 30 };
  private localUntil = 0;
  private lastSent = 0;
  private lastSentKey = "";
  private lastRuntimeKey = "";
  private firstPose: { position: Vec3; rotation: [number, number, number, number] } | null = null;
  private readonly walking = new Set<string>();
  private floorSince = -1;
  private planeSentAt = -1e9;
  private aimedAt = "";
  readonly pad: HTMLDivElement;

  constructor(
    private readonly send: (input: object) => void,
    private readonly changed: () => void,
  ) {
    this.pad = this.walkPad();
  }

  // A new AR scene: its camera's first pose is taken afresh.
  reset(): void {
    this.floorSince = -1;
    this.planeSentAt = -1e9;
    this.localUntil = 0;
    this.lastRuntimeKey = "";
    this.firstPose = null;
    this.aimedAt = "";
    this.walking.clear();
  }

  // The camera to draw the room with, given the runtime's; `placed` is the placed coach (its
  // feet and the height of its head), which the person turns to look at once it stands there
  // and again when the runtime puts the camera back where it started ("Centrar cámara").
  camera(
    runtime: CameraState,
    planes: number,
    placed: { position: Vec3; top: number } | null,
    id: string,
  ): CameraState {
    const now = performance.now();
    const key = runtime.position.concat(runtime.rotation).map((v) => v.toFixed(3)).join(",");
    if (key !== this.lastRuntimeKey) {
      this.lastRuntimeKey = key;
      if (!this.firstPose) this.firstPose = { position: runtime.position, rotation: runtime.rotation };
      const echo = key === this.sentKeyRounded();
      const home =
        !!this.firstPose &&
        this.firstPose.position.concat(this.firstPose.rotation).map((v) => v.toFixed(3)).join(",") === key;
      if (!echo && (now > this.localUntil || home)) {
        // Take the runtime's pose (its first, or a reset).
        this.take(runtime);
        if (home && placed) this.aimedAt = "";
      }
    }
    if (placed && this.aimedAt !== id && this.walking.size === 0) {
      this.aimedAt = id;
      this.aim(placed);
    }
    this.detectFloor(planes);
    const q = this.rotation();
    return {
      position: [this.look.position.x, this.look.position.y, this.look.position.z],
      rotation: [q.x, q.y, q.z, q.w],
      fieldOfView: runtime.fieldOfView,
    };
  }

  // Whether the view still moves by itself (walking, or waiting for the floor to be found).
  get moving(): boolean {
    return this.walking.size > 0 || this.floorSince >= 0;
  }

  private take(runtime: CameraState): void {
    this.look.position.set(...runtime.position);
    const f = new THREE.Vector3(0, 0, 1).applyQuaternion(new THREE.Quaternion(...runtime.rotation));
    this.look.yaw = Math.atan2(f.x, f.z) / DEG;
    this.look.pitch = Math.asin(Math.max(-1, Math.min(1, -f.y))) / DEG;
  }

  // Turns to the placed coach so that the whole figure is in view.
  private aim(placed: { position: Vec3; top: number }): void {
    const [x, y, z] = placed.position;
    const dx = x - this.look.position.x;
    const dz = z - this.look.position.z;
    const middle = y + (placed.top - y) / 2;
    this.look.yaw = Math.atan2(dx, dz) / DEG;
    // A little lower than the figure's middle, so that it stands in the room between the
    // screen's header and its footer.
    this.look.pitch = Math.atan2(this.look.position.y - middle, Math.hypot(dx, dz)) / DEG + 2;
    this.moved();
    this.sendLook(true);
  }

  // The person drags the view: `dx`, `dy` in degrees.
  turn(dx: number, dy: number): void {
    this.look.yaw += dx;
    this.look.pitch = Math.max(-80, Math.min(85, this.look.pitch + dy));
    this.moved();
  }

  startWalking(move: string): void {
    this.walking.add(move);
    this.changed();
  }

  stopWalking(move: string): void {
    if (this.walking.delete(move)) this.sendLook(true);
  }

  settle(): void {
    this.sendLook(true);
  }

  private rotation(): THREE.Quaternion {
    return new THREE.Quaternion().setFromEuler(
      new THREE.Euler(this.look.pitch * DEG, this.look.yaw * DEG, 0, "YXZ"),
    );
  }

  private detectFloor(planes: number): void {
    const now = performance.now();
    if (planes > 0 || this.look.pitch < 20) {
      this.floorSince = -1;
      return;
    }
    if (this.floorSince < 0) this.floorSince = now;
    if (now - this.floorSince > 700 && now - this.planeSentAt > 2000) {
      this.planeSentAt = now;
      this.send({ type: "plane", height: 0 });
    }
  }

  private moved(): void {
    this.localUntil = performance.now() + 600;
    this.sendLook(false);
    this.changed();
  }

  private sentKeyRounded(): string {
    if (!this.lastSentKey) return "";
    const sent = JSON.parse(this.lastSentKey) as { position: number[]; rotation: number[] };
    return sent.position.concat(sent.rotation).map((v) => v.toFixed(3)).join(",");
  }

  private sendLook(force: boolean): void {
    const now = performance.now();
    if (!force && now - this.lastSent < 40) return;
    const q = this.rotation();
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
    this.send(input);
  }

  // Moves the person for `dt` seconds of walking.
  walk(dt: number): void {
    if (this.walking.size === 0) return;
    const speed = 1.4 * dt;
    const yaw = this.look.yaw * DEG;
    const forward = new THREE.Vector3(Math.sin(yaw), 0, Math.cos(yaw));
    const right = new THREE.Vector3(Math.cos(yaw), 0, -Math.sin(yaw));
    if (this.walking.has("forward")) this.look.position.addScaledVector(forward, speed);
    if (this.walking.has("back")) this.look.position.addScaledVector(forward, -speed);
    if (this.walking.has("right")) this.look.position.addScaledVector(right, speed);
    if (this.walking.has("left")) this.look.position.addScaledVector(right, -speed);
    this.look.position.x = Math.max(ROOM.minX, Math.min(ROOM.maxX, this.look.position.x));
    this.look.position.z = Math.max(ROOM.minZ, Math.min(ROOM.maxZ, this.look.position.z));
    this.moved();
  }

  private walkPad(): HTMLDivElement {
    const pad = document.createElement("div");
    pad.className = "layer3d-walk";
    pad.setAttribute("role", "group");
    pad.setAttribute("aria-label", "Moverse por la habitación");
    // The pad scales with the screen; its buttons stay at least 48 CSS pixels wide as shown.
    pad.style.cssText =
      "position:absolute;right:3%;top:23%;width:25%;aspect-ratio:1;display:none;" +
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
        "background:rgba(20,33,61,0.78);color:#fff;font-size:64px;padding:0;" +
        "cursor:pointer;touch-action:none;";
      const stop = () => this.stopWalking(move);
      b.addEventListener("pointerdown", (e) => {
        e.preventDefault();
        e.stopPropagation();
        this.startWalking(move);
      });
      b.addEventListener("pointerup", stop);
      b.addEventListener("pointerleave", stop);
      b.addEventListener("pointercancel", stop);
      pad.appendChild(b);
    }
    return pad;
  }

  // Keeps the pad's buttons at least 48 CSS pixels across on the screen shown `scale` times
  // the reference canvas.
  fitPad(scale: number): void {
    // Three buttons and two gaps of 4% across.
    const min = (48 * 3) / 0.92 / Math.max(scale, 1e-3) + 2;
    this.pad.style.minWidth = `${Math.ceil(min)}px`;
  }
}
