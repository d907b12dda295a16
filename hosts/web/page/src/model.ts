// The screen model as hosts send it: its type is generated from the contract the C++ side is
// checked against (hosts/common/screen_model.schema.json, through gen-model.mjs).

export type * from "./screen_model";

// The reference canvas every rectangle is laid out in.
export const CANVAS_WIDTH = 1080;
export const CANVAS_HEIGHT = 1920;
