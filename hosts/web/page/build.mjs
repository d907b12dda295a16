// Bundles the page into the folder given as the first argument: index.html and the script and
// style it loads, named after a hash of their content (app-HASH.js, app-HASH.css) so that a
// browser may keep them for good, and the 3D layer the script loads when it needs it
// (app-layer3d-HASH.js). Each file gets its compressed copies beside it (NAME.br,
// NAME.gz), made once here instead of at every request.
import { build } from "esbuild";
import { mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { basename, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

const here = dirname(fileURLToPath(import.meta.url));
const out = process.argv[2];
if (!out) {
  console.error("usage: node build.mjs OUTPUT_FOLDER");
  process.exit(2);
}
mkdirSync(out, { recursive: true });
// What an earlier build left (files of other hashes) goes first.
for (const name of readdirSync(out)) {
  if (name.startsWith("app") || name.startsWith("index.html")) rmSync(join(out, name), { force: true });
}

const result = await build({
  entryPoints: { app: join(here, "src/main.ts"), "app-style": join(here, "src/style.css") },
  entryNames: "[name]-[hash]",
  // What the page loads only when a screen needs it (the 3D layer) is a file of its own.
  chunkNames: "app-[name]-[hash]",
  splitting: true,
  bundle: true,
  format: "esm",
  target: "es2022",
  minify: true,
  legalComments: "none",
  outdir: out,
  absWorkingDir: here,
  metafile: true,
  logLevel: "warning",
});

// Each entry's output file, by the entry's name.
const built = {};
for (const [file, meta] of Object.entries(result.metafile.outputs)) {
  if (meta.entryPoint === "src/main.ts") built.app = basename(file);
  else if (meta.entryPoint === "src/style.css" && file.endsWith(".css")) built["app-style"] = basename(file);
}
let html = readFileSync(join(here, "src/index.html"), "utf8");
for (const [from, entry] of [["/app/app.css", "app-style"], ["/app/app.js", "app"]]) {
  if (!html.includes(from) || !built[entry]) {
    console.error(`build.mjs: index.html does not load ${from}, or it was not built`);
    process.exit(1);
  }
  html = html.replace(from, `/app/${built[entry]}`);
}
writeFileSync(join(out, "index.html"), html);

for (const name of readdirSync(out)) {
  const bytes = readFileSync(join(out, name));
  writeFileSync(join(out, `${name}.gz`), gzipSync(bytes, { level: 9 }));
  writeFileSync(
    join(out, `${name}.br`),
    brotliCompressSync(bytes, {
      params: {
        [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
        [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
      },
    }),
  );
}
