#pragma once

// The app wired once for every front end: the registry of its components, its content, its
// store, its folders and its log.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/content/scene_file.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/prefs.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/runtime.hpp"

namespace host {

// What an app instance runs on.
struct AppSetup {
  std::filesystem::path content;  // the content folder
  std::string shipped;            // the shipped-assets folder or address; "" is content/shipped
  std::filesystem::path data;     // the data folder (the store, the log, the page copies)
  // A store of the caller's (a memory store in tests and benchmarks); null opens the durable
  // store in `data`.
  std::unique_ptr<engine::Prefs> prefs;
  // A registry and content to share between many instances (benchmarks); null makes the
  // instance's own. A shared registry must outlive the instance.
  const engine::Registry* registry = nullptr;
  std::shared_ptr<engine::Content> sharedContent;
  // Scenes of the caller's (scenes written as code, in tests and benchmarks) instead of the
  // content's; the instance then has no content, and `content` only names the folder.
  std::shared_ptr<engine::SceneSource> scenes;
  // Where every log line goes as it is written, from the store's first line on; empty keeps
  // the lines in the log only.
  std::function<void(const std::string&)> logSink;
};

// Makes `folder` and the folders above it that are missing, each with mode 0700. Throws
// std::runtime_error naming the folder when the system will not.
void MakePrivateFolder(const std::filesystem::path& folder);

// One run of the app: the registry with every app component, the content, the store and the
// runtime, with the folder paths handed to the app.
class AppInstance {
 public:
  // Opens the store in `setup.data` (made with mode 0700 when missing) unless one is given.
  // Throws engine::PrefsLocked when another process holds the data folder.
  explicit AppInstance(AppSetup setup);
  // Destroys the runtime (which commits the store) before anything else goes; what the store
  // says while closing still reaches the log sink.
  ~AppInstance();
  AppInstance(const AppInstance&) = delete;
  AppInstance& operator=(const AppInstance&) = delete;

  engine::Runtime& GetRuntime() { return *runtime_; }
  const engine::Registry& GetRegistry() const { return *registry_; }
  // The content the scenes come from; nullptr when the setup gave scenes of its own.
  engine::Content* GetContent() { return content_.get(); }
  engine::Paths& GetPaths();

  // Replaces the log sink of the setup (the runtime's lines and the store's).
  void SetLogSink(std::function<void(const std::string&)> sink);

  // Loads `scene` now, as a front end does between frames; "" when it loaded, else why not.
  std::string Load(const std::string& scene);
  // Loads app.json's start scene unless a scene was loaded already; "" or why not.
  std::string Start();
  // Whether a scene has been loaded.
  bool Started() const { return started_; }

 private:
  std::unique_ptr<engine::Registry> ownRegistry_;
  const engine::Registry* registry_ = nullptr;
  std::shared_ptr<engine::Content> content_;
  engine::Log storeLog_;  // the store's own lines, handed on to the runtime's log
  std::function<void(const std::string&)> sink_;
  std::unique_ptr<engine::Runtime> runtime_;
  bool started_ = false;
};

}  // namespace host
