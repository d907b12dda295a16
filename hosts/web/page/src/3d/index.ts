// The 3D layer's entry point for the page: startLayer3d once, update() after every model.

import { Layer3dView, type Drawn3d, type Host3d } from "./layer";
import type { Model3d } from "./types";

export type { Drawn3d, Host3d };

export interface Layer3dApi {
  update(model: unknown): void;
  drawn(): Drawn3d[];
  // Whether the browser draws 3D; without WebGL the 3D areas say why they are empty.
  readonly webgl: boolean;
  // How long the last frames took to pose and draw, in milliseconds (for the benchmark).
  frameTimes(): number[];
  // Holds the animations at `seconds` (null: real time again), for repeatable pictures.
  holdTime(seconds: number | null): void;
}

export function startLayer3d(canvas: HTMLCanvasElement, host: Host3d): Layer3dApi {
  const view = new Layer3dView(canvas, host);
  const api: Layer3dApi = {
    update: (model) => view.update(model as Model3d),
    drawn: () => view.drawn(),
    get webgl() {
      return view.webgl;
    },
    frameTimes: () => [...view.frameTimes],
    holdTime: (seconds) => {
      view.fixedTime = seconds;
    },
  };
  // For the browser tests and the benchmark.
  (window as unknown as { entrena3d: Layer3dApi }).entrena3d = api;
  return api;
}
