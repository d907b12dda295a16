/*
 * Decides what text, minutes and dates a progress record may hold, and turns values that break a
 * rule into ones that keep it. FitText and FitsText walk their input one UTF-8 sequence at a time
 * through the same SequenceLength, so what the first returns the second accepts for the same
 * limit. Dates rest on RecordDay in the same way: IsRecordTime asks it, and FitRecordTime falls
 * back to a limit date when it finds no day. The functions share no mutable state and can be
 * called in any order.
 */
#include "app/state/progress_rules.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace app::progress_rules {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is not one.
std::size_t SequenceLength(std::string_view text) {
  // Reads without a bounds check, so `text` must not be empty; both callers loop only while
  // something is left.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xbf;  // the allowed range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    // A smaller second byte would encode a character that fits in fewer bytes: E0 80 80 is refused
    // here, E0 A0 80 passes.
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;  // no surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  // Must come before the reads below, which would run past the end of a sequence cut short.
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  }
  return length;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string FitText(std::string_view text, std::size_t most) {
  std::string out;
  while (!text.empty()) {
    const std::size_t length = SequenceLength(text);
    const std::string_view piece = length ? text.substr(0, length) : kReplacement;
    // A replacement takes 3 bytes for 1 dropped, so the output is measured, not the input: the
    // single byte FF with `most` 2 gives an empty string.
    if (out.size() + piece.size() > most) break;
    out += piece;
    // Only one byte of a broken sequence is dropped, so a good character right after it survives;
    // a trailing E2 82 becomes two replacements.
    text.remove_prefix(length ? length : 1);
  }
  return out;
}

bool FitsText(std::string_view text, std::size_t most) {
  if (text.size() > most) return false;
  while (!text.empty()) {
    const std::size_t length = SequenceLength(text);
    if (!length) return false;
    text.remove_prefix(length);
  }
  return true;
}

double FitMinutes(double minutes) {
  if (!(minutes > 0)) return 0;  // NaN too
  return minutes < kMaxMinutes ? minutes : kMaxMinutes;
}

std::optional<std::chrono::year_month_day> RecordDay(std::string_view when) {
  static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
  if (when.size() != kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = when[i] >= '0' && when[i] <= '9';
    if (kShape[i] == 'd' ? !digit : when[i] != kShape[i]) return std::nullopt;
  }
  auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (when[i] - '0');
    return value;
  };
  const std::chrono::year_month_day day{std::chrono::year(number(0, 4)),
                                        std::chrono::month(static_cast<unsigned>(number(5, 2))),
                                        std::chrono::day(static_cast<unsigned>(number(8, 2)))};
  // ok() knows month lengths and leap years: 2023-02-29 is refused, 2024-02-29 passes.
  if (!day.ok() || number(11, 2) >= 24 || number(14, 2) >= 60 || number(17, 2) >= 60) {
    return std::nullopt;
  }
  return day;
}

bool IsRecordTime(std::string_view when) { return RecordDay(when).has_value(); }

std::string FormatRecordTime(std::time_t moment) {
  std::tm local{};
  if (!localtime_r(&moment, &local)) {
    return std::string(moment > 0 ? kLastRecordTime : kFirstRecordTime);
  }
  // tm_year counts from 1900, so 8099 is the year 9999. Testing before 1900 is added also keeps
  // the sum below from overflowing.
  if (local.tm_year > 9999 - 1900) return std::string(kLastRecordTime);
  if (local.tm_year < -1900) return std::string(kFirstRecordTime);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string FitRecordTime(std::string_view when) {
  if (IsRecordTime(when)) return std::string(when);
  // Five or more leading digits mean a year past 9999: "10000-01-01 00:00:00" gets the last time,
  // while "-001-01-01" has no leading digit and gets the first.
  std::size_t digits = 0;
  while (digits < when.size() && when[digits] >= '0' && when[digits] <= '9') ++digits;
  return std::string(digits > 4 ? kLastRecordTime : kFirstRecordTime);
}

}  // namespace app::progress_rules
