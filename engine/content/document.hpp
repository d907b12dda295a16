#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/content/json_file.hpp"
#include "engine/content/scene_file.hpp"
#include "engine/core/math.hpp"

namespace engine {

// A scene or template file as checked: the tree of objects it builds (templates expanded) with
// each component's entry, ready to bind. Nodes point into the JSON the document holds.

struct ObjectNode;

struct ComponentNode {
  const ComponentType* type = nullptr;
  const json* body = nullptr;  // the entry, held by its document; every key but "type" is a field
  std::string where;
  const ObjectNode* scope = nullptr;  // the template root its paths start at; nullptr: the file
};

struct ObjectNode {
  std::string name;
  std::string scopeName;  // the name paths use for this object when it roots a template
  std::string tag;
  bool active = true;
  Vec3 position;
  Quat rotation;
  std::vector<ComponentNode> components;
  std::vector<std::unique_ptr<ObjectNode>> children;
  std::string where;
};

// A template file as a document read it: its JSON, or a discarded value and why.
struct TemplateFile {
  json value;
  std::string error;
  bool missing = false;  // there is no such file
};

struct Content::Document {
  std::string file;  // relative to the content folder, for messages
  std::vector<std::unique_ptr<ObjectNode>> roots;
  // The JSON that the nodes point into: the file's own, and each template file it names, read
  // once however many instances it has.
  std::unique_ptr<json> source;
  std::map<std::string, TemplateFile, std::less<>> templates;
};

// The node at `parts[i..]` below `list` (names of the scene's objects joined by "/"), or nullptr.
const ObjectNode* Descend(const std::vector<std::unique_ptr<ObjectNode>>& list,
                          const std::vector<std::string_view>& parts, std::size_t i);

// Reads the parsed file `v` into `document`: a scene file (an object with "objects") or a
// template file (one object). Problems are added to `errors`.
void ParseScene(Content& content, const Registry& registry, Content::Document& document,
                const json& v, std::string_view name, std::vector<std::string>& errors);
void ParseTemplate(Content& content, const Registry& registry, Content::Document& document,
                   const json& v, std::vector<std::string>& errors);

// Checks every field value of the document against the registry and the document's objects.
void CheckFields(Content& content, const Content::Document& document,
                 std::vector<std::string>& errors);

// The plan that builds a checked document into a runtime.
std::shared_ptr<const ScenePlan> MakePlan(std::shared_ptr<const Content::Document> document,
                                          Content& content);

}  // namespace engine
