// RFC 6902 JSON Patch, as the server's model stream sends it (add, remove, replace; move, copy
// and test for completeness). Applies in place and returns the new document.

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
export interface Operation {
  op: "add" | "remove" | "replace" | "move" | "copy" | "test";
  path: string;
  from?: string;
  value?: Json;
}

function tokens(pointer: string): string[] {
  if (pointer === "") return [];
  if (!pointer.startsWith("/")) throw new Error(`bad JSON pointer ${pointer}`);
  return pointer
    .slice(1)
    .split("/")
    .map((t) => t.replace(/~1/g, "/").replace(/~0/g, "~"));
}

function parentOf(doc: Json, path: string[]): { parent: Json; key: string } {
  let at: Json = doc;
  for (const t of path.slice(0, -1)) {
    if (Array.isArray(at)) at = at[Number(t)];
    else if (at && typeof at === "object") at = (at as Record<string, Json>)[t];
    else throw new Error(`no parent at /${path.join("/")}`);
  }
  return { parent: at, key: path[path.length - 1] };
}

function get(doc: Json, pointer: string): Json {
  let at: Json = doc;
  for (const t of tokens(pointer)) {
    if (Array.isArray(at)) at = at[Number(t)];
    else if (at && typeof at === "object") at = (at as Record<string, Json>)[t];
    else throw new Error(`nothing at ${pointer}`);
  }
  return at;
}

function put(doc: Json, pointer: string, value: Json, insert: boolean): Json {
  const path = tokens(pointer);
  if (path.length === 0) return value;
  const { parent, key } = parentOf(doc, path);
  if (Array.isArray(parent)) {
    const index = key === "-" ? parent.length : Number(key);
    if (insert) parent.splice(index, 0, value);
    else parent[index] = value;
  } else if (parent && typeof parent === "object") {
    (parent as Record<string, Json>)[key] = value;
  } else {
    throw new Error(`cannot write ${pointer}`);
  }
  return doc;
}

function remove(doc: Json, pointer: string): Json {
  const path = tokens(pointer);
  const { parent, key } = parentOf(doc, path);
  if (Array.isArray(parent)) parent.splice(Number(key), 1);
  else if (parent && typeof parent === "object") delete (parent as Record<string, Json>)[key];
  return doc;
}

export function applyPatch(doc: Json, ops: Operation[]): Json {
  for (const op of ops) {
    switch (op.op) {
      case "add":
        doc = put(doc, op.path, op.value ?? null, true);
        break;
      case "replace":
        doc = put(doc, op.path, op.value ?? null, false);
        break;
      case "remove":
        doc = remove(doc, op.path);
        break;
      case "move": {
        const value = get(doc, op.from ?? "");
        doc = remove(doc, op.from ?? "");
        doc = put(doc, op.path, value, true);
        break;
      }
      case "copy":
        doc = put(doc, op.path, structuredClone(get(doc, op.from ?? "")), true);
        break;
      case "test":
        if (JSON.stringify(get(doc, op.path)) !== JSON.stringify(op.value)) {
          throw new Error(`test failed at ${op.path}`);
        }
        break;
    }
  }
  return doc;
}
