/*
 * Runs the command-line program in-process and checks the JSON that describe --json prints: the
 * registered types with their fields and methods, and the catalogue of exercises and machines. A
 * test asks Described for a fresh copy, then walks it with TypeNamed and Named, which find entries
 * by name and not by position. The tests share no description, so they can run in any order. The
 * last one checks that --json with another command is refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/cli/program.hpp"

namespace {

using nlohmann::json;

struct Ran {
  int code;
  std::string out, err;
};

// Hands the program string streams in place of the console, so a test gets its exit code and both
// outputs without starting a process. The input is empty.
Ran Program(const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out, err;
  const int code = cli::RunProgram(args, {in, out, err, false});
  return {code, out.str(), err.str()};
}

json Described() {
  const Ran ran = Program({"describe", "--json"});
  // EXPECT and not ASSERT, because ASSERT needs a function that returns void. If the run printed
  // nothing, the parse below throws and the test fails there, with this message already recorded.
  EXPECT_EQ(ran.code, 0) << ran.err;
  return json::parse(ran.out);
}

// Returns a reference into `all`, so the caller must keep the description in a named variable for
// as long as it uses the result.
const json& TypeNamed(const json& all, const std::string& name) {
  // Static so that the returned reference outlives the call. It is a null value: indexing it by
  // key throws, so a chained lookup after a miss ends the test.
  static const json kNone;
  for (const json& t : all["types"])
    if (t["name"] == name) return t;
  ADD_FAILURE() << "no type " << name;
  return kNone;
}

// Works on any array whose items have a "name": fields, methods, or the fields nested in a record.
const json& Named(const json& list, const std::string& name) {
  static const json kNone;
  for (const json& item : list)
    if (item["name"] == name) return item;
  ADD_FAILURE() << "nothing named " << name;
  return kNone;
}

TEST(Describe, ListsEveryTypeOnceInNameOrder) {
  const json all = Described();
  std::vector<std::string> names;
  for (const json& t : all["types"]) names.push_back(t["name"]);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // Relies on the order checked above: in a sorted list equal names are neighbours, so comparing
  // adjacent pairs finds every duplicate.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  // A sample and not the full list, so registering another type does not break the test.
  for (const char* name : {"CtrTiempo", "DataCtrl", "SceneChanger", "CambioEscena", "Button",
                           "LogicaPersonaje", "AudioCtrlHit", "Hit", "Remadora"})
    EXPECT_THAT(names, testing::Contains(name));
}

TEST(Describe, FieldsCarryTheirKindAndWhetherContentMaySetThem) {
  const json all = Described();
  struct Case {
    const char* type;
    const char* field;
    const char* kind;
    bool readOnly;
  };
  for (const Case& c :
       {Case{"CtrTiempo", "tiempoInical", "float", false},
        Case{"CtrTiempo", "myText", "component", false}, Case{"DataCtrl", "data", "record", true},
        Case{"DataCtrl", "firstBoot", "int", false}, Case{"Text", "text", "string", false},
        Case{"Button", "onClick", "handlers", false},
        Case{"Animator", "parameters", "boolMap", false},
        Case{"LogicaPersonaje", "hacerburpee", "bool", true},
        Case{"AudioCtrl", "audioAbs", "asset", false}, Case{"AudioCtrl", "muted", "bool", true},
        Case{"Ejercicios", "personaje", "string", true},
        Case{"ARPlacement", "PlacementPose", "record", true},
        Case{"camera_reset", "initialRotation", "record", true},
        Case{"Image", "sprite", "asset", false}}) {
    const json& f = Named(TypeNamed(all, c.type)["fields"], c.field);
    EXPECT_EQ(f["kind"], c.kind) << c.type << "." << c.field;
    EXPECT_EQ(f["readOnly"], c.readOnly) << c.type << "." << c.field;
  }
  const json& pose = Named(TypeNamed(all, "ARPlacement")["fields"], "PlacementPose");
  // A record field lists its own fields in the same form, so the lookup can be repeated:
  // PlacementPose, then rotation, then w.
  EXPECT_EQ(Named(Named(pose["fields"], "rotation")["fields"], "w")["kind"], "float");
  // A component field also names the type it refers to, and an asset field its sort of asset, each
  // under a key called like the kind.
  EXPECT_EQ(Named(TypeNamed(all, "CtrTiempo")["fields"], "myText")["component"], "Text");
  EXPECT_EQ(Named(TypeNamed(all, "AudioCtrl")["fields"], "audioAbs")["asset"], "audioClip");
  const json& record = Named(TypeNamed(all, "DataCtrl")["fields"], "data");
  EXPECT_EQ(Named(record["fields"], "burpees")["kind"], "int");
}

TEST(Describe, MethodsCarryTheirArgumentKind) {
  const json all = Described();
  for (const char* changer : {"SceneChanger", "CambioEscena"})
    EXPECT_EQ(Named(TypeNamed(all, changer)["methods"], "LoadScene")["argument"], "string");
  EXPECT_EQ(Named(TypeNamed(all, "CtrTiempo")["methods"], "Reiniciar")["argument"], "none");
  // The coach's start and rest methods come from the exercise rows: two per home exercise.
  const json& coach = TypeNamed(all, "LogicaPersonaje")["methods"];
  // 32 is two methods for each of the 16 exercises counted in the catalogue test; adding an
  // exercise changes both numbers.
  EXPECT_EQ(coach.size(), 32u);
  EXPECT_EQ(Named(coach, "Brupee")["argument"], "none");
  EXPECT_EQ(Named(coach, "DescansoPierna")["argument"], "none");
}

TEST(Describe, TheCatalogueFollowsTheTypesWithEveryExerciseAndMachine) {
  const json all = Described();
  const json& exercises = all["catalogue"]["exercises"];
  ASSERT_EQ(exercises.size(), 16u);
  const json* found = nullptr;
  for (const json& e : exercises)
    if (e["id"] == "brazo") found = &e;
  // ASSERT, since the pointer is dereferenced right below.
  ASSERT_NE(found, nullptr);
  EXPECT_EQ((*found)["screen"], "Brazos");
  EXPECT_EQ((*found)["audio"], "AudioCtrlBrazo");
  EXPECT_EQ((*found)["unlockKey"], "BrazoLat");
  EXPECT_EQ((*found)["parameter"], "brazo");
  EXPECT_EQ((*found)["clipField"], "audioBbrazo");
  // Each screen and audio controller the catalogue names is a registered type.
  for (const json& e : exercises) {
    // The result is dropped on purpose: a missing type is reported by the lookup itself.
    TypeNamed(all, e["screen"]);
    EXPECT_EQ(Named(TypeNamed(all, e["audio"])["fields"], e["clipField"])["kind"], "asset");
  }
  // The size must hold before indexing, because reading past the end of a const JSON array is
  // undefined.
  ASSERT_EQ(all["catalogue"]["machines"].size(), 5u);
  EXPECT_EQ(all["catalogue"]["machines"][1]["id"], "remadora");
  EXPECT_EQ(all["catalogue"]["machines"][1]["screen"], "Remadora");
}

TEST(Describe, JsonGoesOnlyWithDescribe) {
  const Ran ran = Program({"check", "--json"});
  EXPECT_EQ(ran.code, 2);
  EXPECT_THAT(ran.err, testing::HasSubstr("--json goes with describe"));
}

}  // namespace
