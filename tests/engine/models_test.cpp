/*
 * Checks model files in two ways: through a scene whose objects name their models, and through
 * CheckModels on one faulty file at a time. Each test builds a content folder of its own, writes
 * the JSON it needs and compares the complete list of messages. The scene test then goes on with a
 * corrected scene and loads it into a runtime, to see that the model component really finds its
 * model and the animator's parameters.
 */
#include "engine/content/models.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/content/scene_file.hpp"
#include "engine/core/runtime.hpp"
#include "engine/ui/media.hpp"
#include "engine/ui/model.hpp"
#include "tests/support/registry.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

// A content folder with app.json and the folders a content has, removed afterwards.
class ModelContent {
 public:
  // The folders are made even when a test leaves them empty.
  ModelContent() {
    for (const char* folder : {"scenes", "templates", "assets", "models"}) {
      fs::create_directories(dir_.Path() / folder);
    }
    // The scene test writes this start scene; the faulty-file cases leave it out, since they check
    // the models alone.
    Write("app.json", R"({ "startScene": "Main" })");
  }
  // A name is relative to the content folder. The scene test writes scenes/Main.json twice and
  // needs the second text to replace the first.
  void Write(const std::string& name, const std::string& text) const { dir_.Put(name, text); }
  const fs::path& Root() const { return dir_.Path(); }

 private:
  test_support::TempDir dir_{"entrena-models"};
};

// A figure the check accepts: spine is listed after its parent hips, the key times rise within
// each clip's length of 2, and the animator names clips that exist. The parameter abdominales
// selects the clip crunch.
const char* const kFigure = R"({
  "kind": "figure",
  "bones": [
    { "name": "hips", "at": [0, 1, 0], "parts": [ { "shape": "box", "size": [0.3, 0.2, 0.2],
                                                   "color": "#203040" } ] },
    { "name": "spine", "parent": "hips", "at": [0, 0.1, 0] }
  ],
  "clips": {
    "idle": { "length": 2, "keys": [ { "t": 0, "pose": { "spine": [2, 0, 0] } } ] },
    "crunch": { "length": 2, "keys": [ { "t": 0, "root": [0, 0.1, 0] },
                                       { "t": 1, "pose": { "spine": [35, 0, 0] } } ] }
  },
  "animator": { "idle": "idle", "parameters": { "abdominales": "crunch" } }
})";

TEST(Models, AnObjectNamesItsModelAndTheCheckKnowsTheNames) {
  ModelContent dir;
  dir.Write("models/coach.json", kFigure);
  dir.Write("scenes/Main.json", R"({ "objects": [
      { "name": "Coach", "components": [
          { "type": "Animator", "parameters": { "abdominales": true } },
          { "type": "Model", "model": "coach" } ] },
      { "name": "Ghost", "components": [ { "type": "Model", "model": "ghost" } ] },
      { "name": "Out", "components": [ { "type": "Model", "model": "../coach" } ] } ] })");
  test_support::EngineRegistry registry;
  engine::Content content(dir.Root(), registry);
  // Coach, at objects[0], must add no message. A name that tries to leave the models folder is
  // answered like an unknown one, and the messages come in the order of the objects.
  EXPECT_THAT(content.CheckAll(),
              ElementsAre("scenes/Main.json: objects[1].components[0].model: no model named "
                          "\"ghost\" in models/",
                          "scenes/Main.json: objects[2].components[0].model: no model named "
                          "\"../coach\" in models/"));

  dir.Write("scenes/Main.json", R"({ "objects": [ { "name": "Coach", "components": [
      { "type": "Animator", "parameters": { "abdominales": true } },
      { "type": "Model", "model": "coach" } ] } ] })");
  // A new Content reads the folder after the rewrite, so the result can't depend on what the first
  // one read. It is shared because the runtime takes the same object as its scene source.
  auto fresh = std::make_shared<engine::Content>(dir.Root(), registry);
  EXPECT_THAT(fresh->CheckAll(), IsEmpty());
  engine::Runtime rt(registry, std::make_unique<engine::MemoryPrefs>());
  rt.SetSceneSource(fresh);
  rt.LoadScene("Main");
  // LoadScene leaves the load pending; the objects that FindPath looks for exist once it has been
  // applied.
  rt.ApplyPendingLoads();
  const auto* model = rt.FindPath("Coach")->GetComponent<engine::Model>();
  // Stops the test here, because the lines below dereference the pointer.
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->model.Name(), "coach");
  ASSERT_NE(model->Parameters(), nullptr);
  // The scene sets this value on the Animator component, so reading it through the model shows
  // that the two components of one object work together.
  EXPECT_TRUE(model->Parameters()->GetBool("abdominales"));
}

// One faulty model file and every message it must give, in order. The name becomes part of the
// test's name, so gtest needs it to be unique and free of spaces and punctuation.
struct BadModel {
  const char* name;  // the case's name in the test list
  std::string text;
  std::vector<std::string> errors;
};

// Printed by its name in the test list, not as the bytes of the struct.
void PrintTo(const BadModel& c, std::ostream* os) { *os << c.name; }

class BadModels : public testing::TestWithParam<BadModel> {};

// The lists are compared whole, so a missing, extra or reordered message fails the case. This also
// shows that checking goes on after the first fault.
TEST_P(BadModels, AreReportedWithFileAndPath) {
  ModelContent dir;
  dir.Write("models/m.json", GetParam().text);
  std::vector<std::string> errors;
  engine::CheckModels(dir.Root(), errors);
  EXPECT_EQ(errors, GetParam().errors);
}

// Messages name the file relative to the content folder, so the temporary folder's own path
// doesn't appear in them.
const std::string kM = "models/m.json: ";

// Array elements are reported by rising index, but members of an object in sorted order: the pose
// lists tail before hips, and the messages come the other way round. In the last case spine does
// exist, but after the bone that names it as parent. The clip's length of 0 puts both of its key
// times out of range, and 0.5 also falls back behind the 1 before it. A text that breaks off gives
// one message for the whole file, without a path inside it.
INSTANTIATE_TEST_SUITE_P(
    ModelFiles, BadModels,
    testing::Values(
        BadModel{
            "MalformedJson", R"({ "kind": "figure", )", {kM + "expected a JSON object (a model)"}},
        BadModel{"NestedTooDeep",
                 R"({ "kind": "figure", "bones": )" + std::string(100000, '['),
                 {kM + "nested deeper than 64 levels"}},
        BadModel{"UnknownKind",
                 R"({ "kind": "statue" })",
                 {kM + "kind: expected \"figure\", \"shapes\" or \"machine\""}},
        BadModel{"MachineWithBadLeversAndGrips",
                 R"({ "kind": "machine", "parts": [],
                      "levers": [ { "name": "handR", "pivot": [0, 1], "end": [0, -1, 0],
                                    "axis": "z", "follow": { "bone": "forearmR" } }, 2 ],
                      "grips": [ { "name": "handL", "at": [0, 1, "x"] }, { "at": [0, 0, 0] } ] })",
                 {kM + "clip: expected the name of the clip that works the machine",
                  kM + "levers[0].pivot: expected an array of 3 finite numbers",
                  kM + "levers[0].axis: expected \"x\" or \"y\"",
                  kM + "levers[0].follow: expected the \"bone\" and the point \"at\" it follows",
                  kM + "levers[1]: expected a lever object",
                  kM + "grips[0].at: expected an array of 3 finite numbers",
                  kM + "grips[1]: expected a grip with a \"name\" and its point \"at\""}},
        BadModel{"ShapesWithBadParts",
                 R"({ "kind": "shapes", "parts": [ { "shape": "blob" },
                      { "shape": "box", "at": [1, 2], "color": "red" }, 3 ] })",
                 {kM + "parts[0].shape: unknown shape \"blob\"",
                  kM + "parts[1].at: expected an array of 3 finite numbers",
                  kM + "parts[1].color: expected a colour \"#RRGGBB\"",
                  kM + "parts[2]: expected a part with a \"shape\""}},
        BadModel{"FigureWithBadBonesClipsAndAnimator",
                 R"({ "kind": "figure",
                      "bones": [ { "name": "hips", "parent": "spine" }, { "name": "spine" },
                                 { "name": "spine" } ],
                      "clips": { "a": { "length": 0, "keys": [
                                   { "t": 1, "pose": { "tail": [1, 2, 3], "hips": [1] } },
                                   { "t": 0.5 } ] } },
                      "animator": { "idle": "b", "parameters": { "bici": 3 } } })",
                 {kM + "bones[0].parent: expected the name of a bone listed before \"hips\"",
                  kM + "bones[2].name: a second bone \"spine\"",
                  kM + "clips.a.length: expected a length in seconds above 0",
                  kM + "clips.a.keys[0].t: expected times that rise within the clip's length",
                  kM + "clips.a.keys[0].pose.hips: expected an array of 3 finite numbers",
                  kM + "clips.a.keys[0].pose.tail: no bone named \"tail\"",
                  kM + "clips.a.keys[1].t: expected times that rise within the clip's length",
                  kM + "animator.idle: expected the name of a clip of this model",
                  kM + "animator.parameters.bici: expected the name of a clip of this model"}}),
    [](const testing::TestParamInfo<BadModel>& c) { return std::string(c.param.name); });

}  // namespace
