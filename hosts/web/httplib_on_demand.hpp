#pragma once

// cpp-httplib, Debian's build of it, loaded when the browser host first makes a server instead
// of when the program starts: the library brings TLS, zlib and brotli with it (and OpenSSL
// reads its configuration as it loads), which `run`, `play` and `check` never use.

#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace web {

// A new server of the library, or nullptr with `why` when the library cannot be loaded or
// lacks a function the browser host calls.
std::unique_ptr<httplib::Server> NewHttpServer(std::string& why);

}  // namespace web
