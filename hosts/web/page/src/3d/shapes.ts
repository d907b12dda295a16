// Meshes for the parts of a model file: boxes, spheres, capsules, cones, rings, grids and
// pictures, each in its model's own frame.

import * as THREE from "three";
import type { Part } from "./types";

const DEG = Math.PI / 180;
const materials = new Map<string, THREE.Material>();
const textures = new Map<string, THREE.Texture>();

export function material(color: string, opacity = 1): THREE.Material {
  const key = `${color}/${opacity}`;
  let m = materials.get(key);
  if (!m) {
    m = new THREE.MeshStandardMaterial({
      color,
      roughness: 0.72,
      metalness: 0.04,
      transparent: opacity < 1,
      opacity,
      depthWrite: opacity >= 1,
    });
    materials.set(key, m);
  }
  return m;
}

function picture(name: string): THREE.Texture {
  let t = textures.get(name);
  if (!t) {
    t = new THREE.TextureLoader().load(`/assets/${encodeURIComponent(name)}`);
    t.colorSpace = THREE.SRGBColorSpace;
    t.anisotropy = 4;
    textures.set(name, t);
  }
  return t;
}

function gridLines(w: number, d: number, step: number, color: string, opacity: number) {
  const points: number[] = [];
  for (let x = -w / 2; x <= w / 2 + 1e-6; x += step) points.push(x, 0, -d / 2, x, 0, d / 2);
  for (let z = -d / 2; z <= d / 2 + 1e-6; z += step) points.push(-w / 2, 0, z, w / 2, 0, z);
  const g = new THREE.BufferGeometry();
  g.setAttribute("position", new THREE.Float32BufferAttribute(points, 3));
  return new THREE.LineSegments(
    g,
    new THREE.LineBasicMaterial({ color, transparent: opacity < 1, opacity }),
  );
}

// One part as an object placed in its parent's frame; null for a shape this layer cannot draw.
export function buildPart(p: Part): THREE.Object3D | null {
  const mat = material(p.color, p.opacity ?? 1);
  const size = p.size ?? [1, 1, 1];
  let o: THREE.Object3D;
  switch (p.shape) {
    case "box":
      o = new THREE.Mesh(new THREE.BoxGeometry(size[0], size[1], size[2]), mat);
      break;
    case "sphere":
      o = new THREE.Mesh(new THREE.SphereGeometry(p.radius ?? 0.5, 24, 16), mat);
      break;
    case "cylinder":
      o = new THREE.Mesh(
        new THREE.CylinderGeometry(p.radius ?? 0.5, p.radius ?? 0.5, p.height ?? 1, 24),
        mat,
      );
      break;
    case "cone":
      o = new THREE.Mesh(new THREE.ConeGeometry(p.radius ?? 0.5, p.height ?? 1, 24), mat);
      break;
    case "torus":
      o = new THREE.Mesh(new THREE.TorusGeometry(p.radius ?? 0.5, p.tube ?? 0.05, 10, 32), mat);
      break;
    case "ring": {
      const ring = new THREE.Mesh(new THREE.RingGeometry(p.inner ?? 0.2, p.radius ?? 0.3, 48), mat);
      ring.rotation.x = -Math.PI / 2;
      o = new THREE.Group();
      o.add(ring);
      (mat as THREE.MeshStandardMaterial).side = THREE.DoubleSide;
      break;
    }
    case "capsule": {
      // A rounded limb from `from` to `to`, thinning to radius2 at the far end.
      const from = new THREE.Vector3(...(p.from ?? [0, 0, 0]));
      const to = new THREE.Vector3(...(p.to ?? [0, -1, 0]));
      const r1 = p.radius ?? 0.05;
      const r2 = p.radius2 ?? r1;
      const length = from.distanceTo(to);
      const limb = new THREE.Group();
      const body = new THREE.Mesh(new THREE.CylinderGeometry(r2, r1, length, 16), mat);
      const a = new THREE.Mesh(new THREE.SphereGeometry(r1, 16, 10), mat);
      const b = new THREE.Mesh(new THREE.SphereGeometry(r2, 16, 10), mat);
      a.position.y = -length / 2;
      b.position.y = length / 2;
      limb.add(body, a, b);
      limb.position.copy(from).add(to).multiplyScalar(0.5);
      if (length > 1e-6) {
        limb.quaternion.setFromUnitVectors(
          new THREE.Vector3(0, 1, 0),
          to.clone().sub(from).normalize(),
        );
      }
      limb.traverse((c) => {
        c.castShadow = true;
      });
      return limb;
    }
    case "plane":
    case "picture": {
      const m =
        p.shape === "picture" && p.picture
          ? new THREE.MeshStandardMaterial({ map: picture(p.picture), roughness: 0.95 })
          : mat;
      const plane = new THREE.Mesh(new THREE.PlaneGeometry(size[0], size[2]), m);
      plane.rotation.x = -Math.PI / 2;
      // Seen from above in the mirrored world: turn it so the picture reads the right way.
      plane.rotation.z = Math.PI;
      plane.scale.x = -1;
      plane.receiveShadow = true;
      o = new THREE.Group();
      o.add(plane);
      break;
    }
    case "grid":
      o = gridLines(size[0], size[2], p.step ?? 0.5, p.color, p.opacity ?? 1);
      break;
    default:
      return null;
  }
  if (p.at) o.position.set(...p.at);
  if (p.rotation) {
    o.rotation.set(p.rotation[0] * DEG, p.rotation[1] * DEG, p.rotation[2] * DEG, "XYZ");
  }
  o.traverse((c) => {
    if ((c as THREE.Mesh).isMesh) {
      c.castShadow = p.shape !== "plane" && p.shape !== "picture" && p.shape !== "ring";
      c.receiveShadow = true;
    }
  });
  return o;
}

export function buildParts(parts: Part[]): THREE.Group {
  const g = new THREE.Group();
  for (const p of parts) {
    const o = buildPart(p);
    if (o) g.add(o);
  }
  return g;
}
