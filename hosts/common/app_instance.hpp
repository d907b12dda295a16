#pragma once

// The app wired once for every front end: the registry of its components, its content, its
// store, its folders and its log. Every front end (run, play, serve) sets its data folder up
// here: the folder made 0700 before anything is written in it, its files 0600, the log file
// opened in it without following a link.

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
#include "hosts/common/log_file.hpp"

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
  // Whether every log line also goes to entrena.log in `data` (an interactive session's log,
  // kept instead of shown), from the store's first line on.
  bool logFile = false;
};

// Makes `folder` and the folders above it that are missing, each with mode 0700. Throws
// std::runtime_error naming the folder when the system will not (or something else is there).
void MakePrivateFolder(const std::filesystem::path& folder);

// What a front end tells the person about their progress, in the app's words. `log` is the
// log file that says why, if there is one.
// While the app runs: `unsaved` (what the store could not write yet, a full or read-only disk)
// turned on or off.
std::string SavingNotice(bool unsaved, const std::filesystem::path& log);
// At the end, after the last commit: what was saved and what was not (`prefs` still dirty).
std::string SavedAtExit(const engine::Prefs& prefs, const std::filesystem::path& log);

// One run of the app: the registry with every app component, the content, the store and the
// runtime, with the folder paths handed to the app.
class AppInstance {
 public:
  // Opens the store in `setup.data` (made with mode 0700 when missing) unless one is given, and
  // the log file there when asked. Throws engine::PrefsLocked when another process holds the
  // data folder, std::runtime_error when the folder or the log file cannot be made.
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

  // Replaces the log sink of the setup (the runtime's lines and the store's); the log file, if
  // any, still gets every line.
  void SetLogSink(std::function<void(const std::string&)> sink);
  // The log file in the data folder; nullptr when the setup asked for none.
  const LogFile* GetLogFile() const { return logFile_.get(); }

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
  std::unique_ptr<LogFile> logFile_;
  std::function<void(const std::string&)> sink_;
  // Every line written: to the log file and the sink.
  void Emit(const std::string& line);
  std::unique_ptr<engine::Runtime> runtime_;
  bool started_ = false;
};

}  // namespace host
