#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace engine {

// `text` in lower case ("http" for "HTTP"), as the addresses' schemes and hosts are compared.
inline std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// `text` with every %XX escape decoded; a "%" not followed by two hex digits stays as it is.
std::string PercentDecode(std::string_view text);

}  // namespace engine
