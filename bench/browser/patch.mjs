// The RFC 6902 subset the model stream sends (add, remove, replace), for the benchmark.
function tokens(pointer) {
  return pointer === "" ? [] : pointer.slice(1).split("/").map((t) => t.replace(/~1/g, "/").replace(/~0/g, "~"));
}
export function applyPatch(doc, ops) {
  for (const op of ops) {
    const path = tokens(op.path);
    if (path.length === 0) {
      doc = op.value;
      continue;
    }
    let parent = doc;
    for (const t of path.slice(0, -1)) parent = parent[Array.isArray(parent) ? Number(t) : t];
    const key = path[path.length - 1];
    if (Array.isArray(parent)) {
      const i = key === "-" ? parent.length : Number(key);
      if (op.op === "add") parent.splice(i, 0, op.value);
      else if (op.op === "remove") parent.splice(i, 1);
      else parent[i] = op.value;
    } else if (op.op === "remove") {
      delete parent[key];
    } else {
      parent[key] = op.value;
    }
  }
  return doc;
}
