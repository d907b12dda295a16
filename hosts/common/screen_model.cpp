#include "hosts/common/screen_model.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <set>
#include <tuple>

#include "app/ar/ar_placement.hpp"
#include "app/screen_roles.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/media.hpp"
#include "engine/ui/model.hpp"
#include "engine/ui/ui.hpp"
#include "engine/web/web.hpp"
#include "engine/xr/xr.hpp"

namespace host {

namespace {

using engine::Object;
using nlohmann::json;

engine::Text* EnabledText(const Object& o) {
  auto* t = o.GetComponent<engine::Text>();
  return t && t->Enabled() ? t : nullptr;
}

// The Text that labels a button: the one on its own object, else on its first active child
// with one.
const engine::Text* LabelOf(const Object& button, const Object*& holder) {
  // `holder` points at the button even when no label is found, so it means something only together
  // with a non-null result. The search covers the button and its direct children, not deeper
  // levels.
  holder = &button;
  if (auto* t = EnabledText(button)) return t;
  for (const auto& child : button.Children()) {
    if (!child->IsDestroyed() && child->ActiveInHierarchy()) {
      if (auto* t = EnabledText(*child)) {
        holder = child.get();
        return t;
      }
    }
  }
  return nullptr;
}

// A press does nothing when nothing is bound in content and the app added no handler.
bool DoesNothing(const engine::Button& button) {
  return button.onClick.bindings.empty() && button.onClick.ListenerCount() == 0;
}

// A colour that shows nothing: none given, or an alpha of 00.
bool IsClear(const std::string& color) {
  // Nine characters is the form #RRGGBBAA, with the alpha at positions 7 and 8: "#FF000000" is
  // clear, while "#FF0000" has no alpha and counts as visible.
  return color.empty() || (color.size() == 9 && color.compare(7, 2, "00") == 0);
}

// Takes the nearest rectangle from the object upwards, its own first, so a text without one is
// placed in its parent's. Nothing comes back when no ancestor has one either.
std::optional<NodeRect> RectOf(const Object& o) {
  for (const Object* at = &o; at; at = at->Parent()) {
    if (const auto* r = at->GetComponent<engine::UiRect>()) {
      return NodeRect{r->x, r->y, r->width, r->height};
    }
  }
  return std::nullopt;
}

// The object whose rectangle a model is drawn in: the outermost one, from `o` up, that has a
// rectangle and a Model of its own (a map with its pins), else the nearest with a rectangle.
const Object* StageOf(const Object& o) {
  const Object* nearest = nullptr;
  const Object* outermost = nullptr;
  // The walk goes on to the root, since a further ancestor can still replace `outermost`. For a
  // pin with a rectangle and a Model inside a map that has both, `nearest` is the pin and
  // `outermost` is the map, so the map is returned.
  for (const Object* at = &o; at; at = at->Parent()) {
    if (!at->GetComponent<engine::UiRect>()) continue;
    if (!nearest) nearest = at;
    if (at->GetComponent<engine::Model>()) outermost = at;
  }
  return outermost ? outermost : nearest;
}

template <class Clip>
std::string ClipName(const Clip& clip) {
  return clip ? clip.Name() : std::string();
}

json Vec(engine::Vec3 v) { return json::array({v.x, v.y, v.z}); }
json Rot(engine::Quat q) { return json::array({q.x, q.y, q.z, q.w}); }
json Pose(const ScreenPose& p) {
  return {{"position", Vec(p.position)}, {"rotation", Rot(p.rotation)}};
}
json ClipJson(const ScreenClip& c) {
  json out = {{"id", c.id},           {"path", c.path}, {"clip", c.clip},
              {"playing", c.playing}, {"loop", c.loop}, {"length", c.length}};
  if (c.volume) out["volume"] = *c.volume;
  if (c.startedAt) out["startedAt"] = *c.startedAt;
  if (c.ignorePause) out["ignorePause"] = true;
  return out;
}

json NodeJson(const ScreenNode& n) {
  json node = {{"id", n.id}, {"path", n.path}};
  if (n.rect)
    node["rect"] = {{"x", n.rect->x}, {"y", n.rect->y}, {"w", n.rect->w}, {"h", n.rect->h}};
  if (n.timer) node["role"] = "timer";
  if (n.background) {
    node["color"] = n.background->color;
    node["cornerRadius"] = n.background->cornerRadius;
  }
  if (n.text) {
    node["text"] = {{"value", n.text->value},
                    {"fontSize", n.text->fontSize},
                    {"bold", n.text->bold},
                    {"alignment", n.text->alignment},
                    {"color", n.text->color}};
  }
  if (n.image) {
    node["image"] = {{"sprite", n.image->sprite},
                     {"fill", n.image->fill},
                     {"fillMethod", n.image->fillMethod},
                     {"color", n.image->color}};
  }
  if (n.button) {
    node["button"] = {{"label", n.button->label}, {"locked", n.button->locked}};
    if (n.button->labelNode) node["button"]["labelNode"] = *n.button->labelNode;
  }
  if (n.input) node["input"] = {{"text", n.input->text}, {"placeholder", n.input->placeholder}};
  return node;
}

json ModelObjectJson(const ScreenModelObject& m) {
  json object = {{"id", m.id},
                 {"path", m.path},
                 {"model", m.model},
                 {"position", Vec(m.position)},
                 {"rotation", Rot(m.rotation)},
                 {"parameters", m.parameters}};
  if (m.stage) {
    object["stage"] = {{"path", m.stagePath},
                       {"x", m.stage->x},
                       {"y", m.stage->y},
                       {"w", m.stage->w},
                       {"h", m.stage->h}};
  } else {
    object["stage"] = nullptr;
  }
  return object;
}

json WebJson(const std::optional<ScreenWeb>& web) {
  if (!web) return nullptr;
  json out = {{"id", web->id},           {"path", web->path},         {"visible", web->visible},
              {"margins", web->margins}, {"textZoom", web->textZoom}, {"url", web->url}};
  if (web->frame) {
    json scripts = json::array();
    for (const auto& [seq, script] : web->frame->scripts) {
      scripts.push_back({{"seq", seq}, {"script", script}});
    }
    out["page"] = web->frame->page;
    out["load"] = web->frame->load;
    out["scripts"] = std::move(scripts);
  }
  return out;
}

json OneShotsJson(const std::vector<ScreenOneShot>& oneShots) {
  json shots = json::array();
  for (const auto& s : oneShots) {
    shots.push_back({{"seq", s.seq}, {"id", s.id}, {"path", s.path}, {"clip", s.clip}});
  }
  return shots;
}

json CameraJson(const std::optional<ScreenCamera>& camera) {
  if (!camera) return nullptr;
  return {{"position", Vec(camera->position)},
          {"rotation", Rot(camera->rotation)},
          {"fieldOfView", camera->fieldOfView}};
}

json ArJson(const std::optional<ScreenAr>& ar) {
  if (!ar) return nullptr;
  json planes = json::array();
  for (const auto& p : ar->planes) planes.push_back(Pose(p));
  return {{"planes", std::move(planes)},
          {"marker", ar->marker ? Pose(*ar->marker) : json(nullptr)}};
}

// Puts the values of the whole screen of `now` in `model`, adding each that changed to `patch`,
// and the frame count and time when the patch holds anything.
void PatchWholeValues(ScreenModel& model, const ScreenModel& now, json& patch) {
  auto value = [&](auto& field, const auto& latest, const char* name, auto toJson) {
    if (field == latest) return;
    field = latest;
    patch.push_back(
        {{"op", "replace"}, {"path", "/" + std::string(name)}, {"value", toJson(latest)}});
  };
  auto plain = [](const auto& v) { return json(v); };
  value(model.scene, now.scene, "scene", plain);
  value(model.paused, now.paused, "paused", plain);
  value(model.workoutRunning, now.workoutRunning, "workoutRunning", plain);
  value(model.progressScreen, now.progressScreen, "progressScreen", plain);
  value(model.unsaved, now.unsaved, "unsaved", plain);
  value(model.web, now.web, "web", WebJson);
  value(model.oneShots, now.oneShots, "oneShots", OneShotsJson);
  value(model.camera, now.camera, "camera", CameraJson);
  value(model.ar, now.ar, "ar", ArJson);
  if (!patch.empty()) {
    model.frame = now.frame;
    model.time = now.time;
    patch.push_back({{"op", "replace"}, {"path", "/frame"}, {"value", model.frame}});
    patch.push_back({{"op", "replace"}, {"path", "/time"}, {"value", model.time}});
  }
}

// The change of a list of parts (one per object, by id) from `before` to `now` as patch
// operations on "/NAME": the parts that went are removed, those that came are added, and those
// that stayed are compared and diffed alone. False when the parts that stayed changed order.
template <class Part, class ToJson>
bool PatchList(const std::vector<Part>& before, const std::vector<Part>& now,
               const std::string& name, ToJson toJson, json& patch) {
  std::set<int> nowIds, beforeIds;
  for (const Part& p : now) nowIds.insert(p.id);
  for (const Part& p : before) beforeIds.insert(p.id);
  json ops = json::array();
  std::vector<const Part*> stayed;
  for (std::size_t i = before.size(); i-- > 0;) {
    if (!nowIds.count(before[i].id)) {
      ops.push_back({{"op", "remove"}, {"path", "/" + name + "/" + std::to_string(i)}});
    }
  }
  for (const Part& p : before) {
    if (nowIds.count(p.id)) stayed.push_back(&p);
  }
  std::size_t k = 0;
  for (std::size_t j = 0; j < now.size(); ++j) {
    const std::string at = "/" + name + "/" + std::to_string(j);
    if (k < stayed.size() && stayed[k]->id == now[j].id) {
      if (!(*stayed[k] == now[j])) {
        for (const json& op : json::diff(toJson(*stayed[k]), toJson(now[j]), at)) ops.push_back(op);
      }
      ++k;
    } else if (beforeIds.count(now[j].id)) {
      return false;
    } else {
      ops.push_back({{"op", "add"}, {"path", at}, {"value", toJson(now[j])}});
    }
  }
  if (k != stayed.size()) return false;
  for (json& op : ops) patch.push_back(std::move(op));
  return true;
}

// Calls `f(list, part, entries, name, toJson)` for each of the model's lists of parts, in the
// order of ScreenModelBuilder's List: `part(parts)` is an object's part in that list, `entries`
// the model's list.
template <class F>
void ForEachList(ScreenModel& model, F&& f) {
  f(
      0, [](auto& p) -> auto& { return p.node; }, model.nodes, "nodes", NodeJson);
  f(
      1, [](auto& p) -> auto& { return p.video; }, model.videos, "videos", ClipJson);
  f(
      2, [](auto& p) -> auto& { return p.audio; }, model.audio, "audio", ClipJson);
  f(
      3, [](auto& p) -> auto& { return p.model; }, model.models, "models", ModelObjectJson);
}

// Takes the entries flagged in `goes` out of `entries` and puts in those that `comes` (sorted,
// each to go after the old entry `after`, -1: first), adding the operations to `patch` under
// `path`: removes from the last, then adds from the first. `owners` runs beside `entries`; each
// owner's place in the list (`at[list]`) follows its entry. Each entry after the first that
// goes or comes is moved once per kind.
template <class Entries, class Owners, class Comes, class Part, class ToJson>
void Reshape(Entries& entries, Owners& owners, std::size_t list, const std::vector<bool>& goes,
             Comes& comes, Part part, const std::string& path, ToJson toJson, json& patch) {
  auto move = [&](std::size_t from, std::size_t to) {
    entries[to] = std::move(entries[from]);
    owners[to] = owners[from];
    owners[to]->at[list] = static_cast<int>(to);
  };
  if (!goes.empty()) {
    std::size_t first = goes.size();
    for (std::size_t i = goes.size(); i-- > 0;) {
      if (!goes[i]) continue;
      patch.push_back({{"op", "remove"}, {"path", path + std::to_string(i)}});
      first = i;
    }
    // What stays closes up; an entry that comes after one that moved follows it.
    std::size_t next = 0, to = first;
    while (next < comes.size() && comes[next].after < static_cast<int>(first)) ++next;
    for (std::size_t i = first; i < entries.size(); ++i) {
      if (goes[i]) {
        owners[i]->at[list] = -1;
        continue;
      }
      for (; next < comes.size() && comes[next].after == static_cast<int>(i); ++next) {
        comes[next].after = static_cast<int>(to);
      }
      if (to != i) move(i, to);
      ++to;
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(to), entries.end());
    owners.resize(to);
  }
  if (comes.empty()) return;
  for (std::size_t k = 0; k < comes.size(); ++k) {
    patch.push_back({{"op", "add"},
                     {"path", path + std::to_string(comes[k].after + 1 + static_cast<int>(k))},
                     {"value", toJson(*part(comes[k].looked->parts))}});
  }
  // From the back: each entry moves up by the number of those that come before it.
  std::size_t from = entries.size();
  entries.resize(from + comes.size());
  owners.resize(from + comes.size());
  std::size_t to = entries.size();
  for (std::size_t k = comes.size(); k-- > 0;) {
    for (; from > static_cast<std::size_t>(comes[k].after) + 1;) move(--from, --to);
    --to;
    entries[to] = std::move(*part(comes[k].looked->parts));
    owners[to] = comes[k].looked->place;
    owners[to]->at[list] = static_cast<int>(to);
  }
}

// Steps back through the objects in load order (Runtime::ForEachObject's order, backwards)
// from one of them, taking an object switched off as one step: nothing under it shows.
class Backwards {
 public:
  Backwards(const engine::Runtime& runtime, const Object& from) {
    for (const auto& scene : runtime.LoadedScenes()) tops_.push_back(&scene->Roots());
    tops_.push_back(&runtime.KeptObjects());
    std::vector<const Object*> chain;
    for (const Object* o = &from; o; o = o->Parent()) chain.push_back(o);
    const Object* root = chain.back();
    top_ = tops_.size() - 1;
    for (std::size_t i = 0; i + 1 < tops_.size(); ++i) {
      if (runtime.LoadedScenes()[i].get() == root->GetScene()) top_ = i;
    }
    const std::vector<std::shared_ptr<Object>>* siblings = tops_[top_];
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const auto at = std::find_if(siblings->begin(), siblings->end(),
                                   [&](const auto& o) { return o.get() == *it; });
      if (at == siblings->end()) {
        levels_.clear();
        return;
      }
      levels_.push_back({siblings, static_cast<std::size_t>(at - siblings->begin())});
      siblings = &(*it)->Children();
    }
  }
  // False when `from` was not found where it belongs.
  bool Found() const { return !levels_.empty(); }
  // The object before the last one stepped to (at first `from`), or nullptr at the start.
  const Object* Step() {
    if (levels_.empty()) return nullptr;
    if (Level& level = levels_.back(); level.index > 0) {
      --level.index;
      return Last();
    }
    if (levels_.size() > 1) {
      levels_.pop_back();
      return Current();
    }
    while (top_ > 0) {
      if (!tops_[--top_]->empty()) {
        levels_.back() = {tops_[top_], tops_[top_]->size() - 1};
        return Last();
      }
    }
    levels_.clear();
    return nullptr;
  }

 private:
  struct Level {
    const std::vector<std::shared_ptr<Object>>* siblings;
    std::size_t index;
  };
  const Object* Current() const { return (*levels_.back().siblings)[levels_.back().index].get(); }
  // The current object's last in load order: the last of its last child, and so on.
  const Object* Last() {
    const Object* o = Current();
    while (o->ActiveSelf() && !o->IsDestroyed() && !o->Children().empty()) {
      levels_.push_back({&o->Children(), o->Children().size() - 1});
      o = Current();
    }
    return o;
  }

  std::vector<const std::vector<std::shared_ptr<Object>>*> tops_;  // the scenes' roots, the kept
  std::size_t top_ = 0;
  std::vector<Level> levels_;  // the current object's siblings and its index, from the top down
};

}  // namespace

// The pointer leads into `nodes`, so it is good only while this model lives and its list is not
// changed.
const ScreenNode* ScreenModel::Node(int id) const {
  for (const auto& n : nodes) {
    if (n.id == id) return &n;
  }
  return nullptr;
}

ScreenModelBuilder::Parts ScreenModelBuilder::PartsOf(Object& o) {
  NodeIds& ids = driver_.Ids();
  Parts parts;
  ScreenNode node;
  if (const auto* t = EnabledText(o)) {
    node.text = NodeText{t->text, t->fontSize, t->bold, t->alignment, t->color};
  }
  if (const auto* image = o.GetComponent<engine::Image>(); image && image->Enabled()) {
    node.image =
        NodeImage{ClipName(image->Shown()), image->fillAmount, image->fillMethod, image->color};
  }
  if (const auto* button = o.GetComponent<engine::Button>(); button && button->Enabled()) {
    NodeButton b;
    const Object* holder = nullptr;
    if (const engine::Text* label = LabelOf(o, holder)) {
      b.label = label->text;
      if (holder != &o) b.labelNode = ids.IdOf(*holder);
    }
    b.locked = DoesNothing(*button);
    node.button = std::move(b);
  }
  if (const auto* field = o.GetComponent<engine::InputField>(); field && field->Enabled()) {
    node.input = NodeInput{field->text, field->placeholder};
  }
  if (auto* video = o.GetComponent<engine::VideoPlayer>(); video && video->Enabled()) {
    parts.video = ScreenClip{ids.IdOf(o),      o.Path(),     ClipName(video->clip),
                             video->isPlaying, video->loop,  video->clip.Length(),
                             std::nullopt,     std::nullopt, false};
  }
  if (auto* audio = o.GetComponent<engine::AudioSource>(); audio && audio->Enabled()) {
    const int id = ids.IdOf(o);
    parts.audio =
        ScreenClip{id,
                   o.Path(),
                   ClipName(audio->clip),
                   audio->isPlaying,
                   audio->loop,
                   audio->clip.Length(),
                   std::clamp(audio->volume, 0.0f, 1.0f),
                   audio->isPlaying ? std::optional<float>(audio->StartedAt()) : std::nullopt,
                   audio->ignorePause};
    int& seen = oneShotsSeen_[id];
    // Only the latest clip is known when several were played between two pictures.
    for (; seen < audio->oneShots; ++seen) {
      oneShots_.push_back({nextOneShot_++, id, o.Path(), ClipName(audio->lastOneShot)});
    }
  }
  if (const auto* m = o.GetComponent<engine::Model>(); m && m->Enabled() && m->model) {
    ScreenModelObject object{ids.IdOf(o),  o.Path(), m->model.Name(), o.Position(),
                             o.Rotation(), {},       std::nullopt,    {}};
    if (const engine::Animator* animator = m->Parameters())
      object.parameters = animator->parameters;
    if (const Object* stage = StageOf(o)) {
      object.stage = RectOf(*stage);
      object.stagePath = stage->Path();
    }
    parts.model = std::move(object);
  }
  const auto* ownRect = o.GetComponent<engine::UiRect>();
  if (ownRect && ownRect->Enabled() && !IsClear(ownRect->color)) {
    node.background = NodeBackground{ownRect->color, ownRect->cornerRadius};
  }
  if (node.text || node.image || node.button || node.input || node.background || &o == webObject_) {
    node.id = ids.IdOf(o);
    node.path = o.Path();
    node.rect = RectOf(o);
    node.timer = node.text && std::binary_search(timers_.begin(), timers_.end(), node.id);
    parts.node = std::move(node);
  }
  return parts;
}

const Object* ScreenModelBuilder::ShownWebObject() const {
  // The first view on show, else the first there is.
  const engine::WebView* shown = nullptr;
  for (const ObjectKey& key : webViews_) {
    const auto o = key.lock();
    const auto* web = o ? o->GetComponent<engine::WebView>() : nullptr;
    if (web && (!shown || (!shown->visible && web->visible))) shown = web;
  }
  return shown ? &shown->GetObject() : nullptr;
}

bool ScreenModelBuilder::HoldersStand(const std::vector<std::weak_ptr<Object>>& objects) const {
  using Holds = bool (*)(const Object&);
  const Holds web = [](const Object& o) {
    const auto* view = o.GetComponent<engine::WebView>();
    return view && view->Enabled();
  };
  const Holds plane = [](const Object& o) { return o.GetComponent<engine::ARPlane>() != nullptr; };
  const std::pair<const std::vector<ObjectKey>*, Holds> kept[] = {
      {&webViews_, web}, {&roleHolders_, &app::HasScreenRoles}, {&arPlanes_, plane}};
  // Whether a holder comes or goes shows in the changed objects: it has components.
  for (const auto& weak : objects) {
    const auto o = weak.lock();
    for (const auto& [list, holds] : kept) {
      const bool listed = std::any_of(list->begin(), list->end(), [&](const ObjectKey& key) {
        return !key.owner_before(weak) && !weak.owner_before(key);
      });
      if (listed != (o && o->ActiveInHierarchy() && holds(*o))) return false;
    }
  }
  return true;
}

void ScreenModelBuilder::FillWhole(ScreenModel& model) {
  engine::Runtime& rt = driver_.GetRuntime();
  NodeIds& ids = driver_.Ids();
  const engine::Scene* scene = rt.ActiveScene();
  model.scene = scene ? scene->Name() : std::string();
  model.frame = rt.GetTime().frameCount;
  model.time = rt.GetTime().time;
  model.paused = engine::AudioPaused(rt);

  app::ScreenRoles roles;
  for (const ObjectKey& key : roleHolders_) {
    if (const auto o = key.lock()) app::NoteScreenRoles(*o, roles);
  }
  model.workoutRunning = roles.workoutRunning;
  model.progressScreen = roles.progressScreen;
  model.unsaved = rt.GetPrefs().HasDirty();

  model.web.reset();
  if (webObject_) {
    const auto* shownWeb = webObject_->GetComponent<engine::WebView>();
    model.web = ScreenWeb{
        ids.IdOf(*webObject_),
        webObject_->Path(),
        shownWeb->visible,
        {shownWeb->marginLeft, shownWeb->marginTop, shownWeb->marginRight, shownWeb->marginBottom},
        shownWeb->textZoom,
        shownWeb->url,
        std::nullopt};
    if (describeWeb_) describeWeb_(*model.web);
  }

  // Clips started since the last model that are no longer playing now (they ended or were
  // started again in between) are heard once, as one-shots of their player.
  const auto& clipStarts = rt.Shared<engine::ClipStarts>();
  for (auto it = clipStarts.starts.begin(); it != clipStarts.starts.end(); ++it) {
    if (it->seq <= startsSeen_) continue;
    const auto player = it->player.lock();
    if (!player || player->IsDestroyed()) continue;
    const bool startedAgain =
        std::any_of(std::next(it), clipStarts.starts.end(),
                    [&](const auto& later) { return later.player.lock() == player; });
    const auto* audio = player->GetComponent<engine::AudioSource>();
    const bool playing = audio && audio->Enabled() && audio->isPlaying &&
                         player->ActiveInHierarchy() && ClipName(audio->clip) == it->clip;
    if (startedAgain || !playing) {
      oneShots_.push_back({nextOneShot_++, ids.IdOf(*player), player->Path(), it->clip});
    }
  }
  startsSeen_ = clipStarts.last;

  if (oneShots_.size() > kOneShotsKept) {
    oneShots_.erase(oneShots_.begin(), oneShots_.end() - kOneShotsKept);
  }
  model.oneShots = oneShots_;

  model.camera.reset();
  if (const engine::Camera* camera = engine::Camera::Current(rt)) {
    const Object& o = camera->GetObject();
    model.camera = ScreenCamera{o.Position(), o.Rotation(), camera->fieldOfView};
  }

  model.ar.reset();
  if (rt.FindObjectOfType<engine::ARRaycastManager>()) {
    ScreenAr ar;
    for (const auto& plane : rt.Shared<engine::XrWorld>().planes) {
      ar.planes.push_back({plane.center, plane.rotation});
    }
    for (const ObjectKey& key : arPlanes_) {
      if (const auto o = key.lock()) ar.planes.push_back({o->Position(), o->Rotation()});
    }
    if (const auto* placement = rt.FindObjectOfType<app::ARPlacement>()) {
      const Object* marker = placement->placementIndicator.ObjectOrNull();
      if (marker && marker->ActiveInHierarchy()) {
        ar.marker = ScreenPose{marker->Position(), marker->Rotation()};
      }
    }
    model.ar = std::move(ar);
  }
}

ScreenModel ScreenModelBuilder::Build() {
  engine::Runtime& rt = driver_.GetRuntime();
  NodeIds& ids = driver_.Ids();
  rt.TakeShownChanges();  // every object is looked at now
  places_.clear();
  for (auto& owners : owners_) owners.clear();
  webViews_.clear();
  roleHolders_.clear();
  arPlanes_.clear();
  rt.ForEachObject([&](Object& o) {
    if (!o.ActiveInHierarchy()) return true;
    if (auto* web = o.GetComponent<engine::WebView>(); web && web->Enabled()) {
      webViews_.push_back(o.weak_from_this());
    }
    if (app::HasScreenRoles(o)) roleHolders_.push_back(o.weak_from_this());
    if (o.GetComponent<engine::ARPlane>()) arPlanes_.push_back(o.weak_from_this());
    return true;
  });
  webObject_ = ShownWebObject();
  app::ScreenRoles roles;
  for (const ObjectKey& key : roleHolders_) app::NoteScreenRoles(*key.lock(), roles);
  timers_.clear();
  for (const Object* timer : roles.timers) timers_.push_back(ids.IdOf(*timer));
  std::sort(timers_.begin(), timers_.end());

  ScreenModel model;
  rt.ForEachObject([&](Object& o) {
    if (!o.ActiveInHierarchy()) return true;
    Parts parts = PartsOf(o);
    if (!parts.node && !parts.video && !parts.audio && !parts.model) return true;
    Place& place = places_[o.weak_from_this()];
    ForEachList(model, [&](std::size_t list, auto part, auto& entries, const char*, auto) {
      auto& p = part(parts);
      if (!p) return;
      place.at[list] = static_cast<int>(entries.size());
      entries.push_back(std::move(*p));
      owners_[list].push_back(&place);
    });
    return true;
  });
  FillWhole(model);
  return model;
}

nlohmann::json ScreenModelBuilder::Rebuild(ScreenModel& model) {
  ScreenModel fresh = Build();
  json patch = json::array();
  if (!PatchList(model.nodes, fresh.nodes, "nodes", NodeJson, patch) ||
      !PatchList(model.videos, fresh.videos, "videos", ClipJson, patch) ||
      !PatchList(model.audio, fresh.audio, "audio", ClipJson, patch) ||
      !PatchList(model.models, fresh.models, "models", ModelObjectJson, patch)) {
    patch = fresh.ShowsSameAs(model) ? json::array() : json::diff(model.ToJson(), fresh.ToJson());
    model = std::move(fresh);
    return patch;
  }
  model.nodes = std::move(fresh.nodes);
  model.videos = std::move(fresh.videos);
  model.audio = std::move(fresh.audio);
  model.models = std::move(fresh.models);
  PatchWholeValues(model, fresh, patch);
  return patch;
}

nlohmann::json ScreenModelBuilder::Update(ScreenModel& model) {
  engine::Runtime& rt = driver_.GetRuntime();
  const engine::Runtime::ShownChanges changes = rt.TakeShownChanges();
  if (changes.all || !HoldersStand(changes.objects) || ShownWebObject() != webObject_) {
    return Rebuild(model);
  }
  {
    // Which texts are timers decides the nodes' roles.
    app::ScreenRoles roles;
    for (const ObjectKey& key : roleHolders_) app::NoteScreenRoles(*key.lock(), roles);
    std::vector<int> timers;
    for (const Object* timer : roles.timers) timers.push_back(driver_.Ids().IdOf(*timer));
    std::sort(timers.begin(), timers.end());
    if (timers != timers_) return Rebuild(model);
  }

  // The changed objects looked at again, and the parent of each whose parts changed (a button
  // shows its first child's text), all before anything is put in.
  struct Looked {
    std::weak_ptr<Object> object;
    Parts parts;   // what it shows now
    Place* place;  // where its parts were, or nullptr
    bool comes;    // one of its parts comes into a list
  };
  std::vector<Looked> looked;
  std::vector<std::weak_ptr<Object>> queue = changes.objects;
  std::set<const Object*> queued;
  for (const auto& weak : queue) {
    if (const auto o = weak.lock()) queued.insert(o.get());
  }
  std::array<std::vector<bool>, kLists> gone;  // by index in the model's lists: parts that go
  bool moves = false;                          // a part comes or goes
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const std::weak_ptr<Object> weak = queue[i];
    const std::shared_ptr<Object> o = weak.lock();
    const auto found = places_.find(weak);
    Looked l{weak, o && o->ActiveInHierarchy() ? PartsOf(*o) : Parts{},
             found != places_.end() ? &found->second : nullptr, false};
    bool changed = false;
    ForEachList(model, [&](std::size_t list, auto part, auto& entries, const char*, auto) {
      const auto& p = part(l.parts);
      const int at = l.place ? l.place->at[list] : -1;
      if (at >= 0 && p) {
        changed = changed || !(entries[static_cast<std::size_t>(at)] == *p);
      } else if (at >= 0) {
        if (gone[list].empty()) gone[list].resize(entries.size());
        gone[list][static_cast<std::size_t>(at)] = true;
        changed = moves = true;
      } else if (p) {
        changed = moves = l.comes = true;
      }
    });
    if (!l.place && !l.comes) continue;  // shows nothing, before or now
    if (changed && o && o->Parent() && queued.insert(o->Parent()).second) {
      queue.push_back(o->Parent()->weak_from_this());
    }
    looked.push_back(std::move(l));
  }

  // Where each part that comes goes: after the entry of the nearest object before its own in
  // load order that keeps one in that list (`after`, -1: first), and then in load order
  // (`steps` from that object, counted as Backwards steps).
  struct Coming {
    int after;
    long steps;
    Looked* looked;
  };
  std::array<std::vector<Coming>, kLists> coming;
  struct Anchor {
    bool known = false;
    int after = -1;
    long steps = 0;
  };
  std::map<const Object*, std::array<Anchor, kLists>> placed;  // the comers, as they are placed
  for (Looked& l : looked) {
    if (!l.comes) continue;
    const std::shared_ptr<Object> o = l.object.lock();
    std::array<Anchor, kLists>& anchors = placed[o.get()];
    std::size_t open = 0;  // lists still looked for
    ForEachList(model, [&](std::size_t list, auto part, auto&, const char*, auto) {
      if (part(l.parts) && (!l.place || l.place->at[list] < 0)) ++open;
    });
    Backwards back(rt, *o);
    if (!back.Found()) return Rebuild(model);
    for (long steps = 1; open > 0; ++steps) {
      const Object* before = back.Step();
      const auto earlier = before ? placed.find(before) : placed.end();
      const auto kept =
          before && before->ActiveSelf() ? places_.find(before->weak_from_this()) : places_.end();
      ForEachList(model, [&](std::size_t list, auto part, auto&, const char*, auto) {
        Anchor& anchor = anchors[list];
        if (anchor.known || !part(l.parts) || (l.place && l.place->at[list] >= 0)) return;
        if (!before) {
          anchor = {true, -1, steps};
        } else if (earlier != placed.end() && earlier->second[list].known) {
          anchor = {true, earlier->second[list].after, earlier->second[list].steps + steps};
        } else if (kept != places_.end()) {
          const int at = kept->second.at[list];
          if (at >= 0 && (gone[list].empty() || !gone[list][static_cast<std::size_t>(at)])) {
            anchor = {true, at, steps};
          }
        }
        if (anchor.known) {
          --open;
          coming[list].push_back({anchor.after, anchor.steps, &l});
        }
      });
    }
  }

  json patch = json::array();
  // The parts that stay, changed in place at the indices of before; then those that go are
  // removed (from the last), and those that come are added (from the first).
  for (Looked& l : looked) {
    ForEachList(model,
                [&](std::size_t list, auto part, auto& entries, const char* name, auto toJson) {
                  auto& p = part(l.parts);
                  const int at = l.place ? l.place->at[list] : -1;
                  if (at < 0 || !p) return;
                  auto& old = entries[static_cast<std::size_t>(at)];
                  if (old == *p) return;
                  const std::string path = "/" + std::string(name) + "/" + std::to_string(at);
                  for (const json& op : json::diff(toJson(old), toJson(*p), path))
                    patch.push_back(op);
                  old = std::move(*p);
                });
  }
  if (moves) {
    for (Looked& l : looked) {
      if (!l.place) l.place = &places_[l.object];
    }
    ForEachList(model,
                [&](std::size_t list, auto part, auto& entries, const char* name, auto toJson) {
                  const std::vector<bool>& goes = gone[list];
                  std::vector<Coming>& comes = coming[list];
                  if (goes.empty() && comes.empty()) return;
                  std::sort(comes.begin(), comes.end(), [](const Coming& a, const Coming& b) {
                    return std::tie(a.after, a.steps) < std::tie(b.after, b.steps);
                  });
                  Reshape(entries, owners_[list], list, goes, comes, part,
                          "/" + std::string(name) + "/", toJson, patch);
                });
    for (const Looked& l : looked) {
      const auto& at = l.place->at;
      if (std::all_of(at.begin(), at.end(), [](int i) { return i < 0; })) {
        places_.erase(places_.find(l.object));
      }
    }
  }

  ScreenModel whole;
  FillWhole(whole);
  PatchWholeValues(model, whole, patch);
  return patch;
}

bool ScreenModel::ShowsSameAs(const ScreenModel& other) const {
  return scene == other.scene && paused == other.paused && workoutRunning == other.workoutRunning &&
         progressScreen == other.progressScreen && unsaved == other.unsaved &&
         nodes == other.nodes && web == other.web && videos == other.videos &&
         audio == other.audio && oneShots == other.oneShots && models == other.models &&
         camera == other.camera && ar == other.ar;
}

json ScreenModel::ToJson() const {
  json out = {{"scene", scene},
              {"frame", frame},
              {"time", time},
              {"paused", paused},
              {"workoutRunning", workoutRunning},
              {"progressScreen", progressScreen},
              {"unsaved", unsaved}};
  json list = json::array();
  for (const auto& n : nodes) list.push_back(NodeJson(n));
  out["nodes"] = std::move(list);
  out["web"] = WebJson(web);
  json clips = json::array();
  for (const auto& v : videos) clips.push_back(ClipJson(v));
  out["videos"] = std::move(clips);
  clips = json::array();
  for (const auto& a : audio) clips.push_back(ClipJson(a));
  out["audio"] = std::move(clips);
  out["oneShots"] = OneShotsJson(oneShots);
  json objects = json::array();
  for (const auto& m : models) objects.push_back(ModelObjectJson(m));
  out["models"] = std::move(objects);
  out["camera"] = CameraJson(camera);
  out["ar"] = ArJson(ar);
  return out;
}

}  // namespace host
