// Binding field values: each value of a component entry checked against its registered kind,
// or written into a built component.

#include <climits>
#include <functional>

#include "engine/content/document.hpp"
#include "engine/core/event_list.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/runtime.hpp"

namespace engine {

namespace {

using ProbeCache = std::unordered_map<const ComponentType*, std::unique_ptr<Component>>;

// Nothing checks the cast: `address` must hold an AssetHandle of exactly this `K`, which holds as
// long as the kind passed to StoreAsset comes from the field's own TypeDesc.
template <AssetKind K>
void Store(void* address, std::shared_ptr<const AssetData> data) {
  *static_cast<AssetHandle<K>*>(address) = AssetHandle<K>(std::move(data));
}

// Writes `data` into the asset field at `address`, whose handle type is the one of `kind`.
void StoreAsset(AssetKind kind, void* address, std::shared_ptr<const AssetData> data) {
  // The handle type is a template argument, so the runtime kind has to be turned into one case by
  // case. A new asset kind needs its own case, or its fields are left unwritten.
  switch (kind) {
    case AssetKind::AudioClip:
      return Store<AssetKind::AudioClip>(address, std::move(data));
    case AssetKind::Picture:
      return Store<AssetKind::Picture>(address, std::move(data));
    case AssetKind::VideoClip:
      return Store<AssetKind::VideoClip>(address, std::move(data));
    case AssetKind::Template:
      return Store<AssetKind::Template>(address, std::move(data));
    case AssetKind::Model:
      return Store<AssetKind::Model>(address, std::move(data));
  }
}

// A handler that sets off another component's handlers (a binding to a button's Click).
struct HandlerEdge {
  // Both ends point into the document's tree and serve as map keys in CheckHandlerCycles, so the
  // component nodes must stay where they are until that check is done.
  const ComponentNode* from;
  const ComponentNode* to;
  // Kept as text because the Place chain it comes from lives on the stack of the walk and is gone
  // when the cycles are reported.
  std::string where;  // the handler's place in the file
};

// One walk over a component's field entries: each value checked against its field's kind, the
// problems collected, and what it gives the field kept as a PlannedValue.
struct FieldWalk {
  // CheckFields makes one walk per field entry; `errors`, `probes` and `edges` are shared by all
  // of them and gather results across the whole document.
  Content& content;
  const Content::Document& document;
  const ComponentNode& component;
  std::vector<std::string>& errors;
  ProbeCache& probes;               // one instance of each kind asked about
  std::vector<HandlerEdge>& edges;  // handlers that set off handlers

  // Reporting does not stop the check: callers return or go on to the next item, so one pass
  // collects many problems. The place is turned into text only here.
  void Fail(const Place& where, const std::string& what) const {
    errors.push_back(document.file + ": " + where.Text() + ": " + what);
  }

  // Inside a template, paths begin with the template root's scope name and cannot reach outside
  // it. With scope "Door", "Door" gives the root itself, "Door/Handle" looks for "Handle" among
  // its children, and "Lamp" gives nullptr. Without a scope, the path starts at the document's
  // roots.
  const ObjectNode* Resolve(std::string_view path) const {
    if (path.empty()) return nullptr;
    if (const ObjectNode* scope = component.scope) {
      const auto slash = path.find('/');
      // With no slash, `slash` is npos and substr takes the whole path, so a one-name path is
      // compared in full.
      if (path.substr(0, slash) != scope->scopeName) return nullptr;
      if (slash == std::string_view::npos) return scope;
      return Descend(scope->children, path.substr(slash + 1));
    }
    return Descend(document.roots, path);
  }

  // A JSON string naming an object of this file; nullptr after reporting when it names none.
  const ObjectNode* Target(const json& v, const Place& where) const {
    if (!v.is_string()) {
      Fail(where, "expected an object path (a string), got " + KindOf(v));
      return nullptr;
    }
    const ObjectNode* node = Resolve(v.get_ref<const std::string&>());
    if (!node) Fail(where, "no object at " + Quote(v.get_ref<const std::string&>()));
    return node;
  }

  // True when a component of kind `candidate` fits the reference `type`.
  bool Accepts(const TypeDesc& type, const ComponentType& candidate) const {
    // An exact type match needs no instance. Otherwise `accepts` has to be asked about a real
    // component, so one is created per candidate type and kept in `probes` for later questions.
    if (type.componentType && type.componentType() == candidate.type) return true;
    auto& probe = probes[&candidate];
    if (!probe) probe = candidate.create();
    return type.accepts(*probe);
  }

  void Apply(const TypeDesc& type, PlannedValue& out, const json& v, const Place& where) const;
  void ApplyHandlers(PlannedValue& out, const json& v, const Place& where) const;
};

// Checks `v` against `type` and keeps the result in `out`, calling itself for array items and
// record fields. A scalar, reference or asset that fails is reported and leaves `out` at
// monostate; arrays and records report a bad item and carry on with the rest.
void FieldWalk::Apply(const TypeDesc& type, PlannedValue& out, const json& v,
                      const Place& where) const {
  switch (type.kind) {
    case FieldKind::Bool:
      if (!v.is_boolean()) return Fail(where, "expected true or false, got " + KindOf(v));
      out.value = v.get<bool>();
      return;
    case FieldKind::Int: {
      // The JSON library stores non-negative literals as unsigned, so the two forms are tested
      // apart. 2147483648 fails against INT_MAX and -2147483648 passes; reading a huge unsigned
      // value as int64_t first could wrap it into range. A literal such as 3.0 counts as a float
      // and is refused.
      bool ok = v.is_number_integer();
      if (ok && v.is_number_unsigned()) ok = v.get<std::uint64_t>() <= INT_MAX;
      if (ok && !v.is_number_unsigned()) {
        const auto n = v.get<std::int64_t>();
        ok = n >= INT_MIN && n <= INT_MAX;
      }
      if (!ok) return Fail(where, "expected a whole number that fits in 32 bits, got " + v.dump());
      out.value = v.get<int>();
      return;
    }
    case FieldKind::Float: {
      if (!v.is_number()) return Fail(where, "expected a number, got " + KindOf(v));
      // The range is tested before get<float>() narrows the number, as JSON numbers are held in a
      // wider type.
      if (!IsFloat(v)) {
        return Fail(where, "expected a finite number within float range, got " + v.dump());
      }
      out.value = v.get<float>();
      return;
    }
    case FieldKind::String:
      if (!v.is_string()) return Fail(where, "expected a string, got " + KindOf(v));
      out.value = v.get<std::string>();
      return;
    case FieldKind::ObjectRef: {
      // Null is accepted without a report: `out` stays monostate and the build leaves the field
      // with the value the component gave it.
      if (v.is_null()) return;
      if (const ObjectNode* node = Target(v, where)) out.value = node;
      return;
    }
    case FieldKind::ComponentRef: {
      if (v.is_null()) return;
      const ObjectNode* node = Target(v, where);
      if (!node) return;
      // The target must carry a component of the referenced kind.
      for (const auto& c : node->components) {
        // Only the object is kept, since no component exists yet. FieldWriter searches the built
        // object again with the same `accepts`.
        if (Accepts(type, *c.type)) {
          out.value = node;
          return;
        }
      }
      return Fail(where, "the object at " + Quote(v.get_ref<const std::string&>()) +
                             " has no component of the referenced kind");
    }
    case FieldKind::Asset: {
      if (v.is_null()) return;
      if (!v.is_string()) return Fail(where, "expected a file name, got " + KindOf(v));
      const auto& name = v.get_ref<const std::string&>();
      // The asset is loaded during the check, so a missing one is reported here rather than at
      // build time, and the plan's shared pointer keeps it alive for later builds.
      auto data = content.LoadAsset(type.asset, name);
      if (data) {
        out.value = std::move(data);
      } else if (type.asset == AssetKind::Template) {
        Fail(where, "no template named " + Quote(name));
      } else if (type.asset == AssetKind::Model) {
        Fail(where, "no model named " + Quote(name) + " in models/");
      } else {
        Fail(where, "no asset " + Quote(name) + " in assets/");
      }
      return;
    }
    case FieldKind::Array: {
      if (!v.is_array()) return Fail(where, "expected an array, got " + KindOf(v));
      // The list gets its full size first, so a bad item still holds its index and the ones after
      // it do not shift.
      auto& items = out.value.emplace<PlannedValue::Items>(v.size());
      for (std::size_t i = 0; i < v.size(); ++i) {
        Apply(*type.element, items[i], v[i], Place{&where, nullptr, {}, i});
      }
      return;
    }
    case FieldKind::Record: {
      if (!v.is_object()) return Fail(where, "expected an object, got " + KindOf(v));
      const RecordInfo* record = type.record();
      auto& items = out.value.emplace<PlannedValue::Items>();
      // The size is an upper limit: unknown keys add no item. Fields the file leaves out have no
      // item either, so the build does not touch them.
      items.reserve(v.size());
      for (const auto& [key, value] : v.items()) {
        const FieldInfo* f = record->Find(key);
        if (!f) {
          Fail(Place{&where, nullptr, key}, "no field " + Quote(key) + " in this record");
          continue;
        }
        PlannedValue& item = items.emplace_back();
        item.field = f;
        Apply(*f->type, item, value, Place{&where, nullptr, key});
      }
      return;
    }
    case FieldKind::Handlers:
      return ApplyHandlers(out, v, where);
    case FieldKind::BoolMap: {
      if (!v.is_object()) return Fail(where, "expected an object of true/false values");
      // Entries that are not true or false are reported and dropped; the others are still kept.
      auto& flags = out.value.emplace<PlannedValue::Flags>();
      for (const auto& [key, value] : v.items()) {
        if (!value.is_boolean()) {
          Fail(Place{&where, nullptr, key}, "expected true or false, got " + KindOf(value));
        } else {
          flags.emplace_back(key, value.get<bool>());
        }
      }
      return;
    }
  }
}

// Each handler passes through the same stages: its keys, the target object, the component, the
// method, then the argument. Failing one usually drops that handler alone with `continue`, and the
// rest of the array is still checked.
void FieldWalk::ApplyHandlers(PlannedValue& out, const json& v, const Place& where) const {
  if (!v.is_array()) return Fail(where, "expected an array of handlers, got " + KindOf(v));
  auto& list = out.value.emplace<PlannedValue::Handlers>();
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Place at{&where, nullptr, {}, i};
    const json& h = v[i];
    if (!h.is_object()) {
      Fail(at, "expected a handler object, got " + KindOf(h));
      continue;
    }
    // Key problems are gathered before giving up, so a misspelt "objct" yields two messages: the
    // unknown key and the missing "object".
    bool ok = true;
    for (const auto& [key, value] : h.items()) {
      if (key != "object" && key != "component" && key != "method" && key != "arg") {
        Fail(Place{&at, nullptr, key},
             "unknown key " + Quote(key) + " (a handler has object, component, method, arg)");
        ok = false;
      }
    }
    for (const char* key : {"object", "component", "method"}) {
      if (!h.contains(key) || !h[key].is_string()) {
        Fail(Place{&at, nullptr, key},
             std::string("expected a string naming the handler's ") + key);
        ok = false;
      }
    }
    // The get_ref calls below throw on anything but a string, so no handler may pass here without
    // its three names.
    if (!ok) continue;
    const ObjectNode* node = Target(h["object"], Place{&at, nullptr, "object"});
    const auto& typeName = h["component"].get_ref<const std::string&>();
    const auto& methodName = h["method"].get_ref<const std::string&>();
    const ComponentNode* targetComponent = nullptr;
    if (node) {
      for (const auto& c : node->components) {
        // The name must match exactly, unlike a component reference, which takes whatever
        // `accepts` allows. With two components of one name, the first is used.
        if (c.type->name == typeName) {
          targetComponent = &c;
          break;
        }
      }
      if (!targetComponent) {
        Fail(Place{&at, nullptr, "component"}, "the object at " +
                                                   Quote(h["object"].get<std::string>()) +
                                                   " has no component " + Quote(typeName));
      }
    }
    // Covers an unresolved object as well, which Target has already reported.
    if (!targetComponent) continue;
    const MethodInfo* method = targetComponent->type->FindMethod(methodName);
    if (!method) {
      Fail(Place{&at, nullptr, "method"}, typeName + " has no method " + Quote(methodName));
      continue;
    }
    Binding binding;
    binding.method = method;
    if (h.contains("arg")) {
      const json& a = h["arg"];
      const Place argAt{&at, nullptr, "arg"};
      binding.hasArg = true;
      // Inside this switch `continue` moves on to the next handler, while `break` only leaves the
      // switch and lets the handler be added.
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
          // A scratch value lets Apply do the same range check as for an int field. If it fails,
          // the error is already recorded, the value stays monostate and 0 fills the argument.
          PlannedValue n;
          Apply(Describe<int>(), n, a, argAt);
          const int* value = std::get_if<int>(&n.value);
          binding.arg = value ? *value : 0;
          break;
        }
        case ArgKind::Float: {
          PlannedValue f;
          Apply(Describe<float>(), f, a, argAt);
          const float* value = std::get_if<float>(&f.value);
          binding.arg = value ? *value : 0.0f;
          break;
        }
      }
    } else if (method->arg == ArgKind::Int || method->arg == ArgKind::Float) {
      // Only numeric methods insist on an argument; a String method may be bound without one.
      Fail(at, typeName + "::" + methodName + " takes a number; give the handler an \"arg\"");
      continue;
    }
    // Only methods that set off further handlers can take part in a cycle. The edge joins the two
    // components as wholes, not the particular handler lists involved.
    if (!method->fires.empty()) edges.push_back({&component, targetComponent, at.Text()});
    list.push_back(PlannedBinding{std::move(binding), node, typeName});
  }
}

// Writes checked values into a built scene: each object of the plan by its index.
struct FieldWriter {
  // `built` is indexed by ObjectNode::index and must be filled for the whole tree before the first
  // Write, as a reference may name an object that comes later in the file.
  Runtime& runtime;
  const std::vector<Object*>& built;

  Object* Built(const ObjectNode* node) const { return built[node->index]; }

  // Mirrors FieldWalk::Apply: each kind expects the alternative that Apply stored for it. std::get
  // throws on a mismatch, so only values that passed the check belong here.
  void Write(const TypeDesc& type, void* address, const PlannedValue& planned) const {
    const auto& v = planned.value;
    switch (type.kind) {
      case FieldKind::Bool:
        *static_cast<bool*>(address) = std::get<bool>(v);
        return;
      case FieldKind::Int:
        *static_cast<int*>(address) = std::get<int>(v);
        return;
      case FieldKind::Float:
        *static_cast<float*>(address) = std::get<float>(v);
        return;
      case FieldKind::String:
        *static_cast<std::string*>(address) = std::get<std::string>(v);
        return;
      case FieldKind::ObjectRef:
        // References and assets use get_if because a null inside an array or record arrives here
        // as monostate, and must leave the item alone.
        if (const auto* node = std::get_if<const ObjectNode*>(&v)) {
          static_cast<RefBase*>(address)->SetObject(Built(*node));
        }
        return;
      case FieldKind::ComponentRef:
        if (const auto* node = std::get_if<const ObjectNode*>(&v)) {
          for (const auto& c : Built(*node)->Components()) {
            if (type.accepts(*c)) {
              static_cast<RefBase*>(address)->SetComponent(c.get());
              break;
            }
          }
        }
        return;
      case FieldKind::Asset:
        if (const auto* data = std::get_if<std::shared_ptr<const AssetData>>(&v)) {
          StoreAsset(type.asset, address, *data);
        }
        return;
      case FieldKind::Array: {
        const auto& items = std::get<PlannedValue::Items>(v);
        // Resizing comes first, since `at` needs the elements to exist. The array ends up with
        // exactly the length the file gives.
        type.resize(address, items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
          Write(*type.element, type.at(address, i), items[i]);
        }
        return;
      }
      case FieldKind::Record:
        for (const PlannedValue& item : std::get<PlannedValue::Items>(v)) {
          // The field's address is worked out from the record's own address, so records nest to
          // any depth.
          Write(*item.field->type, item.field->address(address, &runtime), item);
        }
        return;
      case FieldKind::Handlers: {
        auto& list = static_cast<EventList*>(address)->bindings;
        for (const PlannedBinding& h : std::get<PlannedValue::Handlers>(v)) {
          // The binding is copied from the plan and its target set on the copy, because each build
          // has its own components. Handlers are appended to what the list already holds.
          Binding& binding = list.emplace_back(h.binding);
          for (const auto& c : Built(h.object)->Components()) {
            if (c->TypeName() == h.type) {
              binding.target = c.get();
              break;
            }
          }
        }
        return;
      }
      case FieldKind::BoolMap: {
        auto& map = *static_cast<std::map<std::string, bool>*>(address);
        // Named flags are set one by one; others already in the map keep their values.
        for (const auto& [key, value] : std::get<PlannedValue::Flags>(v)) map[key] = value;
        return;
      }
    }
  }
};

class FilePlan : public ScenePlan {
 public:
  // Shared ownership keeps the document alive while the plan exists: the planned values hold plain
  // pointers to its nodes.
  explicit FilePlan(std::shared_ptr<const Content::Document> document)
      : document_(std::move(document)) {}

  // Builds in two passes, first all objects and components, then the field values. With one pass,
  // a reference from the first object to the last would find nothing in `built`.
  std::vector<Object*> Build(Runtime& runtime, Object* parent) const override {
    std::vector<Object*> built(document_->objects, nullptr);
    std::vector<Object*> roots;
    std::vector<std::pair<const ComponentNode*, Component*>> components;
    // A lambda cannot name itself, so it is handed in as `self` for the recursion.
    auto create = [&](auto& self, const ObjectNode& node, Object* under) -> void {
      Object& o = runtime.CreateObject(node.name, under);
      o.SetTag(node.tag);
      o.SetActive(node.active);
      o.SetPositionAndRotation(node.position, node.rotation);
      built[node.index] = &o;
      // Only top-level objects sit under `parent` or under nothing; their descendants sit under
      // objects created here, so they stay out of the returned list.
      if (!under || under == parent) roots.push_back(&o);
      for (const auto& c : node.components) components.push_back({&c, &o.AddComponent(*c.type)});
      for (const auto& child : node.children) self(self, *child, &o);
    };
    for (const auto& root : document_->roots) create(create, *root, parent);
    const FieldWriter writer{runtime, built};
    for (auto [node, component] : components) {
      for (const FieldValue& f : node->fields) {
        // A field given null keeps its value; for most kinds Write would throw on the empty
        // variant.
        if (std::holds_alternative<std::monostate>(f.value.value)) continue;
        writer.Write(*f.field->type, f.field->address(component, &runtime), f.value);
      }
      NameReferences(*component, *node->type, runtime);
    }
    return roots;
  }

 private:
  std::shared_ptr<const Content::Document> document_;
};

}  // namespace

namespace {

// Reports each cycle of handlers that set each other off, once, at the handler that closes it:
// a press on any button of it would run its handlers again inside themselves.
void CheckHandlerCycles(const Content::Document& document, const std::vector<HandlerEdge>& edges,
                        std::vector<std::string>& errors) {
  // A depth-first walk over the edges, in which meeting a component that is still on the current
  // path means a cycle. Object paths are gathered first, purely to make the message readable.
  if (edges.empty()) return;
  std::unordered_map<const ComponentNode*, std::string> paths;
  std::function<void(const std::vector<std::unique_ptr<ObjectNode>>&, const std::string&)> name =
      [&](const std::vector<std::unique_ptr<ObjectNode>>& list, const std::string& prefix) {
        for (const auto& o : list) {
          const std::string path = prefix.empty() ? o->name : prefix + "/" + o->name;
          for (const auto& c : o->components) paths[&c] = path;
          name(o->children, path);
        }
      };
  name(document.roots, "");
  // Holds pointers into `edges`, which does not change during the check.
  std::unordered_map<const ComponentNode*, std::vector<const HandlerEdge*>> out;
  for (const auto& e : edges) out[e.from].push_back(&e);
  // Unseen must come first: `mark[...]` creates missing entries with the value zero, which is then
  // Unseen.
  enum class Mark { Unseen, OnPath, Done };
  std::unordered_map<const ComponentNode*, Mark> mark;
  std::vector<const HandlerEdge*> path;
  std::function<void(const ComponentNode*)> visit = [&](const ComponentNode* node) {
    mark[node] = Mark::OnPath;
    // The visits below may add entries to `out`, but an unordered_map keeps references to its
    // elements valid when it grows, so this loop's vector stays put.
    for (const HandlerEdge* e : out[node]) {
      if (mark[e->to] == Mark::OnPath) {
        // With A to B and B to C on the path and an edge from C back to B, the search skips A's
        // edge and the text becomes "B -> C -> B". A component that sets itself off finds no such
        // edge and gives "A -> A".
        std::string loop = paths[e->to];
        auto first = path.begin();
        while (first != path.end() && (*first)->from != e->to) ++first;
        for (auto it = first; it != path.end(); ++it) loop += " -> " + paths[(*it)->to];
        loop += " -> " + paths[e->to];
        errors.push_back(document.file + ": " + e->where + ": the handlers set each other off (" +
                         loop + "): a press would run them again inside themselves");
      } else if (mark[e->to] == Mark::Unseen) {
        // `path` holds the edges from the starting component to the one being visited, so each
        // push is undone once its visit returns.
        path.push_back(e);
        visit(e->to);
        path.pop_back();
      }
    }
    mark[node] = Mark::Done;
  };
  // Starting from every edge's source covers groups that are not connected; a component with no
  // outgoing edge cannot close a cycle.
  for (const auto& e : edges)
    if (mark[e.from] == Mark::Unseen) visit(e.from);
}

}  // namespace

void CheckFields(Content& content, Content::Document& document, const FieldEntries& entries,
                 std::vector<std::string>& errors) {
  // Both outlive the loop, so a probe made for one field serves later ones and the edges of all
  // components are there for the cycle check.
  ProbeCache probes;
  std::vector<HandlerEdge> edges;
  for (const FieldEntry& e : entries) {
    const ComponentNode& c = *e.component;
    FieldValue& f = e.component->fields[e.field];
    const FieldWalk walk{content, document, c, errors, probes, edges};
    // The root Place names the component and the field; nested places link back to it, which is
    // valid because it lives until this call ends.
    walk.Apply(*f.field->type, f.value, *e.value, Place{nullptr, &c, f.field->name});
  }
  // Must follow the loop, since a cycle can run through components whose entries come last.
  CheckHandlerCycles(document, edges, errors);
}

std::shared_ptr<const ScenePlan> MakePlan(std::shared_ptr<const Content::Document> document) {
  return std::make_shared<FilePlan>(std::move(document));
}

}  // namespace engine
