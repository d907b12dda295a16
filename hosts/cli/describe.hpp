#pragma once

#include <iosfwd>
#include <string>

namespace engine {
class Registry;
}

namespace cli {

// The registry as JSON: every type by name with its fields (name, kind, readOnly; the kind of
// an array's elements, a record's fields, a reference's component type, an asset's kind) and
// its methods (name, argument kind: none, string, int or float); then the catalogue's exercise
// facts that content is built around. What `entrena describe --json` prints, and what the scene
// generator checks its scenes against.
std::string DescribeRegistry(const engine::Registry& registry);

// `entrena describe`: the app's registry, described on `out`; returns the exit code.
int Describe(std::ostream& out);

}  // namespace cli
