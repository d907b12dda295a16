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

using BuiltMap = std::unordered_map<const ObjectNode*, Object*>;
using ProbeCache = std::unordered_map<const ComponentType*, std::unique_ptr<Component>>;

// `address` must point to an AssetHandle<K>: the cast from void* is unchecked, and any other type
// there is undefined behaviour.
template <AssetKind K>
void Store(void* address, std::shared_ptr<const AssetData> data) {
  *static_cast<AssetHandle<K>*>(address) = AssetHandle<K>(std::move(data));
}

// Writes `data` into the asset field at `address`, whose handle type is the one of `kind`.
void StoreAsset(AssetKind kind, void* address, std::shared_ptr<const AssetData> data) {
  // The kind is known only at run time and the handle type only at compile time, so each case
  // picks one instantiation of Store. A new asset kind needs a case here, or its fields stay
  // unwritten.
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

using BuiltMap = std::unordered_map<const ObjectNode*, Object*>;

// A handler that sets off another component's handlers (a binding to a button's Click).
struct HandlerEdge {
  // Both ends point into the document's tree, so an edge is usable only while that document lives
  // and its component lists do not move.
  const ComponentNode* from;
  const ComponentNode* to;
  std::string where;  // the handler's place in the file
};

// Everything one walk over a component's fields needs: in a check `runtime` is null and
// problems are collected; in a build the values are written.
struct FieldWalk {
  // Callers fill these members by position, so their order matters. A check sets `errors`,
  // `probes` and `edges`; a build sets `runtime` and `built`.
  Content& content;
  const Content::Document& document;
  const ComponentNode& component;
  std::vector<std::string>* errors = nullptr;
  Runtime* runtime = nullptr;
  const BuiltMap* built = nullptr;
  ProbeCache* probes = nullptr;               // in a check: one instance of each kind asked about
  std::vector<HandlerEdge>* edges = nullptr;  // in a check: handlers that set off handlers

  // Does nothing in a build, where `errors` is null: a value that does not fit is then skipped
  // without a message.
  void Fail(const Place& where, const std::string& what) const {
    if (errors) errors->push_back(document.file + ": " + where.Text() + ": " + what);
  }

  // Without a scope the path is followed from the document's roots. Inside one, its first segment
  // must be the scope's name: with scopeName "Card", "Card" gives the scope object, "Card/Icon"
  // looks for "Icon" among its children, and "Other/Icon" gives null even if the document has such
  // an object.
  const ObjectNode* Resolve(std::string_view path) const {
    if (path.empty()) return nullptr;
    if (const ObjectNode* scope = component.scope) {
      const auto slash = path.find('/');
      if (path.substr(0, slash) != scope->scopeName) return nullptr;
      if (slash == std::string_view::npos) return scope;
      return Descend(scope->children, path.substr(slash + 1));
    }
    return Descend(document.roots, path);
  }

  // Gives null in a check, which has no map, and also for a null node or one that is not in the
  // map.
  Object* Built(const ObjectNode* node) const {
    if (!built || !node) return nullptr;
    auto it = built->find(node);
    return it == built->end() ? nullptr : it->second;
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
    // An exact match of kinds is settled first, without creating an instance. Otherwise `accepts`
    // needs a live component to ask, so one probe per kind is created on first use and kept in the
    // map. Only a check supplies `probes`, so a build must not come through here.
    if (type.componentType && type.componentType() == candidate.type) return true;
    auto& probe = (*probes)[&candidate];
    if (!probe) probe = candidate.create();
    return type.accepts(*probe);
  }

  // Serves both modes: `address` is null in a check and points to the field in a build. The value
  // is tested the same way in both, and writes depend on `address`. Arrays and records call Apply
  // again for their contents, passing a null address on as null.
  void Apply(const TypeDesc& type, void* address, const json& v, const Place& where) const;
  void ApplyHandlers(void* address, const json& v, const Place& where) const;
};

void FieldWalk::Apply(const TypeDesc& type, void* address, const json& v,
                      const Place& where) const {
  switch (type.kind) {
    case FieldKind::Bool:
      if (!v.is_boolean()) return Fail(where, "expected true or false, got " + KindOf(v));
      if (address) *static_cast<bool*>(address) = v.get<bool>();
      return;
    case FieldKind::Int: {
      bool ok = v.is_number_integer();
      // Unsigned values are compared as unsigned, before any conversion to a signed type. Read as
      // int64, 18446744073709551615 would turn into -1 and pass the range test below; here it is
      // compared with 2147483647 and refused.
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
      // Whole numbers are accepted too, so 3 is stored as 3.0f. A value such as 1e39 fits a double
      // but lies beyond the largest float, about 3.4e38, and is refused before the narrowing.
      if (!IsFloat(v)) {
        return Fail(where, "expected a finite number within float range, got " + v.dump());
      }
      if (address) *static_cast<float*>(address) = v.get<float>();
      return;
    }
    case FieldKind::String:
      if (!v.is_string()) return Fail(where, "expected a string, got " + KindOf(v));
      if (address) *static_cast<std::string*>(address) = v.get<std::string>();
      return;
    case FieldKind::ObjectRef: {
      // Null is a valid value for a reference and leaves the field as the component created it. It
      // has to be caught here, because Target reports anything that is not a string.
      if (v.is_null()) return;
      const ObjectNode* node = Target(v, where);
      if (address && node) static_cast<RefBase*>(address)->SetObject(Built(node));
      return;
    }
    case FieldKind::ComponentRef: {
      if (v.is_null()) return;
      const ObjectNode* node = Target(v, where);
      if (!node) return;
      // A check has no built objects, so it asks whether the kinds listed on the target node would
      // fit. A build asks the real components below.
      if (runtime == nullptr) {
        // The target must carry a component of the referenced kind.
        bool found = false;
        for (const auto& c : node->components) {
          if (Accepts(type, *c.type)) {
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
      // The first component that fits wins, in the order they were added to the object, so an
      // object with two fitting components always yields the earlier one.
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
      // Templates and models are only looked up by name and the handle stores that name; nothing
      // is loaded here. The other kinds go through LoadAsset below.
      if (type.asset == AssetKind::Template || type.asset == AssetKind::Model) {
        if (type.asset == AssetKind::Template && !content.HasTemplate(name)) {
          return Fail(where, "no template named " + Quote(name));
        }
        if (type.asset == AssetKind::Model && !content.HasModel(name)) {
          return Fail(where, "no model named " + Quote(name) + " in models/");
        }
        if (address) {
          StoreAsset(type.asset, address,
                     std::make_shared<AssetData>(AssetData{type.asset, name, 0}));
        }
        return;
      }
      // This runs in a check as well, where `address` is null, so a missing asset is reported
      // before anything is built.
      auto data = content.LoadAsset(type.asset, name);
      if (!data) return Fail(where, "no asset " + Quote(name) + " in assets/");
      if (address) StoreAsset(type.asset, address, std::move(data));
      return;
    }
    case FieldKind::Array: {
      if (!v.is_array()) return Fail(where, "expected an array, got " + KindOf(v));
      // The array must have its final size before element addresses are taken, since resizing
      // later could move the elements.
      if (address) type.resize(address, v.size());
      for (std::size_t i = 0; i < v.size(); ++i) {
        // Each nested Place points to its parent on the stack. The chain is valid only during this
        // call, so anything that outlives it must keep the text, not the Place.
        Apply(*type.element, address ? type.at(address, i) : nullptr, v[i],
              Place{&where, nullptr, {}, i});
      }
      return;
    }
    case FieldKind::Record: {
      if (!v.is_object()) return Fail(where, "expected an object, got " + KindOf(v));
      const RecordInfo* record = type.record();
      // The walk follows the keys in the file, not the record's fields, so a field the file leaves
      // out keeps its value. An unknown key is reported and the remaining keys are still checked.
      for (const auto& [key, value] : v.items()) {
        const FieldInfo* f = record->Find(key);
        if (!f) {
          Fail(Place{&where, nullptr, key}, "no field " + Quote(key) + " in this record");
          continue;
        }
        Apply(*f->type, address ? f->address(address, runtime) : nullptr, value,
              Place{&where, nullptr, key});
      }
      return;
    }
    case FieldKind::Handlers:
      return ApplyHandlers(address, v, where);
    case FieldKind::BoolMap: {
      if (!v.is_object()) return Fail(where, "expected an object of true/false values");
      for (const auto& [key, value] : v.items()) {
        if (!value.is_boolean()) {
          Fail(Place{&where, nullptr, key}, "expected true or false, got " + KindOf(value));
        } else if (address) {
          (*static_cast<std::map<std::string, bool>*>(address))[key] = value.get<bool>();
        }
      }
      return;
    }
  }
}

// Turns each handler object into a Binding, in file order. A handler with a wrong shape, target,
// method or missing number is reported and skipped, and the next one is still examined.
void FieldWalk::ApplyHandlers(void* address, const json& v, const Place& where) const {
  if (!v.is_array()) return Fail(where, "expected an array of handlers, got " + KindOf(v));
  auto* list = static_cast<EventList*>(address);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Place at{&where, nullptr, {}, i};
    const json& h = v[i];
    if (!h.is_object()) {
      Fail(at, "expected a handler object, got " + KindOf(h));
      continue;
    }
    // Collected over both loops, so that one pass reports every unknown and missing key of the
    // handler before it is given up.
    bool ok = true;
    for (const auto& [key, value] : h.items()) {
      if (key != "object" && key != "component" && key != "method" && key != "arg") {
        Fail(Place{&at, nullptr, key},
             "unknown key " + Quote(key) + " (a handler has object, component, method, arg)");
        ok = false;
      }
    }
    for (const char* key : {"object", "component", "method"}) {
      // `contains` must come first: operator[] on a const json object is undefined for a missing
      // key.
      if (!h.contains(key) || !h[key].is_string()) {
        Fail(Place{&at, nullptr, key},
             std::string("expected a string naming the handler's ") + key);
        ok = false;
      }
    }
    if (!ok) continue;
    const ObjectNode* node = Target(h["object"], Place{&at, nullptr, "object"});
    const auto& typeName = h["component"].get_ref<const std::string&>();
    const auto& methodName = h["method"].get_ref<const std::string&>();
    const ComponentNode* targetComponent = nullptr;
    // When the object was not found, Target has already reported it, so no second message about
    // the component is added.
    if (node) {
      for (const auto& c : node->components) {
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
      // Inside this switch `continue` moves on to the next handler and drops this one, while
      // `break` keeps it.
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
          // Running the argument through Apply gives it the same range test and message as an int
          // field. On failure `n` stays 0, and in a check the error has been recorded.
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
      // Only numeric methods insist on an argument. A method that takes a string may be bound
      // without one, and `hasArg` is then not set.
      Fail(at, typeName + "::" + methodName + " takes a number; give the handler an \"arg\"");
      continue;
    }
    // Only methods that themselves fire handlers can continue a chain, so other handlers add no
    // edge. The place is stored as text because `at` dies with this iteration.
    if (edges && !method->fires.empty()) {
      edges->push_back({&component, targetComponent, at.Text()});
    }
    // A check ends here, with the whole handler validated and no list to fill.
    if (!list) continue;
    if (Object* o = Built(node)) {
      for (const auto& c : o->Components()) {
        // Matches by type name and takes the first, the same choice the check made among the
        // nodes.
        if (c->TypeName() == typeName) {
          binding.target = c.get();
          break;
        }
      }
    }
    list->bindings.push_back(std::move(binding));
  }
}

// Runs `visit` over every component node of the tree.
template <class F>
void EachComponent(const std::vector<std::unique_ptr<ObjectNode>>& list, F&& visit) {
  // Visits an object's components before those of its children, which keeps messages in the order
  // of the tree.
  for (const auto& o : list) {
    for (const auto& c : o->components) visit(*o, c);
    EachComponent(o->children, visit);
  }
}

// Shares ownership of the document, so the nodes stay alive as long as the plan. `content_` is a
// plain reference and must outlive it.
class FilePlan : public ScenePlan {
 public:
  FilePlan(std::shared_ptr<const Content::Document> document, Content& content)
      : document_(std::move(document)), content_(content) {}

  // Works in two passes: first all objects and components are created, then the fields are
  // written. A reference may name an object that comes later in the file, and it resolves only
  // because `built` is complete by then.
  std::vector<Object*> Build(Runtime& runtime, Object* parent) const override {
    BuiltMap built;
    std::vector<Object*> roots;
    std::vector<std::pair<const ComponentNode*, Component*>> components;
    auto create = [&](auto& self, const ObjectNode& node, Object* under) -> void {
      Object& o = runtime.CreateObject(node.name, under);
      o.SetTag(node.tag);
      o.SetActive(node.active);
      o.SetPositionAndRotation(node.position, node.rotation);
      built[&node] = &o;
      // Only top-level nodes are created under `parent`; children get the object just made. With a
      // null `parent`, the first test is the one that matches.
      if (!under || under == parent) roots.push_back(&o);
      for (const auto& c : node.components) components.push_back({&c, &o.AddComponent(*c.type)});
      for (const auto& child : node.children) self(self, *child, &o);
    };
    for (const auto& root : document_->roots) create(create, *root, parent);
    for (auto [node, component] : components) {
      FieldWalk walk{content_, *document_, *node, nullptr, &runtime, &built};
      for (const FieldValue& f : node->fields) {
        walk.Apply(*f.field->type, f.field->address(component, &runtime), *f.value,
                   Place{nullptr, node, f.key});
      }
      // Runs after this component's fields are written, so that its references are already set.
      NameReferences(*component, runtime);
    }
    return roots;
  }

 private:
  std::shared_ptr<const Content::Document> document_;
  Content& content_;
};

}  // namespace

namespace {

// Reports each cycle of handlers that set each other off, once, at the handler that closes it:
// a press on any button of it would run its handlers again inside themselves.
void CheckHandlerCycles(const Content::Document& document, const std::vector<HandlerEdge>& edges,
                        std::vector<std::string>& errors) {
  // Used only for messages; the search itself compares node pointers.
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
  std::unordered_map<const ComponentNode*, std::vector<const HandlerEdge*>> out;
  for (const auto& e : edges) out[e.from].push_back(&e);
  // Unseen must stay first: `mark[...]` creates missing entries with the value zero, which has to
  // mean not visited yet.
  enum class Mark { Unseen, OnPath, Done };
  std::unordered_map<const ComponentNode*, Mark> mark;
  // The edges from the start of the search to the current node. Pointers into `edges` hold because
  // that vector no longer changes.
  std::vector<const HandlerEdge*> path;
  std::function<void(const ComponentNode*)> visit = [&](const ComponentNode* node) {
    mark[node] = Mark::OnPath;
    for (const HandlerEdge* e : out[node]) {
      // Reaching a node that is still on the path closes a cycle. With A setting off B and B
      // setting off A, the edge from B finds A on the path, the search stops at the edge leaving
      // A, and the text becomes "A -> B -> A". For a handler that sets off its own component no
      // such edge exists, which gives "A -> A".
      if (mark[e->to] == Mark::OnPath) {
        std::string loop = paths[e->to];
        auto first = path.begin();
        while (first != path.end() && (*first)->from != e->to) ++first;
        for (auto it = first; it != path.end(); ++it) loop += " -> " + paths[(*it)->to];
        loop += " -> " + paths[e->to];
        errors.push_back(document.file + ": " + e->where + ": the handlers set each other off (" +
                         loop + "): a press would run them again inside themselves");
      } else if (mark[e->to] == Mark::Unseen) {
        path.push_back(e);
        visit(e->to);
        path.pop_back();
      }
    }
    // A finished node is not entered again, so a component reached by several routes is searched
    // once.
    mark[node] = Mark::Done;
  };
  for (const auto& e : edges)
    if (mark[e.from] == Mark::Unseen) visit(e.from);
}

}  // namespace

// Checks every component with null addresses, so nothing is written. Handler edges gather in one
// list across all components, because a cycle can run through several of them; the search
// therefore comes last.
void CheckFields(Content& content, const Content::Document& document,
                 std::vector<std::string>& errors) {
  ProbeCache probes;
  std::vector<HandlerEdge> edges;
  EachComponent(document.roots, [&](const ObjectNode&, const ComponentNode& c) {
    FieldWalk walk{content, document, c, &errors, nullptr, nullptr, &probes, &edges};
    for (const FieldValue& f : c.fields) {
      walk.Apply(*f.field->type, nullptr, *f.value, Place{nullptr, &c, f.key});
    }
  });
  CheckHandlerCycles(document, edges, errors);
}

std::shared_ptr<const ScenePlan> MakePlan(std::shared_ptr<const Content::Document> document,
                                          Content& content) {
  return std::make_shared<FilePlan>(std::move(document), content);
}

}  // namespace engine
