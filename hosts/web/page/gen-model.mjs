// Writes src/screen_model.ts, the page's type of the screen model, from the schema the C++ side
// is checked against (hosts/common/screen_model.schema.json): one definition, two languages.
// `node gen-model.mjs` rewrites the file; `node gen-model.mjs --check` exits 1 when the file is
// not what the schema gives (a test runs it). Knows the keywords the schema uses and refuses
// any other, so nothing in the schema is silently left out of the type.
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const schemaFile = join(here, "../../common/screen_model.schema.json");
const outFile = join(here, "src/screen_model.ts");

const KNOWN = new Set([
  "$schema", "$id", "title", "description", "$defs", "type", "properties", "required",
  "additionalProperties", "items", "minItems", "maxItems", "enum", "minimum", "maximum", "anyOf",
  "$ref",
]);

function fail(where, what) {
  throw new Error(`${schemaFile}: ${where}: ${what}`);
}

function checkKeywords(schema, where) {
  for (const key of Object.keys(schema)) if (!KNOWN.has(key)) fail(where, `unknown keyword "${key}"`);
}

// Comment lines of at most 100 columns at `indent`.
function comment(text, indent) {
  if (!text) return [];
  const width = 100 - indent.length - 3;
  const lines = [];
  let line = "";
  for (const word of text.split(/\s+/)) {
    if (line && line.length + 1 + word.length > width) {
      lines.push(line);
      line = word;
    } else {
      line = line ? `${line} ${word}` : word;
    }
  }
  if (line) lines.push(line);
  return lines.map((l) => `${indent}// ${l}`);
}

// The TypeScript type of a schema that is used in place (a property's, an item's).
function typeOf(schema, where, indent) {
  checkKeywords(schema, where);
  if (schema.$ref) {
    const m = /^#\/\$defs\/(\w+)$/.exec(schema.$ref);
    if (!m) fail(where, `$ref "${schema.$ref}" is not a local definition`);
    return m[1];
  }
  if (schema.anyOf) return schema.anyOf.map((s, i) => typeOf(s, `${where}/anyOf/${i}`, indent)).join(" | ");
  if (schema.enum) return schema.enum.map((v) => JSON.stringify(v)).join(" | ");
  const type = schema.type;
  if (Array.isArray(type)) fail(where, "a list of types (use anyOf)");
  switch (type) {
    case "string":
      return "string";
    case "number":
    case "integer":
      return "number";
    case "boolean":
      return "boolean";
    case "null":
      return "null";
    case "array": {
      const item = typeOf(schema.items ?? fail(where, "an array without items"), `${where}/items`, indent);
      if (schema.minItems !== undefined && schema.minItems === schema.maxItems) {
        return `[${Array(schema.minItems).fill(item).join(", ")}]`;
      }
      return /^\w+$/.test(item) ? `${item}[]` : `(${item})[]`;
    }
    case "object":
      if (!schema.properties) {
        const value = schema.additionalProperties;
        if (typeof value !== "object") fail(where, "an object with neither properties nor a value type");
        return `Record<string, ${typeOf(value, `${where}/additionalProperties`, indent)}>`;
      }
      return `{\n${members(schema, where, `${indent}  `).join("\n")}\n${indent}}`;
    default:
      return fail(where, `type ${JSON.stringify(type)}`);
  }
}

function members(schema, where, indent) {
  if (schema.additionalProperties !== false) fail(where, "an object that allows other properties");
  const required = new Set(schema.required ?? []);
  for (const name of required) if (!(name in schema.properties)) fail(where, `"${name}" is required but not described`);
  const out = [];
  for (const [name, property] of Object.entries(schema.properties)) {
    out.push(...comment(property.description, indent));
    const optional = required.has(name) ? "" : "?";
    out.push(`${indent}${name}${optional}: ${typeOf(property, `${where}/${name}`, indent)};`);
  }
  return out;
}

function declaration(name, schema, where) {
  checkKeywords(schema, where);
  const lines = comment(schema.description, "");
  if (schema.type === "object" && schema.properties) {
    lines.push(`export interface ${name} {`, ...members(schema, where, "  "), "}");
  } else {
    lines.push(`export type ${name} = ${typeOf(schema, where, "")};`);
  }
  return lines.join("\n");
}

export function generate(schema) {
  const root = schema.title ?? fail("/", "no title to name the type");
  const parts = [
    "// Generated from hosts/common/screen_model.schema.json by gen-model.mjs: change the schema and",
    "// run `node gen-model.mjs`, never this file.",
    "",
    declaration(root, { ...schema, $defs: undefined, $schema: undefined, title: undefined }, "/"),
  ];
  for (const [name, def] of Object.entries(schema.$defs ?? {})) {
    parts.push("", declaration(name, def, `/$defs/${name}`));
  }
  return `${parts.join("\n")}\n`;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const text = generate(JSON.parse(readFileSync(schemaFile, "utf8")));
  if (process.argv.includes("--check")) {
    let current = "";
    try {
      current = readFileSync(outFile, "utf8");
    } catch {
      // missing: not what the schema gives
    }
    if (current !== text) {
      console.error(`${outFile} is not what the schema gives: run node ${join(here, "gen-model.mjs")}`);
      process.exit(1);
    }
    console.log(`${outFile} follows the schema`);
  } else {
    writeFileSync(outFile, text);
  }
}
