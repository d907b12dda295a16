// The browser host's HTTP server in this process, without the app: its folders are small
// fixtures, its model stream and input queue are the test's, and requests are written by hand
// on plain sockets, so that each rule is seen as a client sees it.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hosts/web/input_queue.hpp"
#include "hosts/web/model_stream.hpp"
#include "hosts/web/security.hpp"
#include "hosts/web/server.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::WriteFile;

// As long as the tokens NewToken makes. The key for framed pages is a different string, so a test
// can show that one is not accepted in place of the other.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
constexpr const char* kKey = "k3yk3yk3yk3yk3yk3yk3yk3yk3yk3yk3";
// A test that sees no answer within this fails instead of waiting for ever.
constexpr int kGiveUpSeconds = 60;

// A connected client socket, closed when it goes.
class Client {
 public:
  explicit Client(int port, int family = AF_INET) {
    fd_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // With this limit recv fails once the time is up, which ends the read loops below. The test
    // then fails on what it did not get and does not hang.
    timeval limit{kGiveUpSeconds, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connection is only recorded here. A caller to whom it matters asks Connected.
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  bool Connected() const { return connected_; }
  bool Send(std::string_view bytes) {
    // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE and
    // end the whole test program. With it send fails and the result is false, which the test of
    // slow requests relies on. A partly sent text counts as a failure too.
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
  }
  // Reads until `until` shows (or the other end closes); what was read.
  std::string ReadUntil(std::string_view until) {
    char c[4096];
    // got_ keeps everything received since the connection opened, so text that came in with an
    // earlier read is found without waiting. The result may run on past the text looked for.
    while (got_.find(until) == std::string::npos) {
      const ssize_t n = ::recv(fd_, c, sizeof c, 0);
      if (n <= 0) break;
      got_.append(c, static_cast<std::size_t>(n));
    }
    return got_;
  }
  // Reads until `size` bytes have come in all (or the other end closes).
  std::string ReadAtLeast(std::size_t size) {
    char c[4096];
    // The size counts from the first byte of the connection, not from this call.
    while (got_.size() < size) {
      const ssize_t n = ::recv(fd_, c, sizeof c, 0);
      if (n <= 0) break;
      got_.append(c, static_cast<std::size_t>(n));
    }
    return got_;
  }
  // Whether the other end has closed the connection: waits for that.
  bool ClosedByServer() {
    char c[256];
    while (true) {
      const ssize_t n = ::recv(fd_, c, sizeof c, 0);
      if (n == 0) return true;
      if (n < 0) return errno == ECONNRESET;
    }
  }
  // Whether the connection is still open, as seen now without waiting.
  bool StillOpen() const {
    // A timeout of zero makes poll report only what is already there. Unread data counts as an
    // event just as a hang-up does, so this is meaningful only on a connection where no answer is
    // waiting.
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 0;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string got_;
};

// One parsed answer. A status of 0 means that no complete head arrived.
struct Answer {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  bool Has(const std::string& name) const { return headers.count(name) > 0; }
  // A header that is absent reads as empty and is not added to the map. Has tells the two cases
  // apart.
  std::string operator[](const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

// Reads one answer from `client`: its head, then Content-Length bytes.
Answer ReadAnswer(Client& client) {
  std::string text = client.ReadUntil("\r\n\r\n");
  Answer a;
  const std::size_t end = text.find("\r\n\r\n");
  // The status code stands at positions 9 to 11, as in "HTTP/1.1 200", so anything shorter than 12
  // characters has none to read.
  if (end == std::string::npos || text.size() < 12) return a;
  a.status = std::stoi(text.substr(9, 3));
  std::size_t line = text.find("\r\n") + 2;
  // The last header ends where the blank line begins. The step past it puts line at end + 2, which
  // stops the loop.
  while (line < end) {
    const std::size_t next = text.find("\r\n", line);
    const std::string header = text.substr(line, next - line);
    const std::size_t colon = header.find(':');
    std::string name = header.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Skips the colon and the one space after it.
    a.headers[name] = header.substr(colon + 2);
    line = next + 2;
  }
  const std::size_t length = a.Has("content-length") ? std::stoul(a["content-length"]) : 0;
  // Part of the body may have come in with the head. The total wanted is therefore the head, its
  // four closing bytes and the announced length. Without a Content-Length the body is taken as
  // empty.
  text = client.ReadAtLeast(end + 4 + length);
  a.body = text.substr(end + 4, length);
  return a;
}

// The fixture's folders: the built page (a hashed script with its compressed copies), assets,
// page copies and models, each with a link that leads out of its folder.
class HttpServer : public ::testing::Test {
 protected:
  // Makes only the folders. The server is started by each test, which may change a file or a
  // setting first.
  void SetUp() override {
    root_ = std::make_unique<test_support::TempDir>("entrena-http");
    const fs::path& r = root_->Path();
    for (const char* folder : {"page", "assets", "pages", "models"})
      fs::create_directory(r / folder);
    WriteFile(r / "page/index.html", "<!DOCTYPE html><title>Entrena</title>");
    WriteFile(r / "page/app-ABCD1234.js", "console.log('plain');");
    // These are plain words and not real compressed data, so a body shows at once which of the
    // three files was sent.
    WriteFile(r / "page/app-ABCD1234.js.br", "BROTLI BYTES");
    WriteFile(r / "page/app-ABCD1234.js.gz", "GZIP BYTES");
    // Ten bytes whose values equal their positions, so an expected range can be read straight from
    // its numbers.
    WriteFile(r / "assets/clip.webm", "0123456789");
    WriteFile(r / "pages/about.html", "<p>about</p>");
    WriteFile(r / "models/box.json", "{}");
    WriteFile(r / "secret.html", "SECRET");
    // The links have ordinary names inside the served folders, so checking the name alone would
    // let them through. Only where they lead is wrong.
    fs::create_symlink(r / "secret.html", r / "pages/leak.html");
    fs::create_symlink(r / "secret.html", r / "assets/leak.svg");
  }
  void TearDown() override {
    if (server_) server_->Stop();
  }

  // Starts a server on the fixture's folders; `adjust` changes its settings first.
  void Start(const std::function<void(web::ServerConfig&)>& adjust = {}) {
    web::ServerConfig config;
    config.token = kToken;
    config.pagesKey = kKey;
    const fs::path& r = root_->Path();
    config.page = r / "page";
    config.assets = r / "assets";
    config.pages = r / "pages";
    config.models = r / "models";
    // Nothing in this fixture takes inputs, so a short wait lets a test of an unanswered input
    // finish quickly.
    config.inputWait = std::chrono::milliseconds(1);
    // Runs after the defaults are set, so a test can override any of them.
    if (adjust) adjust(config);
    // Published before the server starts, so the first page or stream requested already has a
    // model to show.
    model_.Publish(nlohmann::json::parse(
        R"({"nodes": [{"id": 3, "path": "Canvas/Entrar", "button": {"label": "Entrar"}}]})"));
    server_ = std::make_unique<web::Server>(config, model_, inputs_);
    std::string why, note;
    bool taken = false;
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(server_->Bind(why, taken, note)) << why;
    server_->Start();
    // No port was asked for by the fixture, so the one in use is known only now. The Host, Cookie
    // and Origin lines below all contain it.
    port_ = server_->Port();
  }

  std::string Host() const { return "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n"; }
  std::string Cookie() const {
    return "Cookie: entrena_" + std::to_string(port_) + "=" + kToken + "\r\n";
  }
  std::string Origin() const {
    return "Origin: http://127.0.0.1:" + std::to_string(port_) + "\r\n";
  }

  // One GET with the cookie and `headers` (each ending in CRLF).
  Answer Get(const std::string& path, const std::string& headers = {}, bool signedIn = true) {
    // Each call uses a new connection and asks the server to close it, so no request can affect
    // the next through a shared socket.
    Client c(port_);
    c.Send("GET " + path + " HTTP/1.1\r\n" + Host() + (signedIn ? Cookie() : "") + headers +
           "Connection: close\r\n\r\n");
    return ReadAnswer(c);
  }

  std::unique_ptr<test_support::TempDir> root_;
  web::ModelStream model_;
  web::InputQueue inputs_;
  // Declared after the stream and the queue it was given, so it is destroyed before them.
  std::unique_ptr<web::Server> server_;
  int port_ = 0;
};

TEST_F(HttpServer, ARangeIsAnsweredWithItsPartOrTheWholeFileAndNeverOnARefusal) {
  Start();
  const struct {
    const char* range;
    int status;
    const char* contentRange;  // "" for none
    const char* body;
  } cases[] = {
      {"bytes=2-4", 206, "bytes 2-4/10", "234"}, {"bytes=7-", 206, "bytes 7-9/10", "789"},
      {"bytes=-2", 206, "bytes 8-9/10", "89"},   {"bytes=8-99", 206, "bytes 8-9/10", "89"},
      {"bytes=10-", 416, "bytes */10", nullptr},
  };
  for (const auto& c : cases) {
    const Answer a = Get("/assets/clip.webm", std::string("Range: ") + c.range + "\r\n");
    EXPECT_EQ(a.status, c.status) << c.range;
    EXPECT_EQ(a["content-range"], c.contentRange) << c.range;
    if (c.body) {
      EXPECT_EQ(a.body, c.body) << c.range;
    }
  }
  // The refusal must arrive whole. If the range were applied to it, the client would see two bytes
  // of the message.
  const Answer refused = Get("/assets/clip.webm", "Range: bytes=0-1\r\n", false);
  EXPECT_EQ(refused.status, 401);
  EXPECT_FALSE(refused.Has("content-range"));
  EXPECT_EQ(refused.body.rfind("open the address", 0), 0u) << refused.body;
}

TEST_F(HttpServer, BuiltFilesGoAsCompressedWhenBuiltAndEveryFileHasAValidator) {
  Start();
  const struct {
    const char* accept;
    const char* encoding;
    const char* body;
  } cases[] = {
      {"br, gzip", "br", "BROTLI BYTES"},
      {"gzip, deflate", "gzip", "GZIP BYTES"},
      {"br;q=0, gzip", "gzip", "GZIP BYTES"},
      {"identity", "", "console.log('plain');"},
  };
  for (const auto& c : cases) {
    const Answer a =
        Get("/app/app-ABCD1234.js", std::string("Accept-Encoding: ") + c.accept + "\r\n");
    EXPECT_EQ(a.status, 200) << c.accept;
    EXPECT_EQ(a["content-encoding"], c.encoding) << c.accept;
    EXPECT_EQ(a.body, c.body) << c.accept;
    // The name holds a hash of the content, so a changed file gets a new name and the old one may
    // be kept for a year, 365 * 86400 seconds. Vary keeps a cache from giving a compressed copy to
    // a client that did not ask for it.
    EXPECT_EQ(a["cache-control"], "public, max-age=31536000, immutable") << c.accept;
    EXPECT_EQ(a["vary"], "Accept-Encoding");
  }
  // Content with a name that can change is revalidated; a validator that matches gets 304.
  for (const char* path :
       {"/app/index.html", "/assets/clip.webm", "/models/box.json", "/page/about.html"}) {
    const Answer first = Get(path);
    ASSERT_EQ(first.status, 200) << path;
    EXPECT_EQ(first["cache-control"], "no-cache") << path;
    ASSERT_FALSE(first["etag"].empty()) << path;
    // Sending the validator back unchanged means the client's copy is current, so the answer is a
    // status without a body.
    const Answer again = Get(path, "If-None-Match: " + first["etag"] + "\r\n");
    EXPECT_EQ(again.status, 304) << path;
    EXPECT_EQ(again.body, "") << path;
  }
  EXPECT_EQ(Get("/app/app-ABCD1234.js").headers.count("etag"), 1u);
  // The token's exchange and the live routes are never stored; the page carries the screen.
  Client c(port_);
  // Sent without a cookie, since this is the request that signs the client in.
  c.Send("GET /?token=" + std::string(kToken) + " HTTP/1.1\r\n" + Host() + "\r\n");
  EXPECT_EQ(ReadAnswer(c)["cache-control"], "no-store");
  EXPECT_EQ(Get("/")["cache-control"], "no-store");
}

// The model in the page, as the page reads it: the block's text between its tags.
std::string ModelBlock(const std::string& page, std::string& version) {
  // The text searched for ends inside the opening tag, just after the quote that begins the
  // version number.
  const std::string open = R"(<script type="application/json" id="entrena-model" data-version=")";
  const std::size_t at = page.find(open);
  if (at == std::string::npos) return {};
  const std::size_t quote = page.find('"', at + open.size());
  version = page.substr(at + open.size(), quote - at - open.size());
  const std::size_t end = page.find("</script>", quote);
  // Two characters are skipped, the closing quote of the version and the end of the tag. If the
  // page has no such block, the result is empty and version is left as it was.
  return page.substr(quote + 2, end - quote - 2);
}

TEST_F(HttpServer, ThePageComesWithTheScreenAsItIsAndNothingItShowsEndsItsBlock) {
  // Written before the server starts. This page has a head and a body, so the place where the
  // block is put can be checked.
  WriteFile(root_->Path() / "page/index.html",
            "<!DOCTYPE html><html><head><title>Entrena</title></head><body></body></html>");
  Start();
  // A screen whose texts hold what would end the block, or open a script, if written as is.
  const auto shown = nlohmann::json::parse(
      R"({"nodes": [{"id": 4, "path": "Canvas/Nombre", "text": {"value": "</script><script>alert(1)</script> <!-- </SCRIPT"}}]})");
  model_.Publish(shown);
  const Answer a = Get("/");
  ASSERT_EQ(a.status, 200);
  std::string version;
  const std::string block = ModelBlock(a.body, version);
  ASSERT_FALSE(block.empty()) << a.body;
  EXPECT_EQ(version, std::to_string(model_.Version()));
  // An HTML parser ends a script block at its closing tag even inside a JSON string. With no '<'
  // at all in the block nothing can be taken for a tag, and since JSON can write that character as
  // an escape, the parsed model below is still equal.
  EXPECT_EQ(block.find('<'), std::string::npos) << block;
  EXPECT_EQ(nlohmann::json::parse(block), shown);
  // Inside the head, the page's own text kept around it.
  EXPECT_EQ(a.body.rfind("<!DOCTYPE html><html><head><title>Entrena</title><script", 0), 0u);
  EXPECT_NE(a.body.find("</script>\n</head><body></body></html>"), std::string::npos) << a.body;
}

TEST_F(HttpServer, AStreamSinceAVersionTheStreamStillHasBringsOnlyWhatCameAfterIt) {
  Start();
  const long first = model_.Version();
  model_.Publish(nlohmann::json::parse(R"({"nodes": [], "frame": 2})"));
  model_.Publish(nlohmann::json::parse(R"({"nodes": [], "frame": 3})"));
  const long latest = model_.Version();
  const auto stream = [&](const std::string& since) {
    Client c(port_);
    c.Send("GET /events" + since + " HTTP/1.1\r\n" + Host() + Cookie() + "\r\n");
    // An event stream stays open, so there is no end to wait for. The id line of the latest
    // version shows that everything up to it has arrived.
    return c.ReadUntil("id: " + std::to_string(latest) + "\n");
  };
  const std::string after = stream("?since=" + std::to_string(first));
  // From the version the client names, two patches lead to the latest one. A whole model here
  // would mean that the number was ignored.
  EXPECT_EQ(after.find("event: model"), std::string::npos) << after;
  EXPECT_NE(after.find("event: patch\nid: " + std::to_string(first + 1) + "\n"), std::string::npos)
      << after;
  // Nothing, a version it never had, or not a number: the whole model.
  for (const std::string& since :
       {std::string(), std::string("?since=") + std::to_string(latest + 5),
        std::string("?since=-1"), std::string("?since=2x")}) {
    // A version the stream cannot continue from is not an error. The client gets the full state,
    // and no patch that it has no base for.
    const std::string got = stream(since);
    EXPECT_NE(got.find("event: model\nid: " + std::to_string(latest) + "\n"), std::string::npos)
        << since << ": " << got;
    EXPECT_EQ(got.find("event: patch"), std::string::npos) << since;
  }
}

TEST_F(HttpServer, FilesAreNotReachedThroughLinksThatLeaveTheirFolder) {
  Start();
  EXPECT_EQ(Get("/page/about.html").status, 200);
  // The key in the path stands in for the cookie, which this request does not send.
  EXPECT_EQ(Get("/page/" + std::string(kKey) + "/about.html", {}, false).status, 200);
  for (const std::string& path :
       {std::string("/page/leak.html"), "/page/" + std::string(kKey) + "/leak.html",
        std::string("/assets/leak.svg")}) {
    // A link that leaves its folder is answered like a file that does not exist.
    const Answer a = Get(path);
    EXPECT_EQ(a.status, 404) << path;
    EXPECT_EQ(a.body.find("SECRET"), std::string::npos) << path;
  }
}

TEST_F(HttpServer, NoPageOfAnotherOriginMayFrameTheAppOrItsPages) {
  Start();
  // The same three loopback names that pass the host check, each with the actual port. They are
  // searched for as one text, so their order matters.
  const std::string origins = "frame-ancestors http://127.0.0.1:" + std::to_string(port_) +
                              " http://localhost:" + std::to_string(port_) +
                              " http://[::1]:" + std::to_string(port_);
  for (const std::string& path : {std::string("/"), std::string("/app/app-ABCD1234.js"),
                                  "/page/" + std::string(kKey) + "/about.html"}) {
    const Answer a = Get(path);
    EXPECT_EQ(a.status, 200) << path;
    EXPECT_NE(a["content-security-policy"].find(origins), std::string::npos)
        << path << ": " << a["content-security-policy"];
    EXPECT_EQ(a["x-frame-options"], "SAMEORIGIN") << path;
  }
  // The sandbox lets a page's scripts run, but the page is treated as having an origin of its own
  // and not the app's.
  EXPECT_NE(Get("/page/about.html")["content-security-policy"].find("sandbox allow-scripts"),
            std::string::npos);
}

TEST_F(HttpServer, ABodyOverItsLimitIsRefusedBeforeItIsRead) {
  Start();
  // Only the head is sent: a server that read the body first would wait for it and answer
  // nothing.
  for (const auto& [path, length] :
       {std::pair{"/input", 64 * 1024 + 1}, std::pair{"/import", 16 * 1024 * 1024 + 1}}) {
    Client c(port_);
    // Each length is one byte over its limit: 65537 for an input and 16777217 for an import.
    c.Send(std::string("POST ") + path + " HTTP/1.1\r\n" + Host() + Cookie() + Origin() +
           "Content-Type: application/json\r\nContent-Length: " + std::to_string(length) +
           "\r\n\r\n");
    const Answer a = ReadAnswer(c);
    EXPECT_EQ(a.status, 413) << path;
    EXPECT_NE(a.body.find("larger than"), std::string::npos) << a.body;
  }
}

TEST_F(HttpServer, AnInputTheAppDidNotTakeInTimeIsAnswered503AndNeverApplied) {
  Start();  // nothing takes inputs off the queue here
  const std::string body = R"({"type": "press", "id": 3})";
  Client c(port_);
  c.Send("POST /input HTTP/1.1\r\n" + Host() + Cookie() + Origin() +
         "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body);
  const Answer a = ReadAnswer(c);
  EXPECT_EQ(a.status, 503);
  EXPECT_NE(a.body.find("not applied"), std::string::npos) << a.body;
  // The client was told that the input was not applied. If it stayed in the queue, a later frame
  // would make that answer untrue.
  EXPECT_EQ(inputs_.Size(), 0u) << "the refused input is still queued, to be applied later";
}

TEST_F(HttpServer, SlowClientsDoNotStarveThePage) {
  // The limit for a request is made long, so the server cannot get free by dropping the slow
  // clients while the test runs.
  Start([](web::ServerConfig& config) { config.requestSeconds = kGiveUpSeconds; });
  // Forty clients that began a request and send nothing more.
  std::vector<std::unique_ptr<Client>> slow;
  for (int i = 0; i < 40; ++i) {
    slow.push_back(std::make_unique<Client>(port_));
    ASSERT_TRUE(slow.back()->Connected());
    // The text stops in the middle of a header name, so none of these requests is complete.
    slow.back()->Send("GET / HTTP/1.1\r\nHo");
  }
  const Answer a = Get("/");
  EXPECT_EQ(a.status, 200);
  // Answered while every slow client still holds its connection.
  for (auto& s : slow) EXPECT_TRUE(s->StillOpen());
}

TEST_F(HttpServer, ARequestThatDoesNotArriveInTimeIsDropped) {
  Start([](web::ServerConfig& config) { config.requestSeconds = 0.2; });
  Client c(port_);
  c.Send("GET / HTTP/1.1\r\nX-Slow: ");
  // A byte now and then, as a client that means to hold a thread does, until the server ends
  // the connection (or this gives up).
  bool dropped = false;
  // At 20 tries a second this goes on for up to kGiveUpSeconds.
  for (int i = 0; i < kGiveUpSeconds * 20 && !dropped; ++i) {
    // The bytes come 50 ms apart, well within the 0.2 seconds allowed. A limit on the pause
    // between bytes would never be reached, so the time has to be counted for the request as a
    // whole.
    dropped = !c.Send("a") || !c.StillOpen();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(dropped);
}

TEST_F(HttpServer, AStreamThePageClosedGivesItsPlaceUpAtOnce) {
  Start([](web::ServerConfig& config) { config.maxStreams = 2; });
  const std::string request = "GET /events HTTP/1.1\r\n" + Host() + Cookie() + "\r\n";
  // Each client is closed at the end of its round. With two places, a server that noticed this
  // only later would refuse one of the next rounds.
  for (int i = 0; i < 50; ++i) {
    Client c(port_);
    c.Send(request);
    const std::string got = c.ReadUntil("event: model");
    ASSERT_NE(got.find("200 OK"), std::string::npos) << "stream " << i << ": " << got;
    ASSERT_NE(got.find("event: model"), std::string::npos) << got;
  }
  // Live streams still keep theirs.
  Client a(port_), b(port_), c(port_);
  for (Client* s : {&a, &b}) {
    s->Send(request);
    s->ReadUntil("event: model");
  }
  // Both places are now held by open streams, so the third client must be refused with 429.
  c.Send(request);
  EXPECT_NE(c.ReadUntil("\r\n\r\n").find("429"), std::string::npos);
}

TEST(HttpServerPorts, APortAnotherServerHoldsIsFoundTakenAndAnotherChosen) {
  web::ModelStream model;
  web::InputQueue inputs;
  web::ServerConfig config;
  config.token = kToken;
  web::Server first(config, model, inputs);
  std::string why, note;
  bool taken = false;
  ASSERT_TRUE(first.Bind(why, taken, note)) << why;
  EXPECT_FALSE(taken);
  // Asking for the port the first server holds forces the clash. Bind still succeeds: it reports
  // the port as taken and settles on another.
  config.port = first.Port();
  web::Server second(config, model, inputs);
  ASSERT_TRUE(second.Bind(why, taken, note)) << why;
  EXPECT_TRUE(taken);
  EXPECT_NE(second.Port(), first.Port());
}

TEST(HttpServerPorts, WhenOnlyTheIpv6LoopbackIsTakenTheServerSaysSo) {
  const int v6 = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  socklen_t length = sizeof a;
  // The port is left at 0, so the system picks a free one, and getsockname reads it back for the
  // server to ask for.
  if (v6 < 0 || ::bind(v6, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    GTEST_SKIP() << "this system has no [::1]";
  }
  ASSERT_EQ(::listen(v6, 1), 0);
  ::getsockname(v6, reinterpret_cast<sockaddr*>(&a), &length);
  web::ModelStream model;
  web::InputQueue inputs;
  web::ServerConfig config;
  config.token = kToken;
  config.port = ntohs(a.sin6_port);
  web::Server server(config, model, inputs);
  std::string why, note;
  bool taken = false;
  ASSERT_TRUE(server.Bind(why, taken, note)) << why;
  // Another program may hold the same port number on the IPv4 loopback. The server then moves to a
  // different port and the note about this one does not apply.
  if (!taken) {
    EXPECT_NE(note.find("[::1]:" + std::to_string(config.port) + " could not be bound"),
              std::string::npos)
        << note;
  }
  ::close(v6);
}

// ---- the checks alone --------------------------------------------------------------------

TEST(Authorise, EveryRequestIsCheckedBeforeItsBodyIsRead) {
  // Times are passed in as plain numbers of seconds, so the code's lifetime can be tested without
  // waiting.
  web::OneTimeCode code;
  const std::string opening = code.Issue(100);
  web::Access access;
  access.port = 8765;
  access.token = kToken;
  access.pagesKey = kKey;
  access.code = &code;
  access.now = 101;
  const std::string ours = std::string("entrena_8765=") + kToken;
  using Kind = web::Verdict::Kind;
  struct Case {
    const char* name;
    web::RequestHead head;
    Kind kind;
    int status;
  };
  auto head = [](std::string method, std::string path, std::string cookies) {
    web::RequestHead h;
    h.method = std::move(method);
    h.path = std::move(path);
    h.host = "127.0.0.1:8765";
    h.cookies = std::move(cookies);
    return h;
  };
  // Takes the head by value, so each case changes its own copy.
  auto with = [](web::RequestHead h, auto change) {
    change(h);
    return h;
  };
  // A cookie name may occur more than once in a request, so a wrong value in front must not hide
  // the right one behind it. The token is not accepted where the frame's key belongs, and a valid
  // cookie does not make up for a wrong host or origin.
  const Case cases[] = {
      {"the cookie", head("GET", "/", ours), Kind::kPass, 0},
      {"no cookie", head("GET", "/", ""), Kind::kRefuse, 401},
      {"a wrong cookie", head("GET", "/", "entrena_8765=nope"), Kind::kRefuse, 401},
      {"another page's cookie of the name first",
       head("GET", "/events", "entrena_8765=planted; x=1; " + ours), Kind::kPass, 0},
      {"another port's cookie", head("GET", "/", std::string("entrena_8766=") + kToken),
       Kind::kRefuse, 401},
      {"another host", with(head("GET", "/", ours), [](auto& h) { h.host = "evil.example:8765"; }),
       Kind::kRefuse, 403},
      {"the token in the address", with(head("GET", "/", ""), [](auto& h) { h.token = kToken; }),
       Kind::kSignIn, 303},
      {"a wrong token", with(head("GET", "/", ""), [](auto& h) { h.token = "0000"; }),
       Kind::kRefuse, 401},
      {"the frame's key", head("GET", std::string("/page/") + kKey + "/about.html", ""),
       Kind::kFramePage, 0},
      {"the token as the frame's key", head("GET", std::string("/page/") + kToken + "/a.html", ""),
       Kind::kRefuse, 401},
      {"an input from another origin",
       with(head("POST", "/input", ours), [](auto& h) { h.origin = "http://evil.example"; }),
       Kind::kRefuse, 403},
      {"an input of the page",
       with(head("POST", "/input", ours),
            [](auto& h) {
              h.origin = "http://localhost:8765";
              // Exactly 64 * 1024, which is still allowed. The next case is one byte more.
              h.contentLength = "65536";
            }),
       Kind::kPass, 0},
      {"an input over 64 KiB",
       with(head("POST", "/input", ours),
            [](auto& h) {
              h.origin = "http://localhost:8765";
              h.contentLength = "65537";
            }),
       Kind::kRefuse, 413},
      {"an import of 16 MiB",
       with(head("POST", "/import", ours),
            [](auto& h) {
              h.origin = "http://localhost:8765";
              h.contentLength = std::to_string(16 << 20);
            }),
       Kind::kPass, 0},
      {"an absurd length",
       with(head("POST", "/import", ours),
            [](auto& h) {
              h.origin = "http://localhost:8765";
              // Too large for a 64-bit integer, whose unsigned maximum is about 1.8e19. It must be
              // refused as too long, not wrap round to a small number.
              h.contentLength = "99999999999999999999";
            }),
       Kind::kRefuse, 413},
  };
  for (const Case& c : cases) {
    const web::Verdict v = web::Authorise(c.head, access);
    EXPECT_EQ(v.kind, c.kind) << c.name << ": " << v.why;
    EXPECT_EQ(v.status, c.status) << c.name;
  }
  // The opening code works once, and only within its seconds.
  const web::RequestHead opened = with(head("GET", "/", ""), [&](auto& h) { h.code = opening; });
  // The first use spends the code, so the order of these two calls matters. The same request is
  // then refused like one without any sign-in.
  EXPECT_EQ(web::Authorise(opened, access).kind, Kind::kSignIn);
  EXPECT_EQ(web::Authorise(opened, access).status, 401);
  const std::string late = code.Issue(200);
  // One second past the lifetime, counted from the time of issue at 200.
  access.now = 200 + web::OneTimeCode::kLifetimeSeconds + 1;
  EXPECT_EQ(
      web::Authorise(with(head("GET", "/", ""), [&](auto& h) { h.code = late; }), access).status,
      401);
}

// ---- the input queue ----------------------------------------------------------------------

TEST(InputQueue, IsBoundedAndAnInputTakenBackIsNeverHandedOn) {
  web::InputQueue queue(3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(queue.Push(web::PressInput{i}).has_value()) << i;
  EXPECT_FALSE(queue.Push(web::PressInput{9}).has_value());
  EXPECT_EQ(queue.Size(), 3u);
  // Taking the items empties the queue, which makes room for the push that follows.
  auto ticket = queue.TakeAll();
  ASSERT_EQ(ticket.size(), 3u);
  const auto pushed = queue.Push(web::PressInput{4});
  ASSERT_TRUE(pushed);
  // Withdrawing works only while the input is still queued. The second attempt fails because the
  // first has removed it, and TakeAll then finds nothing.
  EXPECT_TRUE(queue.Withdraw(pushed->id));
  EXPECT_FALSE(queue.Withdraw(pushed->id));
  EXPECT_TRUE(queue.TakeAll().empty());
  // Whoever takes an item has to fulfil its promise. Here no one waits for the result, so an empty
  // one is enough.
  for (auto& item : ticket) item.done.set_value({});
}

TEST(InputQueue, WhatTheServerAnswersIsWhatTheFrameThreadDid) {
  // The frame thread takes the input at any moment before, during or after the server's wait
  // ends: either it applied it and the answer says applied, or it never saw it.
  for (int round = 0; round < 200; ++round) {
    web::InputQueue queue;
    std::atomic<bool> answered{false};
    // An ordinary bool is enough because it is read only after join, which makes the thread's
    // write visible.
    bool applied = false;
    std::thread frame([&] {
      while (!answered) {
        std::vector<web::InputQueue::Item> items = queue.TakeAll();
        if (items.empty()) {
          std::this_thread::yield();
          continue;
        }
        applied = true;
        items[0].done.set_value({true, {}, 1, {}, {}});
        return;
      }
    });
    // With no time to wait, the attempt to take the input back runs into the frame thread's
    // TakeAll. Only one of them may get the input.
    const web::QueuedResult result =
        web::RunOnFrame(queue, web::PressInput{3}, std::chrono::milliseconds(0));
    // Set before join, since a frame thread that never sees the input leaves its loop only through
    // this flag.
    answered = true;
    frame.join();
    const bool saysApplied =
        result.kind == web::QueuedResult::Kind::kDone && result.outcome.applied;
    ASSERT_EQ(saysApplied, applied) << "round " << round;
  }
}

}  // namespace
