// The part of libcurl the runtime uses, for a module that has no libcurl: addresses (parsed and
// put together as libcurl does for http, https and file), and transfers on a multi handle: a
// file:// address is read from the module's file system, an http(s) address is fetched with
// the browser's fetch (in the Worker, without cookies or a referrer; it follows redirects as
// the browser does). A program with no fetch of its own (the one under node) fails an http(s)
// transfer with an error that says so. Transfers move only when polled, between frames: the
// browser completes a fetch while the module waits for its next frame, so nothing here blocks.

#define CURL_DISABLE_TYPECHECK  // the checking macros would rename these definitions
#include <curl/curl.h>
#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/text.hpp"

// ---- the browser's fetch (Module.entrenaFetches: the fetches under way, by number) ----------
// clang-format off
EM_JS(int, entrena_fetch_start, (const char* url, double cap, double timeoutMs), {
  if (typeof fetch !== "function" || typeof AbortController !== "function") return -1;
  const all = Module["entrenaFetches"] || (Module["entrenaFetches"] = { next: 1, live: new Map() });
  const id = all.next++;
  const f = { state: 0, status: 0, bytes: new Uint8Array(0), error: "", stop: new AbortController(),
              timedOut: false };
  all.live.set(id, f);
  const address = UTF8ToString(url);
  const timer = setTimeout(() => { f.timedOut = true; f.stop.abort(); }, timeoutMs);
  (async () => {
    const res = await fetch(address, { credentials: "omit", redirect: "follow",
                                       referrerPolicy: "no-referrer", signal: f.stop.signal });
    f.status = res.status;
    const parts = [];
    let size = 0;
    const reader = res.body ? res.body.getReader() : null;
    while (reader && size < cap) {
      // Reading stops once `size` reaches `cap`, so a huge or endless body costs at most one chunk
      // more than the cap before the reader is cancelled.
      const step = await reader.read();
      if (step.done) break;
      parts.push(step.value);
      size += step.value.length;
    }
    if (reader && size >= cap) await reader.cancel().catch(() => {});
    const bytes = new Uint8Array(Math.min(size, cap));
    let at = 0;
    for (const part of parts) {
      // The last chunk may run past the cap and is cut here. With a cap of 1001 and two chunks of
      // 600, `bytes` holds 1001, so the second chunk gives only min(600, 401) = 401.
      const n = Math.min(part.length, bytes.length - at);
      bytes.set(part.subarray(0, n), at);
      at += n;
    }
    f.bytes = bytes;
    f.state = 1;
  })().catch((e) => {
    f.state = f.timedOut ? 3 : 2;
    f.error = f.timedOut ? "Operation timed out after " + timeoutMs + " milliseconds"
                         : "could not reach " + address + " (" + String((e && e.message) || e) + ")";
  }).finally(() => clearTimeout(timer));
  return id;
});
// 0 under way, 1 answered, 2 failed, 3 timed out.
EM_JS(int, entrena_fetch_state, (int id), {
  const f = Module["entrenaFetches"] && Module["entrenaFetches"].live.get(id);
  return f ? f.state : 2;
});
// This and the next two calls read the entry without checking it, so they must come before
// entrena_fetch_drop. Move calls them only after state 1, when `status` and `bytes` are final.
EM_JS(int, entrena_fetch_status, (int id), { return Module["entrenaFetches"].live.get(id).status; });
EM_JS(int, entrena_fetch_size, (int id), { return Module["entrenaFetches"].live.get(id).bytes.length; });
// `to` must have room for entrena_fetch_size bytes; no terminating zero is written.
EM_JS(void, entrena_fetch_copy, (int id, char* to), {
  HEAPU8.set(Module["entrenaFetches"].live.get(id).bytes, to);
});
// stringToUTF8 writes at most `size` bytes with the terminating zero included, so a long message
// is cut to fit.
EM_JS(void, entrena_fetch_error, (int id, char* to, int size), {
  const f = Module["entrenaFetches"].live.get(id);
  stringToUTF8(f ? f.error : "the fetch was dropped", to, size);
});
// Forgets a fetch and aborts it when still under way. An abort ends in the catch above, which then
// writes to an object no longer in the map, so nothing sees it. Dropping an unknown number does
// nothing.
EM_JS(void, entrena_fetch_drop, (int id), {
  const all = Module["entrenaFetches"];
  const f = all && all.live.get(id);
  if (!f) return;
  if (f.state === 0) f.stop.abort();
  all.live.delete(id);
});
// clang-format on

// ---- addresses -------------------------------------------------------------------------------

struct Curl_URL {
  // The parts are kept without their delimiters. `path` starts as "/", the same value Parse gives
  // an address that has no path.
  std::string scheme, user, password, host, port, path = "/", query, fragment;
  bool hasUser = false, hasPassword = false, hasQuery = false, hasFragment = false;
};

namespace {

bool ValidScheme(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s.front()))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

// Control bytes and spaces are refused in an address, as libcurl refuses them.
bool Malformed(std::string_view text) {
  // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, count as
  // below 0x20 and be refused.
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7f;
  });
}

// "." and ".." parts taken out of a path (RFC 3986, 5.2.4).
std::string WithoutDots(std::string_view in) {
  // `in` is used up from the front while `out` collects whole segments, each with its leading
  // slash. "/a/b/../c" builds "/a/b", the ".." cuts that to "/a", and "/c" is added to give
  // "/a/c".
  std::string out;
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      // Two of the three bytes go: the second slash stays as the start of the next segment.
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../") || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      // Takes back the last segment together with its slash. When `out` is already empty there is
      // nothing to take, so "/../x" becomes "/x" and cannot climb above the root. A closing "/.."
      // leaves "/" in `in`, so "/a/b/.." ends as "/a/".
      const auto slash = out.rfind('/');
      out.erase(slash == std::string::npos ? 0 : slash);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      // The search starts at 1 because a slash at 0 belongs to this segment; starting at 0 would
      // take an empty segment and never advance.
      const auto next = in.find('/', 1);
      out += in.substr(0, next);
      in = next == std::string_view::npos ? std::string_view() : in.substr(next);
    }
  }
  return out.empty() ? "/" : out;
}

// A path's %XX escapes with their hex digits in lower case, as libcurl writes them.
std::string LowerEscapes(std::string path) {
  // The bound leaves an escape cut short at the end of the path as it is. "/%C3%A9" becomes
  // "/%c3%a9"; the digits just handled are skipped.
  for (std::size_t i = 0; i + 2 < path.size(); ++i) {
    if (path[i] == '%' && std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
      path[i + 1] = static_cast<char>(std::tolower(static_cast<unsigned char>(path[i + 1])));
      path[i + 2] = static_cast<char>(std::tolower(static_cast<unsigned char>(path[i + 2])));
      i += 2;
    }
  }
  return path;
}

// Fills `u` from an absolute address. The parts go into a local value that replaces `u` only at
// the end, so a refused address leaves `u` as it was.
CURLUcode Parse(Curl_URL& u, std::string_view text) {
  if (Malformed(text)) return CURLUE_MALFORMED_INPUT;
  const auto colon = text.find("://");
  if (colon == std::string_view::npos || !ValidScheme(text.substr(0, colon))) {
    return CURLUE_BAD_SCHEME;
  }
  Curl_URL parsed;
  parsed.scheme = engine::Lower(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 3);
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    parsed.fragment = rest.substr(hash + 1);
    parsed.hasFragment = true;
    rest = rest.substr(0, hash);
  }
  if (const auto question = rest.find('?'); question != std::string_view::npos) {
    parsed.query = rest.substr(question + 1);
    parsed.hasQuery = true;
    rest = rest.substr(0, question);
  }
  const auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? "" : rest.substr(slash);
  if (parsed.scheme == "file") {
    // A file address names this machine's files: no host, or "localhost".
    if (!authority.empty() && engine::Lower(authority) != "localhost") return CURLUE_BAD_FILE_URL;
  } else {
    // The last "@" ends the user part, so an "@" inside a password stays in it. Within that part
    // the first ":" splits user from password, so a password may hold colons too.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
      std::string_view info = authority.substr(0, at);
      authority = authority.substr(at + 1);
      const auto split = info.find(':');
      parsed.user = info.substr(0, split);
      parsed.hasUser = true;
      if (split != std::string_view::npos) {
        parsed.password = info.substr(split + 1);
        parsed.hasPassword = true;
      }
    }
    std::string_view host = authority;
    // An IPv6 host has colons of its own, so the port is looked for after the "]". In "[::1]:8080"
    // the bracket closes at 4, the port colon is at 5, and the host keeps its brackets.
    const auto close = authority.find(']');
    const auto portColon = authority.find(':', close == std::string_view::npos ? 0 : close + 1);
    if (portColon != std::string_view::npos) {
      host = authority.substr(0, portColon);
      const std::string_view port = authority.substr(portColon + 1);
      // The length and digit tests come before std::stol, which then sees at most 99999 and cannot
      // throw. "65535" passes, "65536" is refused, and so is a colon with nothing after it.
      if (port.empty() || port.size() > 5 ||
          !std::all_of(port.begin(), port.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
          std::stol(std::string(port)) > 65535) {
        return CURLUE_BAD_PORT_NUMBER;
      }
      parsed.port = port;
    }
    if (host.empty()) return CURLUE_NO_HOST;
    parsed.host = host;
  }
  parsed.path = WithoutDots(path);
  u = std::move(parsed);
  return CURLUE_OK;
}

// The copy is made with malloc because the caller releases it with curl_free, which calls
// std::free. Null when memory runs out.
char* Copy(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

std::string Whole(const Curl_URL& u) {
  if (u.scheme == "file") return "file://" + u.path;
  std::string out = u.scheme + "://";
  if (u.hasUser) out += u.user + (u.hasPassword ? ":" + u.password : "") + "@";
  out += u.host;
  if (!u.port.empty()) out += ":" + u.port;
  out += u.path;
  if (u.hasQuery) out += "?" + u.query;
  if (u.hasFragment) out += "#" + u.fragment;
  return out;
}

// The local path a file:// address names, escapes decoded.
std::optional<std::string> FilePath(const std::string& address) {
  Curl_URL u;
  if (Parse(u, address) != CURLUE_OK || u.scheme != "file") return std::nullopt;
  // Decoding comes after parsing, so an escaped delimiter stays part of the name: "/a%23b" is the
  // file "/a#b", not "/a" with a fragment.
  std::string path = engine::PercentDecode(u.path);
  // An escaped zero byte would end the C string early and make fopen open a different, shorter
  // name.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

// ---- transfers -------------------------------------------------------------------------------

struct Easy {
  // One Easy carries one transfer: `started` and `finished` only ever go from false to true. The
  // address is copied, but `writeData` and `errorBuffer` stay the caller's and must outlive the
  // transfer. A negative `maxBytes` means no limit, and `status` stays 0 unless a web address
  // answered.
  std::string url;
  curl_write_callback write = nullptr;
  void* writeData = nullptr;
  char* errorBuffer = nullptr;
  curl_off_t maxBytes = -1;
  long timeoutMs = 0;
  long status = 0;
  int fetch = 0;  // the browser's fetch under way, 0 for none
  bool started = false, finished = false;
  CURLcode result = CURLE_OK;
};

struct Multi {
  // Borrowed pointers: the multi handle never frees its transfers. `done` queues the finished ones
  // until curl_multi_info_read reports them.
  std::vector<Easy*> easies;
  std::deque<Easy*> done;
  CURLMsg message{};
};

// Ends the transfer with an error. The caller's buffer must hold CURL_ERROR_SIZE bytes; a longer
// reason is cut.
void Fail(Easy& e, CURLcode code, const std::string& why) {
  e.result = code;
  e.finished = true;
  if (e.errorBuffer) std::snprintf(e.errorBuffer, CURL_ERROR_SIZE, "%s", why.c_str());
}

// Hands `bytes` to the transfer's write function in pieces, as libcurl does.
bool Deliver(Easy& e, std::string& bytes) {
  // 40000 bytes go out as 16384, 16384 and 7232. An empty body calls the write function not at all
  // and succeeds even when none is set.
  constexpr std::size_t kPiece = 16384;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    const std::size_t n = std::min(kPiece, bytes.size() - at);
    // A write function refuses by returning any count other than the one it was given. Fail then
    // ends the transfer, so callers set `finished` themselves only when this returns true.
    if (!e.write || e.write(bytes.data() + at, 1, n, e.writeData) != n) {
      Fail(e, CURLE_WRITE_ERROR, "Failure writing output to destination");
      return false;
    }
  }
  return true;
}

bool TooLarge(const Easy& e, std::size_t size) {
  return e.maxBytes >= 0 && size > static_cast<std::size_t>(e.maxBytes);
}

void ReadFile(Easy& e) {
  const std::optional<std::string> path = FilePath(e.url);
  if (!path) return Fail(e, CURLE_URL_MALFORMAT, "Bad file:// URL");
  std::FILE* file = std::fopen(path->c_str(), "rb");
  if (!file) return Fail(e, CURLE_FILE_COULDNT_READ_FILE, "Couldn't open file " + *path);
  std::string bytes;
  char buffer[1 << 16];
  std::size_t n = 0;
  // The size is tested before each append, so reading stops soon after the limit is passed. With a
  // limit of 100000 the buffer grows to 65536, then 131072, and the next turn ends the loop.
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && !TooLarge(e, bytes.size())) {
    bytes.append(buffer, n);
  }
  // Asked before fclose, after which the stream may no longer be used.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return Fail(e, CURLE_READ_ERROR, "Couldn't read file " + *path);
  // The size is judged before anything is delivered, so the write function gets no part of a file
  // that is too large.
  if (TooLarge(e, bytes.size()))
    return Fail(e, CURLE_FILESIZE_EXCEEDED, "Maximum file size exceeded");
  if (Deliver(e, bytes)) e.finished = true;
}

void Start(Easy& e) {
  // Set before anything can fail, so Move never starts a transfer twice.
  e.started = true;
  Curl_URL u;
  if (Parse(u, e.url) != CURLUE_OK) return Fail(e, CURLE_URL_MALFORMAT, "URL rejected: " + e.url);
  if (u.scheme == "file") return ReadFile(e);
  if (u.scheme != "http" && u.scheme != "https") {
    return Fail(e, CURLE_UNSUPPORTED_PROTOCOL, "Protocol \"" + u.scheme + "\" not supported");
  }
  // One byte past the cap is enough to know the answer is too large.
  const double cap = e.maxBytes >= 0 ? static_cast<double>(e.maxBytes) + 1 : 1e15;
  // A transfer with no timeout set gets 60 seconds. The fetch only begins here; its outcome is
  // picked up by a later Move.
  e.fetch = entrena_fetch_start(e.url.c_str(), cap,
                                static_cast<double>(e.timeoutMs > 0 ? e.timeoutMs : 60000));
  if (e.fetch < 0) {
    // Back to 0, the mark for no fetch, since cleanup and polling take any other value as one to
    // drop.
    e.fetch = 0;
    Fail(e, CURLE_UNSUPPORTED_PROTOCOL,
         "this program has no fetch of web addresses (the phone build fetches them in the "
         "browser)");
  }
}

// Takes a transfer one step further without waiting. A file starts and finishes in the same call;
// a web address needs at least one more call after the one that starts it.
void Move(Easy& e) {
  if (!e.started) return Start(e);
  if (e.finished || e.fetch == 0) return;
  const int state = entrena_fetch_state(e.fetch);
  if (state == 0) return;
  // The Easy gives up the number here, and both ways below drop the fetch exactly once.
  const int id = std::exchange(e.fetch, 0);
  if (state == 1) {
    // Any HTTP answer counts as success, since fetch rejects only when no response came: a 404
    // ends with CURLE_OK and status 404. The status is stored before delivery, so it can already
    // be read from the write function.
    e.status = entrena_fetch_status(id);
    std::string bytes(static_cast<std::size_t>(entrena_fetch_size(id)), '\0');
    entrena_fetch_copy(id, bytes.data());
    // Dropped once the bytes are in the module's memory, so the browser's copy is let go before
    // the write function runs.
    entrena_fetch_drop(id);
    if (Deliver(e, bytes)) e.finished = true;
    return;
  }
  char why[CURL_ERROR_SIZE];
  entrena_fetch_error(id, why, sizeof why);
  entrena_fetch_drop(id);
  Fail(e, state == 3 ? CURLE_OPERATION_TIMEDOUT : CURLE_COULDNT_CONNECT, why);
}

}  // namespace

extern "C" {

// ---- addresses -------------------------------------------------------------------------------

CURLU* curl_url() { return new Curl_URL; }
void curl_url_cleanup(CURLU* u) { delete u; }
void curl_free(void* p) { std::free(p); }

// Null content clears the part. A whole address replaces every part at once and is not resolved
// against the old one, so a relative address gives CURLUE_BAD_SCHEME and changes nothing.
CURLUcode curl_url_set(CURLU* u, CURLUPart part, const char* content, unsigned int) {
  if (!u) return CURLUE_BAD_HANDLE;
  switch (part) {
    case CURLUPART_URL:
      if (!content) {
        *u = Curl_URL{};
        return CURLUE_OK;
      }
      return Parse(*u, content);
    case CURLUPART_SCHEME:
      if (!content) {
        u->scheme.clear();
        return CURLUE_OK;
      }
      if (!ValidScheme(content)) return CURLUE_BAD_SCHEME;
      u->scheme = engine::Lower(content);
      return CURLUE_OK;
    case CURLUPART_PATH:
      if (content && Malformed(content)) return CURLUE_MALFORMED_INPUT;
      // The path always gets a leading slash, which Whole relies on to separate it from the host:
      // "a%2Fb" is stored as "/a%2fb". Dot segments are kept, unlike in Parse.
      u->path = LowerEscapes(!content || !*content ? "/"
                             : content[0] == '/'   ? std::string(content)
                                                   : "/" + std::string(content));
      return CURLUE_OK;
    case CURLUPART_QUERY:
      // The text is taken as it stands, without its "?". An empty string keeps a bare "?" in the
      // address, while null removes it.
      u->hasQuery = content != nullptr;
      u->query = content ? content : "";
      return CURLUE_OK;
    case CURLUPART_FRAGMENT:
      u->hasFragment = content != nullptr;
      u->fragment = content ? content : "";
      return CURLUE_OK;
    default:
      return CURLUE_UNKNOWN_PART;
  }
}

// Gives a part as a new string that the caller releases with curl_free. After the two checks on
// the arguments, `*out` is null on every failure.
CURLUcode curl_url_get(CURLU* u, CURLUPart part, char** out, unsigned int) {
  if (!u) return CURLUE_BAD_HANDLE;
  if (!out) return CURLUE_BAD_PARTPOINTER;
  *out = nullptr;
  std::optional<std::string> value;
  // The answer when the chosen part has no value; each case that can come up empty sets its own
  // code.
  CURLUcode missing = CURLUE_UNKNOWN_PART;
  switch (part) {
    case CURLUPART_URL:
      if (u->scheme.empty()) return CURLUE_NO_SCHEME;
      if (u->scheme != "file" && u->host.empty()) return CURLUE_NO_HOST;
      value = Whole(*u);
      break;
    case CURLUPART_SCHEME:
      missing = CURLUE_NO_SCHEME;
      if (!u->scheme.empty()) value = u->scheme;
      break;
    case CURLUPART_HOST:
      missing = CURLUE_NO_HOST;
      if (!u->host.empty()) value = u->host;
      break;
    case CURLUPART_PORT:
      missing = CURLUE_NO_PORT;
      if (!u->port.empty()) value = u->port;
      break;
    case CURLUPART_PATH:
      value = u->path;
      break;
    case CURLUPART_QUERY:
      missing = CURLUE_NO_QUERY;
      if (u->hasQuery) value = u->query;
      break;
    case CURLUPART_FRAGMENT:
      missing = CURLUE_NO_FRAGMENT;
      if (u->hasFragment) value = u->fragment;
      break;
    default:
      break;
  }
  if (!value) return missing;
  *out = Copy(*value);
  return *out ? CURLUE_OK : CURLUE_OUT_OF_MEMORY;
}

// ---- transfers -------------------------------------------------------------------------------

CURLcode curl_global_init(long) { return CURLE_OK; }

// libcurl's own declarations put an enum before the "...": an enum of int's size, which the
// module passes as it is, so va_start is sound here.
static_assert(sizeof(CURLoption) == sizeof(int) && sizeof(CURLINFO) == sizeof(int));
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
CURL* curl_easy_init() { return new Easy; }

// Each case must read exactly the type the caller passes. curl_off_t is 64 bits wide while long is
// 32 in wasm32, so reading one as the other would give a wrong value.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  auto* e = static_cast<Easy*>(handle);
  if (!e) return CURLE_BAD_FUNCTION_ARGUMENT;
  va_list args;
  va_start(args, option);
  CURLcode code = CURLE_OK;
  switch (option) {
    case CURLOPT_URL:
      // Copied, so the caller may release its string right after the call; it must not be null.
      e->url = va_arg(args, const char*);
      break;
    case CURLOPT_WRITEFUNCTION:
      e->write = va_arg(args, curl_write_callback);
      break;
    case CURLOPT_WRITEDATA:
      e->writeData = va_arg(args, void*);
      break;
    case CURLOPT_ERRORBUFFER:
      e->errorBuffer = va_arg(args, char*);
      break;
    case CURLOPT_MAXFILESIZE_LARGE:
      e->maxBytes = va_arg(args, curl_off_t);
      break;
    case CURLOPT_TIMEOUT_MS:
      e->timeoutMs = va_arg(args, long);
      break;
    // Taken as the browser does them: it connects, follows redirects and checks schemes itself.
    case CURLOPT_HTTPGET:
    case CURLOPT_FOLLOWLOCATION:
    case CURLOPT_MAXREDIRS:
    case CURLOPT_CONNECTTIMEOUT_MS:
    case CURLOPT_NOSIGNAL:
      va_arg(args, long);
      break;
    case CURLOPT_PROTOCOLS_STR:
    case CURLOPT_REDIR_PROTOCOLS_STR:
      va_arg(args, const char*);
      break;
    default:
      code = CURLE_UNKNOWN_OPTION;
      break;
  }
  va_end(args);
  return code;
}

CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  auto* e = static_cast<Easy*>(handle);
  // The response code is the one value kept. It reads 0 for a file and for a web address not yet
  // answered.
  if (!e || info != CURLINFO_RESPONSE_CODE) return CURLE_UNKNOWN_OPTION;
  va_list args;
  va_start(args, info);
  *va_arg(args, long*) = e->status;
  va_end(args);
  return CURLE_OK;
}

#pragma clang diagnostic pop

// Has a text for every code a transfer can end with here; the codes curl_easy_setopt returns for a
// bad call fall to the default.
const char* curl_easy_strerror(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return "No error";
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "Unsupported protocol";
    case CURLE_URL_MALFORMAT:
      return "URL using bad/illegal format or missing URL";
    case CURLE_COULDNT_CONNECT:
      return "Couldn't connect to server";
    case CURLE_FILE_COULDNT_READ_FILE:
      return "Couldn't read a file:// file";
    case CURLE_READ_ERROR:
      return "Failed to open/read local data from file/application";
    case CURLE_WRITE_ERROR:
      return "Failed writing received data to disk/application";
    case CURLE_OPERATION_TIMEDOUT:
      return "Timeout was reached";
    case CURLE_FILESIZE_EXCEEDED:
      return "Maximum file size exceeded";
    default:
      return "Unknown error";
  }
}

// Stops a fetch still under way. The handle must be removed from its multi handle first, which
// would otherwise keep a pointer to freed memory.
void curl_easy_cleanup(CURL* handle) {
  auto* e = static_cast<Easy*>(handle);
  if (e && e->fetch) entrena_fetch_drop(e->fetch);
  delete e;
}

CURLM* curl_multi_init() { return new Multi; }

CURLMcode curl_multi_add_handle(CURLM* handle, CURL* easy) {
  auto* m = static_cast<Multi*>(handle);
  if (!m) return CURLM_BAD_HANDLE;
  if (!easy) return CURLM_BAD_EASY_HANDLE;
  // Nothing starts yet; the first curl_multi_perform does that.
  m->easies.push_back(static_cast<Easy*>(easy));
  return CURLM_OK;
}

CURLMcode curl_multi_remove_handle(CURLM* handle, CURL* easy) {
  auto* m = static_cast<Multi*>(handle);
  if (!m) return CURLM_BAD_HANDLE;
  // Erased from both lists, so no later message names a handle the caller may have freed. A fetch
  // under way goes on until curl_easy_cleanup drops it.
  std::erase(m->easies, static_cast<Easy*>(easy));
  std::erase(m->done, static_cast<Easy*>(easy));
  return CURLM_OK;
}

CURLMcode curl_multi_perform(CURLM* handle, int* running) {
  auto* m = static_cast<Multi*>(handle);
  if (!m) return CURLM_BAD_HANDLE;
  int left = 0;
  // Write functions run inside this loop, so they must not add or remove handles: that would
  // change the vector being walked.
  for (Easy* e : m->easies) {
    if (e->finished) continue;
    Move(*e);
    if (e->finished) {
      // Queued once only, because a finished transfer is skipped on every later call.
      m->done.push_back(e);
    } else {
      ++left;
    }
  }
  if (running) *running = left;
  return CURLM_OK;
}

// Reports finished transfers in the order they ended. The message lives in the multi handle and
// the next successful read overwrites it, so the caller must use it before asking again.
CURLMsg* curl_multi_info_read(CURLM* handle, int* left) {
  auto* m = static_cast<Multi*>(handle);
  if (!m || m->done.empty()) {
    if (left) *left = 0;
    return nullptr;
  }
  Easy* e = m->done.front();
  m->done.pop_front();
  m->message = CURLMsg{};
  m->message.msg = CURLMSG_DONE;
  m->message.easy_handle = e;
  m->message.data.result = e->result;
  if (left) *left = static_cast<int>(m->done.size());
  return &m->message;
}

// Waiting is not possible here: the browser completes a fetch only once the module has
// returned. A caller that waits for every transfer gets the ones under way failed instead.
CURLMcode curl_multi_poll(CURLM* handle, curl_waitfd[], unsigned int, int, int* ready) {
  auto* m = static_cast<Multi*>(handle);
  if (!m) return CURLM_BAD_HANDLE;
  for (Easy* e : m->easies) {
    // A transfer not yet started has no fetch and is left for the next curl_multi_perform.
    if (e->finished || !e->fetch) continue;
    entrena_fetch_drop(std::exchange(e->fetch, 0));
    Fail(*e, CURLE_OPERATION_TIMEDOUT,
         "a fetch cannot be waited for here: the browser completes it between frames");
    // Queued like any other ending, so the caller learns of the failure through
    // curl_multi_info_read.
    m->done.push_back(e);
  }
  if (ready) *ready = 0;
  return CURLM_OK;
}

// Frees the multi handle alone; each transfer still needs its own curl_easy_cleanup.
CURLMcode curl_multi_cleanup(CURLM* handle) {
  delete static_cast<Multi*>(handle);
  return CURLM_OK;
}
}
