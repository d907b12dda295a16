// The screen model as the server sends it (see CONTRACTS.md, "ScreenModel JSON").

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}
export interface NodeText {
  value: string;
  fontSize?: number;
  bold?: boolean;
  alignment?: string;
  color?: string;
}
export interface NodeImage {
  sprite: string;
  fill: number;
  fillMethod?: string;
  color?: string;
}
export interface ScreenNode {
  id: number;
  path: string;
  rect?: Rect;
  color?: string;
  cornerRadius?: number;
  text?: NodeText;
  image?: NodeImage;
  button?: { label: string; locked: boolean; labelNode?: number };
  input?: { text: string; placeholder?: string };
}
export interface WebState {
  id: number;
  path: string;
  visible: boolean;
  margins: [number, number, number, number];
  textZoom: number;
  url: string;
  page?: string;
  load?: number;
  scripts?: { seq: number; script: string }[];
}
export interface Clip {
  id: number;
  path: string;
  clip: string;
  playing: boolean;
  loop?: boolean;
  volume?: number;
}
export interface OneShot {
  seq: number;
  id: number;
  path: string;
  clip: string;
}
export interface ScreenModel {
  scene: string;
  frame: number;
  time: number;
  paused: boolean;
  nodes: ScreenNode[];
  web: WebState | null;
  videos: Clip[];
  audio: Clip[];
  oneShots: OneShot[];
  models: unknown[];
  camera: unknown;
  ar: unknown;
}

// The reference canvas every rectangle is laid out in.
export const CANVAS_WIDTH = 1080;
export const CANVAS_HEIGHT = 1920;
