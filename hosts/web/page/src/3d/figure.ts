// The coach's figure: bones with their shapes, posed by clips of joint rotations, with a
// short blend whenever the Animator's parameters choose another clip.

import * as THREE from "three";
import { buildParts } from "./shapes";
import type { ClipData, FigureFile, Vec3 } from "./types";

const DEG = Math.PI / 180;
const BLEND_SECONDS = 0.35;

interface Sampled {
  root: THREE.Vector3;
  pose: Map<string, THREE.Quaternion>;
}

// A clip made ready to sample: each key's rotations as quaternions.
class Clip {
  readonly keys: { t: number; root: THREE.Vector3; pose: Map<string, THREE.Quaternion> }[];
  readonly props: THREE.Group | null;

  constructor(
    readonly name: string,
    readonly data: ClipData,
    bones: string[],
    rest: THREE.Vector3,
  ) {
    this.keys = data.keys.map((k) => {
      const pose = new Map<string, THREE.Quaternion>();
      for (const b of bones) {
        const e: Vec3 = k.pose?.[b] ?? [0, 0, 0];
        pose.set(
          b,
          new THREE.Quaternion().setFromEuler(
            new THREE.Euler(e[0] * DEG, e[1] * DEG, e[2] * DEG, "XYZ"),
          ),
        );
      }
      return { t: k.t, root: k.root ? new THREE.Vector3(...k.root) : rest.clone(), pose };
    });
    this.props = data.props ? buildParts(data.props) : null;
  }

  // The pose `seconds` into the clip, which loops; eased between keys.
  sample(seconds: number, out: Sampled): void {
    const length = this.data.length;
    const t = ((seconds % length) + length) % length;
    const n = this.keys.length;
    let i = n - 1;
    for (let k = 0; k < n; ++k) {
      if (this.keys[k].t <= t) i = k;
    }
    if (t < this.keys[0].t) i = n - 1;
    const a = this.keys[i];
    const b = this.keys[(i + 1) % n];
    let span = b.t - a.t;
    let into = t - a.t;
    if (span <= 0) span += length;
    if (into < 0) into += length;
    const u = n === 1 ? 0 : Math.min(1, Math.max(0, into / span));
    const w = ease(u, !!this.data.keys[i].pass, !!this.data.keys[(i + 1) % n].pass);
    out.root.copy(a.root).lerp(b.root, w);
    for (const [bone, q] of a.pose) {
      const target = out.pose.get(bone);
      if (target) target.copy(q).slerp(b.pose.get(bone)!, w);
    }
  }
}

// How far between two keys at `u` of the way: eased out of and into a key where the motion
// stops, straight through one it passes.
function ease(u: number, fromPass: boolean, toPass: boolean): number {
  if (fromPass && toPass) return u;
  if (fromPass) return u * (2 - u);
  if (toPass) return u * u;
  return u * u * (3 - 2 * u);
}

function emptySample(bones: string[]): Sampled {
  return {
    root: new THREE.Vector3(),
    pose: new Map(bones.map((b) => [b, new THREE.Quaternion()])),
  };
}

export class Figure {
  readonly object = new THREE.Group();  // at the model object's pose
  private readonly body = new THREE.Group();  // turned by the file's yaw
  private readonly joints = new Map<string, THREE.Object3D>();
  private readonly clips = new Map<string, Clip>();
  private readonly boneNames: string[];
  private readonly rootBone: string;
  private current: { clip: Clip; start: number };
  private previous: { clip: Clip; start: number } | null = null;
  private blendStart = 0;
  private readonly a: Sampled;
  private readonly b: Sampled;

  constructor(private readonly file: FigureFile) {
    this.boneNames = file.bones.map((b) => b.name);
    this.rootBone = file.bones[0].name;
    for (const bone of file.bones) {
      const joint = new THREE.Group();
      joint.name = bone.name;
      joint.position.set(...bone.at);
      if (bone.parts) joint.add(buildParts(bone.parts));
      const parent = bone.parent ? this.joints.get(bone.parent) : null;
      (parent ?? this.body).add(joint);
      this.joints.set(bone.name, joint);
    }
    this.body.rotation.y = (file.yaw ?? 0) * DEG;
    this.object.add(this.body);
    const rest = new THREE.Vector3(...file.bones[0].at);
    for (const [name, data] of Object.entries(file.clips)) {
      const clip = new Clip(name, data, this.boneNames, rest);
      this.clips.set(name, clip);
      if (clip.props) {
        clip.props.visible = false;
        this.body.add(clip.props);
      }
    }
    this.a = emptySample(this.boneNames);
    this.b = emptySample(this.boneNames);
    this.current = { clip: this.clips.get(file.animator.idle)!, start: 0 };
  }

  // Draws `object` in the body's frame (a machine made in the figure's own frame), with the
  // figure's pose and size; the views then frame it with the figure.
  attach(object: THREE.Object3D): void {
    this.body.add(object);
    this.attached.add(object);
    this.boxes.clear();
  }

  detach(object: THREE.Object3D): void {
    object.removeFromParent();
    this.attached.delete(object);
    this.boxes.clear();
  }

  // Whether something is attached (a machine).
  get carries(): boolean {
    return this.attached.size > 0;
  }

  // The point `at` of `bone`'s frame, in the body's frame, as posed now.
  point(bone: string, at: Vec3, out = new THREE.Vector3()): THREE.Vector3 {
    out.set(...at);
    let o: THREE.Object3D | null = this.joints.get(bone) ?? null;
    while (o && o !== this.body) {
      o.updateMatrix();
      out.applyMatrix4(o.matrix);
      o = o.parent;
    }
    return out;
  }

  // The same point in the world.
  worldPoint(bone: string, at: Vec3): THREE.Vector3 {
    this.body.updateMatrixWorld(true);
    return this.body.localToWorld(this.point(bone, at));
  }

  // The clip that the parameters choose: the first true parameter that names one, else idle.
  choose(parameters: Record<string, boolean>): string {
    for (const [parameter, clip] of Object.entries(this.file.animator.parameters)) {
      if (parameters[parameter] && this.clips.has(clip)) return clip;
    }
    return this.file.animator.idle;
  }

  get clip(): string {
    return this.current.clip.name;
  }

  get view(): number {
    return this.current.clip.data.view ?? 0;
  }

  // The body's facing in its object's frame, in degrees about y.
  get yaw(): number {
    return this.file.yaw ?? 0;
  }

  play(name: string, now: number): void {
    const clip = this.clips.get(name);
    if (!clip || clip === this.current.clip) return;
    this.previous = this.current;
    this.blendStart = now;
    this.current = { clip, start: now };
  }

  update(now: number): void {
    this.current.clip.sample(now - this.current.start, this.a);
    let w = 1;
    if (this.previous) {
      const u = Math.min(1, (now - this.blendStart) / BLEND_SECONDS);
      w = u * u * (3 - 2 * u);
      if (u >= 1) {
        this.previous = null;
      } else {
        this.previous.clip.sample(now - this.previous.start, this.b);
      }
    }
    const blending = this.previous !== null;
    for (const name of this.boneNames) {
      const joint = this.joints.get(name)!;
      const q = this.a.pose.get(name)!;
      if (blending) {
        joint.quaternion.copy(this.b.pose.get(name)!).slerp(q, w);
      } else {
        joint.quaternion.copy(q);
      }
    }
    const root = this.joints.get(this.rootBone)!;
    if (blending) {
      root.position.copy(this.b.root).lerp(this.a.root, w);
    } else {
      root.position.copy(this.a.root);
    }
    for (const clip of this.clips.values()) {
      if (clip.props) {
        clip.props.visible =
          clip === this.current.clip || (blending && clip === this.previous?.clip);
      }
    }
  }

  // The box the clip playing now moves in, in the figure object's frame, from the floor to
  // above the head: sampled once per clip, so the view holds still while it plays.
  bounds(): THREE.Box3 {
    const clip = this.current.clip;
    let box = this.boxes.get(clip.name);
    if (!box) {
      box = new THREE.Box3();
      const sample = emptySample(this.boneNames);
      const saved = this.boneNames.map((n) => this.joints.get(n)!.quaternion.clone());
      const savedRoot = this.joints.get(this.rootBone)!.position.clone();
      const p = new THREE.Vector3();
      for (let i = 0; i < 16; ++i) {
        clip.sample((clip.data.length * i) / 16, sample);
        for (const n of this.boneNames) this.joints.get(n)!.quaternion.copy(sample.pose.get(n)!);
        this.joints.get(this.rootBone)!.position.copy(sample.root);
        this.body.updateMatrix();
        this.body.updateMatrixWorld(true);
        const toBody = this.body.matrix;
        for (const [name, joint] of this.joints) {
          // Joints in the object's frame: the body's own matrix times the joint's in the body.
          p.set(0, 0, 0);
          let at: THREE.Object3D | null = joint;
          const chain: THREE.Object3D[] = [];
          while (at && at !== this.body) {
            chain.push(at);
            at = at.parent;
          }
          for (const o of chain) {
            o.updateMatrix();
            p.applyMatrix4(o.matrix);
          }
          p.applyMatrix4(toBody);
          box.expandByPoint(p);
          if (name === "head") box.expandByPoint(p.clone().add(new THREE.Vector3(0, 0.3, 0)));
        }
      }
      // Hands and feet reach past their joints.
      box.expandByScalar(0.22);
      box.min.y = Math.min(box.min.y + 0.22, 0);
      // And what is attached to the body, turned as the body is.
      this.body.updateMatrix();
      for (const o of this.attached) {
        o.updateMatrix();
        const own = visibleBoxIn(o);
        if (!own.isEmpty()) box.union(own.applyMatrix4(o.matrix).applyMatrix4(this.body.matrix));
      }
      this.boneNames.forEach((n, i) => this.joints.get(n)!.quaternion.copy(saved[i]));
      this.joints.get(this.rootBone)!.position.copy(savedRoot);
      this.boxes.set(clip.name, box);
    }
    return box;
  }

  private readonly boxes = new Map<string, THREE.Box3>();
  private readonly attached = new Set<THREE.Object3D>();
}

// The box of `object`'s meshes in its own frame.
function visibleBoxIn(object: THREE.Object3D): THREE.Box3 {
  const box = new THREE.Box3();
  object.updateMatrixWorld(true);
  const inverse = object.matrixWorld.clone().invert();
  const b = new THREE.Box3();
  object.traverse((c) => {
    const mesh = c as THREE.Mesh;
    if (!mesh.isMesh || !mesh.visible) return;
    mesh.geometry.computeBoundingBox();
    b.copy(mesh.geometry.boundingBox!).applyMatrix4(mesh.matrixWorld).applyMatrix4(inverse);
    box.union(b);
  });
  return box;
}
