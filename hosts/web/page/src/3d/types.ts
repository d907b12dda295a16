// The parts of the screen model the 3D layer reads, and the model files of content/models/.
// Space is the runtime's: y up, an identity rotation faces +z, quaternions are [x, y, z, w].

import type { ScreenModel, Vec3 } from "../model";

export type { ArState, CameraState, ModelEntry, Pose, Quat4, Stage, Vec3 } from "../model";

// What the layer needs of a screen model.
export type Model3d = Pick<ScreenModel, "scene" | "models" | "camera" | "ar" | "nodes">;

export interface Part {
  shape: string;
  color: string;
  at?: Vec3;
  from?: Vec3;
  to?: Vec3;
  size?: Vec3;
  rotation?: Vec3;
  radius?: number;
  radius2?: number;
  inner?: number;
  height?: number;
  tube?: number;
  step?: number;
  opacity?: number;
  picture?: string;
}

export interface Bone {
  name: string;
  parent: string | null;
  at: Vec3;
  parts?: Part[];
}

export interface Key {
  t: number;
  // The motion goes through this key without stopping.
  pass?: boolean;
  root?: Vec3;
  pose?: Record<string, Vec3>;
}

export interface ClipData {
  length: number;
  view?: number;
  props?: Part[];
  keys: Key[];
}

export interface FigureFile {
  kind: "figure";
  yaw?: number;
  bones: Bone[];
  clips: Record<string, ClipData>;
  animator: { idle: string; parameters: Record<string, string> };
}

export interface ShapesFile {
  kind: "shapes";
  parts: Part[];
  spin?: number;
  shadow?: boolean;
}

// A machine the coach works: fixed parts, and levers that turn about their pivots to follow the
// hand or foot that holds them while the machine's clip plays. In the coach's own frame.
export interface Lever {
  name: string;
  pivot: Vec3;
  axis: "x" | "y";
  // The handle's point from the pivot, at rest.
  end: Vec3;
  follow: { bone: string; at: Vec3 };
  parts: Part[];
}

export interface MachineFile {
  kind: "machine";
  clip: string;
  parts: Part[];
  levers: Lever[];
  // Fixed points a hand or foot holds (a bar), by the name of what holds it.
  grips?: { name: string; at: Vec3 }[];
}

export type ModelFile = FigureFile | ShapesFile | MachineFile;
