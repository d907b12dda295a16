#pragma once

#include <string>
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"

namespace app {

// The menu's calculator panel: the body-mass index from a weight in kilograms and a height in
// centimetres, typed into two fields, shown with one decimal and its category.
class CalculadoraIMC : public engine::Component {
 public:
  // What the panel accepts; anything outside is a typing slip, not a person.
  static constexpr double kPesoMinimo = 10, kPesoMaximo = 600;      // kg
  static constexpr double kAlturaMinima = 50, kAlturaMaxima = 260;  // cm

  engine::Ref<engine::InputField> peso;    // kilograms, "70" or "70,5"
  engine::Ref<engine::InputField> altura;  // centimetres, "170"
  engine::Ref<engine::Text> resultado;

  // The text the panel shows for the two typed values: "Tu IMC es 22,9: Peso normal", or a
  // Spanish message saying what to fix when a value is empty, not a number, or out of range.
  static std::string Evaluar(std::string_view pesoTexto, std::string_view alturaTexto);
  // Reads both fields and shows Evaluar's text in `resultado`.
  void Calcular();

  static void Reflect(engine::TypeInfo<CalculadoraIMC>& t);
};

}  // namespace app
