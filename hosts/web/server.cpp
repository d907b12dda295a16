#include "hosts/web/server.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <system_error>

#include "app/state/progress_file.hpp"
#include "engine/core/log.hpp"
#include "engine/web/web.hpp"
#include "hosts/web/input_apply.hpp"

namespace web {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// ---- connections ----------------------------------------------------------------------------

// One client connection as the library reads and writes it: reads are buffered, and the
// request being read must arrive whole by its deadline; writes go out whole or fail.
class Connection final : public httplib::Stream {
 public:
  Connection(int socket, int stopFd, const ServerConfig& config)
      : socket_(socket), stopFd_(stopFd), config_(config) {}

  // Waits for the first byte of the next request, up to the keep-alive time; false when none
  // came, the other end closed, or the server is stopping.
  bool AwaitRequest() {
    if (start_ < end_) return Begin();
    if (!Wait(POLLIN, Millis(config_.keepAliveSeconds))) return false;
    return Begin();
  }
  // The response being written is the connection's last.
  void CloseAfter() { closeAfter_ = true; }
  bool ClosingAfter() const { return closeAfter_ || lateRequest_; }
  // Whether the other end has closed the connection (or reset it).
  bool PeerGone() const {
    pollfd p{socket_, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
  }

  bool is_readable() const override {
    return start_ < end_ || const_cast<Connection*>(this)->Wait(POLLIN, ReadTimeout());
  }
  bool is_writable() const override {
    return const_cast<Connection*>(this)->Wait(POLLOUT, Millis(5)) && !PeerGone();
  }
  ssize_t read(char* ptr, size_t size) override {
    if (start_ == end_) {
      if (!Wait(POLLIN, ReadTimeout())) {
        // Whatever the library answers, a request that did not arrive in time is the last.
        lateRequest_ = true;
        return -1;
      }
      ssize_t n;
      do {
        n = ::recv(socket_, buffer_, sizeof buffer_, 0);
      } while (n < 0 && errno == EINTR);
      if (n <= 0) return n;
      start_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    const std::size_t n = std::min(size, end_ - start_);
    std::memcpy(ptr, buffer_ + start_, n);
    start_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    for (std::size_t done = 0; done < size;) {
      if (!Wait(POLLOUT, Millis(5))) return -1;
      const ssize_t n = ::send(socket_, ptr + done, size - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -1;
      done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    Address(::getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    Address(::getsockname, ip, port);
  }
  socket_t socket() const override { return socket_; }

 private:
  static int Millis(double seconds) { return static_cast<int>(seconds * 1000); }

  bool Begin() {
    deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(config_.requestSeconds));
    return true;
  }
  // Reads wait at most until the request's deadline.
  int ReadTimeout() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    return static_cast<int>(std::max<long>(0, left.count()));
  }
  // Waits for `events` on the socket for up to `ms`; false on time-out, error or stop.
  bool Wait(short events, int ms) {
    pollfd fds[2] = {{socket_, events, 0}, {stopFd_, POLLIN, 0}};
    int n;
    do {
      n = ::poll(fds, stopFd_ >= 0 ? 2 : 1, ms);
    } while (n < 0 && errno == EINTR);
    return n > 0 && fds[1].revents == 0 && (fds[0].revents & (events | POLLHUP | POLLERR)) != 0;
  }
  template <class Get>
  void Address(Get get, std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ip.clear();
    port = -1;
    if (get(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
      const auto* a = reinterpret_cast<const sockaddr_in*>(&address);
      ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
      port = ntohs(a->sin_port);
    } else if (address.ss_family == AF_INET6) {
      const auto* a = reinterpret_cast<const sockaddr_in6*>(&address);
      ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
      port = ntohs(a->sin6_port);
    }
    ip = text;
  }

  int socket_;
  int stopFd_;
  const ServerConfig& config_;
  Clock::time_point deadline_ = Clock::now();
  char buffer_[4096];
  std::size_t start_ = 0, end_ = 0;
  bool closeAfter_ = false;
  bool lateRequest_ = false;
};

constexpr int kRequestsPerConnection = 100;

// The connection the calling server thread serves (handlers run on it).
thread_local Connection* tConnection = nullptr;
// What the request being handled accepts as encodings: taken off the request, so that the
// library compresses nothing itself (the page's files are compressed when they are built).
thread_local std::string tAcceptEncoding;

// Threads made as connections need them, up to a limit, and kept for the next ones.
class ConnectionThreads final : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(int max) : max_(static_cast<std::size_t>(std::max(1, max))) {}
  void enqueue(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(fn));
    if (idle_ == 0 && threads_.size() < max_) {
      threads_.emplace_back([this] { Work(); });
    } else {
      ready_.notify_one();
    }
  }
  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    while (true) {
      ++idle_;
      ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t max_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace

// The library's server, serving each connection through a Connection.
class Listener final : public httplib::Server {
 public:
  Listener(const ServerConfig& config, int stopFd) : config_(config), stopFd_(stopFd) {
    const int threads = config.threads;
    new_task_queue = [threads] { return new ConnectionThreads(threads); };
    // Only the address may be reused (a port in TIME_WAIT after a restart), never a port
    // another process listens on: a taken port is found taken.
    set_socket_options([](socket_t sock) {
      const int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    set_tcp_nodelay(true);
  }
  // The listening socket's backlog, once bound.
  void SetBacklog(int backlog) { ::listen(svr_sock_, backlog); }

 private:
  bool process_and_close_socket(socket_t sock) override {
    // Headers and body go out as they are written, without waiting for an acknowledgement.
    const int yes = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    Connection connection(sock, stopFd_, config_);
    tConnection = &connection;
    bool closed = false;
    for (int left = kRequestsPerConnection; left > 0 && !closed; --left) {
      if (!connection.AwaitRequest()) break;
      if (!process_request(connection, left == 1, closed, [](httplib::Request& req) {
            // Ranges are answered by the file routes alone; the library would cut any body.
            req.ranges.clear();
            tAcceptEncoding = req.get_header_value("Accept-Encoding");
            req.headers.erase("Accept-Encoding");
          })) {
        break;
      }
      if (connection.ClosingAfter()) break;
    }
    tConnection = nullptr;
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
  }

  const ServerConfig& config_;
  int stopFd_;
};

namespace {

// The page's built files whose names carry a hash of their content never change.
constexpr const char* kImmutable = "public, max-age=31536000, immutable";
constexpr const char* kRevalidate = "no-cache";

void Secure(httplib::Response& res, const std::string& policy) {
  const std::pair<const char*, const char*> headers[] = {
      {"Content-Security-Policy", policy.c_str()},
      {"X-Frame-Options", "SAMEORIGIN"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
      {"Cache-Control", "no-store"},
  };
  for (const auto& [name, value] : headers) {
    if (!res.has_header(name)) res.set_header(name, value);
  }
}

// Whether an Accept-Encoding header accepts `coding` (with a weight above zero).
bool Accepts(std::string_view header, std::string_view coding) {
  while (!header.empty()) {
    const std::size_t comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    const std::size_t semicolon = item.find(';');
    std::string_view name = item.substr(0, semicolon);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name != coding) continue;
    if (semicolon == std::string_view::npos) return true;
    std::string_view weight = item.substr(semicolon + 1);
    while (!weight.empty() && weight.front() == ' ') weight.remove_prefix(1);
    return !(weight.starts_with("q=0") && weight.find_first_not_of("q=0.", 0) == std::string::npos);
  }
  return false;
}

// A validator of `bytes`: 64 bits of FNV-1a, quoted.
std::string ETagOf(std::string_view bytes, std::string_view coding) {
  std::uint64_t h = 1469598103934665603ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string tag = "\"";
  for (int shift = 60; shift >= 0; shift -= 4) tag += kHex[(h >> shift) & 0xF];
  if (!coding.empty()) tag += "-" + std::string(coding);
  return tag + "\"";
}

// The one range of "bytes=FIRST-LAST", "bytes=FIRST-" or "bytes=-SUFFIX" in a Range header, for
// a body of `size` bytes: [first, last]. Nothing for a header of another form or several
// ranges (the whole body is sent); `unsatisfiable` when the range lies past the body.
std::optional<std::pair<std::size_t, std::size_t>> OneRange(std::string_view header,
                                                            std::size_t size, bool& unsatisfiable) {
  unsatisfiable = false;
  constexpr std::string_view kUnit = "bytes=";
  if (!header.starts_with(kUnit)) return std::nullopt;
  header.remove_prefix(kUnit.size());
  const std::size_t dash = header.find('-');
  if (dash == std::string_view::npos || header.find(',') != std::string_view::npos) {
    return std::nullopt;
  }
  auto number = [](std::string_view digits) -> std::optional<std::size_t> {
    if (digits.empty() || digits.size() > 18 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return std::nullopt;
    }
    return static_cast<std::size_t>(std::stoull(std::string(digits)));
  };
  const auto first = number(header.substr(0, dash));
  const auto last = number(header.substr(dash + 1));
  if (!first) {
    if (!last) return std::nullopt;
    if (*last == 0 || size == 0) {
      unsatisfiable = true;
      return std::nullopt;
    }
    return std::pair{size - std::min(*last, size), size - 1};
  }
  if (!header.substr(dash + 1).empty() && (!last || *last < *first)) return std::nullopt;
  if (*first >= size) {
    unsatisfiable = true;
    return std::nullopt;
  }
  return std::pair{*first, std::min(last.value_or(size - 1), size - 1)};
}

// The answer being made is the connection's last.
void EndWith(httplib::Response& res) {
  if (tConnection) tConnection->CloseAfter();
  res.set_header("Connection", "close");
}

// Reads the request's body into `body`, at most `limit` bytes: 0 when it was read whole, 413
// when there was more (the rest is left unread, and the connection ends with the answer), 400
// when it did not arrive whole.
int ReadBody(const httplib::ContentReader& reader, std::size_t limit, std::string& body,
             httplib::Response& res) {
  bool over = false;
  const bool read = reader([&](const char* data, std::size_t length) {
    over = body.size() + length > limit;
    if (!over) body.append(data, length);
    return !over;
  });
  if (over || !read) EndWith(res);
  return over ? 413 : read ? 0 : 400;
}

constexpr const char* kBodyCut = "the body did not arrive whole";

// The page with the latest model in it, as a data block that the page reads before it follows
// the stream from that version on: the first screen waits for no second request. Every '<' of
// the JSON text is written as \u003c (in JSON it can only stand inside a string), so nothing the
// model shows can end the block. Without a model, or a page without a head, the page as it is.
std::string WithModel(std::string page, const StreamEvent& model) {
  const std::size_t head = page.find("</head>");
  if (model.version <= 0 || head == std::string::npos) return page;
  std::string block = R"(<script type="application/json" id="entrena-model" data-version=")" +
                      std::to_string(model.version) + R"(">)";
  block.reserve(block.size() + model.data.size() + 16);
  for (const char c : model.data) {
    if (c == '<') {
      block += "\\u003c";
    } else {
      block += c;
    }
  }
  block += "</script>\n";
  page.insert(head, block);
  return page;
}

// The version a stream's page already has (`since`, a number): 0, nothing, for anything else.
long SinceOf(const httplib::Request& req) {
  const std::string since = req.get_param_value("since");
  long version = 0;
  const auto [end, error] = std::from_chars(since.data(), since.data() + since.size(), version);
  if (error != std::errc() || end != since.data() + since.size() || version < 0) return 0;
  return version;
}

bool HashedName(std::string_view name) {
  // NAME-HASH.EXT, the hash being 8 capitals or digits.
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot < 9 || name[dot - 9] != '-') return false;
  const std::string_view hash = name.substr(dot - 8, 8);
  return std::all_of(hash.begin(), hash.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

}  // namespace

// ---- StreamSlots ----------------------------------------------------------------------------

std::shared_ptr<StreamSlots::Slot> StreamSlots::Open(int socket, bool& evicted) {
  std::lock_guard lock(mutex_);
  evicted = false;
  if (static_cast<int>(slots_.size()) >= max_) {
    std::erase_if(slots_, [&](const std::shared_ptr<Slot>& s) {
      pollfd p{s->socket, POLLRDHUP, 0};
      const bool gone =
          ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
      if (gone) s->gone = true;
      evicted = evicted || gone;
      return gone;
    });
  }
  if (static_cast<int>(slots_.size()) >= max_) return nullptr;
  auto slot = std::make_shared<Slot>();
  slot->socket = socket;
  slots_.push_back(slot);
  return slot;
}

void StreamSlots::Close(const std::shared_ptr<Slot>& slot) {
  std::lock_guard lock(mutex_);
  std::erase(slots_, slot);
}

int StreamSlots::Open() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(slots_.size());
}

// ---- Server ---------------------------------------------------------------------------------

Server::Server(ServerConfig config, ModelStream& model, InputQueue& inputs)
    : config_(std::move(config)),
      model_(model),
      inputs_(inputs),
      stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      streams_(config_.maxStreams) {}

Server::~Server() {
  Stop();
  if (stopFd_ >= 0) ::close(stopFd_);
}

std::string Server::OpenCode() { return code_.Issue(Seconds(Clock::now())); }

void Server::Configure(Listener& server) {
  auto refuse = [this](httplib::Response& res, int status, const std::string& why) {
    res.status = status;
    res.set_content(why + "\n", "text/plain; charset=utf-8");
    Secure(res, policy_);
  };
  auto json = [this](httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
    Secure(res, policy_);
  };

  // Serves `folder/name` when `name` is a plain name of a served kind; 404 otherwise. The file
  // is opened beneath its folder without leaving it through a link; the page's own files are
  // sent as compressed when built, where the client takes that.
  auto serveFile = [this, refuse](const httplib::Request& req, httplib::Response& res,
                                  const std::filesystem::path& folder, const std::string& name,
                                  const char* caching, const std::string& policy) {
    const std::string_view type = ContentTypeFor(name);
    if (!PlainFileName(name) || type.empty()) return refuse(res, 404, "not found");
    engine::Log log;
    std::optional<std::string> bytes;
    std::string coding;
    const bool built = folder == config_.page;
    const bool ranged = req.has_header("Range");
    if (built && !ranged) {
      for (const auto& [accepted, suffix] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
        if (!Accepts(tAcceptEncoding, accepted)) continue;
        bytes = engine::ReadAllBytes(log, folder.string(), name + suffix);
        if (bytes) {
          coding = accepted;
          break;
        }
      }
    }
    if (!bytes) bytes = engine::ReadAllBytes(log, folder.string(), name);
    if (!bytes) return refuse(res, 404, "not found");
    const std::string tag = ETagOf(*bytes, coding);
    res.set_header("Content-Security-Policy", policy);
    res.set_header("Cache-Control", caching);
    res.set_header("ETag", tag);
    res.set_header("Accept-Ranges", "bytes");
    if (built) res.set_header("Vary", "Accept-Encoding");
    if (req.get_header_value("If-None-Match") == tag) {
      res.status = 304;
      Secure(res, policy_);
      return;
    }
    if (!coding.empty()) res.set_header("Content-Encoding", coding);
    bool unsatisfiable = false;
    const bool current = !req.has_header("If-Range") || req.get_header_value("If-Range") == tag;
    const auto range = ranged && current
                           ? OneRange(req.get_header_value("Range"), bytes->size(), unsatisfiable)
                           : std::nullopt;
    if (unsatisfiable) {
      res.set_header("Content-Range", "bytes */" + std::to_string(bytes->size()));
      return refuse(res, 416, "the range asked for lies past the file's end");
    }
    if (range) {
      res.status = 206;
      res.set_header("Content-Range", "bytes " + std::to_string(range->first) + "-" +
                                          std::to_string(range->second) + "/" +
                                          std::to_string(bytes->size()));
      res.set_content(bytes->substr(range->first, range->second - range->first + 1),
                      std::string(type));
    } else {
      res.status = 200;
      res.set_content(*bytes, std::string(type));
    }
    Secure(res, policy_);
  };

  // Hands `input` to the frame thread; answers 503 when it was not taken (and so will never be
  // applied) and gives nothing then.
  auto runOnFrame = [this, json](PageInput input,
                                 httplib::Response& res) -> std::optional<InputOutcome> {
    QueuedResult result = RunOnFrame(inputs_, std::move(input), config_.inputWait);
    switch (result.kind) {
      case QueuedResult::Kind::kFull:
        json(res, 503, {{"applied", false}, {"error", "too many inputs at once; try again"}});
        return std::nullopt;
      case QueuedResult::Kind::kNotTaken:
        json(res, 503,
             {{"applied", false},
              {"error", "the app did not take the input in time; it was not applied"}});
        return std::nullopt;
      case QueuedResult::Kind::kDone:
        break;
    }
    return std::move(result.outcome);
  };

  // What the library says of a connection in its Keep-Alive header.
  server.set_keep_alive_max_count(kRequestsPerConnection);
  server.set_keep_alive_timeout(static_cast<time_t>(config_.keepAliveSeconds));
  server.set_read_timeout(static_cast<time_t>(config_.requestSeconds), 0);
  server.set_write_timeout(5, 0);
  // The body limits are said by Authorise before the body is read; this only caps what is read.
  server.set_payload_max_length(app::kMaxProgressFileBytes + 1);

  server.set_pre_routing_handler(
      [this, refuse](const httplib::Request& req, httplib::Response& res) {
        RequestHead head;
        head.method = req.method;
        head.path = req.path;
        head.host = req.get_header_value("Host");
        head.origin = req.get_header_value("Origin");
        const auto cookies = req.headers.equal_range("Cookie");
        for (auto it = cookies.first; it != cookies.second; ++it) {
          head.cookies += (head.cookies.empty() ? "" : "; ") + it->second;
        }
        if (req.has_param("token")) head.token = req.get_param_value("token");
        if (req.has_param("code")) head.code = req.get_param_value("code");
        if (req.has_header("Content-Length"))
          head.contentLength = req.get_header_value("Content-Length");
        head.chunked = req.has_header("Transfer-Encoding");
        Access access;
        access.port = port_;
        access.token = config_.token;
        access.pagesKey = config_.pagesKey;
        access.maxBody = config_.maxBody;
        access.maxImport = app::kMaxProgressFileBytes;
        access.code = &code_;
        access.now = Seconds(Clock::now());
        const Verdict verdict = Authorise(head, access);
        switch (verdict.kind) {
          case Verdict::Kind::kPass:
          case Verdict::Kind::kFramePage:
            return httplib::Server::HandlerResponse::Unhandled;
          case Verdict::Kind::kSignIn:
            // The secret leaves the address bar and the history at once; the cookie carries it.
            res.status = 303;
            res.set_header("Location", "/");
            res.set_header("Set-Cookie", TokenCookie(port_, config_.token));
            Secure(res, policy_);
            return httplib::Server::HandlerResponse::Handled;
          case Verdict::Kind::kRefuse:
            break;
        }
        if (verdict.unauthorised) ++unauthorised_;
        // A body refused unread is not read at all: the connection ends with the answer, where
        // the rest of the request would otherwise be read as the next one.
        const std::string length = req.get_header_value("Content-Length");
        if (head.chunked || (!length.empty() && length != "0")) EndWith(res);
        refuse(res, verdict.status, verdict.why);
        return httplib::Server::HandlerResponse::Handled;
      });

  server.set_error_handler([this](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) {
      if (res.status == 413) {
        res.set_content("the body is larger than 64 KiB\n", "text/plain; charset=utf-8");
      } else if (res.status == 404) {
        res.set_content("not found\n", "text/plain; charset=utf-8");
      }
    }
    Secure(res, policy_);
  });

  // The page carries the screen as it is now, so it is never stored, as the stream is not.
  server.Get("/", [this, refuse](const httplib::Request&, httplib::Response& res) {
    engine::Log log;
    std::optional<std::string> page =
        engine::ReadAllBytes(log, config_.page.string(), "index.html");
    if (!page) return refuse(res, 404, "not found");
    res.status = 200;
    res.set_content(WithModel(std::move(*page), model_.Whole()),
                    std::string(ContentTypeFor("index.html")));
    Secure(res, policy_);
  });
  server.Get(R"(/app/(.+))", [this, serveFile](const httplib::Request& req,
                                               httplib::Response& res) {
    const std::string name = req.matches[1];
    serveFile(req, res, config_.page, name, HashedName(name) ? kImmutable : kRevalidate, policy_);
  });
  server.Get(R"(/assets/(.+))",
             [this, serveFile](const httplib::Request& req, httplib::Response& res) {
               serveFile(req, res, config_.assets, req.matches[1], kRevalidate, policy_);
             });
  server.Get(R"(/page/(.+))",
             [this, serveFile, refuse](const httplib::Request& req, httplib::Response& res) {
               std::string name = req.matches[1];
               const std::string key = config_.pagesKey + "/";
               if (!config_.pagesKey.empty() && name.size() > key.size() &&
                   SameSecret(name.substr(0, key.size()), key)) {
                 name = name.substr(key.size());
               }
               // Only the page copies' kinds: the data folder also holds the store and the log.
               if (!name.ends_with(".html") && !name.ends_with(".js") && !name.ends_with(".jpg")) {
                 return refuse(res, 404, "not found");
               }
               serveFile(req, res, config_.pages, name, kRevalidate, pagePolicy_);
             });
  server.Get(R"(/models/(.+))",
             [this, serveFile, refuse](const httplib::Request& req, httplib::Response& res) {
               const std::string name = req.matches[1];
               if (!name.ends_with(".json")) return refuse(res, 404, "not found");
               serveFile(req, res, config_.models, name, kRevalidate, policy_);
             });

  server.Get("/events", [this, refuse](const httplib::Request& req, httplib::Response& res) {
    bool evicted = false;
    std::shared_ptr<StreamSlots::Slot> slot =
        streams_.Open(tConnection ? tConnection->socket() : -1, evicted);
    if (evicted) model_.Wake();
    if (!slot) {
      return refuse(
          res, 429,
          "at most " + std::to_string(config_.maxStreams) + " pages may follow the app at once");
    }
    Secure(res, policy_);
    // A page that came with the model of a version follows on from it.
    auto seen = std::make_shared<long>(SinceOf(req));
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, slot, seen](std::size_t, httplib::DataSink& sink) {
          const std::vector<StreamEvent> events =
              model_.Next(*seen, config_.heartbeatMs, &slot->gone);
          if (slot->gone) return false;
          if (model_.Closed()) {
            sink.done();
            return true;
          }
          if (events.empty()) {
            static constexpr char kAlive[] = ": still here\n\n";
            return sink.write(kAlive, sizeof kAlive - 1);
          }
          std::string text;
          for (const StreamEvent& e : events) text += FormatEvent(e);
          *seen = events.back().version;
          return sink.write(text.data(), text.size());
        },
        [this, slot](bool) { streams_.Close(slot); });
  });

  server.Post("/input", [this, json, runOnFrame](const httplib::Request&, httplib::Response& res,
                                                 const httplib::ContentReader& reader) {
    std::string body;
    if (const int status = ReadBody(reader, config_.maxBody, body, res); status != 0) {
      return json(res, status,
                  {{"applied", false},
                   {"error", status == 413 ? "the body is larger than 64 KiB" : kBodyCut}});
    }
    ParsedInput parsed =
        model_.Read([&](const nlohmann::json* model) { return ParseInput(body, model); });
    if (!parsed.error.empty()) {
      return json(res, 400, {{"applied", false}, {"error", parsed.error}});
    }
    const std::optional<InputOutcome> outcome = runOnFrame(std::move(parsed.input), res);
    if (!outcome) return;
    const InputAnswer answer = AnswerInput(*outcome);
    json(res, answer.status, answer.body);
  });

  // The person's progress as a file to keep: what the store holds, read on the frame thread.
  server.Get("/export", [this, runOnFrame](const httplib::Request&, httplib::Response& res) {
    const std::optional<InputOutcome> outcome = runOnFrame(ExportInput{}, res);
    if (!outcome) return;
    res.status = 200;
    res.set_content(outcome->text, "application/json");
    res.set_header("Content-Disposition", "attachment; filename=\"entrena-progreso.json\"");
    Secure(res, policy_);
  });

  // A progress file from the page: checked whole here, then applied all at once on the frame
  // thread, or nothing of it. What came of an import or an undo: the code and the reason in the
  // app's words for the page, the reason in English for whoever wants the detail.
  auto answer = [json](httplib::Response& res, const InputAnswer& a) {
    json(res, a.status, a.body);
  };
  // An import that would replace stored sessions is made once the person agreed to replace
  // that many (?reemplaza=N); else it is answered 409 "asks-first" with the counts to ask with.
  server.Post("/import",
              [json, runOnFrame, answer](const httplib::Request& req, httplib::Response& res,
                                         const httplib::ContentReader& reader) {
                std::string body;
                const int status = ReadBody(reader, app::kMaxProgressFileBytes, body, res);
                if (status == 400) return json(res, 400, {{"applied", false}, {"error", kBodyCut}});
                if (status == 413) return answer(res, ImportTooLarge());
                std::optional<std::size_t> agreed;
                if (req.has_param("reemplaza")) {
                  const std::string n = req.get_param_value("reemplaza");
                  std::size_t value = 0;
                  const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), value);
                  if (ec == std::errc() && end == n.data() + n.size()) agreed = value;
                }
                InputAnswer refused;
                std::optional<ImportInput> import = ReadImport(body, agreed, refused);
                if (!import) return answer(res, refused);
                const std::optional<InputOutcome> outcome = runOnFrame(std::move(*import), res);
                if (!outcome) return;
                answer(res, AnswerImport(*outcome));
              });
  server.Post("/import/undo",
              [runOnFrame, answer](const httplib::Request&, httplib::Response& res) {
                const std::optional<InputOutcome> outcome = runOnFrame(UndoImportInput{}, res);
                if (!outcome) return;
                answer(res, AnswerUndoImport(*outcome));
              });
}

bool Server::Bind(std::string& why, bool& portTaken, std::string& note) {
  portTaken = false;
  note.clear();
  auto v4 = std::make_unique<Listener>(config_, stopFd_);
  Configure(*v4);
  int port = config_.port;
  if (port == 0 || !v4->bind_to_port("127.0.0.1", port)) {
    portTaken = port != 0;
    port = v4->bind_to_any_port("127.0.0.1");
    if (port <= 0) {
      why = "no port on 127.0.0.1 could be bound";
      return false;
    }
  }
  port_ = port;
  const std::string origins = "http://127.0.0.1:" + std::to_string(port) +
                              " http://localhost:" + std::to_string(port) +
                              " http://[::1]:" + std::to_string(port);
  // No page of another origin may frame the app (and click in it for the person); the app's
  // own web frame shows the page copies.
  policy_ = "default-src 'self'; frame-ancestors " + origins;
  // The shipped pages carry their styles inline; their frame is sandboxed besides.
  pagePolicy_ =
      "default-src 'self'; style-src 'self' 'unsafe-inline'; sandbox allow-scripts; "
      "frame-ancestors " +
      origins;
  v4->SetBacklog(config_.backlog);
  servers_.push_back(std::move(v4));
  auto v6 = std::make_unique<Listener>(config_, stopFd_);
  Configure(*v6);
  v6->set_address_family(AF_INET6);
  errno = 0;
  if (v6->bind_to_port("::1", port_)) {
    v6->SetBacklog(config_.backlog);
    servers_.push_back(std::move(v6));
  } else {
    const int error = errno;
    note = "[::1]:" + std::to_string(port_) + " could not be bound" +
           (error != 0 ? std::string(" (") + std::strerror(error) + ")" : std::string()) +
           "; the app is served at 127.0.0.1 only";
  }
  return true;
}

void Server::Start() {
  for (auto& server : servers_) {
    auto& ended = *ended_.emplace_back(std::make_unique<std::atomic<bool>>(false));
    threads_.emplace_back([s = server.get(), &ended] {
      s->listen_after_bind();
      ended = true;
    });
  }
}

void Server::Stop() {
  model_.Close();
  if (stopFd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(stopFd_, &one, sizeof one);
  }
  // A server stops only once it listens: one asked before that would listen on for good.
  for (std::size_t i = 0; i < threads_.size(); ++i) {
    while (!*ended_[i] && !servers_[i]->is_running()) std::this_thread::yield();
    servers_[i]->stop();
  }
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
  ended_.clear();
}

}  // namespace web
