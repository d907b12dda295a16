#include "engine/web/web.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"

namespace engine {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The scheme of an address ("http" for "HTTP://x"), or "" when it has none.
std::string SchemeOf(std::string_view address) {
  const auto at = address.find("://");
  if (at == std::string_view::npos || at == 0) return "";
  for (char c : address.substr(0, at)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      return "";
    }
  }
  return Lower(address.substr(0, at));
}

// Reads the terms of `entrena.call(...)`: quoted texts and navigator.userAgent joined by "+".
std::optional<std::string> BridgeCall(std::string_view script, const std::string& userAgent) {
  auto trim = [](std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
  };
  script = trim(script);
  if (!script.empty() && script.back() == ';') script = trim(script.substr(0, script.size() - 1));
  constexpr std::string_view kOpen = "entrena.call(";
  if (!script.starts_with(kOpen) || !script.ends_with(")")) return std::nullopt;
  std::string_view rest = script.substr(kOpen.size(), script.size() - kOpen.size() - 1);
  std::string out;
  while (true) {
    rest = trim(rest);
    if (rest.empty()) return std::nullopt;
    if (rest.front() == '\'' || rest.front() == '"') {
      const char quote = rest.front();
      std::size_t i = 1;
      for (; i < rest.size() && rest[i] != quote; ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
        out += rest[i];
      }
      if (i >= rest.size()) return std::nullopt;
      rest.remove_prefix(i + 1);
    } else if (rest.starts_with("navigator.userAgent")) {
      out += userAgent;
      rest.remove_prefix(std::string_view("navigator.userAgent").size());
    } else {
      return std::nullopt;
    }
    rest = trim(rest);
    if (rest.empty()) return out;
    if (rest.front() != '+') return std::nullopt;
    rest.remove_prefix(1);
  }
}

}  // namespace

// ---- headless view -------------------------------------------------------------------------

void HeadlessWebView::Init(const WebViewOptions& options) {
  userAgent_ = options.userAgent.empty() ? std::string(kHeadlessUserAgent) : options.userAgent;
}

void HeadlessWebView::Queue(WebEvent event, std::string text) {
  queue_.push_back({runtime_.GetTime().frameCount + 1, {event, std::move(text)}});
}

void HeadlessWebView::LoadURL(const std::string& url) {
  const std::string scheme = SchemeOf(url);
  if (scheme == "http" || scheme == "https") {
    Queue(WebEvent::Started, url);
    Queue(WebEvent::Loaded, url);
    return;
  }
  if (scheme == "file") {
    std::string path = PercentDecode(std::string_view(url).substr(7));
    if (path.starts_with("localhost/")) path.erase(0, 9);
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
      Queue(WebEvent::Started, url);
      Queue(WebEvent::Loaded, url);
    } else {
      Queue(WebEvent::Error, "file not found: " + url);
    }
    return;
  }
  Queue(WebEvent::Error, "unsupported address: " + url);
}

void HeadlessWebView::EvaluateJS(const std::string& script) {
  if (auto text = BridgeCall(script, userAgent_)) Queue(WebEvent::FromPage, std::move(*text));
}

std::vector<WebMessage> HeadlessWebView::Take(int frame) {
  std::vector<WebMessage> due;
  std::erase_if(queue_, [&](Due& d) {
    if (d.frame > frame) return false;
    due.push_back(std::move(d.message));
    return true;
  });
  return due;
}

// ---- the component -------------------------------------------------------------------------

WebViewBackend& WebView::Backend() {
  if (!backend_) {
    auto& host = GetRuntime().Shared<WebViewHost>();
    if (host.make) backend_ = host.make(GetRuntime());
    if (!backend_) backend_ = std::make_unique<HeadlessWebView>(GetRuntime());
  }
  return *backend_;
}

void WebView::Init(WebViewCallbacks callbacks, const WebViewOptions& options) {
  callbacks_ = std::move(callbacks);
  owner_ = callbacks_.owner;
  Backend().Init(options);
}

void WebView::SetMargins(int left, int top, int right, int bottom, bool relative) {
  marginLeft = left;
  marginTop = top;
  marginRight = right;
  marginBottom = bottom;
  marginsRelative = relative;
  Backend().SetMargins(left, top, right, bottom, relative);
}

void WebView::SetTextZoom(int percent) {
  textZoom = percent;
  Backend().SetTextZoom(percent);
}

void WebView::SetVisibility(bool show) {
  visible = show;
  Backend().SetVisibility(show);
}

void WebView::LoadURL(const std::string& address) {
  url = address;
  Backend().LoadURL(address);
}

void WebView::EvaluateJS(const std::string& script) { Backend().EvaluateJS(script); }

void WebView::OnFrame() {
  if (!backend_) return;
  for (auto& message : backend_->Take(GetRuntime().GetTime().frameCount)) {
    if (GetObject().IsDestroyed() || !backend_) return;
    static constexpr std::string_view kNames[] = {"CallFromJS",      "CallOnError",
                                                  "CallOnHttpError", "CallOnLoaded",
                                                  "CallOnStarted",   "CallOnHooked"};
    const std::function<void(const std::string&)>* handlers[] = {
        &callbacks_.fromPage, &callbacks_.error,   &callbacks_.httpError,
        &callbacks_.loaded,   &callbacks_.started, &callbacks_.hooked};
    const auto index = static_cast<std::size_t>(message.event);
    const auto& handler = *handlers[index];
    // A handler whose owner is gone has nobody left to tell.
    if (!handler || (callbacks_.owner && !owner_.IsSet())) continue;
    GetRuntime().Dispatch(callbacks_.owner, kNames[index], [&] { handler(message.text); });
  }
}

void WebView::OnDestroy() { backend_.reset(); }

void WebView::Reflect(TypeInfo<WebView>& t) {
  t.Field("url", &WebView::url)
      .Field("visible", &WebView::visible)
      .Field("marginLeft", &WebView::marginLeft)
      .Field("marginTop", &WebView::marginTop)
      .Field("marginRight", &WebView::marginRight)
      .Field("marginBottom", &WebView::marginBottom)
      .Field("textZoom", &WebView::textZoom)
      .Method("LoadURL", &WebView::LoadURL)
      .Method("EvaluateJS", &WebView::EvaluateJS);
}

// ---- files ---------------------------------------------------------------------------------

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

std::optional<std::string> ReadAllBytes(Log& log, const std::string& path) {
  auto fail = [&](int error) -> std::optional<std::string> {
    log.Error("ReadAllBytes(): cannot read \"" + path + "\": " + std::strerror(error) +
              "; nothing was read");
    return std::nullopt;
  };
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return fail(errno);
  std::string bytes;
  char buffer[1 << 16];
  while (true) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
    bytes.append(buffer, n);
    if (n < sizeof buffer) break;
  }
  const int error = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (error != 0) return fail(error);
  return bytes;
}

bool WriteAllBytes(Log& log, const std::string& path, std::string_view bytes) {
  auto fail = [&](int error) {
    log.Error("WriteAllBytes(): cannot write \"" + path + "\": " + std::strerror(error) +
              "; the file was left as it was");
    return false;
  };
  const std::filesystem::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  // Written beside the target and renamed over it, so the old copy stays whole until then.
  const std::string part = path + ".part";
  std::FILE* file = std::fopen(part.c_str(), "wb");
  if (!file) return fail(errno);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  int error = written ? 0 : errno;
  if (std::fclose(file) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(part.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    std::remove(part.c_str());
    return fail(error);
  }
  return true;
}

std::string PercentDecode(std::string_view text) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// ---- fetch ---------------------------------------------------------------------------------

namespace {

struct Transfer {
  CURL* easy = nullptr;
  Pending<FetchResult> pending;
  std::string body;
  std::size_t maxBytes = 0;
  bool tooLarge = false;
  bool http = false;
  char errorText[CURL_ERROR_SIZE] = {};
};

std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (transfer->body.size() + n > transfer->maxBytes) {
    transfer->tooLarge = true;
    return 0;  // anything but n stops the transfer
  }
  transfer->body.append(data, n);
  return n;
}

// The runtime's transfers on one multi handle.
struct Fetcher {
  CURLM* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers;
  int polledFrame = -1;

  Fetcher() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi = curl_multi_init();
  }
  Fetcher(const Fetcher&) = delete;
  Fetcher& operator=(const Fetcher&) = delete;
  ~Fetcher() {
    for (auto& t : transfers) {
      curl_multi_remove_handle(multi, t->easy);
      curl_easy_cleanup(t->easy);
    }
    curl_multi_cleanup(multi);
  }

  void Poll() {
    if (transfers.empty()) return;
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto it = std::find_if(transfers.begin(), transfers.end(),
                             [&](auto& t) { return t->easy == message->easy_handle; });
      if (it == transfers.end()) continue;
      Finish(**it, message->data.result);
      curl_multi_remove_handle(multi, (*it)->easy);
      curl_easy_cleanup((*it)->easy);
      transfers.erase(it);
    }
  }

  static void Finish(Transfer& t, CURLcode code) {
    FetchResult result;
    if (t.http) curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &result.status);
    result.body = std::move(t.body);
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      result.error = "the response is larger than " + std::to_string(t.maxBytes) + " bytes";
    } else if (code != CURLE_OK) {
      result.error = std::string("transport error: ") +
                     (t.errorText[0] ? t.errorText : curl_easy_strerror(code));
    } else if (result.status >= 400) {
      result.error = "HTTP status " + std::to_string(result.status);
    } else {
      result.ok = true;
    }
    t.pending.Complete(std::move(result));
  }
};

void PollOncePerFrame(Runtime& runtime) {
  Fetcher& fetcher = runtime.Shared<Fetcher>();
  const int frame = runtime.GetTime().frameCount;
  if (fetcher.polledFrame == frame) return;
  fetcher.polledFrame = frame;
  fetcher.Poll();
}

}  // namespace

void FetchRequest::await_suspend(Routine::Handle handle) const {
  Runtime* runtime = runtime_;
  Pending<FetchResult> pending = *this;
  handle.promise().ready = [runtime, pending] {
    if (!pending.Done()) PollOncePerFrame(*runtime);
    return pending.Done();
  };
}

FetchRequest Fetch(Runtime& runtime, const std::string& url, const FetchOptions& options) {
  Pending<FetchResult> pending;
  const std::string scheme = SchemeOf(url);
  if (scheme != "http" && scheme != "https" && scheme != "file") {
    FetchResult refused;
    refused.error = "unsupported address \"" + url + "\": only http, https and file are fetched";
    pending.Complete(std::move(refused));
    return {runtime, pending};
  }
  Fetcher& fetcher = runtime.Shared<Fetcher>();
  auto transfer = std::make_unique<Transfer>();
  transfer->pending = pending;
  transfer->maxBytes = options.maxBytes;
  transfer->http = scheme != "file";
  CURL* easy = curl_easy_init();
  transfer->easy = easy;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options.maxRedirects);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Receive);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
  curl_multi_add_handle(fetcher.multi, easy);
  fetcher.transfers.push_back(std::move(transfer));
  return {runtime, pending};
}

void PollFetches(Runtime& runtime) { runtime.Shared<Fetcher>().Poll(); }

}  // namespace engine
