#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/state/catalogue.hpp"
#include "app/state/progress_record.hpp"
#include "app/state/state_controller.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/runtime.hpp"

namespace app {

// A scene object field of a category screen, with the name content knows it by.
template <class Screen>
struct ScreenField {
  std::string_view name;
  engine::Ref<engine::Object> Screen::*member = nullptr;  // nullptr: the row has no such object
};

// One exercise of a category screen: the id it answers to, its sub-panel and whether it has
// four buttons (unlocked and locked select, unlocked and locked AR), which the record flag of
// the exercise's unlock key picks.
template <class Screen>
struct CategoryRow {
  std::string_view id;
  ScreenField<Screen> panel;
  ScreenField<Screen> select, selectLocked, ar, arLocked;
  bool hasButtons = false;

  bool HasButtons() const { return hasButtons; }
  // The record flag of the exercise's unlock key.
  int GameData::*Flag() const { return UnlockFieldOf(catalogue::FindExercise(id)->unlockKey); }
};

// Whether every row of `rows` is an exercise of `category` in the catalogue (checked where each
// screen lists its rows, so that a renamed id does not build).
template <class Screen, std::size_t N>
constexpr bool RowsOf(const std::array<CategoryRow<Screen>, N>& rows,
                      catalogue::Category category) {
  for (const auto& row : rows) {
    bool known = false;
    for (const auto& e : catalogue::kHomeExercises)
      known = known || (e.id == row.id && e.category == category);
    if (!known) return false;
  }
  return true;
}

// How the five category screens differ beyond their rows.
struct CategoryTraits {
  catalogue::Category category;  // gives the AR scene
  bool saveOnStart;              // write the record back to the store on the first frame
  bool reloadBeforeMenu;         // LoadData before going back to "Menu"
};

// Specialised next to each screen: `static constexpr std::array<CategoryRow<Screen>, N> kRows`
// in the screen's row order (the first row's sub-panel is the default one), and
// `static constexpr CategoryTraits kTraits`.
template <class Screen>
struct CategoryTable;

// The behaviour the home-routine category screens share: on start, show the stored exercise's
// sub-panel and each row's unlocked or locked buttons; switch sub-panels; open the category's
// AR scene; go back to the menu. Screen is the concrete class, which holds the fields.
template <class Screen>
class CategoryScreen : public engine::Component {
 public:
  using ObjectRef = engine::Ref<engine::Object>;  // the kind of every scene object field

  std::string ejercicio;  // the exercise read from the store when the screen started

  // Shows the sub-panel of `id` and stores `id` under "Ejercicio"; an id of another screen
  // hides every sub-panel and stores nothing.
  void HideCanvasAbs(const std::string& id) {
    engine::Runtime& rt = GetRuntime();
    // Logs the controller's exercise as of its last LoadData: the one shown before this call.
    rt.GetLog().Write("El nombre del la ejercicio es: " + DataCtrl::Instance(rt).ejercicio);
    for (const auto& row : Rows()) At(row.panel)->SetActive(false);
    for (const auto& row : Rows()) {
      if (id != row.id) continue;
      At(row.panel)->SetActive(true);
      rt.GetPrefs().SetString(catalogue::keys::kEjercicio, row.id);
    }
    DataCtrl::Instance(rt).LoadData();
  }

  // Shows each row's buttons unlocked (flag 1) or locked (flag 0); any other value leaves the
  // four as the scene has them.
  void OcultaBtns() {
    const GameData& data = DataCtrl::Instance(GetRuntime()).data;
    for (const auto& row : Rows()) {
      if (!row.HasButtons()) continue;
      const int flag = data.*row.Flag();
      if (flag == 1) {
        At(row.ar)->SetActive(true);
        At(row.arLocked)->SetActive(false);
        At(row.select)->SetActive(true);
        At(row.selectLocked)->SetActive(false);
      }
      if (flag == 0) {
        At(row.ar)->SetActive(false);
        At(row.arLocked)->SetActive(true);
        At(row.select)->SetActive(false);
        At(row.selectLocked)->SetActive(true);
      }
    }
  }

  // Opens the category's AR scene; the menu will reopen its home-routine section.
  void LoadScene() {
    engine::Runtime& rt = GetRuntime();
    rt.GetPrefs().SetInt(catalogue::keys::kEscenaCargada, 1);
    rt.GetPrefs().SetString(catalogue::keys::kPanel, catalogue::sections::kRutinaCasaC);
    DataCtrl::Instance(rt).LoadData();
    rt.LoadScene(std::string(catalogue::HomeCategoryOf(Traits().category).arScene));
  }

  // Goes back to "Menu", which opens the section the store already names.
  void LoadSceneNormal() {
    engine::Runtime& rt = GetRuntime();
    rt.GetPrefs().SetInt(catalogue::keys::kEscenaCargada, 1);
    if (Traits().reloadBeforeMenu) DataCtrl::Instance(rt).LoadData();
    rt.LoadScene(std::string(catalogue::scenes::kMenu));
  }

  // Registers the fields in their declared order (unlocked select buttons, locked select
  // buttons, sub-panels, ejercicio, unlocked AR buttons, locked AR buttons) and the methods.
  static void Reflect(engine::TypeInfo<Screen>& t) {
    using Group = ScreenField<Screen> CategoryRow<Screen>::*;
    auto add = [&](Group group) {
      for (const auto& row : Rows()) {
        const ScreenField<Screen>& field = row.*group;
        if (field.member != nullptr) t.Field(std::string(field.name), field.member);
      }
    };
    add(&CategoryRow<Screen>::select);
    add(&CategoryRow<Screen>::selectLocked);
    add(&CategoryRow<Screen>::panel);
    t.ReadOnlyField("ejercicio", &CategoryScreen::ejercicio);
    add(&CategoryRow<Screen>::ar);
    add(&CategoryRow<Screen>::arLocked);
    t.Method("HideCanvasAbs", &Screen::HideCanvasAbs)
        .Method("OcultaBtns", &Screen::OcultaBtns)
        .Method("LoadScene", &Screen::LoadScene)
        .Method("LoadSceneNormal", &Screen::LoadSceneNormal);
  }

 protected:
  void OnFirstFrame() override {
    engine::Runtime& rt = GetRuntime();
    rt.GetPrefs().SetInt(catalogue::keys::kEscenaCargada, 0);
    ejercicio = rt.GetPrefs().GetString(catalogue::keys::kEjercicio);
    // HideCanvasAbs hides it again unless the stored exercise is the first row's.
    At(Rows().front().panel)->SetActive(true);
    DataCtrl::Instance(rt).LoadData();
    HideCanvasAbs(ejercicio);
    OcultaBtns();
    if (Traits().saveOnStart) DataCtrl::Instance(rt).Save();
  }

 private:
  static constexpr const auto& Rows() {
    static_assert(RowsOf(CategoryTable<Screen>::kRows, CategoryTable<Screen>::kTraits.category));
    return CategoryTable<Screen>::kRows;
  }
  static constexpr const CategoryTraits& Traits() { return CategoryTable<Screen>::kTraits; }
  engine::Ref<engine::Object>& At(const ScreenField<Screen>& field) {
    return static_cast<Screen&>(*this).*field.member;
  }
};

}  // namespace app
