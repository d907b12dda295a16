#include "engine/core/history.hpp"

#include <chrono>
#include <cstdio>

namespace engine {

bool IsRecordTime(std::string_view when) {
  static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
  if (when.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = when[i] >= '0' && when[i] <= '9';
    if (kShape[i] == 'd' ? !digit : when[i] != kShape[i]) return false;
  }
  auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (when[i] - '0');
    return value;
  };
  const std::chrono::year_month_day day{std::chrono::year(number(0, 4)),
                                        std::chrono::month(static_cast<unsigned>(number(5, 2))),
                                        std::chrono::day(static_cast<unsigned>(number(8, 2)))};
  return day.ok() && number(11, 2) < 24 && number(14, 2) < 60 && number(17, 2) < 60;
}

std::string FormatRecordTime(std::time_t moment) {
  std::tm local{};
  if (!localtime_r(&moment, &local)) {
    return std::string(moment > 0 ? kLastRecordTime : kFirstRecordTime);
  }
  if (local.tm_year > 9999 - 1900) return std::string(kLastRecordTime);
  if (local.tm_year < -1900) return std::string(kFirstRecordTime);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string FitRecordTime(std::string_view when) {
  if (IsRecordTime(when)) return std::string(when);
  std::size_t digits = 0;
  while (digits < when.size() && when[digits] >= '0' && when[digits] <= '9') ++digits;
  return std::string(digits > 4 ? kLastRecordTime : kFirstRecordTime);
}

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
