#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/runtime.hpp"
#include "engine/web/web.hpp"
#include "tests/support/registry.hpp"
#include "tests/support/web.hpp"

namespace {

using engine::FetchResult;
using engine::Runtime;
using testing::ElementsAre;
using testing::IsEmpty;

struct Bare {
  test_support::EngineRegistry registry;
  Runtime rt{registry, std::make_unique<engine::MemoryPrefs>()};
  const std::vector<std::string>& Lines() { return rt.GetLog().Lines(); }

  // Polls until the fetch completes (bounded, so a broken fetch fails the test instead of
  // hanging it).
  FetchResult Wait(engine::FetchRequest request) {
    for (int i = 0; i < 30000 && !request.Done(); ++i) {
      engine::PollFetches(rt);
      if (!request.Done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(request.Done());
    return request.Value();
  }
};

TEST(Files, JoinPathPutsOneSlashBetweenFolderAndName) {
  EXPECT_EQ(engine::JoinPath("/data", "a.html"), "/data/a.html");
  EXPECT_EQ(engine::JoinPath("/data/", "a.html"), "/data/a.html");
  EXPECT_EQ(engine::JoinPath("", "a.html"), "a.html");
  EXPECT_EQ(engine::JoinPath("https://host/shipped", "w/a b.js"), "https://host/shipped/w/a b.js");
}

TEST(Files, PercentDecodeDecodesEscapesAndLeavesTheRest) {
  EXPECT_EQ(engine::PercentDecode("/a%20b%2fc"), "/a b/c");
  EXPECT_EQ(engine::PercentDecode("100%"), "100%");
  EXPECT_EQ(engine::PercentDecode("%zz%4"), "%zz%4");
}

TEST(Files, AWriteReplacesTheWholeFileAndCreatesItsFolder) {
  testweb::TempDir dir;
  Bare b;
  const std::string path = dir / "sub/page.html";
  ASSERT_TRUE(engine::WriteAllBytes(b.rt.GetLog(), path, std::string("a\0b long", 8)));
  ASSERT_TRUE(engine::WriteAllBytes(b.rt.GetLog(), path, "short"));
  EXPECT_EQ(engine::ReadAllBytes(b.rt.GetLog(), path), "short");
  EXPECT_EQ(dir.Get("sub/page.html.part"), "(missing)");
  EXPECT_THAT(b.Lines(), IsEmpty());
}

TEST(Files, FailuresAreLoggedAndLeaveTheOldFileAlone) {
  testweb::TempDir dir;
  dir.Put("taken/inside.txt", "old");
  Bare b;
  EXPECT_EQ(engine::ReadAllBytes(b.rt.GetLog(), dir / "gone.js"), std::nullopt);
  // A folder stands where the file should go: the rename fails, the folder stays.
  EXPECT_FALSE(engine::WriteAllBytes(b.rt.GetLog(), dir / "taken", "new"));
  EXPECT_EQ(dir.Get("taken/inside.txt"), "old");
  EXPECT_THAT(b.Lines(), ElementsAre("error: ReadAllBytes(): cannot read \"" + (dir / "gone.js") +
                                         "\": No such file or directory; nothing was read",
                                     "error: WriteAllBytes(): cannot write \"" + (dir / "taken") +
                                         "\": Is a directory; the file was left as it was"));
}

TEST(Fetch, AGetDeliversTheBodyOverHttpAndFromFiles) {
  testweb::TempDir dir;
  dir.Put("local.txt", "from disk");
  testweb::Server server(std::map<std::string, std::string>{{"/page.js", "var x = 1;"}});
  Bare b;
  const FetchResult web = b.Wait(engine::Fetch(b.rt, server.Url("/page.js")));
  EXPECT_TRUE(web.ok);
  EXPECT_EQ(web.status, 200);
  EXPECT_EQ(web.body, "var x = 1;");
  EXPECT_EQ(web.error, "");
  const FetchResult file = b.Wait(engine::Fetch(b.rt, "file://" + (dir / "local.txt")));
  EXPECT_TRUE(file.ok);
  EXPECT_EQ(file.status, 0);
  EXPECT_EQ(file.body, "from disk");
}

TEST(Fetch, FailuresSayWhyAndAreNeverOk) {
  testweb::Server server;
  Bare b;
  engine::FetchOptions small;
  small.maxBytes = 1 << 20;
  small.maxRedirects = 3;
  struct Case {
    std::string url;
    long status;
    std::string error;
  };
  const Case cases[] = {
      {server.Url("/missing"), 404, "HTTP status 404"},
      {server.Url("/endless"), 200, "the response is larger than 1048576 bytes"},
      {server.Url("/loop"), 302, "transport error: Maximum (3) redirects followed"},
      {"ftp://127.0.0.1/x", 0,
       "unsupported address \"ftp://127.0.0.1/x\": only http, https and file are fetched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const FetchResult r = b.Wait(engine::Fetch(b.rt, c.url, small));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.error, c.error);
    EXPECT_LE(r.body.size(), small.maxBytes);
  }
  // The loop was followed three times after the first request, then given up.
  EXPECT_EQ(server.Requests(), 1 + 1 + 4);
}

TEST(Fetch, AnUnsupportedAddressCompletesAtOnce) {
  Bare b;
  auto request = engine::Fetch(b.rt, "javascript:alert(1)");
  EXPECT_TRUE(request.Done());
  EXPECT_FALSE(request.Value().ok);
}

}  // namespace
