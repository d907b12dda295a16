// The person's own room through a device's AR session (WebXR "immersive-ar"): offered on the AR
// screens where the browser has it. In the session the device's tracking stands in for the
// simulated room's: the viewer's pose is the AR camera's, its hit test under the centre of the
// screen answers the app's raycast (so the marker follows the real floor), its detected planes
// are the app's planes and a tap (the session's select) is the app's touch. Ending the session,
// however it ends, brings the simulated room back. The camera is only ever asked for by the
// session's request.

import type * as THREE from "three";
import type { Quat4, Vec3 } from "./types";

export interface XrReport {
  session: "immersive-ar" | null;
  // The viewer's current hit, in the session's floor-level space.
  hit: Vec3 | null;
}

export interface XrHost {
  renderer: THREE.WebGLRenderer | null;
  // The element shown over the camera's view (the scene's own UI).
  overlay: HTMLElement;
  canvas: HTMLCanvasElement;
  send(input: object): Promise<{ busy: boolean }>;
  tap(): void;
  // Draws one frame of the session.
  draw(frame: XRFrame, viewer: { position: Vec3; rotation: Quat4 } | null): void;
  // The session started or ended.
  changed(): void;
}

const CONTROLS = "button, input, textarea, select, a, [role=button]";
const LEFT = "Sigues en la habitación simulada.";

// Why a session could not start, in the person's words.
function whyNot(error: unknown): string {
  const name = error instanceof DOMException ? error.name : "";
  if (name === "NotSupportedError") {
    return `Este dispositivo no puede abrir la realidad aumentada con detección del suelo. ${LEFT}`;
  }
  if (name === "NotAllowedError" || name === "SecurityError") {
    return `El navegador no dio permiso para usar la cámara en realidad aumentada. ${LEFT}`;
  }
  if (name === "InvalidStateError") {
    return `Ya hay otra sesión de realidad aumentada abierta. ${LEFT}`;
  }
  return `No se pudo abrir la realidad aumentada. ${LEFT}`;
}

// The runtime's space is the session's with z turned around.
function toRuntime(p: DOMPointReadOnly): Vec3 {
  return [p.x, p.y, -p.z];
}
function rotationToRuntime(q: DOMPointReadOnly): Quat4 {
  return [-q.x, -q.y, q.z, q.w];
}
const round = (v: number, k: number) => Math.round(v * k) / k;

// Sends the latest of one kind of input, one at a time and at most every `gap` milliseconds.
class Latest {
  private key = "";
  private at = -1e9;
  private busy = false;
  constructor(
    private readonly send: (input: object) => Promise<{ busy: boolean }>,
    private readonly gap: number,
  ) {}
  offer(input: object): void {
    const key = JSON.stringify(input);
    const now = performance.now();
    if (key === this.key || this.busy || now - this.at < this.gap) return;
    this.key = key;
    this.at = now;
    this.busy = true;
    void this.send(input).then((answer) => {
      this.busy = false;
      // Not taken: offered again with the next frame.
      if (answer.busy) this.key = "";
    });
  }
  forget(): void {
    this.key = "";
  }
}

export class DeviceAr {
  private supported = false;
  private session: XRSession | null = null;
  private hitSource: XRHitTestSource | null = null;
  private hit: Vec3 | null = null;
  private arScreen = false;
  private planesAt = -1e9;
  private readonly camera: Latest;
  private readonly hits: Latest;
  private readonly planes: Latest;
  readonly controls: HTMLDivElement;
  private readonly enter: HTMLButtonElement;
  private readonly leave: HTMLButtonElement;
  private readonly message: HTMLParagraphElement;

  constructor(private readonly host: XrHost) {
    this.camera = new Latest(host.send, 40);
    this.hits = new Latest(host.send, 40);
    this.planes = new Latest(host.send, 500);
    this.controls = document.createElement("div");
    this.controls.className = "layer3d-xr";
    // Under the screen's header and sound bar, left of the walk pad (reference pixels).
    this.controls.style.cssText =
      "position:absolute;left:40px;top:310px;width:540px;z-index:6;display:flex;" +
      "flex-direction:column;align-items:center;gap:16px;pointer-events:none;";
    this.enter = this.button("Entrar en RA", () => void this.start());
    this.leave = this.button("Salir de RA", () => void this.session?.end());
    this.message = document.createElement("p");
    this.message.className = "layer3d-xr-message";
    this.message.setAttribute("role", "status");
    this.message.style.cssText =
      "margin:0;padding:16px 28px;border-radius:28px;background:rgba(20,33,61,0.86);" +
      "color:#fff;font:600 40px system-ui,sans-serif;text-align:center;pointer-events:auto;";
    this.controls.append(this.enter, this.leave, this.message);
    this.show();
    const xr = navigator.xr;
    if (xr && host.renderer) {
      void xr
        .isSessionSupported("immersive-ar")
        .then((yes) => {
          this.supported = yes;
          this.show();
        })
        .catch(() => undefined);
    }
    document.addEventListener("visibilitychange", () => {
      if (document.visibilityState === "hidden") void this.session?.end().catch(() => undefined);
    });
    // A press on the scene's own buttons over the camera's view is theirs, not a tap on the room.
    host.overlay.addEventListener("beforexrselect", (e) => {
      if (e.target instanceof Element && e.target.closest(CONTROLS)) e.preventDefault();
    });
  }

  get report(): XrReport {
    return { session: this.session ? "immersive-ar" : null, hit: this.hit ? [...this.hit] : null };
  }

  get running(): boolean {
    return this.session !== null;
  }

  // Whether the screen is an AR screen; leaving one ends the session.
  screen(ar: boolean): void {
    if (ar !== this.arScreen) {
      this.arScreen = ar;
      this.message.textContent = "";
    }
    if (!ar) void this.session?.end().catch(() => undefined);
    this.show();
  }

  private button(label: string, act: () => void): HTMLButtonElement {
    const b = document.createElement("button");
    b.type = "button";
    b.className = "layer3d-xr-button";
    b.style.cssText =
      "min-height:140px;padding:0 56px;border:none;border-radius:70px;background:#0f766e;" +
      "color:#fff;font:700 48px system-ui,sans-serif;cursor:pointer;pointer-events:auto;" +
      "box-shadow:0 10px 28px rgba(15,23,42,0.25);";
    b.textContent = label;
    b.addEventListener("click", act);
    return b;
  }

  private show(): void {
    this.controls.style.display =
      !this.arScreen || (!this.supported && !this.message.textContent) ? "none" : "flex";
    // Written only when it changes: a model that changes nothing here changes no element.
    const hide = (el: HTMLElement, hidden: boolean) => {
      if (el.hidden !== hidden) el.hidden = hidden;
    };
    hide(this.message, !this.message.textContent);
    hide(this.enter, !this.supported || !!this.session);
    hide(this.leave, !this.session);
  }

  private async start(): Promise<void> {
    const xr = navigator.xr;
    const r = this.host.renderer;
    if (!xr || !r || this.session) return;
    this.message.textContent = "";
    let session: XRSession;
    try {
      session = await xr.requestSession("immersive-ar", {
        requiredFeatures: ["hit-test"],
        optionalFeatures: ["dom-overlay", "local-floor", "anchors", "plane-detection"],
        domOverlay: { root: this.host.overlay },
      });
    } catch (e) {
      this.fail(e);
      return;
    }
    try {
      let floor: XRReferenceSpaceType = "local-floor";
      await session.requestReferenceSpace(floor).catch(() => {
        floor = "local";
      });
      r.xr.enabled = true;
      r.xr.setReferenceSpaceType(floor);
      await r.xr.setSession(session);
      const viewer = await session.requestReferenceSpace("viewer");
      const source = await session.requestHitTestSource?.({ space: viewer });
      if (!source) throw new DOMException("no hit test", "NotSupportedError");
      this.hitSource = source;
    } catch (e) {
      await session.end().catch(() => undefined);
      this.fail(e);
      return;
    }
    this.session = session;
    this.camera.forget();
    this.hits.forget();
    this.planes.forget();
    session.addEventListener("select", () => this.host.tap());
    session.addEventListener("end", () => this.ended(session));
    document.body.classList.add("xr-session");
    // The scene's UI over the camera's view: see-through, and above a canvas that an emulated
    // runtime shows over the page.
    this.host.overlay.style.background = "transparent";
    this.host.overlay.style.zIndex = "1000";
    await this.host.send({ type: "xr", session: "immersive-ar" });
    r.setAnimationLoop((_time, frame) => {
      if (frame) this.frame(frame);
    });
    this.show();
    this.host.changed();
  }

  private fail(e: unknown): void {
    this.message.textContent = whyNot(e);
    // The browser's own words, in English, off the screen for whoever looks into the page.
    this.message.dataset.error = e instanceof Error ? `${e.name}: ${e.message}` : String(e);
    this.show();
  }

  private ended(session: XRSession): void {
    if (this.session !== session) return;
    this.session = null;
    this.hitSource = null;
    this.hit = null;
    const r = this.host.renderer;
    r?.setAnimationLoop(null);
    if (r) r.xr.enabled = false;
    document.body.classList.remove("xr-session");
    this.host.overlay.style.background = "";
    this.host.overlay.style.zIndex = "";
    this.host.canvas.style.visibility = "";
    this.host.canvas.style.width = this.host.canvas.style.height = "";
    void this.host.send({ type: "xr", session: null });
    this.show();
    this.host.changed();
  }

  // Where the canvas stays inside the overlay, the camera's view is behind it: it is hidden;
  // where the runtime took it to show it itself (an emulator), it fills what shows it.
  private placeCanvas(): void {
    const canvas = this.host.canvas;
    const inside = this.host.overlay.contains(canvas);
    canvas.style.visibility = inside ? "hidden" : "";
    canvas.style.width = canvas.style.height = inside ? "" : "100%";
  }

  private frame(frame: XRFrame): void {
    this.placeCanvas();
    const r = this.host.renderer!;
    const space = r.xr.getReferenceSpace();
    if (!space) return;
    const viewerPose = frame.getViewerPose(space);
    let viewer: { position: Vec3; rotation: Quat4 } | null = null;
    if (viewerPose) {
      const t = viewerPose.transform;
      viewer = { position: toRuntime(t.position), rotation: rotationToRuntime(t.orientation) };
      this.camera.offer({
        type: "camera",
        position: viewer.position.map((v) => round(v, 1e3)),
        rotation: viewer.rotation.map((v) => round(v, 1e3)),
      });
    }
    const first = this.hitSource ? frame.getHitTestResults(this.hitSource)[0] : undefined;
    const pose = first?.getPose(space);
    if (pose && viewer) {
      const p = pose.transform.position;
      this.hit = [p.x, p.y, p.z];
      const at = toRuntime(p);
      // Turned about the vertical so that what is placed there faces the person (its +z
      // points away from them, as the floor's own does in the simulated room).
      const heading = Math.atan2(at[0] - viewer.position[0], at[2] - viewer.position[2]);
      this.hits.offer({
        type: "hit",
        position: at.map((v) => round(v, 1e3)),
        rotation: [0, Math.sin(heading / 2), 0, Math.cos(heading / 2)].map((v) => round(v, 1e4)),
      });
    } else {
      this.hit = null;
      this.hits.offer({ type: "hit", position: null });
    }
    this.offerPlanes(frame, space);
    this.host.draw(frame, viewer);
  }

  // The device's horizontal planes, as squares about their centres.
  private offerPlanes(frame: XRFrame, space: XRReferenceSpace): void {
    const detected = frame.detectedPlanes;
    const now = performance.now();
    if (!detected || now - this.planesAt < 500) return;
    this.planesAt = now;
    const planes: object[] = [];
    for (const plane of detected) {
      if (plane.orientation !== "horizontal" || planes.length >= 64) continue;
      const pose = frame.getPose(plane.planeSpace, space);
      if (!pose) continue;
      let half = 0.1;
      for (const p of plane.polygon) half = Math.max(half, Math.abs(p.x), Math.abs(p.z));
      planes.push({
        position: toRuntime(pose.transform.position).map((v) => round(v, 1e3)),
        rotation: rotationToRuntime(pose.transform.orientation).map((v) => round(v, 1e4)),
        halfExtent: round(half, 1e3),
      });
    }
    this.planes.offer({ type: "planes", planes });
  }
}
