#pragma once

// The checks the browser host makes on every request: the launch token, the Host and Origin
// headers, and the file names it is asked for. Pure functions, so they can be tested alone.

#include <optional>
#include <string>
#include <string_view>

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

// The name of the cookie that carries the token; the port is part of it because browsers share
// cookies between the ports of one host.
std::string CookieName(int port);

// Whether `name` is a plain file name to serve from one folder: letters, digits, "_", "-" and
// ".", not starting with "." and without "..", at most 128 bytes. Everything else (slashes,
// backslashes, NUL, escapes left in it) is refused.
bool PlainFileName(std::string_view name);

// The Content-Type for a served file, by its extension; "" for an extension not served.
std::string_view ContentTypeFor(std::string_view name);

}  // namespace web
