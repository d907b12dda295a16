// Follows the screen model through what a host's stream sends: the whole model, then one JSON
// Patch per changed frame, each numbered one after the model it applies to.

import { applyPatch, type Json, type Operation } from "./patch";
import type { ScreenModel } from "./model";

export type PatchOutcome = "applied" | "seen" | "out of step";

export class ModelFollower {
  model: ScreenModel | null = null;
  version = 0;

  // Takes the whole model (JSON text) at `version`.
  whole(text: string, version: number): ScreenModel {
    this.model = JSON.parse(text) as ScreenModel;
    this.version = version;
    return this.model;
  }

  // Applies a patch (JSON text) to the model at `version - 1`. "seen": a patch already applied,
  // nothing changes. "out of step": no model, a version missed, or a patch that does not fit;
  // the model is dropped and the stream is to start again from the whole model.
  patch(text: string, version: number): PatchOutcome {
    if (this.model && version <= this.version) return "seen";
    if (!this.model || version !== this.version + 1) return this.lost();
    try {
      const ops = JSON.parse(text) as Operation[];
      if (!Array.isArray(ops)) return this.lost();
      this.model = applyPatch(this.model as unknown as Json, ops) as unknown as ScreenModel;
      this.version = version;
      return "applied";
    } catch {
      return this.lost();
    }
  }

  private lost(): PatchOutcome {
    this.model = null;
    this.version = 0;
    return "out of step";
  }
}
