// The parts of the screen model the 3D layer reads, and the model files of content/models/.
// Space is the runtime's: y up, an identity rotation faces +z, quaternions are [x, y, z, w].

export type Vec3 = [number, number, number];
export type Quat4 = [number, number, number, number];

export interface Stage {
  path: string;
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface ModelEntry {
  id: number;
  path: string;
  model: string;
  position: Vec3;
  rotation: Quat4;
  parameters: Record<string, boolean>;
  stage: Stage | null;
}

export interface CameraState {
  position: Vec3;
  rotation: Quat4;
  fieldOfView: number;
}

export interface Pose {
  position: Vec3;
  rotation: Quat4;
}

export interface ArState {
  planes: Pose[];
  marker: Pose | null;
}

// What the layer needs of a screen model.
export interface Model3d {
  scene: string;
  models: ModelEntry[];
  camera: CameraState | null;
  ar: ArState | null;
  nodes: { path: string; text?: { value: string } }[];
}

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

export type ModelFile = FigureFile | ShapesFile;
