/*
 * Typed reads and writes funnel through Find and Set, which share a sorted map that owns the
 * values and a hash index pointing into its nodes. A write that changes something marks its key
 * dirty until a commit. Replacing the whole map requires Reindex before the next read.
 */
#include "engine/core/prefs.hpp"

namespace engine {

// --- Prefs -------------------------------------------------------------------------------------

Prefs::Prefs(const Prefs& other)
    : values_(other.values_), dirty_(other.dirty_), records_(other.records_) {
  // Copying the index instead would leave its views and pointers aimed at the other store's nodes.
  Reindex();
}

Prefs& Prefs::operator=(const Prefs& other) {
  if (this != &other) {
    values_ = other.values_;
    dirty_ = other.dirty_;
    records_ = other.records_;
    Reindex();
  }
  return *this;
}

Prefs::~Prefs() = default;

void Prefs::Reindex() {
  index_.clear();
  index_.reserve(values_.size());
  for (const auto& [key, value] : values_) index_.emplace(key, &value);
}

int Prefs::GetInt(std::string_view key) const {
  const PrefValue* value = Find(key);
  const int* number = value ? std::get_if<int>(value) : nullptr;
  return number ? *number : 0;
}

std::string Prefs::GetString(std::string_view key) const {
  const PrefValue* value = Find(key);
  const std::string* text = value ? std::get_if<std::string>(value) : nullptr;
  return text ? *text : std::string();
}

void Prefs::SetInt(std::string_view key, int value) { Set(key, PrefValue(value)); }

void Prefs::SetString(std::string_view key, std::string_view value) {
  Set(key, PrefValue(std::string(value)));
}

const PrefValue* Prefs::Find(std::string_view key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : it->second;
}

void Prefs::Set(std::string_view key, PrefValue value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), std::move(value)).first;
    // The view must come from the stored key, not the argument, whose characters may vanish after
    // the call.
    index_.emplace(it->first, &it->second);
  } else if (it->second == value) {
    // Same type and value: what is stored (or already queued) is exactly this.
    return;
  } else {
    // Assigning in place keeps the node's address, so the index entry stays valid even when the
    // type changes.
    it->second = std::move(value);
  }
  dirty_.insert(it->first);
}

bool MemoryPrefs::Commit() {
  dirty_.clear();
  records_.MarkCommitted();
  return true;
}

}  // namespace engine
