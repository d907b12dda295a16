#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The words of one script line.
struct Tokens {
  std::vector<std::string> words;
  std::string error;  // empty when the line could be read
};

// Splits a line into words: blanks separate words, a "#" that begins a word starts a comment,
// double quotes group blanks into a word ("" is an empty word), and inside quotes \" \\ \n \t
// stand for a quote, a backslash, a line break and a tab. An unclosed quote is an error.
Tokens Tokenize(std::string_view line);

// A whole number in int range written in full ("12", "-3"), or nothing.
std::optional<int> ParseInt(std::string_view text);
// A finite decimal number ("0.5", "-2", "1e3"), or nothing.
std::optional<double> ParseNumber(std::string_view text);
// "true" or "false", or nothing.
std::optional<bool> ParseBool(std::string_view text);

// How many frames of `dt` seconds cover `seconds`, rounded up; a quotient within rounding
// error of a whole number counts as that number (5 s at 1/60 s is 300 frames).
long WaitFrames(double seconds, double dt);

// Whether two numbers agree within `tolerance`.
bool NearlyEqual(double a, double b, double tolerance);

// `text` in double quotes, with quotes, backslashes and line breaks escaped as a script reads them.
std::string Quote(std::string_view text);

// `number` in the shortest plain form that shows float precision ("0.5", "300", "1e-05").
std::string FormatNumber(double number);

}  // namespace host
