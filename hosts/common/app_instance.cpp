#include "hosts/common/app_instance.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "app/components.hpp"
#include "engine/core/paths.hpp"
#include "hosts/common/durable_prefs.hpp"
#include "hosts/common/script_text.hpp"

namespace host {

void MakePrivateFolder(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (folder.empty() || fs::is_directory(folder, ec)) return;
  // The missing folders from the outermost in, each readable by its owner alone: the data
  // folder holds the person's name and progress.
  std::vector<fs::path> missing;
  for (fs::path at = folder; !at.empty() && !fs::exists(at, ec); at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
      throw std::runtime_error("cannot make the data folder " + Quote(it->string()) + ": " +
                               std::strerror(errno));
    }
  }
}

AppInstance::AppInstance(AppSetup setup) : sink_(std::move(setup.logSink)) {
  if (setup.registry) {
    registry_ = setup.registry;
  } else {
    ownRegistry_ = std::make_unique<engine::Registry>();
    app::RegisterAppComponents(*ownRegistry_);
    registry_ = ownRegistry_.get();
  }
  if (!setup.scenes) {
    content_ = setup.sharedContent ? std::move(setup.sharedContent)
                                   : std::make_shared<engine::Content>(setup.content, *registry_);
  }
  std::unique_ptr<engine::Prefs> prefs = std::move(setup.prefs);
  if (!prefs) {
    MakePrivateFolder(setup.data);
    prefs = OpenDurablePrefs(setup.data, storeLog_);
  }
  runtime_ = std::make_unique<engine::Runtime>(*registry_, std::move(prefs));
  engine::Runtime& rt = *runtime_;
  if (sink_) rt.GetLog().SetSink(sink_);
  // What the store said while opening belongs to this run's log, and so does what it says later.
  for (const auto& line : storeLog_.Lines()) rt.GetLog().Write(line);
  storeLog_.Clear();
  storeLog_.SetSink([this](const std::string& line) { runtime_->GetLog().Write(line); });
  if (setup.scenes) {
    rt.SetSceneSource(std::move(setup.scenes));
  } else {
    rt.SetSceneSource(content_);
  }
  auto& paths = rt.Shared<engine::Paths>();
  paths.content = setup.content.empty() && content_ ? content_->Root() : setup.content;
  paths.shipped = setup.shipped.empty() && !paths.content.empty()
                      ? (paths.content / "shipped").string()
                      : setup.shipped;
  paths.data = setup.data;
}

AppInstance::~AppInstance() {
  // The store commits once more while the runtime goes; by then the runtime's log is gone.
  storeLog_.SetSink(sink_);
  runtime_.reset();
}

engine::Paths& AppInstance::GetPaths() { return runtime_->Shared<engine::Paths>(); }

void AppInstance::SetLogSink(std::function<void(const std::string&)> sink) {
  sink_ = std::move(sink);
  runtime_->GetLog().SetSink(sink_);
}

std::string AppInstance::Start() {
  if (started_) return {};
  if (!content_) return "the scenes are code: there is no app.json to start from";
  std::vector<std::string> errors;
  const std::string scene = content_->StartScene(&errors);
  if (scene.empty()) return errors.empty() ? "app.json names no start scene" : errors.front();
  return Load(scene);
}

std::string AppInstance::Load(const std::string& scene) {
  engine::Runtime& rt = *runtime_;
  if (content_ && !content_->HasScene(scene)) {
    return "there is no scene " + Quote(scene) + " in " +
           Quote((content_->Root() / "scenes").string());
  }
  // Scene handles only grow, so a newer one means the load happened.
  int newest = 0;
  for (const auto& s : rt.LoadedScenes()) newest = std::max(newest, s->Handle());
  const std::size_t logged = rt.GetLog().Written();
  rt.LoadScene(scene);
  rt.ApplyPendingLoads();
  started_ = true;
  for (const auto& s : rt.LoadedScenes()) {
    if (s->Handle() > newest) return {};
  }
  const auto& lines = rt.GetLog().Lines();
  std::string why = "see the log";
  for (std::size_t i = logged - std::min(logged, rt.GetLog().Dropped()); i < lines.size(); ++i) {
    if (lines[i].rfind("error: ", 0) == 0) {
      why = lines[i].substr(7);
      break;
    }
  }
  return "scene " + Quote(scene) + " did not load: " + why;
}

}  // namespace host
