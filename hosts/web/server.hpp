#pragma once

// The browser host's HTTP server: the page, its built files, content assets, the data
// folder's page copies, the model stream and the page's inputs, and nothing else. Bound to the
// loopback addresses only; every request must carry the launch token (exchanged once for a
// cookie), name this server in its Host header and, for inputs, come from the page's own
// origin. Server threads never touch the runtime: inputs go through an InputQueue to the frame
// thread, and the model is read from a ModelStream the frame thread publishes.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hosts/web/input.hpp"
#include "hosts/web/model_stream.hpp"

namespace httplib {
class Server;
}

namespace web {

// What became of an input on the frame thread.
struct InputOutcome {
  bool applied = false;
  std::string why;                // when not applied
  long version = 0;               // the model version published after it
  std::string text;               // what an ExportInput produced
  app::ProgressOutcome progress;  // what came of an ImportInput or an UndoImportInput
};

// Inputs on their way from server threads to the frame thread; bounded, so a flood of inputs
// is refused instead of piling up.
class InputQueue {
 public:
  struct Item {
    PageInput input;
    std::promise<InputOutcome> done;
  };
  explicit InputQueue(std::size_t capacity = 64) : capacity_(capacity) {}

  // Server threads: queues `input`; nothing when the queue is full or closed.
  std::optional<std::future<InputOutcome>> Push(PageInput input);
  // Frame thread: everything queued, oldest first.
  std::vector<Item> TakeAll();
  // Frame thread: waits until an input is queued or `seconds` pass.
  void Wait(double seconds);
  // Refuses everything from now on and answers what is still queued.
  void Close();

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Item> items_;
  std::size_t capacity_;
  bool closed_ = false;
};

struct ServerConfig {
  int port = 0;       // 0: any free port
  std::string token;  // the launch secret
  // A second secret for the web frame's pages, /page/KEY/NAME: the sandboxed frame has an
  // origin of its own and so no cookie; the key grants reading the page copies, nothing else.
  std::string pagesKey;
  std::filesystem::path page;    // the built page: index.html and its files
  std::filesystem::path assets;  // the content's assets
  std::filesystem::path pages;   // the data folder's copies of shipped pages
  std::filesystem::path models;  // the content's 3D models (NAME.json)
  int maxStreams = 8;
  std::size_t maxBody = std::size_t(64) * 1024;
  int threads = 24;  // per address; each open stream holds one
};

class Server {
 public:
  Server(ServerConfig config, ModelStream& model, InputQueue& inputs);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1 on the configured port, or on a free one when it is 0 or taken
  // (`portTaken` says which), and [::1] on the same port where the system has it. False, with
  // `why`, when nothing could be bound.
  bool Bind(std::string& why, bool& portTaken);
  int Port() const { return port_; }
  // Serves on threads of its own until Stop.
  void Start();
  // Closes the streams and stops serving; waits for the server threads.
  void Stop();

  // Requests refused for want of the token since the start (for the benchmark).
  long Unauthorised() const { return unauthorised_.load(); }

 private:
  void Configure(httplib::Server& server);
  ServerConfig config_;
  ModelStream& model_;
  InputQueue& inputs_;
  std::vector<std::unique_ptr<httplib::Server>> servers_;
  std::vector<std::thread> threads_;
  int port_ = 0;
  std::atomic<int> streams_{0};
  std::atomic<long> unauthorised_{0};
};

}  // namespace web
