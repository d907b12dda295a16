/*
 * Declares the category screens as sets of object references, plus the constexpr tables that tell
 * the shared CategoryScreen base what each reference is for. A table row ties an exercise id to
 * its sub-panel and buttons, each given as a content name and a pointer to member, and the base
 * walks the rows to show, hide and register them. Adding an exercise means changing the fields,
 * the row and the array size together. The tables follow the classes because a pointer to member
 * needs the member declared first.
 */
#pragma once

#include <array>
#include <string>

#include "app/menus/category_screen.hpp"

namespace app {

// Abdominals. Its first exercise, "abs", has no buttons here (the level buttons select it).
class Abs : public CategoryScreen<Abs> {
 public:
  // Select buttons shown when the exercise's unlock flag is 1.
  ObjectRef biciBtn, planchaBtn;
  // Shown in place of the ones above when the flag is 0.
  ObjectRef biciBtnLock, planchaBtnLock;
  // HideCanvasAbs turns these all off and then turns on the one whose row id matches.
  ObjectRef PanAbs, PBicicleta, PPlancha;
  // AR buttons follow the same unlock flag as the select buttons: these for 1, the ones below for
  // 0.
  ObjectRef biciAr, planchaAR;
  ObjectRef biciArB, planchaArB;

  // Goes back to "Menu"; the menu buttons of this screen pass an exercise id, which has no
  // lasting effect.
  void LoadSceneNormal(const std::string& id);
};

// Arms.
class Brazos : public CategoryScreen<Brazos> {
 public:
  // Read the lines of this class by column: the first name on each makes up the "lagartija" row of
  // the table, the second "brazo", the third "fondo".
  ObjectRef LagartijaBtn, BrazosBtn, FondosBtn;
  ObjectRef LagartijaBtnLock, BrazosBtnLock, FondosBtnLock;
  ObjectRef PanLagartija, PanBrazos, PanFondos;
  ObjectRef LagartijaAR, BrazosAR, FondosAR;
  ObjectRef LagartijaARB, BrazosARB, FondosARB;
};

// Warm-up.
class Calentar : public CategoryScreen<Calentar> {
 public:
  // Select buttons in spite of their prefix; the sub-panels are panBrazoFlex, panEstiraP and
  // panCaminar.
  ObjectRef panBrazoFlexBtn, panEstiraBtn, panCaminarBtn;
  ObjectRef panBrazoFlexBtnLock, panEstiraBtnLock, panCaminarBtnLock;
  ObjectRef panBrazoFlex, panEstiraP, panCaminar;
  ObjectRef panBrazoFlexAR, panEstiraAR, panCaminarAR;
  ObjectRef panBrazoFlexARB, panEstiraARB, panCaminarARB;
};

// Glutes.
class Gluteos : public CategoryScreen<Gluteos> {
 public:
  ObjectRef SentadillaBtn, ElevaPieBtn, PatadaBtn;
  ObjectRef SentadillaBtnLock, ElevaPieBtnLock, PatadaBtnLock;
  ObjectRef panSentadilla, panElevaPie, panPatada;
  // These and the next line are buttons too: the table puts them in the ar and arLocked slots, not
  // in panel.
  ObjectRef panSentadillaAR, panElevaPieAR, panPatadaAR;
  ObjectRef panSentadillaARB, panElevaPieARB, panPatadaARB;
};

// High-intensity intervals.
class Hit : public CategoryScreen<Hit> {
 public:
  ObjectRef panJumpinJacksBtn, panJumpsBtn, panTrotaraBtn, panBurpeesBtn;
  ObjectRef panJumpinJacksBtnLock, panJumpsBtnLock, panTrotaraBtnLock, panBurpeesBtnLock;
  ObjectRef panJumpinJacks, panJumps, panTrotara, panBurpees;
  ObjectRef panJumpinJacksAR, panJumpsAR, panTrotaraAR, panBurpeesAR;
  ObjectRef panJumpinJacksARB, panJumpsARB, panTrotaraARB, panBurpeesARB;
};

// Has to be declared before anything uses the base's methods for this screen, since those read the
// table.
template <>
struct CategoryTable<Abs> {
  // The "abs" row leaves its button slots empty, so their member pointers are null: hasButtons
  // false makes OcultaBtns skip the row, and Reflect passes over the null members. A row with true
  // must fill all four slots. With "plancha" stored, the start turns PanAbs on, then all three
  // sub-panels off, then PPlancha on.
  static constexpr std::array<CategoryRow<Abs>, 3> kRows{{
      {"abs", {"PanAbs", &Abs::PanAbs}, {}, {}, {}, {}, false},
      {"bicicleta",
       {"PBicicleta", &Abs::PBicicleta},
       {"biciBtn", &Abs::biciBtn},
       {"biciBtnLock", &Abs::biciBtnLock},
       {"biciAr", &Abs::biciAr},
       {"biciArB", &Abs::biciArB},
       true},
      {"plancha",
       {"PPlancha", &Abs::PPlancha},
       {"planchaBtn", &Abs::planchaBtn},
       {"planchaBtnLock", &Abs::planchaBtnLock},
       {"planchaAR", &Abs::planchaAR},
       {"planchaArB", &Abs::planchaArB},
       true},
  }};
  // Saves the record as the last step of the first frame, after the buttons are set, and calls
  // LoadData before going back to "Menu".
  static constexpr CategoryTraits kTraits{catalogue::Category::kAbs, true, true};
};

template <>
struct CategoryTable<Brazos> {
  // Ids are compared exactly: "brazo" and "fondo" match here, the field spellings "Brazos" and
  // "Fondos" do not.
  static constexpr std::array<CategoryRow<Brazos>, 3> kRows{{
      {"lagartija",
       {"PanLagartija", &Brazos::PanLagartija},
       {"LagartijaBtn", &Brazos::LagartijaBtn},
       {"LagartijaBtnLock", &Brazos::LagartijaBtnLock},
       {"LagartijaAR", &Brazos::LagartijaAR},
       {"LagartijaARB", &Brazos::LagartijaARB},
       true},
      {"brazo",
       {"PanBrazos", &Brazos::PanBrazos},
       {"BrazosBtn", &Brazos::BrazosBtn},
       {"BrazosBtnLock", &Brazos::BrazosBtnLock},
       {"BrazosAR", &Brazos::BrazosAR},
       {"BrazosARB", &Brazos::BrazosARB},
       true},
      {"fondo",
       {"PanFondos", &Brazos::PanFondos},
       {"FondosBtn", &Brazos::FondosBtn},
       {"FondosBtnLock", &Brazos::FondosBtnLock},
       {"FondosAR", &Brazos::FondosAR},
       {"FondosARB", &Brazos::FondosARB},
       true},
  }};
  // No save on start, but LoadData still runs before "Menu" is loaded.
  static constexpr CategoryTraits kTraits{catalogue::Category::kBrazos, false, true};
};

template <>
struct CategoryTable<Calentar> {
  // A stored id from another screen, such as "plancha", matches no row here, so all three
  // sub-panels end up hidden, the first one included.
  static constexpr std::array<CategoryRow<Calentar>, 3> kRows{{
      {"flexionT",
       {"panBrazoFlex", &Calentar::panBrazoFlex},
       {"panBrazoFlexBtn", &Calentar::panBrazoFlexBtn},
       {"panBrazoFlexBtnLock", &Calentar::panBrazoFlexBtnLock},
       {"panBrazoFlexAR", &Calentar::panBrazoFlexAR},
       {"panBrazoFlexARB", &Calentar::panBrazoFlexARB},
       true},
      {"flexionP",
       {"panEstiraP", &Calentar::panEstiraP},
       {"panEstiraBtn", &Calentar::panEstiraBtn},
       {"panEstiraBtnLock", &Calentar::panEstiraBtnLock},
       {"panEstiraAR", &Calentar::panEstiraAR},
       {"panEstiraARB", &Calentar::panEstiraARB},
       true},
      {"caminar",
       {"panCaminar", &Calentar::panCaminar},
       {"panCaminarBtn", &Calentar::panCaminarBtn},
       {"panCaminarBtnLock", &Calentar::panCaminarBtnLock},
       {"panCaminarAR", &Calentar::panCaminarAR},
       {"panCaminarARB", &Calentar::panCaminarARB},
       true},
  }};
  static constexpr CategoryTraits kTraits{catalogue::Category::kCalentar, false, false};
};

template <>
struct CategoryTable<Gluteos> {
  // The quoted strings are the names content knows the fields by, so renaming a member must leave
  // its string as it is.
  static constexpr std::array<CategoryRow<Gluteos>, 3> kRows{{
      {"sentadilla",
       {"panSentadilla", &Gluteos::panSentadilla},
       {"SentadillaBtn", &Gluteos::SentadillaBtn},
       {"SentadillaBtnLock", &Gluteos::SentadillaBtnLock},
       {"panSentadillaAR", &Gluteos::panSentadillaAR},
       {"panSentadillaARB", &Gluteos::panSentadillaARB},
       true},
      {"elevaPie",
       {"panElevaPie", &Gluteos::panElevaPie},
       {"ElevaPieBtn", &Gluteos::ElevaPieBtn},
       {"ElevaPieBtnLock", &Gluteos::ElevaPieBtnLock},
       {"panElevaPieAR", &Gluteos::panElevaPieAR},
       {"panElevaPieARB", &Gluteos::panElevaPieARB},
       true},
      {"patada",
       {"panPatada", &Gluteos::panPatada},
       {"PatadaBtn", &Gluteos::PatadaBtn},
       {"PatadaBtnLock", &Gluteos::PatadaBtnLock},
       {"panPatadaAR", &Gluteos::panPatadaAR},
       {"panPatadaARB", &Gluteos::panPatadaARB},
       true},
  }};
  // The category does two jobs: the build checks the row ids against it, and LoadScene finds the
  // AR scene through it.
  static constexpr CategoryTraits kTraits{catalogue::Category::kGluteos, false, false};
};

template <>
struct CategoryTable<Hit> {
  // The two jump ids are easy to swap: "salto" goes with panJumpinJacks and "saltocruz" with
  // panJumps.
  static constexpr std::array<CategoryRow<Hit>, 4> kRows{{
      {"salto",
       {"panJumpinJacks", &Hit::panJumpinJacks},
       {"panJumpinJacksBtn", &Hit::panJumpinJacksBtn},
       {"panJumpinJacksBtnLock", &Hit::panJumpinJacksBtnLock},
       {"panJumpinJacksAR", &Hit::panJumpinJacksAR},
       {"panJumpinJacksARB", &Hit::panJumpinJacksARB},
       true},
      {"saltocruz",
       {"panJumps", &Hit::panJumps},
       {"panJumpsBtn", &Hit::panJumpsBtn},
       {"panJumpsBtnLock", &Hit::panJumpsBtnLock},
       {"panJumpsAR", &Hit::panJumpsAR},
       {"panJumpsARB", &Hit::panJumpsARB},
       true},
      {"trotar",
       {"panTrotara", &Hit::panTrotara},
       {"panTrotaraBtn", &Hit::panTrotaraBtn},
       {"panTrotaraBtnLock", &Hit::panTrotaraBtnLock},
       {"panTrotaraAR", &Hit::panTrotaraAR},
       {"panTrotaraARB", &Hit::panTrotaraARB},
       true},
      {"burpee",
       {"panBurpees", &Hit::panBurpees},
       {"panBurpeesBtn", &Hit::panBurpeesBtn},
       {"panBurpeesBtnLock", &Hit::panBurpeesBtnLock},
       {"panBurpeesAR", &Hit::panBurpeesAR},
       {"panBurpeesARB", &Hit::panBurpeesARB},
       true},
  }};
  // Neither saves on start nor reloads before "Menu"; the base still stores kEscenaCargada in both
  // places.
  static constexpr CategoryTraits kTraits{catalogue::Category::kHit, false, false};
};

}  // namespace app
