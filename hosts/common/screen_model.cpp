#include "hosts/common/screen_model.hpp"

#include <algorithm>
#include <cstdio>
#include <set>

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
  return color.empty() || (color.size() == 9 && color.compare(7, 2, "00") == 0);
}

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

}  // namespace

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
  for (const Object* o : webViews_) {
    const auto* web = o->GetComponent<engine::WebView>();
    if (!shown || (!shown->visible && web->visible)) shown = web;
  }
  return shown ? &shown->GetObject() : nullptr;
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
  for (const Object* o : roleHolders_) app::NoteScreenRoles(*o, roles);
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
    for (const Object* o : arPlanes_) ar.planes.push_back({o->Position(), o->Rotation()});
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
  structure_ = rt.StructureVersion();
  places_.clear();
  webViews_.clear();
  roleHolders_.clear();
  arPlanes_.clear();
  rt.ForEachObject([&](Object& o) {
    if (!o.ActiveInHierarchy()) return true;
    if (auto* web = o.GetComponent<engine::WebView>(); web && web->Enabled()) {
      webViews_.push_back(&o);
    }
    if (app::HasScreenRoles(o)) roleHolders_.push_back(&o);
    if (o.GetComponent<engine::ARPlane>()) arPlanes_.push_back(&o);
    return true;
  });
  webObject_ = ShownWebObject();
  app::ScreenRoles roles;
  for (const Object* o : roleHolders_) app::NoteScreenRoles(*o, roles);
  timers_.clear();
  for (const Object* timer : roles.timers) timers_.push_back(ids.IdOf(*timer));
  std::sort(timers_.begin(), timers_.end());

  ScreenModel model;
  rt.ForEachObject([&](Object& o) {
    if (!o.ActiveInHierarchy()) return true;
    Parts parts = PartsOf(o);
    Place place;
    auto put = [](auto& part, auto& list, int& at) {
      if (!part) return;
      at = static_cast<int>(list.size());
      list.push_back(std::move(*part));
    };
    put(parts.node, model.nodes, place.node);
    put(parts.video, model.videos, place.video);
    put(parts.audio, model.audio, place.audio);
    put(parts.model, model.models, place.model);
    if (place.node >= 0 || place.video >= 0 || place.audio >= 0 || place.model >= 0) {
      places_[&o] = place;
    }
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
  const std::vector<std::weak_ptr<Object>> changed = rt.TakeShownChanges();
  if (rt.StructureVersion() != structure_ || ShownWebObject() != webObject_) {
    return Rebuild(model);
  }
  {
    // Which texts are timers decides the nodes' roles.
    app::ScreenRoles roles;
    for (const Object* o : roleHolders_) app::NoteScreenRoles(*o, roles);
    std::vector<int> timers;
    for (const Object* timer : roles.timers) timers.push_back(driver_.Ids().IdOf(*timer));
    std::sort(timers.begin(), timers.end());
    if (timers != timers_) return Rebuild(model);
  }

  // The changed objects' parts, all looked at before any is put in: when one came or went,
  // the lists' order changes and the model is built whole from the one of before.
  struct Looked {
    Parts parts;
    Place place;
  };
  std::vector<Looked> looked;
  auto stays = [](const auto& part, int at) { return part.has_value() == (at >= 0); };
  for (const auto& weak : changed) {
    const std::shared_ptr<Object> o = weak.lock();
    if (!o || !o->ActiveInHierarchy()) continue;  // shows nothing, before or now
    const auto found = places_.find(o.get());
    Looked l{PartsOf(*o), found != places_.end() ? found->second : Place{}};
    if (!stays(l.parts.node, l.place.node) || !stays(l.parts.video, l.place.video) ||
        !stays(l.parts.audio, l.place.audio) || !stays(l.parts.model, l.place.model)) {
      return Rebuild(model);
    }
    looked.push_back(std::move(l));
  }

  json patch = json::array();
  // Puts `part` at `at` of `list`, adding the difference to the patch.
  auto put = [&](auto& part, auto& list, int at, const char* name, auto toJson) {
    if (!part) return;
    auto& old = list[static_cast<std::size_t>(at)];
    if (old == *part) return;
    const json ops =
        json::diff(toJson(old), toJson(*part), "/" + std::string(name) + "/" + std::to_string(at));
    for (const json& op : ops) patch.push_back(op);
    old = std::move(*part);
  };
  for (Looked& l : looked) {
    put(l.parts.node, model.nodes, l.place.node, "nodes", NodeJson);
    put(l.parts.video, model.videos, l.place.video, "videos", ClipJson);
    put(l.parts.audio, model.audio, l.place.audio, "audio", ClipJson);
    put(l.parts.model, model.models, l.place.model, "models", ModelObjectJson);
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
