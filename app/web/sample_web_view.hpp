#pragma once

#include <string>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "engine/ui/ui.hpp"
#include "engine/web/web.hpp"

namespace app {

// The in-app web page: a web address, or a shipped page copied with its picture and script
// into the data folder and opened from there, in a web view below the screen's header.
class SampleWebView : public engine::Component {
 public:
  // The object that holds the open view; finding it is how the page is known to be open.
  static constexpr const char* kViewObjectName = "WebViewObject";
  // The folder of the data folder that holds the copies of shipped pages.
  static constexpr const char* kPagesFolder = "pages";
  // Sent to every loaded page; it answers through the script bridge with its user agent.
  static constexpr const char* kUserAgentScript = "entrena.call('ua=' + navigator.userAgent)";

  std::string Url;
  engine::Ref<engine::Text> status;
  engine::Ref<engine::WebView> webView;
  bool oculto = false;
  engine::Ref<engine::UiRect> encabezado;

  // The opening routine: creates and shows a new view, then loads the address or copies the
  // shipped page's ".jpg", ".js" and ".html" into the data folder's pages/ and loads the copy.
  // A page name that is absolute or would leave either folder, a failed read or fetch, or a
  // failed write stops it with the view shown and empty.
  engine::Routine Abrir2();
  // Stores `w`; closes the open page, or opens `w` when none is open.
  void Abrir(std::string w);
  // Closes the open page; nothing when none is open.
  void Cerrar();
  static void Reflect(engine::TypeInfo<SampleWebView>& t);

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void Say(const std::string& tag, const std::string& message, bool show);
};

}  // namespace app
