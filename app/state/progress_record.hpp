#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "app/state/catalogue.hpp"
#include "engine/core/registry.hpp"

namespace app {

// The in-memory copy of the seventeen unlock flags (1 unlocked, 0 locked). DataCtrl owns the
// one record of a run; everybody else reaches it through DataCtrl's shared instance.
struct GameData {
  int abss = 0;
  int bicicleta = 0;
  int plancha = 0;
  int lagartija = 0;
  int brazoLat = 0;
  int fondo = 0;
  int sentadilla = 0;
  int pierna = 0;
  int patada = 0;
  int flexionT = 0;
  int flexionP = 0;
  int caminar = 0;
  int calentamiento = 0;
  int jumpJaks = 0;
  int crossJumps = 0;
  int trotar = 0;
  int burpees = 0;

  static void Reflect(engine::RecordBuilder<GameData>& r);
};

// The record's fields, row for row with catalogue::kUnlockKeys (which also gives their names).
inline constexpr std::array<int GameData::*, catalogue::kUnlockKeys.size()> kUnlockFields{
    &GameData::abss,          &GameData::bicicleta, &GameData::plancha,    &GameData::lagartija,
    &GameData::brazoLat,      &GameData::fondo,     &GameData::sentadilla, &GameData::pierna,
    &GameData::patada,        &GameData::flexionT,  &GameData::flexionP,   &GameData::caminar,
    &GameData::calentamiento, &GameData::jumpJaks,  &GameData::crossJumps, &GameData::trotar,
    &GameData::burpees,
};

// The record field that mirrors unlock key `key`, or nullptr for any other key.
constexpr int GameData::*UnlockFieldOf(std::string_view key) {
  for (std::size_t i = 0; i < catalogue::kUnlockKeys.size(); ++i)
    if (catalogue::kUnlockKeys[i].key == key) return kUnlockFields[i];
  return nullptr;
}

inline void GameData::Reflect(engine::RecordBuilder<GameData>& r) {
  for (std::size_t i = 0; i < kUnlockFields.size(); ++i)
    r.Field(std::string(catalogue::kUnlockKeys[i].field), kUnlockFields[i]);
}

}  // namespace app
