/*
 * Keeps the workout records in one vector, and tracks with a count and two flags which of them a
 * store has still to write.
 */
#include "engine/core/history.hpp"

namespace engine {

void History::Add(WorkoutRecord record) {
  records_.push_back(std::move(record));
  pending_ = true;
}

void History::ReplaceAll(std::vector<WorkoutRecord> records) {
  records_ = std::move(records);
  committed_ = 0;
  replacing_ = true;
  pending_ = true;
}

std::span<const WorkoutRecord> History::Pending() const {
  // After ReplaceAll with 3 records and one Add, all 4 are pending.
  return std::span<const WorkoutRecord>(records_).subspan(replacing_ ? 0 : committed_);
}

void History::MarkCommitted() {
  committed_ = records_.size();
  replacing_ = false;
  pending_ = false;
}

void History::Load(std::vector<WorkoutRecord> records) {
  records_ = std::move(records);
  MarkCommitted();
}

}  // namespace engine
