/*
 * Writes, reads, imports and undoes the app's progress, checking the JSON text, the rules its
 * values obey and the store they end up in. The first tests work on text and values alone: a
 * Progress becomes JSON, is parsed back, and any refusal is compared by code and exact wording.
 * The next group imports into a store on disk, reopening it between steps so that what is compared
 * was really saved. The last ones drive a running app, where an import also has to reach the open
 * screen, survive a failing commit and ask before it replaces sessions.
 */
#include "app/state/progress_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/menus/settings.hpp"
#include "app/state/progress_rules.hpp"
#include "engine/core/runtime.hpp"
#include "engine/store/sqlite_prefs.hpp"
#include "engine/ui/ui.hpp"
#include "hosts/common/app_instance.hpp"
#include "tests/support/app_world.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using app::ParseProgress;
using app::Progress;
using app::ProgressCode;
using app::ProgressOutcome;
namespace rules = app::progress_rules;

// Left open on purpose: it ends after a comma, so a case appends its own parts and the closing
// brace, as in kHead + "\"nombre\": \"Ana\"}".
const std::string kHead = R"({"formato": "entrena-progreso", "version": 1, )";

// The values are picked to be lost easily: quotes and a tab that JSON must escape, an accented
// letter, minutes with a fraction, and an unlock of 0 that has to come back as an entry and not be
// dropped as if it were unset.
TEST(ProgressFile, WhatIsWrittenReadsBackTheSame) {
  Progress progress;
  progress.name = "Ana María \"la fuerte\"\tcon tabulador";
  progress.unlocks = {{"Abss", 1}, {"Bicicleta", 0}};
  progress.history = {{{"2026-12-21 18:05:00", "abs", 5}, {"2026-12-22 07:30:10", "trotar", 2.5}}};
  ProgressOutcome why;
  const auto read = ParseProgress(app::ProgressToJson(progress), why);
  ASSERT_TRUE(read) << why.error;
  EXPECT_EQ(read->name, progress.name);
  EXPECT_EQ(read->unlocks, progress.unlocks);
  EXPECT_EQ(read->history, progress.history);
}

// The store starts with the name Luis, Bicicleta at 1 and one workout. A case gives at most one
// part, so the other expected values are the starting ones; a part read as empty instead of absent
// would wipe them.
TEST(ProgressFile, APartTheFileLeavesOutIsKeptAsTheStoreHoldsIt) {
  struct Case {
    std::string text;
    std::string name;
    std::size_t workouts;
    int bicicleta;
  };
  // Absent and empty differ: with no "historial" the one workout stays, while an empty list takes
  // the count from 1 to 0. In the same way an explicit 0 for Bicicleta overwrites the stored 1.
  const Case cases[] = {
      {R"({"formato": "entrena-progreso", "version": 1})", "Luis", 1, 1},
      {kHead + R"("nombre": "Ana"})", "Ana", 1, 1},
      {kHead + R"("historial": []})", "Luis", 0, 1},
      {kHead + R"("desbloqueos": {"Bicicleta": 0}})", "Luis", 1, 0},
  };
  for (const Case& c : cases) {
    engine::MemoryPrefs prefs;
    prefs.SetString("Usuario", "Luis");
    prefs.SetInt("Bicicleta", 1);
    app::AddWorkout(prefs, {"2026-12-01 10:00:00", "abs", 5});
    ProgressOutcome why;
    const auto read = ParseProgress(c.text, why);
    ASSERT_TRUE(read) << why.error;
    app::ApplyProgress(*read, prefs);
    EXPECT_EQ(prefs.GetString("Usuario"), c.name) << c.text;
    EXPECT_EQ(app::Workouts(prefs).size(), c.workouts) << c.text;
    EXPECT_EQ(prefs.GetInt("Bicicleta"), c.bicicleta) << c.text;
  }
}

// One text that must be refused, with the code that callers branch on and the full message,
// compared word for word.
struct DamagedCase {
  std::string text;
  ProgressCode code;
  std::string error;
};

TEST(ProgressFile, ADamagedFileIsRefusedNamingWhatAndWhere) {
  // One byte over the limit: 4097 letters against the 4096 that the message names.
  const std::string longName = std::string(app::progress_rules::kMaxNameBytes + 1, 'a');
  // A message starts with the path to the value at fault: a dot before a member, and an index
  // counted from 0, so the stray 3 after one good workout is historial[1]. A member that is absent
  // is reported as "got nothing". A long value is shortened: of the 4097-letter name the message
  // keeps the opening quote, 36 letters and three dots, 40 characters together.
  const DamagedCase cases[] = {
      {"", ProgressCode::kNotJson, "it is not JSON (or it is cut short)"},
      {R"({"formato": "entrena-progreso", "version": 1, "historial": [)", ProgressCode::kNotJson,
       "it is not JSON (or it is cut short)"},
      {"[]", ProgressCode::kNotAnObject, "expected an object at the top, got []"},
      {R"({"version": 1})", ProgressCode::kBadPart,
       "formato: expected \"entrena-progreso\", got nothing"},
      {R"({"formato": "otro", "version": 1})", ProgressCode::kBadPart,
       "formato: expected \"entrena-progreso\", got \"otro\""},
      {R"({"formato": "entrena-progreso", "version": "1"})", ProgressCode::kBadPart,
       "version: expected a whole number, got \"1\""},
      {R"({"formato": "entrena-progreso", "version": 2})", ProgressCode::kNewerVersion,
       "version: this version of Entrena reads version 1, the file is version 2"},
      {(kHead + R"("extra": 1})"), ProgressCode::kUnknownPart,
       "\"extra\": not a part of a progress file"},
      {(kHead + R"("nombre": 7})"), ProgressCode::kBadPart,
       "nombre: expected a name of at most 4096 bytes, got 7"},
      {(kHead + R"("nombre": ")" + longName + "\"}"), ProgressCode::kBadPart,
       "nombre: expected a name of at most 4096 bytes, got \"" + std::string(36, 'a') + "..."},
      {(kHead + R"("desbloqueos": {"Abss": 2}})"), ProgressCode::kBadPart,
       "desbloqueos.Abss: expected 0 or 1, got 2"},
      {(kHead + R"("desbloqueos": {"Usuario": 1}})"), ProgressCode::kBadPart,
       "desbloqueos.Usuario: not an unlock key of Entrena"},
      {(kHead + R"("historial": {}})"), ProgressCode::kBadPart,
       "historial: expected a list, got {}"},
      {(kHead + R"("historial": [{"fecha": "2026-12-01 08:00:00", "ejercicio": "abs",
                 "minutos": 5}, 3]})"),
       ProgressCode::kBadPart, "historial[1]: expected an object, got 3"},
      {(kHead + R"("historial": [{"fecha": "ayer", "ejercicio": "abs", "minutos": 5}]})"),
       ProgressCode::kBadPart,
       "historial[0].fecha: expected a date and time \"YYYY-MM-DD HH:MM:SS\", got \"ayer\""},
      {(kHead + R"("historial": [{"fecha": "2026-12-01 08:00:00", "minutos": 5}]})"),
       ProgressCode::kBadPart,
       "historial[0].ejercicio: expected an exercise id of at most 64 bytes, got nothing"},
      {(kHead + R"("historial": [{"fecha": "2026-12-01 08:00:00", "ejercicio": "abs",
                 "minutos": -1}]})"),
       ProgressCode::kBadPart, "historial[0].minutos: expected minutes from 0 to 1440, got -1"},
      {(kHead + R"("historial": [{"fecha": "2026-12-01 08:00:00", "ejercicio": "abs",
                 "minutos": 5, "nota": ""}]})"),
       ProgressCode::kBadPart, "historial[0].nota: not a part of a workout"},
  };
  // Nothing here stops the loop, so one wrong message does not hide the results of the later
  // cases. The text is cut to 100 bytes in a failure because one case carries a name of over 4000.
  for (const DamagedCase& c : cases) {
    ProgressOutcome why;
    EXPECT_FALSE(ParseProgress(c.text, why)) << c.text.substr(0, 100);
    EXPECT_EQ(why.code, c.code) << c.text.substr(0, 100);
    EXPECT_EQ(why.error, c.error) << c.text.substr(0, 100);
  }
}

// 4095 letters and a tab make exactly 4096 bytes. In the JSON text the tab is written as two
// characters, so this also pins that the limit counts the decoded name and not its escaped form.
TEST(ProgressFile, ANameAtTheLongestTheLoginKeepsIsRead) {
  const std::string name = std::string(app::progress_rules::kMaxNameBytes - 1, 'a') + "\t";
  // Built through the library and not by joining strings, so that dump() escapes the tab; a raw
  // tab inside a JSON string is invalid.
  const nlohmann::json file = {{"formato", "entrena-progreso"}, {"version", 1}, {"nombre", name}};
  ProgressOutcome why;
  const auto read = ParseProgress(file.dump(), why);
  ASSERT_TRUE(read) << why.error;
  EXPECT_EQ(read->name, name);
}

// With 100000 levels, code that calls itself once per level could run out of stack, so the depth
// has to be refused before such a value is built or walked. The deep value is tried at the top, in
// the name, in a workout and in an unlock.
TEST(ProgressFile, NestingDeeperThanTheFileHasIsRefusedWhereverItIs) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Stops where the value of "minutos" belongs; the case puts the deep value there and closes the
  // row, the list and the file with "}]}".
  const std::string row = R"({"fecha": "2026-12-01 08:00:00", "ejercicio": "abs", "minutos": )";
  const std::string cases[] = {
      deep,
      kHead + R"("nombre": )" + deep + "}",
      kHead + R"("historial": [)" + row + deep + "}]}",
      kHead + R"("desbloqueos": {"Abss": )" + deep + "}}",
      // Cut short as well: the depth is still what is wrong.
      kHead + R"("nombre": )" + std::string(100000, '['),
  };
  // The answer is the same wherever the nesting sits, with no path in front, and it wins over the
  // type error that an array in place of a name would otherwise give.
  for (const std::string& text : cases) {
    ProgressOutcome why;
    EXPECT_FALSE(ParseProgress(text, why)) << text.substr(0, 80);
    EXPECT_EQ(why.code, ProgressCode::kTooDeep) << text.substr(0, 80);
    EXPECT_EQ(why.error,
              "arrays and objects nest deeper than 8 levels, more than a progress file has");
    EXPECT_EQ(app::SpanishReason(why),
              "el archivo anida listas y objetos más de lo que una copia de progreso puede");
  }
}

// Export must fit stored values to the limits that import enforces; otherwise the app would write
// a file that it then refuses to read.
TEST(ProgressFile, WhatTheStoreHoldsIsExportedToTheRulesItIsReadBy) {
  // An older version may have stored what the app no longer makes: a long name with a broken
  // character, a date of a clock past 9999, minutes of a timer longer than a day.
  engine::MemoryPrefs prefs;
  // 5001 bytes in total. The cut at 4096 falls among the tabs, so the broken last byte is dropped
  // with the rest and no replacement character shows up in the result.
  prefs.SetString("Usuario", std::string(5000, '\t') + "\xff");
  // Breaks three limits at once: a year of five digits becomes the last record time, 100 letters
  // become 64, and 3000 minutes become 1440.
  app::AddWorkout(prefs, {"10000-01-01 00:00:00", std::string(100, 'x'), 3000});
  // Month 0 and day 0 name no real day. The whole time is replaced by the first record time; the
  // year 1900 is not kept.
  app::AddWorkout(prefs, {"1900-00-00 00:00:00", "abs", 5});
  ProgressOutcome why;
  const auto read = ParseProgress(app::ProgressToJson(app::ReadProgress(prefs)), why);
  ASSERT_TRUE(read) << why.error;
  EXPECT_EQ(read->name, std::string(4096, '\t'));
  // Stops the test on a wrong count, since the next lines index both rows.
  ASSERT_EQ(read->history->size(), 2u);
  EXPECT_EQ((*read->history)[0],
            (app::WorkoutRecord{"9999-12-31 23:59:59", std::string(64, 'x'), 1440}));
  EXPECT_EQ((*read->history)[1].when, "0000-01-01 00:00:00");
}

// The size given to FitText counts bytes, not characters, so a cut may come out shorter than asked
// to keep the last character whole.
TEST(ProgressRules, TextIsCutAtAWholeCharacterAndBrokenBytesReplaced) {
  using app::progress_rules::FitText;
  EXPECT_EQ(FitText("añb", 2), "a");  // ñ is two bytes: not cut in half
  EXPECT_EQ(FitText("añb", 3), "añ");
  // A byte that fits no UTF-8 sequence becomes U+FFFD, three bytes long, so text can grow: these 3
  // bytes come out as 5.
  EXPECT_EQ(FitText("a\xffz", 10), "a\xEF\xBF\xBDz");
  // Each byte of the invalid sequence is replaced on its own, 3 bytes in and 9 out, which still
  // fits the limit of 10.
  EXPECT_EQ(FitText("\xed\xa0\x80", 10), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate
  // A control character is allowed in a name; broken UTF-8 is not. The \xc3 below is the first
  // byte of a two-byte character with nothing after it.
  EXPECT_TRUE(app::progress_rules::IsName("tab\there"));
  EXPECT_FALSE(app::progress_rules::IsName("\xc3"));
  // Minutes are held between 0 and one day: 24 * 60 = 1440.
  EXPECT_EQ(app::progress_rules::FitMinutes(-1), 0);
  EXPECT_EQ(app::progress_rules::FitMinutes(2000), 1440);
}

// The shape alone is not enough: the day must exist in the calendar, so 29 February passes in
// 2024, a leap year, and fails in 2026. Hours stop at 23 and minutes at 59, and the separator is a
// space, not the ISO "T".
TEST(ProgressRules, RecordTimesMustNameARealDayAndTime) {
  const std::pair<const char*, bool> cases[] = {
      {"2026-12-21 18:05:00", true},
      {"2024-02-29 23:59:59", true},
      {"2026-02-29 10:00:00", false},
      {"2026-12-21 24:00:00", false},
      {"2026-12-21 18:60:00", false},
      {"2026-13-01 10:00:00", false},
      {"2026-12-21T18:05:00", false},
      {"2026-12-21 18:05", false},
      {"", false},
      {"2026-1a-21 18:05:00", false},
  };
  for (const auto& [when, valid] : cases) {
    EXPECT_EQ(rules::IsRecordTime(when), valid) << when;
    // Both functions have to agree on each text: a day comes back exactly when the time is valid.
    EXPECT_EQ(rules::RecordDay(when).has_value(), valid) << when;
  }
  using namespace std::chrono;
  // Just the date is taken from the text; a time one second before midnight does not move it to
  // the next day.
  EXPECT_EQ(rules::RecordDay("2024-02-29 23:59:59"), year_month_day(year(2024), February, day(29)));
}

TEST(ProgressRules, AClockOutsideTheYearsARecordTimeHoldsDatesByTheNearestEnd) {
  const std::time_t kYear10000 = 253402300800 + 400 * 86400;  // some day of year 10000 (UTC)
  // With a 64-bit time_t the two extremes lie in years that the int of std::tm cannot hold, and
  // the standard conversions then return null. FormatRecordTime must still give a time, chosen by
  // the side the clock is on.
  const std::pair<std::time_t, std::string_view> cases[] = {
      {kYear10000, rules::kLastRecordTime},
      {std::numeric_limits<std::time_t>::max(), rules::kLastRecordTime},
      {std::numeric_limits<std::time_t>::min(), rules::kFirstRecordTime},
  };
  for (const auto& [moment, when] : cases) {
    EXPECT_EQ(rules::FormatRecordTime(moment), when) << moment;
  }
  // The two ends must be valid record times themselves, or a time moved to an end would be refused
  // when it is read back.
  EXPECT_TRUE(rules::IsRecordTime(rules::kFirstRecordTime));
  EXPECT_TRUE(rules::IsRecordTime(rules::kLastRecordTime));
  // A valid time passes through unchanged; one that is not gets an end of the range.
  EXPECT_EQ(rules::FitRecordTime("2026-12-01 10:00:00"), "2026-12-01 10:00:00");
  EXPECT_EQ(rules::FitRecordTime("10000-01-01 00:00:00"), rules::kLastRecordTime);
  EXPECT_EQ(rules::FitRecordTime("1900-00-00 00:00:00"), rules::kFirstRecordTime);
}

// ---- importing into a store, and undoing it ----------------------------------------------

struct StoreImport : testing::Test {
  test_support::TempDir dir{"entrena-test", test_support::TempDir::Place::Ram};
  // Opens the store in the fixture's folder. The tests keep each opened store in a scope or at the
  // end of a body, so one is closed before the next opens and later reads come from the disk.
  std::unique_ptr<engine::SqlitePrefs> Open() {
    log.Clear();
    return engine::SqlitePrefs::Open(dir.Path(), log, app::kWorkoutHistory);
  }
  // Belongs to the fixture, so it outlives the stores that are opened with it.
  engine::Log log;
};

// Two states are swapped back and forth: Luis with Plancha and one workout, and Luz with Trotar
// and none. An undo keeps what it replaces, just as an import does, which is why a second undo
// brings the import back.
TEST_F(StoreImport, AnImportKeepsWhatItReplacedAndAnUndoPutsItBackAndASecondRedoesIt) {
  {
    auto prefs = Open();
    prefs->SetString("Usuario", "Luis");
    prefs->SetInt("Plancha", 1);
    app::AddWorkout(*prefs, {"2026-12-01 10:00:00", "abs", 5});
    ASSERT_TRUE(prefs->Commit());
  }
  Progress progress;
  progress.name = "Luz";
  progress.unlocks = {{"Plancha", 0}, {"Trotar", 1}};
  // Makes the history present but empty, which clears the stored one. Left unset, it would mean
  // "keep the history" and the expected count of 0 would not come out.
  progress.history.emplace();
  {
    auto prefs = Open();
    // Asked before the first import, when nothing has been kept yet: it reports that, and the
    // import after it still works.
    EXPECT_EQ(app::UndoImportInStore(*prefs, dir.Path()).code, ProgressCode::kNothingToUndo);
    ASSERT_TRUE(app::ImportIntoStore(*prefs, dir.Path(), progress).Ok());
  }
  // Opens a store of its own, so call it with no other one open; the blocks around the calls close
  // theirs first.
  auto check = [&](const char* name, int plancha, int trotar, std::size_t workouts) {
    auto prefs = Open();
    EXPECT_EQ(prefs->GetString("Usuario"), name);
    EXPECT_EQ(prefs->GetInt("Plancha"), plancha);
    EXPECT_EQ(prefs->GetInt("Trotar"), trotar);
    EXPECT_EQ(app::Workouts(*prefs).size(), workouts);
  };
  check("Luz", 0, 1, 0);
  {
    auto prefs = Open();
    ASSERT_TRUE(app::UndoImportInStore(*prefs, dir.Path()).Ok());
  }
  // The first state never had a Trotar key, so the undo must also take away what the import added:
  // 0, not the imported 1.
  check("Luis", 1, 0, 1);
  {
    auto prefs = Open();
    ASSERT_TRUE(app::UndoImportInStore(*prefs, dir.Path()).Ok());
  }
  check("Luz", 0, 1, 0);
  // Only the person can read what was kept.
  EXPECT_EQ(std::filesystem::status(dir.Path() / app::kPreviousProgressFile).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The order inside an import matters: what it replaces is kept first, and the store is changed
// after that. If keeping fails, there would be no way back, so the import must stop there.
TEST_F(StoreImport, WhenWhatItReplacesCannotBeKeptNothingIsImported) {
  {
    auto prefs = Open();
    prefs->SetString("Usuario", "Luis");
    ASSERT_TRUE(prefs->Commit());
  }
  // A folder where the kept file goes: it cannot be written.
  std::filesystem::create_directory(dir.Path() / app::kPreviousProgressFile);
  // A folder that is not empty can be neither replaced by a rename nor taken away by a plain
  // remove, so the obstacle holds.
  std::ofstream(dir.Path() / app::kPreviousProgressFile / "x") << "x";
  Progress progress;
  progress.name = "Luz";
  auto prefs = Open();
  const ProgressOutcome done = app::ImportIntoStore(*prefs, dir.Path(), progress);
  EXPECT_EQ(done.code, ProgressCode::kNotKept);
  EXPECT_EQ(prefs->GetString("Usuario"), "Luis");
  // Nothing may be left pending either, or a later commit would save part of a refused import.
  EXPECT_FALSE(prefs->HasDirty());
}

// The shipped app on a store in memory, on its menu.
std::unique_ptr<host::AppInstance> MenuApp() {
  auto app =
      std::make_unique<host::AppInstance>(app_test::MemorySetup(ENTRENA_FIXTURES "/../../content"));
  // Load answers with an error text, empty on success. EXPECT is used because the ASSERT macros
  // return without a value and so do not compile in a function that returns one.
  EXPECT_EQ(app->Load("Menu"), "");
  return app;
}

// Settings and the progress file must share one length limit: a name that the screen accepts has
// to come back from an export unshortened.
TEST(ProgressFile, ANameChangedInSettingsReadsBackFromAnExport) {
  const auto app = MenuApp();
  engine::Runtime& rt = app->GetRuntime();
  rt.Tick(1 / 60.f);
  engine::Object* settings = rt.FindPath("Canvas/Configuracion");
  ASSERT_NE(settings, nullptr);
  std::string typed;
  for (int i = 0; i < 2049; ++i) typed += "ñ";  // two bytes each: one past the longest name
  rt.FindPath("Canvas/Configuracion/Nombre")->GetComponent<engine::InputField>()->SetText(typed);
  // Goes through Input, as a press of the button would, instead of calling the component from
  // outside the runtime.
  rt.Input("press", [&] { settings->GetComponent<app::Ajustes>()->GuardarNombre(); });
  const std::string kept = rt.GetPrefs().GetString("Usuario");
  // 2049 letters are 4098 bytes; 4096 of them hold exactly 2048 whole letters, so the cut does not
  // split one.
  EXPECT_EQ(kept, typed.substr(0, 4096));
  ProgressOutcome why;
  const auto read = ParseProgress(app::ProgressToJson(app::ReadProgress(rt.GetPrefs())), why);
  ASSERT_TRUE(read) << why.error;
  EXPECT_EQ(read->name, kept);
}

// A store whose commits fail until it is told they may succeed.
class FailingPrefs final : public engine::Prefs {
 public:
  // Starts as true, so commits made while the app starts fail as well.
  bool failing = true;
  // A failure returns before anything is touched, so the changes stay pending for the next
  // attempt. Success drops the pending keys and the pending records together, as this store has
  // nowhere to write them.
  bool Commit() override {
    if (failing) return false;
    dirty_.clear();
    records_.MarkCommitted();
    return true;
  }
};

TEST(ProgressFile, AnImportTheStoreCannotSaveYetIsOnShowAndSavedByALaterCommit) {
  auto owned = std::make_unique<FailingPrefs>();
  // Ownership moves to the setup and then to the app; this reference stays usable as long as the
  // app lives, and the test uses it to let commits succeed.
  FailingPrefs& store = *owned;
  host::AppSetup setup;
  setup.content = ENTRENA_FIXTURES "/../../content";
  setup.prefs = std::move(owned);
  host::AppInstance app(std::move(setup));
  ASSERT_EQ(app.Start(), "");
  engine::Runtime& rt = app.GetRuntime();
  rt.Tick(1 / 60.f);
  // The progress screen is opened before the import, so its total was worked out from the old
  // history and has to be brought up to date.
  rt.LoadScene("Progreso");
  rt.ApplyPendingLoads();
  rt.Tick(1 / 60.f);

  Progress progress;
  progress.name = "Luz";
  progress.history = {{{"2026-01-05 10:00:00", "abs", 5}}};
  // kNotSaved means that the import is in the store's memory but not yet committed; the checks
  // below find it there.
  EXPECT_EQ(app::ImportIntoRunningApp(rt, progress).code, ProgressCode::kNotSaved);
  // Two more frames give the screen and the controller the chance to write an older copy over the
  // import, which is what must not happen.
  rt.Tick(1 / 60.f);
  rt.Tick(1 / 60.f);
  // The screen and the kept controller follow the store's copy, so the import is not lost to
  // an older copy written back over it.
  EXPECT_EQ(rt.GetPrefs().GetString("Usuario"), "Luz");
  EXPECT_EQ(rt.FindPath("Canvas/Total")->GetComponent<engine::Text>()->text,
            "En total: 1 entrenamiento · 5 min");
  EXPECT_TRUE(rt.GetPrefs().HasDirty());
  store.failing = false;
  // No second import is made: one ordinary frame retries the commit and saves what was pending.
  rt.Tick(1 / 60.f);
  EXPECT_FALSE(rt.GetPrefs().HasDirty());
}

// The page's import asks before it replaces stored sessions: how many, counted from the store
// and the file, and made only once the person agreed to that many.
TEST(ProgressFile, AnImportThatReplacesStoredSessionsAsksFirstWithTheirCount) {
  const app::WorkoutRecord row{"2026-01-05 10:00:00", "abs", 5};
  struct Case {
    std::size_t stored;
    std::optional<std::size_t> file;  // the file's sessions; none: it leaves the history out
    // The count the person has said yes to; none means that they have not been asked yet.
    std::optional<std::size_t> agreed;
    std::size_t replaces;
    bool asks;
  } const cases[] = {
      {0, 0, std::nullopt, 0, false},             // nothing on nothing: no question
      {0, 2, std::nullopt, 0, false},             // nothing stored is replaced
      {3, std::nullopt, std::nullopt, 0, false},  // the history is kept
      {3, 0, std::nullopt, 3, true},
      {3, 1, std::nullopt, 3, true},
      {3, 1, 2, 3, true},  // agreed to another count: asked again
      {3, 1, 3, 3, false},
      {1, 2, std::nullopt, 1, true},
  };
  for (const Case& c : cases) {
    // In this trace 99 stands for "none".
    SCOPED_TRACE(testing::Message() << c.stored << " stored, " << (c.file ? *c.file : 99)
                                    << " in the file, agreed " << (c.agreed ? *c.agreed : 99));
    const auto app = MenuApp();
    engine::Runtime& rt = app->GetRuntime();
    app::ReplaceWorkouts(rt.GetPrefs(), std::vector<app::WorkoutRecord>(c.stored, row));
    // Committed first, so that the sessions are stored ones and not changes still pending when the
    // import begins.
    ASSERT_TRUE(rt.GetPrefs().Commit());
    Progress progress;
    progress.name = "Luz";
    if (c.file) progress.history = std::vector<app::WorkoutRecord>(*c.file, row);
    // The count is what is stored, provided that the file has a history at all: 3 stored against a
    // file with 1 gives 3, and against a file without the part gives 0.
    EXPECT_EQ(app::SessionsReplaced(rt.GetPrefs(), progress), c.replaces);

    const ProgressOutcome done = app::ImportAskingFirst(rt, progress, c.agreed);
    if (c.asks) {
      EXPECT_EQ(done.code, ProgressCode::kAsksFirst);
      EXPECT_EQ(done.replaces, c.replaces);
      // Each case that asks has a history in its file, so reading the optional here is valid.
      EXPECT_EQ(done.brings, *c.file);
      // Nothing changed.
      EXPECT_EQ(app::Workouts(rt.GetPrefs()).size(), c.stored);
      // The name must be untouched too: the question holds back the whole import, not just its
      // history.
      EXPECT_EQ(rt.GetPrefs().GetString("Usuario"), "");
    } else {
      EXPECT_EQ(done.code, ProgressCode::kOk) << done.error;
      // After an import the history is the file's, not a mix: 3 stored and 1 in the file leave 1.
      // A file without the part leaves the stored count.
      EXPECT_EQ(app::Workouts(rt.GetPrefs()).size(), c.file ? *c.file : c.stored);
      EXPECT_EQ(rt.GetPrefs().GetString("Usuario"), "Luz");
    }
  }
}

// Spanish takes the singular for 1 alone; 0 uses the plural, like 3. Both counts are tried in both
// forms because each picks its word separately.
TEST(ProgressFile, TheQuestionSaysTheCountsInSpanish) {
  ProgressOutcome ask{ProgressCode::kAsksFirst, "", ""};
  ask.replaces = 3;
  ask.brings = 1;
  EXPECT_EQ(app::CodeName(ask.code), "asks-first");
  EXPECT_EQ(app::SpanishReason(ask),
            "reemplazará tu historial (3 sesiones) por el del archivo (1 sesión)");
  ask.replaces = 1;
  ask.brings = 0;
  EXPECT_EQ(app::SpanishReason(ask),
            "reemplazará tu historial (1 sesión) por el del archivo (0 sesiones)");
}

}  // namespace
