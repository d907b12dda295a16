#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a person's progress may hold, as one rule applied where the app makes it (the login's
// name, the timer's history rows) and where it reads it back (a progress file), so whatever the
// app writes, it reads back. Dates follow engine/core/history.hpp's IsRecordTime.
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

}  // namespace app::progress_rules
