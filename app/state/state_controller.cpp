/*
 * Keeps one controller alive across scenes and moves the progress record between its members and
 * the preference store. The first controller created registers itself in the runtime's shared
 * slot, where Instance finds it; later ones destroy their own object. Enabling runs CheckBD, which
 * may seed the store and then loads it. LoadData and Save walk the same table of keys and fields,
 * so a key is read from and written to the same field.
 */
#include "app/state/state_controller.hpp"

#include <algorithm>

#include "app/state/catalogue.hpp"

namespace app {

namespace keys = catalogue::keys;

namespace {

// The record's field of each key of kLoadOrder, in that order.
constexpr auto kLoadOrderFields = [] {
  // Pointers to members let the loops in LoadData and Save reach each field by index, so entry i
  // here must belong to kLoadOrder[i].
  std::array<int GameData::*, catalogue::kLoadOrder.size()> fields{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    fields[i] = UnlockFieldOf(catalogue::kLoadOrder[i]);
  }
  return fields;
}();
// Going through a null member pointer is undefined behaviour, so a key without a field stops the
// build instead.
static_assert(std::none_of(kLoadOrderFields.begin(), kLoadOrderFields.end(),
                           [](int GameData::*field) { return field == nullptr; }),
              "every key of kLoadOrder is an unlock key with a field in the record");

}  // namespace

DataCtrl& DataCtrl::Instance(engine::Runtime& runtime) {
  DataCtrl* instance = runtime.Shared<DataCtrlShared>().instance.TryGet();
  if (instance == nullptr) throw engine::MissingReference("DataCtrl.instance is empty");
  return *instance;
}

void DataCtrl::OnCreate() {
  auto& instance = GetRuntime().Shared<DataCtrlShared>().instance;
  if (instance.IsSet()) {
    // A later load of a scene that holds a controller: the first one stays, with its record.
    GetRuntime().DestroyNow(GetObject());
    // The object that holds this component has just been destroyed, so no member may be touched
    // from here on.
    return;
  }
  instance = this;
  GetRuntime().Keep(GetObject());
}

void DataCtrl::OnEnable() {
  CheckBD();
  firstBoot = GetRuntime().GetPrefs().GetInt(keys::kFirstBoot);
  Say("FIRSTBOOR" + std::to_string(firstBoot));
}

void DataCtrl::OnFirstFrame() {
  auto& prefs = GetRuntime().GetPrefs();
  // Only the store changes here; the `panel` member keeps its loaded value until the next
  // LoadData.
  prefs.SetString(keys::kPanel, catalogue::sections::kMenuPrincipalC);
  prefs.SetInt(keys::kEscenaCargada, 0);
}

void DataCtrl::CheckBD() {
  if (firstBoot == 0) {
    auto& prefs = GetRuntime().GetPrefs();
    for (std::string_view key : catalogue::kSeedOrder) prefs.SetInt(key, 1);
    prefs.SetInt(keys::kFirstBoot, 0);
    Say("Se cargo Check");
    Say("SE EJECUTA SI ESTA EN MODO DESARRILLO");
  }
  // Runs after the seeding so that the record picks up the seeded values.
  LoadData();
  Say("Se cargo DB");
  Say("firstBoot es igual a " + std::to_string(firstBoot));
}

void DataCtrl::LoadData() {
  const auto& prefs = GetRuntime().GetPrefs();
  panel = prefs.GetString(keys::kPanel);
  ejercicio = prefs.GetString(keys::kEjercicio);
  nombreUsuario = prefs.GetString(keys::kUsuario);
  for (std::size_t i = 0; i < kLoadOrderFields.size(); ++i) {
    data.*kLoadOrderFields[i] = prefs.GetInt(catalogue::kLoadOrder[i]);
  }
  Say("Se cargo LD");
}

void DataCtrl::Save() {
  auto& prefs = GetRuntime().GetPrefs();
  prefs.SetString(keys::kPanel, panel);
  prefs.SetString(keys::kEjercicio, ejercicio);
  prefs.SetString(keys::kUsuario, nombreUsuario);
  for (std::size_t i = 0; i < kLoadOrderFields.size(); ++i) {
    prefs.SetInt(catalogue::kLoadOrder[i], data.*kLoadOrderFields[i]);
  }
  // Has to follow the writes: loading first would overwrite the members' unsaved changes with the
  // old stored values.
  LoadData();
  Say("SE SALVO");
}

void DataCtrl::Reflect(engine::TypeInfo<DataCtrl>& t) {
  t.ClassField("instance", &DataCtrlShared::instance, true)
      .ReadOnlyField("data", &DataCtrl::data)
      .ReadOnlyField("panel", &DataCtrl::panel)
      .ReadOnlyField("ejercicio", &DataCtrl::ejercicio)
      .ReadOnlyField("nombreUsuario", &DataCtrl::nombreUsuario)
      .Field("firstBoot", &DataCtrl::firstBoot)
      .Method("CheckBD", &DataCtrl::CheckBD)
      .Method("LoadData", &DataCtrl::LoadData)
      .Method("Save", &DataCtrl::Save);
}

}  // namespace app
