/*
 * Tests the command line front end in two ways: as whole program runs and as a session driven
 * inside the test. Program runs get arguments and a script as input, and are compared by exit code
 * and by the text they print. Session tests share a fixture that holds a data folder, a captured
 * output and one session; they send it commands and then look at its runtime directly. Interactive
 * play runs against a fake clock, with input that can make each line cost time, so frame counts
 * and elapsed seconds are checked without real waiting.
 */
#include "hosts/cli/session.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/paths.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/media.hpp"
#include "engine/ui/ui.hpp"
#include "engine/xr/xr.hpp"
#include "hosts/cli/program.hpp"
#include "hosts/common/script_text.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

const std::string kContent = ENTRENA_FIXTURES "/cli";
// Content with four broken files. Its app.json names a start scene that does not exist, so only
// commands that need no start scene get through.
const std::string kBroken = ENTRENA_FIXTURES "/cli_broken";

// The two streams are kept apart so a test can require that nothing was written to `err`.
struct Ran {
  int code;
  std::string out, err;
};

// Runs the program on streams in memory and copies out what it wrote after it has returned.
// Without `input` the program meets the end of its input at once.
Ran Program(const std::vector<std::string>& args, const std::string& input = {}) {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int code = cli::RunProgram(args, {in, out, err, false});
  return {code, out.str(), err.str()};
}

// `run -` takes the script from the input, which is why the messages below name stdin as the place
// of an error.
Ran Script(const std::string& script, const std::string& content = kContent) {
  return Program({"--fresh", "--content", content, "run", "-"}, script);
}

using TempFolder = test_support::TempDir;

TEST(RunScripts, ExitCodesAndMessagesSayWhatWentWrongAndWhere) {
  struct Case {
    const char* script;
    int code;
    // A string and not a pointer like `script`, because one of the messages is put together from
    // `kContent`.
    std::string err;
  };
  // The limit of 100000000 frames applies to `wait` through the frame step: at 1/60 s, 1666667
  // seconds come to 100000020 frames, while one second less would fit. The fill case sets one side
  // of the tolerance: 0.5002 is too far from 0.5, while the fixture script further down accepts
  // 0.50005.
  const Case cases[] = {
      {"expect scene Menu\npress Canvas/Play\nexpect field Music AudioSource isPlaying true\n", 0,
       ""},
      {"expect text Canvas/Title Otro\nexpect scene Nowhere\n", 1,
       "stdin:1: expected text Canvas/Title \"Otro\", got \"Entrena\"\n"},
      {"# a comment\n\nexpect scene Other\n", 1,
       "stdin:3: expected scene \"Other\", got \"Menu\"\n"},
      {"jump\n", 2, "stdin:1: unknown command \"jump\"\n"},
      {"wait\n", 2, "stdin:1: wrong number of arguments; usage: wait SECONDS\n"},
      {"frames many\n", 2, "stdin:1: frames needs a whole number of frames, not \"many\"\n"},
      {"dt 0\n", 2, "stdin:1: dt must be a positive number of seconds, not \"0\"\n"},
      {"frames 100000001\n", 2,
       "stdin:1: frames 100000001 is too many frames (at most 100000000)\n"},
      {"wait 1666667\n", 2,
       "stdin:1: wait 1666667 is too many frames at this dt (at most 100000000)\n"},
      {"type Canvas/Name \"Ana\n", 2, "stdin:1: a quote is not closed\n"},
      {"press Canvas/Secret\n", 1,
       "stdin:1: expected an active button at \"Canvas/Secret\", got an inactive object\n"},
      {"press Canvas/Gone\n", 1,
       "stdin:1: expected an active button at \"Canvas/Gone\", got no object\n"},
      {"press Canvas/Title\n", 1,
       "stdin:1: expected an active button at \"Canvas/Title\", got an object without a Button\n"},
      {"type Canvas/Title x\n", 1,
       "stdin:1: expected an active input field at \"Canvas/Title\", got an object without an "
       "InputField\n"},
      {"call Music Nothing Play\n", 2, "stdin:1: there is no component type \"Nothing\"\n"},
      {"call Music AudioSource Jump\n", 2,
       "stdin:1: AudioSource has no bindable method \"Jump\"\n"},
      {"call Music AudioSource Play now\n", 2, "stdin:1: AudioSource.Play takes no argument\n"},
      {"call Gone AudioSource Play\n", 1,
       "stdin:1: expected a AudioSource at \"Gone\", got no object\n"},
      {"start Nope\n", 2, "stdin:1: there is no scene \"Nope\" in \"" + kContent + "/scenes\"\n"},
      {"touch 0 pressed\n", 2,
       "stdin:1: the phase must be began, moved, stationary, ended or canceled, not \"pressed\"\n"},
      {"touch 0 began 5\n", 2, "stdin:1: touch needs both X and Y, or neither\n"},
      {"expect nothing\n", 2,
       "stdin:1: unknown expectation \"nothing\"; one of scene, active, text, fill, pref, log, "
       "log-starts, anim, paused, field, position, count, xr-restarts\n"},
      {"expect active Canvas/Secret yes\n", 2, "stdin:1: usage: expect active PATH true|false\n"},
      {"expect field Music AudioSource pitch 1\n", 2,
       "stdin:1: AudioSource has no field \"pitch\"\n"},
      {"expect field Music AudioSource isPlaying 0\n", 2,
       "stdin:1: the field is a boolean: expect true or false, not \"0\"\n"},
      {"expect field Canvas/Title AudioSource isPlaying false\n", 1,
       "stdin:1: expected field Canvas/Title AudioSource isPlaying false, got no AudioSource on "
       "\"Canvas/Title\"\n"},
      {"expect position Coach 1 2 3.6\n", 1,
       "stdin:1: expected position Coach 1 2 3.6, got 1 2 3.5\n"},
      {"expect fill Canvas/Progress 0.5002\n", 1,
       "stdin:1: expected fill Canvas/Progress 0.5002, got 0.5\n"},
      {"expect anim Coach saltar true\n", 1,
       "stdin:1: expected anim Coach saltar true, got no parameter \"saltar\" on that Animator\n"},
      {"pref string Usuario Ana\nexpect pref missing Usuario\n", 1,
       "stdin:2: expected pref missing Usuario, got \"Ana\"\n"},
      {"expect log \"nunca\"\n", 1,
       "stdin:1: expected log \"nunca\", got no such line among the 0 lines logged since the "
       "previous match\n"},
  };
  for (const auto& c : cases) {
    const Ran r = Script(c.script);
    EXPECT_EQ(r.code, c.code) << c.script;
    // The whole of `err` is compared, so an extra message fails the case as much as a wrong one.
    EXPECT_EQ(r.err, c.err) << c.script;
  }
}

TEST(RunScripts, AHugeWordIsNotEchoedWholeIntoTheMessage) {
  // 4 << 20 is 4194304 characters, far beyond the 1100 bytes the message may take.
  const std::string name(4 << 20, 'A');  // megabytes of it, as a careless script may hold
  const Ran r = Script("start " + name + "\n");
  EXPECT_EQ(r.code, 2);
  EXPECT_LT(r.err.size(), 1100u);
  // The cut is made in the middle of the word: the message keeps its beginning, a note of how many
  // bytes were left out, and its end with the folder after it.
  EXPECT_THAT(r.err, testing::StartsWith("stdin:1: there is no scene \"AAAA"));
  EXPECT_THAT(r.err, HasSubstr(" bytes left out) ..."));
  EXPECT_THAT(r.err, testing::EndsWith("AAAA\" in \"" + kContent + "/scenes\"\n"));
}

TEST(RunScripts, EveryExpectationFormHoldsOnTheFixture) {
  // In a raw string the \n in Note's text reaches the script as a backslash and an n, and the
  // script reader makes the line break. A missing preference reads as 0 or as an empty text, so
  // `missing` is a check of its own. With dt 0.02, `wait 0.48` runs 24 frames and the clip still
  // plays; one more frame reaches 0.5 s and it has stopped.
  const Ran r = Script(R"(dt 0.02
screen 720 1280
expect scene Menu
expect active Canvas/Secret false
expect active Canvas/Title true
expect text Canvas/Title "Entrena"
expect text Note "sin rect\nsegunda"
expect fill Canvas/Progress 0.50005
expect pref missing Usuario
expect pref int Usuario 0
expect pref string Usuario ""
pref int Abss 1
pref string Usuario "Ana Luz"
expect pref int Abss 1
expect pref string Usuario "Ana Luz"
expect anim Coach abdominales false
expect paused false
expect position Coach 1 2 3.5
expect count Canvas/Title 1
expect count Canvas/Gone 0
expect xr-restarts 0
expect field Music AudioSource clip beep.wav
expect field Music AudioSource lastOneShot null
expect field Canvas/Progress Image fillAmount 0.5
expect field Canvas/Play Button enabled true
expect field Coach Animator parameters.abdominales false
type Canvas/Name "Ana"
expect text Canvas/Name Ana
expect field Canvas/Name InputField text "Ana"
press Canvas/All
expect field Music AudioSource isPlaying true
expect field Video VideoPlayer isPlaying true
press Canvas/Stop
expect field Music AudioSource isPlaying false
call Music AudioSource Play
wait 0.48
expect field Music AudioSource isPlaying true
frames 1
expect field Music AudioSource isPlaying false
start Other
expect scene Other
expect count Dot 2
)");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
}

TEST(RunScripts, ABrokenStartSceneIsAContentError) {
  // `show` needs a scene, so the start scene is looked up here and its error is reported against
  // the script line that asked for it.
  EXPECT_EQ(Script("show\n", kBroken).err,
            "stdin:1: app.json: startScene: no scene named \"Missing\"\n");
  // Naming a scene goes past the missing start scene, so the error is the named scene's own, down
  // to the place in its JSON.
  const Ran r = Script("start UnknownType\n", kBroken);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err,
            "stdin:1: scene \"UnknownType\" did not load: scenes/UnknownType.json: "
            "objects[0].components[0].type: unknown component type \"NoSuchType\"\n");
  // dt, screen and pref run before any scene is loaded.
  EXPECT_EQ(Script("dt 0.1\nscreen 10 10\npref int A 1\n", kBroken).code, 0);
}

TEST(RunScripts, AScriptFileThatCannotBeReadIsAScriptError) {
  const Ran r = Program({"--fresh", "--content", kContent, "run", "/nonexistent/x.script"});
  EXPECT_EQ(r.code, 2);
  // No line number here, since no line was read: the message gives the script's path and the
  // system's reason.
  EXPECT_EQ(r.err,
            "/nonexistent/x.script: the script cannot be read (No such file or directory)\n");
  // The script is empty, so the code comes from the missing content folder and not from a command.
  EXPECT_EQ(Program({"--fresh", "--content", "/nonexistent", "run", "-"}).code, 2);
  EXPECT_EQ(Program({"--bogus"}).code, 2);
}

TEST(RunScripts, ShowPrintsTheVisibleScreenInReadingOrder) {
  // Buttons and input fields share one numbering, while plain texts get no number. The bar has ten
  // cells, so a fill of 0.5 draws five of them. The last line comes from `prefs`, not from the
  // screen.
  const Ran r = Script("pref int Abss 1\nshow\nprefs\n");
  EXPECT_EQ(r.out,
            "| == Menu ==\n"
            "| Entrena\n"
            "| [1] Jugar\n"
            "| [2] Parar\n"
            "| [3] Todo\n"
            "| [#####-----] 50%\n"
            "| [4] ✎ «»\n"
            "| v1\n"
            "| sin rect\n"
            "| segunda\n"
            "| Abss = 1\n");
}

TEST(RunScripts, TheStoreOutlivesTheRun) {
  TempFolder data;
  // Both runs use the same folder and leave out `--fresh`. The second is a complete new run, so it
  // can only find the values in what the first one stored.
  const std::vector<std::string> args = {
      "--data", data.Path().string(), "--content", kContent, "run", "-"};
  EXPECT_EQ(Program(args, "pref int Abss 1\npref string Usuario Ana\n").code, 0);
  const Ran again = Program(args, "expect pref int Abss 1\nexpect pref string Usuario Ana\n");
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(again.code, 0);
}

TEST(RunScripts, ASecondSessionOnTheSameDataFolderIsRefused) {
  TempFolder data;
  // The session holds the data folder for as long as it lives, so it has to be a named variable
  // that is still alive when the program runs.
  cli::Session holder({kContent, kContent + "/shipped", data.Path()}, std::cout);
  const Ran r = Program({"--data", data.Path().string(), "--content", kContent, "run", "-"});
  // A folder in use has a code of its own, apart from failed expectations (1) and unusable scripts
  // or content (2).
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.err, "entrena: another Entrena is already using the data folder \"" +
                       data.Path().string() + "\"\n");
}

TEST(CheckContent, NamesEveryBrokenFile) {
  const Ran r = Program({"check", "--content", kBroken});
  EXPECT_EQ(r.code, 1);
  for (const char* file : {"app.json: ", "scenes/Malformed.json: ", "scenes/UnknownType.json: ",
                           "templates/BadRef.json: "}) {
    // The added line break lets the search require that the file name starts a line, even when it
    // is on the first one.
    EXPECT_THAT("\n" + r.out, HasSubstr(std::string("\n") + file)) << file;
  }
  EXPECT_THAT(r.out, testing::Not(HasSubstr("Fine.json")));
  // One line for each error, the same four that the summary in `err` counts.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4);
  EXPECT_EQ(r.err, "entrena: 4 errors in " + kBroken + "\n");
}

TEST(CheckContent, ValidContentSaysSo) {
  // The option stands before the command here and after it in the test above; both orders are
  // accepted.
  const Ran r = Program({"--content", kContent, "check"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "content is valid (2 scenes)\n");
}

// ---- sessions driven in-process ---------------------------------------------------------

class Sessions : public testing::Test {
 protected:
  Sessions() : session({kContent, kContent + "/shipped", data.Path()}, out) {}

  // Passes on just the words of the tokenized line. A command that fails does not fail the test by
  // itself: the caller has to look at the outcome.
  cli::Outcome Do(const std::string& line) { return session.Execute(host::Tokenize(line).words); }
  engine::Runtime& rt() { return session.GetRuntime(); }

  // The folder and the output come before the session because its constructor uses both. Members
  // are destroyed in reverse order, so they also outlive it.
  TempFolder data;
  std::ostringstream out;
  cli::Session session;
};

TEST_F(Sessions, TheFolderPathsReachTheApp) {
  const auto& paths = rt().Shared<engine::Paths>();
  EXPECT_EQ(paths.content, kContent);
  EXPECT_EQ(paths.shipped, kContent + "/shipped");
  EXPECT_EQ(paths.data, data.Path());
}

TEST_F(Sessions, WaitRunsWholeFramesAtTheCurrentStep) {
  // The step starts at 1/60 s, so 5 seconds are 300 frames. At 0.3 s, one second is 3.33 steps and
  // is rounded up to 4, which gives 304.
  ASSERT_EQ(Do("wait 5").kind, cli::Outcome::Kind::Ok);
  EXPECT_EQ(rt().GetTime().frameCount, 300);
  ASSERT_EQ(Do("dt 0.3").kind, cli::Outcome::Kind::Ok);
  ASSERT_EQ(Do("wait 1").kind, cli::Outcome::Kind::Ok);
  EXPECT_EQ(rt().GetTime().frameCount, 304);
  EXPECT_FLOAT_EQ(rt().GetTime().deltaTime, 0.3f);
  ASSERT_EQ(Do("frames 2").kind, cli::Outcome::Kind::Ok);
  EXPECT_EQ(rt().GetTime().frameCount, 306);
}

TEST_F(Sessions, ExpectLogMatchesOnlyLinesAfterThePreviousMatch) {
  // Brings the scene up first, so anything logged on the way there comes before the four lines
  // written next.
  ASSERT_EQ(Do("show").kind, cli::Outcome::Kind::Ok);
  for (const char* line : {"uno", "dos", "uno", "tres 3"}) rt().GetLog().Write(line);
  // The first match takes the first "uno" and the second takes the third line. "dos" lies before
  // that point, so the search for it fails with only "tres 3" left to look at.
  EXPECT_EQ(Do("expect log uno").kind, cli::Outcome::Kind::Ok);
  EXPECT_EQ(Do("expect log uno").kind, cli::Outcome::Kind::Ok);
  const cli::Outcome again = Do("expect log dos");
  EXPECT_EQ(again.kind, cli::Outcome::Kind::Failed);
  EXPECT_EQ(again.message,
            "expected log \"dos\", got no such line among the 1 lines logged since the previous "
            "match; the last of them:\n  \"tres 3\"");
  // The failed search did not use up "tres 3", so it can still match here. After this match no
  // lines are left, and both searches below fail.
  EXPECT_EQ(Do("expect log-starts tres").kind, cli::Outcome::Kind::Ok);
  EXPECT_EQ(Do("expect log-starts tres").kind, cli::Outcome::Kind::Failed);
  EXPECT_EQ(Do("expect log tres").kind, cli::Outcome::Kind::Failed);
}

TEST_F(Sessions, EveryLogLineIsPrintedAsWritten) {
  rt().GetLog().Write("firstBoot es igual a 0");
  rt().GetLog().Error("x");
  // Log lines come out without the bar that starts the lines of a drawn screen; only errors get a
  // prefix.
  EXPECT_EQ(out.str(), "firstBoot es igual a 0\nerror: x\n");
}

TEST_F(Sessions, TouchesLastForTheNextFrameAndGoOnAsStationary) {
  // A reference to the runtime's own touches, so each check below sees what the last command or
  // frame did to them.
  const auto& touches = rt().Shared<engine::Touches>();
  ASSERT_EQ(Do("touch 0 began 10 20").kind, cli::Outcome::Kind::Ok);
  ASSERT_EQ(touches.Count(), 1);
  EXPECT_EQ(touches.Get(0).phase, engine::TouchPhase::Began);
  Do("frames 1");
  EXPECT_EQ(touches.Get(0).phase, engine::TouchPhase::Stationary);
  // Without X and Y the touch ends where it last was, at 10, 20. It can still be read as ended
  // until the next frame removes it.
  ASSERT_EQ(Do("touch 0 ended").kind, cli::Outcome::Kind::Ok);
  EXPECT_EQ(touches.Get(0).phase, engine::TouchPhase::Ended);
  EXPECT_EQ(touches.Get(0).x, 10);
  EXPECT_EQ(touches.Get(0).y, 20);
  Do("frames 1");
  EXPECT_EQ(touches.Count(), 0);
}

TEST_F(Sessions, PlanesGoUnderTheCameraAndAway) {
  ASSERT_EQ(Do("plane -0.5").kind, cli::Outcome::Kind::Ok);
  const auto& planes = rt().Shared<engine::XrWorld>().planes;
  ASSERT_EQ(planes.size(), 1u);
  // The argument becomes the height of the plane's centre as given.
  EXPECT_EQ(planes[0].center, (engine::Vec3{0, -0.5f, 0}));
  ASSERT_EQ(Do("noplanes").kind, cli::Outcome::Kind::Ok);
  EXPECT_TRUE(planes.empty());
}

TEST_F(Sessions, ScreenAndPausedFollowTheRuntime) {
  ASSERT_EQ(Do("screen 720 1280").kind, cli::Outcome::Kind::Ok);
  EXPECT_EQ(rt().Shared<engine::Screen>().width, 720);
  EXPECT_EQ(rt().Shared<engine::Screen>().height, 1280);
  Do("show");
  // Set through the engine and not by a command, so `expect paused` has to read the runtime's
  // state.
  engine::SetAudioPaused(rt(), true);
  EXPECT_EQ(Do("expect paused true").kind, cli::Outcome::Kind::Ok);
  EXPECT_EQ(Do("expect paused false").message, "expected paused false, got true");
}

TEST_F(Sessions, AButtonThatDoesNothingIsMarkedLockedAndHiddenOnesAreNotNumbered) {
  Do("show");
  // Secret's button has nothing bound: a press would do nothing, the look of a locked button,
  // whatever its picture.
  rt().FindPath("Canvas/Secret")->SetActive(true);
  // With Play hidden, Parar moves up from [2] to [1]: a number belongs to the screen as drawn, not
  // to the object. The locked button is still numbered.
  rt().FindPath("Canvas/Play")->SetActive(false);
  // Drops the first drawing, so the comparison covers the second one alone.
  out.str("");
  Do("show");
  EXPECT_EQ(out.str(),
            "| == Menu ==\n"
            "| Entrena\n"
            "| [1] Parar\n"
            "| [2] Todo\n"
            "| [#####-----] 50%\n"
            "| [3] ✎ «»\n"
            "| [4] Secreto (bloqueado)\n"
            "| v1\n"
            "| sin rect\n"
            "| segunda\n");
  // A handler added by the app at run time unlocks it.
  rt().FindPath("Canvas/Secret")->GetComponent<engine::Button>()->AddListener(nullptr, [] {});
  out.str("");
  Do("show");
  EXPECT_THAT(out.str(), HasSubstr("| [4] Secreto\n"));
}

// A clock that moves only when the session sleeps, or when the test says so.
class FakeClock : public cli::Clock {
 public:
  double Now() override { return now; }
  void Sleep(double seconds) override {
    // The time moves before the callback runs, so the callback sees the clock as it is after the
    // sleep. The callback is optional, and calling an empty `std::function` would throw.
    now += seconds;
    if (onSleep) onSleep();
  }
  // Starts far from zero, so elapsed time has to be worked out as a difference between two
  // readings.
  double now = 1000;
  std::function<void()> onSleep;
};

TEST_F(Sessions, PlayPressesNumberedButtonsAndKeepsGoingAfterAFailure) {
  FakeClock clock;
  // "2" presses Parar, so the expectation after it fails; "1" presses Jugar, which leaves the
  // music playing at the end. Neither the failure nor the unknown command ends the game or changes
  // its exit code.
  std::istringstream in("2\nexpect field Music AudioSource isPlaying true\n1\nbogus\nquit\nshow\n");
  std::ostringstream err;
  EXPECT_EQ(session.Play(in, err, clock, false), 0);
  EXPECT_EQ(err.str(),
            "se esperaba field Music AudioSource isPlaying true, pero hay false\n"
            "no conozco la orden \"bogus\" (help lista las órdenes)\n");
  EXPECT_TRUE(rt().FindPath("Music")->GetComponent<engine::AudioSource>()->isPlaying);
  const std::string shown = out.str();
  // One prompt for each line read: 2, expect, 1, bogus and quit. A sixth would mean that `show`
  // was read after `quit`.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '>'), 5);
}

// Hands a session one line at a time, moving the clock by each line's delay first: the time
// the user spent reading before typing it.
class TypedLines : public std::streambuf {
 public:
  TypedLines(FakeClock& clock, std::vector<std::pair<double, std::string>> lines)
      : clock_(clock), lines_(std::move(lines)) {}

 protected:
  // The stream calls this when its buffer is used up, that is, when the session asks for its next
  // line, so the delay falls between two commands. After the last line it reports the end of the
  // input, and does so again if asked.
  int_type underflow() override {
    if (next_ == lines_.size()) return traits_type::eof();
    clock_.now += lines_[next_].first;
    // The buffer pointers set below point into this string, so it is a member and changes only
    // when the next line is due. The added line break means it is never empty, even for an empty
    // line.
    current_ = lines_[next_++].second + "\n";
    setg(current_.data(), current_.data(), current_.data() + current_.size());
    // The conversion keeps a byte with its high bit set, as in accented text, from being taken for
    // the end of the input.
    return traits_type::to_int_type(current_[0]);
  }

 private:
  FakeClock& clock_;
  std::vector<std::pair<double, std::string>> lines_;
  std::size_t next_ = 0;
  std::string current_;
};

TEST_F(Sessions, PlayRunsFramesThatTrackTheClockWithoutLosingTime) {
  FakeClock clock;
  TypedLines typed(clock, {{10, "show"}, {0, "frames 60"}, {0.5, "show"}, {0, "wait 2"}});
  std::istream in(&typed);
  std::ostringstream err;
  EXPECT_EQ(session.Play(in, err, clock, false), 0);
  EXPECT_EQ(err.str(), "");
  // 10 s of reading in frames of at most 1/30 s, 60 frames ahead of the clock, 0.5 s more once
  // the clock has passed them, then 2 s of waiting.
  // Each screen may take a few frames of a millisecond to settle, ahead of the clock.
  EXPECT_GE(session.Seconds(), 13.5);
  EXPECT_LE(session.Seconds(), 13.5 + 0.02);
  EXPECT_NEAR(rt().GetTime().time, session.Seconds(), 1e-3);
  // Counts the clock's time in the longest frames allowed, 1/30 s: 300 for 10 s, 15 for 0.5 s and
  // 60 for the 2 s wait, plus the 60 asked for. Shorter frames only raise the number, so this is a
  // lower bound.
  EXPECT_GE(rt().GetTime().frameCount, 300 + 60 + 15 + 60);
}

TEST_F(Sessions, PlayTypesIntoAFieldByItsNumber) {
  FakeClock clock;
  // The scene has to be up before the field can be looked up in it.
  Do("show");
  auto* field = rt().FindPath("Canvas/Name")->GetComponent<engine::InputField>();
  // Field [4] of the first screen: with its text on the line, or asked for on the next one.
  TypedLines typed(clock, {{0, "4 Ana María"},
                           {0, "expect text Canvas/Name \"Ana María\""},
                           {0, "4"},
                           {0, "Bea"},
                           {0, "1 x"}});
  std::istream in(&typed);
  std::ostringstream err;
  EXPECT_EQ(session.Play(in, err, clock, false), 0);
  // "Bea" is typed as text although it stands on a line of its own, and it replaces the earlier
  // text. The last line, with text for a button, is refused and leaves the field alone.
  EXPECT_EQ(field->text, "Bea");
  EXPECT_EQ(err.str(), "[1] es un botón: escribe solo el número para pulsarlo\n");
}

TEST_F(Sessions, PlayCatchesUpInFramesOfAtMostAThirtiethOfASecond) {
  FakeClock clock;
  TypedLines typed(clock, {{10, "show"}});
  std::istream in(&typed);
  std::ostringstream err;
  EXPECT_EQ(session.Play(in, err, clock, false), 0);
  // 300 frames of catching up, and a few of a millisecond for each screen to settle.
  EXPECT_GE(rt().GetTime().frameCount, 300);
  // The two bounds fix the length of a frame: a single frame of 10 s would fall below 300, and
  // frames of 1/60 s would come to 600.
  EXPECT_LE(rt().GetTime().frameCount, 300 + 20);
  EXPECT_GE(session.Seconds(), 10);
}

TEST_F(Sessions, PlayRedrawsChangingTextsWhileAWaitRuns) {
  FakeClock clock;
  // The lambda shows the screen first, so the scene is loaded before the title is looked up.
  auto* title = [&] {
    Do("show");
    return rt().FindPath("Canvas/Title")->GetComponent<engine::Text>();
  }();
  int steps = 0;
  // Gives the title a new text at each sleep, so each redraw during the wait has something
  // different to show.
  clock.onSleep = [&] { title->SetText("paso " + std::to_string(++steps)); };
  std::istringstream in("wait 0.1\n");
  std::ostringstream err;
  EXPECT_EQ(session.Play(in, err, clock, true), 0);
  EXPECT_GE(steps, 3);
  // The last argument of `Play` is true here, and the changed text is drawn over itself: \r goes
  // back to the start of the line and \033[K clears it. When the wait is over the line is cleared
  // once more and the whole screen is drawn.
  EXPECT_THAT(out.str(), HasSubstr("> \r\033[K  paso 1\r\033[K  paso 2\r\033[K  paso 3"));
  EXPECT_THAT(out.str(), HasSubstr("\r\033[K| == Menu ==\n| paso "));
}

}  // namespace
