/*
 * Finds content files under one root folder, parses scenes and templates when they are first asked
 * for, and turns them into plans. Parse is the centre: it keeps one result per name, faulty ones
 * included, and PlanScene, PlanTemplate and CheckAll read through it. Lookups of templates, models
 * and assets are kept too, misses included, so a later change on disk goes unnoticed for a name
 * already answered.
 */
#include "engine/content/scene_file.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "engine/content/assets.hpp"
#include "engine/content/document.hpp"
#include "engine/content/models.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"

namespace engine {

// ---- Content ---------------------------------------------------------------------------------

namespace {

// True when `path` names a regular file (following links), as std::filesystem tells it.
bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// A name that stays in its folder and names no subfolder: scenes, templates, models.
bool IsPlainName(std::string_view name) {
  return IsContainedName(name) && name.find('/') == std::string_view::npos;
}

}  // namespace

// The prefix is taken from root_ because the parameter has been moved from by then, so root_ must
// be declared before prefix_.
Content::Content(std::filesystem::path root, const Registry& registry)
    : root_(std::move(root)), prefix_(root_.native()), registry_(registry) {
  // An empty root stays empty, which keeps paths relative; a "/" added to it would make them start
  // at the filesystem root.
  if (!prefix_.empty() && prefix_.back() != '/') prefix_ += '/';
}

Content::~Content() = default;

std::string Content::StartScene(std::vector<std::string>* errors) const {
  std::string error;
  json app = ReadJson(root_ / "app.json", error);
  // Returns an empty string whatever happens, so a caller can report and give up in one return.
  // When errors is null the message is dropped.
  auto fail = [&](const std::string& what) {
    if (errors) errors->push_back("app.json: " + what);
    return std::string();
  };
  if (app.is_discarded()) return fail(error);
  if (!app.is_object()) return fail("expected an object with \"startScene\"");
  for (const auto& [key, value] : app.items()) {
    // The result of fail is ignored here: an unknown key is reported, yet the scene's name can
    // still be returned.
    if (key != "startScene") fail(key + ": unknown key " + Quote(key));
  }
  if (!app.contains("startScene") || !app["startScene"].is_string()) {
    return fail("startScene: expected the name of a scene");
  }
  std::string name = app["startScene"].get<std::string>();
  if (!HasScene(name)) return fail("startScene: no scene named " + Quote(name));
  return name;
}

std::vector<std::string> Content::SceneNames() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(root_ / "scenes", ec)) {
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Joins the pieces without checking name, so callers test it first. With prefix_ "content/", the
// pieces "scenes", "intro" and ".json" give "content/scenes/intro.json"; the 1 in the reserve is
// for the inner "/".
std::string Content::FilePath(std::string_view folder, std::string_view name,
                              std::string_view extension) const {
  std::string path;
  path.reserve(prefix_.size() + folder.size() + name.size() + extension.size() + 1);
  path.append(prefix_).append(folder).append("/").append(name).append(extension);
  return path;
}

// Asks the disk on each call, unlike HasFile.
bool Content::HasScene(std::string_view name) const {
  return IsPlainName(name) && IsRegularFile(FilePath("scenes", name, ".json"));
}

bool Content::HasFile(std::string_view folder, std::string_view name) const {
  if (!IsPlainName(name)) return false;
  std::string file = std::string(folder) + "/" + std::string(name) + ".json";
  // The key is the path below the root, such as "templates/door.json", the same form
  // NoteTemplateFile uses. A false answer is kept as well, so a missing file is looked for only
  // once.
  if (auto it = files_.find(file); it != files_.end()) return it->second;
  const bool exists = IsRegularFile(prefix_ + file);
  files_.emplace(std::move(file), exists);
  return exists;
}

bool Content::HasTemplate(std::string_view name) const { return HasFile("templates", name); }

bool Content::HasModel(std::string_view name) const { return HasFile("models", name); }

void Content::NoteTemplateFile(std::string_view name, bool exists) const {
  // An entry that is already there is left alone by emplace, so an earlier answer from HasFile
  // stands.
  files_.emplace("templates/" + std::string(name) + ".json", exists);
}

const Content::Result& Content::Parse(bool isTemplate, std::string_view name) {
  auto& cache = isTemplate ? templates_ : scenes_;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  Result result;
  auto document = std::make_shared<Document>();
  document->file = std::string(isTemplate ? "templates/" : "scenes/") + std::string(name) + ".json";
  auto fail = [&](const std::string& where, const std::string& what) {
    result.errors.push_back(document->file + (where.empty() ? "" : ": " + where) + ": " + what);
  };
  // One read tells whether the file exists and what it holds. The JSON lives only until the
  // file is checked: the document keeps what it gives, not the JSON.
  const bool named = IsPlainName(name);
  // A refused name is reported like an absent file, without touching the disk. ReadJson sets this
  // flag but does not clear it, so it must start false for a good name.
  bool missing = !named;
  std::string error;
  DocumentSources sources;
  if (named) {
    sources.source = ReadJson(FilePath(isTemplate ? "templates" : "scenes", name, ".json").c_str(),
                              error, missing);
  }
  if (isTemplate && named) NoteTemplateFile(name, !missing);
  const json& v = sources.source;
  // Tested before is_discarded, since an absent file yields a discarded value too.
  if (missing) {
    fail("", "no such file");
  } else if (v.is_discarded()) {
    fail("", error);
  } else {
    FieldEntries entries;
    if (isTemplate) {
      ParseTemplate(*this, registry_, *document, sources, entries, result.errors);
    } else {
      ParseScene(*this, registry_, *document, sources, entries, name, result.errors);
    }
    CheckFields(*this, *document, entries, result.errors);
  }
  // A document is handed over only when there are no errors, so callers can take a null document
  // as failure. The entry enters the cache only now: a nested Parse of the same name would not
  // find it.
  if (result.errors.empty()) result.document = std::move(document);
  return cache.emplace(std::string(name), std::move(result)).first->second;
}

std::shared_ptr<const ScenePlan> Content::PlanScene(std::string_view name, Log& log,
                                                    std::string& why) {
  const Result& r = Parse(false, name);
  for (const auto& e : r.errors) log.Error(e);
  if (!r.document) {
    const std::string says = "scene " + Quote(name) + " has errors; it was not loaded";
    // The caller gets the first error alone; the log gets them all, and again on each later call
    // for this scene.
    why = r.errors.empty() ? says : r.errors.front();
    log.Error("Content::PlanScene(): " + says);
    return nullptr;
  }
  return MakePlan(r.document);
}

std::shared_ptr<const ScenePlan> Content::PlanTemplate(std::string_view name, Log& log) {
  const Result& r = Parse(true, name);
  for (const auto& e : r.errors) log.Error(e);
  if (!r.document) {
    log.Error("Content::PlanTemplate(): template " + Quote(name) +
              " has errors; nothing was created");
    return nullptr;
  }
  return MakePlan(r.document);
}

std::vector<std::string> Content::CheckAll() {
  std::vector<std::string> errors;
  // Called for its errors only; the name it returns is dropped.
  StartScene(&errors);
  for (const auto& name : SceneNames()) {
    const auto& r = Parse(false, name);
    errors.insert(errors.end(), r.errors.begin(), r.errors.end());
  }
  std::error_code ec;
  std::vector<std::string> templates;
  for (const auto& entry : std::filesystem::directory_iterator(root_ / "templates", ec)) {
    if (entry.path().extension() == ".json") templates.push_back(entry.path().stem().string());
  }
  std::sort(templates.begin(), templates.end());
  for (const auto& name : templates) {
    const auto& r = Parse(true, name);
    errors.insert(errors.end(), r.errors.begin(), r.errors.end());
  }
  CheckModels(root_, errors);
  return errors;
}

std::shared_ptr<const AssetData> Content::LoadAsset(AssetKind kind, std::string_view name) {
  // Only names that stay in the folder are kept, so a name found was checked before.
  if (auto it = assets_.find(std::make_pair(kind, name)); it != assets_.end()) return it->second;
  if (!IsContainedName(name)) return nullptr;
  std::shared_ptr<const AssetData> data;
  const std::string path = FilePath("assets", name);
  if (kind == AssetKind::Template || kind == AssetKind::Model) {
    // Named, not read here: a file of templates/ or models/, built or drawn when used.
    if (kind == AssetKind::Template ? HasTemplate(name) : HasModel(name)) {
      data = std::make_shared<AssetData>(AssetData{kind, std::string(name), 0});
    }
  } else if (kind == AssetKind::AudioClip || kind == AssetKind::VideoClip) {
    // A clip's length is read with the look that finds it, in the same open.
    if (const auto length = RegularClipLength(path.c_str())) {
      data = std::make_shared<AssetData>(AssetData{kind, std::string(name), *length});
    }
  } else if (IsRegularFile(path)) {
    data = std::make_shared<AssetData>(AssetData{kind, std::string(name), 0});
  }
  // A null is kept too, so a missing asset is not looked for again. The kind is part of the key,
  // so one name can be held separately under several kinds.
  assets_.emplace(std::make_pair(kind, std::string(name)), data);
  return data;
}

}  // namespace engine
