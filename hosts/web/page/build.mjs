// Bundles the page into the folder given as the first argument: index.html, app.js, app.css.
import { build } from "esbuild";
import { copyFileSync, mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const out = process.argv[2];
if (!out) {
  console.error("usage: node build.mjs OUTPUT_FOLDER");
  process.exit(2);
}
mkdirSync(out, { recursive: true });
await build({
  entryPoints: { app: join(here, "src/main.ts"), "app-style": join(here, "src/style.css") },
  bundle: true,
  format: "esm",
  target: "es2022",
  minify: true,
  legalComments: "none",
  outdir: out,
  logLevel: "warning",
});
// esbuild names a CSS entry's output after the entry; the page links app.css.
copyFileSync(join(out, "app-style.css"), join(out, "app.css"));
copyFileSync(join(here, "src/index.html"), join(out, "index.html"));
