/*
 * Wires a registry, content, a store and a runtime into one running app, and words in Spanish what
 * the person is told about saved progress. The registry comes before the content and the runtime,
 * which are built on it, and the runtime takes over the store. Store lines pass through storeLog_
 * into the runtime's log and from there to Emit, which feeds the log file and the sink. Once
 * built, Start picks the opening scene and hands it to Load.
 */
#include "hosts/common/app_instance.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "app/components.hpp"
#include "engine/core/paths.hpp"
#include "engine/store/store_files.hpp"
#include "hosts/common/durable_prefs.hpp"
#include "hosts/common/script_text.hpp"

namespace host {

void MakePrivateFolder(const std::filesystem::path& folder) {
  if (std::string why; !engine::store_files::MakePrivateFolder(folder, why)) {
    throw std::runtime_error(why);
  }
}

namespace {

std::string SeeTheLog(const std::filesystem::path& log) {
  return log.empty() ? "" : " (el motivo está en " + log.string() + ")";
}

}  // namespace

std::string SavingNotice(bool unsaved, const std::filesystem::path& log) {
  if (!unsaved) return "Tu progreso vuelve a guardarse.";
  return "Tu progreso no se está guardando: no se puede escribir en el disco" + SeeTheLog(log) +
         ". Entrena lo sigue intentando; si cierras ahora, perderás lo que hagas desde este "
         "momento.";
}

std::string SavedAtExit(const engine::Prefs& prefs, const std::filesystem::path& log) {
  if (!prefs.HasDirty()) return "Entrena se ha cerrado; tu progreso está guardado.";
  // Pending workouts count only when Replacing() is false. With 0 the message speaks of the last
  // changes alone, 1 takes the singular, and 3 gives "los 3 últimos entrenamientos terminados".
  const std::size_t workouts = prefs.Records().Replacing() ? 0 : prefs.Records().Pending().size();
  std::string lost = "los últimos cambios";
  if (workouts == 1) lost = "el último entrenamiento terminado y los últimos cambios";
  if (workouts > 1) {
    lost = "los " + std::to_string(workouts) +
           " últimos entrenamientos terminados y los últimos cambios";
  }
  return "Entrena se ha cerrado, pero no se han podido guardar " + lost +
         " de tu progreso: no se puede escribir en el disco" + SeeTheLog(log) +
         ". Lo guardado antes de eso sigue guardado.";
}

AppInstance::AppInstance(AppSetup setup) : sink_(std::move(setup.logSink)) {
  // The folder first, private, before the log or the store puts anything in it.
  if (!setup.prefs || setup.logFile) MakePrivateFolder(setup.data);
  if (setup.logFile) logFile_ = std::make_unique<LogFile>(setup.data / LogFile::kName);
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
  // Opening happens before there is a runtime log to write to, so storeLog_ collects what is said
  // meanwhile.
  if (!prefs) prefs = OpenDurablePrefs(setup.data, storeLog_);
  runtime_ = std::make_unique<engine::Runtime>(*registry_, std::move(prefs));
  engine::Runtime& rt = *runtime_;
  // Set before the store's lines are replayed, or those would miss the file and the sink.
  if (sink_ || logFile_) rt.GetLog().SetSink([this](const std::string& line) { Emit(line); });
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
  // Needs paths.content set first: content "/srv/app" with an empty shipped gives
  // "/srv/app/shipped"; with both empty it stays empty.
  paths.shipped = setup.shipped.empty() && !paths.content.empty()
                      ? (paths.content / "shipped").string()
                      : setup.shipped;
  paths.data = setup.data;
}

AppInstance::~AppInstance() {
  // The store commits once more while the runtime goes; by then the runtime's log is gone.
  storeLog_.SetSink([this](const std::string& line) { Emit(line); });
  // Reset here, while storeLog_, logFile_ and sink_ are still alive, because the lines of the last
  // commit go through all three.
  runtime_.reset();
}

void AppInstance::Emit(const std::string& line) {
  if (logFile_) logFile_->Write(line);
  if (sink_) sink_(line);
}

engine::Paths& AppInstance::GetPaths() { return runtime_->Shared<engine::Paths>(); }

void AppInstance::SetLogSink(std::function<void(const std::string&)> sink) {
  sink_ = std::move(sink);
  // Installed again because the constructor sets no sink when the setup had neither a sink nor a
  // log file. An empty `sink` is fine: Emit tests it.
  runtime_->GetLog().SetSink([this](const std::string& line) { Emit(line); });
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
  // Scenes given as code have no content to ask, so their names go straight to the runtime.
  if (content_ && !content_->HasScene(scene)) {
    return "there is no scene " + Quote(scene) + " in " +
           Quote((content_->Root() / "scenes").string());
  }
  const std::string why = rt.LoadSceneNow(scene);
  // Set once the runtime has been asked, whatever it answered; an unknown scene name returns
  // earlier and leaves it alone.
  started_ = true;
  if (why.empty()) return {};
  return "scene " + Quote(scene) + " did not load: " + why;
}

}  // namespace host
