/*
 * Turns script lines into words and words into typed values, and writes values back as script
 * text. Tokenize cuts up a line, and each parser accepts a word only when the whole of it is a
 * valid value. What Quote writes, Tokenize reads back as one word with the same text. The
 * functions share no state.
 */
#include "hosts/common/script_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace host {

Tokens Tokenize(std::string_view line) {
  Tokens result;
  std::size_t i = 0;
  const std::size_t n = line.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (true) {
    while (i < n && blank(line[i])) ++i;
    if (i == n || line[i] == '#') break;
    std::string word;
    // A word may join bare and quoted pieces: a"b c"d reads as ab cd. Only the check above sees a
    // comment, so a # later in a word is plain text.
    while (i < n && !blank(line[i])) {
      if (line[i] != '"') {
        word += line[i++];
        continue;
      }
      ++i;  // the opening quote
      bool closed = false;
      while (i < n) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // Before any other character the backslash stays as text, so "\d" keeps both characters.
        if (c == '\\' && i < n) {
          const char next = line[i];
          if (next == '"' || next == '\\') {
            c = next;
            ++i;
          } else if (next == 'n') {
            c = '\n';
            ++i;
          } else if (next == 't') {
            c = '\t';
            ++i;
          }
        }
        word += c;
      }
      if (!closed) {
        // Words already read are dropped, so a failed line never yields part of itself.
        result.words.clear();
        result.error = "a quote is not closed";
        return result;
      }
    }
    result.words.push_back(std::move(word));
  }
  return result;
}

std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  if (!text.empty() && text[0] == '+') return std::nullopt;
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The ptr check rejects trailing text such as "12x"; a value too big for int sets ec.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<double> ParseNumber(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars also reads "inf" and "nan", hence the finite check.
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<bool> ParseBool(std::string_view text) {
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

long WaitFrames(double seconds, double dt) {
  // Written as negations so that NaN also gives 0.
  if (!(seconds > 0) || !(dt > 0)) return 0;
  // Beyond this a count means nothing, and converting it would be undefined.
  constexpr double kMostFrames = 1e15;
  const double quotient = std::min(seconds / dt, kMostFrames);
  const double nearest = std::round(quotient);
  // A quotient of 300.0000000001 gives 300, where rounding up alone would give 301; 2.2 is too far
  // from 2 and becomes 3.
  if (std::fabs(quotient - nearest) <= 1e-9 * std::max(1.0, quotient)) {
    return static_cast<long>(nearest);
  }
  return static_cast<long>(std::ceil(quotient));
}

bool NearlyEqual(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string FormatNumber(double number) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.7g", number);
  return buffer;
}

}  // namespace host
