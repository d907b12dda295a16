/*
 * Keeps one controller alive across scenes and moves its record and strings between memory and the
 * key-value store. Creation claims the shared slot, enabling seeds and loads, and the first frame
 * resets two stored keys. Changes to the members reach the store only through Save, and LoadData
 * overwrites whatever was not saved.
 */
#include "app/state/state_controller.hpp"

#include "app/state/catalogue.hpp"

namespace app {

namespace keys = catalogue::keys;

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
    return;
  }
  instance = this;
  GetRuntime().Keep(GetObject());
}

void DataCtrl::OnEnable() {
  // Runs before the stored flag is read, so the seeding test sees the field's own value, not the
  // store's.
  CheckBD();
  firstBoot = GetRuntime().GetPrefs().GetInt(keys::kFirstBoot);
  Say("FIRSTBOOR" + std::to_string(firstBoot));
}

// Writes the store only: the panel member keeps its value until it is assigned or LoadData runs
// again.
void DataCtrl::OnFirstFrame() {
  auto& prefs = GetRuntime().GetPrefs();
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
  LoadData();
  Say("Se cargo DB");
  Say("firstBoot es igual a " + std::to_string(firstBoot));
}

void DataCtrl::LoadData() {
  const auto& prefs = GetRuntime().GetPrefs();
  panel = prefs.GetString(keys::kPanel);
  ejercicio = prefs.GetString(keys::kEjercicio);
  nombreUsuario = prefs.GetString(keys::kUsuario);
  // Each key in kLoadOrder must also be in kUnlockKeys: UnlockFieldOf returns nullptr otherwise,
  // and applying a null member pointer is undefined.
  for (std::string_view key : catalogue::kLoadOrder) data.*UnlockFieldOf(key) = prefs.GetInt(key);
  Say("Se cargo LD");
}

void DataCtrl::Save() {
  auto& prefs = GetRuntime().GetPrefs();
  prefs.SetString(keys::kPanel, panel);
  prefs.SetString(keys::kEjercicio, ejercicio);
  prefs.SetString(keys::kUsuario, nombreUsuario);
  for (std::string_view key : catalogue::kLoadOrder) prefs.SetInt(key, data.*UnlockFieldOf(key));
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
