#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "engine/core/log.hpp"
#include "engine/core/records.hpp"

namespace engine {

using PrefValue = std::variant<int, std::string>;

// The preference store: a flat map from case-sensitive keys to one int or one string each.
// Reads come from the in-memory copy; writes go to it and mark the key dirty until Commit.
class Prefs {
 public:
  using Map = std::map<std::string, PrefValue, std::less<>>;

  Prefs() = default;
  // A copy reads from its own map.
  Prefs(const Prefs& other);
  Prefs& operator=(const Prefs& other);
  virtual ~Prefs();

  // The int under `key`; 0 when the key is absent or holds a string.
  int GetInt(std::string_view key) const;
  // The string under `key`; "" when the key is absent or holds an int.
  std::string GetString(std::string_view key) const;
  // Stores `value` under `key`, replacing a string held by the same key.
  void SetInt(std::string_view key, int value);
  // Stores `value` under `key`, replacing an int held by the same key.
  void SetString(std::string_view key, std::string_view value);
  // The value under `key`, or nullptr when the key is absent.
  const PrefValue* Find(std::string_view key) const;
  // Every key with its value, sorted by key.
  const Map& All() const { return values_; }
  // Whether some write (a key or a record) has not been made durable yet.
  bool HasDirty() const { return !dirty_.empty() || records_.HasPending(); }
  // Drops every write not yet durable from the next commit (the in-memory copy keeps it): for
  // a caller that gives up on a change after a failed commit and closes the store.
  void ForgetPending() {
    dirty_.clear();
    records_.MarkCommitted();
  }
  // The records kept beside the keys and committed together with them.
  RecordLog& Records() { return records_; }
  const RecordLog& Records() const { return records_; }
  // Makes every dirty key durable in one transaction. Returns false when that failed: the
  // in-memory copy stays as it is and the keys stay dirty for the next commit.
  virtual bool Commit() = 0;

 protected:
  void Set(std::string_view key, PrefValue value);
  // Points the read index at values_ again; call it after replacing values_ as a whole.
  void Reindex();

  Map values_;
  std::set<std::string, std::less<>> dirty_;
  RecordLog records_;

 private:
  // Reads go by hash; the sorted map is what All() shows. A map's nodes stay where they are,
  // so the index points into it.
  std::unordered_map<std::string_view, const PrefValue*> index_;
};

// A store that lives only as long as the process: for tests and throwaway sessions.
class MemoryPrefs final : public Prefs {
 public:
  // Forgets which keys were dirty; never fails.
  bool Commit() override;
};

}  // namespace engine
