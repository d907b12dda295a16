// The 3D layer's entry point: the coach, the AR room and the park map, drawn with three.js on
// the canvas under the UI. The page calls startLayer3d once and update() after every model.
// (This is the place the 3D layer grows in; until it does, it draws nothing.)

import type { ScreenModel } from "./model";

export interface Drawn {
  path: string;
  model: string;
  clip: string | null;
  position: [number, number, number];
}

export interface Layer3dHost {
  // Sends one input to the app, as POST /input does (see CONTRACTS.md).
  send(input: object): void;
  // The element of a UI node by its object path (a model drawn into a UI rectangle), or null.
  nodeElement(path: string): HTMLElement | null;
}

export interface Layer3d {
  update(model: ScreenModel): void;
  // What is drawn now, for window.entrena.drawn.
  drawn(): Drawn[];
}

export function startLayer3d(_canvas: HTMLCanvasElement, _host: Layer3dHost): Layer3d {
  return {
    update() {},
    drawn() {
      return [];
    },
  };
}
