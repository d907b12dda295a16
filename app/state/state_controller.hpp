#pragma once

#include <string>

#include "app/state/progress_record.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/runtime.hpp"

namespace app {

class DataCtrl;

// DataCtrl's class-wide values, kept in the runtime.
struct DataCtrlShared {
  engine::Ref<DataCtrl> instance;  // the one live controller; empty until the first is created
};

// The persistent state controller: lives for the whole run, owns the progress record and
// mirrors "Panel", "Ejercicio" and "Usuario" of the store.
class DataCtrl : public engine::Component {
 public:
  GameData data;
  std::string panel;
  std::string ejercicio;
  std::string nombreUsuario;
  int firstBoot = 0;  // seed when 0; holds the stored "FirstBoot" once enabled

  // The shared controller of `runtime`; throws MissingReference when there is none, so the
  // caller's operation ends there like at any other empty reference.
  static DataCtrl& Instance(engine::Runtime& runtime);

  // Seeds every unlock key with 1 (and "FirstBoot" with 0) when firstBoot is 0, then loads.
  void CheckBD();
  // Overwrites the three mirrored strings and the whole record from the store.
  void LoadData();
  // Writes the three strings and the record to the store (creating missing keys), then loads.
  void Save();

  static void Reflect(engine::TypeInfo<DataCtrl>& t);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnFirstFrame() override;

 private:
  void Say(std::string line) { GetRuntime().GetLog().Write(std::move(line)); }
};

}  // namespace app
