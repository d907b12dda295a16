/*
 * Builds a login scene with its own controller and checks what the first frame, the button and the
 * name field each write to the store or to the controller's memory. SetUp loads the scene but runs
 * no frame, so a test can look at the store before seeding and then call Frame itself. The name
 * travels from the field's end of editing, through a binding to GuardarNombre, into the store and
 * from there back into the controller.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/menus/login_screen.hpp"
#include "app/state/catalogue.hpp"
#include "app/state/progress_file.hpp"
#include "engine/ui/ui.hpp"
#include "tests/app/menus/world.hpp"

namespace {

using menus_test::World;
using testing::ElementsAre;
namespace cat = app::catalogue;

// The login scene: a controller configured with firstBoot 1 (its enabling seeds nothing), the
// screen, and a name field whose end of editing stores the name.
struct LoginScreen : testing::Test {
  World w;
  app::CtrLogin* login = nullptr;
  engine::InputField* field = nullptr;
  void SetUp() override {
    w.scenes->Scene("Login", [this](engine::Runtime& rt) {
      World::AddController(rt);
      auto& screen = rt.CreateObject("Login");
      login = &screen.AddComponent<app::CtrLogin>();
      auto& name = rt.CreateObject("Name", &screen);
      field = &name.AddComponent<engine::InputField>();
      auto& saver = name.AddComponent<app::NombreUsuario>();
      login->user_imputfild = field;
      // The method is looked up in the registry by type and method name, so this works just as
      // long as both names stay registered as spelled here.
      const auto* method = w.registry.Find("NombreUsuario")->FindMethod("GuardarNombre");
      engine::Binding binding;
      binding.target = &saver;
      binding.method = method;
      field->onEndEdit.bindings.push_back(binding);
    });
    w.Load("Login");
  }
};

TEST_F(LoginScreen, FirstFrameSeedsEveryUnlockKey) {
  // Before the first frame the key still reads 0, which shows that the ones below come from that
  // frame and not from loading.
  EXPECT_EQ(w.Prefs().GetInt("Abss"), 0);
  w.ClearLog();
  w.Frame();
  for (const auto& row : cat::kUnlockKeys) EXPECT_EQ(w.Prefs().GetInt(row.key), 1) << row.key;
  // Compared through Stored and not GetInt, because a missing key must not pass for a stored 0.
  EXPECT_EQ(w.Stored("FirstBoot"), engine::PrefValue(0));
  // The controller's own copy has to follow the store, or the seeded unlocks would not count until
  // a later load.
  EXPECT_EQ(w.Data().data.trotar, 1);
  EXPECT_THAT(w.Lines(), ElementsAre("Se cargo Check", "SE EJECUTA SI ESTA EN MODO DESARRILLO",
                                     "Se cargo LD", "Se cargo DB", "firstBoot es igual a 0"));
}

TEST_F(LoginScreen, TheButtonLeadsOnWhateverTheFieldHoldsAndWritesNoName) {
  for (const char* text : {"", "Ana"}) {
    // The press below leaves for "Menu", so each round needs the scene again; the builder then
    // points `login` and `field` at the new components.
    w.Load("Login");  // the scene again, with a new screen and field
    w.Frame();
    field->SetText(text);  // shown in the field, editing not ended
    w.Press([&] { login->LoadScene("Menu"); });
    EXPECT_EQ(w.SceneName(), "Menu") << text;
    EXPECT_EQ(w.Prefs().GetInt("EscenaCargada"), 1) << text;
    // Find tells a missing key from an empty name, which GetString would not do.
    EXPECT_EQ(w.Prefs().Find("Usuario"), nullptr) << text;
  }
}

TEST_F(LoginScreen, SalvarUsuarioChangesOnlyTheControllersMemory) {
  w.Frame();
  // `auto` without a reference takes a copy; a reference could make the check below compare the
  // store with itself.
  const auto before = w.Prefs().All();
  w.Press([&] { login->SalvarUsuario(); });
  EXPECT_EQ(w.Data().ejercicio, "abs");
  EXPECT_EQ(w.Data().panel, "menuPrincipalC");
  EXPECT_EQ(w.Prefs().All(), before);
  // Reloading from the store wipes "abs" from memory, which proves that it was never saved.
  w.Data().LoadData();
  EXPECT_EQ(w.Data().ejercicio, "");
}

TEST_F(LoginScreen, ATypedNameIsStoredUnderUsuarioAndReloadedIntoTheController) {
  w.Frame();
  w.ClearLog();
  // Unlike SetText in the button test, Type ends the editing, so the bound GuardarNombre runs.
  w.Press([&] { field->Type("Ana"); });
  EXPECT_EQ(w.Prefs().GetString("Usuario"), "Ana");
  EXPECT_EQ(w.Data().nombreUsuario, "Ana");
  EXPECT_THAT(w.Lines(), ElementsAre("Se cargo LD"));
}

TEST_F(LoginScreen, ANameIsKeptAsAProgressFileReadsItBack) {
  // Longer than a name is kept, with tabs and a broken character: cut at a whole character.
  const std::string typed = std::string(4094, '\t') + "ñ\xff" + std::string(100, 'a');
  w.Frame();
  w.Press([&] { field->Type(typed); });
  const std::string kept = w.Prefs().GetString("Usuario");
  // The 4094 tabs and the two bytes of "ñ" in UTF-8 make 4096 bytes; the broken byte and the
  // letters after it are dropped.
  EXPECT_EQ(kept, std::string(4094, '\t') + "ñ");
  app::ProgressOutcome why;
  // A full round trip: the store is read, written as JSON and parsed again. The tabs are of use
  // here too, as JSON must escape them inside a string.
  const auto read = app::ParseProgress(app::ProgressToJson(app::ReadProgress(w.Prefs())), why);
  // ASSERT and not EXPECT, because the next line dereferences the result.
  ASSERT_TRUE(read) << why.error;
  EXPECT_EQ(read->name, kept);
}

}  // namespace
