#include "engine/content/scene_file.hpp"

#include "engine/content/assets.hpp"
#include "engine/content/models.hpp"
#include "engine/core/paths.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_map>

#include "engine/core/event_list.hpp"
#include "engine/core/runtime.hpp"

namespace engine {

using json = nlohmann::json;

namespace {

// ---- file reading ----------------------------------------------------------------------------

// The deepest nesting of arrays and objects in `text`, stopping early past `limit`; measured
// before parsing so that no walk over the document can recurse too deep.
int NestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// Reads and parses a JSON file; on failure returns a discarded value and sets `error`.
json ReadJson(const std::filesystem::path& path, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "cannot be read: no such file";
    return json(json::value_t::discarded);
  }
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > Content::kMaxFileBytes) {
    error = "cannot be read: larger than " + std::to_string(Content::kMaxFileBytes) + " bytes";
    return json(json::value_t::discarded);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be read";
    return json(json::value_t::discarded);
  }
  // In one read of the size just measured; a file that has grown since is read to its end.
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (in) text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot be read";
    return json(json::value_t::discarded);
  }
  if (NestingDepth(text, Content::kMaxNesting) > Content::kMaxNesting) {
    error = "nested deeper than " + std::to_string(Content::kMaxNesting) + " levels";
    return json(json::value_t::discarded);
  }
  try {
    return json::parse(text);
  } catch (const json::exception& e) {
    // Parse errors and out-of-range numbers alike; the library's tag in brackets is dropped.
    std::string what = e.what();
    if (auto tag = what.find("] ");
        what.rfind("[json.exception.", 0) == 0 && tag != std::string::npos) {
      what = what.substr(tag + 2);
    }
    error = "malformed JSON: " + what;
    return json(json::value_t::discarded);
  }
}

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string KindOf(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    case json::value_t::number_float:
      return "a number with a fraction";
    default:
      return "a number";
  }
}

}  // namespace

// ---- the checked document --------------------------------------------------------------------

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

struct Content::Document {
  std::string file;  // relative to the content folder, for messages
  std::vector<std::unique_ptr<ObjectNode>> roots;
  // The JSON that the nodes point into: the file's own, and each template file it uses, read
  // once however many instances it has (a discarded value and why, when it could not be read).
  std::unique_ptr<json> source;
  std::map<std::string, std::pair<json, std::string>, std::less<>> templates;
};

namespace {

using BuiltMap = std::unordered_map<const ObjectNode*, Object*>;

const ObjectNode* Descend(const std::vector<std::unique_ptr<ObjectNode>>& list,
                          const std::vector<std::string_view>& parts, std::size_t i) {
  for (const auto& node : list) {
    if (node->name != parts[i]) continue;
    if (i + 1 == parts.size()) return node.get();
    if (auto* found = Descend(node->children, parts, i + 1)) return found;
  }
  return nullptr;
}

// Everything one walk over a component's fields needs: in a check `runtime` is null and
// problems are collected; in a build the values are written.
struct FieldWalk {
  Content& content;
  const Content::Document& document;
  const ComponentNode& component;
  std::vector<std::string>* errors = nullptr;
  Runtime* runtime = nullptr;
  const BuiltMap* built = nullptr;

  void Fail(const std::string& where, const std::string& what) const {
    if (errors) errors->push_back(document.file + ": " + where + ": " + what);
  }

  const ObjectNode* Resolve(std::string_view path) const {
    if (path.empty()) return nullptr;
    auto parts = SplitPath(path);
    if (const ObjectNode* scope = component.scope) {
      if (parts[0] != scope->scopeName) return nullptr;
      if (parts.size() == 1) return scope;
      return Descend(scope->children, parts, 1);
    }
    return Descend(document.roots, parts, 0);
  }

  Object* Built(const ObjectNode* node) const {
    if (!built || !node) return nullptr;
    auto it = built->find(node);
    return it == built->end() ? nullptr : it->second;
  }

  // A JSON string naming an object of this file; nullptr after reporting when it names none.
  const ObjectNode* Target(const json& v, const std::string& where) const {
    if (!v.is_string()) {
      Fail(where, "expected an object path (a string), got " + KindOf(v));
      return nullptr;
    }
    const ObjectNode* node = Resolve(v.get_ref<const std::string&>());
    if (!node) Fail(where, "no object at " + Quote(v.get_ref<const std::string&>()));
    return node;
  }

  void Apply(const TypeDesc& type, void* address, const json& v, const std::string& where) const;
  void ApplyHandlers(void* address, const json& v, const std::string& where) const;
};

void FieldWalk::Apply(const TypeDesc& type, void* address, const json& v,
                      const std::string& where) const {
  switch (type.kind) {
    case FieldKind::Bool:
      if (!v.is_boolean()) return Fail(where, "expected true or false, got " + KindOf(v));
      if (address) *static_cast<bool*>(address) = v.get<bool>();
      return;
    case FieldKind::Int: {
      bool ok = v.is_number_integer();
      if (ok && v.is_number_unsigned()) ok = v.get<std::uint64_t>() <= INT_MAX;
      if (ok && !v.is_number_unsigned()) {
        const auto n = v.get<std::int64_t>();
        ok = n >= INT_MIN && n <= INT_MAX;
      }
      if (!ok) return Fail(where, "expected a whole number that fits in 32 bits, got " + v.dump());
      if (address) *static_cast<int*>(address) = v.get<int>();
      return;
    }
    case FieldKind::Float: {
      if (!v.is_number()) return Fail(where, "expected a number, got " + KindOf(v));
      const double d = v.get<double>();
      if (!std::isfinite(d) || std::fabs(d) > 3.4e38) {
        return Fail(where, "expected a finite number within float range, got " + v.dump());
      }
      if (address) *static_cast<float*>(address) = static_cast<float>(d);
      return;
    }
    case FieldKind::String:
      if (!v.is_string()) return Fail(where, "expected a string, got " + KindOf(v));
      if (address) *static_cast<std::string*>(address) = v.get<std::string>();
      return;
    case FieldKind::ObjectRef: {
      if (v.is_null()) return;
      const ObjectNode* node = Target(v, where);
      if (address && node) static_cast<RefBase*>(address)->SetObject(Built(node));
      return;
    }
    case FieldKind::ComponentRef: {
      if (v.is_null()) return;
      const ObjectNode* node = Target(v, where);
      if (!node) return;
      if (runtime == nullptr) {
        // The target must carry a component of the referenced kind.
        bool found = false;
        for (const auto& c : node->components) {
          auto probe = c.type->create();
          if (type.accepts(*probe)) {
            found = true;
            break;
          }
        }
        if (!found) {
          Fail(where, "the object at " + Quote(v.get_ref<const std::string&>()) +
                          " has no component of the referenced kind");
        }
        return;
      }
      if (Object* o = Built(node)) {
        for (const auto& c : o->Components()) {
          if (type.accepts(*c)) {
            static_cast<RefBase*>(address)->SetComponent(c.get());
            break;
          }
        }
      }
      return;
    }
    case FieldKind::Asset: {
      if (v.is_null()) return;
      if (!v.is_string()) return Fail(where, "expected a file name, got " + KindOf(v));
      const auto& name = v.get_ref<const std::string&>();
      if (type.asset == AssetKind::Template || type.asset == AssetKind::Model) {
        if (type.asset == AssetKind::Template && !content.HasTemplate(name)) {
          return Fail(where, "no template named " + Quote(name));
        }
        if (type.asset == AssetKind::Model && !content.HasModel(name)) {
          return Fail(where, "no model named " + Quote(name) + " in models/");
        }
        if (address) {
          auto data = std::make_shared<AssetData>(AssetData{type.asset, name, 0});
          *static_cast<Template*>(address) = Template(std::move(data));
        }
        return;
      }
      auto data = content.LoadAsset(type.asset, name);
      if (!data) return Fail(where, "no asset " + Quote(name) + " in assets/");
      if (address) {
        // Every asset handle has the same layout; the kind was checked by the registry.
        *static_cast<Picture*>(address) = Picture(std::move(data));
      }
      return;
    }
    case FieldKind::Array: {
      if (!v.is_array()) return Fail(where, "expected an array, got " + KindOf(v));
      if (address) type.resize(address, v.size());
      for (std::size_t i = 0; i < v.size(); ++i) {
        Apply(*type.element, address ? type.at(address, i) : nullptr, v[i],
              where + "[" + std::to_string(i) + "]");
      }
      return;
    }
    case FieldKind::Record: {
      if (!v.is_object()) return Fail(where, "expected an object, got " + KindOf(v));
      const RecordInfo* record = type.record();
      for (const auto& [key, value] : v.items()) {
        const FieldInfo* f = record->Find(key);
        if (!f) {
          Fail(where + "." + key, "no field " + Quote(key) + " in this record");
          continue;
        }
        Apply(*f->type, address ? f->address(address, runtime) : nullptr, value, where + "." + key);
      }
      return;
    }
    case FieldKind::Handlers:
      return ApplyHandlers(address, v, where);
    case FieldKind::BoolMap: {
      if (!v.is_object()) return Fail(where, "expected an object of true/false values");
      for (const auto& [key, value] : v.items()) {
        if (!value.is_boolean()) {
          Fail(where + "." + key, "expected true or false, got " + KindOf(value));
        } else if (address) {
          (*static_cast<std::map<std::string, bool>*>(address))[key] = value.get<bool>();
        }
      }
      return;
    }
  }
}

void FieldWalk::ApplyHandlers(void* address, const json& v, const std::string& where) const {
  if (!v.is_array()) return Fail(where, "expected an array of handlers, got " + KindOf(v));
  auto* list = static_cast<EventList*>(address);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::string at = where + "[" + std::to_string(i) + "]";
    const json& h = v[i];
    if (!h.is_object()) {
      Fail(at, "expected a handler object, got " + KindOf(h));
      continue;
    }
    bool ok = true;
    for (const auto& [key, value] : h.items()) {
      if (key != "object" && key != "component" && key != "method" && key != "arg") {
        Fail(at + "." + key,
             "unknown key " + Quote(key) + " (a handler has object, component, method, arg)");
        ok = false;
      }
    }
    for (const char* key : {"object", "component", "method"}) {
      if (!h.contains(key) || !h[key].is_string()) {
        Fail(at + "." + key, std::string("expected a string naming the handler's ") + key);
        ok = false;
      }
    }
    if (!ok) continue;
    const ObjectNode* node = Target(h["object"], at + ".object");
    const auto& typeName = h["component"].get_ref<const std::string&>();
    const auto& methodName = h["method"].get_ref<const std::string&>();
    const ComponentNode* targetComponent = nullptr;
    if (node) {
      for (const auto& c : node->components) {
        if (c.type->name == typeName) {
          targetComponent = &c;
          break;
        }
      }
      if (!targetComponent) {
        Fail(at + ".component", "the object at " + Quote(h["object"].get<std::string>()) +
                                    " has no component " + Quote(typeName));
      }
    }
    if (!targetComponent) continue;
    const MethodInfo* method = targetComponent->type->FindMethod(methodName);
    if (!method) {
      Fail(at + ".method", typeName + " has no method " + Quote(methodName));
      continue;
    }
    Binding binding;
    binding.method = method;
    if (h.contains("arg")) {
      const json& a = h["arg"];
      const std::string argAt = at + ".arg";
      binding.hasArg = true;
      switch (method->arg) {
        case ArgKind::None:
          Fail(argAt, typeName + "::" + methodName + " takes no argument");
          continue;
        case ArgKind::String:
          if (!a.is_string()) {
            Fail(argAt, "expected a string, got " + KindOf(a));
            continue;
          }
          binding.arg = a.get<std::string>();
          break;
        case ArgKind::Int: {
          int n = 0;
          Apply(Describe<int>(), &n, a, argAt);
          binding.arg = n;
          break;
        }
        case ArgKind::Float: {
          float f = 0;
          Apply(Describe<float>(), &f, a, argAt);
          binding.arg = f;
          break;
        }
      }
    } else if (method->arg == ArgKind::Int || method->arg == ArgKind::Float) {
      Fail(at, typeName + "::" + methodName + " takes a number; give the handler an \"arg\"");
      continue;
    }
    if (!list) continue;
    if (Object* o = Built(node)) {
      for (const auto& c : o->Components()) {
        if (c->TypeName() == typeName) {
          binding.target = c.get();
          break;
        }
      }
    }
    list->bindings.push_back(std::move(binding));
  }
}

// ---- parsing objects -------------------------------------------------------------------------

struct Parser {
  Content& content;
  const Registry& registry;
  Content::Document& document;
  std::vector<std::string>& errors;
  int templateDepth = 0;

  // The template file `name` as the document holds it.
  const std::pair<json, std::string>& TemplateFile(const std::string& name) {
    auto it = document.templates.find(name);
    if (it == document.templates.end()) {
      std::string error;
      json t = ReadJson(content.Root() / "templates" / (name + ".json"), error);
      it = document.templates.emplace(name, std::make_pair(std::move(t), std::move(error))).first;
    }
    return it->second;
  }

  void Fail(const std::string& where, const std::string& what) {
    errors.push_back(document.file + ": " + where + ": " + what);
  }

  bool Numbers(const json& v, std::size_t count, float* out, const std::string& where) {
    if (!v.is_array() || v.size() != count) {
      Fail(where, "expected an array of " + std::to_string(count) + " numbers");
      return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!v[i].is_number() || !std::isfinite(v[i].get<double>()) ||
          std::fabs(v[i].get<double>()) > 3.4e38) {
        Fail(where + "[" + std::to_string(i) + "]", "expected a finite number, got " + v[i].dump());
        return false;
      }
      out[i] = v[i].get<float>();
    }
    return true;
  }

  std::unique_ptr<ObjectNode> Object(const json& v, const std::string& where,
                                     const ObjectNode* scope);
};

// An object entry as read: its own keys laid over those of its template, if it has one (the
// entry's own "template" names the template and is not laid over it). Nothing is copied.
struct Entry {
  const json& own;
  const json* base = nullptr;

  // The value under `key`, or nullptr.
  const json* Find(const char* key) const {
    if (!base || std::string_view(key) != "template") {
      if (auto it = own.find(key); it != own.end()) return &*it;
    }
    if (!base) return nullptr;
    auto it = base->find(key);
    return it == base->end() ? nullptr : &*it;
  }
  // Every key, sorted, each once.
  std::set<std::string_view> Keys() const {
    std::set<std::string_view> keys;
    for (auto it = own.begin(); it != own.end(); ++it) keys.insert(it.key());
    if (base) {
      for (auto it = base->begin(); it != base->end(); ++it) keys.insert(it.key());
    }
    return keys;
  }
};

std::unique_ptr<ObjectNode> Parser::Object(const json& given, const std::string& where,
                                           const ObjectNode* scope) {
  if (!given.is_object()) {
    Fail(where, "expected an object, got " + KindOf(given));
    return nullptr;
  }
  auto node = std::make_unique<ObjectNode>();
  node->where = where;
  // Counts the templates being expanded on this path, so a template that contains itself ends.
  struct Depth {
    int& depth;
    bool counted = false;
    ~Depth() {
      if (counted) --depth;
    }
  } depthGuard{templateDepth};
  // Keys that came from a template are resolved inside that template; the rest in this file.
  const json* fromTemplate = nullptr;
  if (given.contains("template")) {
    if (!given["template"].is_string()) {
      Fail(where + ".template", "expected a template name, got " + KindOf(given["template"]));
      return nullptr;
    }
    const std::string name = given["template"].get<std::string>();
    // A template this document has read already exists; the file system is asked once.
    if (!IsContainedName(name) ||
        (!document.templates.contains(name) && !content.HasTemplate(name))) {
      Fail(where + ".template", "no template named " + Quote(name));
      return nullptr;
    }
    if (templateDepth >= 8) {
      Fail(where + ".template",
           "templates nest deeper than 8 levels (a template that contains itself?)");
      return nullptr;
    }
    const auto& [t, error] = TemplateFile(name);
    if (t.is_discarded() || !t.is_object()) {
      Fail(where + ".template", "template " + Quote(name) + " cannot be used: " +
                                    (error.empty() ? "it is not an object" : error));
      return nullptr;
    }
    fromTemplate = &t;
    ++templateDepth;
    depthGuard.counted = true;
  }
  const Entry v{given, fromTemplate};
  static const char* const kKeys[] = {"name",     "tag",        "active",   "position",
                                      "rotation", "components", "children", "template"};
  for (std::string_view key : v.Keys()) {
    if (std::none_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return key == k; })) {
      Fail(where + "." + std::string(key), "unknown key " + Quote(key) +
                                               " (an object has name, tag, active, position, "
                                               "rotation, components, children, template)");
    }
  }
  const json* name = v.Find("name");
  if (!name || !name->is_string() || name->get_ref<const std::string&>().empty()) {
    Fail(where + ".name", "expected a non-empty name");
    return nullptr;
  }
  node->name = name->get<std::string>();
  node->scopeName =
      fromTemplate && fromTemplate->contains("name") && (*fromTemplate)["name"].is_string()
          ? (*fromTemplate)["name"].get<std::string>()
          : node->name;
  if (const json* tag = v.Find("tag")) {
    if (tag->is_string()) {
      node->tag = tag->get<std::string>();
    } else {
      Fail(where + ".tag", "expected a string, got " + KindOf(*tag));
    }
  }
  if (const json* active = v.Find("active")) {
    if (active->is_boolean()) {
      node->active = active->get<bool>();
    } else {
      Fail(where + ".active", "expected true or false, got " + KindOf(*active));
    }
  }
  if (const json* position = v.Find("position")) {
    float p[3];
    if (Numbers(*position, 3, p, where + ".position")) node->position = {p[0], p[1], p[2]};
  }
  if (const json* rotation = v.Find("rotation")) {
    float q[4];
    if (Numbers(*rotation, 4, q, where + ".rotation")) {
      const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
      if (n < 1e-6f) {
        Fail(where + ".rotation", "a rotation must not be all zeros");
      } else {
        node->rotation = {q[0] / n, q[1] / n, q[2] / n, q[3] / n};
      }
    }
  }
  const bool componentsFromTemplate =
      fromTemplate && fromTemplate->contains("components") && !given.contains("components");
  const bool childrenFromTemplate =
      fromTemplate && fromTemplate->contains("children") && !given.contains("children");
  const ObjectNode* componentScope = componentsFromTemplate ? node.get() : scope;
  const ObjectNode* childScope = childrenFromTemplate ? node.get() : scope;
  if (const json* components = v.Find("components")) {
    const json& list = *components;
    if (!list.is_array()) {
      Fail(where + ".components", "expected an array, got " + KindOf(list));
    } else {
      for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string at = where + ".components[" + std::to_string(i) + "]";
        const json& c = list[i];
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
          Fail(at, "expected an object with a \"type\"");
          continue;
        }
        const auto& typeName = c["type"].get_ref<const std::string&>();
        const ComponentType* type = registry.Find(typeName);
        if (!type) {
          Fail(at + ".type", "unknown component type " + Quote(typeName));
          continue;
        }
        ComponentNode cs;
        cs.type = type;
        cs.body = &c;
        cs.where = at;
        cs.scope = componentScope;
        for (const auto& [key, value] : c.items()) {
          if (key == "type") continue;
          const FieldInfo* f = type->FindField(key);
          if (!f) Fail(at + "." + key, typeName + " has no field " + Quote(key));
          if (f && f->classWide) {
            Fail(at + "." + key,
                 Quote(key) + " is shared by every " + typeName + " and cannot be set in content");
          }
        }
        node->components.push_back(std::move(cs));
      }
    }
  }
  if (const json* children = v.Find("children")) {
    const json& list = *children;
    if (!list.is_array()) {
      Fail(where + ".children", "expected an array, got " + KindOf(list));
    } else {
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (auto child =
                Object(list[i], where + ".children[" + std::to_string(i) + "]", childScope)) {
          node->children.push_back(std::move(child));
        }
      }
    }
  }
  return node;
}

// Runs `visit` over every component node of the tree.
template <class F>
void EachComponent(const std::vector<std::unique_ptr<ObjectNode>>& list, F&& visit) {
  for (const auto& o : list) {
    for (const auto& c : o->components) visit(*o, c);
    EachComponent(o->children, visit);
  }
}

void CheckFields(Content& content, const Content::Document& document,
                 std::vector<std::string>& errors) {
  EachComponent(document.roots, [&](const ObjectNode&, const ComponentNode& c) {
    FieldWalk walk{content, document, c, &errors};
    for (const auto& [key, value] : c.body->items()) {
      if (key == "type") continue;
      const FieldInfo* f = c.type->FindField(key);
      if (f && !f->classWide) walk.Apply(*f->type, nullptr, value, c.where + "." + key);
    }
  });
}

class FilePlan : public ScenePlan {
 public:
  FilePlan(std::shared_ptr<const Content::Document> document, Content& content)
      : document_(std::move(document)), content_(content) {}

  std::vector<Object*> Build(Runtime& runtime, Object* parent) const override {
    BuiltMap built;
    std::vector<Object*> roots;
    std::vector<std::pair<const ComponentNode*, Component*>> components;
    std::function<void(const ObjectNode&, Object*)> create = [&](const ObjectNode& node,
                                                                 Object* under) {
      Object& o = runtime.CreateObject(node.name, under);
      o.SetTag(node.tag);
      o.SetActive(node.active);
      o.SetPositionAndRotation(node.position, node.rotation);
      built[&node] = &o;
      if (!under || under == parent) roots.push_back(&o);
      for (const auto& c : node.components) components.push_back({&c, &o.AddComponent(*c.type)});
      for (const auto& child : node.children) create(*child, &o);
    };
    for (const auto& root : document_->roots) create(*root, parent);
    for (auto [node, component] : components) {
      FieldWalk walk{content_, *document_, *node, nullptr, &runtime, &built};
      for (const auto& [key, value] : node->body->items()) {
        if (key == "type") continue;
        const FieldInfo* f = node->type->FindField(key);
        if (f && !f->classWide) {
          walk.Apply(*f->type, f->address(component, &runtime), value, node->where + "." + key);
        }
      }
      NameReferences(*component, runtime);
    }
    return roots;
  }

 private:
  std::shared_ptr<const Content::Document> document_;
  Content& content_;
};

}  // namespace

// ---- Content ---------------------------------------------------------------------------------

Content::Content(std::filesystem::path root, const Registry& registry)
    : root_(std::move(root)), registry_(registry) {}

Content::~Content() = default;

std::string Content::StartScene(std::vector<std::string>* errors) const {
  std::string error;
  json app = ReadJson(root_ / "app.json", error);
  auto fail = [&](const std::string& what) {
    if (errors) errors->push_back("app.json: " + what);
    return std::string();
  };
  if (app.is_discarded()) return fail(error);
  if (!app.is_object()) return fail("expected an object with \"startScene\"");
  for (const auto& [key, value] : app.items()) {
    if (key != "startScene") fail(key + ": unknown key " + Quote(key));
  }
  if (!app.contains("startScene") || !app["startScene"].is_string()) {
    return fail("startScene: expected the name of a scene");
  }
  std::string name = app["startScene"].get<std::string>();
  if (!HasScene(name)) return fail("startScene: no scene named " + Quote(name));
  return name;
}

std::vector<std::string> Content::SceneNames() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(root_ / "scenes", ec)) {
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool Content::HasScene(std::string_view name) const {
  std::error_code ec;
  return IsContainedName(name) && name.find('/') == std::string_view::npos &&
         std::filesystem::is_regular_file(root_ / "scenes" / (std::string(name) + ".json"), ec);
}

bool Content::HasTemplate(std::string_view name) const {
  std::error_code ec;
  return IsContainedName(name) && name.find('/') == std::string_view::npos &&
         std::filesystem::is_regular_file(root_ / "templates" / (std::string(name) + ".json"), ec);
}

const Content::Result& Content::Parse(bool isTemplate, std::string_view name) {
  auto& cache = isTemplate ? templates_ : scenes_;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  Result result;
  auto document = std::make_shared<Document>();
  document->file = std::string(isTemplate ? "templates/" : "scenes/") + std::string(name) + ".json";
  auto fail = [&](const std::string& where, const std::string& what) {
    result.errors.push_back(document->file + (where.empty() ? "" : ": " + where) + ": " + what);
  };
  const bool exists = isTemplate ? HasTemplate(name) : HasScene(name);
  std::string error;
  document->source = std::make_unique<json>(exists ? ReadJson(root_ / document->file, error)
                                                   : json(json::value_t::discarded));
  const json& v = *document->source;
  if (!exists) {
    fail("", "no such file");
  } else if (v.is_discarded()) {
    fail("", error);
  } else {
    Parser parser{*this, registry_, *document, result.errors};
    if (isTemplate) {
      if (auto root = parser.Object(v, "", nullptr)) document->roots.push_back(std::move(root));
    } else if (!v.is_object()) {
      fail("", "expected an object with \"objects\"");
    } else {
      for (const auto& [key, value] : v.items()) {
        if (key != "scene" && key != "objects") fail(key, "unknown key " + Quote(key));
      }
      if (v.contains("scene") &&
          (!v["scene"].is_string() || v["scene"].get<std::string>() != name)) {
        fail("scene", "expected " + Quote(name) + ", the file's own name");
      }
      if (!v.contains("objects") || !v["objects"].is_array()) {
        fail("objects", "expected an array of objects");
      } else {
        const json& objects = v["objects"];
        for (std::size_t i = 0; i < objects.size(); ++i) {
          if (auto o = parser.Object(objects[i], "objects[" + std::to_string(i) + "]", nullptr)) {
            document->roots.push_back(std::move(o));
          }
        }
      }
    }
    CheckFields(*this, *document, result.errors);
  }
  if (result.errors.empty()) result.document = std::move(document);
  return cache.emplace(std::string(name), std::move(result)).first->second;
}

std::shared_ptr<const ScenePlan> Content::PlanScene(std::string_view name, Log& log) {
  const Result& r = Parse(false, name);
  for (const auto& e : r.errors) log.Error(e);
  if (!r.document) {
    log.Error("Content::PlanScene(): scene " + Quote(name) + " has errors; it was not loaded");
    return nullptr;
  }
  return std::make_shared<FilePlan>(r.document, *this);
}

std::shared_ptr<const ScenePlan> Content::PlanTemplate(std::string_view name, Log& log) {
  const Result& r = Parse(true, name);
  for (const auto& e : r.errors) log.Error(e);
  if (!r.document) {
    log.Error("Content::PlanTemplate(): template " + Quote(name) +
              " has errors; nothing was created");
    return nullptr;
  }
  return std::make_shared<FilePlan>(r.document, *this);
}

std::vector<std::string> Content::CheckAll() {
  std::vector<std::string> errors;
  StartScene(&errors);
  for (const auto& name : SceneNames()) {
    const auto& r = Parse(false, name);
    errors.insert(errors.end(), r.errors.begin(), r.errors.end());
  }
  std::error_code ec;
  std::vector<std::string> templates;
  for (const auto& entry : std::filesystem::directory_iterator(root_ / "templates", ec)) {
    if (entry.path().extension() == ".json") templates.push_back(entry.path().stem().string());
  }
  std::sort(templates.begin(), templates.end());
  for (const auto& name : templates) {
    const auto& r = Parse(true, name);
    errors.insert(errors.end(), r.errors.begin(), r.errors.end());
  }
  CheckModels(root_, errors);
  return errors;
}

std::shared_ptr<const AssetData> Content::LoadAsset(AssetKind kind, std::string_view name) {
  if (!IsContainedName(name)) return nullptr;
  auto key = std::make_pair(kind, std::string(name));
  if (auto it = assets_.find(key); it != assets_.end()) return it->second;
  const auto path = root_ / "assets" / std::string(name);
  std::error_code ec;
  std::shared_ptr<const AssetData> data;
  if (std::filesystem::is_regular_file(path, ec)) {
    const float length =
        kind == AssetKind::AudioClip || kind == AssetKind::VideoClip ? WavLength(path) : 0;
    data = std::make_shared<AssetData>(AssetData{kind, std::string(name), length});
  }
  assets_.emplace(std::move(key), data);
  return data;
}

}  // namespace engine
