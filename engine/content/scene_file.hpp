#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/asset_handle.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scenes.hpp"

namespace engine {

// The content folder: app.json, scenes/NAME.json, templates/NAME.json and assets/. Scene and
// template files are checked against the registry before anything is built from them; every
// problem is reported as "FILE: JSON-PATH: what is wrong".
// The limits every file is held to are in limits.hpp. A Content is used from one thread; what
// it has read or looked up once it keeps for its whole life.
class Content : public SceneSource {
 public:
  Content(std::filesystem::path root, const Registry& registry);
  ~Content() override;

  const std::filesystem::path& Root() const { return root_; }
  // The start scene named by app.json; "" (with the error in `errors`) when it cannot be read.
  std::string StartScene(std::vector<std::string>* errors = nullptr) const;
  // The names of the scene files, sorted.
  std::vector<std::string> SceneNames() const;
  // Checks app.json, every scene and every template; one line per error, none when all is well.
  std::vector<std::string> CheckAll();

  bool HasScene(std::string_view name) const override;
  std::shared_ptr<const ScenePlan> PlanScene(std::string_view name, Log& log,
                                             std::string& why) override;
  std::shared_ptr<const ScenePlan> PlanTemplate(std::string_view name, Log& log) override;

  // The asset `name` under assets/ (a template or a model: under templates/ or models/),
  // shared by every field that names it; nullptr when the file does not exist or the name
  // leaves the folder.
  std::shared_ptr<const AssetData> LoadAsset(AssetKind kind, std::string_view name);
  // True when `name` is a template of this content.
  bool HasTemplate(std::string_view name) const;
  // True when `name` is a model of this content (models/NAME.json).
  bool HasModel(std::string_view name) const;

  struct Document;  // a checked file, ready to build

  // The file `name` + `extension` of the content's folder `folder`, as a path in text.
  std::string FilePath(std::string_view folder, std::string_view name,
                       std::string_view extension = {}) const;
  // Records what a read of the template file `name` found (`exists`), for HasTemplate.
  void NoteTemplateFile(std::string_view name, bool exists) const;

 private:
  struct Result {
    std::shared_ptr<const Document> document;
    std::vector<std::string> errors;
  };
  const Result& Parse(bool isTemplate, std::string_view name);
  // True when `folder`/`name`.json is a regular file; asked of the file system once.
  bool HasFile(std::string_view folder, std::string_view name) const;

  std::filesystem::path root_;
  std::string prefix_;  // the root as text, ending in "/" (empty for the working folder)
  const Registry& registry_;
  std::map<std::string, Result, std::less<>> scenes_;
  std::map<std::string, Result, std::less<>> templates_;
  // Assets by kind and name, looked up without making a key.
  struct AssetOrder {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return a.first != b.first ? a.first < b.first
                                : std::string_view(a.second) < std::string_view(b.second);
    }
  };
  std::map<std::pair<AssetKind, std::string>, std::shared_ptr<const AssetData>, AssetOrder> assets_;
  // Whether each file asked about ("templates/NAME.json") exists, as first found.
  mutable std::map<std::string, bool, std::less<>> files_;
};

}  // namespace engine
