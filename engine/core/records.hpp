#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// One value of a record: a text or a number.
using RecordValue = std::variant<std::string, double>;
// One record: its values in the order of its layout's columns.
using StoredRecord = std::vector<RecordValue>;

// What a store keeps of each record: the name it files them under and, in order, each column's
// name and kind. Whoever records something says what a record of it holds; the store keeps them.
struct RecordLayout {
  enum class Kind { Text, Number };
  struct Column {
    std::string_view name;
    Kind kind;
  };
  std::string_view name;
  std::span<const Column> columns;

  // Whether `record` has one value of the right kind for each column.
  bool Fits(const StoredRecord& record) const;
};

// The records kept so far, oldest first. They live beside the preference store: what is added
// during a frame is made durable by the same commit as that frame's preference writes.
class RecordLog {
 public:
  // Every record, oldest first.
  const std::vector<StoredRecord>& All() const { return records_; }
  // Appends `record`; it stays pending until the next commit.
  void Add(StoredRecord record);
  // Replaces every record with `records` at the next commit (all or nothing, with the prefs).
  void ReplaceAll(std::vector<StoredRecord> records);

  // For stores. Whether something awaits the next commit.
  bool HasPending() const { return pending_; }
  // Whether the next commit must first remove what is stored.
  bool Replacing() const { return replacing_; }
  // What the next commit must add: every record when replacing, else those added since.
  std::span<const StoredRecord> Pending() const;
  // Marks what was pending as durable.
  void MarkCommitted();
  // Takes the records a store holds; nothing is pending afterwards.
  void Load(std::vector<StoredRecord> records);

 private:
  std::vector<StoredRecord> records_;
  std::size_t committed_ = 0;  // records_[0, committed_) are durable
  bool replacing_ = false;
  bool pending_ = false;  // replacing_, or records past committed_
};

}  // namespace engine
