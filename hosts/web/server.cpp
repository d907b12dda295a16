#include "hosts/web/server.hpp"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "hosts/web/httplib_on_demand.hpp"
#include "hosts/web/security.hpp"

namespace web {

namespace {

constexpr const char* kPolicy = "default-src 'self'";
// The shipped pages carry their styles inline; their frame is sandboxed besides.
constexpr const char* kPagePolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; "
    "sandbox allow-scripts";
constexpr int kStreamWaitMs = 2000;  // a stream with nothing new says so this often
constexpr auto kInputWait = std::chrono::seconds(2);
constexpr const char* kImportTooLarge =
    "the file is larger than a progress file can be (16 MiB); nothing was imported";

void Secure(httplib::Response& res) {
  static constexpr std::pair<const char*, const char*> kHeaders[] = {
      {"Content-Security-Policy", kPolicy},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
      {"Cache-Control", "no-store"},
  };
  for (const auto& [name, value] : kHeaders) {
    if (!res.has_header(name)) res.set_header(name, value);
  }
}

void Refuse(httplib::Response& res, int status, const std::string& why) {
  res.status = status;
  res.set_content(why + "\n", "text/plain; charset=utf-8");
  Secure(res);
}

void JsonAnswer(httplib::Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
  Secure(res);
}

// Serves `folder/name` when `name` is a plain name of a served kind; 404 otherwise.
void ServeFile(httplib::Response& res, const std::filesystem::path& folder,
               const std::string& name) {
  const std::string_view type = ContentTypeFor(name);
  if (!PlainFileName(name) || type.empty()) {
    Refuse(res, 404, "not found");
    return;
  }
  const std::filesystem::path file = folder / name;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    Refuse(res, 404, "not found");
    return;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) {
    Refuse(res, 404, "not found");
    return;
  }
  res.status = 200;
  res.set_content(bytes.str(), std::string(type));
  Secure(res);
}

// Hands `input` to the frame thread and waits for what became of it; nothing, after answering
// 503, when the queue is full or the frame thread did not take it in time.
std::optional<InputOutcome> RunOnFrame(InputQueue& inputs, PageInput input,
                                       httplib::Response& res) {
  auto queued = inputs.Push(std::move(input));
  if (!queued) {
    JsonAnswer(res, 503, {{"applied", false}, {"error", "too many inputs at once; try again"}});
    return std::nullopt;
  }
  if (queued->wait_for(kInputWait) != std::future_status::ready) {
    JsonAnswer(res, 503, {{"applied", false}, {"error", "the app did not take the input in time"}});
    return std::nullopt;
  }
  return queued->get();
}

}  // namespace

// ---- InputQueue -----------------------------------------------------------------------------

std::optional<std::future<InputOutcome>> InputQueue::Push(PageInput input) {
  std::lock_guard lock(mutex_);
  if (closed_ || items_.size() >= capacity_) return std::nullopt;
  items_.push_back({std::move(input), {}});
  auto future = items_.back().done.get_future();
  arrived_.notify_one();
  return future;
}

std::vector<InputQueue::Item> InputQueue::TakeAll() {
  std::lock_guard lock(mutex_);
  std::vector<Item> out;
  out.reserve(items_.size());
  for (auto& item : items_) out.push_back(std::move(item));
  items_.clear();
  return out;
}

void InputQueue::Wait(double seconds) {
  std::unique_lock lock(mutex_);
  if (seconds <= 0) return;
  arrived_.wait_for(lock, std::chrono::duration<double>(seconds),
                    [&] { return closed_ || !items_.empty(); });
}

void InputQueue::Close() {
  std::deque<Item> left;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    left.swap(items_);
  }
  for (auto& item : left) item.done.set_value({false, "the app is closing", 0, {}, {}});
  arrived_.notify_all();
}

// ---- Server ---------------------------------------------------------------------------------

Server::Server(ServerConfig config, ModelStream& model, InputQueue& inputs)
    : config_(std::move(config)), model_(model), inputs_(inputs) {}

Server::~Server() { Stop(); }

void Server::Configure(httplib::Server& server) {
  const int threads = config_.threads;
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // The body limits are enforced by the handlers (with a 413); this only caps what is read.
  server.set_payload_max_length(app::kMaxProgressFileBytes + 1);
  server.set_keep_alive_max_count(100);
  server.set_read_timeout(5, 0);
  server.set_write_timeout(5, 0);

  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (!HostAllowed(req.get_header_value("Host"), port_)) {
      Refuse(res, 403, "this server answers only to 127.0.0.1, localhost and [::1] on its port");
      return httplib::Server::HandlerResponse::Handled;
    }
    const std::string framePages = "/page/" + config_.pagesKey + "/";
    if (req.method == "GET" && !config_.pagesKey.empty() && req.path.size() > framePages.size() &&
        SameSecret(req.path.substr(0, framePages.size()), framePages)) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    const std::string cookie = CookieName(port_);
    const auto given = CookieValue(req.get_header_value("Cookie"), cookie);
    const bool haveCookie = given && SameSecret(*given, config_.token);
    if (req.method == "GET" && req.path == "/" && req.has_param("token")) {
      if (!SameSecret(req.get_param_value("token"), config_.token)) {
        ++unauthorised_;
        Refuse(res, 401,
               "the address's token is not this launch's: use the address entrena printed");
        return httplib::Server::HandlerResponse::Handled;
      }
      // The token leaves the address bar and the history at once; the cookie carries it.
      res.status = 303;
      res.set_header("Location", "/");
      res.set_header("Set-Cookie",
                     cookie + "=" + config_.token + "; HttpOnly; SameSite=Strict; Path=/");
      Secure(res);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!haveCookie) {
      ++unauthorised_;
      Refuse(res, 401, "open the address entrena printed (it carries this launch's token)");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method != "GET" && !OriginAllowed(req.get_header_value("Origin"), port_)) {
      Refuse(res, 403, "inputs are taken only from the app's own page");
      return httplib::Server::HandlerResponse::Handled;
    }
    // Said before the body is read; a body without a length is cut at the same size (400).
    if (req.has_header("Content-Length")) {
      const std::string length = req.get_header_value("Content-Length");
      const bool importing = req.method == "POST" && req.path == "/import";
      const std::size_t limit = importing ? app::kMaxProgressFileBytes : config_.maxBody;
      if (length.size() > 12 || std::stoull("0" + length) > limit) {
        Refuse(res, 413, importing ? kImportTooLarge : "the body is larger than 64 KiB");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) {
      if (res.status == 413) {
        res.set_content("the body is larger than 64 KiB\n", "text/plain; charset=utf-8");
      } else if (res.status == 404) {
        res.set_content("not found\n", "text/plain; charset=utf-8");
      }
    }
    Secure(res);
  });

  server.Get("/", [this](const httplib::Request&, httplib::Response& res) {
    ServeFile(res, config_.page, "index.html");
  });
  server.Get(R"(/app/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
    ServeFile(res, config_.page, req.matches[1]);
  });
  server.Get(R"(/assets/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
    ServeFile(res, config_.assets, req.matches[1]);
  });
  server.Get(R"(/page/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
    std::string name = req.matches[1];
    const std::string key = config_.pagesKey + "/";
    if (!config_.pagesKey.empty() && name.size() > key.size() &&
        SameSecret(name.substr(0, key.size()), key)) {
      name = name.substr(key.size());
    }
    // Only the page copies' kinds: the data folder also holds the store and the log.
    if (!name.ends_with(".html") && !name.ends_with(".js") && !name.ends_with(".jpg")) {
      Refuse(res, 404, "not found");
      return;
    }
    res.set_header("Content-Security-Policy", kPagePolicy);
    ServeFile(res, config_.pages, name);
  });

  server.Get(R"(/models/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    if (!name.ends_with(".json")) {
      Refuse(res, 404, "not found");
      return;
    }
    ServeFile(res, config_.models, name);
  });

  server.Get("/events", [this](const httplib::Request&, httplib::Response& res) {
    if (streams_.fetch_add(1) >= config_.maxStreams) {
      --streams_;
      Refuse(res, 429,
             "at most " + std::to_string(config_.maxStreams) + " pages may follow the app at once");
      return;
    }
    Secure(res);
    auto seen = std::make_shared<long>(0);
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, seen](std::size_t, httplib::DataSink& sink) {
          const std::vector<StreamEvent> events = model_.Next(*seen, kStreamWaitMs);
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
        [this](bool) { --streams_; });
  });

  server.Post("/input", [this](const httplib::Request& req, httplib::Response& res) {
    if (req.body.size() > config_.maxBody) {
      Refuse(res, 413, "the body is larger than 64 KiB");
      return;
    }
    const auto model = model_.Latest();
    ParsedInput parsed = ParseInput(req.body, model.get());
    if (!parsed.error.empty()) {
      JsonAnswer(res, 400, {{"applied", false}, {"error", parsed.error}});
      return;
    }
    const std::optional<InputOutcome> outcome = RunOnFrame(inputs_, std::move(parsed.input), res);
    if (!outcome) return;
    if (!outcome->applied) {
      JsonAnswer(res, 409, {{"applied", false}, {"error", outcome->why}});
      return;
    }
    JsonAnswer(res, 200, {{"applied", true}, {"version", outcome->version}});
  });

  // The person's progress as a file to keep: what the store holds, read on the frame thread.
  server.Get("/export", [this](const httplib::Request&, httplib::Response& res) {
    const std::optional<InputOutcome> outcome = RunOnFrame(inputs_, ExportInput{}, res);
    if (!outcome) return;
    res.status = 200;
    res.set_content(outcome->text, "application/json");
    res.set_header("Content-Disposition", "attachment; filename=\"entrena-progreso.json\"");
    Secure(res);
  });

  // A progress file from the page: checked whole here, then applied all at once on the frame
  // thread, or nothing of it.
  // What came of an import or an undo: the code and the reason in the app's words for the
  // page, the reason in English for whoever wants the detail.
  auto progressAnswer = [](httplib::Response& res, int status, const app::ProgressOutcome& o,
                           long version, const char* nothing) {
    if (o.Ok()) {
      JsonAnswer(res, 200, {{"applied", true}, {"version", version}});
      return;
    }
    const bool changed = o.code == app::ProgressCode::kNotSaved;
    JsonAnswer(res, status,
               {{"applied", false},
                {"code", app::CodeName(o.code)},
                {"reason", app::SpanishReason(o)},
                {"error", o.error + (changed ? "" : nothing)}});
  };
  server.Post(
      "/import", [this, progressAnswer](const httplib::Request& req, httplib::Response& res) {
        app::ProgressOutcome why;
        std::optional<app::Progress> progress = app::ParseProgress(req.body, why);
        if (!progress) {
          progressAnswer(res, why.code == app::ProgressCode::kTooLarge ? 413 : 400, why, 0,
                         "; nothing was imported");
          return;
        }
        const std::optional<InputOutcome> outcome =
            RunOnFrame(inputs_, ImportInput{std::move(*progress)}, res);
        if (!outcome) return;
        progressAnswer(res, 500, outcome->progress, outcome->version, "; nothing was imported");
      });
  server.Post(
      "/import/undo", [this, progressAnswer](const httplib::Request&, httplib::Response& res) {
        const std::optional<InputOutcome> outcome = RunOnFrame(inputs_, UndoImportInput{}, res);
        if (!outcome) return;
        const bool nothing = outcome->progress.code == app::ProgressCode::kNothingToUndo;
        progressAnswer(res, nothing ? 409 : 500, outcome->progress, outcome->version,
                       "; nothing was changed");
      });
}

bool Server::Bind(std::string& why, bool& portTaken) {
  portTaken = false;
  auto v4 = NewHttpServer(why);
  if (!v4) return false;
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
  servers_.push_back(std::move(v4));
  // [::1] is served where the system has IPv6; 127.0.0.1 alone is enough otherwise.
  std::string v6Why;
  auto v6 = NewHttpServer(v6Why);
  if (!v6) return true;
  Configure(*v6);
  v6->set_address_family(AF_INET6);
  if (v6->bind_to_port("::1", port_)) servers_.push_back(std::move(v6));
  return true;
}

void Server::Start() {
  for (auto& server : servers_) {
    threads_.emplace_back([s = server.get()] { s->listen_after_bind(); });
  }
}

void Server::Stop() {
  model_.Close();
  for (auto& server : servers_) server->stop();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

}  // namespace web
