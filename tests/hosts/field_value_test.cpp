/*
 * Reads fields of a component by dotted names and compares values with expected text, the two
 * halves of the field reader used by the hosts. The fixture registers a Probe type, builds a scene
 * in which its fields point at a label and some pictures, and resolves paths against that live
 * scene. A result carries a status, a value and a message, and the tests check how a wrong name, a
 * missing element and an empty reference are told apart. The comparison test needs no scene and
 * makes its values by hand.
 */
#include "hosts/common/field_value.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/scenes.hpp"
#include "engine/ui/ui.hpp"
#include "tests/support/registry.hpp"

namespace {

using host::Comparison;
using host::FieldRead;
using host::FieldValue;
using Status = FieldRead::Status;

struct Stats {
  int abss = 0;
  std::string name;
  static void Reflect(engine::RecordBuilder<Stats>& r) {
    r.Field("abss", &Stats::abss).Field("name", &Stats::name);
  }
};

// Named ahead of its definition because ProbeShared refers to Probe, while Probe's Reflect in turn
// needs ProbeShared complete.
class Probe;
// State for the whole class. It is kept by the runtime and not in a component, so it can be read
// when there is no object.
struct ProbeShared {
  engine::Ref<Probe> instance;
};

// A component with one field of every shape a dotted field goes through.
class Probe : public engine::Component {
 public:
  Stats data;
  engine::Ref<engine::Text> label;
  engine::Ref<engine::Object> panel;
  std::vector<engine::Picture> frames;
  float speed = 1.5f;
  // The names given here are the ones a path uses. The tests also read enabled, which is not
  // listed, so that one has to come from the base component.
  static void Reflect(engine::TypeInfo<Probe>& t) {
    t.Field("data", &Probe::data)
        .Field("label", &Probe::label)
        .Field("panel", &Probe::panel)
        .Field("frames", &Probe::frames)
        .Field("speed", &Probe::speed)
        .ClassField("instance", &ProbeShared::instance);
  }
};

engine::Picture PictureNamed(std::string name) {
  return engine::Picture(std::make_shared<engine::AssetData>(
      engine::AssetData{engine::AssetKind::Picture, std::move(name), 0}));
}

class FieldPaths : public testing::Test {
 protected:
  // Probe has to be registered before the scene is built, since the scene adds one and Read looks
  // the type up by name.
  FieldPaths() {
    registry.Add<Probe>("Probe");
    auto scenes = std::make_shared<engine::CodeScenes>();
    scenes->Scene("S", [](engine::Runtime& r) {
      auto& label = r.CreateObject("Label");
      auto& text = label.AddComponent<engine::Text>();
      text.SetText("hola");
      auto& probe = r.CreateObject("Panel");
      auto& p = probe.AddComponent<Probe>();
      // One reference goes to the Text component and the other to its object, yet both are shown
      // as the object's name. Both become empty together when the label is destroyed.
      p.label = &text;
      p.panel = &label;
      p.data = {1, "Ana"};
      p.frames = {PictureNamed("a.png"), PictureNamed("b.png")};
      r.Shared<ProbeShared>().instance = &p;
    });
    rt.SetSceneSource(scenes);
    rt.LoadScene("S");
    rt.ApplyPendingLoads();
  }

  FieldRead Read(const char* field) {
    return host::ReadField(rt, rt.FindPath("Panel"), *registry.Find("Probe"), field);
  }

  test_support::EngineRegistry registry;
  // Initialised after registry, which it takes, and before the constructor's body, which loads the
  // scene into it.
  engine::Runtime rt{registry, std::make_unique<engine::MemoryPrefs>()};
};

TEST_F(FieldPaths, DottedFieldsGoThroughRecordsReferencesArraysAndClassValues) {
  struct Case {
    const char* field;
    Status status;
    const char* shown;  // the value, or the message when it is not Ok
  };
  // A name that does not exist is BadName, whereas an index past the end of a real array is
  // Missing. With two frames, [1] is the last and [2] is reported together with the array's size.
  const Case cases[] = {
      {"speed", Status::Ok, "1.5"},
      {"enabled", Status::Ok, "true"},
      {"data.abss", Status::Ok, "1"},
      {"data.name", Status::Ok, "\"Ana\""},
      {"label", Status::Ok, "\"Label\""},
      {"label.text", Status::Ok, "\"hola\""},
      {"panel", Status::Ok, "\"Label\""},
      {"frames[1]", Status::Ok, "\"b.png\""},
      {"frames", Status::Ok, "an array of 2 (index it as name[0])"},
      {"instance.speed", Status::Ok, "1.5"},
      {"instance.data.name", Status::Ok, "\"Ana\""},
      {"frames[2]", Status::Missing, "frames has 2 elements, none at [2]"},
      {"nope", Status::BadName, "Probe has no field \"nope\""},
      {"data.nope", Status::BadName, "data has no field \"nope\""},
      {"label.nope", Status::BadName, "Text has no field \"nope\""},
      {"speed.x", Status::BadName, "speed is float; it has no field \"x\""},
      {"frames[x]", Status::BadName, "\"frames[x]\" is not a field name with indices like name[0]"},
      {"data.", Status::BadName, "\"data.\" is not a field name"},
  };
  for (const auto& c : cases) {
    const FieldRead r = Read(c.field);
    EXPECT_EQ(r.status, c.status) << c.field;
    EXPECT_EQ(r.status == Status::Ok ? r.value.Show() : r.message, c.shown) << c.field;
  }
}

TEST_F(FieldPaths, AClassWideFieldNeedsNoObject) {
  const FieldRead r = host::ReadField(rt, nullptr, *registry.Find("Probe"), "instance.data.abss");
  ASSERT_EQ(r.status, Status::Ok);
  EXPECT_EQ(r.value.Show(), "1");
  // speed belongs to one component, so without an object it cannot be read, unlike the path
  // through instance.
  EXPECT_EQ(host::ReadField(rt, nullptr, *registry.Find("Probe"), "speed").message, "no object");
}

TEST_F(FieldPaths, ADestroyedTargetReadsAsNullAndSoDoesAPathThroughIt) {
  rt.DestroyNow(*rt.FindPath("Label"));
  for (const char* field : {"label", "panel", "label.text"}) {
    const FieldRead r = Read(field);
    EXPECT_EQ(r.status, Status::Ok) << field;
    EXPECT_EQ(r.value.kind, FieldValue::Kind::Null) << field;
  }
  // The status is Ok because an empty reference is a valid state of the scene. The message still
  // names the part of the path where it stopped.
  EXPECT_EQ(Read("label.text").message, "label is empty");
}

TEST_F(FieldPaths, AComponentMissingFromTheObjectIsNotThere) {
  const FieldRead r = host::ReadField(rt, rt.FindPath("Label"), *registry.Find("Probe"), "speed");
  EXPECT_EQ(r.status, Status::Missing);
  EXPECT_EQ(r.message, "no Probe on \"Label\"");
}

TEST(FieldComparison, ExpectedTextIsReadAsTheFieldsKind) {
  // Sets flag from number, so a Bool case passes 1 for true. Fields a kind does not use keep
  // harmless defaults.
  auto value = [](FieldValue::Kind kind, double number = 0, std::string text = {}) {
    FieldValue v;
    v.kind = kind;
    v.flag = number != 0;
    v.number = number;
    v.text = std::move(text);
    return v;
  };
  using K = FieldValue::Kind;
  struct Case {
    FieldValue value;
    const char* expected;
    Comparison result;
  };
  // Numbers match within a small tolerance: 0.50009 is 0.00009 away from 0.5 and equal, 0.4998 is
  // 0.0002 away and different. Text must match exactly, including its case, and an object by its
  // full path.
  const Case cases[] = {
      {value(K::Bool, 1), "true", Comparison::Equal},
      {value(K::Bool, 1), "false", Comparison::Different},
      {value(K::Bool, 1), "1", Comparison::BadExpected},
      {value(K::Number, 0.5), "0.50009", Comparison::Equal},
      {value(K::Number, 0.5), "0.4998", Comparison::Different},
      {value(K::Number, 3), "3", Comparison::Equal},
      {value(K::Number, 3), "three", Comparison::BadExpected},
      {value(K::String, 0, "Ana"), "Ana", Comparison::Equal},
      {value(K::String, 0, "Ana"), "ana", Comparison::Different},
      {value(K::String, 0, ""), "", Comparison::Equal},
      {value(K::Asset, 0, "a.png"), "a.png", Comparison::Equal},
      {value(K::Asset, 0, "a.png"), "null", Comparison::Different},
      {value(K::Object, 0, "Canvas/Panel"), "Canvas/Panel", Comparison::Equal},
      {value(K::Object, 0, "Canvas/Panel"), "Panel", Comparison::Different},
      {value(K::Null), "null", Comparison::Equal},
      {value(K::Null), "Canvas/Panel", Comparison::Different},
      {value(K::Other, 0, "a list of handlers"), "x", Comparison::BadExpected},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(host::Compare(c.value, c.expected, why), c.result)
        << c.value.Show() << " vs " << c.expected;
    // The reason is filled in only when the expected text cannot be read as the field's kind. A
    // plain difference leaves it empty.
    EXPECT_EQ(why.empty(), c.result != Comparison::BadExpected) << c.expected;
  }
}

}  // namespace
