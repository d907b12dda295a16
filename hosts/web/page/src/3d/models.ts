// The model files of content/models/, fetched once each and kept for the page's life.

import type { ModelFile } from "./types";

const files = new Map<string, Promise<ModelFile | null>>();
const loaded = new Map<string, ModelFile | null>();

// The file named `name`: undefined while it is on its way, null when there is none.
export function modelFile(name: string): ModelFile | null | undefined {
  fetchModel(name);
  return loaded.get(name);
}

// Resolves once the file named `name` has come (or is known to be missing).
export function modelArrived(name: string): Promise<unknown> {
  return fetchModel(name);
}

function fetchModel(name: string): Promise<ModelFile | null> {
  let file = files.get(name);
  if (!file) {
    file = fetch(`/models/${encodeURIComponent(name)}.json`, { credentials: "same-origin" })
      .then((r) => (r.ok ? (r.json() as Promise<ModelFile>) : null))
      .catch(() => null)
      .then((f) => {
        loaded.set(name, f);
        return f;
      });
    files.set(name, file);
  }
  return file;
}
