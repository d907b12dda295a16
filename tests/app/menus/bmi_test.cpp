/*
 * Types a weight and a height into a calculator panel built in code, runs the calculation and
 * compares the whole sentence shown with the expected one. Google Test makes a fresh fixture for
 * each row of the table, so no row sees text or log lines left by another. The typed texts also
 * become the test's name, through CaseName and Spelled, so two rows must not spell alike. A last
 * test, outside the fixture, shows the data folder line for a given folder and for an empty one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "app/menus/bmi_calculator.hpp"
#include "app/menus/data_folder_label.hpp"
#include "engine/core/paths.hpp"
#include "engine/ui/ui.hpp"
#include "tests/app/menus/world.hpp"

namespace {

using menus_test::World;

// One row of the table. The fields are raw typed text and not numbers, since blanks, signs,
// letters and both decimal marks are part of what is tested.
struct Case {
  std::string peso;
  std::string altura;
  std::string shown;
};

// Google Test finds this overload by its name and argument type and uses it to print the
// parameter. The quotes make an empty or blank text visible in a failure message.
void PrintTo(const Case& c, std::ostream* os) {
  *os << '"' << c.peso << "\" kg, \"" << c.altura << "\" cm";
}

// A field's text in a case's name: letters and digits as they are, the rest spelled out, and a
// long text as its first characters and its length.
std::string Spelled(const std::string& text) {
  // A parameterized test's name may hold just letters, digits and underscores, so an empty field
  // needs a word of its own; without it, a missing weight would read as "Peso_Altura175".
  if (text.empty()) return "Nada";
  // The recursive call gets six characters, which is under the limit, so it goes no deeper. Four
  // hundred nines become "999999De400". Two long texts with the same first six characters and the
  // same length would collide.
  if (text.size() > 12) return Spelled(text.substr(0, 6)) + "De" + std::to_string(text.size());
  std::string out;
  for (const char ch : text) {
    // The cast matters: std::isalnum is undefined for a negative value, and the bytes of accented
    // letters are negative where char is signed.
    if (std::isalnum(static_cast<unsigned char>(ch))) {
      out += ch;
    } else {
      // Each mark used in the table gets a word, which keeps near twins apart: "70,5" gives
      // "70Coma5" and " 70.5 " gives "Espacio70Punto5Espacio". Any other byte becomes "Otro", so
      // texts that differ just in such bytes would share a name.
      out += ch == ','   ? "Coma"
             : ch == '.' ? "Punto"
             : ch == ' ' ? "Espacio"
             : ch == '-' ? "Menos"
                         : "Otro";
    }
  }
  return out;
}

// "Peso70Coma5_Altura175": what is typed, so a case keeps its name wherever it is in the list.
std::string CaseName(const testing::TestParamInfo<Case>& c) {
  return "Peso" + Spelled(c.param.peso) + "_Altura" + Spelled(c.param.altura);
}

// The calculator panel as a scene: two fields, the result label and the component.
struct Calculator : testing::TestWithParam<Case> {
  // Declared before the pointers below, which refer to objects in this world's runtime. They stay
  // null until the scene is loaded.
  World w;
  engine::InputField* peso = nullptr;
  engine::InputField* altura = nullptr;
  engine::Text* resultado = nullptr;
  app::CalculadoraIMC* calc = nullptr;
  void SetUp() override {
    // The builder is registered here and runs on Load. Capturing `this` lets it fill in the
    // fixture's pointers.
    w.scenes->Scene("Calculadora", [this](engine::Runtime& rt) {
      auto& panel = rt.CreateObject("Calculadora");
      peso = &rt.CreateObject("Peso", &panel).AddComponent<engine::InputField>();
      altura = &rt.CreateObject("Altura", &panel).AddComponent<engine::InputField>();
      resultado = &rt.CreateObject("Resultado", &panel).AddComponent<engine::Text>();
      calc = &panel.AddComponent<app::CalculadoraIMC>();
      // The component gets its references before the first frame runs, as it would from scene
      // content.
      calc->peso = peso;
      calc->altura = altura;
      calc->resultado = resultado;
    });
    w.Load("Calculadora");
    // Runs the first frame, so that a test starts from a panel that is already up.
    w.Frame();
  }
};

// The index is the weight over the height in metres squared: 70 / (1.75 * 1.75) = 22.857, shown as
// 22,9. The category is chosen from the rounded figure: 99,9 kg at 200 cm gives 24.975, shown as
// 25,0, and so counts as "Sobrepeso" though the exact value is below 25.
TEST_P(Calculator, ShowsTheIndexAndItsCategoryOrSaysWhatToFix) {
  const Case& c = GetParam();
  w.Press([&] { peso->Type(c.peso); });
  w.Press([&] { altura->Type(c.altura); });
  w.Press([&] { calc->Calcular(); });
  EXPECT_EQ(resultado->text, c.shown);
  // The log is not cleared after SetUp, so this also covers loading and the first frame: even an
  // input that is refused must write no line.
  EXPECT_THAT(w.Lines(), testing::IsEmpty());
}

// At 200 cm the index is the weight over 4, so the category edges fall on whole kilograms.
INSTANTIATE_TEST_SUITE_P(
    Menus, Calculator,
    testing::Values(
        Case{"70", "175", "Tu IMC es 22,9: Peso normal"},
        Case{"70,5", "175", "Tu IMC es 23,0: Peso normal"},
        Case{" 70.5 ", "175", "Tu IMC es 23,0: Peso normal"},
        Case{"73", "200", "Tu IMC es 18,3: Bajo peso"},
        Case{"74", "200", "Tu IMC es 18,5: Peso normal"},
        Case{"99", "200", "Tu IMC es 24,8: Peso normal"},
        Case{"100", "200", "Tu IMC es 25,0: Sobrepeso"},
        Case{"119", "200", "Tu IMC es 29,8: Sobrepeso"},
        Case{"120", "200", "Tu IMC es 30,0: Obesidad"},
        Case{"600", "50", "Tu IMC es 2400,0: Obesidad"},
        Case{"10", "260", "Tu IMC es 1,5: Bajo peso"},
        // Shown rounded, and the category follows what is shown.
        Case{"99,9", "200", "Tu IMC es 25,0: Sobrepeso"},
        Case{"", "175", "Escribe tu peso en kilogramos."},
        Case{"   ", "175", "Escribe tu peso en kilogramos."},
        Case{"setenta", "175", "El peso tiene que ser un número, por ejemplo 70,5."},
        Case{"70kg", "175", "El peso tiene que ser un número, por ejemplo 70,5."},
        Case{"7e1", "175", "El peso tiene que ser un número, por ejemplo 70,5."},
        Case{"inf", "175", "El peso tiene que ser un número, por ejemplo 70,5."},
        Case{"nan", "175", "El peso tiene que ser un número, por ejemplo 70,5."},
        Case{"70,5,1", "175", "El peso tiene que ser un número, por ejemplo 70,5."},
        Case{"7-0", "175", "El peso tiene que ser un número, por ejemplo 70,5."},
        Case{"-", "175", "El peso tiene que ser un número, por ejemplo 70,5."},
        Case{"0", "175", "El peso tiene que ser mayor que cero."},
        Case{"-70", "175", "El peso tiene que ser mayor que cero."},
        Case{"9,9", "175", "Revisa el peso: tiene que estar entre 10 y 600 kg."},
        Case{"601", "175", "Revisa el peso: tiene que estar entre 10 y 600 kg."},
        Case{std::string(400, '9'), "175", "Revisa el peso: tiene que estar entre 10 y 600 kg."},
        // The weight is checked first, then the height.
        Case{"", "", "Escribe tu peso en kilogramos."},
        Case{"70", "", "Escribe tu altura en centímetros."},
        Case{"70", "alto", "La altura tiene que ser un número en centímetros, por ejemplo 170."},
        Case{"70", "0", "La altura tiene que ser mayor que cero."},
        Case{"70", "-175", "La altura tiene que ser mayor que cero."},
        Case{"70", "1,75", "Escribe la altura en centímetros: 170, no 1,70."},
        Case{"70", "49", "Revisa la altura: tiene que estar entre 50 y 260 cm."},
        Case{"70", "261", "Revisa la altura: tiene que estar entre 50 y 260 cm."}),
    CaseName);

// The settings panel's data folder line.
TEST(Settings, TheDataFolderLineNamesTheFolderTheFrontEndGave) {
  // The list holds C strings and each is turned into a std::string for the loop, which the
  // comparison and the concatenation below rely on.
  for (const std::string folder : {"/home/ana/.local/share/entrena", ""}) {
    World w;
    engine::Text* line = nullptr;
    w.scenes->Scene("Ajustes", [&](engine::Runtime& rt) {
      auto& o = rt.CreateObject("Carpeta");
      line = &o.AddComponent<engine::Text>();
      o.AddComponent<app::CarpetaDeDatos>().texto = line;
    });
    // Set before the scene loads, so the folder is already in place whichever step of loading or
    // of the first frame reads it.
    w.rt->Shared<engine::Paths>().data = folder;
    w.Load("Ajustes");
    w.Frame();
    EXPECT_EQ(line->text,
              folder.empty() ? "Carpeta de datos: no disponible" : "Carpeta de datos: " + folder);
  }
}

}  // namespace
