// Hostile content and scripts: each gets a clear error that names the file and the place, and
// nothing is built or written; what is odd but allowed runs without harm.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "app/components.hpp"
#include "app/state/workout_record.hpp"
#include "engine/content/scene_file.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/runtime.hpp"
#include "engine/store/sqlite_prefs.hpp"
#include "engine/web/web.hpp"
#include "hosts/cli/outcome.hpp"
#include "hosts/common/app_instance.hpp"
#include "tests/support/reliability.hpp"

namespace {

namespace fs = std::filesystem;
using reliability::ReadFile;
using reliability::RunProgram;
using reliability::TempDir;
using reliability::WriteFile;
using namespace std::string_literals;

// ---- content -------------------------------------------------------------------------------

// A scene file whose first object, a DataCtrl, writes the store as soon as it is built: any
// object built from a refused file would show in the store.
std::string SceneWith(const std::string& objects) {
  // The Data object is objects[0], so whatever a case adds is objects[1] in the expected errors.
  // The prefix is 85 characters on one line, and the columns in the parse errors depend on it: in
  // the NaN case the N is the 28th character of the added object, so 85 + 28 gives column 113. A
  // change to this text moves those columns.
  return R"({"scene": "Bad", "objects": [{"name": "Data", "components": [{"type": "DataCtrl"}]}, )" +
         objects + "]}";
}

// Each step opens one object and one array, and the second loop closes as many, so the text is
// valid JSON whose only oddity is its depth. Nested(1) is {"name": "n", "children": [{"name":
// "leaf"}]}; Nested(80) puts 81 objects inside one another, past the limit of 64.
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += R"({"name": "n", "children": [)";
  text += R"({"name": "leaf"})";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text;
}

// The scene and errors are std::string, not const char*, so that they can hold a NUL byte. A
// literal with a raw NUL needs the s suffix, or the string would end at that byte.
struct ContentCase {
  const char* name;
  std::string scene;                // the bytes of scenes/Bad.json
  std::vector<std::string> errors;  // every line `check` reports; none: the scene loads
};

const ContentCase kContentCases[] = {
    {"DeepNesting", SceneWith(Nested(80)), {"scenes/Bad.json: nested deeper than 64 levels"}},
    {"BracketsInsideAStringAreNotNesting",
     SceneWith(R"({"name": ")" + std::string(500, '[') + R"("})"),
     {}},
    {"ANumberTooLargeForADouble",
     SceneWith(R"({"name": "A", "position": [1e400, 0, 0]})"),
     {"scenes/Bad.json: malformed JSON: number overflow parsing '1e400'"}},
    {"AWholeNumberTooLargeForAnInt",
     SceneWith(R"({"name": "G", "components": [{"type": "Gif", "fps": 3000000000}]})"),
     {"scenes/Bad.json: objects[1].components[0].fps: expected a whole number that fits in 32 "
      "bits, got 3000000000"}},
    {"ANumberTooLargeForAFloat",
     SceneWith(R"({"name": "R", "components": [{"type": "UiRect", "x": 1e39}]})"),
     {"scenes/Bad.json: objects[1].components[0].x: expected a finite number within float "
      "range, got 1e+39"}},
    {"NaN",
     SceneWith(R"({"name": "A", "position": [NaN, 0, 0]})"),
     {"scenes/Bad.json: malformed JSON: parse error at line 1, column 113: syntax error while "
      "parsing value - invalid literal; last read: '\"position\": [N'"}},
    {"Infinity",
     SceneWith(R"({"name": "R", "components": [{"type": "UiRect", "y": -Infinity}]})"),
     {"scenes/Bad.json: malformed JSON: parse error at line 1, column 140: syntax error while "
      "parsing value - invalid number; expected digit after '-'; last read: '-I'"}},
    {"ANegativeFpsIsAllowed",
     SceneWith(R"({"name": "G", "components": [{"type": "Image"},
                  {"type": "Gif", "fps": -7, "animateImageObj": "G",
                   "animatedImages": ["a.png", "b.png", "a.png"]}]})"),
     {}},
    {"NegativeSizesAndLifetimesAreAllowed",
     SceneWith(R"({"name": "R", "components": [{"type": "UiRect", "width": -100, "height": -1},
                  {"type": "TiempoDeVida", "TiempoVida": -5}]})"),
     {}},
    {"AVeryLongStringIsAllowed",
     SceneWith(R"({"name": "T", "components": [{"type": "Text", "text": ")" +
               std::string(1 << 20, 'x') + R"("}]})"),
     {}},
    {"AFileTooLargeToRead",
     SceneWith(R"({"name": "T", "components": [{"type": "Text", "text": ")" +
               std::string(9 << 20, 'x') + R"("}]})"),
     {"scenes/Bad.json: cannot be read: larger than 8388608 bytes"}},
    {"InvalidUtf8",
     SceneWith("{\"name\": \"A\xff\"}"),
     {"scenes/Bad.json: malformed JSON: parse error at line 1, column 97: syntax error while "
      "parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"A\xff'"}},
    {"ALoneSurrogateEscape",
     SceneWith(R"({"name": "A\ud800"})"),
     {"scenes/Bad.json: malformed JSON: parse error at line 1, column 103: syntax error while "
      "parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by "
      "U+DC00..U+DFFF; last read: '\"A\\ud800\"'"}},
    {"ATemplateNameWithDotDot",
     SceneWith(R"({"name": "A", "template": "../scenes/Bad"})"),
     {"scenes/Bad.json: objects[1].template: no template named \"../scenes/Bad\""}},
    {"AnAssetNameWithDotDot",
     SceneWith(R"({"name": "I", "components": [{"type": "Image", "sprite": "../app.json"}]})"),
     {"scenes/Bad.json: objects[1].components[0].sprite: no asset \"../app.json\" in assets/"}},
    {"AnAbsoluteAssetName",
     SceneWith(R"({"name": "I", "components": [{"type": "Image", "sprite": "/etc/passwd"}]})"),
     {"scenes/Bad.json: objects[1].components[0].sprite: no asset \"/etc/passwd\" in assets/"}},
    {"AReferenceWithDotDot",
     SceneWith(R"({"name": "B", "components": [{"type": "Button", "onClick": [
                  {"object": "../Data", "component": "DataCtrl", "method": "Save"}]}]})"),
     {"scenes/Bad.json: objects[1].components[0].onClick[0].object: no object at \"../Data\""}},
    {"AnAssetNameWithANulByte",
     SceneWith(R"({"name": "I", "components": [{"type": "Image", "sprite": "a.png\u0000.txt"}]})"),
     {"scenes/Bad.json: objects[1].components[0].sprite: no asset \"a.png\0.txt\" in assets/"s}},
    {"ATemplateNameWithANulByte",
     SceneWith(R"({"name": "A", "template": "Dot\u0000"})"),
     {"scenes/Bad.json: objects[1].template: no template named \"Dot\0\""s}},
    {"ARawNulByte",
     SceneWith("{\"name\": \"A\0\"}"s),
     {"scenes/Bad.json: malformed JSON: parse error at line 1, column 97: syntax error while "
      "parsing value - invalid string: control character U+0000 (NUL) must be escaped to "
      "\\u0000; last read: '\"A<U+0000>'"}},
    {"NotAnObject", "[1, 2, 3]", {"scenes/Bad.json: expected an object with \"objects\""}},
};

// A content folder with the hostile scene, a start scene, a template and two pictures.
void MakeContent(const fs::path& root, const std::string& scene) {
  for (const char* dir : {"scenes", "templates", "assets"}) fs::create_directories(root / dir);
  // The scene under test is also the start scene, so the app has no other scene to show when it is
  // refused.
  WriteFile(root / "app.json", R"({"startScene": "Bad"})");
  WriteFile(root / "scenes" / "Bad.json", scene);
  // Dot and a.png exist so that the NUL cases mean something: a lookup that stopped at the NUL in
  // "Dot\0" or "a.png\0.txt" would find them and report no error.
  WriteFile(root / "templates" / "Dot.json", R"({"name": "Dot"})");
  WriteFile(root / "assets" / "a.png", "png");
  WriteFile(root / "assets" / "b.png", "png");
}

// Tries one scene in three ways: a child process checks and loads it through the app, this process
// then opens the store the child left, and for a refused scene the real program runs its check
// command. The expectations do not stop the function, so one failure still lets the later parts
// report.
void CheckContent(const ContentCase& c) {
  TempDir dir;
  const fs::path content = dir.Path() / "content", data = dir.Path() / "data";
  MakeContent(content, c.scene);

  // In a child, so that a loader that crashes fails this case alone.
  auto child = reliability::InChild([&](int out) {
    // The report is gathered in memory and sent once the inner block has destroyed the app, so a
    // crash during teardown also leaves it unsent.
    std::ostringstream report;
    {
      host::AppSetup setup;
      setup.content = content;
      setup.data = data;
      host::AppInstance app(std::move(setup));
      // The check's own findings come first, and the "--" line parts them from what the attempt to
      // load the scene logs afterwards.
      for (const auto& line : app.GetContent()->CheckAll()) report << line << "\n";
      report << "--\n";
      engine::Runtime& rt = app.GetRuntime();
      app.Load("Bad");
      // A few frames run so that odd but allowed values, such as fps -7 or a lifetime of -5, are
      // used by running components and not merely parsed.
      for (int i = 0; i < 3; ++i) rt.Tick(1.0f / 60);
      report << "scene " << (rt.ActiveScene() ? rt.ActiveScene()->Name() : "none") << "\n";
      for (const auto& line : rt.GetLog().Lines()) {
        // Only error lines are compared; anything else in the log does not fail a case.
        if (line.starts_with("error: ")) report << line << "\n";
      }
    }
    reliability::Send(out, report.str());
  });
  EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
      << "the loader crashed: status " << child.status;

  // Builds the whole report in the order the child writes it. For NotAnObject that is the error,
  // "--", "scene none", the same error again with "error: " in front, and last the PlanScene line.
  // The comparison is exact, so an extra error or a changed order fails the case.
  std::string expected;
  for (const auto& e : c.errors) expected += e + "\n";
  expected += "--\n";
  if (c.errors.empty()) {
    expected += "scene Bad\n";
  } else {
    expected += "scene none\n";
    // The log writes control characters as escapes.
    for (const auto& e : c.errors) expected += engine::Log::OneLine("error: " + e) + "\n";
    expected += "error: Content::PlanScene(): scene \"Bad\" has errors; it was not loaded\n";
  }
  EXPECT_EQ(child.sent, expected);

  // Refused content leaves the store as it was: empty.
  engine::Log log;
  auto prefs = engine::SqlitePrefs::Open(data, log, app::kWorkoutHistory);
  // This works in both directions. A refused scene must leave no entries, and a scene that loads
  // must leave some, written by its DataCtrl; without the second half, an empty store would prove
  // nothing.
  EXPECT_EQ(prefs->All().empty(), !c.errors.empty());

  // The program says the same, on standard output, and exits 1.
  if (!c.errors.empty()) {
    auto check = RunProgram(ENTRENA_BINARY, {"--content", content.string(), "check"});
    EXPECT_EQ(check.exitCode, 1);
    std::string lines;
    // Unlike the log lines above, these are expected raw: a NUL or \xff byte in a message reaches
    // standard output unescaped.
    for (const auto& e : c.errors) lines += e + "\n";
    EXPECT_EQ(check.out, lines);
  }
}

// One test over the whole table: each case costs a fork and a run of the program already.
TEST(HostileContent, IsRefusedWithItsFileAndPlaceAndNothingIsBuiltOrWritten) {
  for (const ContentCase& c : kContentCases) {
    SCOPED_TRACE(c.name);
    CheckContent(c);
  }
}

// ---- scripts -------------------------------------------------------------------------------

std::string DottedPath(const std::string& part, int count) {
  // The path starts with one part, so the loop adds count - 1 more: DottedPath("clip", 3) is
  // "clip.clip.clip". The table's 20000 parts make a word of 99999 bytes.
  std::string path = part;
  for (int i = 1; i < count; ++i) path += "." + part;
  return path;
}

// FIXTURE in an error stands for the fixture folder's path, which is known only at build time;
// CheckScript fills it in. Long errors are written here in full and shortened there.
struct ScriptCase {
  const char* name;
  std::string line;   // the second line, after one that checks the scene
  std::string error;  // what follows "SCRIPT:2: " on standard error
  int exitCode;
};

// The words nan and inf have cases of their own because the C library's number parsing accepts
// them as valid floating-point values, so a check that only asks whether the text parses would let
// them through.
const ScriptCase kScriptCases[] = {
    {"NegativeFrames", "frames -5", "frames needs a whole number of frames, not \"-5\"", 2},
    {"HugeFrames", "frames 99999999999",
     "frames needs a whole number of frames, not \"99999999999\"", 2},
    {"NegativeWait", "wait -1", "wait needs a number of seconds, not \"-1\"", 2},
    {"NaNWait", "wait nan", "wait needs a number of seconds, not \"nan\"", 2},
    {"InfiniteWait", "wait inf", "wait needs a number of seconds, not \"inf\"", 2},
    {"HugeWait", "wait 1e400", "wait needs a number of seconds, not \"1e400\"", 2},
    {"ZeroDt", "dt 0", "dt must be a positive number of seconds, not \"0\"", 2},
    {"NegativeDt", "dt -1", "dt must be a positive number of seconds, not \"-1\"", 2},
    {"NaNDt", "dt nan", "dt must be a positive number of seconds, not \"nan\"", 2},
    {"NegativeScreen", "screen -1 100", "screen needs a width and a height in whole pixels above 0",
     2},
    {"NegativeFinger", "touch -1 began", "touch needs a finger number from 0, not \"-1\"", 2},
    {"NaNTouch", "touch 0 began nan 5", "touch needs X and Y in pixels", 2},
    {"AnIntTooLarge", "pref int Abss 99999999999",
     "pref int needs a whole number, not \"99999999999\"", 2},
    {"ANaNInt", "pref int Abss nan", "pref int needs a whole number, not \"nan\"", 2},
    {"AnUnclosedQuote", "pref string Usuario \"Ana", "a quote is not closed", 2},
    {"ASceneNameWithDotDot", "start ../Menu", "there is no scene \"../Menu\" in \"FIXTURE/scenes\"",
     2},
    {"AnAbsoluteSceneName", "start /etc/passwd",
     "there is no scene \"/etc/passwd\" in \"FIXTURE/scenes\"", 2},
    {"ASceneNameWithANulByte", "start Me\0nu"s,
     "there is no scene \"Me\0nu\" in \"FIXTURE/scenes\""s, 2},
    {"AComponentTypeWithDotDot", "call Music ../AudioSource Play",
     "there is no component type \"../AudioSource\"", 2},
    {"ADeeplyDottedField", "expect field Music AudioSource " + DottedPath("clip", 20000) + " null",
     "clip is asset; it has no field \"clip\"", 2},
    {"AVeryLongSceneName", "start " + std::string(100000, 'M'),
     "there is no scene \"" + std::string(100000, 'M') + "\" in \"FIXTURE/scenes\"", 2},
    {"InvalidUtf8InAName", "start \xff\xfe", "there is no scene \"\xff\xfe\" in \"FIXTURE/scenes\"",
     2},
};

// Takes the case by value because it rewrites the error text, and the table is const.
void CheckScript(ScriptCase c) {
  const std::string fixture = ENTRENA_FIXTURES "/cli";
  // Replaces each FIXTURE, 7 characters long, until none is left. The search starts from the
  // beginning every time, so the fixture path must not contain that word itself.
  for (std::size_t at; (at = c.error.find("FIXTURE")) != std::string::npos;) {
    c.error.replace(at, 7, fixture);
  }
  TempDir dir;
  const fs::path script = dir.Path() / "hostile.script", data = dir.Path() / "data";
  WriteFile(script, "expect scene Menu\n" + c.line + "\npref int Later 1\n");
  auto run = RunProgram(ENTRENA_BINARY,
                        {"--content", fixture, "--data", data.string(), "run", script.string()});
  EXPECT_EQ(run.exitCode, c.exitCode);
  // A message keeps to about a thousand bytes however long the words it echoes.
  EXPECT_EQ(run.err, script.string() + ":2: " + cli::Bounded(c.error) + "\n");
  // The comparison above shortens its expected text with cli::Bounded as well, so it would still
  // pass if that function stopped cutting. This bound is independent: the scene name of 100000
  // letters would break it.
  EXPECT_LT(run.err.size(), script.string().size() + 1100);
  engine::Log log;
  EXPECT_EQ(engine::SqlitePrefs::Open(data, log, app::kWorkoutHistory)->All(),
            engine::Prefs::Map());
}

TEST(HostileScript, EndsTheRunNamingTheScriptAndLineAndWritesNothing) {
  for (const ScriptCase& c : kScriptCases) {
    SCOPED_TRACE(c.name);
    CheckScript(c);
  }
}

// ---- shipped pages -------------------------------------------------------------------------

// A page name that is plain but holds percent escapes: the view must open the very copy that
// was written inside the data folder, not whatever the escapes spell once decoded.
TEST(HostilePageName, APercentEscapedNameOpensTheCopyItNames) {
  TempDir dir;
  const fs::path content = dir.Path() / "content", data = dir.Path() / "data";
  const fs::path shipped = content / "shipped";
  // The folder is literally named %2e%2e on disk. Decoded, the name would spell "..", the parent
  // folder, which is what makes the two readings tell apart.
  for (const char* d : {"scenes", "shipped/%2e%2e"}) fs::create_directories(content / d);
  fs::create_directories(data);
  WriteFile(content / "app.json", R"({"startScene": "Web"})");
  WriteFile(content / "scenes" / "Web.json", R"({"scene": "Web", "objects": [
    {"name": "Web", "components": [{"type": "SampleWebView", "Url": "%2e%2e/secreto.html",
      "status": "Canvas/Status", "encabezado": "Canvas/Header"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Header", "components": [{"type": "UiRect", "height": 120}]},
      {"name": "Status", "components": [{"type": "Text"}]}]}]})");
  for (const char* ext : {".html", ".jpg", ".js"}) {
    WriteFile(shipped / "%2e%2e" / ("secreto"s + ext), "shipped");
  }
  WriteFile(dir.Path() / "secreto.html", "a file outside the data folder");

  // The runtime is put together by hand, with preferences in memory. The component types are
  // registered before the scene is loaded, since the scene file refers to them by name, and the
  // paths are set before the first frame, when the page is to be copied.
  engine::Registry registry;
  app::RegisterAppComponents(registry);
  engine::Runtime rt(registry, std::make_unique<engine::MemoryPrefs>());
  rt.Shared<engine::Paths>() = {content, shipped.string(), data};
  rt.SetSceneSource(std::make_shared<engine::Content>(content, registry));
  rt.LoadScene("Web");
  rt.ApplyPendingLoads();
  // Five frames, about 0.08 seconds of scene time, within which the page must be copied and the
  // view made.
  for (int i = 0; i < 5; ++i) rt.Tick(1.0f / 60);

  EXPECT_EQ(ReadFile(data / "pages" / "%2e%2e" / "secreto.html"), "shipped");
  // The scene file has no object of this name; it appears only while the scene runs. Both this
  // check and the one on the prefix are ASSERTs because the lines after them rely on the result.
  engine::Object* view = rt.FindPath("WebViewObject");
  ASSERT_NE(view, nullptr);
  const std::string url = view->GetComponent<engine::WebView>()->url;
  ASSERT_TRUE(url.starts_with("file://")) << url;
  EXPECT_EQ(engine::PercentDecode(url.substr(7)),
            (data / "pages" / "%2e%2e" / "secreto.html").string());
}

}  // namespace
