// The page follows the model stream: a whole model, then patches in order; a patch seen before
// changes nothing, and one that misses a version or does not fit drops the model so the page
// starts again from the whole model.
import { test } from "node:test";
import assert from "node:assert/strict";
import { loadPageModule } from "../../hosts/web/page/load.mjs";

const { ModelFollower, touchedNodes } = await loadPageModule("src/follow.ts");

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

// Which nodes a patch changed, by their place after it, in a list of four; null: any may have.
const touchedCases = [
  ["the frame and the time only", [{ op: "replace", path: "/frame", value: 3 }, { op: "replace", path: "/time", value: 1 }], []],
  ["a clock's text and a ring's fill", [
    { op: "replace", path: "/nodes/2/text/value", value: "04:59" },
    { op: "replace", path: "/nodes/3/image/fill", value: 0.5 },
  ], [2, 3]],
  ["a field of a node added and one removed", [
    { op: "add", path: "/nodes/1/color", value: "#fff" },
    { op: "remove", path: "/nodes/0/text" },
  ], [0, 1]],
  ["a node put at the end", [{ op: "add", path: "/nodes/-", value: { id: 9 } }], [4]],
  ["nodes taken from the end, last first", [
    { op: "replace", path: "/nodes/1/path", value: "Canvas/B" },
    { op: "remove", path: "/nodes/3" },
    { op: "remove", path: "/nodes/2" },
  ], [1]],
  ["a node taken from the middle", [{ op: "remove", path: "/nodes/1" }], null],
  ["a node put in the middle", [{ op: "add", path: "/nodes/1", value: { id: 9 } }], null],
  ["the list replaced", [{ op: "replace", path: "/nodes", value: [] }], null],
  ["a node moved", [{ op: "move", from: "/nodes/0", path: "/nodes/3" }], null],
  ["a place that is no number", [{ op: "replace", path: "/nodes/01/text", value: {} }], null],
];
for (const [name, ops, expected] of touchedCases) {
  test(`the nodes a patch touched: ${name}`, () => {
    const got = touchedNodes(ops, 4);
    assert.deepEqual(got === null ? null : [...got].sort((a, b) => a - b), expected);
  });
}

test("the follower says which nodes its last patch touched, and none are known after a whole model", () => {
  const f = new ModelFollower();
  f.whole(JSON.stringify(start), 7);
  assert.equal(f.touched, null);
  f.patch(tick(2, "04:59"), 8);
  assert.deepEqual([...f.touched], [0]);
  f.patch(JSON.stringify([{ op: "replace", path: "/frame", value: 3 }]), 9);
  assert.deepEqual([...f.touched], []);
});
