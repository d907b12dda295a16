// Loads a module of the page's TypeScript source into Node, bundled in memory by esbuild, so
// that the page's unit tests and the benchmark run the page's own code, not a copy of it.
import { build } from "esbuild";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));

// `relative` is the module's path from this folder ("src/patch.ts").
export async function loadPageModule(relative) {
  const result = await build({
    entryPoints: [join(here, relative)],
    bundle: true,
    format: "esm",
    platform: "neutral",
    target: "es2022",
    write: false,
    logLevel: "warning",
  });
  const code = Buffer.from(result.outputFiles[0].contents).toString("base64");
  return import(`data:text/javascript;base64,${code}`);
}
