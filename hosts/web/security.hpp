#pragma once

// The checks the browser host makes on every request: the launch token, the Host and Origin
// headers, and the file names it is asked for. Pure functions, so they can be tested alone.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace web {

// A fresh random secret for one launch: 32 bytes from the system's random source, as 64 hex
// digits.
std::string NewToken();

// Compares two secrets in a time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);

// Whether `host` (a Host header) names this server itself: 127.0.0.1:PORT, localhost:PORT or
// [::1]:PORT. Any other name, or another port, is refused (a page of another site reaching the
// server through a name that resolves to this machine).
bool HostAllowed(std::string_view host, int port);

// Whether `origin` (an Origin header) is the page's own: http:// followed by an allowed Host.
bool OriginAllowed(std::string_view origin, int port);

// The value of cookie `name` in a Cookie header, or nothing.
std::optional<std::string> CookieValue(std::string_view header, std::string_view name);
// Every value of cookie `name` in a Cookie header, in the header's order. A page of another
// port of the same host can set a cookie of the same name for a longer path, which browsers
// send first: the one that matches is looked for among them all.
std::vector<std::string> CookieValues(std::string_view header, std::string_view name);

// The name of the cookie that carries the token; the port is part of it because browsers share
// cookies between the ports of one host. A "__Host-" name would keep pages of other ports from
// setting one of that name, but browsers take such a cookie only with "Secure", which needs
// HTTPS, and this server speaks plain HTTP on the loopback: so every cookie of the name is read
// and the one that matches is taken (CookieValues).
std::string CookieName(int port);

// A secret that opens the app once: handed to the desktop's browser in the address it opens,
// where every local user can read the command line, so it is good for its first use only and
// only for a few seconds. Times are seconds of a steady clock.
class OneTimeCode {
 public:
  static constexpr double kLifetimeSeconds = 10;
  // A new code, replacing any earlier one.
  std::string Issue(double now);
  // Whether `code` is the code issued, unused and not expired; using it spends it.
  bool Redeem(std::string_view code, double now);

 private:
  std::mutex mutex_;
  std::string code_;
  double until_ = 0;
};

// What the checks need to know of one request, taken from its request line and headers before
// its body is read.
struct RequestHead {
  std::string method;  // "GET", "POST", ...
  std::string path;    // without the query
  std::string host, origin, cookies;
  std::optional<std::string> token;          // the query's "token"
  std::optional<std::string> code;           // the query's "code"
  std::optional<std::string> contentLength;  // the Content-Length header as sent
  bool chunked = false;                      // a Transfer-Encoding header was sent
};

// What lets a request in.
struct Access {
  int port = 0;
  std::string token;     // the launch secret
  std::string pagesKey;  // the web frame's key for /page/KEY/NAME ("" for none)
  std::size_t maxBody = std::size_t{64} << 10;
  std::size_t maxImport = std::size_t{16} << 20;  // POST /import
  OneTimeCode* code = nullptr;                    // a code that stands in for the token once
  double now = 0;                                 // for the code
};

struct Verdict {
  enum class Kind {
    kPass,       // served as asked
    kFramePage,  // /page/KEY/NAME with the right key: one of the page copies, nothing else
    kSignIn,     // the token or the code in the address: set the cookie, send to "/"
    kRefuse,     // answered with `status` and `why`
  };
  Kind kind = Kind::kRefuse;
  int status = 0;
  std::string why;
  bool unauthorised = false;  // refused for want of the token
};

// The checks every request passes before anything else is done with it, its body unread: the
// Host header, the token (in the address once, as a cookie after), the Origin of an input, and
// a body on a route that takes none or a Content-Length over its route's limit (413). A body
// sent without a length is cut at the same limit as it is read.
Verdict Authorise(const RequestHead& request, const Access& access);

// The most a body of `request` may hold: 0 for a route that takes none.
std::size_t BodyLimit(const RequestHead& request, const Access& access);

// The Set-Cookie value that carries the token.
std::string TokenCookie(int port, const std::string& token);

// Whether `name` is a plain file name to serve from one folder: letters, digits, "_", "-" and
// ".", not starting with "." and without "..", at most 128 bytes. Everything else (slashes,
// backslashes, NUL, escapes left in it) is refused.
bool PlainFileName(std::string_view name);

// The Content-Type for a served file, by its extension; "" for an extension not served.
std::string_view ContentTypeFor(std::string_view name);

}  // namespace web
