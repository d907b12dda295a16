// A machine the coach works (a park's outdoor gym machine): fixed parts, and levers that turn
// about their pivots so that their handles or plates stay in the hand or under the foot that
// holds them while the machine's clip plays; at rest they stand where the clip starts. It is
// drawn in the coach's own frame, attached to the coach's figure.

import * as THREE from "three";
import type { Figure } from "./figure";
import { buildParts } from "./shapes";
import type { Lever, MachineFile, Vec3 } from "./types";

interface Turning {
  lever: Lever;
  group: THREE.Group;
  angle: number;
}

export class Machine {
  readonly object = new THREE.Group();
  private readonly levers: Turning[] = [];
  private readonly target = new THREE.Vector3();

  constructor(readonly file: MachineFile) {
    this.object.add(buildParts(file.parts));
    for (const lever of file.levers) {
      const group = new THREE.Group();
      group.name = `lever:${lever.name}`;
      group.position.set(...lever.pivot);
      group.add(buildParts(lever.parts));
      this.object.add(group);
      this.levers.push({ lever, group, angle: 0 });
    }
  }

  // Turns the levers to the figure's hands and feet while it works this machine; true when one
  // moved.
  update(figure: Figure | null): boolean {
    const working = figure !== null && figure.clip === this.file.clip;
    let moved = false;
    for (const t of this.levers) {
      let angle = 0;
      if (working) {
        const p = figure.point(t.lever.follow.bone, t.lever.follow.at, this.target);
        angle = turnTowards(t.lever, p);
      }
      if (angle !== t.angle) moved = true;
      t.angle = angle;
      t.group.rotation.set(0, 0, 0);
      if (t.lever.axis === "x") t.group.rotation.x = angle;
      else t.group.rotation.y = angle;
    }
    return moved;
  }

  // Where each handle, plate and bar is now, in the world, by the name of what holds it.
  contacts(): Record<string, [number, number, number]> {
    this.object.updateMatrixWorld(true);
    const out: Record<string, [number, number, number]> = {};
    const p = new THREE.Vector3();
    for (const t of this.levers) {
      t.group.localToWorld(p.set(...t.lever.end));
      out[t.lever.name] = [p.x, p.y, p.z];
    }
    for (const g of this.file.grips ?? []) {
      this.object.localToWorld(p.set(...g.at));
      out[g.name] = [p.x, p.y, p.z];
    }
    return out;
  }
}

// The turn about the lever's axis that points its handle at `target` (in the machine's frame).
function turnTowards(lever: Lever, target: THREE.Vector3): number {
  const [px, py, pz] = lever.pivot;
  const e: Vec3 = lever.end;
  const t = [target.x - px, target.y - py, target.z - pz];
  if (lever.axis === "x") return Math.atan2(t[2], t[1]) - Math.atan2(e[2], e[1]);
  return Math.atan2(t[0], t[2]) - Math.atan2(e[0], e[2]);
}
