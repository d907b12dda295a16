// The 3D layer's entry point: the coach, the AR room and the park map, drawn with three.js on
// the canvas under the UI (src/3d/). The page calls startLayer3d once and update() after every
// model.

import { startLayer3d as start, type Drawn3d, type Host3d, type Layer3dApi } from "./3d/index";
import type { ScreenModel } from "./model";

export type Drawn = Drawn3d;
export type Layer3dHost = Host3d;

export interface Layer3d {
  update(model: ScreenModel): void;
  // What is drawn now, for window.entrena.drawn.
  drawn(): Drawn[];
}

export function startLayer3d(canvas: HTMLCanvasElement, host: Layer3dHost): Layer3d {
  const layer: Layer3dApi = start(canvas, host);
  return { update: (model) => layer.update(model), drawn: () => layer.drawn() };
}
