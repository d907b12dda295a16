/*
 * Tracks what still awaits a commit by a durable prefix length and two flags; MarkCommitted moves
 * the prefix to the end and clears both.
 */
#include "engine/core/records.hpp"

namespace engine {

bool RecordLayout::Fits(const StoredRecord& record) const {
  if (record.size() != columns.size()) return false;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const bool text = std::holds_alternative<std::string>(record[i]);
    if (text != (columns[i].kind == Kind::Text)) return false;
  }
  return true;
}

void RecordLog::Add(StoredRecord record) {
  records_.push_back(std::move(record));
  pending_ = true;
}

void RecordLog::ReplaceAll(std::vector<StoredRecord> records) {
  records_ = std::move(records);
  committed_ = 0;
  replacing_ = true;
  // Set even for an empty list, since the removal itself must still be committed.
  pending_ = true;
}

std::span<const StoredRecord> RecordLog::Pending() const {
  // With three durable records and one added, this yields just the fourth; when replacing, it
  // yields all four.
  return std::span<const StoredRecord>(records_).subspan(replacing_ ? 0 : committed_);
}

void RecordLog::MarkCommitted() {
  committed_ = records_.size();
  replacing_ = false;
  pending_ = false;
}

void RecordLog::Load(std::vector<StoredRecord> records) {
  records_ = std::move(records);
  MarkCommitted();
}

}  // namespace engine
