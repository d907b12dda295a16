/*
 * Runs the web page component in a small scene and checks which files it copies, which address it
 * opens and what it logs. A page named by a file is brought with its picture and script from the
 * shipped folder, or fetched from a server, into data/pages and loaded from there; a web address
 * is loaded directly. The fixture builds the scene, tests adjust it before Start, and frames then
 * move the page on step by step. Later tests swap in a scripted view to send single events, and
 * open and close pages by hand.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/components.hpp"
#include "app/web/sample_web_view.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/runtime.hpp"
#include "engine/ui/ui.hpp"
#include "tests/support/app_world.hpp"
#include "tests/support/web.hpp"

namespace {

using engine::Runtime;
using testing::ElementsAre;
using testing::IsEmpty;

// What the headless view answers when the loaded page is asked for its user agent.
const std::string kUa = "ua=" + std::string(engine::kHeadlessUserAgent);

// A menu scene with a scaled canvas, its header, a status label and the web page component,
// with shipped pages in one temporary folder and the data folder in another.
struct WebPage : app_test::AppWorld {
  testweb::TempDir root;  // shipped/ and data/ live below it, so ".." has somewhere to go
  std::string shipped = root / "shipped";
  std::string data = root / "data";
  // This pointer and the next are filled in when the scene is built, so they are null until Start.
  app::SampleWebView* page = nullptr;
  engine::Text* status = nullptr;
  float headerHeight = 100;
  float scale = 1;

  // Only registers the scene; nothing is built before Start. The builder reads headerHeight and
  // scale through this at that moment, so a test may still change them, and the fixture must not
  // be moved.
  explicit WebPage(std::string url, std::string shippedFolder = "") {
    std::filesystem::create_directories(shipped);
    std::filesystem::create_directories(data);
    // The shipped folder may be replaced by an address, in which case the files are fetched and
    // not read from disk.
    rt->Shared<engine::Paths>() = {root.Path(), shippedFolder.empty() ? shipped : shippedFolder,
                                   data};
    scenes->Scene("Menu", [this, url](Runtime& r) {
      auto& canvas = r.CreateObject("Canvas");
      canvas.AddComponent<engine::Canvas>().scaleFactor = scale;
      auto& header = r.CreateObject("Header", &canvas);
      header.AddComponent<engine::UiRect>().SetHeight(headerHeight);
      auto& label = r.CreateObject("Status", &canvas);
      status = &label.AddComponent<engine::Text>();
      page = &r.CreateObject("Web").AddComponent<app::SampleWebView>();
      page->Url = url;
      page->status = status;
      page->encabezado = header.GetComponent<engine::UiRect>();
    });
  }
  void Start() {
    rt->LoadScene("Menu");
    rt->ApplyPendingLoads();
  }
  void Frame() { rt->Tick(1 / 60.f); }
  // Runs frames until `done` holds (bounded; waits a little between frames for the server).
  void FramesUntil(const std::function<bool()>& done) {
    // At most 20000 rounds with a pause of at least 1 ms each, so a page that never gets there
    // fails after some 20 seconds or more instead of hanging.
    for (int i = 0; i < 20000 && !done(); ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A failure leaves this helper only; the calling test goes on with its next line.
    ASSERT_TRUE(done());
  }
  engine::Object* ViewObject() { return rt->FindPath(app::SampleWebView::kViewObjectName); }
  // Looked up afresh by name on each call, because the object goes away when the page closes; null
  // then means that no page is open.
  engine::WebView* View() {
    engine::Object* o = ViewObject();
    return o ? o->GetComponent<engine::WebView>() : nullptr;
  }
  // The full path of a page's copy, not of a file at the top of the data folder.
  std::string Data(const std::string& name) {
    return (std::filesystem::path(data) / "pages" / name).string();
  }
  const std::vector<std::string>& Lines() { return rt->GetLog().Lines(); }
};

// Each file's content is its own name, such as "about.js bytes", so a copy that ended up under the
// wrong name is noticed.
void PutPage(const std::string& folder, const std::string& stem) {
  std::filesystem::create_directories(folder);
  for (const char* ext : {".jpg", ".js", ".html"}) {
    std::ofstream(folder + "/" + stem + ext, std::ios::binary) << stem << ext << " bytes";
  }
}

// The steps are spread over frames: the first copies the files and sets the address, the second
// reports started and loaded, the third brings the page's answer. The space stays as it is in the
// file names and is escaped only in the address.
TEST(WebPage, AShippedPageIsCopiedWithItsPictureAndScriptThenLoadedAndAnswersItsUserAgent) {
  WebPage w("sobre nos.html");
  PutPage(w.shipped, "sobre nos");
  w.Start();
  w.Frame();
  ASSERT_NE(w.View(), nullptr);
  for (const char* ext : {".jpg", ".js", ".html"}) {
    EXPECT_EQ(w.root.Get("data/pages/sobre nos" + std::string(ext)),
              "sobre nos" + std::string(ext) + " bytes");
  }
  const std::string address = "file://" + w.data + "/pages/sobre%20nos.html";
  EXPECT_EQ(w.View()->url, address);
  EXPECT_THAT(w.Lines(), IsEmpty());
  w.Frame();
  EXPECT_THAT(w.Lines(),
              ElementsAre("CallOnStarted[" + address + "]", "CallOnLoaded[" + address + "]"));
  // Loading alone leaves the status empty; it is the page's answer, one frame later, that fills
  // it.
  EXPECT_EQ(w.status->text, "");
  w.Frame();
  EXPECT_THAT(w.Lines(), ElementsAre("CallOnStarted[" + address + "]",
                                     "CallOnLoaded[" + address + "]", "CallFromJS[" + kUa + "]"));
  EXPECT_EQ(w.status->text, kUa);
}

// The page comes last, so a page in the data folder was copied after its picture and script. A gap
// stops the copying at that point: without the script, the picture has been copied and the page
// has not.
TEST(WebPage, TheFilesAreCopiedPictureThenScriptThenPageAndAMissingOneStopsThere) {
  struct Case {
    const char* missing;
    std::vector<std::string> copied;
  };
  const Case cases[] = {
      {".jpg", {}},
      {".js", {".jpg"}},
      {".html", {".jpg", ".js"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    WebPage w("about.html");
    PutPage(w.shipped, "about");
    const std::string gone = w.shipped + "/about" + c.missing;
    std::filesystem::remove(gone);
    w.Start();
    w.Frame();
    w.Frame();
    std::vector<std::string> copied;
    for (const char* ext : {".jpg", ".js", ".html"}) {
      // Get gives "(missing)" for a file that does not exist, so this gathers the files that did
      // arrive.
      if (w.root.Get("data/pages/about" + std::string(ext)) != "(missing)") copied.push_back(ext);
    }
    EXPECT_EQ(copied, c.copied);
    ASSERT_NE(w.View(), nullptr);
    // The view is opened even though nothing could be loaded; it stays visible with an empty
    // address.
    EXPECT_TRUE(w.View()->visible);
    EXPECT_EQ(w.View()->url, "");
    EXPECT_THAT(w.Lines(), ElementsAre("error: ReadAllBytes(): cannot read \"" + gone +
                                       "\": No such file or directory; nothing was read"));
  }
}

TEST(WebPage, AShippedFolderReachedByAddressIsFetchedInTheSameOrder) {
  testweb::Server server(std::map<std::string, std::string>{
      {"/pkg/about.jpg", "JPG"}, {"/pkg/about.js", "JS"}, {"/pkg/about.html", "HTML"}});
  WebPage w("about.html", server.Url("/pkg"));
  w.Start();
  // The address is set once the last file is in place, so it marks the end of the three fetches.
  w.FramesUntil([&] { return w.View() && !w.View()->url.empty(); });
  EXPECT_THAT(server.Asked(), ElementsAre("/pkg/about.jpg", "/pkg/about.js", "/pkg/about.html"));
  EXPECT_EQ(w.root.Get("data/pages/about.jpg"), "JPG");
  EXPECT_EQ(w.root.Get("data/pages/about.js"), "JS");
  EXPECT_EQ(w.root.Get("data/pages/about.html"), "HTML");
  EXPECT_EQ(w.View()->url, "file://" + w.Data("about.html"));
}

// Three kinds of failure: a missing file, a body over the limit of 33554432 bytes (32 * 1024 *
// 1024), and redirects without end. In each one the copy from an earlier run has to survive.
TEST(WebPage, AFailedFetchLeavesThePreviousCopyAndLoadsNothing) {
  testweb::Server server;
  struct Case {
    std::string url;     // the page name
    std::string source;  // what is fetched first
    std::string why;
  };
  const Case cases[] = {
      {"about.html", "/pkg/about.jpg", "HTTP status 404"},
      {"endless", "/endless", "the response is larger than 33554432 bytes"},
      {"loop", "/loop", "transport error: Maximum (5) redirects followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // The first case is served from /pkg, the other two from the server's root.
    const bool inPkg = c.source.starts_with("/pkg");
    WebPage w(c.url, server.Url(inPkg ? "/pkg" : ""));
    // An .html page starts with its picture, so about.jpg is the copy at stake; a name without
    // .html is fetched as it is.
    const std::string copy = inPkg ? "about.jpg" : c.url;
    w.root.Put("data/pages/" + copy, "previous copy");
    w.Start();
    w.FramesUntil([&] { return !w.Lines().empty(); });
    // More frames after the error show that nothing is retried, loaded or logged later on.
    for (int i = 0; i < 3; ++i) w.Frame();
    EXPECT_EQ(w.root.Get("data/pages/" + copy), "previous copy");
    // No partial download may stay behind next to the copy.
    EXPECT_EQ(w.root.Get("data/pages/" + copy + ".part"), "(missing)");
    ASSERT_NE(w.View(), nullptr);
    EXPECT_EQ(w.View()->url, "");
    EXPECT_THAT(w.Lines(),
                ElementsAre("error: SampleWebView::Abrir2(): fetching \"" + server.Url(c.source) +
                            "\" failed (" + c.why + "); \"" + w.Data(copy) +
                            "\" was left as it was and no page was loaded"));
  }
}

TEST(WebPage, APageNameThatLeavesItsFoldersIsRefusedAndTouchesNothing) {
  // Names that climb out, start at the root or name no file. The last holds a null byte: 11
  // characters, the null and an "x" make 13, and the length must be given because a plain literal
  // would end at the null.
  const std::string hostile[] = {"../secret.html",
                                 "/tmp/secret.html",
                                 "a/../../secret.html",
                                 "",
                                 ".",
                                 std::string("secret.html\0x", 13)};
  for (const std::string& name : hostile) {
    SCOPED_TRACE(name);
    WebPage w(name);
    w.root.Put("secret.jpg", "outside");  // what "../secret.jpg" would read
    PutPage(w.shipped, "secret");
    w.Start();
    w.Frame();
    w.Frame();
    // Not even the pages folder may be created: the name is refused before anything is written.
    EXPECT_TRUE(std::filesystem::is_empty(w.data));
    EXPECT_EQ(w.root.Get("secret.jpg"), "outside");
    ASSERT_NE(w.View(), nullptr);
    EXPECT_EQ(w.View()->url, "");
    // The expected text goes through OneLine as well, since one of the names holds a null byte.
    EXPECT_THAT(w.Lines(), ElementsAre(engine::Log::OneLine(
                               "error: SampleWebView::Abrir2(): the page name \"" + name +
                               "\" is not a plain name inside the shipped-assets and data "
                               "folders; nothing was copied and no page was loaded")));
  }
}

// Names that only look odd still name files inside the folders, and load.
TEST(WebPage, ANameThatStaysInsideItsFoldersLoadsHoweverItIsWritten) {
  struct Case {
    std::string name, stem;
  };
  // Going up is allowed as long as the result stays inside: "sub/../page.html" is plain page.html.
  // A backslash is an ordinary character in a file name here, not a separator.
  const Case cases[] = {
      {"./page.html", "page"},
      {"sub/./page.html", "sub/page"},
      {"sub//page.html", "sub/page"},
      {"sub/../page.html", "page"},
      {"back\\slash.html", "back\\slash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebPage w(c.name);
    PutPage(w.shipped + "/" + std::filesystem::path(c.stem).parent_path().string(),
            std::filesystem::path(c.stem).filename().string());
    w.Start();
    w.Frame();
    EXPECT_THAT(w.Lines(), IsEmpty());
    ASSERT_NE(w.View(), nullptr);
    // With no slash in the stem, rfind gives npos, and npos + 1 wraps to 0, so the whole stem is
    // used.
    EXPECT_EQ(w.root.Get("data/pages/" + c.stem + ".js"),
              c.stem.substr(c.stem.rfind('/') + 1) + ".js bytes");
    // The address is escaped, so it is decoded before it is compared with the path on disk.
    EXPECT_EQ(engine::PercentDecode(w.View()->url), "file://" + w.Data(c.stem + ".html"));
    w.Frame();
    EXPECT_THAT(w.Lines(), testing::Contains(testing::StartsWith("CallOnLoaded[file://")));
  }
}

// The copies have a folder of their own: a page named like one of the store's files cannot
// replace the store or its lock.
TEST(WebPage, APageNamedLikeTheStoresFilesIsCopiedIntoPagesAndLeavesTheStoreAlone) {
  for (const std::string name : {"prefs.sqlite3", "prefs.lock", "prefs.sqlite3-wal"}) {
    SCOPED_TRACE(name);
    WebPage w(name);
    w.root.Put("shipped/" + name, "a shipped page");
    // Different contents in the two folders tell a copy that went to the wrong place from one that
    // did not.
    w.root.Put("data/" + name, "the store's own");
    w.Start();
    w.Frame();
    EXPECT_EQ(w.root.Get("data/" + name), "the store's own");
    EXPECT_EQ(w.root.Get("data/pages/" + name), "a shipped page");
    EXPECT_EQ(w.View()->url, "file://" + w.Data(name));
  }
}

// A shipped folder named by a file:// address: escapes in the page name are neither decoded
// into a way out of the folder nor into a file of another name.
TEST(WebPage, PercentEscapesInANameCannotLeaveAShippedFolderReachedByAddress) {
  // Decoded, these would lead to secret.html one level above the shipped folder, and the picture
  // beside it does exist there. They must be refused, not looked up.
  for (const std::string name : {"%2e%2e/secret.html", "..%2fsecret.html", "%2E%2E%2Fsecret.html",
                                 "sub/%2e%2e/%2e%2e/secret.html"}) {
    SCOPED_TRACE(name);
    WebPage w(name);
    // Replaces the folder that the constructor set; it has to happen before Start, as the page is
    // opened from there on.
    w.rt->Shared<engine::Paths>().shipped = "file://" + w.shipped + "/";
    w.root.Put("secret.jpg", "outside");
    PutPage(w.root / "shipped/sub", "secret");
    w.Start();
    for (int i = 0; i < 3; ++i) w.Frame();
    EXPECT_TRUE(std::filesystem::is_empty(w.data));
    EXPECT_EQ(w.View()->url, "");
    EXPECT_THAT(w.Lines(), ElementsAre(testing::HasSubstr("is not a plain name inside")));
  }
}

// Over HTTP the name is sent as a file name: its "%" is escaped too, so the server is asked for
// the file the name spells and nothing else.
TEST(WebPage, ANameJoinedToAWebAddressIsSentAsAFileName) {
  // The keys are the paths as sent: the name's "%25" becomes "%2525", its space "%20" and its "#"
  // "%23". Sent unescaped, the "#" would cut the path short.
  testweb::Server server(
      std::map<std::string, std::string>{{"/pkg/100%2525%20a%23b.jpg", "JPG"},
                                         {"/pkg/100%2525%20a%23b.js", "JS"},
                                         {"/pkg/100%2525%20a%23b.html", "HTML"}});
  // The address already ends in a slash, and the requests below show that no second one is added.
  WebPage w("100%25 a#b.html", server.Url("/pkg/"));
  w.Start();
  // Also ends on a logged line, so a failed fetch shows up at once and does not use up the whole
  // wait.
  w.FramesUntil([&] { return w.View() && (!w.View()->url.empty() || !w.Lines().empty()); });
  EXPECT_THAT(server.Asked(), ElementsAre("/pkg/100%2525%20a%23b.jpg", "/pkg/100%2525%20a%23b.js",
                                          "/pkg/100%2525%20a%23b.html"));
  // On disk the copy has the name as it was given; the escapes belong to the request only.
  EXPECT_EQ(w.root.Get("data/pages/100%25 a#b.html"), "HTML");
  EXPECT_EQ(engine::PercentDecode(w.View()->url), "file://" + w.Data("100%25 a#b.html"));
}

// A data folder whose name holds the characters an address gives a meaning to ("#", "?", "%"):
// the page loaded is the copy just written, and the view finds it.
TEST(WebPage, TheLoadedAddressNamesTheCopyWhateverTheDataFolderIsCalled) {
  WebPage w("about.html");
  // Changes the fixture's own path along with the runtime's, so that helpers such as Data look in
  // the same folder.
  w.data = w.root / "d#x?y 100%";
  w.rt->Shared<engine::Paths>().data = w.data;
  PutPage(w.shipped, "about");
  w.Start();
  w.Frame();
  EXPECT_EQ(w.root.Get("d#x?y 100%/pages/about.html"), "about.html bytes");
  // "#" turns into %23, "?" into %3f, the space into %20 and "%" into %25, while the slashes stay.
  // Left bare, "#" and "?" would end the path and the view would look for another file.
  const std::string address =
      "file://" + w.root.Path().string() + "/d%23x%3fy%20100%25/pages/about.html";
  EXPECT_EQ(w.View()->url, address);
  w.Frame();
  EXPECT_THAT(w.Lines(),
              ElementsAre("CallOnStarted[" + address + "]", "CallOnLoaded[" + address + "]"));
}

// The view's margins are whole numbers, so height times scale is rounded to the nearest one, with
// halves going up for these heights.
TEST(WebPage, TheTopMarginIsTheScaledHeaderHeightRounded) {
  struct Case {
    float height, scale;
    int top;
  };
  // 104.9 * 2.25 = 236.025 gives 236, and 105 * 2.5 = 262.5 gives 263. 1e30 * 1e30 is infinite as
  // a float and still has to end at INT_MAX, because converting a float that does not fit an int
  // is undefined. 2147483520 is the largest float below 2^31 and must pass unchanged.
  const Case cases[] = {{100, 1, 100},
                        {104.9f, 2.25f, 236},
                        {105, 2.5f, 263},
                        {10.4f, 1, 10},
                        {10.5f, 1, 11},
                        {0, 3, 0},
                        // Past what an int holds: cut to its limits.
                        {3e9f, 1, INT_MAX},
                        {1e30f, 1e30f, INT_MAX},
                        {-3e9f, 1, INT_MIN},
                        {2147483520.f, 1, 2147483520}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " x " << c.scale);
    WebPage w("https://example.org/");
    w.headerHeight = c.height;
    w.scale = c.scale;
    w.Start();
    w.Frame();
    ASSERT_NE(w.View(), nullptr);
    EXPECT_EQ(w.View()->marginLeft, 0);
    EXPECT_EQ(w.View()->marginTop, c.top);
    EXPECT_EQ(w.View()->marginRight, 0);
    // The bottom margin is 1 whatever the header's height; only the top one follows it.
    EXPECT_EQ(w.View()->marginBottom, 1);
    EXPECT_FALSE(w.View()->marginsRelative);
    EXPECT_EQ(w.View()->textZoom, 100);
    EXPECT_TRUE(w.View()->visible);
  }
}

// An address is passed on as written, with "?", "&" and "ñ" untouched; spaces are replaced
// wherever they are, at the end too. An empty second value in a case means that the address is
// loaded unchanged.
TEST(WebPage, AddressesLoadDirectlyWithOnlySpacesEscaped) {
  struct Case {
    std::string url, loaded;
  };
  const Case cases[] = {
      {"https://example.org/a b?q=1&r=ñ", "https://example.org/a%20b?q=1&r=ñ"},
      {"http://x/ y ", "http://x/%20y%20"},
      {"httpdocs.html", ""},  // begins with "http": loaded as an address, copying nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    WebPage w(c.url);
    w.Start();
    w.Frame();
    EXPECT_EQ(w.View()->url, c.loaded.empty() ? c.url : c.loaded);
    EXPECT_TRUE(std::filesystem::is_empty(w.data));
  }
}

// Without .html there is no picture or script to look for: only the named file exists here, and no
// other one is needed for the page to load.
TEST(WebPage, ANameWithoutHtmlIsCopiedUnderItsOwnNameAndLoaded) {
  WebPage w("notes.txt");
  w.root.Put("shipped/notes.txt", "plain");
  w.Start();
  w.Frame();
  EXPECT_EQ(w.root.Get("data/pages/notes.txt"), "plain");
  EXPECT_EQ(w.View()->url, "file://" + w.Data("notes.txt"));
}

// A view that, once asked to load, reports one scripted message and records what it is told.
struct ScriptedView : engine::WebViewBackend {
  // Kept outside the view, because the runtime owns the view and the test reads the record on its
  // own.
  struct Record {
    std::vector<engine::WebViewOptions> inits;
    std::vector<std::string> scripts;
  };
  ScriptedView(Record& into, engine::WebMessage reply) : record(into), message(std::move(reply)) {}
  void Init(const engine::WebViewOptions& options) override { record.inits.push_back(options); }
  void SetMargins(int, int, int, int, bool) override {}
  void SetTextZoom(int) override {}
  void SetVisibility(bool) override {}
  // Queues the message instead of reporting it, so it reaches the page when the view is next
  // polled.
  void LoadURL(const std::string&) override { pending.push_back(message); }
  void EvaluateJS(const std::string& script) override { record.scripts.push_back(script); }
  // Hands over the queue and leaves it empty, so one load gives one message.
  std::vector<engine::WebMessage> Take(int) override { return std::exchange(pending, {}); }
  Record& record;
  engine::WebMessage message;
  std::vector<engine::WebMessage> pending;
};

// Each kind of event logs one line. The status label is for what the page says and for errors;
// loading steps leave it alone. Loaded is the one event that also makes the component run a
// script, to ask for the user agent.
TEST(WebPage, EachCallbackLogsItsLineAndOnlyMessagesAndErrorsReachTheStatus) {
  struct Case {
    engine::WebEvent event;
    std::string line;
    bool shown;
    bool asksUserAgent;
  };
  const Case cases[] = {
      {engine::WebEvent::FromPage, "CallFromJS[hola mundo]", true, false},
      {engine::WebEvent::Error, "CallOnError[hola mundo]", true, false},
      {engine::WebEvent::HttpError, "CallOnHttpError[hola mundo]", true, false},
      {engine::WebEvent::Loaded, "CallOnLoaded[hola mundo]", false, true},
      {engine::WebEvent::Started, "CallOnStarted[hola mundo]", false, false},
      {engine::WebEvent::Hooked, "CallOnHooked[hola mundo]", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WebPage w("https://example.org/");
    ScriptedView::Record record;
    // The factory must be replaced before Start, as the view is created after it.
    w.rt->Shared<engine::WebViewHost>().make = [&](Runtime&) {
      return std::make_unique<ScriptedView>(record, engine::WebMessage{c.event, "hola mundo"});
    };
    w.Start();
    // A known text, so that an event which must not touch the label can be told from one that
    // clears it.
    w.status->SetText("antes");
    w.Frame();
    w.Frame();
    EXPECT_THAT(w.Lines(), ElementsAre(c.line));
    EXPECT_EQ(w.status->text, c.shown ? "hola mundo" : "antes");
    // The scripted view records the question and never answers, so no second line follows the
    // loaded one.
    EXPECT_EQ(record.scripts.size(), c.asksUserAgent ? 1u : 0u);
    ASSERT_EQ(record.inits.size(), 1u);
    const engine::WebViewOptions& o = record.inits[0];
    EXPECT_FALSE(o.transparent);
    EXPECT_TRUE(o.zoom);
    EXPECT_EQ(o.userAgent, "");
    EXPECT_EQ(o.darkMode, 0);
    EXPECT_FALSE(o.separated);
    EXPECT_TRUE(o.modernWebView);
    EXPECT_EQ(o.contentMode, 0);
    EXPECT_TRUE(o.linkPreviews);
  }
}

TEST(WebPage, AbrirClosesAnOpenPageThenOpensTheNextCerrarAndOcultoClose) {
  WebPage w("https://example.org/one");
  w.Start();
  w.Frame();
  engine::WebView* first = w.View();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(w.page->webView.TryGet(), first);

  // With a page open, this call closes it and remembers the new address without opening it. It
  // takes a second call, with nothing open, to load it.
  w.rt->Input("call", [&] { w.page->Abrir("https://example.org/two"); });
  EXPECT_EQ(w.ViewObject(), nullptr);
  EXPECT_EQ(w.page->Url, "https://example.org/two");
  w.rt->Input("call", [&] { w.page->Abrir("https://example.org/two"); });
  ASSERT_NE(w.View(), nullptr);
  EXPECT_EQ(w.View()->url, "https://example.org/two");

  // One frame for started and loaded, one for the page's answer. The first page had a single frame
  // before it was closed, so it has no lines in the log.
  w.Frame();
  w.Frame();
  w.rt->Input("call", [&] { w.page->Cerrar(); });
  EXPECT_EQ(w.ViewObject(), nullptr);
  w.rt->Input("call", [&] { w.page->Cerrar(); });  // nothing open: nothing happens
  w.Frame();

  w.rt->Input("call", [&] { w.page->Abrir("https://example.org/three"); });
  ASSERT_NE(w.View(), nullptr);
  // Works as a request: the next frame closes the page and sets the flag back to false, so a page
  // opened later is not closed by it.
  w.page->oculto = true;
  w.Frame();
  EXPECT_EQ(w.ViewObject(), nullptr);
  EXPECT_FALSE(w.page->oculto);
  w.Frame();
  // Only the second page ran long enough to report; the third was closed in its first frame, and
  // the extra frame shows that nothing arrives from it afterwards.
  EXPECT_THAT(w.Lines(),
              ElementsAre("CallOnStarted[https://example.org/two]",
                          "CallOnLoaded[https://example.org/two]", "CallFromJS[" + kUa + "]"));
}

}  // namespace
