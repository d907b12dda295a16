// Generated from hosts/common/screen_model.schema.json by gen-model.mjs: change the schema and
// run `node gen-model.mjs`, never this file.

// What the app shows after a frame, as every host sends it to its page: the whole model first, then
// JSON Patch for each frame in which something changed. Rectangles are in the 1080x1920 reference
// canvas, origin top left; space is the runtime's (y up, an identity rotation faces +z, quaternions
// are [x, y, z, w]). hosts/common/screen_model.cpp writes it; the page's type
// (hosts/web/page/src/screen_model.ts) is generated from it by hosts/web/page/gen-model.mjs.
export interface ScreenModel {
  // The active scene; "" before the first.
  scene: string;
  frame: number;
  // The runtime's running time, seconds.
  time: number;
  // The global audio pause.
  paused: boolean;
  // A workout's timer is counting down (the page keeps the screen awake).
  workoutRunning: boolean;
  // The person's progress is on screen (the page offers its export and import).
  progressScreen: boolean;
  // The store could not write the latest progress (a full or read-only disk): the page says that
  // progress is not being saved.
  unsaved: boolean;
  // In drawing order: load order, parents before children.
  nodes: ScreenNode[];
  web: WebState | null;
  videos: Clip[];
  audio: Clip[];
  // The latest clips played once, oldest first.
  oneShots: OneShot[];
  models: ModelEntry[];
  camera: CameraState | null;
  // Set in scenes that cast against the AR world.
  ar: ArState | null;
}

export type Vec3 = [number, number, number];

export type Quat4 = [number, number, number, number];

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface NodeText {
  value: string;
  fontSize: number;
  bold: boolean;
  alignment: "left" | "center" | "right";
  // #rrggbb or #rrggbbaa; "" for the theme's.
  color: string;
}

export interface NodeImage {
  // The picture on show; "" for none.
  sprite: string;
  fill: number;
  fillMethod: "horizontal" | "vertical" | "radial";
  // A tint; "" for none.
  color: string;
}

export interface NodeButton {
  label: string;
  // A press does nothing: no handler is bound in content or added by the app.
  locked: boolean;
  // The node whose text is the label, when it is another node.
  labelNode?: number;
}

export interface NodeInput {
  text: string;
  placeholder: string;
}

export interface ScreenNode {
  // Stable while its object lives.
  id: number;
  path: string;
  rect?: Rect;
  // The background of its own rectangle.
  color?: string;
  cornerRadius?: number;
  // What the node is to the app: "timer", a workout's remaining time.
  role?: "timer";
  text?: NodeText;
  image?: NodeImage;
  button?: NodeButton;
  input?: NodeInput;
}

export interface WebScript {
  seq: number;
  script: string;
}

export interface WebState {
  id: number;
  path: string;
  visible: boolean;
  // left, top, right, bottom
  margins: [number, number, number, number];
  textZoom: number;
  // The last address loaded.
  url: string;
  // Where the host serves the view's page; "" when it cannot. Hosts that show pages in a frame of
  // their own.
  page?: string;
  // Counts the view's loads.
  load?: number;
  // The latest bridge scripts asked for.
  scripts?: WebScript[];
}

export interface Clip {
  id: number;
  path: string;
  // The clip's file name; "" for none.
  clip: string;
  playing: boolean;
  loop: boolean;
  // Seconds; 0 when unknown.
  length: number;
  // Audio sources only.
  volume?: number;
  // Audio sources only, while playing: the running time of its start, so a page that comes late (or
  // sees it start again) plays it from where it is.
  startedAt?: number;
  // Audio sources only: heard even while the global pause holds (the workout's spoken cues).
  ignorePause?: boolean;
}

export interface OneShot {
  // Counts one-shots from the start of the run.
  seq: number;
  id: number;
  path: string;
  clip: string;
}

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
  // The Animator's parameters.
  parameters: Record<string, boolean>;
  // The UI rectangle it is drawn in; null: drawn in the world, through the camera.
  stage: Stage | null;
}

export interface CameraState {
  position: Vec3;
  rotation: Quat4;
  // Vertical, degrees.
  fieldOfView: number;
}

export interface Pose {
  position: Vec3;
  rotation: Quat4;
}

export interface ArState {
  planes: Pose[];
  // Set while the placement marker shows.
  marker: Pose | null;
}
