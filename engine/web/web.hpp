#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/text.hpp"  // PercentDecode, for the names of pages
#include "engine/core/version.hpp"

namespace engine {

class Log;
class Runtime;

// ---- the web view --------------------------------------------------------------------------

// What a web view reports, each with one text.
enum class WebEvent { FromPage, Error, HttpError, Loaded, Started, Hooked };

struct WebMessage {
  WebEvent event = WebEvent::FromPage;
  std::string text;
};

// The handlers a web view calls on the frame thread, each in its own dispatch on behalf of
// `owner` (named in error lines); a handler left empty is not called.
struct WebViewCallbacks {
  Component* owner = nullptr;
  std::function<void(const std::string&)> fromPage, error, httpError, loaded, started, hooked;
};

struct WebViewOptions {
  bool transparent = false;
  bool zoom = true;
  std::string userAgent;  // "" keeps the view's own
  int darkMode = 0;       // 0: follow the system
  bool separated = false;
  // For the phones' other web engine.
  bool modernWebView = true;
  int contentMode = 0;
  bool linkPreviews = true;
};

// The view behind a WebView component: the headless one below, or a front end's real frame.
class WebViewBackend {
 public:
  virtual ~WebViewBackend() = default;
  virtual void Init(const WebViewOptions& options) = 0;
  virtual void SetMargins(int left, int top, int right, int bottom, bool relative) = 0;
  virtual void SetTextZoom(int percent) = 0;
  virtual void SetVisibility(bool visible) = 0;
  virtual void LoadURL(const std::string& url) = 0;
  virtual void EvaluateJS(const std::string& script) = 0;
  // The messages due by frame `frame`, oldest first; each is handed out once.
  virtual std::vector<WebMessage> Take(int frame) = 0;
};

// How a front end puts its own views behind WebView components; empty: headless views.
struct WebViewHost {
  std::function<std::unique_ptr<WebViewBackend>(Runtime&)> make;
};

// The user agent a headless view reports when the options leave it empty.
inline constexpr std::string_view kHeadlessUserAgent =
    "Mozilla/5.0 (X11; Linux x86_64) Entrena/" ENTRENA_VERSION_TEXT " (headless)";

// A view that runs no pages and never goes to the network. A load at frame F reports started
// and loaded on frame F+1 for web addresses (http, https) and for file:// pages that exist,
// an error for file:// pages that are missing and for any other address. A script of the
// form `entrena.call(A + B ...)`, where each term is a quoted text or `navigator.userAgent`,
// sends the joined text back as a from-page message on the next frame; other scripts do
// nothing.
class HeadlessWebView : public WebViewBackend {
 public:
  explicit HeadlessWebView(Runtime& runtime) : runtime_(runtime) {}
  void Init(const WebViewOptions& options) override;
  void SetMargins(int, int, int, int, bool) override {}
  void SetTextZoom(int) override {}
  void SetVisibility(bool) override {}
  void LoadURL(const std::string& url) override;
  void EvaluateJS(const std::string& script) override;
  std::vector<WebMessage> Take(int frame) override;

 private:
  struct Due {
    int frame;
    WebMessage message;
  };
  void Queue(WebEvent event, std::string text);
  Runtime& runtime_;
  std::string userAgent_{kHeadlessUserAgent};
  std::vector<Due> queue_;
};

// A web view laid over the screen; it disappears with its object and then calls nothing more.
class WebView : public Component {
 public:
  std::string url;  // the last address loaded
  bool visible = false;
  int marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
  bool marginsRelative = false;
  int textZoom = 100;  // percent

  // Sets the handlers and the options; a later call replaces both.
  void Init(WebViewCallbacks callbacks, const WebViewOptions& options = {});
  // The view covers the screen minus these margins (pixels, or fractions when relative).
  void SetMargins(int left, int top, int right, int bottom, bool relative = false);
  void SetTextZoom(int percent);
  void SetVisibility(bool show);
  // Navigates to `address`; started, loaded or an error follow on later frames.
  void LoadURL(const std::string& address);
  // Runs `script` in the current page; what the page sends back arrives as a from-page message.
  void EvaluateJS(const std::string& script);
  static void Reflect(TypeInfo<WebView>& t);

 protected:
  void OnFrame() override;
  void OnDestroy() override;

 private:
  WebViewBackend& Backend();
  std::unique_ptr<WebViewBackend> backend_;
  WebViewCallbacks callbacks_;
  Ref<Component> owner_;
};

// ---- files ---------------------------------------------------------------------------------

// `folder` and `name` joined by one "/" (a folder may be a web address); `name` alone when
// `folder` is empty.
std::string JoinPath(std::string_view folder, std::string_view name);
// The whole file at `path`; std::nullopt, with an error line, when it cannot be read.
std::optional<std::string> ReadAllBytes(Log& log, const std::string& path);
// Replaces the file at `path` with `bytes` (a reader never sees half a file), creating its
// folder when missing; false, with an error line and the old file untouched, when it fails.
// What it makes is its owner's alone: files 0600, folders 0700. The file's own folder is never
// reached through a link (the folders above it may be).
bool WriteAllBytes(Log& log, const std::string& path, std::string_view bytes);

// The file a name names inside its folder, as a relative path: "." and empty parts dropped,
// ".." taken back within the name ("a/./b//c" is "a/b/c", "a/../b" is "b"); std::nullopt when
// the name is empty, holds a NUL, is absolute, names the folder itself or leaves it. Every other
// byte, a backslash included, is an ordinary byte of a file name.
std::optional<std::string> ContainedFileName(std::string_view name);

// The file `name` inside `folder` (which must exist), read without leaving the folder through
// a link; only regular files are read. std::nullopt, with an error line naming the joined path,
// when it cannot be read.
std::optional<std::string> ReadAllBytes(Log& log, const std::string& folder, std::string_view name);
// Replaces the file `name` inside `folder` with `bytes` as the one-path form does, creating the
// folders on the way; neither `folder` nor anything inside it is reached through a link, so a
// link already there (the folder itself, the file, its ".part" or a folder on the way) cannot
// send the write elsewhere.
bool WriteAllBytes(Log& log, const std::string& folder, std::string_view name,
                   std::string_view bytes);
// For tests: false makes the two functions above walk the path one part at a time, refusing
// every link, as they do where the system cannot resolve a path beneath a folder for them.
void ResolveBeneathBySystem(bool use);

// The address of the file `name` (a relative path, as ContainedFileName gives) below the folder
// address `folder`: each byte of each part of `name` but the unreserved ones (letters, digits,
// "-", ".", "_", "~") escaped, "%" included, so that the name is taken as a file name and never
// as escapes. std::nullopt when `folder` is not an address libcurl can read.
std::optional<std::string> AddressBelow(const std::string& folder, std::string_view name);
// The file:// address of the absolute local `path`, every part escaped as above.
std::string FileAddress(std::string_view path);
// The local path that a file:// address names (no host or "localhost"), escapes decoded;
// std::nullopt for any other address.
std::optional<std::string> LocalPathOf(const std::string& address);

// ---- fetch ---------------------------------------------------------------------------------

struct FetchOptions {
  long connectTimeoutMs = 10'000;
  long totalTimeoutMs = 60'000;
  std::size_t maxBytes = 32u << 20;  // a larger body fails the fetch while it is arriving
  long maxRedirects = 5;
};

struct FetchResult {
  bool ok = false;    // transferred whole, within the cap, HTTP status below 400
  long status = 0;    // the HTTP status; 0 for files and when no answer came
  std::string body;   // what arrived (for a failure, whatever had arrived)
  std::string error;  // why it failed; "" when ok
};

// A fetch under way. Awaiting it in a routine polls the transfers once per frame until it
// completes; code that does not await it polls with PollFetches.
class FetchRequest : public Pending<FetchResult> {
 public:
  FetchRequest(Runtime& runtime, Pending<FetchResult> pending)
      : Pending<FetchResult>(std::move(pending)), runtime_(&runtime) {}
  void await_suspend(Routine::Handle handle) const;

 private:
  Runtime* runtime_;
};

// Starts a GET of `url` (http, https or file only; anything else fails at once) on the
// runtime's transfers, following at most `options.maxRedirects` redirects.
FetchRequest Fetch(Runtime& runtime, const std::string& url, const FetchOptions& options = {});
// Moves every transfer along without waiting and completes those that finished.
void PollFetches(Runtime& runtime);
// Waits until every transfer under way has finished (each ends by its own timeouts at the
// latest) and completes them all. A session that runs frames of a fixed step calls it between
// frames, so that what a fetch brings arrives on the same frame however fast the machine and
// the network are.
void FinishFetches(Runtime& runtime);

// Registers the web view.
void RegisterWebViewComponents(Registry& registry);

}  // namespace engine
