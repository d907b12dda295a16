#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What a person's progress may hold, as one rule applied where the app makes it (the login's
// name, the timer's history rows) and where it reads it back (a progress file), so whatever the
// app writes, it reads back.
namespace app {

// The wall clock the app dates its records by; a front end or a test may set another.
struct WallClock {
  std::function<std::time_t()> now = [] { return std::time(nullptr); };
};

}  // namespace app

namespace app::progress_rules {

// A name: the longest the page's field sends; any characters (tabs included).
inline constexpr std::size_t kMaxNameBytes = 4096;
// An exercise id of a history row.
inline constexpr std::size_t kMaxExerciseBytes = 64;
// A workout's minutes: from 0 to a day.
inline constexpr double kMaxMinutes = 24 * 60;

// `text` as the app keeps it: valid UTF-8 (each broken sequence becomes U+FFFD) cut at a whole
// character to at most `most` bytes.
std::string FitText(std::string_view text, std::size_t most);
// Whether `text` is kept as it is by FitText.
bool FitsText(std::string_view text, std::size_t most);

inline std::string FitName(std::string_view name) { return FitText(name, kMaxNameBytes); }
inline bool IsName(std::string_view name) { return FitsText(name, kMaxNameBytes); }
inline std::string FitExercise(std::string_view id) { return FitText(id, kMaxExerciseBytes); }
inline bool IsExercise(std::string_view id) { return FitsText(id, kMaxExerciseBytes); }

// `minutes` within 0..kMaxMinutes (what is not a number counts as 0).
double FitMinutes(double minutes);
inline bool IsMinutes(double minutes) { return minutes >= 0 && minutes <= kMaxMinutes; }

// A history row's date: the day `when` names when it reads "YYYY-MM-DD HH:MM:SS" and names a
// real day and time (years 0000 to 9999), else nothing.
std::optional<std::chrono::year_month_day> RecordDay(std::string_view when);
// Whether `when` is a history row's date (RecordDay gives its day).
bool IsRecordTime(std::string_view when);
// The first and last record times there are.
inline constexpr std::string_view kFirstRecordTime = "0000-01-01 00:00:00";
inline constexpr std::string_view kLastRecordTime = "9999-12-31 23:59:59";
// `moment` in local time as "YYYY-MM-DD HH:MM:SS"; a moment before or after the years a record
// time holds (a clock that jumped) is dated by the first or last record time.
std::string FormatRecordTime(std::time_t moment);
// `when` as a record time: itself when it is one; a date of a year past 9999 the last record
// time; anything else (an older version's date of a clock gone wrong) the first.
std::string FitRecordTime(std::string_view when);

}  // namespace app::progress_rules
