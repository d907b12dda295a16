// The store of the entrena program built for node (the journeys of the phone build): the module's
// BrowserPrefs over one JSON file, DATA/browser-store.json, in place of the browser's IndexedDB.
// Each commit rewrites the file whole under another name, flushes it and renames it into place,
// so the file holds every commit or the one before it.
Module["entrenaStore"] = (() => {
  const fs = require("fs");
  const path = require("path");
  let file = null;
  let stored = { prefs: {}, history: [] };
  return {
    open(data) {
      file = path.join(data, "browser-store.json");
      try {
        stored = JSON.parse(fs.readFileSync(file, "utf8"));
        return JSON.stringify(stored);
      } catch (e) {
        if (e.code !== "ENOENT") console.error("entrena: " + file + ": " + e.message + "; the store starts empty");
        stored = { prefs: {}, history: [] };
        return "";
      }
    },
    commit(text) {
      const batch = JSON.parse(text);
      const next = {
        prefs: Object.assign({}, stored.prefs, batch.set),
        history: (batch.replace ? [] : stored.history).concat(batch.add),
      };
      try {
        fs.mkdirSync(path.dirname(file), { recursive: true, mode: 0o700 });
        const part = file + ".part";
        const fd = fs.openSync(part, "w", 0o600);
        fs.writeSync(fd, JSON.stringify(next));
        fs.fsyncSync(fd);
        fs.closeSync(fd);
        fs.renameSync(part, file);
      } catch (e) {
        return 0;
      }
      stored = next;
      return 1;
    },
  };
})();
