#pragma once

// The store of the phone build: the preference keys and the history kept by the JavaScript
// around the module (Module.entrenaStore). In the browser that is IndexedDB: every commit is
// one IndexedDB transaction holding all of a frame's writes, so the browser keeps all of them
// or none. Under node (the journeys) it is one JSON file in the data folder, replaced whole.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/prefs.hpp"
#include "engine/core/records.hpp"

namespace wasm {

class BrowserPrefs final : public engine::Prefs {
 public:
  // What the storage holds for `data`; an empty store when it holds nothing. Each record is kept
  // as an object with one member per column of `records` (which must outlive the store). What
  // cannot be read is left out, with an "error: " line in `log` naming it.
  static std::unique_ptr<BrowserPrefs> Open(const std::filesystem::path& data, engine::Log& log,
                                            const engine::RecordLayout& records);

  // Hands every dirty key and the pending records to the storage as one transaction. False,
  // with one error line until a commit succeeds, when the storage refuses it; the writes stay
  // pending. When an earlier transaction failed after it was handed over, this one rewrites the
  // whole store, so nothing that failed is lost.
  bool Commit() override;
  ~BrowserPrefs() override;

 private:
  BrowserPrefs(std::filesystem::path data, engine::Log& log, const engine::RecordLayout& layout)
      : data_(std::move(data)), log_(log), layout_(layout) {}
  std::filesystem::path data_;
  engine::Log& log_;
  const engine::RecordLayout& layout_;
  bool failing_ = false;
};

}  // namespace wasm
