// The page's JSON Patch: what the model stream sends applies as RFC 6902 says, and a patch that
// does not fit the document throws, so the page knows it is out of step.
import { test } from "node:test";
import assert from "node:assert/strict";
import { loadPageModule } from "../../hosts/web/page/load.mjs";

const { applyPatch } = await loadPageModule("src/patch.ts");

const applies = [
  ["adds a member", { a: 1 }, [{ op: "add", path: "/b", value: [2] }], { a: 1, b: [2] }],
  ["adds into an array", { a: [1, 3] }, [{ op: "add", path: "/a/1", value: 2 }], { a: [1, 2, 3] }],
  ["adds at an array's end", { a: [1] }, [{ op: "add", path: "/a/-", value: 2 }], { a: [1, 2] }],
  ["adds at an array's length", { a: [1] }, [{ op: "add", path: "/a/1", value: 2 }], { a: [1, 2] }],
  ["replaces a member with null", { a: { b: 1 } }, [{ op: "replace", path: "/a/b", value: null }], { a: { b: null } }],
  ["replaces an item", { a: [1, 2] }, [{ op: "replace", path: "/a/0", value: 9 }], { a: [9, 2] }],
  ["replaces the whole document", { a: 1 }, [{ op: "replace", path: "", value: [1] }], [1]],
  ["removes a member", { a: 1, b: 2 }, [{ op: "remove", path: "/a" }], { b: 2 }],
  // Removals from the end first, as a diff of a shorter list sends them.
  ["removes items", { a: [1, 2, 3] }, [{ op: "remove", path: "/a/2" }, { op: "remove", path: "/a/1" }], { a: [1] }],
  ["reads ~1 and ~0 in names", { "a/b": { "m~n": 1 } }, [{ op: "replace", path: "/a~1b/m~0n", value: 2 }], { "a/b": { "m~n": 2 } }],
  ["moves", { a: { x: 1 }, b: {} }, [{ op: "move", from: "/a/x", path: "/b/y" }], { a: {}, b: { y: 1 } }],
  ["copies apart", { a: { x: [1] } }, [{ op: "copy", from: "/a/x", path: "/c" }, { op: "add", path: "/c/-", value: 2 }], { a: { x: [1] }, c: [1, 2] }],
  ["tests what is there", { a: { x: [1, { y: 2 }] } }, [{ op: "test", path: "/a", value: { x: [1, { y: 2 }] } }], { a: { x: [1, { y: 2 }] } }],
  ["keeps __proto__ as data", {}, [{ op: "add", path: "/__proto__", value: { polluted: true } }], JSON.parse('{"__proto__":{"polluted":true}}')],
];

for (const [name, doc, ops, want] of applies) {
  test(`a patch ${name}`, () => {
    const got = applyPatch(structuredClone(doc), ops);
    assert.deepEqual(got, want);
    assert.deepEqual(Object.keys(got), Object.keys(want));
  });
}

const refused = [
  ["a member's parent that is not there", { a: 1 }, [{ op: "add", path: "/b/c", value: 1 }], /nothing at \/b\/c/],
  ["an index past the end", { a: [1] }, [{ op: "add", path: "/a/2", value: 1 }], /index 2 is out of range/],
  ["replacing an item past the end", { a: [1] }, [{ op: "replace", path: "/a/1", value: 1 }], /index 1 is out of range/],
  ["removing an item past the end", { a: [1] }, [{ op: "remove", path: "/a/1" }], /index 1 is out of range/],
  ["an index with a leading zero", { a: [1, 2] }, [{ op: "replace", path: "/a/01", value: 1 }], /"01" is no array index/],
  ["replacing a member that is not there", { a: 1 }, [{ op: "replace", path: "/b", value: 1 }], /nothing to replace at \/b/],
  ["removing a member that is not there", { a: 1 }, [{ op: "remove", path: "/b" }], /nothing to remove at \/b/],
  ["a path through a number", { a: 1 }, [{ op: "add", path: "/a/b", value: 1 }], /no object or array holds \/a\/b/],
  ["a failed test", { a: [1] }, [{ op: "test", path: "/a", value: [2] }], /test failed at \/a/],
  ["an add without a value", { a: 1 }, [{ op: "add", path: "/b" }], /add at \/b has no value/],
  ["a pointer without its slash", { a: 1 }, [{ op: "replace", path: "a", value: 1 }], /bad JSON pointer "a"/],
  ["an unknown operation", { a: 1 }, [{ op: "merge", path: "/a", value: 1 }], /unknown operation "merge"/],
];

for (const [name, doc, ops, error] of refused) {
  test(`a patch with ${name} throws`, () => {
    assert.throws(() => applyPatch(structuredClone(doc), ops), error);
  });
}
