/*
 * Keeps the app's web views as records that a page shows and reports on. LoadURL and EvaluateJS
 * only note the address, load count and scripts; Describe copies the newest view's into the screen
 * model. Reports come back through Deliver, which queues them on that view until Take hands them
 * over.
 */
#include "hosts/web/browser_web_view.hpp"

#include <algorithm>

#include "hosts/web/security.hpp"

namespace web {

engine::WebViewHost BrowserWebViews::Host() {
  engine::WebViewHost host;
  host.make = [this](engine::Runtime&) -> std::unique_ptr<engine::WebViewBackend> {
    return std::make_unique<BrowserWebView>(*this);
  };
  return host;
}

std::string BrowserWebViews::PageAddress(const std::string& url) const {
  const std::optional<std::string> local = engine::LocalPathOf(url);
  if (!local) return {};
  const std::filesystem::path file(*local);
  // Compared as text, so a subfolder's file is refused, and pages_ must not end in a slash, which
  // parent_path never leaves.
  if (file.parent_path().lexically_normal() != pages_.lexically_normal()) return {};
  const std::string name = file.filename().string();
  if (!PlainFileName(name) || ContentTypeFor(name).empty()) return {};
  return prefix_ + name;
}

void BrowserWebViews::Describe(host::ScreenWeb& web) const {
  if (live_.empty()) return;
  const BrowserWebView& view = *live_.back();
  host::ScreenWeb::Frame frame{view.page_, view.load_, {}};
  for (const auto& s : view.scripts_) frame.scripts.emplace_back(s.seq, s.script);
  web.frame = std::move(frame);
}

bool BrowserWebViews::Deliver(const WebEventInput& event, std::string& why) {
  if (live_.empty()) {
    why = "no web view is open";
    return false;
  }
  BrowserWebView& view = *live_.back();
  // After a second LoadURL load_ is 2, so a late "loaded" for load 1 is refused instead of passing
  // for the new page's.
  if (event.load != view.load_) {
    why = "the event belongs to load " + std::to_string(event.load) + ", the view is at load " +
          std::to_string(view.load_);
    return false;
  }
  using engine::WebEvent;
  if (event.event == "started") {
    view.due_.push_back({WebEvent::Started, view.url_});
  } else if (event.event == "loaded") {
    view.due_.push_back({WebEvent::Loaded, view.url_});
  } else if (event.event == "error") {
    view.due_.push_back({WebEvent::Error, event.text.empty() ? view.url_ : event.text});
  } else {
    view.due_.push_back({WebEvent::FromPage, event.text});
  }
  return true;
}

BrowserWebView::BrowserWebView(BrowserWebViews& views) : views_(views) {
  views_.live_.push_back(this);
}

// Erases by pointer, so views may go in any order; the newest one left is then shown.
BrowserWebView::~BrowserWebView() { std::erase(views_.live_, this); }

void BrowserWebView::LoadURL(const std::string& url) {
  url_ = url;
  ++load_;
  scripts_.clear();
  page_ = views_.PageAddress(url);
  // The page can show only the data folder's copies: anything else is an error at once, as a
  // view that cannot reach an address reports it.
  if (page_.empty()) {
    due_.push_back({engine::WebEvent::Error, "the browser shows only the app's own pages: " + url});
  }
}

void BrowserWebView::EvaluateJS(const std::string& script) {
  // Numbers run on across loads, so no two scripts of a view share one.
  scripts_.push_back({nextScript_++, script});
  // A ninth script drops the oldest: 1 to 9 leaves 2 to 9.
  if (scripts_.size() > kScriptsKept) scripts_.erase(scripts_.begin());
}

std::vector<engine::WebMessage> BrowserWebView::Take(int) {
  std::vector<engine::WebMessage> due;
  // The swap empties due_, so each message is handed over once.
  due.swap(due_);
  return due;
}

}  // namespace web
