#pragma once

// The browser host's HTTP server: the page, its built files, content assets, the data
// folder's page copies, the model stream and the page's inputs, and nothing else. Bound to the
// loopback addresses only; every request must pass Authorise (security.hpp) before its body is
// read. Server threads never touch the runtime: inputs go through an InputQueue to the frame
// thread, and the model is read from a ModelStream the frame thread publishes.
//
// Each connection has a thread of its own while it is open, up to `threads` per address, and a
// request must arrive whole within `requestSeconds` of its first byte: a client that sends a
// byte now and then holds a thread for seconds, not for hours, and others are served beside it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hosts/web/input_queue.hpp"
#include "hosts/web/model_stream.hpp"
#include "hosts/web/security.hpp"

namespace web {

class Listener;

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
  int threads = 64;                           // per address: connections served at once
  int backlog = 128;                          // connections waiting to be accepted
  double requestSeconds = 5;                  // a request's head and body arrive within this
  double keepAliveSeconds = 5;                // an idle connection is closed after this
  int heartbeatMs = 15000;                    // a stream with nothing new says so this often
  std::chrono::milliseconds inputWait{2000};  // for the frame thread to take an input
};

// The page's open event streams, at most `max`. A stream whose page has gone (its connection
// closed by the other end) gives its place up as soon as another asks for one.
class StreamSlots {
 public:
  struct Slot {
    int socket = -1;
    std::atomic<bool> gone{false};
  };
  explicit StreamSlots(int max) : max_(max) {}
  // A place for a stream on `socket`; nullptr when every place is held by a live stream.
  // `evicted` is called when places of gone streams were freed.
  std::shared_ptr<Slot> Open(int socket, bool& evicted);
  void Close(const std::shared_ptr<Slot>& slot);
  int Open() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Slot>> slots_;
  int max_;
};

class Server {
 public:
  Server(ServerConfig config, ModelStream& model, InputQueue& inputs);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1 on the configured port, or on a free one when it is 0 or taken
  // (`portTaken` says which), and [::1] on the same port. False, with `why`, when nothing could
  // be bound; `note` says why [::1] is not served when only it could not be bound.
  bool Bind(std::string& why, bool& portTaken, std::string& note);
  int Port() const { return port_; }
  // Serves on threads of its own until Stop.
  void Start();
  // Closes the streams and stops serving; waits for the server threads.
  void Stop();

  // A code that opens the app once, within a few seconds, in place of the token.
  std::string OpenCode();

  // Requests refused for want of the token since the start (for the benchmark).
  long Unauthorised() const { return unauthorised_.load(); }

 private:
  void Configure(Listener& server);
  ServerConfig config_;
  ModelStream& model_;
  InputQueue& inputs_;
  std::vector<std::unique_ptr<Listener>> servers_;
  std::vector<std::thread> threads_;
  // Per server: its listening has returned (a stop asked before it began is not heard).
  std::vector<std::unique_ptr<std::atomic<bool>>> ended_;
  int port_ = 0;
  int stopFd_ = -1;  // readable once stopping: wakes the connections waiting for a request
  std::string policy_, pagePolicy_;
  StreamSlots streams_;
  OneTimeCode code_;
  std::atomic<long> unauthorised_{0};
};

}  // namespace web
