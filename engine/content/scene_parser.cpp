// Scene and template files into checked documents: one function per key of an object entry.

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/content/document.hpp"
#include "engine/content/limits.hpp"
#include "engine/core/paths.hpp"

namespace engine {

// Matches one name per level, depth first in list order. Siblings may share a name: when the first
// "a" holds no "b", the loop goes on to the next "a", so "a/b" is still found under that one. A
// path without a slash gives the first match.
const ObjectNode* Descend(const std::vector<std::unique_ptr<ObjectNode>>& list,
                          std::string_view path) {
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (const auto& node : list) {
    if (node->name != first) continue;
    if (slash == std::string_view::npos) return node.get();
    if (auto* found = Descend(node->children, path.substr(slash + 1))) return found;
  }
  return nullptr;
}

// Built by climbing `up`, so it works as soon as `up` and `at` are set, before the node is in its
// parent's list. The third child of the second root reads "objects[1].children[2]"; the root of a
// template file reads as an empty string.
std::string ObjectNode::Where() const {
  if (up) return up->Where() + ".children[" + std::to_string(at) + "]";
  return at == kFileRoot ? std::string() : "objects[" + std::to_string(at) + "]";
}

std::string ComponentNode::Where() const {
  return object->Where() + ".components[" + std::to_string(at) + "]";
}

// Written from the outside in: the parent's text, or failing that the component's path, then the
// key, then the index. Key "clips" with index 2 in the second component of the first object reads
// "objects[0].components[1].clips[2]".
std::string Place::Text() const {
  std::string text = parent ? parent->Text() : component ? component->Where() : std::string();
  if (!key.empty()) {
    if (parent || component) text += '.';
    text += key;
  }
  if (index != kNoIndex) text += "[" + std::to_string(index) + "]";
  return text;
}

namespace {

// An object entry as read: its own keys laid over those of its template, if it has one (the
// entry's own "template" names the template and is not laid over it). Nothing is copied.
struct Entry {
  // Both sides refer to JSON held by the document's sources, so an Entry must not outlive them.
  const json& own;
  const json* base = nullptr;

  // The value under `key`, or nullptr.
  const json* Find(const char* key) const {
    if (!base || std::string_view(key) != "template") {
      // A value is taken whole, never merged: an entry's own empty "children" hides all the
      // children of its template. An own null counts as present too.
      if (auto it = own.find(key); it != own.end()) return &*it;
    }
    if (!base) return nullptr;
    auto it = base->find(key);
    return it == base->end() ? nullptr : &*it;
  }
  // True when `known` holds every key.
  template <class Known>
  bool AllKnown(Known known) const {
    for (auto it = own.begin(); it != own.end(); ++it) {
      if (!known(it.key())) return false;
    }
    if (base) {
      for (auto it = base->begin(); it != base->end(); ++it) {
        if (!known(it.key())) return false;
      }
    }
    return true;
  }
  // Every key, sorted, each once.
  std::set<std::string_view> Keys() const {
    // The views point at the key strings inside the two JSON objects.
    std::set<std::string_view> keys;
    for (auto it = own.begin(); it != own.end(); ++it) keys.insert(it.key());
    if (base) {
      for (auto it = base->begin(); it != base->end(); ++it) keys.insert(it.key());
    }
    return keys;
  }
};

// Turns the JSON of one document into a tree of nodes. Object() recurses through Children(), and
// Components() leaves each field's value unset while noting in `entries_` where its JSON is.
// Errors are collected rather than thrown, so one pass can report many. Use one Parser for the
// whole document, since the object count runs on from root to root.
class Parser {
 public:
  Parser(Content& content, const Registry& registry, Content::Document& document,
         DocumentSources& sources, FieldEntries& entries, std::vector<std::string>& errors)
      : content_(content),
        registry_(registry),
        document_(document),
        sources_(sources),
        entries_(entries),
        errors_(errors) {}
  // The count reaches the document only here, so `objects` is not to be read while the parser
  // lives. It includes entries that were counted and then dropped; past the limit it stays at
  // kMaxObjects + 1.
  ~Parser() { document_.objects = static_cast<std::size_t>(std::max(objects_, 0)); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // The object entry `given` and everything below it; nullptr (after reporting) when it
  // cannot be built at all.
  // `up` and `at` tell its place (see ObjectNode).
  std::unique_ptr<ObjectNode> Object(const json& given, const ObjectNode* up, std::size_t at,
                                     const ObjectNode* scope);

 private:
  // Only records the error; whether to drop the entry or go on without the value is up to the
  // caller.
  void Fail(const std::string& where, const std::string& what) {
    errors_.push_back(document_.file + ": " + where + ": " + what);
  }
  // A key's place below `node`'s entry.
  static std::string At(const ObjectNode& node, std::string_view key) {
    return node.Where() + "." + std::string(key);
  }

  // The template file `name` as read for this document.
  const std::pair<json, TemplateRead>& Template(const std::string& name);
  // The template named by `given`'s "template" key: nullptr when it has none; sets `failed`
  // (after reporting) when it names none that can be used.
  const json* TemplateOf(const json& given, const ObjectNode& node, bool& failed);
  bool Numbers(const json& v, std::size_t count, float* out, const ObjectNode& node,
               std::string_view key);

  void CheckKeys(const Entry& v, const ObjectNode& node);
  void TagAndActive(const Entry& v, ObjectNode& node);
  void Placement(const Entry& v, ObjectNode& node);
  void Components(const json& list, ObjectNode& node, const ObjectNode* scope);
  void Children(const json& list, ObjectNode& node, const ObjectNode* scope);

  Content& content_;
  const Registry& registry_;
  Content::Document& document_;
  // Owns the JSON that `entries_` and the templates' entries point into.
  DocumentSources& sources_;
  FieldEntries& entries_;
  std::vector<std::string>& errors_;
  int templateDepth_ = 0;
  int objects_ = 0;  // built so far, templates' objects included
};

// A file is read at most once for each document, and a failed read is kept like a good one.
// Object() holds a pointer into the result while its children load more templates, so the
// container must not move its elements.
const std::pair<json, TemplateRead>& Parser::Template(const std::string& name) {
  auto it = sources_.templates.find(name);
  if (it == sources_.templates.end()) {
    TemplateRead read;
    json t =
        ReadJson(content_.FilePath("templates", name, ".json").c_str(), read.error, read.missing);
    // Has to come before the next statement, which moves `read` away.
    content_.NoteTemplateFile(name, !read.missing);
    it = sources_.templates.emplace(name, std::make_pair(std::move(t), std::move(read))).first;
  }
  return it->second;
}

const json* Parser::TemplateOf(const json& given, const ObjectNode& node, bool& failed) {
  auto key = given.find("template");
  if (key == given.end()) return nullptr;
  // Set ahead of the checks so that each early return counts as a failure; cleared only once the
  // template has passed them all.
  failed = true;
  const std::string at = At(node, "template");
  if (!key->is_string()) {
    Fail(at, "expected a template name, got " + KindOf(*key));
    return nullptr;
  }
  // The name is tested before Template() is called, so one that holds a slash or fails
  // IsContainedName never leads to a file read.
  const std::string& name = key->get_ref<const std::string&>();
  // The one read of the file tells whether it exists; the sources keep what it read.
  if (!IsContainedName(name) || name.find('/') != std::string::npos ||
      Template(name).second.missing) {
    Fail(at, "no template named " + Quote(name));
    return nullptr;
  }
  // Ends a cycle through children, such as a template A with a child made from B, whose own child
  // is made from A: every step adds a level until the limit refuses the next.
  if (templateDepth_ >= limits::kMaxTemplateDepth) {
    Fail(at, "templates nest deeper than " + std::to_string(limits::kMaxTemplateDepth) +
                 " levels (a template that contains itself?)");
    return nullptr;
  }
  const auto& [t, read] = Template(name);
  if (t.is_discarded() || !t.is_object()) {
    Fail(at, "template " + Quote(name) +
                 " cannot be used: " + (read.error.empty() ? "it is not an object" : read.error));
    return nullptr;
  }
  // Catches only a root that names itself; a template that contains itself further down is stopped
  // by the depth limit above.
  if (auto self = t.find("template"); self != t.end() && self->is_string() && *self == name) {
    Fail(at, "template " + Quote(name) + " cannot be used: its root names itself as its template");
    return nullptr;
  }
  failed = false;
  return &t;
}

// On false `out` may be partly written: [1, "x", 3] stores the 1, reports index 1 and stops.
// Callers must use `out` only on true.
bool Parser::Numbers(const json& v, std::size_t count, float* out, const ObjectNode& node,
                     std::string_view key) {
  if (!v.is_array() || v.size() != count) {
    Fail(At(node, key), "expected an array of " + std::to_string(count) + " numbers");
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!IsFloat(v[i])) {
      Fail(At(node, key) + "[" + std::to_string(i) + "]",
           "expected a finite number, got " + v[i].dump());
      return false;
    }
    out[i] = v[i].get<float>();
  }
  return true;
}

// Unknown keys are reported but do not stop the object from being built. The sorted set is made
// only when there is something to report, and through it a key misspelled in both the entry and
// its template gives one error.
void Parser::CheckKeys(const Entry& v, const ObjectNode& node) {
  static constexpr std::string_view kKeys[] = {"name",     "tag",        "active",   "position",
                                               "rotation", "components", "children", "template"};
  auto known = [](std::string_view key) {
    return std::any_of(std::begin(kKeys), std::end(kKeys),
                       [&](std::string_view k) { return key == k; });
  };
  if (v.AllKnown(known)) return;
  for (std::string_view key : v.Keys()) {
    if (!known(key)) {
      Fail(At(node, key), "unknown key " + Quote(key) +
                              " (an object has name, tag, active, position, "
                              "rotation, components, children, template)");
    }
  }
}

// A value of the wrong type is reported and the node keeps its default. The template's value does
// not step in for it, as Find() has already settled on the entry's own.
void Parser::TagAndActive(const Entry& v, ObjectNode& node) {
  if (const json* tag = v.Find("tag")) {
    if (tag->is_string()) {
      node.tag = tag->get<std::string>();
    } else {
      Fail(At(node, "tag"), "expected a string, got " + KindOf(*tag));
    }
  }
  if (const json* active = v.Find("active")) {
    if (active->is_boolean()) {
      node.active = active->get<bool>();
    } else {
      Fail(At(node, "active"), "expected true or false, got " + KindOf(*active));
    }
  }
}

void Parser::Placement(const Entry& v, ObjectNode& node) {
  if (const json* position = v.Find("position")) {
    float p[3];
    if (Numbers(*position, 3, p, node, "position")) node.position = {p[0], p[1], p[2]};
  }
  if (const json* rotation = v.Find("rotation")) {
    float q[4];
    if (Numbers(*rotation, 4, q, node, "rotation")) {
      // In double: the squares of floats near the largest one do not fit a float.
      double sum = 0;
      for (float c : q) sum += double(c) * double(c);
      const double n = std::sqrt(sum);
      // Tests the length, so tiny values count as zeros too; dividing by a zero length would give
      // NaN.
      if (n < 1e-6) {
        Fail(At(node, "rotation"), "a rotation must not be all zeros");
      } else {
        // Any other length is scaled to 1: [0, 2, 0, 2] has length 2.828 and becomes about (0,
        // 0.707, 0, 0.707), a quarter turn about y.
        node.rotation = {float(q[0] / n), float(q[1] / n), float(q[2] / n), float(q[3] / n)};
      }
    }
  }
}

// A component without a known type is skipped, while a bad field costs only that field. Each
// component keeps its index in the file for error paths, which can differ from its index in
// `node.components` once one has been skipped.
void Parser::Components(const json& list, ObjectNode& node, const ObjectNode* scope) {
  if (!list.is_array())
    return Fail(At(node, "components"), "expected an array, got " + KindOf(list));
  // Reserved, so that the entries noted below keep pointing at their component.
  node.components.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    ComponentNode component{nullptr, {}, &node, i, scope};
    const json& c = list[i];
    const auto typeKey = c.is_object() ? c.find("type") : c.end();
    // The order matters: `typeKey` may be dereferenced only after the first two tests.
    if (!c.is_object() || typeKey == c.end() || !typeKey->is_string()) {
      Fail(component.Where(), "expected an object with a \"type\"");
      continue;
    }
    const auto& typeName = typeKey->get_ref<const std::string&>();
    component.type = registry_.Find(typeName);
    if (!component.type) {
      Fail(component.Where() + ".type", "unknown component type " + Quote(typeName));
      continue;
    }
    // Moved to its final place before the fields are read, because the entries below keep its
    // address and the local one ends with this pass.
    ComponentNode& kept = node.components.emplace_back(std::move(component));
    // One less for "type", which is known to be there, so the subtraction cannot wrap.
    kept.fields.reserve(c.size() - 1);
    for (auto it = c.begin(); it != c.end(); ++it) {
      const std::string& key = it.key();
      if (key == "type") continue;
      const FieldInfo* f = kept.type->FindField(key);
      if (!f) {
        Fail(kept.Where() + "." + key, typeName + " has no field " + Quote(key));
      } else if (f->classWide) {
        Fail(kept.Where() + "." + key,
             Quote(key) + " is shared by every " + typeName + " and cannot be set in content");
      } else if (f->readOnly) {
        Fail(kept.Where() + "." + key,
             Quote(key) + " is state " + typeName + " keeps itself and cannot be set in content");
      } else {
        // The size before the push is the index of the value pushed next. An index stays right
        // even if the vector moves its elements.
        entries_.push_back(FieldEntry{&kept, kept.fields.size(), &*it});
        kept.fields.push_back(FieldValue{f, {}});
      }
    }
  }
}

// A child that fails is left out and its siblings are still read. Children point back at `node`,
// which is on the heap and keeps its address when its owner is moved.
void Parser::Children(const json& list, ObjectNode& node, const ObjectNode* scope) {
  if (!list.is_array()) return Fail(At(node, "children"), "expected an array, got " + KindOf(list));
  node.children.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (auto child = Object(list[i], &node, i, scope)) node.children.push_back(std::move(child));
  }
}

// Everything that can give up comes before Components(). From there on the node is sure to be
// returned, so the component pointers noted in `entries_` never refer to a discarded node.
std::unique_ptr<ObjectNode> Parser::Object(const json& given, const ObjectNode* up, std::size_t at,
                                           const ObjectNode* scope) {
  if (objects_ > limits::kMaxObjects) return nullptr;  // reported once, below
  auto node = std::make_unique<ObjectNode>();
  node->up = up;
  node->at = at;
  if (!given.is_object()) {
    Fail(node->Where(), "expected an object, got " + KindOf(given));
    return nullptr;
  }
  // The first entry over the limit raises the count past it and reports; later ones return at the
  // top without a word. Entries that are not objects are not counted.
  if (++objects_ > limits::kMaxObjects) {
    Fail(node->Where(), "this builds more than " + std::to_string(limits::kMaxObjects) +
                            " objects (templates that multiply?); nothing past here was read");
    return nullptr;
  }
  // Numbered from 0 in reading order, parents before their children. A dropped entry leaves a gap,
  // but every index is below the document's final object count.
  node->index = static_cast<std::size_t>(objects_ - 1);
  // Keys that came from a template are resolved inside that template; the rest in this file.
  bool failed = false;
  const json* fromTemplate = TemplateOf(given, *node, failed);
  if (failed) return nullptr;
  // Counts the templates being expanded on this path, so a template that contains itself ends.
  struct Depth {
    int& depth;
    bool counted;
    ~Depth() {
      if (counted) --depth;
    }
  } depthGuard{templateDepth_, fromTemplate != nullptr};
  // The guard takes this back on every return, so siblings start from the same depth.
  if (fromTemplate) ++templateDepth_;

  const Entry v{given, fromTemplate};
  CheckKeys(v, *node);
  const json* name = v.Find("name");
  if (!name || !name->is_string() || name->get_ref<const std::string&>().empty()) {
    Fail(At(*node, "name"), "expected a non-empty name");
    return nullptr;
  }
  node->name = name->get<std::string>();
  const json* templateName = nullptr;
  if (fromTemplate) {
    if (auto it = fromTemplate->find("name"); it != fromTemplate->end() && it->is_string()) {
      templateName = &*it;
    }
  }
  // Keeps the name the template gives its own root: an entry "Start" made from a template whose
  // root is "Button" has the name "Start" and the scope name "Button".
  node->scopeName = templateName ? templateName->get<std::string>() : node->name;
  TagAndActive(v, *node);
  Placement(v, *node);
  // Components and children that come from the template resolve their paths from its root.
  auto scopeOf = [&](const char* key) {
    // Decided key by key: if the entry brings its own "components" but takes "children" from the
    // template, the components keep the outer scope and the children get this node.
    return fromTemplate && fromTemplate->contains(key) && !given.contains(key) ? node.get() : scope;
  };
  if (const json* components = v.Find("components")) {
    Components(*components, *node, scopeOf("components"));
  }
  if (const json* children = v.Find("children")) {
    Children(*children, *node, scopeOf("children"));
  }
  return node;
}

}  // namespace

// Expects `sources.source` to have been read already. Unknown keys and a wrong "scene" are
// reported and reading goes on; without an "objects" array there is nothing to build.
void ParseScene(Content& content, const Registry& registry, Content::Document& document,
                DocumentSources& sources, FieldEntries& entries, std::string_view name,
                std::vector<std::string>& errors) {
  const json& v = sources.source;
  auto fail = [&](const std::string& where, const std::string& what) {
    errors.push_back(document.file + ": " + where + ": " + what);
  };
  if (!v.is_object()) {
    errors.push_back(document.file + ": expected an object with \"objects\"");
    return;
  }
  for (const auto& [key, value] : v.items()) {
    if (key != "scene" && key != "objects") fail(key, "unknown key " + Quote(key));
  }
  // "scene" is optional, and contains() must come first because [] on a const object needs the key
  // to exist.
  if (v.contains("scene") && (!v["scene"].is_string() || v["scene"].get<std::string>() != name)) {
    fail("scene", "expected " + Quote(name) + ", the file's own name");
  }
  if (!v.contains("objects") || !v["objects"].is_array()) {
    fail("objects", "expected an array of objects");
    return;
  }
  Parser parser(content, registry, document, sources, entries, errors);
  const json& objects = v["objects"];
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // A root that fails is dropped, and the others keep their index in the file.
    if (auto o = parser.Object(objects[i], nullptr, i, nullptr)) {
      document.roots.push_back(std::move(o));
    }
  }
}

// The whole file is a single object entry, so the document gets one root, or none when it fails.
void ParseTemplate(Content& content, const Registry& registry, Content::Document& document,
                   DocumentSources& sources, FieldEntries& entries,
                   std::vector<std::string>& errors) {
  Parser parser(content, registry, document, sources, entries, errors);
  if (auto root = parser.Object(sources.source, nullptr, ObjectNode::kFileRoot, nullptr)) {
    document.roots.push_back(std::move(root));
  }
}

}  // namespace engine
