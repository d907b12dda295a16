// Every registered component, created with its fields left as they are, through all of its
// hooks and every bindable method with empty, unknown and plausible arguments: nothing may
// crash, and every failure must be a worded "error: " line, never a library exception that
// slipped through.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "app/components.hpp"
#include "engine/core/prefs.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/scenes.hpp"

namespace {

using engine::ArgKind;
using engine::MethodArg;

// What the store holds when the sweep starts.
struct StoreCase {
  const char* name;
  std::vector<std::pair<std::string, engine::PrefValue>> values;
};

// Every key here gets the same integer within one store: 1 in the plausible store and INT_MAX in
// the junk one.
const char* const kUnlockKeys[] = {
    "Abss",          "Bicicleta", "Plancha",    "Lagartija", "BrazoLat", "Fondo",
    "Sentadilla",    "Pierna",    "Patada",     "FlexionT",  "FlexionP", "Caminar",
    "Calentamiento", "JumpJaks",  "CrossJumps", "Trotar",    "Burpees"};

// Takes the case by value, so a temporary can be extended and handed back; the keys go after the
// values it already lists.
StoreCase WithUnlockKeys(StoreCase c, int value) {
  for (const char* key : kUnlockKeys) c.values.push_back({key, value});
  return c;
}

// The junk values aim at parsing and range handling: the 20-digit time does not fit in 64 bits,
// and the user name is built with an explicit length of 4 so that its zero byte stays inside the
// string.
const StoreCase kStoreCases[] = {
    {"AnEmptyStore", {}},
    WithUnlockKeys({"APlausibleStore",
                    {{"Ejercicio", "abs"},
                     {"Panel", "rutinaCasaC"},
                     {"Usuario", "Ana"},
                     {"TiempoDeEjecucion", "5"},
                     {"FirstBoot", 0}}},
                   1),
    WithUnlockKeys({"AStoreOfJunk",
                    {{"Ejercicio", "zzz"},
                     {"Panel", std::string(5000, 'p')},
                     {"Usuario", std::string("\xff\xfe\0x", 4)},
                     {"TiempoDeEjecucion", "99999999999999999999"},
                     {"FirstBoot", -1},
                     {"EscenaCargada", INT_MIN}}},
                   INT_MAX),
};

// GoogleTest finds this by argument-dependent lookup and prints the short name instead of dumping
// the values, one of which is 5000 bytes long.
void PrintTo(const StoreCase& c, std::ostream* out) { *out << c.name; }

// Gives the values one method is called with, one call per element. None yields a single monostate
// rather than an empty list, so a method without an argument is still called once.
std::vector<MethodArg> ArgumentsFor(ArgKind kind) {
  switch (kind) {
    case ArgKind::None:
      return {std::monostate()};
    case ArgKind::String:
      // The strings mix words, numbers as text, paths, a zero byte kept by the explicit length 3,
      // invalid UTF-8 and 100000 bytes.
      return {std::string(),
              std::string("zzz"),
              std::string("abs"),
              std::string("sentadilla"),
              std::string("caminadora"),
              std::string("menuPrincipalC"),
              std::string("rutinaCasaC"),
              std::string("5"),
              std::string("-1"),
              std::string("1e9"),
              std::string("Menu"),
              std::string("../../etc/passwd"),
              std::string("/etc/passwd"),
              std::string("https://example.invalid/"),
              std::string("a\0b", 3),
              std::string("\xff\xfe"),
              std::string(100000, 'x')};
    case ArgKind::Int:
      return {0, -1, 1, 5, 1000000000, INT_MAX, INT_MIN};
    case ArgKind::Float:
      // 3.4e38f lies just under the largest float, and 1e-40f is below the smallest normal one.
      return {0.0f, -1.0f, 1.0f, 0.5f, 1e9f, -1e9f, 3.4e38f, -3.4e38f, 1e-40f};
  }
  return {};
}

// Names an argument in a failure message. Strings over 40 bytes are given by size alone, so the
// 100000-byte one does not flood the report.
std::string Show(const MethodArg& arg) {
  if (const auto* s = std::get_if<std::string>(&arg)) {
    return s->size() > 40 ? "a string of " + std::to_string(s->size()) + " bytes"
                          : "\"" + *s + "\"";
  }
  if (const auto* i = std::get_if<int>(&arg)) return std::to_string(*i);
  if (const auto* f = std::get_if<float>(&arg)) return std::to_string(*f);
  return "no argument";
}

// Whether an error line is one the app or the runtime worded, rather than a library's own
// exception text that reached a dispatch boundary (stoi, vector::at, bad_variant_access...).
bool IsWorded(const std::string& line) {
  // The number parsers are matched with the colon and semicolon around them, because their whole
  // exception text is the function name. A method whose own name contains "stoi" therefore does
  // not match.
  static const char* const kLibraryTexts[] = {": stoi;",
                                              ": stol;",
                                              ": stoll;",
                                              ": stoul;",
                                              ": stoull;",
                                              ": stof;",
                                              ": stod;",
                                              ": stold;",
                                              "basic_string",
                                              "vector::",
                                              "map::at",
                                              "_M_",
                                              "bad_variant_access",
                                              "wrong index for variant",
                                              "bad_optional_access",
                                              "bad_alloc",
                                              "bad_function_call",
                                              "bad_cast",
                                              "bad_array_new_length",
                                              "filesystem error",
                                              "[json.exception",
                                              "an unknown exception"};
  // Only lines with this ending are searched for library texts; any other line, such as "Se cargo
  // LD", passes at once.
  if (!line.ends_with("; skipped the rest of it")) return true;
  for (const char* text : kLibraryTexts) {
    if (line.find(text) != std::string::npos) return false;
  }
  return true;
}

// Takes one component type through its whole life on one store. Run() drives it, Probe() finds the
// component again before each step, and Judge() adds unworded log lines to failures. The three
// references are not owned and must outlive the sweep.
struct Sweep {
  const engine::Registry& registry;
  const engine::ComponentType& type;
  const StoreCase& store;
  bool withEveryOther;  // one object per other registered type shares the scene
  std::vector<std::string> failures;

  std::unique_ptr<engine::Runtime> Start() {
    auto prefs = std::make_unique<engine::MemoryPrefs>();
    for (const auto& [key, value] : store.values) {
      // A preference is either an int or a string, so whatever is not an int can be read as a
      // string.
      if (const int* n = std::get_if<int>(&value)) {
        prefs->SetInt(key, *n);
      } else {
        prefs->SetString(key, std::get<std::string>(value));
      }
    }
    auto rt = std::make_unique<engine::Runtime>(registry, std::move(prefs));
    auto scenes = std::make_shared<engine::CodeScenes>();
    // The scene function runs again at each reload, long after Start() has returned, so it
    // captures these pointers by value and not references to locals.
    const engine::ComponentType* t = &type;
    const engine::Registry* all = withEveryOther ? &registry : nullptr;
    scenes->Scene("Sweep", [t, all](engine::Runtime& r) {
      r.CreateObject("Probe").AddComponent(*t);
      if (!all) return;
      for (const auto& [name, other] : all->All()) {
        // The swept type is skipped because it already sits on "Probe", and each other object is
        // named after its component.
        if (other.get() != t) r.CreateObject(name).AddComponent(*other);
      }
    });
    scenes->Scene("Empty", [](engine::Runtime&) {});
    rt->SetSceneSource(scenes);
    rt->LoadScene("Sweep");
    // Applied before returning, so callers get a runtime that has the scene in place before the
    // first frame.
    rt->ApplyPendingLoads();
    return rt;
  }

  // The swept component, loading its scene again when a call has taken it away.
  engine::Component* Probe(engine::Runtime& rt) {
    // The first pass looks in the current scene and the second looks after a reload. If both miss,
    // the failure is recorded and the caller gets null.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (engine::Object* probe = rt.FindPath("Probe")) {
        for (const auto& c : probe->Components()) {
          engine::Component& component = *c;
          // Goes from the object's dynamic type back to its registry entry and compares addresses,
          // so any other component on the same object is passed over.
          if (rt.GetRegistry().Find(std::type_index(typeid(component))) == &type) return &component;
        }
      }
      rt.LoadScene("Sweep");
      rt.ApplyPendingLoads();
    }
    failures.push_back("the scene holding it could not be loaded again");
    return nullptr;
  }

  void Frames(engine::Runtime& rt, int count) {
    // Each tick is a sixtieth of a second, so three frames advance the runtime by 0.05 seconds.
    for (int i = 0; i < count; ++i) rt.Tick(1.0f / 60);
  }

  void Run() {
    auto rt = Start();
    Frames(*rt, 3);
    // Off and on again, as an object and as a component.
    if (engine::Component* c = Probe(*rt)) {
      rt->Input("deactivate", [c] { c->GetObject().SetActive(false); });
      Frames(*rt, 1);
      // Looked up again by path, because the frame run while inactive may have destroyed the
      // object and left c dangling.
      rt->Input("activate", [&] {
        if (engine::Object* o = rt->FindPath("Probe")) o->SetActive(true);
      });
      Frames(*rt, 1);
    }
    if (engine::Component* c = Probe(*rt)) {
      rt->Input("disable", [c] { c->SetEnabled(false); });
      Frames(*rt, 1);
    }
    if (engine::Component* c = Probe(*rt)) {
      rt->Input("enable", [c] { c->SetEnabled(true); });
      Frames(*rt, 2);
    }
    for (const engine::MethodInfo& method : type.methods) {
      for (const MethodArg& arg : ArgumentsFor(method.arg)) {
        // Found afresh for every argument, since the call before it may have loaded another scene
        // or destroyed the object.
        engine::Component* c = Probe(*rt);
        if (!c) return;
        // Taken after Probe(), so lines logged by a reload are not charged to this call. With 12
        // lines here and 14 afterwards, Judge() reads indexes 12 and 13.
        const std::size_t before = rt->GetLog().Lines().size();
        // Dispatch gets the method's name so that an exception reaching it is logged against that
        // method, where Judge() can find it.
        rt->Input("call", [&] { rt->Dispatch(c, method.name, [&] { method.call(*c, arg); }); });
        // Gives effects that only show in later frames time to reach the log before it is judged.
        Frames(*rt, 3);
        Judge(*rt, before, method.name + "(" + Show(arg) + ")");
      }
    }
    // Unloaded with its scene, then destroyed with the runtime.
    const std::size_t before = rt->GetLog().Lines().size();
    rt->LoadScene("Empty");
    rt->ApplyPendingLoads();
    Frames(*rt, 2);
    Judge(*rt, before, "the scene unloading");
    // Nothing is judged after this point, as the log goes with the runtime; what is exercised is
    // the destruction itself.
    rt.reset();
  }

  // Reads the log from index from to its end and records each unworded line together with the
  // action that led to it.
  void Judge(engine::Runtime& rt, std::size_t from, const std::string& what) {
    const auto& lines = rt.GetLog().Lines();
    for (std::size_t i = from; i < lines.size(); ++i) {
      if (!IsWorded(lines[i])) failures.push_back(what + " logged " + lines[i]);
    }
  }
};

class ComponentSweep : public testing::TestWithParam<std::tuple<StoreCase, bool>> {};

TEST_P(ComponentSweep, EveryComponentSurvivesItsHooksAndEveryMethodWithAnyArgument) {
  engine::Registry registry;
  app::RegisterAppComponents(registry);
  // Without this, a registry that came out nearly empty would let the sweep pass with little or
  // nothing tested.
  ASSERT_GT(registry.All().size(), 10u);
  std::vector<std::string> failures;
  std::size_t calls = 0;
  for (const auto& [name, type] : registry.All()) {
    // Each type gets its own sweep, and with it a new runtime and store, so state left by one
    // component cannot reach the next.
    Sweep sweep{registry, *type, std::get<0>(GetParam()), std::get<1>(GetParam()), {}};
    sweep.Run();
    // Counted from the method tables; a total of zero would mean that no type offers a method to
    // call.
    for (const auto& m : type->methods) calls += ArgumentsFor(m.arg).size();
    for (const auto& f : sweep.failures) failures.push_back(name + ": " + f);
  }
  EXPECT_GT(calls, 0u);
  EXPECT_THAT(failures, testing::IsEmpty());
}

// Three stores with the flag off and on give six tests.
INSTANTIATE_TEST_SUITE_P(App, ComponentSweep,
                         testing::Combine(testing::ValuesIn(kStoreCases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<StoreCase, bool>>& c) {
                           // Names come out as "AnEmptyStoreAlone", for example; GoogleTest needs
                           // them unique and free of spaces or punctuation.
                           return std::string(std::get<0>(c.param).name) +
                                  (std::get<1>(c.param) ? "WithEveryOtherComponent" : "Alone");
                         });

// The judge itself: a worded error passes, an escaped library exception does not.
TEST(ComponentSweepJudge, TellsAWordedErrorFromAnEscapedException) {
  // Passes on its ending alone, while the next three have the skipped ending and pass because no
  // library text occurs in them.
  EXPECT_TRUE(IsWorded("error: Runtime::LoadScene(): there is no scene named \"zzz\""));
  EXPECT_TRUE(
      IsWorded("error: CtrTiempo::OnFrame() on \"Timer\": CtrTiempo.myText on \"Timer\" "
               "is empty; skipped the rest of it"));
  EXPECT_TRUE(
      IsWorded("error: Abs::OcultaBtns() on \"Probe\": DataCtrl.instance is empty; skipped "
               "the rest of it"));
  EXPECT_TRUE(
      IsWorded("error: AudioCtrl::CambiarAudio() on \"Probe\": \"Probe\" has no AudioSource; "
               "skipped the rest of it"));
  EXPECT_TRUE(IsWorded("Se cargo LD"));
  EXPECT_FALSE(
      IsWorded("error: CtrlSelctTiempo::tiempoDelCronometro() on \"Probe\": stoi; "
               "skipped the rest of it"));
  EXPECT_FALSE(IsWorded("error: call(): an unknown exception; skipped the rest of it"));
  EXPECT_FALSE(
      IsWorded("error: Gif::OnFrame() on \"Probe\": vector::_M_range_check: __n (which is "
               "0) >= this->size() (which is 0); skipped the rest of it"));
  EXPECT_FALSE(
      IsWorded("error: X::Y() on \"Probe\": std::bad_variant_access; skipped the rest of it"));
}

}  // namespace
