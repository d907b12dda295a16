/*
 * Checks the engine's path, file and fetch functions against real temporary folders and a local
 * test server. Pure text functions are checked through tables of inputs and expected results,
 * where an empty optional means the input is refused. File tests compare the return value, what is
 * left on disk and the exact lines in the runtime's log. The link tests run twice, once for each
 * way of resolving a path beneath a folder. Fetch tests start a request and then poll it through
 * the runtime until it is done.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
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
  // Members are built in the order they are declared, so the registry has to stay above the
  // runtime that is constructed from it.
  Runtime rt{registry, std::make_unique<engine::MemoryPrefs>()};
  const std::vector<std::string>& Lines() { return rt.GetLog().Lines(); }

  // Polls until the fetch completes (bounded, so a broken fetch fails the test instead of
  // hanging it).
  FetchResult Wait(engine::FetchRequest request) {
    // Up to 30000 rounds with a sleep of at least 1 ms each give a fetch about 30 seconds or more.
    // The second Done() check skips the sleep once a poll has finished the request.
    for (int i = 0; i < 30000 && !request.Done(); ++i) {
      engine::PollFetches(rt);
      if (!request.Done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns a result.
    EXPECT_TRUE(request.Done());
    return request.Value();
  }
};

TEST(Files, JoinPathPutsOneSlashBetweenFolderAndName) {
  EXPECT_EQ(engine::JoinPath("/data", "a.html"), "/data/a.html");
  EXPECT_EQ(engine::JoinPath("/data/", "a.html"), "/data/a.html");
  EXPECT_EQ(engine::JoinPath("", "a.html"), "a.html");
  // Joining does no escaping: the space in the name stays a space. AddressBelow is the one that
  // turns the same name into "w/a%20b.js".
  EXPECT_EQ(engine::JoinPath("https://host/shipped", "w/a b.js"), "https://host/shipped/w/a b.js");
}

TEST(Files, PercentDecodeDecodesEscapesAndLeavesTheRest) {
  EXPECT_EQ(engine::PercentDecode("/a%20b%2fc"), "/a b/c");
  // A percent sign without two hex digits after it stays as text: here nothing follows it, and
  // below "zz" is not hex and "%4" is one digit short.
  EXPECT_EQ(engine::PercentDecode("100%"), "100%");
  EXPECT_EQ(engine::PercentDecode("%zz%4"), "%zz%4");
}

TEST(Files, LowerLowersLettersOnly) {
  EXPECT_EQ(engine::Lower("HTTP+Ver.1-x"), "http+ver.1-x");
  EXPECT_EQ(engine::Lower(""), "");
}

TEST(Files, AWriteReplacesTheWholeFileAndCreatesItsFolder) {
  testweb::TempDir dir;
  Bare b;
  const std::string path = dir / "sub/page.html";
  // The length 8 is given because a plain literal would end at the zero byte after "a". This first
  // content is also longer than "short", so a write that failed to cut the old tail would show in
  // the read below.
  ASSERT_TRUE(engine::WriteAllBytes(b.rt.GetLog(), path, std::string("a\0b long", 8)));
  ASSERT_TRUE(engine::WriteAllBytes(b.rt.GetLog(), path, "short"));
  EXPECT_EQ(engine::ReadAllBytes(b.rt.GetLog(), path), "short");
  // The content passes through a neighbour named with ".part", which must be gone once the write
  // has succeeded.
  EXPECT_EQ(dir.Get("sub/page.html.part"), "(missing)");
  EXPECT_THAT(b.Lines(), IsEmpty());
  // The file and the folder made for it are the owner's alone.
  namespace fs = std::filesystem;
  // The comparison is for equality, so a single group or other permission bit fails it: the file
  // must be exactly 0600 and the folder 0700.
  EXPECT_EQ(fs::status(dir / "sub/page.html").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(dir / "sub").permissions(), fs::perms::owner_all);
}

TEST(Files, FailuresAreLoggedAndLeaveTheOldFileAlone) {
  testweb::TempDir dir;
  dir.Put("taken/inside.txt", "old");
  Bare b;
  EXPECT_EQ(engine::ReadAllBytes(b.rt.GetLog(), dir / "gone.js"), std::nullopt);
  // A folder stands where the file should go: the rename fails, the folder stays.
  EXPECT_FALSE(engine::WriteAllBytes(b.rt.GetLog(), dir / "taken", "new"));
  EXPECT_EQ(dir.Get("taken/inside.txt"), "old");
  // Both messages end with the system's own reason and then say what state things were left in.
  // Their order is the order of the two calls above.
  EXPECT_THAT(b.Lines(), ElementsAre("error: ReadAllBytes(): cannot read \"" + (dir / "gone.js") +
                                         "\": No such file or directory; nothing was read",
                                     "error: WriteAllBytes(): cannot write \"" + (dir / "taken") +
                                         "\": Is a directory; the file was left as it was"));
}

TEST(Files, APageNameIsAFileInsideItsFolderOrNothing) {
  struct Case {
    std::string name;
    std::optional<std::string> file;
  };
  // Dots and doubled slashes are worked out on the text alone: "sub/../page.html" steps back to
  // "page.html", while "sub/../../page.html" climbs above the folder and is refused. "sub/.." is
  // refused too, because it names the folder and not a file in it. A backslash is an ordinary
  // character here, so "..\page.html" is one file name.
  const Case cases[] = {
      {"page.html", "page.html"},
      {"./page.html", "page.html"},
      {"sub/./page.html", "sub/page.html"},
      {"sub//page.html", "sub/page.html"},
      {"sub/../page.html", "page.html"},
      {"back\\slash.html", "back\\slash.html"},
      {"..\\page.html", "..\\page.html"},
      {"%2e%2e/page.html", "%2e%2e/page.html"},  // a file name; escapes are the address's
      {"...", "..."},
      {"", std::nullopt},
      {".", std::nullopt},
      {"sub/..", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"../page.html", std::nullopt},
      {"sub/../../page.html", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::ContainedFileName(c.name), c.file) << c.name;
  }
}

TEST(Files, AddressesAreBuiltWithEveryByteOfANameEscapedAsAFileName) {
  struct Case {
    std::string folder, name;
    std::optional<std::string> address;
  };
  // The name is a file name, not an address, so its percent signs are escaped again: "%2e%2e"
  // becomes "%252e%252e" and cannot decode to a parent folder. The folder is an address: its
  // "#top" is dropped and its "?v=2" moves behind the name. The "ñ" is escaped as its two UTF-8
  // bytes, c3 and b1. A folder without a supported scheme, or without a host for http, gives
  // nothing.
  const Case cases[] = {
      {"https://host/shipped", "w/a b.js", "https://host/shipped/w/a%20b.js"},
      {"https://host/shipped/", "%2e%2e/secret.html",
       "https://host/shipped/%252e%252e/secret.html"},
      {"http://host:81", "..%2fsecret.html", "http://host:81/..%252fsecret.html"},
      {"http://host/pkg#top", "a#b?c.html", "http://host/pkg/a%23b%3fc.html"},
      {"http://host/pkg?v=2", "ñ.js", "http://host/pkg/%c3%b1.js?v=2"},
      {"file:///srv/shipped/", "x.html", "file:///srv/shipped/x.html"},
      {"/srv/shipped", "x.html", std::nullopt},
      {"ftp://host/", "x.html", std::nullopt},
      {"http://", "x.html", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::AddressBelow(c.folder, c.name), c.address) << c.folder << " + " << c.name;
  }
  EXPECT_EQ(engine::FileAddress("/tmp/d#x?y/pages/a b.html"),
            "file:///tmp/d%23x%3fy/pages/a%20b.html");
  EXPECT_EQ(engine::FileAddress("/tmp/100%/x"), "file:///tmp/100%25/x");
  // The way back accepts either case of hex digit, and a host that is empty or "localhost". Any
  // other host, another scheme or an escaped zero byte gives no path.
  EXPECT_EQ(engine::LocalPathOf("file:///tmp/d%23x%3Fy/"), "/tmp/d#x?y/");
  EXPECT_EQ(engine::LocalPathOf("file://localhost/srv"), "/srv");
  EXPECT_EQ(engine::LocalPathOf("file://elsewhere/srv"), std::nullopt);
  EXPECT_EQ(engine::LocalPathOf("https://host/srv"), std::nullopt);
  EXPECT_EQ(engine::LocalPathOf("file:///a%00b"), std::nullopt);
  // The round trip must hold for bytes that are not valid UTF-8 and for control characters. The
  // space after \x02 also ends that hex escape in the literal.
  EXPECT_EQ(engine::LocalPathOf(engine::FileAddress("/srv/\xff\x02 x")), "/srv/\xff\x02 x");
}

// Links planted in the folder a write goes to, and in the folder a read comes from: the write
// never lands outside and the read never comes from outside, whether the system resolves the
// path beneath the folder or the functions walk it themselves.
class FilesAndLinks : public testing::TestWithParam<bool> {
 protected:
  // The switch is set through a free function and outlasts the fixture, so the destructor turns it
  // back on for the tests that follow.
  FilesAndLinks() { engine::ResolveBeneathBySystem(GetParam()); }
  ~FilesAndLinks() override { engine::ResolveBeneathBySystem(true); }
  // The target is not checked, so a link may point at something that does not exist yet. A
  // relative target is resolved from the folder holding the link.
  void Link(const std::string& target, const std::string& at) {
    std::filesystem::create_directories(std::filesystem::path(dir / at).parent_path());
    std::filesystem::create_symlink(target, dir / at);
  }
  testweb::TempDir dir;
  Bare b;
};

TEST_P(FilesAndLinks, AWriteNeverFollowsALinkAlreadyInTheFolder) {
  dir.Put("outside/secret.js", "outside");
  dir.Put("outside/secret.html", "outside");
  Link(dir / "outside/secret.js", "pages/page.js.part");
  Link(dir / "outside", "pages/sub");
  Link(dir / "outside/secret.html", "pages/page.html");
  const std::string pages = dir / "pages";
  // The leftover ".part" is a link: it is removed and a new file written in its place.
  EXPECT_TRUE(engine::WriteAllBytes(b.rt.GetLog(), pages, "page.js", "new"));
  EXPECT_EQ(dir.Get("pages/page.js"), "new");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "pages/page.js.part"));
  // A link at the file itself is replaced, not written through.
  EXPECT_TRUE(engine::WriteAllBytes(b.rt.GetLog(), pages, "page.html", "new"));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "pages/page.html"));
  // A folder on the way that is a link is not entered.
  EXPECT_FALSE(engine::WriteAllBytes(b.rt.GetLog(), pages, "sub/deeper/page.html", "new"));
  EXPECT_EQ(dir.Get("outside/secret.js"), "outside");
  EXPECT_EQ(dir.Get("outside/secret.html"), "outside");
  // Still exactly the two files put there: the refused write did not create "deeper" through the
  // link either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "outside"), {}), 2);
  EXPECT_THAT(b.Lines(), ElementsAre("error: WriteAllBytes(): cannot write \"" +
                                     (dir / "pages/sub/deeper/page.html") +
                                     "\": \"sub\" is a link, and links there are not followed; "
                                     "the file was left as it was"));
}

TEST_P(FilesAndLinks, AWriteNeverEntersAFolderThatIsALink) {
  // The link dangles until the next line creates its target.
  Link(dir / "outside", "data/pages");
  std::filesystem::create_directory(dir / "outside");
  const std::string pages = dir / "data/pages";
  // The folder itself is the link this time. It must be refused both when folder and name are
  // passed apart and when they come as one path.
  EXPECT_FALSE(engine::WriteAllBytes(b.rt.GetLog(), pages, "page.html", "new"));
  EXPECT_FALSE(engine::WriteAllBytes(b.rt.GetLog(), pages + "/page.html", "new"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "outside"));
  ASSERT_EQ(b.Lines().size(), 2u);
  EXPECT_EQ(b.Lines()[0], "error: WriteAllBytes(): cannot write \"" + pages + "/page.html\": \"" +
                              pages +
                              "\" is a link, and the folder written to is never reached through "
                              "one; the file was left as it was");
}

TEST_P(FilesAndLinks, AReadNeverLeavesItsFolderThroughALink) {
  dir.Put("outside/secret.js", "outside");
  dir.Put("shipped/page.js", "inside");
  Link(dir / "outside/secret.js", "shipped/stolen.js");
  Link(dir / "outside", "shipped/sub");
  // Seen from shipped/w, two steps up lead to the temporary folder, so this relative link also
  // ends at outside/secret.js.
  Link("../../outside/secret.js", "shipped/w/up.js");
  ::mkfifo((dir / "shipped/pipe.js").c_str(), 0644);
  const std::string shipped = dir / "shipped";
  EXPECT_EQ(engine::ReadAllBytes(b.rt.GetLog(), shipped, "./page.js"), "inside");
  // One name for each way out: a linked file, a linked folder, a relative link, a pipe and a
  // climbing name. Opening a pipe that has no writer normally blocks, so that read has to fail
  // instead of hanging.
  for (const char* name :
       {"stolen.js", "sub/secret.js", "w/up.js", "pipe.js", "../outside/secret.js"}) {
    EXPECT_EQ(engine::ReadAllBytes(b.rt.GetLog(), shipped, name), std::nullopt) << name;
  }
  // One line per refused name, in loop order, so index 3 is the pipe and index 4 the climbing
  // name. The successful read logged nothing.
  ASSERT_EQ(b.Lines().size(), 5u);
  EXPECT_THAT(b.Lines()[3], testing::HasSubstr("pipe.js\": not a file;"));
  EXPECT_THAT(b.Lines()[4], testing::HasSubstr("the name does not name a file inside the folder"));
}

INSTANTIATE_TEST_SUITE_P(Files, FilesAndLinks, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? "ResolvedBeneathByTheSystem" : "WalkedPartByPart";
                         });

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
  // A file has no HTTP status, so success has to be read from ok and not from a status of 200.
  EXPECT_EQ(file.status, 0);
  EXPECT_EQ(file.body, "from disk");
}

TEST(Fetch, FailuresSayWhyAndAreNeverOk) {
  testweb::Server server;
  Bare b;
  engine::FetchOptions small;
  // 1 << 20 is the 1048576 named in the expected error for the endless response.
  small.maxBytes = 1 << 20;
  small.maxRedirects = 3;
  struct Case {
    std::string url;
    long status;
    std::string error;
  };
  // The status received is kept even when the fetch fails: the endless response still shows 200
  // and the loop its last 302. The ftp address is refused before any status exists, which leaves
  // 0.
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
  // Done() holds without a single PollFetches call, so the refusal happens inside Fetch itself.
  EXPECT_TRUE(request.Done());
  EXPECT_FALSE(request.Value().ok);
}

}  // namespace
