/*
 * Drives the headless web view through a small scene and compares the log its callbacks write,
 * line by line. A component in the scene opens the view and turns each callback into a tagged log
 * line. Loads and scripts only queue their outcome; nothing is reported until the runtime ticks,
 * so the tests call the view, tick and then read the log. The same setup shows what happens when
 * the view or its owner is destroyed before that tick, and when a handler throws.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/runtime.hpp"
#include "engine/web/web.hpp"
#include "tests/support/registry.hpp"
#include "tests/support/web.hpp"

namespace {

using engine::Runtime;
using testing::ElementsAre;
using testing::IsEmpty;

// Owns a web view and logs every callback as "TAG[message]".
class PageOwner : public engine::Component {
 public:
  engine::WebView* view = nullptr;
  bool answerLoads = false;  // evaluate the user-agent script on each load
  bool throwOnLoad = false;

  // Opens a view on this object, or on `on`.
  void Open(const engine::WebViewOptions& options = {}, engine::Object* on = nullptr) {
    // Every call adds another view and points the field at the new one; an earlier view stays on
    // its object.
    view = &(on ? *on : GetObject()).AddComponent<engine::WebView>();
    engine::WebViewCallbacks c;
    // The handlers capture this component, so the view has to know whose they are: once the owner
    // is destroyed, none of them may run.
    c.owner = this;
    // The tag is captured by value because the handlers outlive this call.
    auto say = [this](std::string tag) {
      return
          [this, tag](const std::string& m) { GetRuntime().GetLog().Write(tag + "[" + m + "]"); };
    };
    c.fromPage = say("FromPage");
    c.error = say("Error");
    c.httpError = say("HttpError");
    c.started = say("Started");
    c.hooked = say("Hooked");
    c.loaded = [this, say](const std::string& m) {
      // Thrown before anything is written, so a failing load leaves no "Loaded" line.
      if (throwOnLoad) throw std::runtime_error("boom");
      say("Loaded")(m);
      if (answerLoads) view->EvaluateJS("entrena.call('ua=' + navigator.userAgent)");
    };
    view->Init(std::move(c), options);
  }
};

struct WebScene {
  test_support::EngineRegistry registry;
  std::shared_ptr<engine::CodeScenes> scenes = std::make_shared<engine::CodeScenes>();
  std::unique_ptr<Runtime> rt;
  PageOwner* owner = nullptr;

  WebScene() {
    // The type is registered before the scene that adds it is loaded, and the scene function is
    // what fills in the owner. Opening the view therefore comes last.
    registry.Add<PageOwner>("PageOwner");
    rt = std::make_unique<Runtime>(registry, std::make_unique<engine::MemoryPrefs>());
    rt->SetSceneSource(scenes);
    scenes->Scene(
        "Web", [this](Runtime& r) { owner = &r.CreateObject("Page").AddComponent<PageOwner>(); });
    rt->LoadScene("Web");
    rt->ApplyPendingLoads();
    rt->Tick(0.02f);
    owner->Open();
  }
  const std::vector<std::string>& Lines() { return rt->GetLog().Lines(); }
};

TEST(HeadlessWebView, EachLoadIsReportedOnTheNextFrame) {
  testweb::TempDir dir;
  dir.Put("my page.html", "<p>hola</p>");
  // The file on disk has a space in its name, so the view must decode the address to find it, yet
  // it reports the address exactly as it was given.
  const std::string escaped = "file://" + (dir / "my%20page.html");
  const std::string missing = "file://" + (dir / "gone.html");
  struct Case {
    std::string address;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {escaped, {"Started[" + escaped + "]", "Loaded[" + escaped + "]"}},
      {"https://example.org/a b",
       {"Started[https://example.org/a b]", "Loaded[https://example.org/a b]"}},
      {"http://localhost/x", {"Started[http://localhost/x]", "Loaded[http://localhost/x]"}},
      {missing, {"Error[file not found: " + missing + "]"}},
      {"about:blank", {"Error[unsupported address: about:blank]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    WebScene s;
    s.owner->view->LoadURL(c.address);
    // The address is stored at once, while the log stays empty until the first tick. The second
    // tick shows that a load is not reported twice.
    EXPECT_EQ(s.owner->view->url, c.address);
    EXPECT_THAT(s.Lines(), IsEmpty());
    s.rt->Tick(0.02f);
    EXPECT_EQ(s.Lines(), c.lines);
    s.rt->Tick(0.02f);
    EXPECT_EQ(s.Lines(), c.lines);
  }
}

TEST(HeadlessWebView, TheUserAgentScriptAnswersThroughTheBridgeOnTheFrameAfterTheLoad) {
  WebScene s;
  s.owner->answerLoads = true;
  s.owner->view->LoadURL("https://example.org/");
  // The first tick reports the load, and its handler evaluates the script. The answer is queued
  // for the next frame instead of arriving inside the handler.
  s.rt->Tick(0.02f);
  EXPECT_THAT(s.Lines(),
              ElementsAre("Started[https://example.org/]", "Loaded[https://example.org/]"));
  s.rt->Tick(0.02f);
  EXPECT_THAT(s.Lines(),
              ElementsAre("Started[https://example.org/]", "Loaded[https://example.org/]",
                          "FromPage[ua=" + std::string(engine::kHeadlessUserAgent) + "]"));
}

TEST(HeadlessWebView, OnlyBridgeCallsOfTextsAndTheUserAgentAnswer) {
  struct Case {
    std::string script;
    std::vector<std::string> lines;
  };
  // String pieces in either kind of quote are joined and escapes undone: "a", 'b' and "c\"d" give
  // abc"d. Any other expression, another call or an unclosed string is ignored without an error
  // line.
  const Case cases[] = {
      {"entrena.call('ua=' + navigator.userAgent);", {"FromPage[ua=Probe/1]"}},
      {"  entrena.call(\"a\" + 'b' + \"c\\\"d\")  ", {"FromPage[abc\"d]"}},
      {"entrena.call(document.title)", {}},
      {"alert('x')", {}},
      {"entrena.call('unclosed)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    WebScene s;
    engine::WebViewOptions options;
    options.userAgent = "Probe/1";
    // This adds a second view with its own user agent, and the script goes to that one. No page
    // has to be loaded first.
    s.owner->Open(options);
    s.owner->view->EvaluateJS(c.script);
    s.rt->Tick(0.02f);
    EXPECT_EQ(s.Lines(), c.lines);
  }
}

TEST(HeadlessWebView, ADestroyedViewSendsNothingMore) {
  WebScene s;
  s.owner->view->LoadURL("https://example.org/");
  // The view sits on the owner's object and goes with it, while the report of its load is still
  // waiting for a tick.
  s.rt->DestroyNow(s.owner->GetObject());
  s.rt->Tick(0.02f);
  s.rt->Tick(0.02f);
  EXPECT_THAT(s.Lines(), IsEmpty());
}

TEST(HeadlessWebView, AViewWhoseOwnerIsGoneCallsNoneOfItsHandlers) {
  WebScene s;
  engine::Object& other = s.rt->CreateObject("View");
  s.owner->Open({}, &other);
  // The reference is taken while the owner still exists, since its field must not be read after
  // the next line. The view is on the other object and lives on.
  engine::WebView& view = *s.owner->view;
  s.rt->DestroyNow(s.owner->GetObject());
  view.LoadURL("https://example.org/");
  s.rt->Tick(0.02f);
  s.rt->Tick(0.02f);
  EXPECT_FALSE(other.IsDestroyed());
  EXPECT_THAT(s.Lines(), IsEmpty());
}

TEST(HeadlessWebView, AFailingHandlerIsReportedUnderItsOwner) {
  WebScene s;
  s.owner->throwOnLoad = true;
  s.owner->view->LoadURL("https://example.org/");
  s.rt->Tick(0.02f);
  EXPECT_THAT(
      s.Lines(),
      ElementsAre("Started[https://example.org/]",
                  "error: PageOwner::CallOnLoaded() on \"Page\": boom; skipped the rest of it"));
}

TEST(HeadlessWebView, ItsStateIsReadableAsRegisteredFields) {
  WebScene s;
  engine::WebView& view = *s.owner->view;
  // The order is left, top, right, bottom, as the field checks below confirm with 236 and 1.
  view.SetMargins(0, 236, 0, 1);
  view.SetTextZoom(100);
  view.SetVisibility(true);
  view.LoadURL("https://example.org/");
  const engine::ComponentType* type = s.registry.Find("WebView");
  ASSERT_NE(type, nullptr);
  // A field is looked up by its registered name and read straight from the view's memory. The
  // casts below are unchecked, so each must match the field's real type.
  auto field = [&](const char* name) { return type->FindField(name)->address(&view, s.rt.get()); };
  EXPECT_EQ(*static_cast<std::string*>(field("url")), "https://example.org/");
  EXPECT_TRUE(*static_cast<bool*>(field("visible")));
  EXPECT_EQ(*static_cast<int*>(field("marginLeft")), 0);
  EXPECT_EQ(*static_cast<int*>(field("marginTop")), 236);
  EXPECT_EQ(*static_cast<int*>(field("marginRight")), 0);
  EXPECT_EQ(*static_cast<int*>(field("marginBottom")), 1);
  EXPECT_EQ(*static_cast<int*>(field("textZoom")), 100);
}

}  // namespace
