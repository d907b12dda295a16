// Follows the screen model through what a host's stream sends: the whole model, then one JSON
// Patch per changed frame, each numbered one after the model it applies to.

import { applyPatch, type Json, type Operation } from "./patch";
import type { ScreenModel } from "./model";

export type PatchOutcome = "applied" | "seen" | "out of step";

// The nodes (by their place in the model's node list after `ops`) that a patch changed, where
// the list held `before` nodes; null when it may have changed any of them: the list replaced
// whole, or nodes put in or taken out before its end (every later node moves up or down).
export function touchedNodes(ops: readonly Operation[], before: number): Set<number> | null {
  const touched = new Set<number>();
  let length = before;
  const inNodes = (path: string | undefined) => path === "/nodes" || Boolean(path?.startsWith("/nodes/"));
  for (const op of ops) {
    if ((op.op === "move" || op.op === "copy") && inNodes(op.from)) return null;
    if (!inNodes(op.path)) continue;
    if (op.path === "/nodes") return null;
    const rest = op.path.slice("/nodes/".length);
    const slash = rest.indexOf("/");
    const token = slash < 0 ? rest : rest.slice(0, slash);
    const at = token === "-" && slash < 0 && op.op === "add" ? length : Number(token);
    if (!Number.isInteger(at) || at < 0 || !/^(-|0|[1-9][0-9]*)$/.test(token)) return null;
    if (slash < 0 && (op.op === "add" || op.op === "copy" || op.op === "move")) {
      if (at !== length) return null;
      ++length;
    } else if (slash < 0 && op.op === "remove") {
      if (at !== length - 1) return null;
      --length;
      touched.delete(at);
      continue;
    }
    touched.add(at);
  }
  return touched;
}

export class ModelFollower {
  model: ScreenModel | null = null;
  version = 0;
  // The nodes the last patch applied changed (touchedNodes); null after a whole model.
  touched: Set<number> | null = null;

  // Takes the whole model (JSON text) at `version`.
  whole(text: string, version: number): ScreenModel {
    this.model = JSON.parse(text) as ScreenModel;
    this.version = version;
    this.touched = null;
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
      const before = Array.isArray(this.model.nodes) ? this.model.nodes.length : 0;
      this.model = applyPatch(this.model as unknown as Json, ops) as unknown as ScreenModel;
      this.touched = touchedNodes(ops, before);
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
