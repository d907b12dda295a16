/*
 * Opens a web page in a view below the header, taking it either from a web address or from shipped
 * files copied into the data folder. Abrir2 is a routine that builds the view object, hooks up its
 * callbacks, places it and then loads; for a shipped page it checks the three names, copies
 * picture and script, and loads the page last. The named view object is the shared sign that a
 * page is open: Abrir2 creates it, and Abrir and Cerrar look it up and destroy it. Messages from
 * the page go through Say to the log, and some also to the status label.
 */
#include "app/web/sample_web_view.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "engine/core/paths.hpp"
#include "engine/core/runtime.hpp"

namespace app {

namespace {

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again: "a b" becomes "a%20b" and the search goes on at index 4. `from` must not be
// empty, as an empty one is found at every position and the loop would not end.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// `value` pixels as an int, the ones past what an int holds cut to its limits.
int SaturatedPixels(float value) {
  // Converting NaN or an out-of-range float to int is undefined behaviour, so these cases are
  // settled before the cast.
  if (std::isnan(value)) return 0;
  // The largest int rounds up to 2147483648 as a float, which no longer fits an int; hence >= and
  // not >.
  if (value >= static_cast<float>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  if (value <= static_cast<float>(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(value);
}

}  // namespace

void SampleWebView::OnFirstFrame() { GetRuntime().StartRoutine(*this, Abrir2()); }

void SampleWebView::OnFrame() {
  // `oculto` works as a one-time request: whoever sets it gets the page closed on the next frame,
  // and the flag is cleared so that a page opened later stays.
  if (oculto) {
    Cerrar();
    oculto = false;
  }
}

void SampleWebView::Say(const std::string& tag, const std::string& message, bool show) {
  GetRuntime().GetLog().Write(tag + "[" + message + "]");
  if (show) status->SetText(message);
}

engine::Routine SampleWebView::Abrir2() {
  engine::Runtime& runtime = GetRuntime();
  engine::Object& holder = runtime.CreateObject(kViewObjectName);
  webView = &holder.AddComponent<engine::WebView>();

  engine::WebViewCallbacks callbacks;
  callbacks.owner = this;
  callbacks.fromPage = [this](const std::string& m) { Say("CallFromJS", m, true); };
  callbacks.error = [this](const std::string& m) { Say("CallOnError", m, true); };
  callbacks.httpError = [this](const std::string& m) { Say("CallOnHttpError", m, true); };
  callbacks.loaded = [this](const std::string& m) {
    Say("CallOnLoaded", m, false);
    webView->EvaluateJS(kUserAgentScript);
  };
  callbacks.started = [this](const std::string& m) { Say("CallOnStarted", m, false); };
  callbacks.hooked = [this](const std::string& m) { Say("CallOnHooked", m, false); };
  engine::WebViewOptions options;
  options.transparent = false;
  options.zoom = true;
  options.userAgent = "";
  options.darkMode = 0;
  options.separated = false;
  options.modernWebView = true;
  options.contentMode = 0;
  options.linkPreviews = true;
  webView->Init(std::move(callbacks), options);

  // The header's height is in canvas units while the margin is in pixels, so the canvas's scale is
  // needed; without a canvas the routine ends with an exception.
  engine::Canvas* canvas = engine::Canvas::Containing(encabezado->GetObject());
  if (!canvas) {
    throw std::runtime_error("no canvas contains \"" + encabezado->GetObject().Path() +
                             "\" to scale the header by");
  }
  // Adding 0.5 before the cut rounds to the nearest pixel: height 75 at scale 1.5 is 112.5 and
  // gives 113.
  const int top = SaturatedPixels(encabezado->height * canvas->scaleFactor + 0.5f);
  webView->SetMargins(0, top, 0, 1, false);
  webView->SetTextZoom(100);
  webView->SetVisibility(true);

  // Only the prefix is tested, so a shipped page whose name starts with "http" would be taken for
  // an address.
  if (Url.starts_with("http")) {
    webView->LoadURL(ReplaceAll(Url, " ", "%20"));
    co_return;
  }

  // The page must stay last: loading it ends the routine, and by then its picture and script are
  // in place.
  static constexpr std::array<std::string_view, 3> kExtensions = {".jpg", ".js", ".html"};
  const engine::Paths& paths = runtime.Shared<engine::Paths>();
  const bool byAddress = paths.shipped.find("://") != std::string::npos;
  // Checked for all three before anything is copied, so a hostile name touches nothing. A name
  // joined to an address is also checked as the server would read it, escapes decoded.
  std::array<std::string, 3> names;
  for (std::size_t index = 0; index < kExtensions.size(); ++index) {
    // "intro.html" gives "intro.jpg", "intro.js" and "intro.html"; a name without ".html" gives
    // itself all three times.
    const std::string name = ReplaceAll(Url, ".html", kExtensions[index]);
    auto contained = engine::ContainedFileName(name);
    if (!contained || (byAddress && !engine::ContainedFileName(engine::PercentDecode(name)))) {
      runtime.GetLog().Error("SampleWebView::Abrir2(): the page name \"" + Url +
                             "\" is not a plain name inside the shipped-assets and data "
                             "folders; nothing was copied and no page was loaded");
      co_return;
    }
    names[index] = std::move(*contained);
  }
  // The copies live in a folder of their own, so that no page can stand in for the store's
  // files beside them.
  const std::string pages = (paths.data / kPagesFolder).string();
  // Holds a folder when the assets can be read from disk, and is empty when they must be fetched
  // from an address.
  const std::optional<std::string> shippedFolder =
      byAddress ? engine::LocalPathOf(paths.shipped) : paths.shipped;
  for (std::size_t index = 0; index < kExtensions.size(); ++index) {
    const std::string& name = names[index];
    const std::string destination = engine::JoinPath(pages, name);
    std::string bytes;
    if (shippedFolder) {
      // A folder on this machine, even when named by a file:// address: read through the
      // folder, so that a link cannot lead the read out of it.
      auto read = engine::ReadAllBytes(runtime.GetLog(), *shippedFolder, name);
      // Stopping here leaves the files copied in earlier rounds where they are.
      if (!read) co_return;
      bytes = std::move(*read);
    } else {
      const std::optional<std::string> source = engine::AddressBelow(paths.shipped, name);
      if (!source) {
        runtime.GetLog().Error("SampleWebView::Abrir2(): the shipped-assets folder \"" +
                               paths.shipped +
                               "\" is not an address that can be fetched; nothing was copied "
                               "and no page was loaded");
        co_return;
      }
      engine::FetchRequest request = engine::Fetch(runtime, *source);
      // The routine is suspended until the result arrives, so the files are fetched one after
      // another. `request` is a named local so that it outlives the wait.
      engine::FetchResult result = co_await request;
      if (!result.ok) {
        runtime.GetLog().Error("SampleWebView::Abrir2(): fetching \"" + *source + "\" failed (" +
                               result.error + "); \"" + destination +
                               "\" was left as it was and no page was loaded");
        co_return;
      }
      bytes = std::move(result.body);
    }
    // Written before the next file is requested, so a later failure leaves this copy in place.
    if (!engine::WriteAllBytes(runtime.GetLog(), pages, name, bytes)) co_return;
    if (kExtensions[index] == ".html") {
      webView->LoadURL(engine::FileAddress(destination));
      co_return;
    }
  }
}

void SampleWebView::Abrir(std::string w) {
  // Stored even when the call only closes the open page. Opening has to wait for another call,
  // which brings its own `w`.
  Url = std::move(w);
  if (engine::Object* open = GetRuntime().Find(kViewObjectName)) {
    GetRuntime().DestroyNow(*open);
    return;
  }
  GetRuntime().StartRoutine(*this, Abrir2());
}

void SampleWebView::Cerrar() {
  if (engine::Object* open = GetRuntime().Find(kViewObjectName)) GetRuntime().DestroyNow(*open);
}

void SampleWebView::Reflect(engine::TypeInfo<SampleWebView>& t) {
  t.Field("Url", &SampleWebView::Url)
      .Field("status", &SampleWebView::status)
      .Field("webView", &SampleWebView::webView)
      .Field("oculto", &SampleWebView::oculto)
      .Field("encabezado", &SampleWebView::encabezado)
      .Method("Abrir", &SampleWebView::Abrir)
      .Method("Cerrar", &SampleWebView::Cerrar);
}

}  // namespace app
