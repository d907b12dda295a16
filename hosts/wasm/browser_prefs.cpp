#include "hosts/wasm/browser_prefs.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "app/state/workout_record.hpp"
#include "hosts/common/durable_prefs.hpp"

// The storage's two calls, in the JavaScript that loads the module: `open` answers the JSON text
// {"prefs": {KEY: int or string}, "history": [{COLUMN: text or number}]} ("" for an empty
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

json RecordJson(const engine::RecordLayout& layout, const engine::StoredRecord& record) {
  json out = json::object();
  for (std::size_t i = 0; i < layout.columns.size() && i < record.size(); ++i) {
    const std::string name(layout.columns[i].name);
    if (const std::string* text = std::get_if<std::string>(&record[i])) {
      out[name] = *text;
    } else {
      out[name] = std::get<double>(record[i]);
    }
  }
  return out;
}

// The record `r` holds, or nothing when it lacks a column or holds one of another kind. The
// first stores of this build named the workout's date "when"; it is read under that name too.
std::optional<engine::StoredRecord> ReadRecord(const engine::RecordLayout& layout, const json& r) {
  if (!r.is_object()) return std::nullopt;
  engine::StoredRecord record;
  for (const engine::RecordLayout::Column& column : layout.columns) {
    auto value = r.find(std::string(column.name));
    if (value == r.end() && column.name == "at") value = r.find("when");
    if (value == r.end()) return std::nullopt;
    if (column.kind == engine::RecordLayout::Kind::Text && value->is_string()) {
      record.emplace_back(value->get<std::string>());
    } else if (column.kind == engine::RecordLayout::Kind::Number && value->is_number()) {
      record.emplace_back(value->get<double>());
    } else {
      return std::nullopt;
    }
  }
  return record;
}

}  // namespace

std::unique_ptr<BrowserPrefs> BrowserPrefs::Open(const std::filesystem::path& data,
                                                 engine::Log& log,
                                                 const engine::RecordLayout& records) {
  std::unique_ptr<BrowserPrefs> prefs(new BrowserPrefs(data, log, records));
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
  std::vector<engine::StoredRecord> kept;
  if (const auto history = stored.find("history"); history != stored.end() && history->is_array()) {
    for (std::size_t i = 0; i < history->size(); ++i) {
      if (auto record = ReadRecord(records, (*history)[i])) {
        kept.push_back(std::move(*record));
      } else {
        log.Error("BrowserPrefs::Open(): history[" + std::to_string(i) + "] is not a record of \"" +
                  std::string(records.name) + "\", so it is left out");
      }
    }
  }
  prefs->records_.Load(std::move(kept));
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
  for (const auto& r : records_.Pending()) {
    if (!layout_.Fits(r)) {
      log_.Error("BrowserPrefs::Commit(): a record that does not fit \"" +
                 std::string(layout_.name) + "\" is not saved");
      return false;
    }
    add.push_back(RecordJson(layout_, r));
  }
  const json batch = {{"set", std::move(set)}, {"replace", records_.Replacing()}, {"add", add}};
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
  records_.MarkCommitted();
  failing_ = false;
  if (taken < 0) {
    // A transaction handed over earlier failed in the browser: which of its writes were lost
    // is not known here, so everything is written again, all at once.
    log_.Error(
        "BrowserPrefs::Commit(): an earlier save failed in the browser's storage; the "
        "whole store is written again");
    for (const auto& [key, value] : values_) dirty_.insert(key);
    records_.ReplaceAll(records_.All());
    return Commit();
  }
  return true;
}

BrowserPrefs::~BrowserPrefs() { Commit(); }

}  // namespace wasm

namespace host {

std::unique_ptr<engine::Prefs> OpenDurablePrefs(const std::filesystem::path& data,
                                                engine::Log& log) {
  return wasm::BrowserPrefs::Open(data, log, app::kWorkoutHistory);
}

}  // namespace host
