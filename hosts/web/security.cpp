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

std::vector<std::string> CookieValues(std::string_view header, std::string_view name) {
  std::vector<std::string> values;
  while (!header.empty()) {
    const std::size_t end = header.find(';');
    std::string_view pair = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) {
      values.emplace_back(pair.substr(eq + 1));
    }
  }
  return values;
}

std::optional<std::string> CookieValue(std::string_view header, std::string_view name) {
  std::vector<std::string> values = CookieValues(header, name);
  if (values.empty()) return std::nullopt;
  return std::move(values.front());
}

std::string OneTimeCode::Issue(double now) {
  std::lock_guard lock(mutex_);
  code_ = NewToken();
  until_ = now + kLifetimeSeconds;
  return code_;
}

bool OneTimeCode::Redeem(std::string_view code, double now) {
  std::lock_guard lock(mutex_);
  if (code_.empty()) return false;
  const bool good = SameSecret(code, code_) && now <= until_;
  if (good) code_.clear();
  return good;
}

std::string TokenCookie(int port, const std::string& token) {
  return CookieName(port) + "=" + token + "; HttpOnly; SameSite=Strict; Path=/";
}

std::size_t BodyLimit(const RequestHead& request, const Access& access) {
  if (request.method != "POST") return 0;
  if (request.path == "/import") return access.maxImport;
  return request.path == "/input" ? access.maxBody : 0;
}

Verdict Authorise(const RequestHead& request, const Access& access) {
  auto refuse = [](int status, std::string why, bool unauthorised = false) {
    return Verdict{Verdict::Kind::kRefuse, status, std::move(why), unauthorised};
  };
  if (!HostAllowed(request.host, access.port)) {
    return refuse(403, "this server answers only to 127.0.0.1, localhost and [::1] on its port");
  }
  if (request.method == "GET" && !access.pagesKey.empty()) {
    const std::string framePages = "/page/" + access.pagesKey + "/";
    if (request.path.size() > framePages.size() &&
        SameSecret(std::string_view(request.path).substr(0, framePages.size()), framePages)) {
      return {Verdict::Kind::kFramePage, 0, {}, false};
    }
  }
  if (request.method == "GET" && request.path == "/" && (request.token || request.code)) {
    const bool good = request.token ? SameSecret(*request.token, access.token)
                                    : access.code && access.code->Redeem(*request.code, access.now);
    if (!good) {
      return refuse(
          401,
          request.token
              ? "the address's token is not this launch's: use the address entrena printed"
              : "the address was for opening the app once, and it has been used or has "
                "expired: use the address entrena printed",
          true);
    }
    return {Verdict::Kind::kSignIn, 303, {}, false};
  }
  bool signedIn = false;
  for (const std::string& value : CookieValues(request.cookies, CookieName(access.port))) {
    signedIn = SameSecret(value, access.token) || signedIn;
  }
  if (!signedIn) {
    return refuse(401, "open the address entrena printed (it carries this launch's token)", true);
  }
  if (request.method != "GET" && !OriginAllowed(request.origin, access.port)) {
    return refuse(403, "inputs are taken only from the app's own page");
  }
  // Said before the body is read; a body without a length is cut at the same size.
  const bool importing = request.method == "POST" && request.path == "/import";
  const std::size_t limit = BodyLimit(request, access);
  if (limit == 0 && (request.chunked || (request.contentLength && *request.contentLength != "0"))) {
    return refuse(413, "this address takes no body");
  }
  if (request.contentLength) {
    const std::string& length = *request.contentLength;
    if (length.empty() || length.find_first_not_of("0123456789") != std::string::npos) {
      return refuse(400, "the Content-Length is not a number");
    }
    if (length.size() > 12 || std::stoull(length) > limit) {
      return refuse(413, importing ? "the file is larger than a progress file can be (16 MiB); "
                                     "nothing was imported"
                                   : "the body is larger than 64 KiB");
    }
  }
  return {Verdict::Kind::kPass, 0, {}, false};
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
  static constexpr std::array<Type, 13> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".wav", "audio/wav"},
      {".webm", "video/webm"},
      {".mp4", "video/mp4"},
      {".vtt", "text/vtt; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".glb", "model/gltf-binary"},
  }};
  for (const Type& t : kTypes) {
    if (name.ends_with(t.extension)) return t.type;
  }
  return {};
}

}  // namespace web
