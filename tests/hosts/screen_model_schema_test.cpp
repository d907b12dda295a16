// The screen model against its schema: every scene of the shipped content, as the browser host
// sends it, and what the model says each screen is for.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "engine/core/prefs.hpp"
#include "engine/ui/media.hpp"
#include "engine/web/web.hpp"
#include "hosts/common/app_instance.hpp"
#include "hosts/common/driver.hpp"
#include "hosts/common/screen_model.hpp"
#include "hosts/web/browser_web_view.hpp"
#include "tests/support/app_world.hpp"
#include "tests/support/json_schema.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The schema, the content and the README are read from the source tree, two folders above the
// fixtures, so the tests check those files as they stand there.
const fs::path kSource = ENTRENA_FIXTURES "/../..";

// Parses the file again on each call. A missing or malformed file makes `parse` throw, so a test
// cannot pass against an empty schema.
json Schema() {
  std::ifstream in(kSource / "hosts/common/screen_model.schema.json");
  return json::parse(in);
}

std::string Joined(const std::vector<std::string>& errors) {
  std::string out;
  for (const auto& e : errors) out += e + "\n";
  return out;
}

// The shipped app on a memory store with the browser's web views, as `serve` wires it.
struct ShippedApp {
  // Members are initialised in the order they are declared, and each one below uses those above:
  // the driver needs the app and the views, the builder needs the driver and the views.
  host::AppInstance app{app_test::MemorySetup(kSource / "content")};
  web::BrowserWebViews views{"/data/pages", "k3y"};
  // The web view host goes into the runtime's shared slot before the driver gets the runtime, so
  // it is in place before a scene is loaded.
  host::Driver driver{[this]() -> engine::Runtime& {
    app.GetRuntime().Shared<engine::WebViewHost>() = views.Host();
    return app.GetRuntime();
  }()};
  host::ScreenModelBuilder models{driver, [this](host::ScreenWeb& web) { views.Describe(web); }};

  // Opens `scene` and lets its first frames (and a web view's first callbacks) run.
  explicit ShippedApp(const std::string& scene) {
    // An empty string means the scene loaded. A failed load is reported but does not stop here:
    // the frames below still run.
    EXPECT_EQ(app.Load(scene), "");
    driver.Frames(3, 1 / 60.0);
  }
  void Press(const std::string& path) {
    EXPECT_TRUE(driver.Press(driver.Find(host::NodeRef{path}))) << path;
    driver.Frames(2, 1 / 60.0);
  }
};

// Names are file stems, so `Menu.json` gives `Menu`. They are sorted because a directory iterator
// promises no order, and the test order should not depend on the disk.
std::vector<std::string> ShippedScenes() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kSource / "content/scenes")) {
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class EveryScene : public testing::TestWithParam<std::string> {};

TEST_P(EveryScene, FitsTheSchema) {
  ShippedApp shipped(GetParam());
  const json model = shipped.models.Build().ToJson();
  EXPECT_EQ(model["scene"], GetParam());
  const std::vector<std::string> errors = test::SchemaCheck(Schema()).Errors(model);
  EXPECT_TRUE(errors.empty()) << Joined(errors);
}

// The scene's name becomes the test's name. gtest takes only letters, digits and underscores
// there, so a scene file must be named with those.
INSTANTIATE_TEST_SUITE_P(ScreenModelSchema, EveryScene, testing::ValuesIn(ShippedScenes()),
                         [](const testing::TestParamInfo<std::string>& c) { return c.param; });

// A model that breaks the contract is caught, at the place it breaks it.
TEST(ScreenModelSchema, AModelOutsideTheContractIsRefusedWhereItIsWrong) {
  ShippedApp shipped("Menu");
  const json good = shipped.models.Build().ToJson();
  // Several cases below edit `nodes[0]`, so the model needs at least one node.
  ASSERT_FALSE(good["nodes"].empty());
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    const char* error;
  };
  // Each expected error starts with the path of the wrong value. At the top of the model the path
  // is empty, so those errors start with the colon.
  const std::vector<Case> cases = {
      {"a field the page does not know", [](json& m) { m["volume"] = 1; },
       ": \"volume\" is not in the schema"},
      {"a field left out", [](json& m) { m.erase("workoutRunning"); },
       ": missing \"workoutRunning\""},
      {"a number as text", [](json& m) { m["nodes"][0]["id"] = "1"; },
       "/nodes/0/id: expected \"integer\", got \"1\""},
      {"a role the page does not know", [](json& m) { m["nodes"][0]["role"] = "clock"; },
       "/nodes/0/role: expected one of [\"timer\"], got \"clock\""},
      {"a position of two numbers",
       [](json& m) {
         // The braces become the JSON array [1, 2], one number short of a position.
         m["camera"]["position"] = {1, 2};
       },
       "/camera/position: 2 items, fewer than 3"},
  };
  for (const Case& c : cases) {
    // Each case changes its own copy, so one case's damage does not show up in the next.
    json model = good;
    c.change(model);
    const std::vector<std::string> errors = test::SchemaCheck(Schema()).Errors(model);
    EXPECT_NE(Joined(errors).find(c.error), std::string::npos) << c.what << ": got\n"
                                                               << Joined(errors);
  }
}

// Returns a pointer into `model`, or null if no node has that path. The pointer is good only until
// the model is assigned again or destroyed.
const json* NodeAt(const json& model, const std::string& path) {
  for (const auto& n : model["nodes"]) {
    if (n["path"] == path) return &n;
  }
  return nullptr;
}

TEST(ScreenModelRoles, AWorkoutsClockIsATimerAndRunsBetweenStartAndPause) {
  ShippedApp shipped("Login");
  // The preferences are set while Login is showing, before the routine loads. The "5" stored here
  // is what the clock shows as "05:00".
  shipped.driver.SetPref("Ejercicio", "abs");
  shipped.driver.SetPref("TiempoDeEjecucion", "5");
  ASSERT_EQ(shipped.app.Load("AbsRutina"), "");
  shipped.driver.Frames(2, 1 / 60.0);
  json model = shipped.models.Build().ToJson();
  std::vector<std::string> timers;
  for (const auto& n : model["nodes"]) {
    // Nodes without a role read as an empty string and are skipped. Comparing the whole list
    // afterwards also catches a second timer.
    if (n.value("role", "") == "timer") timers.push_back(n["text"]["value"]);
  }
  EXPECT_EQ(timers, std::vector<std::string>{"05:00"});
  EXPECT_FALSE(model["workoutRunning"]);

  shipped.Press("Canvas/PanAbs/Temporizador/Iniciar");
  model = shipped.models.Build().ToJson();
  EXPECT_TRUE(model["workoutRunning"]);
  shipped.Press("Canvas/PanAbs/Temporizador/Pausa");
  model = shipped.models.Build().ToJson();
  EXPECT_FALSE(model["workoutRunning"]);
  EXPECT_FALSE(model["progressScreen"]);
  // No other text on the screen is taken for a timer.
  const json* title = NodeAt(model, "Canvas/PanAbs/Temporizador/Continuar");
  ASSERT_TRUE(title);
  EXPECT_FALSE(title->contains("role"));
}

TEST(ScreenModelRoles, TheProgressScreenSaysSoAndOtherScreensDoNot) {
  EXPECT_TRUE(ShippedApp("Progreso").models.Build().ToJson()["progressScreen"]);
  EXPECT_FALSE(ShippedApp("Menu").models.Build().ToJson()["progressScreen"]);
}

TEST(ScreenModelRoles, AudioSourcesCarryTheirVolume) {
  ShippedApp shipped("AbsRutina");
  engine::Runtime& rt = shipped.app.GetRuntime();
  engine::AudioSource* source = rt.FindObjectOfType<engine::AudioSource>();
  ASSERT_TRUE(source);
  // 0.25 is exact in both float and double, so the JSON value can be compared for equality.
  source->SetVolume(0.25f);
  json model = shipped.models.Build().ToJson();
  // Without this flag the test would pass when no audio entry has the source's path.
  bool found = false;
  for (const auto& a : model["audio"]) {
    if (a["path"] == source->GetObject().Path()) {
      EXPECT_EQ(a["volume"], 0.25);
      found = true;
    }
  }
  EXPECT_TRUE(found);
  for (const auto& v : model["videos"]) EXPECT_FALSE(v.contains("volume"));
}

// The README's table of the model's fields names the schema's fields, each once, and no other.
TEST(ScreenModelSchema, TheReadmeListsItsFields) {
  std::ifstream in(kSource / "README.md");
  ASSERT_TRUE(in) << "README.md";
  std::set<std::string> listed;
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    // Each "## " heading opens or closes the section. A "### " heading does not match, so a
    // subsection stays inside it.
    if (line.starts_with("## ")) inSection = line == "## The screen model";
    if (!inSection || !line.starts_with("| `")) continue;
    // The name starts at index 3, after the bar, the space and the backquote. In a row that begins
    // "| `scene`" the closing quote is at 8, and the five characters between are the name.
    const auto end = line.find('`', 3);
    ASSERT_NE(end, std::string::npos) << line;
    EXPECT_TRUE(listed.insert(line.substr(3, end - 3)).second) << "listed twice: " << line;
  }
  std::set<std::string> fields;
  const json schema = Schema();
  for (const auto& [name, _] : schema["properties"].items()) fields.insert(name);
  // Comparing the sets catches both a schema field the table lacks and a row the schema does not
  // have.
  EXPECT_EQ(listed, fields) << "README.md, \"## The screen model\": its table of fields";
}

}  // namespace
