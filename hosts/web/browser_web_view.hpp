#pragma once

// Web views shown by the page: a sandboxed frame placed by the view's margins. The runtime's
// calls are recorded for the screen model; what the frame reports (started, loaded, an error,
// the answer to a bridge script) comes back as inputs and reaches the app as the view's
// callbacks. Everything here runs on the frame thread.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/web/web.hpp"
#include "hosts/common/screen_model.hpp"
#include "hosts/web/input.hpp"

namespace web {

class BrowserWebView;

class BrowserWebViews {
 public:
  // `pages` is the folder that /page/NAME serves from (the data folder's page copies).
  // Addresses are /page/KEY/NAME with a `key`, else /page/NAME.
  explicit BrowserWebViews(std::filesystem::path pages, const std::string& key = {})
      : pages_(std::move(pages)), prefix_(key.empty() ? "/page/" : "/page/" + key + "/") {}
  BrowserWebViews(const BrowserWebViews&) = delete;
  BrowserWebViews& operator=(const BrowserWebViews&) = delete;

  // The factory to install as the runtime's WebViewHost.
  engine::WebViewHost Host();

  // Fills in the model's web view with what the page needs to show the newest view: its
  // address on this server ("" for none), its count of loads and the bridge scripts asked
  // for. Nothing when no view is live.
  void Describe(host::ScreenWeb& web) const;

  // Hands the page's report to the newest view; false, with `why`, when it belongs to an
  // earlier load (the frame showed a page since replaced) or no view is live.
  bool Deliver(const WebEventInput& event, std::string& why);

  // The address on this server of a file:// address inside the pages folder, or "".
  std::string PageAddress(const std::string& url) const;

 private:
  friend class BrowserWebView;
  std::filesystem::path pages_;
  std::string prefix_;
  std::vector<BrowserWebView*> live_;  // oldest first
};

class BrowserWebView : public engine::WebViewBackend {
 public:
  static constexpr std::size_t kScriptsKept = 8;

  explicit BrowserWebView(BrowserWebViews& views);
  ~BrowserWebView() override;

  void Init(const engine::WebViewOptions&) override {}
  void SetMargins(int, int, int, int, bool) override {}
  void SetTextZoom(int) override {}
  void SetVisibility(bool) override {}
  void LoadURL(const std::string& url) override;
  void EvaluateJS(const std::string& script) override;
  std::vector<engine::WebMessage> Take(int frame) override;

 private:
  friend class BrowserWebViews;
  struct Script {
    long seq;
    std::string script;
  };
  BrowserWebViews& views_;
  std::string url_;   // as the app gave it
  std::string page_;  // the frame's address, "" when it cannot show it
  long load_ = 0;
  long nextScript_ = 1;
  std::vector<Script> scripts_;
  std::vector<engine::WebMessage> due_;
};

}  // namespace web
