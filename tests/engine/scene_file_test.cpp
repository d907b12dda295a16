/*
 * Writes small content folders to disk, reads them through engine::Content, and checks the objects
 * a scene builds or the exact errors that keep it from loading. ContentDir supplies the folder,
 * and Loaded puts a registry, the content and a runtime on top of it. The files are in place
 * before the Loaded is built; then CheckAll lists the errors, and Load builds the scene so that
 * its objects can be found by path. The last tests call the helpers for file names and sound
 * lengths directly.
 */
#include "engine/content/scene_file.hpp"
#include "engine/content/assets.hpp"
#include "engine/content/json_file.hpp"
#include "engine/content/limits.hpp"
#include "engine/core/paths.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>

#include "engine/core/runtime.hpp"
#include "engine/ui/media.hpp"
#include "engine/ui/ui.hpp"
#include "tests/support/heap.hpp"
#include "tests/support/registry.hpp"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

// A record nested in a component's field. In content it is a JSON object of its own, and messages
// reach into it with a dot, as in Probe.panel.main.
struct Panel {
  engine::Ref<engine::Object> main;
  int level = 0;
  static void Reflect(engine::RecordBuilder<Panel>& r) {
    r.Field("main", &Panel::main).Field("level", &Panel::level);
  }
};

// Holds the value behind Probe's class field "last". It belongs to the class and not to one
// component, so content that sets it is refused.
struct ProbeShared {
  engine::Ref<engine::Object> last;
};

// A component with one field of every kind the content can set.
class Probe : public engine::Component {
 public:
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string label;
  engine::Ref<engine::Object> target;
  engine::Ref<engine::Text> caption;
  engine::AudioClip sound;
  engine::Template spawn;
  std::vector<engine::Ref<engine::Object>> items;
  Panel panel;
  // Not reflected: it just shows which argument a handler passed to Say.
  std::string said;

  void Say(std::string s) { said = s; }
  // Adds instead of assigning, so a handler that ran twice would show in the total.
  void Bump(int n) { count += n; }
  // The names given here are the keys that scene files use and the ones that error messages quote.
  static void Reflect(engine::TypeInfo<Probe>& t) {
    t.Field("flag", &Probe::flag)
        .Field("count", &Probe::count)
        .Field("speed", &Probe::speed)
        .Field("label", &Probe::label)
        .Field("target", &Probe::target)
        .Field("caption", &Probe::caption)
        .Field("sound", &Probe::sound)
        .Field("spawn", &Probe::spawn)
        .Field("items", &Probe::items)
        .Field("panel", &Probe::panel)
        .ClassField("last", &ProbeShared::last)
        .Method("Say", &Probe::Say)
        .Method("Bump", &Probe::Bump);
  }
};

// A content folder written by the test, removed afterwards.
class ContentDir {
 public:
  // The process id keeps test programs that run at the same time apart, and the counter keeps
  // apart the folders made within one of them.
  ContentDir()
      : root_(fs::temp_directory_path() /
              ("entrena-content-" + std::to_string(getpid()) + "-" + std::to_string(Next()))) {
    fs::create_directories(root_ / "scenes");
    fs::create_directories(root_ / "templates");
    fs::create_directories(root_ / "assets");
    Write("app.json", R"({ "startScene": "Main" })");
    // Enough for a field that names the asset, since the file exists; its length reads as 0.
    Write("assets/beep.wav", "not really a wav");
  }
  ~ContentDir() { fs::remove_all(root_); }
  void Write(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // anything reads it. A stream does not create folders, so the one in `name` must already
    // exist.
    std::ofstream(root_ / name, std::ios::binary) << text;
  }
  const fs::path& Root() const { return root_; }

 private:
  static int Next() {
    static int n = 0;
    return ++n;
  }
  fs::path root_;
};

// The content is shared between this struct and the runtime, so it is freed once both have let go
// of it.
struct Loaded {
  test_support::EngineRegistry registry;
  std::shared_ptr<engine::Content> content;
  std::unique_ptr<engine::Runtime> rt;

  explicit Loaded(const ContentDir& dir) {
    // Probe is registered before the content and the runtime are built on the registry, so both
    // can find the type by the name the files use.
    registry.Add<Probe>("Probe");
    content = std::make_shared<engine::Content>(dir.Root(), registry);
    rt = std::make_unique<engine::Runtime>(registry, std::make_unique<engine::MemoryPrefs>());
    rt->SetSceneSource(content);
  }
  void Load(const std::string& name) {
    rt->LoadScene(name);
    rt->ApplyPendingLoads();
  }
};

// Objects are named by their path from the top of the scene, as in Canvas/Title. "caption" names
// an object too, but its field refers to that object's Text component. Sounds are named by their
// file in assets, and spawn by the template's name.
const char* const kGoodScene = R"({
  "scene": "Main",
  "objects": [
    { "name": "Canvas", "children": [
        { "name": "Title", "components": [ { "type": "Text", "text": "Hola" } ] } ] },
    { "name": "Ctrl", "tag": "Player", "position": [1, 2, 3], "components": [
        { "type": "Probe", "flag": true, "count": 7, "speed": 1.5, "label": "x",
          "target": "Canvas", "caption": "Canvas/Title", "sound": "beep.wav", "spawn": "Coach",
          "items": ["Canvas", "Canvas/Title"], "panel": { "main": "Canvas/Title", "level": 2 } } ] },
    { "name": "Go", "components": [
        { "type": "Button", "onClick": [
            { "object": "Ctrl", "component": "Probe", "method": "Say", "arg": "hola" },
            { "object": "Ctrl", "component": "Probe", "method": "Bump", "arg": 2 } ] } ] },
    { "template": "Coach", "name": "Coach2", "position": [0, 0, 5] }
  ]
})";

// Paths inside a template start at the template's own root name. In an instance called Coach2,
// Coach/Model must therefore lead to Coach2/Model.
const char* const kCoach = R"({ "name": "Coach", "tag": "PersonajeAnim", "components": [
    { "type": "Animator", "parameters": { "abdominales": false } },
    { "type": "Probe", "target": "Coach/Model" } ],
  "children": [ { "name": "Model" } ] })";

TEST(SceneFiles, AGoodSceneBuildsEveryFieldKind) {
  ContentDir dir;
  dir.Write("scenes/Main.json", kGoodScene);
  dir.Write("templates/Coach.json", kCoach);
  Loaded w(dir);
  // An empty list means that neither the scene nor the template has an error.
  EXPECT_THAT(w.content->CheckAll(), IsEmpty());
  w.Load("Main");
  ASSERT_EQ(w.rt->ActiveScene()->Name(), "Main");
  auto& p = *w.rt->FindPath("Ctrl")->GetComponent<Probe>();
  EXPECT_TRUE(p.flag);
  EXPECT_EQ(p.count, 7);
  EXPECT_FLOAT_EQ(p.speed, 1.5f);
  EXPECT_EQ(p.target->Path(), "Canvas");
  EXPECT_EQ(p.caption->text, "Hola");
  EXPECT_EQ(p.sound.Name(), "beep.wav");
  EXPECT_EQ(p.spawn.Name(), "Coach");
  ASSERT_EQ(p.items.size(), 2u);
  EXPECT_EQ(p.items[1]->Path(), "Canvas/Title");
  EXPECT_EQ(p.panel.main->Path(), "Canvas/Title");
  EXPECT_EQ(p.panel.level, 2);
  EXPECT_EQ(p.GetObject().Tag(), "Player");
  EXPECT_EQ(p.GetObject().Position(), (engine::Vec3{1, 2, 3}));

  // The template instance takes the scene's name and pose, and its paths stay its own.
  auto* coach = w.rt->FindPath("Coach2");
  ASSERT_NE(coach, nullptr);
  EXPECT_EQ(coach->Tag(), "PersonajeAnim");
  EXPECT_EQ(coach->GetComponent<Probe>()->target->Path(), "Coach2/Model");
  EXPECT_FALSE(coach->GetComponent<engine::Animator>()->GetBool("abdominales"));

  // One click runs both handlers of the button: Say gets "hola", and Bump adds 2 to the 7 from the
  // file, which makes 9.
  w.rt->Input("press", [&] { w.rt->FindPath("Go")->GetComponent<engine::Button>()->Click(); });
  EXPECT_EQ(p.said, "hola");
  EXPECT_EQ(p.count, 9);

  // No name is given here, so the new object keeps the template's own. The scene's instance is
  // called Coach2, hence a single object at "Coach".
  auto* spawned = w.rt->Instantiate(p.spawn, {0, 1, 0}, {});
  ASSERT_NE(spawned, nullptr);
  EXPECT_EQ(spawned->Name(), "Coach");
  EXPECT_EQ(w.rt->CountPath("Coach"), 1);
}

// A scene of `rows` objects under a canvas, each a text and a probe pointing back at the canvas,
// and an instance of the Coach template.
std::string RowsScene(int rows) {
  std::string objects;
  for (int i = 0; i < rows; ++i) {
    // JSON allows no comma after the last element, so the comma goes before each row except row 0.
    objects += std::string(i ? ", " : "") + R"({ "name": "Fila)" + std::to_string(i) +
               R"(", "components": [ { "type": "Text", "text": "Fila )" + std::to_string(i) +
               R"(" }, { "type": "Probe", "count": )" + std::to_string(i) +
               R"(, "speed": 0.5, "flag": true, "target": "Canvas", "spawn": "Coach" } ] })";
  }
  return R"({ "objects": [ { "name": "Canvas", "children": [ )" + objects +
         R"( ] }, { "template": "Coach", "name": "Coach2" } ] })";
}

TEST(SceneFiles, ALoadedSceneKeepsLessThanItsParsedFile) {
  ContentDir dir;
  const std::string text = RowsScene(300);
  dir.Write("scenes/Main.json", text);
  dir.Write("templates/Coach.json", kCoach);
  // What the file's parsed JSON takes, alone.
  const std::size_t beforeParse = test_support::HeapInUse();
  auto parsed = std::make_unique<engine::ParsedJson>(engine::ParseJson(text, {}));
  // The text was allocated before the first reading, so the difference is the parsed form alone.
  // It is freed below, before the content is loaded, and cannot count towards the second
  // measurement.
  const std::size_t parse = test_support::HeapInUse() - beforeParse;
  ASSERT_FALSE(parsed->value.is_discarded());
  parsed.reset();

  Loaded w(dir);
  w.Load("Main");
  ASSERT_EQ(w.rt->ActiveScene()->Name(), "Main");
  // Rows count from 0, so the last of 300 is Fila299.
  auto& last = *w.rt->FindPath("Canvas/Fila299")->GetComponent<Probe>();
  EXPECT_EQ(last.count, 299);
  EXPECT_EQ(last.target->Path(), "Canvas");
  // A template instantiated after the load is built from what the content kept.
  auto* spawned = w.rt->Instantiate(last.spawn, {0, 1, 0}, {});
  ASSERT_NE(spawned, nullptr);
  EXPECT_EQ(spawned->GetComponent<Probe>()->target->Path(), "Coach/Model");
  // What the content keeps once the scene and the template are built: freed with it.
  w.rt->SetSceneSource(std::make_shared<engine::CodeScenes>());
  // The runtime has just been given another source, which leaves w.content as the owner whose
  // reset should free the content. The difference between the two readings is what it kept.
  const std::size_t withContent = test_support::HeapInUse();
  w.content.reset();
  const std::size_t kept = withContent - test_support::HeapInUse();
  // Were something else still holding the content, nothing would be freed and the difference would
  // be 0. The comparison with the parsed size would then pass without showing anything.
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, parse) << "the content keeps " << kept << " bytes; the file's JSON takes "
                         << parse;
  // The scene is whole without it.
  EXPECT_EQ(w.rt->CountPath("Canvas/Fila0"), 1);
  EXPECT_EQ(last.target->Path(), "Canvas");
}

TEST(SceneFiles, AnEmptyReferenceNamesItsFieldAfterLoading) {
  ContentDir dir;
  dir.Write("scenes/Main.json",
            R"({ "objects": [ { "name": "A", "components": [ { "type": "Probe" } ] } ] })");
  Loaded w(dir);
  w.Load("Main");
  auto& p = *w.rt->FindPath("A")->GetComponent<Probe>();
  // The file sets no panel, so the reference inside it is empty. The message must name the whole
  // way to it, through the record.
  w.rt->Input("press", [&] { p.panel.main->SetActive(false); });
  EXPECT_THAT(
      w.rt->GetLog().Lines(),
      ElementsAre("error: press(): Probe.panel.main on \"A\" is empty; skipped the rest of it"));
}

// One scene that must be refused, with its whole error list in order, so an extra, missing or
// moved error fails the case. The name becomes part of a googletest name, which allows letters,
// digits and underscores but no spaces.
struct BadCase {
  const char* name;  // the case's name in the test list
  const char* scene;
  std::vector<std::string> errors;
};

// Printed by its name in the test list, not as the bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadScenes : public testing::TestWithParam<BadCase> {};

TEST_P(BadScenes, AreRefusedWithEveryErrorNamingFileAndPath) {
  ContentDir dir;
  dir.Write("scenes/Main.json", GetParam().scene);
  // Written for all the cases because one of them places a Coach. It has no errors of its own, so
  // it adds nothing to the lists.
  dir.Write("templates/Coach.json", kCoach);
  Loaded w(dir);
  EXPECT_EQ(w.content->CheckAll(), GetParam().errors);
  // The load says why it did not happen: the first error.
  EXPECT_EQ(w.rt->LoadSceneNow("Main"), GetParam().errors.front());
  // No scene was loaded before, so a refused load leaves no active scene at all.
  EXPECT_EQ(w.rt->ActiveScene(), nullptr);
  // Stops the test here if the log is empty, because calling back() on an empty vector is
  // undefined.
  ASSERT_FALSE(w.rt->GetLog().Lines().empty());
  EXPECT_EQ(w.rt->GetLog().Lines().back(),
            "error: Content::PlanScene(): scene \"Main\" has errors; it was not loaded");
}

// Errors start with the file's path inside the content folder, followed by the place within the
// JSON.
const std::string kFile = "scenes/Main.json: ";

// Errors do not follow the order of the text. In the wrong-kind case, the keys that cannot be set
// (colour, last) come first, and then the real fields in alphabetical order, from caption to
// target. A ring of handlers is reported once, at the handler that closes it: X clicks Y and Y
// clicks X, so the error stands at Y, objects[3], and reads X -> Y -> X. X's first handler, which
// clicks A, does not make X part of A's ring.
INSTANTIATE_TEST_SUITE_P(
    SceneFiles, BadScenes,
    testing::Values(
        BadCase{"MalformedJson",
                R"({ "objects": [ )",
                {kFile + "malformed JSON: parse error at line 1, column 16: syntax "
                         "error while parsing value - unexpected end of input; "
                         "expected '[', '{', or a literal"}},
        BadCase{"UnknownComponentType",
                R"({ "objects": [ { "name": "A", "components": [ { "type": "Nope" } ] } ] })",
                {kFile + "objects[0].components[0].type: unknown component type \"Nope\""}},
        BadCase{"FieldsOfTheWrongKindOrNowhere",
                R"({ "objects": [ { "name": "A", "components": [
                     { "type": "Probe", "colour": 1, "count": 1.5, "flag": "yes",
                       "target": "Missing", "sound": "nope.wav", "spawn": "Nope",
                       "speed": 1e300, "caption": "A", "last": "A" } ] } ] })",
                {kFile + "objects[0].components[0].colour: Probe has no field \"colour\"",
                 kFile + "objects[0].components[0].last: \"last\" is shared by every Probe and "
                         "cannot be set in content",
                 kFile + "objects[0].components[0].caption: the object at \"A\" has no component "
                         "of the referenced kind",
                 kFile + "objects[0].components[0].count: expected a whole number that fits in 32 "
                         "bits, got 1.5",
                 kFile + "objects[0].components[0].flag: expected true or false, got a string",
                 kFile + "objects[0].components[0].sound: no asset \"nope.wav\" in assets/",
                 kFile + "objects[0].components[0].spawn: no template named \"Nope\"",
                 kFile + "objects[0].components[0].speed: expected a finite number within float "
                         "range, got 1e+300",
                 kFile + "objects[0].components[0].target: no object at \"Missing\""}},
        BadCase{"HandlersOfMethodsThatAreNot",
                R"({ "objects": [ { "name": "A", "components": [ { "type": "Button", "onClick": [
                     { "object": "A", "component": "Probe", "method": "Say" },
                     { "object": "A", "component": "Button", "method": "Fly" },
                     { "object": "A", "component": "Button", "method": "Click", "arg": 1 } ] } ] } ] })",
                {kFile + "objects[0].components[0].onClick[0].component: the object at \"A\" has "
                         "no component \"Probe\"",
                 kFile + "objects[0].components[0].onClick[1].method: Button has no method \"Fly\"",
                 kFile + "objects[0].components[0].onClick[2].arg: Button::Click takes no "
                         "argument"}},
        BadCase{"ObjectKeysAndNames",
                R"({ "objects": [ { "name": "A", "colour": 1, "position": [1, 2] },
                                  { "tag": "x" }, { "template": "../Coach" } ] })",
                {kFile + "objects[0].colour: unknown key \"colour\" (an object has name, tag, "
                         "active, position, rotation, components, children, template)",
                 kFile + "objects[0].position: expected an array of 3 numbers",
                 kFile + "objects[1].name: expected a non-empty name",
                 kFile + "objects[2].template: no template named \"../Coach\""}},
        // Places below a field: an element of a list, a key of a record, in a template's
        // instance (whose own keys are read in the scene file).
        BadCase{"PlacesBelowAField",
                R"({ "objects": [ { "name": "A", "components": [ { "type": "Probe",
                     "items": ["A", "Nope"], "panel": { "main": "A", "colour": 1 } } ] },
                   { "name": "P", "children": [ { "template": "Coach", "name": "C",
                     "components": [ { "type": "Probe", "panel": { "level": "x" } } ] } ] } ] })",
                {kFile + "objects[0].components[0].items[1]: no object at \"Nope\"",
                 kFile + "objects[0].components[0].panel.colour: no field \"colour\" in this "
                         "record",
                 kFile + "objects[1].children[0].components[0].panel.level: expected a whole "
                         "number that fits in 32 bits, got \"x\""}},
        BadCase{"ASceneNamedOtherThanItsFile",
                R"({ "scene": "Other", "objects": [] })",
                {kFile + "scene: expected \"Main\", the file's own name"}},
        // Handlers that set each other off: a button that clicks itself, a parent and its
        // child that click each other, and two buttons that do (after a harmless handler).
        BadCase{
            "HandlersThatSetEachOtherOff",
            R"({ "objects": [
                     { "name": "A", "components": [ { "type": "Button", "onClick": [
                         { "object": "A", "component": "Button", "method": "Click" } ] } ] },
                     { "name": "P", "components": [ { "type": "Button", "onClick": [
                         { "object": "P/C", "component": "Button", "method": "Click" } ] } ],
                       "children": [ { "name": "C", "components": [ { "type": "Button",
                         "onClick": [ { "object": "P", "component": "Button",
                                        "method": "Click" } ] } ] } ] },
                     { "name": "X", "components": [ { "type": "Button", "onClick": [
                         { "object": "A", "component": "Button", "method": "Click" },
                         { "object": "Y", "component": "Button", "method": "Click" } ] } ] },
                     { "name": "Y", "components": [ { "type": "Button", "onClick": [
                         { "object": "X", "component": "Button", "method": "Click" } ] } ] } ] })",
            {kFile + "objects[0].components[0].onClick[0]: the handlers set each other off "
                     "(A -> A): a press would run them again inside themselves",
             kFile + "objects[1].children[0].components[0].onClick[0]: the handlers set each "
                     "other off (P -> P/C -> P): a press would run them again inside themselves",
             kFile + "objects[3].components[0].onClick[0]: the handlers set each other off "
                     "(X -> Y -> X): a press would run them again inside themselves"}}),
    [](const testing::TestParamInfo<BadCase>& c) { return std::string(c.param.name); });

TEST(SceneFiles, NestingBeyondTheLimitIsAnErrorNotACrash) {
  ContentDir dir;
  std::string deep = R"({ "objects": [ )";
  // The brackets are never closed, so the text is malformed as well, but the depth must be the one
  // error. A parser that calls itself for each bracket could run out of stack here.
  for (int i = 0; i < 100000; ++i) deep += "[";
  dir.Write("scenes/Main.json", deep);
  Loaded w(dir);
  EXPECT_THAT(w.content->CheckAll(), ElementsAre(kFile + "nested deeper than 64 levels"));
}

TEST(SceneFiles, NestingIsMeasuredOverTheWholeFile) {
  // Deep and well formed; deep and malformed after the depth; shallow and malformed.
  const std::string deep = std::string(65, '[') + std::string(65, ']');
  // The 65 brackets pass the limit by themselves, whatever surrounds them, and they count even
  // after a complete document, as in the third case. In the last case 62 brackets inside an array
  // inside an object make exactly 64 levels, which is allowed, so the error left is the malformed
  // text.
  const std::string limit = kFile + "nested deeper than 64 levels";
  const std::pair<std::string, std::string> cases[] = {
      {R"({ "objects": [ { "name": "A", "tag": )" + deep + " } ] }", limit},
      {R"({ "objects": [ { "name": "A", "tag": )" + deep + " } ] ", limit},
      {R"({ "objects": [ { "name": "A", "tag": "x" } ] } )" + deep, limit},
      {R"({ "objects": [ )" + std::string(62, '['), kFile + "malformed JSON: "},
  };
  for (const auto& [text, error] : cases) {
    ContentDir dir;
    dir.Write("scenes/Main.json", text);
    Loaded w(dir);
    // Compared by its start, because a malformed file's message goes on with the parser's own
    // details.
    EXPECT_THAT(w.content->CheckAll(), ElementsAre(testing::StartsWith(error))) << text;
  }
}

TEST(SceneFiles, OnlyRegularFilesAreScenesTemplatesAndAssets) {
  ContentDir dir;
  // Folders that bear the names of a scene, a template and a sound. Looking at the name alone, or
  // at whether the path exists, would accept them.
  fs::create_directories(dir.Root() / "scenes/Dir.json");
  fs::create_directories(dir.Root() / "templates/Dir.json");
  fs::create_directories(dir.Root() / "assets/dir.wav");
  dir.Write("scenes/Main.json", R"({ "objects": [
      { "template": "Dir" },
      { "name": "A", "components": [ { "type": "Probe", "spawn": "Dir", "sound": "dir.wav" } ] }
    ] })");
  Loaded w(dir);
  EXPECT_FALSE(w.content->HasScene("Dir"));
  EXPECT_FALSE(w.content->HasTemplate("Dir"));
  EXPECT_EQ(w.content->LoadAsset(engine::AssetKind::AudioClip, "dir.wav"), nullptr);
  // The folders named like a scene and a template are reported themselves, and so is each place in
  // the main scene that refers to one of the three.
  EXPECT_THAT(w.content->CheckAll(),
              ElementsAre("scenes/Dir.json: no such file",
                          kFile + "objects[0].template: no template named \"Dir\"",
                          kFile + "objects[1].components[0].sound: no asset \"dir.wav\" in assets/",
                          kFile + "objects[1].components[0].spawn: no template named \"Dir\"",
                          "templates/Dir.json: no such file"));
}

TEST(SceneFiles, ATemplateThatContainsItselfEnds) {
  ContentDir dir;
  dir.Write("scenes/Main.json", R"({ "objects": [ { "template": "Loop" } ] })");
  // The child is again the whole template, so expanding it has no natural end; the limit on
  // nesting has to stop it.
  dir.Write("templates/Loop.json", R"({ "name": "L", "children": [ { "template": "Loop" } ] })");
  Loaded w(dir);
  auto errors = w.content->CheckAll();
  ASSERT_FALSE(errors.empty());
  EXPECT_THAT(errors.front(), testing::HasSubstr("templates nest deeper than 8 levels"));
}

TEST(SceneFiles, FloatsLoadUpToTheLargestFiniteFloat) {
  struct Case {
    const char* value;
    bool loads;
  };
  // The largest finite float is about 3.4028235e38, so 3.4028234e38 still fits. 3.5e38 and 1e39
  // are ordinary doubles but overflow a float.
  const Case cases[] = {{"3.4028e38", true}, {"-3.4028e38", true}, {"3.4028234e38", true},
                        {"3.5e38", false},   {"1e39", false},      {"-1e300", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ContentDir dir;
    dir.Write("scenes/Main.json", std::string(R"({ "objects": [ { "name": "A", "position": [)") +
                                      c.value + R"(, 0, 0], "rotation": [0, )" + c.value +
                                      R"(, 0, 1], "components": [ { "type": "Probe", "speed": )" +
                                      c.value + " } ] } ] }");
    Loaded w(dir);
    const auto errors = w.content->CheckAll();
    if (!c.loads) {
      // The value stands in three places, the position, the rotation and the speed, and each gives
      // an error of its own.
      EXPECT_EQ(errors.size(), 3u);
      continue;
    }
    EXPECT_THAT(errors, IsEmpty());
    w.Load("Main");
    auto* a = w.rt->FindPath("A");
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->GetComponent<Probe>()->speed, std::stof(c.value));
    EXPECT_FLOAT_EQ(a->Position().x, std::stof(c.value));
    // The rotation (0, v, 0, 1) is brought to length 1, so with a huge v its y is about 1 or -1.
    // Squaring 3.4e38 overflows a float, and dividing by an infinite length would give 0 instead.
    EXPECT_NEAR(std::fabs(a->Rotation().y), 1.0f, 1e-6f);
  }
}

TEST(SceneFiles, TemplatesThatMultiplyStopAtTheObjectLimit) {
  // Each level holds ten instances of the next: seven levels ask for 10^7 objects.
  ContentDir dir;
  // L0 to L6 each hold ten children that use the next template, so the paths down to L7 multiply
  // to ten million leaves.
  for (int level = 0; level < 7; ++level) {
    std::string children;
    for (int i = 0; i < 10; ++i) {
      children += std::string(i ? ", " : "") + R"({ "name": "C", "template": "L)" +
                  std::to_string(level + 1) + R"(" })";
    }
    dir.Write("templates/L" + std::to_string(level) + ".json",
              R"({ "name": "N", "children": [ )" + children + " ] }");
  }
  // Ends the chain. The eight templates, L0 to L7, are not deeper than the 8 levels allowed, so
  // the number of objects is what must stop this scene.
  dir.Write("templates/L7.json", R"({ "name": "Leaf" })");
  dir.Write("scenes/Main.json", R"({ "objects": [ { "name": "Top", "template": "L0" } ] })");
  Loaded w(dir);
  const auto errors = w.content->CheckAll();
  const std::string limit =
      "this builds more than " + std::to_string(engine::limits::kMaxObjects) + " objects";
  ASSERT_FALSE(errors.empty());
  // The error is placed at the scene's object that starts the expansion, not somewhere inside the
  // templates.
  EXPECT_THAT(errors.front(), testing::StartsWith(kFile + "objects[0]"));
  EXPECT_THAT(errors.front(), testing::HasSubstr(limit));
  w.Load("Main");
  EXPECT_EQ(w.rt->ActiveScene(), nullptr);
}

TEST(SceneFiles, ATemplateWhoseRootNamesItselfIsAnError) {
  ContentDir dir;
  // Here the root itself is the instance, so there is no object to start from, unlike a template
  // that holds itself as a child.
  dir.Write("templates/Self.json", R"({ "name": "S", "template": "Self" })");
  dir.Write("scenes/Main.json", R"({ "objects": [ { "name": "A", "template": "Self" } ] })");
  Loaded w(dir);
  // The same reason appears twice: where the scene uses the template, and in the template's own
  // file. There the place is the root, whose path is empty, which leaves ".template" with nothing
  // before the dot.
  const std::string why = "template \"Self\" cannot be used: its root names itself as its template";
  EXPECT_THAT(w.content->CheckAll(), ElementsAre(kFile + "objects[0].template: " + why,
                                                 "templates/Self.json: .template: " + why));
}

TEST(SceneFiles, ContainedNamesStayInTheirFolder) {
  // Refused are an empty name, an absolute path, steps up at the start or in the middle, a
  // backslash, a "." step and an empty step.
  for (const char* bad : {"", "/etc/passwd", "../x", "a/../../b", "a\\b", "./a", "a//b"}) {
    EXPECT_FALSE(engine::IsContainedName(bad)) << bad;
  }
  // "x..y" is fine: two dots matter as a whole step of the path, not inside a name, so a plain
  // search for ".." would refuse too much.
  for (const char* good : {"a.json", "pages/about.html", "x..y"}) {
    EXPECT_TRUE(engine::IsContainedName(good)) << good;
  }
}

TEST(SceneFiles, WavLengthReadsTheDataChunk) {
  ContentDir dir;
  // 8000 bytes per second, 16000 bytes of data: two seconds.
  std::string wav = "RIFF____WAVEfmt ";
  // Writes a number as four bytes, lowest first, as WAV files store them: 16000 is 0x3E80 and
  // becomes 80 3E 00 00.
  auto u32 = [](std::uint32_t v) {
    return std::string{char(v & 255), char(v >> 8 & 255), char(v >> 16 & 255), char(v >> 24)};
  };
  // The short fields contain zero bytes, so their strings are built with an explicit length of 4;
  // otherwise they would end at the first zero. No samples follow the data header: the length
  // comes from the declared sizes, 16000 / 8000 = 2 s.
  wav += u32(16) + std::string("\x01\x00\x01\x00", 4) + u32(8000) + u32(8000) +
         std::string("\x01\x00\x08\x00", 4) + "data" + u32(16000);
  dir.Write("assets/two.wav", wav);
  EXPECT_FLOAT_EQ(engine::WavLength(dir.Root() / "assets/two.wav"), 2.0f);
  // This file has no WAV header, and its length is 0 rather than an error.
  EXPECT_FLOAT_EQ(engine::WavLength(dir.Root() / "assets/beep.wav"), 0.0f);
  // A long chunk before the data (tags, say): the length is read from past the first block.
  std::string tagged =
      wav.substr(0, 36) + "LIST" + u32(9999) + std::string(10000, 't') + wav.substr(36);
  // The new chunk went in at byte 36, after the 12 bytes of the RIFF header and the 24 of the
  // format chunk. Its size, 9999, is odd, and chunks are padded to an even length, so 10000 bytes
  // follow; skipping just 9999 would miss the data chunk by one byte. The total is rewritten here
  // and leaves out the first 8 bytes, as RIFF requires.
  tagged.replace(4, 4, u32(static_cast<std::uint32_t>(tagged.size() - 8)));
  dir.Write("assets/tagged.wav", tagged);
  EXPECT_FLOAT_EQ(engine::WavLength(dir.Root() / "assets/tagged.wav"), 2.0f);
  // The clips a scene names: their lengths as their fields read them.
  dir.Write("scenes/Main.json", R"({ "objects": [ { "name": "A", "components": [
      { "type": "AudioSource", "clip": "tagged.wav" }, { "type": "Probe", "sound": "beep.wav" }
    ] } ] })");
  Loaded w(dir);
  w.Load("Main");
  auto* a = w.rt->FindPath("A");
  ASSERT_NE(a, nullptr);
  // The clip fields must give the same lengths as the direct calls above, including 0 for the file
  // that is not a WAV.
  EXPECT_FLOAT_EQ(a->GetComponent<engine::AudioSource>()->clip.Length(), 2.0f);
  EXPECT_EQ(a->GetComponent<Probe>()->sound.Length(), 0.0f);
}

}  // namespace
