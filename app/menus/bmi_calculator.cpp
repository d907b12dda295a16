#include "app/menus/bmi_calculator.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

namespace app {

namespace {

enum class Lectura { kVacio, kNoNumero, kNumero };

struct Numero {
  Lectura lectura = Lectura::kVacio;
  double valor = 0;
};

bool Blanco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads "70", "70,5", "70.5" or "-3" between blanks. Exponents, "inf", "nan", thousands
// separators and units are not numbers here: a person types none of them for a weight.
Numero Leer(std::string_view texto) {
  while (!texto.empty() && Blanco(texto.front())) texto.remove_prefix(1);
  while (!texto.empty() && Blanco(texto.back())) texto.remove_suffix(1);
  if (texto.empty()) return {};
  std::string normal(texto);
  std::size_t digitos = 0, separadores = 0;
  for (std::size_t i = 0; i < normal.size(); ++i) {
    char& c = normal[i];
    if (c >= '0' && c <= '9') {
      ++digitos;
    } else if (c == ',' || c == '.') {
      c = '.';
      ++separadores;
    } else if (!(c == '-' && i == 0)) {
      return {Lectura::kNoNumero};
    }
  }
  if (digitos == 0 || separadores > 1) return {Lectura::kNoNumero};
  double valor = 0;
  const char* fin = normal.data() + normal.size();
  const auto [resto, error] = std::from_chars(normal.data(), fin, valor, std::chars_format::fixed);
  if (error == std::errc::result_out_of_range) {
    // Hundreds of digits: a number, and far out of any range.
    return {Lectura::kNumero, normal.front() == '-' ? -HUGE_VAL : HUGE_VAL};
  }
  if (error != std::errc() || resto != fin) return {Lectura::kNoNumero};
  return {Lectura::kNumero, valor};
}

// The message for a bad weight, or nothing when the weight is usable.
std::optional<std::string> RevisarPeso(const Numero& peso) {
  switch (peso.lectura) {
    case Lectura::kVacio:
      return "Escribe tu peso en kilogramos.";
    case Lectura::kNoNumero:
      return "El peso tiene que ser un número, por ejemplo 70,5.";
    case Lectura::kNumero:
      break;
  }
  if (peso.valor <= 0) return "El peso tiene que ser mayor que cero.";
  if (peso.valor < CalculadoraIMC::kPesoMinimo || peso.valor > CalculadoraIMC::kPesoMaximo) {
    return "Revisa el peso: tiene que estar entre 10 y 600 kg.";
  }
  return std::nullopt;
}

// The message for a bad height, or nothing when the height is usable.
std::optional<std::string> RevisarAltura(const Numero& altura) {
  switch (altura.lectura) {
    case Lectura::kVacio:
      return "Escribe tu altura en centímetros.";
    case Lectura::kNoNumero:
      return "La altura tiene que ser un número en centímetros, por ejemplo 170.";
    case Lectura::kNumero:
      break;
  }
  if (altura.valor <= 0) return "La altura tiene que ser mayor que cero.";
  // Someone who types metres gets told the unit, not just that the number is wrong.
  if (altura.valor < 3) return "Escribe la altura en centímetros: 170, no 1,70.";
  if (altura.valor < CalculadoraIMC::kAlturaMinima ||
      altura.valor > CalculadoraIMC::kAlturaMaxima) {
    return "Revisa la altura: tiene que estar entre 50 y 260 cm.";
  }
  return std::nullopt;
}

// The category of an index given in tenths, so that the shown value and its category agree
// (24,96 shows as 25,0 and counts as "Sobrepeso").
const char* Categoria(long long decimas) {
  if (decimas < 185) return "Bajo peso";
  if (decimas < 250) return "Peso normal";
  if (decimas < 300) return "Sobrepeso";
  return "Obesidad";
}

}  // namespace

std::string CalculadoraIMC::Evaluar(std::string_view pesoTexto, std::string_view alturaTexto) {
  const Numero peso = Leer(pesoTexto);
  if (auto mensaje = RevisarPeso(peso)) return *mensaje;
  const Numero altura = Leer(alturaTexto);
  if (auto mensaje = RevisarAltura(altura)) return *mensaje;
  const double metros = altura.valor / 100;
  const long long decimas = std::llround(peso.valor / (metros * metros) * 10);
  return "Tu IMC es " + std::to_string(decimas / 10) + "," + std::to_string(decimas % 10) + ": " +
         Categoria(decimas);
}

void CalculadoraIMC::Calcular() { resultado->SetText(Evaluar(peso->text, altura->text)); }

void CalculadoraIMC::Reflect(engine::TypeInfo<CalculadoraIMC>& t) {
  t.Field("peso", &CalculadoraIMC::peso)
      .Field("altura", &CalculadoraIMC::altura)
      .Field("resultado", &CalculadoraIMC::resultado)
      .Method("Calcular", &CalculadoraIMC::Calcular);
}

}  // namespace app
