#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/content/json_file.hpp"
#include "engine/content/scene_file.hpp"
#include "engine/core/event_list.hpp"
#include "engine/core/math.hpp"

namespace engine {

// A scene or template file as checked: the tree of objects it builds (templates expanded), each
// component's fields with the values they are given, ready to build. It holds nothing of the
// file's JSON: that is read, checked into this tree and freed within the one call that reads it.

struct ObjectNode;

// A value that content gives a field, as checked: what a build writes, without the file. Its
// kind is the field's: a scalar, an object path's target (an object or component reference),
// an asset, the items of an array or a record (each record item naming its field), handlers,
// or named true/false values. Nothing (monostate): null, which leaves the field as it is.
struct PlannedBinding;
struct PlannedValue {
  using Items = std::vector<PlannedValue>;
  using Flags = std::vector<std::pair<std::string, bool>>;
  using Handlers = std::vector<PlannedBinding>;
  const FieldInfo* field = nullptr;  // the record field this item sets; null elsewhere
  std::variant<std::monostate, bool, int, float, std::string, const ObjectNode*,
               std::shared_ptr<const AssetData>, Items, Flags, Handlers>
      value;
};

// A handler as checked: the binding, and the object whose component of `type` it calls.
struct PlannedBinding {
  Binding binding;  // its target is found when built
  const ObjectNode* object = nullptr;
  std::string type;
};

// A field a component entry sets, as checked against its type when the file was read.
struct FieldValue {
  const FieldInfo* field = nullptr;
  PlannedValue value;
};

struct ComponentNode {
  const ComponentType* type = nullptr;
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
  std::size_t index = 0;  // its place in the file's objects, in the order they are built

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

// A checked file, ready to build: all that a loaded scene or template keeps of its file.
struct Content::Document {
  std::string file;  // relative to the content folder, for messages
  std::vector<std::unique_ptr<ObjectNode>> roots;
  std::size_t objects = 0;  // in the whole tree
};

// The JSON a document is read from while it is checked, and freed once it is: the file's own,
// and each template file it names, read once however many instances it has (a discarded value
// when it could not be read).
// NOLINTNEXTLINE(bugprone-exception-escape): its implicit moves only move a json and a map
struct DocumentSources {
  json source;
  std::map<std::string, std::pair<json, TemplateRead>, std::less<>> templates;
};

// The node at `path` below `list` (names of the scene's objects joined by "/"), or nullptr.
const ObjectNode* Descend(const std::vector<std::unique_ptr<ObjectNode>>& list,
                          std::string_view path);

// Reads the parsed file `sources.source` into `document`: a scene file (an object with
// "objects") or a template file (one object); the templates it names are read into `sources`.
// Every field's entry is noted in `entries`, in file order, for CheckFields. Problems are added
// to `errors`.
struct FieldEntry {
  ComponentNode* component = nullptr;  // a node's components never move once read
  std::size_t field = 0;               // the index in its fields
  const json* value = nullptr;         // the entry's value, in `sources`
};
using FieldEntries = std::vector<FieldEntry>;
void ParseScene(Content& content, const Registry& registry, Content::Document& document,
                DocumentSources& sources, FieldEntries& entries, std::string_view name,
                std::vector<std::string>& errors);
void ParseTemplate(Content& content, const Registry& registry, Content::Document& document,
                   DocumentSources& sources, FieldEntries& entries,
                   std::vector<std::string>& errors);

// Checks every field's entry against the registry and the document's objects, and sets each
// field's value to what the entry gives it.
void CheckFields(Content& content, Content::Document& document, const FieldEntries& entries,
                 std::vector<std::string>& errors);

// The plan that builds a checked document into a runtime.
std::shared_ptr<const ScenePlan> MakePlan(std::shared_ptr<const Content::Document> document);

}  // namespace engine
