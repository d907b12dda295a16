/*
 * Drives the main menu from two tables: one lists the panels to clear, the other says what each
 * section shows and which header it sets. HideCanvas clears, applies the matching section's
 * actions, stores its name and reloads the shared controller, so the store carries the current
 * section from scene to scene. The first frame takes the same path with the section the controller
 * has just loaded. LoadSceneRutinas stores the chosen exercise and opens the scene the catalogue
 * routes it to.
 */
#include "app/menus/main_menu.hpp"

#include <array>
#include <string_view>

#include "app/state/catalogue.hpp"
#include "app/state/state_controller.hpp"
#include "engine/core/runtime.hpp"

namespace app {

namespace {

namespace keys = catalogue::keys;
namespace sections = catalogue::sections;
using PanelOf = engine::Ref<engine::Object>& (*)(MenuCtrl&);

// One thing a section does when chosen: show a panel, or set the header text.
struct SectionAction {
  // Null marks a header action or an unused slot. HideCanvas tests this first, so an action with
  // both members set would only show its panel.
  PanelOf show = nullptr;
  std::string_view header;
};

struct Section {
  std::string_view name;
  std::array<SectionAction, 3> actions;  // in order; unused ones do nothing
};

constexpr SectionAction Show(PanelOf panel) { return {panel, {}}; }
constexpr SectionAction Header(std::string_view text) { return {nullptr, text}; }

// Lambdas without captures convert to plain function pointers, which lets the tables be constexpr
// while the panel is still looked up in the menu passed at call time.
constexpr PanelOf kMain = [](MenuCtrl& m) -> engine::Ref<engine::Object>& {
  return m.ui.menuPrincipal;
};
constexpr PanelOf kHome = [](MenuCtrl& m) -> engine::Ref<engine::Object>& {
  return m.ui.rutinaCasa;
};
constexpr PanelOf kOutdoor = [](MenuCtrl& m) -> engine::Ref<engine::Object>& {
  return m.ui.rutinaAireLibre;
};
constexpr PanelOf kCalculator = [](MenuCtrl& m) -> engine::Ref<engine::Object>& {
  return m.ui.calculadora;
};
constexpr PanelOf kTips = [](MenuCtrl& m) -> engine::Ref<engine::Object>& { return m.ui.tips; };
constexpr PanelOf kSettings = [](MenuCtrl& m) -> engine::Ref<engine::Object>& {
  return m.ui.configuracion;
};
constexpr PanelOf kWebPage = [](MenuCtrl& m) -> engine::Ref<engine::Object>& {
  return m.paginaWev;
};
constexpr PanelOf kVideo = [](MenuCtrl& m) -> engine::Ref<engine::Object>& { return m.videoPlay; };

// What HideCanvas hides first. Settings and the web page are not in it, so once shown they
// stay up behind later sections; the tips panel is hidden and never shown (its section shows
// the video instead).
constexpr std::array<PanelOf, 6> kHidden{kMain, kHome, kOutdoor, kCalculator, kTips, kVideo};

// The size must match the rows: a spare row would have an empty name and match an empty
// canvasName. In the kTipsC row the first action sets the header, the second shows the video, and
// the third is empty and skipped.
constexpr std::array<Section, 8> kSections{{
    {sections::kMenuPrincipalC, {Show(kMain)}},
    {sections::kRutinaCasaC, {Show(kHome)}},
    {sections::kRutinaAireLibreC, {Show(kOutdoor)}},
    {sections::kCalculadoraC, {Show(kCalculator)}},
    {sections::kTipsC, {Header("Tips"), Show(kVideo)}},
    {sections::kMconfiguracionC, {Show(kSettings)}},
    {sections::kAcercaAppC, {Show(kWebPage), Header("Acerca de la App"), Show(kCalculator)}},
    {sections::kContactoC, {Show(kWebPage), Header("Contacto"), Show(kCalculator)}},
}};

}  // namespace

void UI::Reflect(engine::RecordBuilder<UI>& r) {
  r.Field("menuPrincipal", &UI::menuPrincipal)
      .Field("rutinaCasa", &UI::rutinaCasa)
      .Field("rutinaAireLibre", &UI::rutinaAireLibre)
      .Field("calculadora", &UI::calculadora)
      .Field("tips", &UI::tips)
      .Field("configuracion", &UI::configuracion)
      .Field("acercaApp", &UI::acercaApp)
      .Field("contacto", &UI::contacto);
}

void MenuCtrl::OnFirstFrame() {
  engine::Runtime& rt = GetRuntime();
  rt.GetPrefs().SetInt(keys::kEscenaCargada, 0);
  usuario = rt.GetPrefs().GetString(keys::kUsuario);
  const std::string welcome = "¡Hola, " + usuario + "!";
  user_name->SetText(welcome);
  user_name2->SetText(welcome);
  DataCtrl& data = DataCtrl::Instance(rt);
  // The load comes before HideCanvas because the section to open is the one the controller holds
  // afterwards.
  data.LoadData();
  HideCanvas(data.panel);
  rt.GetLog().Write("El valor de panel es: " + data.panel);
}

// A name that matches no section leaves the cleared panels hidden and the stored section as it
// was.
void MenuCtrl::HideCanvas(const std::string& canvasName) {
  engine::Runtime& rt = GetRuntime();
  for (PanelOf panel : kHidden) panel(*this)->SetActive(false);
  for (const Section& section : kSections) {
    if (canvasName != section.name) continue;
    for (const SectionAction& action : section.actions) {
      if (action.show != nullptr) {
        action.show(*this)->SetActive(true);
      } else if (!action.header.empty()) {
        contactoText->SetText(std::string(action.header));
      }
    }
    rt.GetPrefs().SetString(keys::kPanel, section.name);
  }
  // Reloading after the store write lets the controller pick up the new section. It also follows
  // the last use of canvasName, which on the first frame refers to the controller's own panel.
  DataCtrl& data = DataCtrl::Instance(rt);
  data.LoadData();
  rt.GetLog().Write("El nombre del canvase" + data.panel);
}

void MenuCtrl::LoadSceneRutinas(const std::string& rutina) {
  engine::Runtime& rt = GetRuntime();
  rt.GetPrefs().SetInt(keys::kEscenaCargada, 1);
  // Stored before the route is looked up, so a name without a route still becomes the stored
  // exercise although no scene opens.
  rt.GetPrefs().SetString(keys::kEjercicio, rutina);
  rt.GetLog().Write(rutina);
  if (auto scene = catalogue::MenuRoute(rutina)) rt.LoadScene(std::string(*scene));
  // The controller still holds the exercise of its last LoadData, not the one just stored.
  rt.GetLog().Write("El nombre del la rutina es" + DataCtrl::Instance(rt).ejercicio);
}

// Unlike LoadSceneRutinas, this leaves the store untouched.
void MenuCtrl::LoadSceneNormal(std::string nomnreEscena) {
  GetRuntime().LoadScene(std::move(nomnreEscena));
}

void MenuCtrl::Reflect(engine::TypeInfo<MenuCtrl>& t) {
  t.Field("ui", &MenuCtrl::ui)
      .Field("user_name", &MenuCtrl::user_name)
      .Field("contactoText", &MenuCtrl::contactoText)
      .Field("paginaWev", &MenuCtrl::paginaWev)
      .Field("user_name2", &MenuCtrl::user_name2)
      .ReadOnlyField("usuario", &MenuCtrl::usuario)
      .Field("videoPlay", &MenuCtrl::videoPlay)
      .Method("HideCanvas", &MenuCtrl::HideCanvas)
      .Method("LoadSceneRutinas", &MenuCtrl::LoadSceneRutinas)
      .Method("LoadSceneNormal", &MenuCtrl::LoadSceneNormal);
}

}  // namespace app
