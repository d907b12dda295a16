#pragma once

// `entrena serve`: the app for a person, in the browser. The runtime runs on this thread at
// 60 Hz; the HTTP server answers on threads of its own.

#include <filesystem>
#include <iosfwd>
#include <string>

namespace web {

struct ServeOptions {
  std::filesystem::path content;
  std::string shipped;  // "" for the content's shipped/
  std::filesystem::path data;
  std::filesystem::path page;  // the built page (index.html and its files)
  int port = 8765;             // 0, or a port in use: a free one
  bool open = false;           // open the address in the desktop's browser
  double speed = 1;            // time runs this many times faster
  bool verbose = false;        // log lines to `err` too
};

// The port entrena serves on when none is given.
inline constexpr int kDefaultPort = 8765;

// Runs until a stop is requested (host::RequestStop, from Ctrl-C); prints the address to open
// on `out`. Returns 128 + the signal that stopped it (130 for Ctrl-C), or 2 when the app or the
// server could not start (said on `err`).
// Throws engine::PrefsLocked when another process holds the data folder.
int Serve(const ServeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace web
