// Fields that are a component's own state: scripts read them, content may not set them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "hosts/cli/program.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using testing::HasSubstr;

// What one run of the program leaves behind, with normal output and errors kept apart so each can
// be checked alone.
struct Ran {
  int code;
  std::string out, err;
};

// Runs the command line program inside the test process on string streams. The input takes the
// place of standard input, which the program reads when the script is named "-".
Ran Program(const std::vector<std::string>& args, const std::string& input = {}) {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int code = cli::RunProgram(args, {in, out, err, false});
  return {code, out.str(), err.str()};
}

// A content folder whose start scene "Start" holds `objects` (a JSON list).
void WriteContent(const test_support::TempDir& dir, const std::string& objects) {
  // The start scene named here has to match the scene written next. The objects are pasted in as
  // they come, so they must already be valid JSON.
  dir.Put("app.json", R"({ "startScene": "Start" })");
  dir.Put("scenes/Start.json", R"({ "scene": "Start", "objects": )" + objects + "}");
}

TEST(ReadOnlyFields, ContentThatSetsOneIsALoadErrorNamingTheField) {
  struct Case {
    const char* type;
    const char* field;
    const char* value;
  };
  // The cases mix booleans, strings and nested objects, since the refusal must not depend on the
  // kind of value. Each value is JSON source, which is why strings carry their own quotes.
  for (const Case& c :
       {Case{"AudioCtrl", "muted", "false"}, Case{"Ejercicios", "personaje", R"("Otro")"},
        Case{"LogicaPersonaje", "hacerabdominales", "true"},
        Case{"DataCtrl", "panel", R"("tipsC")"},
        Case{"ARPlacement", "PlacementPose", R"({"position": {"x": 1}})"},
        Case{"camera_reset", "initialPosition", R"({"x": 1})"},
        Case{"camera_reset", "initialRotation", R"({"w": 1})"}}) {
    test_support::TempDir content;
    // Builds one object with one component; the first case gives { "type": "AudioCtrl", "muted":
    // false }. Being the first and only one, it is always reported as objects[0].components[0].
    WriteContent(content, std::string(R"([ { "name": "O", "components": [ { "type": ")") + c.type +
                              R"(", ")" + c.field + R"(": )" + c.value + " } ] } ]");
    const Ran ran = Program({"--content", content.Path().string(), "check"});
    // The check command ends with 1 when the content has errors.
    EXPECT_EQ(ran.code, 1) << c.type << "." << c.field;
    EXPECT_THAT(ran.out, HasSubstr(std::string("scenes/Start.json: objects[0].components[0].") +
                                   c.field + ": \"" + c.field + "\" is state " + c.type +
                                   " keeps itself and cannot be set in content"))
        << ran.out;
  }
}

TEST(ReadOnlyFields, ScriptsReadThemAndThePosesComponentsName) {
  test_support::TempDir content;
  // The rotation list is in x, y, z, w order: [0, 1, 0, 0] must read back as y 1 and w 0. Those
  // values differ from the identity, so an initialRotation left at its default would be noticed.
  WriteContent(content, R"([
    { "name": "Cam", "position": [1, 2, 3], "rotation": [0, 1, 0, 0],
      "components": [ { "type": "camera_reset" } ] },
    { "name": "Botones", "components": [ { "type": "Ejercicios" } ] },
    { "name": "Colocar", "components": [ { "type": "ARPlacement" } ] },
    { "name": "Audio", "components": [ { "type": "AudioCtrlPressPecho" } ] } ])");
  // The script runs two frames before its first expectation, so the components have had frames in
  // which to take their starting state. The camera's initial pose is then expected to equal the
  // one its object was given.
  const Ran ran = Program({"--fresh", "--content", content.Path().string(), "run", "-"}, R"(
frames 2
expect field Cam camera_reset initialPosition.x 1
expect field Cam camera_reset initialPosition.y 2
expect field Cam camera_reset initialPosition.z 3
expect field Cam camera_reset initialRotation.y 1
expect field Cam camera_reset initialRotation.w 0
expect field Botones Ejercicios personaje "PersonajeAnim"
expect field Colocar ARPlacement placementPoseIsValid false
expect field Colocar ARPlacement PlacementPose.rotation.w 1
expect field Audio AudioCtrlPressPecho muted true
)");
  EXPECT_EQ(ran.code, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
}

}  // namespace
