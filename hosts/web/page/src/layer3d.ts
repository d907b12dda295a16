// The page's 3D layer (src/3d/): the coach, the AR room and the park map, drawn with three.js
// on the canvas under the UI. The page calls startLayer3d once and update() after every model;
// the layer is the one sender of the person's touches.

import { Layer3dView, type Drawn3d, type Host3d, type XrReport } from "./3d/layer";
import type { Model3d } from "./3d/types";
import type { ScreenModel } from "./model";

export type Drawn = Drawn3d;
export type Layer3dHost = Host3d;
export type { XrReport };

export interface Layer3d {
  update(model: ScreenModel): void;
  // What is drawn now, for window.entrena.drawn.
  drawn(): Drawn[];
  // The device's AR session, for window.entrena.xr.
  xr(): XrReport;
  // Whether the browser draws 3D; without WebGL the 3D areas say why they are empty.
  readonly webgl: boolean;
  // How long the last frames took to pose and draw, in milliseconds (for the benchmark).
  frameTimes(): number[];
  // Holds the animations at `seconds` (null: real time again), for repeatable pictures.
  holdTime(seconds: number | null): void;
}

export function startLayer3d(canvas: HTMLCanvasElement, host: Layer3dHost): Layer3d {
  const view = new Layer3dView(canvas, host);
  const layer: Layer3d = {
    update: (model) => view.update(model as unknown as Model3d),
    drawn: () => view.drawn(),
    xr: () => view.xrReport,
    get webgl() {
      return view.webgl;
    },
    frameTimes: () => [...view.frameTimes],
    holdTime: (seconds) => view.hold(seconds),
  };
  // For the browser tests and the benchmark.
  (window as unknown as { entrena3d: Layer3d }).entrena3d = layer;
  return layer;
}
