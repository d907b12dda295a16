#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// Checks every models/NAME.json of the content folder `root` that the 3D layers draw: a JSON
// object of a known "kind"; a figure's bones, parts, clips and animator table must agree. Adds
// one "models/NAME.json: JSON-PATH: what is wrong" line to `errors` per problem.
void CheckModels(const std::filesystem::path& root, std::vector<std::string>& errors);

}  // namespace engine
