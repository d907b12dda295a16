#include "hosts/wasm/browser_prefs.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/history.hpp"
#include "hosts/common/durable_prefs.hpp"

// The storage's two calls, in the JavaScript that loads the module: `open` answers the JSON text
// {"prefs": {KEY: int or string}, "history": [{"when", "exercise", "minutes"}]} ("" for an empty
// store); `commit` takes {"set": {...}, "replace": bool, "add": [records]} and answers 1 when it
// took the transaction, 0 when it refused it, -1 when it took it but an earlier one failed.
// clang-format off
EM_JS(char*, entrena_store_open, (const char* data), {
  const text = Module["entrenaStore"].open(UTF8ToString(data));
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});
EM_JS(int, entrena_store_commit, (const char* batch), {
  return Module["entrenaStore"].commit(UTF8ToString(batch));
});
// clang-format on

namespace wasm {

namespace {

using nlohmann::json;

json RecordJson(const engine::WorkoutRecord& r) {
  return {{"when", r.when}, {"exercise", r.exercise}, {"minutes", r.minutes}};
}

}  // namespace

std::unique_ptr<BrowserPrefs> BrowserPrefs::Open(const std::filesystem::path& data,
                                                 engine::Log& log) {
  std::unique_ptr<BrowserPrefs> prefs(new BrowserPrefs(data, log));
  char* raw = entrena_store_open(data.c_str());
  const std::string text(raw);
  std::free(raw);
  if (text.empty()) return prefs;
  const json stored = json::parse(text, nullptr, false);
  if (!stored.is_object()) {
    log.Error("BrowserPrefs::Open(): the browser's store is not JSON, so it starts empty");
    return prefs;
  }
  if (const auto keys = stored.find("prefs"); keys != stored.end() && keys->is_object()) {
    for (const auto& [key, value] : keys->items()) {
      if (value.is_number_integer()) {
        prefs->values_[key] = value.get<int>();
      } else if (value.is_string()) {
        prefs->values_[key] = value.get<std::string>();
      } else {
        log.Error("BrowserPrefs::Open(): the key \"" + key +
                  "\" holds neither an int nor a string, so it is left out");
      }
    }
    prefs->Reindex();
  }
  std::vector<engine::WorkoutRecord> records;
  if (const auto history = stored.find("history"); history != stored.end() && history->is_array()) {
    for (std::size_t i = 0; i < history->size(); ++i) {
      const json& r = (*history)[i];
      if (r.is_object() && r.value("when", json()).is_string() &&
          r.value("exercise", json()).is_string() && r.value("minutes", json()).is_number()) {
        records.push_back({r["when"].get<std::string>(), r["exercise"].get<std::string>(),
                           r["minutes"].get<double>()});
      } else {
        log.Error("BrowserPrefs::Open(): history[" + std::to_string(i) +
                  "] is not a finished workout, so it is left out");
      }
    }
  }
  prefs->history_.Load(std::move(records));
  return prefs;
}

bool BrowserPrefs::Commit() {
  if (!HasDirty()) return true;
  json set = json::object();
  for (const std::string& key : dirty_) {
    if (const engine::PrefValue* v = Find(key)) {
      set[key] = std::holds_alternative<int>(*v) ? json(std::get<int>(*v))
                                                 : json(std::get<std::string>(*v));
    }
  }
  json add = json::array();
  for (const auto& r : history_.Pending()) add.push_back(RecordJson(r));
  const json batch = {{"set", std::move(set)}, {"replace", history_.Replacing()}, {"add", add}};
  const int taken = entrena_store_commit(batch.dump().c_str());
  if (taken == 0) {
    if (!failing_) {
      log_.Error(
          "BrowserPrefs::Commit(): the browser's storage refused the changes; they are "
          "kept in memory and saved with the next commit that succeeds");
    }
    failing_ = true;
    return false;
  }
  dirty_.clear();
  history_.MarkCommitted();
  failing_ = false;
  if (taken < 0) {
    // A transaction handed over earlier failed in the browser: which of its writes were lost
    // is not known here, so everything is written again, all at once.
    log_.Error(
        "BrowserPrefs::Commit(): an earlier save failed in the browser's storage; the "
        "whole store is written again");
    for (const auto& [key, value] : values_) dirty_.insert(key);
    history_.ReplaceAll(history_.Records());
    return Commit();
  }
  return true;
}

BrowserPrefs::~BrowserPrefs() { Commit(); }

}  // namespace wasm

namespace host {

std::unique_ptr<engine::Prefs> OpenDurablePrefs(const std::filesystem::path& data,
                                                engine::Log& log) {
  return wasm::BrowserPrefs::Open(data, log);
}

}  // namespace host
