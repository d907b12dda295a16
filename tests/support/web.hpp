#pragma once

// Helpers for the web tests: a temporary folder, and a tiny HTTP server on 127.0.0.1 that
// answers one connection at a time from a table of paths and stops when the test ends.
//   /loop       302 back to itself, forever
//   /endless    200 with a body that never ends (bounded at 256 MiB, or until the client leaves)
//   a path in `files`  200 with that body
//   anything else      404 "not here"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace testweb {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir : public test_support::TempDir {
 public:
  TempDir() : test_support::TempDir("entrena-web") {}
};

class Server {
 public:
  explicit Server(std::map<std::string, std::string> files = {}) : files_(std::move(files)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }

  // "http://127.0.0.1:PORT" + path.
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int Requests() const { return requests_; }
  // Each later answer comes this much after its request.
  void Delay(std::chrono::milliseconds delay) { delayMs_ = static_cast<int>(delay.count()); }
  // The paths asked for so far, in order.
  std::vector<std::string> Asked() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }

 private:
  void Run() {
    while (!stop_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 20) <= 0) continue;
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      timeval timeout{5, 0};
      ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
      Answer(client);
      ::close(client);
    }
  }

  void Answer(int client) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    ++requests_;
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_.load()));
    const auto start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      asked_.push_back(path);
    }
    if (path == "/loop") {
      Send(client,
           "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n"
           "Connection: close\r\n\r\n");
    } else if (path == "/endless") {
      if (!Send(client,
                "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n")) {
        return;
      }
      const std::string chunk(64 * 1024, 'x');
      for (int sent = 0; sent < 4096 && !stop_; ++sent) {
        if (!Send(client, chunk)) return;
      }
    } else if (auto it = files_.find(path); it != files_.end()) {
      Send(client, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) +
                       "\r\nConnection: close\r\n\r\n" + it->second);
    } else {
      Send(client,
           "HTTP/1.1 404 Not Found\r\nContent-Length: 8\r\nConnection: close\r\n\r\n"
           "not here");
    }
  }

  static bool Send(int client, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  std::map<std::string, std::string> files_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::atomic<int> delayMs_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> asked_;
  std::thread thread_;
};

}  // namespace testweb
