/*
 * Checks how progress moves between the prefs store and the controller's in-memory record:
 * loading, first-boot seeding, saving, and the lookup from unlock key to record field. The fixture
 * supplies a controller over an empty store. Most checks walk one table that pairs each key with
 * its field, giving the rows different values so that a crossed pair shows up. The log lines
 * confirm the order in which the controller's steps ran.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

#include "app/state/catalogue.hpp"
#include "app/state/progress_record.hpp"
#include "app/state/state_controller.hpp"
#include "tests/app/menus/world.hpp"

namespace {

using app::GameData;
using menus_test::World;
using testing::ElementsAre;
namespace cat = app::catalogue;

// Every unlock key with the record field that mirrors it, written out here on purpose rather
// than taken from the app's tables.
struct KeyField {
  std::string_view key;
  std::string_view field;
  // Pointer to the record's member, so one loop can reach each field as data->data.*member.
  int GameData::*member;
};
const KeyField kKeyFields[] = {
    {"Abss", "abss", &GameData::abss},
    {"Bicicleta", "bicicleta", &GameData::bicicleta},
    {"Plancha", "plancha", &GameData::plancha},
    {"Lagartija", "lagartija", &GameData::lagartija},
    {"BrazoLat", "brazoLat", &GameData::brazoLat},
    {"Fondo", "fondo", &GameData::fondo},
    {"Sentadilla", "sentadilla", &GameData::sentadilla},
    {"Pierna", "pierna", &GameData::pierna},
    {"Patada", "patada", &GameData::patada},
    {"FlexionT", "flexionT", &GameData::flexionT},
    {"FlexionP", "flexionP", &GameData::flexionP},
    {"Caminar", "caminar", &GameData::caminar},
    {"Calentamiento", "calentamiento", &GameData::calentamiento},
    {"JumpJaks", "jumpJaks", &GameData::jumpJaks},
    {"CrossJumps", "crossJumps", &GameData::crossJumps},
    {"Trotar", "trotar", &GameData::trotar},
    {"Burpees", "burpees", &GameData::burpees},
};

// A controller that was created and enabled (firstBoot 1, so it only loaded) but had no frame
// yet: the store is empty and the log cleared.
struct ProgressStore : testing::Test {
  World w;
  app::DataCtrl* data = nullptr;
  void SetUp() override {
    w.Boot(false);
    // The controller exists only once Boot has run, so the pointer is taken after it.
    data = &w.Data();
  }
  // The registered record field `name` of the controller's data, as content and scripts see it.
  int RecordField(std::string_view name) {
    const auto* type = w.registry.Find("DataCtrl");
    const auto* record = type->FindField("data")->type->record();
    // The field belongs to the record, so the base address passed is that of the record inside the
    // controller, not of the controller itself.
    return *static_cast<int*>(record->Find(name)->address(&data->data, nullptr));
  }
};

TEST_F(ProgressStore, LoadDataOnAnEmptyStoreLeavesEveryFieldZeroAndEveryStringEmpty) {
  data->LoadData();
  for (const auto& row : kKeyFields) EXPECT_EQ(data->data.*row.member, 0) << row.key;
  EXPECT_EQ(data->panel, "");
  EXPECT_EQ(data->ejercicio, "");
  EXPECT_EQ(data->nombreUsuario, "");
  EXPECT_THAT(w.Lines(), ElementsAre("Se cargo LD"));
}

TEST_F(ProgressStore, LoadDataReadsEachKeyIntoItsOwnFieldUnderTheFieldsOwnName) {
  for (std::size_t i = 0; i < std::size(kKeyFields); ++i) {
    // The values run from 10 for "Abss" to 26 for "Burpees". None repeats and none is 0, so both a
    // swapped pair and a key that was never read fail.
    w.Prefs().SetInt(kKeyFields[i].key, static_cast<int>(i) + 10);
  }
  w.Prefs().SetString("Panel", "tipsC");
  w.Prefs().SetString("Ejercicio", "fondo");
  w.Prefs().SetString("Usuario", "Ana");
  data->LoadData();
  for (std::size_t i = 0; i < std::size(kKeyFields); ++i) {
    EXPECT_EQ(data->data.*kKeyFields[i].member, static_cast<int>(i) + 10) << kKeyFields[i].key;
    // Reads the same value again through the registered name. A name bound to the wrong member
    // would pass the check above and fail here.
    EXPECT_EQ(RecordField(kKeyFields[i].field), static_cast<int>(i) + 10) << kKeyFields[i].field;
  }
  EXPECT_EQ(data->panel, "tipsC");
  EXPECT_EQ(data->ejercicio, "fondo");
  EXPECT_EQ(data->nombreUsuario, "Ana");
}

TEST_F(ProgressStore, LoadDataOverwritesWhatWasSetInMemoryAndNotSaved) {
  w.Prefs().SetInt("Plancha", 0);
  w.Prefs().SetString("Panel", "rutinaCasaC");
  data->data.plancha = 1;
  data->panel = "tipsC";
  data->nombreUsuario = "Otro";
  data->LoadData();
  EXPECT_EQ(data->data.plancha, 0);
  EXPECT_EQ(data->panel, "rutinaCasaC");
  // "Usuario" was never stored, and a missing key also overwrites: the name becomes empty and does
  // not keep "Otro".
  EXPECT_EQ(data->nombreUsuario, "");
}

TEST_F(ProgressStore, CheckBDWithFirstBootZeroSeedsEveryUnlockKeyThenLoads) {
  // The fixture's controller started with 1. CheckBD branches on this field, so it has to be 0
  // before the call for the seeding to run.
  data->firstBoot = 0;
  data->CheckBD();
  for (const auto& row : kKeyFields) {
    EXPECT_EQ(w.Prefs().GetInt(row.key), 1) << row.key;
    EXPECT_EQ(data->data.*row.member, 1) << row.key;
  }
  // Looks at the stored value itself, because loading a missing key gives 0 as well.
  EXPECT_EQ(w.Stored("FirstBoot"), engine::PrefValue(0));
  EXPECT_THAT(w.Lines(), ElementsAre("Se cargo Check", "SE EJECUTA SI ESTA EN MODO DESARRILLO",
                                     "Se cargo LD", "Se cargo DB", "firstBoot es igual a 0"));
}

TEST_F(ProgressStore, CheckBDWithAnyOtherFirstBootOnlyLoads) {
  for (int firstBoot : {1, 2, -1}) {
    // Each value gets its own World, so the log and the record hold nothing from the previous
    // round.
    World fresh;
    fresh.Boot(false);
    app::DataCtrl& other = fresh.Data();
    const auto before = fresh.Prefs().All();
    other.firstBoot = firstBoot;
    other.data.abss = 1;  // loading replaces it with the stored (missing) value
    other.CheckBD();
    EXPECT_EQ(fresh.Prefs().All(), before) << firstBoot;
    EXPECT_EQ(other.data.abss, 0) << firstBoot;
    EXPECT_THAT(fresh.Lines(), ElementsAre("Se cargo LD", "Se cargo DB",
                                           "firstBoot es igual a " + std::to_string(firstBoot)));
  }
}

TEST_F(ProgressStore, SaveOnAFreshStoreCreatesEveryKeyAndKeepsTheMemoryAsItWas) {
  data->LoadData();
  data->Save();
  for (std::string_view key : {"Panel", "Ejercicio", "Usuario"}) {
    // Find tells a key that holds an empty string from one that is absent; loading gives the same
    // empty string for both.
    const auto* value = w.Prefs().Find(key);
    ASSERT_NE(value, nullptr) << key;
    EXPECT_EQ(*value, engine::PrefValue(std::string())) << key;
  }
  for (const auto& row : kKeyFields) {
    const auto* value = w.Prefs().Find(row.key);
    ASSERT_NE(value, nullptr) << row.key;
    EXPECT_EQ(*value, engine::PrefValue(0)) << row.key;
    EXPECT_EQ(data->data.*row.member, 0) << row.key;
  }
  EXPECT_EQ(data->panel, "");
  // The first line comes from the explicit load. Save adds the other two: it loads again after
  // writing and reports the save last.
  EXPECT_THAT(w.Lines(), ElementsAre("Se cargo LD", "Se cargo LD", "SE SALVO"));
}

TEST_F(ProgressStore, SaveWritesTheStringsAndEachFieldUnderItsOwnKey) {
  for (std::size_t i = 0; i < std::size(kKeyFields); ++i) {
    // Values from 20 to 36, one per field, so a field written under another's key is noticed.
    data->data.*kKeyFields[i].member = static_cast<int>(i) + 20;
  }
  data->panel = "rutinaAireLibreC";
  data->ejercicio = "remadora";
  data->nombreUsuario = "Ana";
  data->Save();
  for (std::size_t i = 0; i < std::size(kKeyFields); ++i) {
    EXPECT_EQ(w.Prefs().GetInt(kKeyFields[i].key), static_cast<int>(i) + 20) << kKeyFields[i].key;
  }
  EXPECT_EQ(w.Prefs().GetString("Panel"), "rutinaAireLibreC");
  EXPECT_EQ(w.Prefs().GetString("Ejercicio"), "remadora");
  EXPECT_EQ(w.Prefs().GetString("Usuario"), "Ana");
  EXPECT_EQ(data->nombreUsuario, "Ana");  // reloaded from what was just written
}

TEST_F(ProgressStore, UnlockFieldOfAnswersOnlyToTheUnlockKeys) {
  for (const auto& row : kKeyFields) EXPECT_EQ(app::UnlockFieldOf(row.key), row.member);
  // Near misses: the empty string, a field name in place of its key, two keys that are not
  // unlocks, and a key with a trailing space. The match has to be exact, case included.
  for (std::string_view key : {"", "abss", "Panel", "FirstBoot", "Abss "}) {
    EXPECT_EQ(app::UnlockFieldOf(key), nullptr) << key;
  }
  // The loop above shows that this table's keys are known to the app. Equal sizes catch the other
  // direction, a key added to the catalogue without a row here.
  EXPECT_EQ(std::size(kKeyFields), cat::kUnlockKeys.size());
}

}  // namespace
