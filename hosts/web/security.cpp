/*
 * Makes the launch secret and judges the text of requests: hosts, origins, cookies and file names.
 * The functions share no state and can be called in any order. OriginAllowed strips the scheme and
 * leaves the rest to HostAllowed, so both accept the same names and port.
 */
#include "hosts/web/security.hpp"

#include <array>
#include <cstdint>
#include <random>

namespace web {

std::string NewToken() {
  std::random_device source;  // /dev/urandom on Linux
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(64);
  for (int i = 0; i < 8; ++i) {
    const std::uint32_t word = source();
    // Takes four bits at a time, highest first, so each 32-bit word gives 8 digits and the 8 words
    // give 64.
    for (int shift = 28; shift >= 0; shift -= 4) token += kHex[(word >> shift) & 0xF];
  }
  return token;
}

bool SameSecret(std::string_view a, std::string_view b) {
  // A length mismatch is recorded but does not return early; the loop still runs over the shorter
  // length.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool HostAllowed(std::string_view host, int port) {
  const std::string suffix = ":" + std::to_string(port);
  for (std::string_view name : {"127.0.0.1", "localhost", "[::1]"}) {
    // The exact length makes name and port meet with nothing between them: for port 8765,
    // "localhost:8765" is 9 + 5 = 14 characters.
    if (host.size() == name.size() + suffix.size() && host.starts_with(name) &&
        host.ends_with(suffix)) {
      return true;
    }
  }
  return false;
}

bool OriginAllowed(std::string_view origin, int port) {
  constexpr std::string_view kScheme = "http://";
  return origin.starts_with(kScheme) && HostAllowed(origin.substr(kScheme.size()), port);
}

std::optional<std::string> CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const std::size_t end = header.find(';');
    // Without a ';' `end` is npos and the rest of the header is the last pair. The first cookie of
    // the name wins, and its value may itself contain '='.
    std::string_view pair = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) {
      return std::string(pair.substr(eq + 1));
    }
  }
  return std::nullopt;
}

std::string CookieName(int port) { return "entrena_" + std::to_string(port); }

bool PlainFileName(std::string_view name) {
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::string_view ContentTypeFor(std::string_view name) {
  struct Type {
    std::string_view extension, type;
  };
  static constexpr std::array<Type, 12> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".wav", "audio/wav"},
      {".webm", "video/webm"},
      {".mp4", "video/mp4"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".glb", "model/gltf-binary"},
  }};
  // Only the end of the name counts, so "app.js.map" is typed by ".map". The match is
  // case-sensitive: ".PNG" finds nothing.
  for (const Type& t : kTypes) {
    if (name.ends_with(t.extension)) return t.type;
  }
  return {};
}

}  // namespace web
