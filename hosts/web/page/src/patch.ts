// RFC 6902 JSON Patch, as the model stream sends it (add, remove, replace; move, copy and test
// for completeness). Applies in place and returns the new document. An operation that does not
// fit the document (a parent or target that is not there, an index out of range) throws, so a
// page that is out of step with the stream finds out and starts again from the whole model;
// operations before it stay applied.

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
export interface Operation {
  op: "add" | "remove" | "replace" | "move" | "copy" | "test";
  path: string;
  from?: string;
  value?: Json;
}

type Container = Json[] | { [key: string]: Json };

function tokens(pointer: string): string[] {
  if (pointer === "") return [];
  if (!pointer.startsWith("/")) throw new Error(`bad JSON pointer "${pointer}"`);
  return pointer
    .slice(1)
    .split("/")
    .map((t) => t.replace(/~1/g, "/").replace(/~0/g, "~"));
}

function isContainer(value: Json | undefined): value is Container {
  return typeof value === "object" && value !== null;
}

function has(object: { [key: string]: Json }, key: string): boolean {
  return Object.prototype.hasOwnProperty.call(object, key);
}

// An array index of `array`: digits without leading zeros, below its length (or at it, to add).
function index(array: Json[], token: string, pointer: string, adding: boolean): number {
  if (adding && token === "-") return array.length;
  if (!/^(0|[1-9][0-9]*)$/.test(token)) throw new Error(`"${token}" is no array index in ${pointer}`);
  const i = Number(token);
  if (i > array.length || (!adding && i === array.length)) {
    throw new Error(`index ${i} is out of range in ${pointer}`);
  }
  return i;
}

function child(at: Container, token: string, pointer: string): Json {
  if (Array.isArray(at)) return at[index(at, token, pointer, false)];
  if (!has(at, token)) throw new Error(`nothing at ${pointer}`);
  return at[token];
}

// The value at `path` (the tokens of `pointer`); throws when there is none.
function walk(doc: Json, path: string[], pointer: string): Json {
  let at: Json = doc;
  for (const t of path) {
    if (!isContainer(at)) throw new Error(`nothing at ${pointer}`);
    at = child(at, t, pointer);
  }
  return at;
}

function get(doc: Json, pointer: string): Json {
  return walk(doc, tokens(pointer), pointer);
}

function parentOf(doc: Json, pointer: string): { parent: Container; key: string } {
  const path = tokens(pointer);
  const parent = walk(doc, path.slice(0, -1), pointer);
  if (!isContainer(parent)) throw new Error(`no object or array holds ${pointer}`);
  return { parent, key: path[path.length - 1] };
}

function setKey(object: { [key: string]: Json }, key: string, value: Json): void {
  // A member named __proto__ is data here, as JSON.parse makes it, not the object's prototype.
  if (key === "__proto__") {
    Object.defineProperty(object, key, { value, writable: true, enumerable: true, configurable: true });
  } else {
    object[key] = value;
  }
}

function add(doc: Json, pointer: string, value: Json): Json {
  if (pointer === "") return value;
  const { parent, key } = parentOf(doc, pointer);
  if (Array.isArray(parent)) parent.splice(index(parent, key, pointer, true), 0, value);
  else setKey(parent, key, value);
  return doc;
}

function replace(doc: Json, pointer: string, value: Json): Json {
  if (pointer === "") return value;
  const { parent, key } = parentOf(doc, pointer);
  if (Array.isArray(parent)) {
    parent[index(parent, key, pointer, false)] = value;
  } else {
    if (!has(parent, key)) throw new Error(`nothing to replace at ${pointer}`);
    setKey(parent, key, value);
  }
  return doc;
}

function remove(doc: Json, pointer: string): Json {
  if (pointer === "") throw new Error("the whole document cannot be removed");
  const { parent, key } = parentOf(doc, pointer);
  if (Array.isArray(parent)) {
    parent.splice(index(parent, key, pointer, false), 1);
  } else {
    if (!has(parent, key)) throw new Error(`nothing to remove at ${pointer}`);
    delete parent[key];
  }
  return doc;
}

function equal(a: Json, b: Json): boolean {
  if (a === b) return true;
  if (!isContainer(a) || !isContainer(b) || Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a)) {
    const other = b as Json[];
    return a.length === other.length && a.every((v, i) => equal(v, other[i]));
  }
  const other = b as { [key: string]: Json };
  const keys = Object.keys(a);
  return keys.length === Object.keys(other).length && keys.every((k) => has(other, k) && equal(a[k], other[k]));
}

function valueOf(op: Operation): Json {
  if (op.value === undefined) throw new Error(`${op.op} at ${op.path} has no value`);
  return op.value;
}

function fromOf(op: Operation): string {
  if (typeof op.from !== "string") throw new Error(`${op.op} to ${op.path} has no "from"`);
  return op.from;
}

export function applyPatch(doc: Json, ops: Operation[]): Json {
  for (const op of ops) {
    switch (op.op) {
      case "add":
        doc = add(doc, op.path, valueOf(op));
        break;
      case "replace":
        doc = replace(doc, op.path, valueOf(op));
        break;
      case "remove":
        doc = remove(doc, op.path);
        break;
      case "move": {
        const from = fromOf(op);
        if (op.path.startsWith(`${from}/`)) throw new Error(`cannot move ${from} into itself`);
        const value = get(doc, from);
        doc = remove(doc, from);
        doc = add(doc, op.path, value);
        break;
      }
      case "copy":
        doc = add(doc, op.path, structuredClone(get(doc, fromOf(op))));
        break;
      case "test":
        if (!equal(get(doc, op.path), valueOf(op))) {
          throw new Error(`test failed at ${op.path}`);
        }
        break;
      default:
        throw new Error(`unknown operation ${JSON.stringify((op as { op: unknown }).op)}`);
    }
  }
  return doc;
}
