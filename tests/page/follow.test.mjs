// The page follows the model stream: a whole model, then patches in order; a patch seen before
// changes nothing, and one that misses a version or does not fit drops the model so the page
// starts again from the whole model.
import { test } from "node:test";
import assert from "node:assert/strict";
import { loadPageModule } from "../../hosts/web/page/load.mjs";

const { ModelFollower } = await loadPageModule("src/follow.ts");

const start = { scene: "Menu", frame: 1, nodes: [{ id: 1, path: "Canvas/Reloj", text: { value: "05:00" } }] };
const tick = (frame, clock) =>
  JSON.stringify([
    { op: "replace", path: "/frame", value: frame },
    { op: "replace", path: "/nodes/0/text/value", value: clock },
  ]);

test("patches in order move the model on", () => {
  const f = new ModelFollower();
  f.whole(JSON.stringify(start), 7);
  assert.equal(f.patch(tick(2, "04:59"), 8), "applied");
  assert.equal(f.patch(tick(3, "04:58"), 9), "applied");
  assert.equal(f.version, 9);
  assert.equal(f.model.frame, 3);
  assert.equal(f.model.nodes[0].text.value, "04:58");
});

test("a patch sent again is not applied twice", () => {
  const f = new ModelFollower();
  f.whole(JSON.stringify({ ...start, oneShots: [] }), 1);
  const ring = JSON.stringify([{ op: "add", path: "/oneShots/-", value: { seq: 1 } }]);
  assert.equal(f.patch(ring, 2), "applied");
  assert.equal(f.patch(ring, 2), "seen");
  assert.deepEqual(f.model.oneShots, [{ seq: 1 }]);
  assert.equal(f.version, 2);
});

const lost = [
  ["a version missed", (f) => f.patch(tick(3, "04:58"), 9)],
  ["a patch that does not fit", (f) => f.patch(JSON.stringify([{ op: "remove", path: "/nodes/4" }]), 8)],
  ["a patch that is not a list", (f) => f.patch(JSON.stringify({ op: "remove", path: "/frame" }), 8)],
  ["text that is not JSON", (f) => f.patch("[{", 8)],
];
for (const [name, send] of lost) {
  test(`${name} drops the model`, () => {
    const f = new ModelFollower();
    f.whole(JSON.stringify(start), 7);
    assert.equal(send(f), "out of step");
    assert.equal(f.model, null);
    // Nothing applies until the whole model comes again.
    assert.equal(f.patch(tick(2, "04:59"), 8), "out of step");
    f.whole(JSON.stringify(start), 12);
    assert.equal(f.patch(tick(2, "04:59"), 13), "applied");
  });
}
