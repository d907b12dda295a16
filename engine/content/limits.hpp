#pragma once

#include <cstddef>
#include <limits>

// What one content file may ask for. Each limit is far above what the shipped content needs;
// content past one is refused with an error naming the file and the place, never a crash.
namespace engine::limits {

// Arrays and objects inside each other in one file; measured before the file is parsed.
inline constexpr int kMaxNesting = 64;
// The size of one scene, template or app file.
inline constexpr std::size_t kMaxFileBytes = std::size_t{8} << 20;
// Templates expanded inside each other on one path (a template that contains itself ends here).
inline constexpr int kMaxTemplateDepth = 8;
// The objects one scene or template builds, its templates' objects included (the shipped
// scenes build a few hundred at most; templates that multiply end here).
inline constexpr int kMaxObjects = 10000;
// The largest magnitude a float field takes: the largest finite float.
inline constexpr double kMaxFloat = std::numeric_limits<float>::max();

}  // namespace engine::limits
