/*
 * Registers small component classes made for these tests and checks what the registry then knows:
 * fields with their kinds, addresses that reach live values, and methods callable by name. A class
 * describes itself in a static Reflect, which Add uses to build its ComponentType; tests look that
 * up by name or by class and use it on components made through a Runtime. The last tests cover
 * refused registrations, which must throw and leave the earlier entries as they were.
 */
#include "engine/core/registry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/prefs.hpp"
#include "engine/core/runtime.hpp"

namespace {

using engine::ArgKind;
using engine::FieldKind;
using testing::ElementsAre;
using testing::HasSubstr;

// A record held inside a component. It describes its fields through a RecordBuilder, and the
// component's field leads to them.
struct Pose {
  float x = 0;
  std::string label;
  static void Reflect(engine::RecordBuilder<Pose>& r) {
    r.Field("x", &Pose::x).Field("label", &Pose::label);
  }
};

// Not a member of Probe: its value is reached through the runtime's Shared<Wheel>(), which makes
// "turns" class-wide.
struct Wheel {
  int turns = 0;
};

// Has one field for each kind the tests look at, one read-only, and methods with no argument and
// with a string, an int and a float.
class Probe : public engine::Component {
 public:
  bool on = false;
  int count = 0;
  std::string said;
  Pose pose;
  std::vector<engine::Ref<engine::Object>> targets;
  int kept = 0;  // state of its own: scripts read it, content may not set it

  void Reset() { count = 0; }
  void Say(std::string text) { said = text; }
  void Add(int n) { count += n; }
  static void Reflect(engine::TypeInfo<Probe>& t) {
    // The order of these calls is the order in which fields are listed, which a test below
    // compares. "Twice" is no member but a callable that gets the component as its first
    // parameter; its second one, a float, sets the argument kind.
    t.Field("on", &Probe::on)
        .Field("count", &Probe::count)
        .Field("said", &Probe::said)
        .Field("pose", &Probe::pose)
        .Field("targets", &Probe::targets)
        .ReadOnlyField("kept", &Probe::kept)
        .ClassField("turns", &Wheel::turns)
        .Method("Reset", &Probe::Reset)
        .Method("Say", &Probe::Say)
        .Method("Add", &Probe::Add)
        .Method("Twice", [](Probe& p, float f) { p.count = static_cast<int>(2 * f); });
  }
};

// Two classes that share one behaviour, and so one Reflect over the registered class.
class Loader : public engine::Component {
 public:
  std::string last;
  void Load(std::string name) { last = name; }
  // A template, because the TypeInfo is that of the registered class, LoaderA or LoaderB, while
  // the member pointers belong to the base they share.
  template <class T>
  static void Reflect(engine::TypeInfo<T>& t) {
    t.Field("last", &Loader::last).Method("Load", &Loader::Load);
  }
};
class LoaderA : public Loader {};
class LoaderB : public Loader {};

// Declares no Reflect of its own and must still be registrable and creatable.
class Plain : public engine::Component {};

std::vector<std::string> FieldNames(const engine::ComponentType& type) {
  std::vector<std::string> names;
  for (const auto& f : type.fields) names.push_back(f.name);
  return names;
}

TEST(Registry, FindsATypeByItsNameAndByItsClass) {
  engine::Registry registry;
  registry.Add<Probe>("Probe");
  registry.Add<Plain>("Plain");
  const engine::ComponentType* probe = registry.Find("Probe");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->name, "Probe");
  // Both lookups must lead to the same object, not to two equal ones.
  EXPECT_EQ(registry.Find(std::type_index(typeid(Probe))), probe);
  EXPECT_EQ(registry.Find("probe"), nullptr);
  // Loader is a base class that was never registered, so it is unknown even though it is a
  // component.
  EXPECT_EQ(registry.Find(std::type_index(typeid(Loader))), nullptr);
  EXPECT_EQ(registry.All().size(), 2u);
  EXPECT_NE(registry.Find("Plain")->create(), nullptr);
}

// "enabled" comes first although Probe's Reflect does not name it. "kept" alone is read-only and
// "turns" alone is class-wide.
TEST(Registry, ListsFieldsInOrderWithTheirKindsAfterEnabled) {
  engine::Registry registry;
  registry.Add<Probe>("Probe");
  const engine::ComponentType& probe = *registry.Find("Probe");
  EXPECT_THAT(FieldNames(probe),
              ElementsAre("enabled", "on", "count", "said", "pose", "targets", "kept", "turns"));
  struct Case {
    const char* field;
    FieldKind kind;
    bool readOnly;
    bool classWide;
  };
  for (const Case& c :
       {Case{"enabled", FieldKind::Bool, false, false}, Case{"on", FieldKind::Bool, false, false},
        Case{"count", FieldKind::Int, false, false}, Case{"said", FieldKind::String, false, false},
        Case{"pose", FieldKind::Record, false, false},
        Case{"targets", FieldKind::Array, false, false}, Case{"kept", FieldKind::Int, true, false},
        Case{"turns", FieldKind::Int, false, true}}) {
    const engine::FieldInfo* f = probe.FindField(c.field);
    ASSERT_NE(f, nullptr) << c.field;
    EXPECT_EQ(f->type->kind, c.kind) << c.field;
    EXPECT_EQ(f->readOnly, c.readOnly) << c.field;
    EXPECT_EQ(f->classWide, c.classWide) << c.field;
  }
  // An array field carries the kind of its elements one level down; here they are references to
  // objects.
  EXPECT_EQ(probe.FindField("targets")->type->element->kind, FieldKind::ObjectRef);
  EXPECT_EQ(probe.FindField("nothing"), nullptr);
}

TEST(Registry, FieldsReachTheInstanceItsRecordsAndTheRuntimesClassWideValues) {
  engine::Registry registry;
  registry.Add<Probe>("Probe");
  engine::Runtime rt(registry, std::make_unique<engine::MemoryPrefs>());
  Probe& probe = rt.CreateObject("P").AddComponent<Probe>();
  // Fields are reached through untyped addresses. A cast to anything but the member's real type
  // would be undefined behaviour, so each one below matches its declaration.
  const engine::ComponentType& type = *registry.Find("Probe");

  *static_cast<int*>(type.FindField("count")->address(&probe, &rt)) = 7;
  EXPECT_EQ(probe.count, 7);
  const engine::FieldInfo& pose = *type.FindField("pose");
  const engine::RecordInfo& record = *pose.type->record();
  ASSERT_NE(record.Find("label"), nullptr);
  // A field inside a record takes two steps: the component's address gives the record's, and that
  // gives the label's. The second step works from the record alone, so its runtime may be null.
  void* poseAddress = pose.address(&probe, &rt);
  *static_cast<std::string*>(record.Find("label")->address(poseAddress, nullptr)) = "arriba";
  EXPECT_EQ(probe.pose.label, "arriba");
  EXPECT_EQ(record.Find("y"), nullptr);

  *static_cast<int*>(type.FindField("turns")->address(&probe, &rt)) = 3;
  EXPECT_EQ(rt.Shared<Wheel>().turns, 3);
  // A second runtime on the same registry must still see 0, so the 3 was not stored in the
  // registry or in a static.
  engine::Runtime other(registry, std::make_unique<engine::MemoryPrefs>());
  EXPECT_EQ(other.Shared<Wheel>().turns, 0) << "class-wide values live in their runtime";
}

TEST(Registry, MethodsCarryTheirArgumentKindAndCallMembersAndCallables) {
  engine::Registry registry;
  registry.Add<Probe>("Probe");
  engine::Runtime rt(registry, std::make_unique<engine::MemoryPrefs>());
  Probe& probe = rt.CreateObject("P").AddComponent<Probe>();
  const engine::ComponentType& type = *registry.Find("Probe");
  struct Case {
    const char* method;
    ArgKind arg;
    engine::MethodArg value;
    int countAfter;
  };
  // The cases share one probe and build on each other, so their order matters: Add takes count
  // from 0 to 3, Say leaves it, Twice sets it to 2 * 2.5 = 5 and Reset returns it to 0.
  for (const Case& c :
       {Case{"Add", ArgKind::Int, 3, 3}, Case{"Say", ArgKind::String, "hola", 3},
        Case{"Twice", ArgKind::Float, 2.5f, 5}, Case{"Reset", ArgKind::None, {}, 0}}) {
    const engine::MethodInfo* m = type.FindMethod(c.method);
    ASSERT_NE(m, nullptr) << c.method;
    EXPECT_EQ(m->arg, c.arg) << c.method;
    m->call(probe, c.value);
    EXPECT_EQ(probe.count, c.countAfter) << c.method;
  }
  EXPECT_EQ(probe.said, "hola");
  EXPECT_EQ(type.FindMethod("Missing"), nullptr);
}

// One Reflect in the base must serve both classes, each with its own complete entry.
TEST(Registry, ClassesThatShareABaseShareItsReflect) {
  engine::Registry registry;
  registry.Add<LoaderA>("LoaderA");
  registry.Add<LoaderB>("LoaderB");
  for (const char* name : {"LoaderA", "LoaderB"}) {
    const engine::ComponentType& type = *registry.Find(name);
    EXPECT_THAT(FieldNames(type), ElementsAre("enabled", "last")) << name;
    ASSERT_NE(type.FindMethod("Load"), nullptr) << name;
    EXPECT_EQ(type.FindMethod("Load")->arg, ArgKind::String);
  }
  engine::Runtime rt(registry, std::make_unique<engine::MemoryPrefs>());
  LoaderB& b = rt.CreateObject("B").AddComponent<LoaderB>();
  // Calls the base's method through the entry of the derived class, on an instance of that class.
  registry.Find("LoaderB")->FindMethod("Load")->call(b, std::string("Menu"));
  EXPECT_EQ(b.last, "Menu");
}

TEST(Registry, RefusesANameThatIsTakenAndKeepsTheFirstType) {
  engine::Registry registry;
  registry.Add<Probe>("Probe");
  try {
    registry.Add<Plain>("Probe");
    // Reached just when Add did not throw, which would otherwise let the test pass.
    FAIL() << "a second type under a taken name was accepted";
  } catch (const engine::RegistryError& e) {
    EXPECT_THAT(e.what(), HasSubstr("\"Probe\" is registered twice"));
  }
  // The first type is whole, by name and by class.
  const engine::ComponentType* probe = registry.Find("Probe");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->type, std::type_index(typeid(Probe)));
  EXPECT_EQ(registry.Find(std::type_index(typeid(Probe))), probe);
  EXPECT_NE(probe->FindField("pose"), nullptr);
  // The refused class must not be left findable by its type after its name was turned down, and
  // the count must still be 1.
  EXPECT_EQ(registry.Find(std::type_index(typeid(Plain))), nullptr);
  EXPECT_EQ(registry.All().size(), 1u);
}

// The reverse of the test above: the name is free but the class is taken. The message gives both
// names, and the class keeps its first one.
TEST(Registry, RefusesOneClassUnderTwoNames) {
  engine::Registry registry;
  registry.Add<Probe>("Probe");
  try {
    registry.Add<Probe>("Sonda");
    FAIL() << "one class under a second name was accepted";
  } catch (const engine::RegistryError& e) {
    EXPECT_THAT(e.what(), HasSubstr("\"Sonda\" is the class registered as \"Probe\""));
  }
  EXPECT_EQ(registry.Find("Sonda"), nullptr);
  EXPECT_EQ(registry.Find(std::type_index(typeid(Probe)))->name, "Probe");
}

}  // namespace
