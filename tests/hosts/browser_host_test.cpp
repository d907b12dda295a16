// The browser host's parts that need no browser: request checks, input reading, the model
// stream, what is published on it and the web view's page addresses. The server itself is tested
// against a running program by tests/browser.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/prefs.hpp"
#include "engine/web/web.hpp"
#include "hosts/common/app_instance.hpp"
#include "hosts/common/driver.hpp"
#include "hosts/web/browser_web_view.hpp"
#include "hosts/web/input.hpp"
#include "hosts/web/model_stream.hpp"
#include "hosts/web/security.hpp"
#include "tests/support/app_world.hpp"

namespace {

using nlohmann::json;

// The host must match one of three loopback names exactly, in lower case and with the port. A
// longer port that merely begins with the right digits, such as 87650, is refused, and so is a
// name with anything before or after it.
TEST(BrowserSecurity, OnlyThisServersOwnNamesAndPortPassTheHostCheck) {
  const struct {
    const char* host;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:8765", true},       {"localhost:8765", true},    {"[::1]:8765", true},
      {"127.0.0.1:8766", false},      {"127.0.0.1", false},        {"evil.example:8765", false},
      {"localhost.evil:8765", false}, {"127.0.0.1:8765.x", false}, {"", false},
      {"LOCALHOST:8765", false},      {"127.0.0.1:87650", false},  {"x127.0.0.1:8765", false},
  };
  for (const auto& c : cases) EXPECT_EQ(web::HostAllowed(c.host, 8765), c.allowed) << c.host;
  EXPECT_TRUE(web::OriginAllowed("http://localhost:8765", 8765));
  // The scheme is part of an origin, so https on the right name and port is still another origin.
  // Browsers send the word null for pages without an origin of their own, such as sandboxed ones.
  EXPECT_FALSE(web::OriginAllowed("https://localhost:8765", 8765));
  EXPECT_FALSE(web::OriginAllowed("http://evil.example", 8765));
  EXPECT_FALSE(web::OriginAllowed("null", 8765));
}

// A name has to be one plain path component. Separators of either kind, a leading dot, two dots in
// a row, a percent sign and the empty name are all refused, while single dots, dashes and
// underscores inside a name are accepted.
TEST(BrowserSecurity, FileNamesThatCouldLeaveTheirFolderAreRefused) {
  const struct {
    const char* name;
    bool plain;
  } cases[] = {
      {"logo.svg", true},    {"audio_abs.wav", true},
      {"a-b_c.1.jpg", true}, {"../prefs.sqlite3", false},
      {"..", false},         {"a/../b.svg", false},
      {"a/b.svg", false},    {"a\\b.svg", false},
      {".hidden", false},    {"%2e%2e", false},
      {"", false},           {"x..svg", false},
  };
  for (const auto& c : cases) EXPECT_EQ(web::PlainFileName(c.name), c.plain) << c.name;
  // The explicit length keeps the zero byte inside the string. Built from the literal alone, the
  // string would end after its first letter and test nothing.
  EXPECT_FALSE(web::PlainFileName(std::string("a\0b.svg", 7)));
  EXPECT_FALSE(web::PlainFileName(std::string(129, 'a')));
  // An ending without a known type gives an empty string, not a general default type.
  EXPECT_EQ(web::ContentTypeFor("x.sqlite3"), "");
  EXPECT_EQ(web::ContentTypeFor("x.svg"), "image/svg+xml");
  EXPECT_EQ(web::ContentTypeFor("consejos.vtt"), "text/vtt; charset=utf-8");
}

TEST(BrowserSecurity, TokensAreLongRandomAndComparedWhole) {
  const std::string a = web::NewToken(), b = web::NewToken();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(web::SameSecret(a, a));
  EXPECT_FALSE(web::SameSecret(a, b));
  // A prefix one character short must not match, so the lengths have to count as well as the
  // characters.
  EXPECT_FALSE(web::SameSecret(a, a.substr(0, 63)));
  EXPECT_FALSE(web::SameSecret(a, ""));
  // Cookies are not kept apart by port, so the port is part of the cookie's name. The name has to
  // match whole: entrena_87650 begins with entrena_8765 but is another cookie.
  EXPECT_EQ(web::CookieValue("x=1; entrena_8765=abc; y=2", "entrena_8765"), "abc");
  EXPECT_EQ(web::CookieValue("entrena_87650=abc", "entrena_8765"), std::nullopt);
}

// A screen with one node of each kind the checks tell apart: 3 is a button, 4 an input field, 5
// plain text and 9 the web view. Refusals name the path given here, so changing a path changes the
// expected messages.
json Model() {
  return json::parse(R"({"nodes": [
      {"id": 3, "path": "Canvas/Entrar", "button": {"label": "Entrar", "locked": false}},
      {"id": 4, "path": "Canvas/Nombre", "input": {"text": ""}},
      {"id": 5, "path": "Canvas/Titulo", "text": {"value": "Entrena"}}],
    "web": {"id": 9, "path": "WebViewObject"}})");
}

// ParseInput checks the shape of a body and also whether its id names a node of the right kind in
// the model. The messages are compared in full, so rewording one means changing it here too.
TEST(BrowserInputs, GoodInputsAreReadAndBadOnesRefusedWithAReason) {
  const json model = Model();
  const struct {
    // A string and not a pointer, because one body is joined together at run time.
    std::string body;
    const char* error;  // "" when it must be read
  } cases[] = {
      {R"({"type": "press", "id": 3})", ""},
      {R"({"type": "type", "id": 4, "text": "Ana"})", ""},
      {R"({"type": "touch", "finger": 0, "phase": "began", "x": 540, "y": 960})", ""},
      {R"({"type": "camera", "position": [0, 1.6, 0], "rotation": [0, 0, 0, 2]})", ""},
      {R"({"type": "plane", "height": 0})", ""},
      {R"({"type": "noplanes"})", ""},
      {R"({"type": "xr", "session": "immersive-ar"})", ""},
      {R"({"type": "xr", "session": null})", ""},
      {R"({"type": "hit", "position": [0, 0, 2], "rotation": [0, 1, 0, 0]})", ""},
      {R"({"type": "hit", "position": null})", ""},
      {R"({"type": "planes", "planes": [{"position": [0, 0, 0], "rotation": [0, 0, 0, 1],
          "halfExtent": 2}]})",
       ""},
      {R"({"type": "xr", "session": "immersive-vr"})",
       "xr.session must be \"immersive-ar\" or null"},
      {R"({"type": "hit", "position": [0, 0, 2]})", "hit needs \"rotation\""},
      {R"({"type": "planes", "planes": [{"position": [0, 0, 0], "rotation": [0, 0, 0, 1],
          "size": 2}]})",
       "a plane needs \"halfExtent\""},
      {R"({"type": "planes", "planes": [{"position": [0, 0, 0], "rotation": [0, 0, 0, 1],
          "halfExtent": -1}]})",
       "plane.halfExtent must be more than 0"},
      {R"({"type": "web", "id": 9, "load": 1, "event": "loaded"})", ""},
      {R"({"type": "press", "id": 3)", "the body is not JSON"},
      {"", "the body is not JSON"},
      {R"([1, 2])",
       "an input is an object whose \"type\" is press, type, touch, camera, plane, "
       "noplanes, planes, xr, hit or web"},
      {R"({"type": "jump"})",
       "unknown input type \"jump\" (press, type, touch, camera, plane, noplanes, planes, xr, "
       "hit or web)"},
      {R"({"type": "press", "id": 5})", "node 5 (Canvas/Titulo) is not a button"},
      {R"({"type": "press", "id": 77})", "there is no node 77 on the screen"},
      {R"({"type": "press", "id": "3"})", "press.id must be a node id (a positive whole number)"},
      {R"({"type": "press", "id": 3, "extra": 1})", "unexpected key \"extra\" in a press input"},
      {R"({"type": "type", "id": 3, "text": "x"})", "node 3 (Canvas/Entrar) is not an input field"},
      {R"({"type": "touch", "finger": 0, "phase": "hover", "x": 1, "y": 1})",
       "touch.phase must be began, moved, stationary, ended or canceled"},
      {R"({"type": "touch", "finger": 0, "phase": "began", "x": 1e300, "y": 1})",
       "touch.x must be a finite number of sensible size"},
      {R"({"type": "camera", "position": [0, 0], "rotation": [0, 0, 0, 1]})",
       "camera.position must be [x, y, z]"},
      {R"({"type": "camera", "position": [0, 0, 0], "rotation": [0, 0, 0, 0]})",
       "camera.rotation must not be all zeros"},
      {R"({"type": "web", "id": 3, "load": 1, "event": "loaded"})",
       "node 3 is not the web view on the screen"},
      {R"({"type": "web", "id": 9, "load": 1, "event": "eval"})",
       "web.event must be started, loaded, error or fromPage"},
      {R"({"type": "press", "id": [[[[[[[[[[1]]]]]]]]]]})", "the input nests deeper than 8 levels"},
      {R"({"type": "press", "id": )" + std::string(60000, '[') + "}",
       "the input nests deeper than 8 levels"},
  };
  // The body with 60000 open brackets is not valid JSON either, yet it must be refused for its
  // depth. The nesting is therefore judged before a parse could fail on it or recurse that deep. A
  // rotation of length 2 is read, while one of all zeros, which has no direction, is not.
  for (const auto& c : cases) {
    const web::ParsedInput p = web::ParseInput(c.body, &model);
    EXPECT_EQ(p.error, c.error) << c.body;
  }
  const std::string longText =
      R"({"type": "type", "id": 4, "text": ")" + std::string(5000, 'a') + R"("})";
  EXPECT_EQ(web::ParseInput(longText, &model).error, "type.text is longer than 4096 bytes");
  const web::ParsedInput typed =
      web::ParseInput(R"({"type": "type", "id": 4, "text": "Ana"})", &model);
  // std::get throws when the variant holds another type, so the kind is settled first.
  ASSERT_TRUE(std::holds_alternative<web::TypeInput>(typed.input));
  EXPECT_EQ(std::get<web::TypeInput>(typed.input).text, "Ana");
  // Without a model no id can be found, so a press that was good above is refused with the same
  // message as an unknown node.
  EXPECT_EQ(web::ParseInput(R"({"type": "press", "id": 3})", nullptr).error,
            "there is no node 3 on the screen");
}

// Next takes the last version a reader has seen and how long to wait. Version 0 stands for a
// reader that has seen nothing, and it gets nothing as long as nothing was published.
TEST(BrowserModelStream, AStreamGetsTheWholeModelThenPatchesThenTheWholeAgainWhenFarBehind) {
  web::ModelStream stream;
  EXPECT_TRUE(stream.Next(0, 0).empty());
  EXPECT_TRUE(stream.Publish({{"frame", 1}, {"scene", "Login"}}));
  // Publishing an equal model returns false and makes no new version, which is why the next two
  // publications become versions 2 and 3.
  EXPECT_FALSE(stream.Publish({{"frame", 1}, {"scene", "Login"}}));  // nothing changed
  auto events = stream.Next(0, 0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].whole);
  EXPECT_EQ(json::parse(events[0].data), json({{"frame", 1}, {"scene", "Login"}}));

  stream.Publish({{"frame", 2}, {"scene", "Login"}});
  stream.Publish({{"frame", 3}, {"scene", "Menu"}});
  // A reader at version 1 gets one event for each later version. They are JSON patches and each
  // builds on the one before, so they have to be applied in order.
  events = stream.Next(1, 0);
  ASSERT_EQ(events.size(), 2u);
  json doc = {{"frame", 1}, {"scene", "Login"}};
  for (const auto& e : events) {
    EXPECT_FALSE(e.whole);
    doc = doc.patch(json::parse(e.data));
  }
  EXPECT_EQ(doc, json({{"frame", 3}, {"scene", "Menu"}}));
  // Searching backwards from position 0 can only match at the start, so this checks how the event
  // begins. The id sent is the version the patch leads to.
  EXPECT_EQ(web::FormatEvent(events[1]).rfind("event: patch\nid: 3\ndata: [", 0), 0u);
  // A stream is never sent again what it has applied: from each version seen, the patches
  // that follow it, and they make the latest model.
  const json models[] = {{{"frame", 1}, {"scene", "Login"}},
                         {{"frame", 2}, {"scene", "Login"}},
                         {{"frame", 3}, {"scene", "Menu"}}};
  // A reader at 1 gets two patches, at 2 one and at 3 none. The model for version n is at index n
  // - 1.
  for (long seen = 1; seen <= 3; ++seen) {
    events = stream.Next(seen, 0);
    EXPECT_EQ(events.size(), std::size_t(3 - seen)) << "seen " << seen;
    json applied = models[seen - 1];
    for (const auto& e : events) {
      EXPECT_GT(e.version, seen);
      applied = applied.patch(json::parse(e.data));
    }
    EXPECT_EQ(applied, models[2]) << "seen " << seen;
  }

  // This publishes kPatchesKept + 2 more versions. A reader still at 1 would then need
  // kPatchesKept + 4 patches, more than are kept, so it gets the whole model in a single event.
  for (int f = 4; f < 4 + int(web::ModelStream::kPatchesKept) + 2; ++f) {
    stream.Publish({{"frame", f}});
  }
  events = stream.Next(1, 0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].whole);
  stream.Close();
  // Version 1 is far behind, yet a closed stream hands out nothing more.
  EXPECT_TRUE(stream.Next(1, 1000).empty());
}

TEST(BrowserModelStream, FramesThatChangeNothingOnScreenPublishNothing) {
  host::AppInstance app{app_test::MemorySetup(ENTRENA_FIXTURES "/cli")};
  // Start answers with an error text, and an empty one means it worked.
  ASSERT_EQ(app.Start(), "");
  host::Driver driver(app.GetRuntime());
  web::ModelStream stream;
  web::ScreenPublisher publisher(driver, stream);
  const long first = publisher.Look(true);
  EXPECT_EQ(first, 1);
  // Frames move the frame count and the running time only: the model stays as it was.
  for (int i = 0; i < 120; ++i) {
    // These are two seconds of frames at 60 a second. If the frame count alone made a new version,
    // each of them would publish one.
    driver.Frame(1 / 60.0);
    EXPECT_EQ(publisher.Look(false), first);
  }
  EXPECT_EQ(publisher.Look(true), first);  // an input that changed nothing either
  // Only the first whole model has been published, so there is nothing to patch from.
  EXPECT_EQ(stream.PatchCount(), 0);
  // A change on screen is published, with the frame count it happened at.
  ASSERT_TRUE(driver.Type(driver.Find(std::string("Canvas/Name")), "Ana"));
  // No frame runs after the typing, so Look has to find the new text by itself and return the next
  // version.
  EXPECT_EQ(publisher.Look(true), first + 1);
  const auto events = stream.Next(first, 0);
  ASSERT_EQ(events.size(), 1u);
  const std::string patch = events[0].data;
  EXPECT_NE(patch.find("Ana"), std::string::npos) << patch;
  EXPECT_NE(patch.find("/frame"), std::string::npos) << patch;
  // The whole model must carry the frame count of the change, although the 120 frames before it
  // were not published.
  EXPECT_EQ(json::parse(stream.Next(0, 0)[0].data)["frame"], app.GetRuntime().GetTime().frameCount);
}

TEST(BrowserWebView, OnlyTheDataFoldersPageCopiesHaveAnAddressInThePage) {
  web::BrowserWebViews views("/data/pages");
  EXPECT_EQ(views.PageAddress(engine::FileAddress("/data/pages/about.html")), "/page/about.html");
  // Only files directly in the folder get an address. The file name must also be plain, so a name
  // with a space gets none.
  EXPECT_EQ(views.PageAddress(engine::FileAddress("/data/pages/sub/about.html")), "");
  EXPECT_EQ(views.PageAddress(engine::FileAddress("/data/prefs.sqlite3")), "");
  EXPECT_EQ(views.PageAddress(engine::FileAddress("/data/pages/a b.html")), "");
  EXPECT_EQ(views.PageAddress("https://example.org/about.html"), "");
  // When a key is given, it becomes a path segment of its own before the file name.
  web::BrowserWebViews keyed("/data/pages", "k3y");
  EXPECT_EQ(keyed.PageAddress(engine::FileAddress("/data/pages/about.html")),
            "/page/k3y/about.html");
}

}  // namespace
