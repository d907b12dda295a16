// Each library function the browser host calls is defined here under its own name and hands its
// arguments on to the library's own, found once, when the first server is made. A member
// function is called as a plain function taking the object first, as the platform's C++ ABI
// defines it. The server itself is built by the library's constructor, so its virtual table
// (and so its destructor) is the library's.

#include "hosts/web/httplib_on_demand.hpp"

#include <dlfcn.h>
#include <httplib.h>

#include <array>
#include <mutex>
#include <new>
#include <string_view>

namespace {

// The functions, by their names in the library.
enum Function {
  kConstruct,
  kGet,
  kPost,
  kSetErrorHandler,
  kSetPreRoutingHandler,
  kSetAddressFamily,
  kSetKeepAliveMaxCount,
  kSetReadTimeout,
  kSetWriteTimeout,
  kSetPayloadMaxLength,
  kBindToPort,
  kBindToAnyPort,
  kListenAfterBind,
  kStop,
  kRequestHasHeader,
  kRequestGetHeaderValue,
  kRequestHasParam,
  kRequestGetParamValue,
  kResponseHasHeader,
  kResponseSetHeader,
  kResponseSetContent,
  kResponseSetChunkedContentProvider,
  kFunctions
};

constexpr std::array<const char*, kFunctions> kSymbols = {
    "_ZN7httplib6ServerC1Ev",
    "_ZN7httplib6Server3GetERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESt8functionIFvR"
    "KNS_7RequestERNS_8ResponseEEE",
    "_ZN7httplib6Server4PostERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESt8functionIFv"
    "RKNS_7RequestERNS_8ResponseEEE",
    "_ZN7httplib6Server17set_error_handlerESt8functionIFvRKNS_7RequestERNS_8ResponseEEE",
    "_ZN7httplib6Server23set_pre_routing_handlerESt8functionIFNS0_15HandlerResponseERKNS_7Request"
    "ERNS_8ResponseEEE",
    "_ZN7httplib6Server18set_address_familyEi",
    "_ZN7httplib6Server24set_keep_alive_max_countEm",
    "_ZN7httplib6Server16set_read_timeoutEll",
    "_ZN7httplib6Server17set_write_timeoutEll",
    "_ZN7httplib6Server22set_payload_max_lengthEm",
    "_ZN7httplib6Server12bind_to_portERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEii",
    "_ZN7httplib6Server16bind_to_any_portERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEi",
    "_ZN7httplib6Server17listen_after_bindEv",
    "_ZN7httplib6Server4stopEv",
    "_ZNK7httplib7Request10has_headerERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
    "_ZNK7httplib7Request16get_header_valueERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE"
    "Em",
    "_ZNK7httplib7Request9has_paramERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
    "_ZNK7httplib7Request15get_param_valueERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"
    "m",
    "_ZNK7httplib8Response10has_headerERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
    "_ZN7httplib8Response10set_headerERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES8_",
    "_ZN7httplib8Response11set_contentERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES8_",
    "_ZN7httplib8Response28set_chunked_content_providerERKNSt7__cxx1112basic_stringIcSt11char_tra"
    "itsIcESaIcEEESt8functionIFbmRNS_8DataSinkEEES9_IFvbEE",
};

// The library's file: its name carries the major and minor version of the header compiled here.
std::string LibraryName() {
  const std::string_view version = CPPHTTPLIB_VERSION;
  const auto minorEnd = version.find('.', version.find('.') + 1);
  return "libcpp-httplib.so." + std::string(version.substr(0, minorEnd));
}

struct Library {
  std::array<void*, kFunctions> functions{};
  std::string why;  // why it could not be loaded; empty once it was
};

const Library& Loaded() {
  static const Library library = [] {
    Library l;
    const std::string name = LibraryName();
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* error = dlerror();
      l.why =
          "could not load the HTTP library " + name + " (" + (error ? error : "not found") + ")";
      return l;
    }
    for (int f = 0; f < kFunctions; ++f) {
      l.functions[f] = dlsym(handle, kSymbols[f]);
      if (!l.functions[f]) {
        l.why = "the HTTP library " + name + " lacks " + kSymbols[f];
        return l;
      }
    }
    return l;
  }();
  return library;
}

// The library's function `f` as a plain function of type F. Only called on objects the library
// made, so the library is loaded and whole.
template <class F>
F* Real(Function f) {
  return reinterpret_cast<F*>(Loaded().functions[f]);
}

}  // namespace

namespace web {

std::unique_ptr<httplib::Server> NewHttpServer(std::string& why) {
  const Library& library = Loaded();
  if (!library.why.empty()) {
    why = library.why;
    return nullptr;
  }
  void* memory = ::operator new(sizeof(httplib::Server));
  try {
    Real<void(void*)>(kConstruct)(memory);
  } catch (...) {
    ::operator delete(memory);
    throw;
  }
  return std::unique_ptr<httplib::Server>(static_cast<httplib::Server*>(memory));
}

}  // namespace web

namespace httplib {

using std::string;

namespace {

// Nothing the program's callbacks throw reaches the library: the program carries a C++ runtime
// of its own (see hosts/CMakeLists.txt), whose exceptions the library's runtime is not to be
// trusted with. A request whose handler failed is answered as the library would answer it: 500.
void Failed(Response& res) {
  res.status = 500;
  res.body.clear();
}

Server::Handler Guarded(Server::Handler handler) {
  return [handler = std::move(handler)](const Request& req, Response& res) {
    try {
      handler(req, res);
    } catch (...) {
      Failed(res);
    }
  };
}

Server::HandlerWithResponse Guarded(Server::HandlerWithResponse handler) {
  return [handler = std::move(handler)](const Request& req, Response& res) {
    try {
      return handler(req, res);
    } catch (...) {
      Failed(res);
      return Server::HandlerResponse::Handled;
    }
  };
}

}  // namespace

Server& Server::Get(const string& pattern, Handler handler) {
  return Real<Server&(Server*, const string&, Handler)>(kGet)(this, pattern,
                                                              Guarded(std::move(handler)));
}

Server& Server::Post(const string& pattern, Handler handler) {
  return Real<Server&(Server*, const string&, Handler)>(kPost)(this, pattern,
                                                               Guarded(std::move(handler)));
}

Server& Server::set_error_handler(Handler handler) {
  return Real<Server&(Server*, Handler)>(kSetErrorHandler)(this, Guarded(std::move(handler)));
}

Server& Server::set_pre_routing_handler(HandlerWithResponse handler) {
  return Real<Server&(Server*, HandlerWithResponse)>(kSetPreRoutingHandler)(
      this, Guarded(std::move(handler)));
}

Server& Server::set_address_family(int family) {
  return Real<Server&(Server*, int)>(kSetAddressFamily)(this, family);
}

Server& Server::set_keep_alive_max_count(size_t count) {
  return Real<Server&(Server*, size_t)>(kSetKeepAliveMaxCount)(this, count);
}

Server& Server::set_read_timeout(time_t sec, time_t usec) {
  return Real<Server&(Server*, time_t, time_t)>(kSetReadTimeout)(this, sec, usec);
}

Server& Server::set_write_timeout(time_t sec, time_t usec) {
  return Real<Server&(Server*, time_t, time_t)>(kSetWriteTimeout)(this, sec, usec);
}

Server& Server::set_payload_max_length(size_t length) {
  return Real<Server&(Server*, size_t)>(kSetPayloadMaxLength)(this, length);
}

bool Server::bind_to_port(const string& host, int port, int socket_flags) {
  return Real<bool(Server*, const string&, int, int)>(kBindToPort)(this, host, port, socket_flags);
}

int Server::bind_to_any_port(const string& host, int socket_flags) {
  return Real<int(Server*, const string&, int)>(kBindToAnyPort)(this, host, socket_flags);
}

bool Server::listen_after_bind() { return Real<bool(Server*)>(kListenAfterBind)(this); }

void Server::stop() { Real<void(Server*)>(kStop)(this); }

bool Request::has_header(const string& key) const {
  return Real<bool(const Request*, const string&)>(kRequestHasHeader)(this, key);
}

string Request::get_header_value(const string& key, size_t id) const {
  return Real<string(const Request*, const string&, size_t)>(kRequestGetHeaderValue)(this, key, id);
}

bool Request::has_param(const string& key) const {
  return Real<bool(const Request*, const string&)>(kRequestHasParam)(this, key);
}

string Request::get_param_value(const string& key, size_t id) const {
  return Real<string(const Request*, const string&, size_t)>(kRequestGetParamValue)(this, key, id);
}

bool Response::has_header(const string& key) const {
  return Real<bool(const Response*, const string&)>(kResponseHasHeader)(this, key);
}

void Response::set_header(const string& key, const string& val) {
  Real<void(Response*, const string&, const string&)>(kResponseSetHeader)(this, key, val);
}

void Response::set_content(const string& s, const string& content_type) {
  Real<void(Response*, const string&, const string&)>(kResponseSetContent)(this, s, content_type);
}

void Response::set_chunked_content_provider(const string& content_type,
                                            ContentProviderWithoutLength provider,
                                            ContentProviderResourceReleaser resource_releaser) {
  // A stream whose provider failed ends; a releaser that failed has nothing left to do.
  ContentProviderWithoutLength guardedProvider = [provider = std::move(provider)](size_t offset,
                                                                                  DataSink& sink) {
    try {
      return provider(offset, sink);
    } catch (...) {
      return false;
    }
  };
  ContentProviderResourceReleaser guardedReleaser = nullptr;
  if (resource_releaser) {
    guardedReleaser = [releaser = std::move(resource_releaser)](bool success) {
      try {
        releaser(success);
      } catch (...) {
      }
    };
  }
  Real<void(Response*, const string&, ContentProviderWithoutLength,
            ContentProviderResourceReleaser)>(kResponseSetChunkedContentProvider)(
      this, content_type, std::move(guardedProvider), std::move(guardedReleaser));
}

}  // namespace httplib
