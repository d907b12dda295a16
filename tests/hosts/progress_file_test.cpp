/*
 * Checks how saved progress becomes JSON text, is read back, and is put into a preference store.
 * Reading and applying are separate steps: ParseProgress gives an empty result and fills an error
 * string for bad text, so the store is reached only with a parsed Progress value. The tests take
 * the round trip and the store first, then the refused texts, and last an import into a running
 * app whose store cannot commit at first.
 */
#include "hosts/common/progress_file.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/runtime.hpp"
#include "engine/ui/ui.hpp"
#include "hosts/common/app_instance.hpp"

namespace {

using host::ParseProgress;
using host::Progress;

TEST(ProgressFile, WhatIsWrittenReadsBackTheSame) {
  Progress progress;
  // The accent and the inner quote marks make the writer escape and the reader unescape; a plain
  // name would not exercise that.
  progress.name = "Ana María \"la fuerte\"";
  progress.unlocks = {{"Abss", 1}, {"Bicicleta", 0}};
  // 2.5 shows that minutes may be fractional, so neither direction may round them to whole
  // numbers.
  progress.history = {{"2026-12-21 18:05:00", "abs", 5}, {"2026-12-22 07:30:10", "trotar", 2.5}};
  std::string error;
  const auto read = ParseProgress(host::ProgressToJson(progress), error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->name, progress.name);
  EXPECT_EQ(read->unlocks, progress.unlocks);
  EXPECT_EQ(read->history, progress.history);
}

// History is replaced as a whole, while unlocks are merged key by key. "Plancha" stays 1 because
// the import does not name it, and the old "abs" record of 2026-12-01 is gone.
TEST(ProgressFile, ApplyingReplacesTheHistoryAndSetsTheNameAndTheGivenUnlocks) {
  engine::MemoryPrefs prefs;
  prefs.SetInt("Plancha", 1);
  prefs.GetHistory().Add({"2026-12-01 10:00:00", "abs", 5});
  Progress progress;
  progress.name = "Luis";
  progress.unlocks = {{"Bicicleta", 1}};
  progress.history = {{"2026-12-22 07:30:10", "trotar", 10}};
  host::ApplyProgress(progress, prefs);
  EXPECT_EQ(prefs.GetString("Usuario"), "Luis");
  EXPECT_EQ(prefs.GetInt("Bicicleta"), 1);
  EXPECT_EQ(prefs.GetInt("Plancha"), 1);
  EXPECT_EQ(prefs.GetHistory().Records(), progress.history);
  EXPECT_EQ(host::ReadProgress(prefs).history, progress.history);
}

struct DamagedCase {
  std::string text;
  const char* error;
};

// Each text breaks one rule, and the message is compared whole. Changing a message in the parser
// therefore means changing it here too. Values are not converted: the version "1" in quotes is
// refused where a bare 1 is read.
TEST(ProgressFile, ADamagedFileIsRefusedNamingWhatAndWhere) {
  // The head ends in a comma with the object still open, so each case supplies one more member and
  // the closing brace. Format and version are valid here, which lets the parser get as far as the
  // member under test.
  const std::string head = R"({"formato": "entrena-progreso", "version": 1, )";
  const DamagedCase cases[] = {
      {"", "it is not JSON (or it is cut short)"},
      {R"({"formato": "entrena-progreso", "version": 1, "historial": [)",
       "it is not JSON (or it is cut short)"},
      {"[]", "expected an object at the top, got []"},
      {R"({"version": 1})", "formato: expected \"entrena-progreso\", got nothing"},
      {R"({"formato": "otro", "version": 1})",
       "formato: expected \"entrena-progreso\", got \"otro\""},
      {R"({"formato": "entrena-progreso", "version": "1"})",
       "version: expected a whole number, got \"1\""},
      {R"({"formato": "entrena-progreso", "version": 2})",
       "version: this version of Entrena reads version 1, the file is version 2"},
      {(head + R"("extra": 1})"), "\"extra\": not a part of a progress file"},
      {(head + R"("nombre": 7})"),
       "nombre: expected a name of at most 200 bytes without control characters, got 7"},
      {(head + R"("nombre": "a\nb"})"),
       "nombre: expected a name of at most 200 bytes without control characters, got \"a\\nb\""},
      {(head + R"("desbloqueos": {"Abss": 2}})"), "desbloqueos.Abss: expected 0 or 1, got 2"},
      {(head + R"("desbloqueos": {"Usuario": 1}})"),
       "desbloqueos.Usuario: not an unlock key of Entrena"},
      {(head + R"("historial": {}})"), "historial: expected a list, got {}"},
      {(head + R"("historial": [{"fecha": "2026-12-01 08:00:00", "ejercicio": "abs",
                 "minutos": 5}, 3]})"),
       "historial[1]: expected an object, got 3"},
      {(head + R"("historial": [{"fecha": "ayer", "ejercicio": "abs", "minutos": 5}]})"),
       "historial[0].fecha: expected a date and time \"YYYY-MM-DD HH:MM:SS\", got \"ayer\""},
      {(head + R"("historial": [{"fecha": "2026-12-01 08:00:00", "minutos": 5}]})"),
       "historial[0].ejercicio: expected an exercise id, got nothing"},
      {(head + R"("historial": [{"fecha": "2026-12-01 08:00:00", "ejercicio": "abs",
                 "minutos": -1}]})"),
       "historial[0].minutos: expected minutes from 0 to 1440, got -1"},
      {(head + R"("historial": [{"fecha": "2026-12-01 08:00:00", "ejercicio": "abs",
                 "minutos": 5, "nota": ""}]})"),
       "historial[0].nota: not a part of a workout"},
  };
  for (const DamagedCase& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseProgress(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// A store whose commits fail until it is told they may succeed.
class FailingPrefs final : public engine::Prefs {
 public:
  bool failing = true;
  // A failed commit returns before touching dirty_ or the history's mark, so the changes stay
  // pending and a later commit can still write them.
  bool Commit() override {
    if (failing) return false;
    // Both kinds of pending change are settled together: the changed keys in dirty_ and the new
    // records in the history.
    dirty_.clear();
    history_.MarkCommitted();
    return true;
  }
};

TEST(ProgressFile, AnImportTheStoreCannotSaveYetIsOnShowAndSavedByALaterCommit) {
  auto owned = std::make_unique<FailingPrefs>();
  // The reference is taken before ownership moves into the setup. Moving a unique_ptr does not
  // move the object, so the test can still flip the store's switch while the app owns it.
  FailingPrefs& store = *owned;
  host::AppSetup setup;
  setup.content = ENTRENA_FIXTURES "/../../content";
  setup.prefs = std::move(owned);
  host::AppInstance app(std::move(setup));
  ASSERT_EQ(app.Start(), "");
  engine::Runtime& rt = app.GetRuntime();
  rt.Tick(1 / 60.f);
  rt.LoadScene("Progreso");
  // The scene change is made here, so that the next Tick already runs the objects of "Progreso",
  // whose total is read below.
  rt.ApplyPendingLoads();
  rt.Tick(1 / 60.f);

  Progress progress;
  progress.name = "Luz";
  progress.history = {{"2026-01-05 10:00:00", "abs", 5}};
  // A non-empty return tells the caller the save did not work; the imported values are in the
  // store all the same, as the checks below show.
  EXPECT_NE(host::ImportIntoRunningApp(rt, progress), "");
  rt.Tick(1 / 60.f);
  rt.Tick(1 / 60.f);
  // The screen and the kept controller follow the store's copy, so the import is not lost to
  // an older copy written back over it.
  EXPECT_EQ(rt.GetPrefs().GetString("Usuario"), "Luz");
  // One record of 5 minutes gives the singular "1 entrenamiento" and the sum "5 min".
  EXPECT_EQ(rt.FindPath("Canvas/Total")->GetComponent<engine::Text>()->text,
            "En total: 1 entrenamiento · 5 min");
  EXPECT_TRUE(rt.GetPrefs().HasDirty());
  store.failing = false;
  // No second import is needed: an ordinary Tick retries the commit once the store accepts it.
  rt.Tick(1 / 60.f);
  EXPECT_FALSE(rt.GetPrefs().HasDirty());
}

}  // namespace
