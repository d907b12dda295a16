/*
 * Looks up the title of the exercise id in the store on the first frame and puts it into the
 * label.
 */
#include "app/workout/exercise_title.hpp"

#include "app/state/catalogue.hpp"
#include "engine/core/runtime.hpp"

namespace app {

namespace cat = catalogue;

void NameEjer::OnFirstFrame() {
  name = GetRuntime().GetPrefs().GetString(cat::keys::kEjercicio);
  DefinirTitulo(name);
}

void NameEjer::DefinirTitulo(const std::string& rutina) {
  // Logged before the lookup, so an id without a title still leaves a trace.
  GetRuntime().GetLog().Write(rutina);
  if (auto title = cat::TitleFor(rutina)) user_name2->SetText(std::string(*title));
}

void NameEjer::Reflect(engine::TypeInfo<NameEjer>& t) {
  t.Field("user_name2", &NameEjer::user_name2)
      .ReadOnlyField("name", &NameEjer::name)
      .Method("DefinirTitulo", &NameEjer::DefinirTitulo);
}

}  // namespace app
