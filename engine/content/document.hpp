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

// A field a component entry sets, as checked against its type when the file was read.
struct FieldValue {
  std::string_view key;  // the entry's key, held by its document
  const FieldInfo* field = nullptr;
  const json* value = nullptr;
};

struct ComponentNode {
  const ComponentType* type = nullptr;
  const json* body = nullptr;  // the entry, held by its document; every key but "type" is a field
  std::vector<FieldValue> fields;      // the keys that name fields content may set, in key order
  const ObjectNode* object = nullptr;  // the object whose "components" list holds the entry
  std::size_t at = 0;                  // its index in that list
  const ObjectNode* scope = nullptr;   // the template root its paths start at; nullptr: the file

  // Where the entry is in its file, for messages ("objects[0].components[1]").
  std::string Where() const;
};

struct ObjectNode {
  static constexpr std::size_t kFileRoot = static_cast<std::size_t>(-1);

  std::string name;
  std::string scopeName;  // the name paths use for this object when it roots a template
  std::string tag;
  bool active = true;
  Vec3 position;
  Quat rotation;
  std::vector<ComponentNode> components;
  std::vector<std::unique_ptr<ObjectNode>> children;
  // The place of the entry: index `at` in the "children" of `up`, or in the scene's "objects"
  // when `up` is null; kFileRoot for a template file's own object.
  const ObjectNode* up = nullptr;
  std::size_t at = kFileRoot;

  // Where the entry is in its file, for messages ("objects[2].children[0]"; "" for a template's
  // root).
  std::string Where() const;
};

// A place below a component entry ("....onClick[1].arg"), made into text only for a message:
// a key and an index after the place it is in.
struct Place {
  static constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);

  const Place* parent = nullptr;
  const ComponentNode* component = nullptr;  // with no parent: the entry this starts at
  std::string_view key;                      // ".key", when not empty
  std::size_t index = kNoIndex;              // "[index]"

  std::string Text() const;
};

// What reading a template file found besides its JSON: why it could not be read, if so.
struct TemplateRead {
  std::string error;
  bool missing = false;  // there is no such file
};

struct Content::Document {
  std::string file;  // relative to the content folder, for messages
  std::vector<std::unique_ptr<ObjectNode>> roots;
  // The JSON that the nodes point into: the file's own, and each template file it names, read
  // once however many instances it has (a discarded value when it could not be read).
  std::unique_ptr<json> source;
  std::map<std::string, std::pair<json, TemplateRead>, std::less<>> templates;
};

// The node at `path` below `list` (names of the scene's objects joined by "/"), or nullptr.
const ObjectNode* Descend(const std::vector<std::unique_ptr<ObjectNode>>& list,
                          std::string_view path);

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
