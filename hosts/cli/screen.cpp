#include "hosts/cli/screen.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <typeindex>

#include "engine/ui/ui.hpp"
#include "engine/xr/xr.hpp"

namespace cli {

namespace {

using engine::Object;

constexpr std::size_t kBarCells = 10;

bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isspace(c) != 0; });
}

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

engine::Text* VisibleText(const Object& o) {
  auto* t = o.GetComponent<engine::Text>();
  return t && t->Enabled() ? t : nullptr;
}

engine::Button* VisibleButton(const Object& o) {
  auto* b = o.GetComponent<engine::Button>();
  return b && b->Enabled() && o.ActiveInHierarchy() ? b : nullptr;
}

// The label of a button: the Text on its own object, else on its first active child with one.
engine::Text* LabelOf(const Object& button) {
  if (auto* t = VisibleText(button)) return t;
  for (const auto& child : button.Children()) {
    if (!child->IsDestroyed() && child->ActiveInHierarchy()) {
      if (auto* t = VisibleText(*child)) return t;
    }
  }
  return nullptr;
}

bool ShowsLock(const Object& o) {
  const auto* image = o.GetComponent<engine::Image>();
  if (!image || !image->Shown()) return false;
  std::string name = image->Shown().Name();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name.find("lock") != std::string::npos || name.find("bloq") != std::string::npos;
}

// The address shown by a web view on `o`: any enabled component registered with a text field
// "url" (and, when it has one, a true "visible"); "" when there is none.
std::string WebAddress(engine::Runtime& runtime, const Object& o) {
  for (const auto& c : o.Components()) {
    if (!c->Enabled()) continue;
    const engine::Component& component = *c;
    const engine::ComponentType* type =
        runtime.GetRegistry().Find(std::type_index(typeid(component)));
    if (!type) continue;
    const engine::FieldInfo* url = type->FindField("url");
    if (!url || url->classWide || url->type->kind != engine::FieldKind::String) continue;
    if (const engine::FieldInfo* visible = type->FindField("visible");
        visible && !visible->classWide && visible->type->kind == engine::FieldKind::Bool &&
        !*static_cast<bool*>(visible->address(c.get(), &runtime))) {
      continue;
    }
    const auto& address = *static_cast<std::string*>(url->address(c.get(), &runtime));
    if (!address.empty()) return address;
  }
  return {};
}

struct Entry {
  Object* object;
  bool placed;  // has a rectangle of its own or from an ancestor
  float y, x;
};

}  // namespace

std::string FillBar(float fill) {
  const float f = std::isnan(fill) ? 0.0f : std::clamp(fill, 0.0f, 1.0f);
  const auto cells = static_cast<std::size_t>(std::lround(f * kBarCells));
  return "[" + std::string(cells, '#') + std::string(kBarCells - cells, '-') + "] " +
         std::to_string(std::lround(f * 100)) + "%";
}

ScreenView LayOutScreen(engine::Runtime& runtime) {
  ScreenView view;
  const engine::Scene* scene = runtime.ActiveScene();
  view.lines.push_back(scene ? "== " + scene->Name() + " ==" : "(no scene loaded)");

  std::vector<Entry> entries;
  runtime.ForEachObject([&](Object& o) {
    if (!o.ActiveInHierarchy()) return true;
    Entry e{&o, false, 0, 0};
    for (const Object* at = &o; at; at = at->Parent()) {
      if (const auto* rect = at->GetComponent<engine::UiRect>()) {
        e = {&o, true, rect->y, rect->x};
        break;
      }
    }
    entries.push_back(e);
    return true;
  });
  // Load order breaks ties, and objects without a rectangle keep it among themselves.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.placed != b.placed) return a.placed;
    if (!a.placed) return false;
    if (a.y != b.y) return a.y < b.y;
    return a.x < b.x;
  });

  std::set<const engine::Text*> labels;
  for (const Entry& e : entries) {
    if (VisibleButton(*e.object)) {
      if (const auto* label = LabelOf(*e.object)) labels.insert(label);
    }
  }

  for (const Entry& e : entries) {
    Object& o = *e.object;
    if (VisibleButton(o)) {
      const engine::Text* label = LabelOf(o);
      std::string name = label && !Blank(label->text) ? OneLine(label->text) : "(" + o.Name() + ")";
      view.buttons.push_back(o.weak_from_this());
      std::string line = "[" + std::to_string(view.buttons.size()) + "] " + name;
      if (ShowsLock(o)) line += " (bloqueado)";
      view.lines.push_back(std::move(line));
    } else if (const auto* text = VisibleText(o);
               text && !labels.count(text) && !Blank(text->text)) {
      std::size_t start = 0;
      const std::string& s = text->text;
      while (start <= s.size()) {
        const std::size_t end = s.find('\n', start);
        view.lines.push_back(s.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
      }
    }
    if (const auto* field = o.GetComponent<engine::InputField>(); field && field->Enabled()) {
      // Fields share the buttons' numbers: "N text" types into one.
      view.buttons.push_back(o.weak_from_this());
      view.lines.push_back("[" + std::to_string(view.buttons.size()) + "] ✎ «" +
                           OneLine(field->text) + "»");
    }
    if (const auto* image = o.GetComponent<engine::Image>();
        image && image->Enabled() && image->fillAmount < 1.0f) {
      view.lines.push_back(FillBar(image->fillAmount));
    }
    if (std::string url = WebAddress(runtime, o); !url.empty()) {
      view.lines.push_back("[web] " + url);
    }
  }
  if (runtime.FindObjectOfType<engine::ARRaycastManager>()) {
    view.lines.push_back("(RA) escribe «toca» para tocar el centro de la pantalla");
  }
  return view;
}

std::string Render(const ScreenView& view) {
  std::string out;
  for (const auto& line : view.lines) out += "| " + line + "\n";
  return out;
}

}  // namespace cli
