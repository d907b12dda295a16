// `entrena serve` in the entrena program built for node: the module has no HTTP server (the
// phone build's own front end is the static site), so serve says so and fails to start.

#include <ostream>

#include "hosts/web/serve.hpp"

namespace web {

int Serve(const ServeOptions&, std::ostream&, std::ostream& err) {
  err << "entrena: this build has no server; serve the static site (build/wasm/site) instead"
      << std::endl;
  return 2;
}

}  // namespace web
