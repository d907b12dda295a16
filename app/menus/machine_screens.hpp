/*
 * Gives each outdoor machine its own component type, with all behaviour inherited from
 * MachineScreen, which reads the derived class's kMachineId at compile time.
 */
#pragma once

#include <string_view>

#include "app/menus/machine_screen.hpp"

namespace app {

// Walker.
class Caminadora : public MachineScreen<Caminadora> {
 public:
  // Must equal a catalogue id exactly, case included: "caminadora" makes LoadScene open
  // "CaminadoraAR".
  static constexpr std::string_view kMachineId = "caminadora";
};

// Chest contractor.
class ContractorPecho : public MachineScreen<ContractorPecho> {
 public:
  static constexpr std::string_view kMachineId = "contractorPecho";
};

// Shoulder press.
class PressHombro : public MachineScreen<PressHombro> {
 public:
  static constexpr std::string_view kMachineId = "pressHombro";
};

// Chest press.
class PressPecho : public MachineScreen<PressPecho> {
 public:
  static constexpr std::string_view kMachineId = "pressPecho";
};

// Rower.
class Remadora : public MachineScreen<Remadora> {
 public:
  static constexpr std::string_view kMachineId = "remadora";
};

}  // namespace app
