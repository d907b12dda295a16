/*
 * Carries progress between a data folder's store and a JSON file, and takes an import back. Each
 * command opens the store through OpenStore with a log of its own, works through the app layer's
 * progress functions and reports on the Terminal, results on out and faults on err. A null store
 * ends a command with kExitStoreBusy; the other faults reported here end it with kExitFailed.
 */
#include "hosts/cli/progress_commands.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/state/progress_file.hpp"
#include "engine/store/sqlite_prefs.hpp"
#include "hosts/cli/options.hpp"
#include "hosts/common/durable_prefs.hpp"

namespace cli {

namespace fs = std::filesystem;
using app::ParseProgress;
using app::Progress;
using app::ProgressToJson;
using app::ReadProgress;

namespace {

// Opens the store of `data` for one command; nullptr after saying why.
std::unique_ptr<engine::Prefs> OpenStore(const fs::path& data, engine::Log& log, Terminal& t) {
  // Only PrefsLocked becomes a null result, which the callers answer with kExitStoreBusy; other
  // exceptions go on to the caller.
  try {
    auto prefs = host::OpenDurablePrefs(data, log);
    for (const std::string& line : log.Lines()) t.err << "entrena: " << line << "\n";
    return prefs;
  } catch (const engine::PrefsLocked& e) {
    t.err << "entrena: " << e.what() << "; close it and try again" << std::endl;
    return nullptr;
  }
}

// Says why `done` is not kOk, if it is not; the store then holds what it held.
bool Done(const app::ProgressOutcome& done, const engine::Log& log, const char* nothing,
          Terminal& t) {
  if (done.Ok()) return true;
  if (done.code == app::ProgressCode::kNotSaved) {
    for (const std::string& line : log.Lines()) t.err << "entrena: " << line << "\n";
  }
  t.err << "entrena: " << done.error << "; " << nothing << std::endl;
  return false;
}

// Leaves the line open for the caller to end. A count of 1 gives " (1 entrenamiento)", while 0
// gives " (0 entrenamientos)".
void Workouts(std::size_t count, Terminal& t) {
  t.out << " (" << count << (count == 1 ? " entrenamiento" : " entrenamientos") << ")";
}

}  // namespace

int ExportProgress(const fs::path& data, const fs::path& file, Terminal& t) {
  engine::Log log;
  auto prefs = OpenStore(data, log, t);
  if (!prefs) return kExitStoreBusy;
  const Progress progress = ReadProgress(*prefs);
  const std::string text = ProgressToJson(progress);
  // Written beside the target and renamed over it, so a full disk leaves the old file whole.
  fs::path temporary = file;
  // The process id keeps two exports to one target apart: progreso.json from process 4321 goes
  // through progreso.json.tmp-4321.
  temporary += ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing pushes the buffered bytes out now, so a failed write shows in the check below; a
    // failed open is caught there too.
    out.flush();
    if (!out) {
      // Copied first, since removing the temporary file can change errno.
      const std::string why = std::strerror(errno);
      std::error_code ec;
      fs::remove(temporary, ec);
      t.err << "entrena: could not write " << file.string() << " (" << why << ")" << std::endl;
      return kExitFailed;
    }
  }
  std::error_code ec;
  fs::rename(temporary, file, ec);
  if (ec) {
    fs::remove(temporary, ec);
    t.err << "entrena: could not write " << file.string() << " (" << ec.message() << ")"
          << std::endl;
    return kExitFailed;
  }
  t.out << "entrena: progreso exportado a " << file.string();
  Workouts(progress.history->size(), t);
  t.out << std::endl;
  return kExitOk;
}

// The file is sized, read and parsed before the store is opened, so a bad file is reported even
// while another process holds the store.
int ImportProgress(const fs::path& data, const fs::path& file, Terminal& t) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || fs::is_directory(file, ec)) {
    t.err << "entrena: " << file.string() << ": cannot be read ("
          << (ec ? ec.message() : "it is a folder") << "); nothing was imported" << std::endl;
    return kExitFailed;
  }
  // Checked before reading, so an oversized file is turned away before it is loaded into memory;
  // exactly the limit passes. The shift turns bytes into MiB, as 8388608 >> 20 is 8.
  if (size > app::kMaxProgressFileBytes) {
    t.err << "entrena: " << file.string() << ": larger than a progress file can be ("
          << (app::kMaxProgressFileBytes >> 20) << " MiB); nothing was imported" << std::endl;
    return kExitFailed;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    t.err << "entrena: " << file.string() << ": cannot be read; nothing was imported" << std::endl;
    return kExitFailed;
  }
  app::ProgressOutcome why;
  const std::optional<Progress> progress = ParseProgress(text.str(), why);
  if (!progress) {
    t.err << "entrena: " << file.string() << ": " << why.error << "; nothing was imported"
          << std::endl;
    return kExitFailed;
  }
  engine::Log log;
  auto prefs = OpenStore(data, log, t);
  if (!prefs) return kExitStoreBusy;
  if (!Done(app::ImportIntoStore(*prefs, data, *progress), log, "nothing was imported", t)) {
    return kExitFailed;
  }
  t.out << "entrena: progreso importado de " << file.string();
  // The history is optional here: an import without one prints no count.
  if (progress->history) Workouts(progress->history->size(), t);
  t.out << "; entrena undo-import lo deshace" << std::endl;
  return kExitOk;
}

int UndoImport(const fs::path& data, Terminal& t) {
  engine::Log log;
  auto prefs = OpenStore(data, log, t);
  if (!prefs) return kExitStoreBusy;
  if (!Done(app::UndoImportInStore(*prefs, data), log, "nothing was changed", t)) {
    return kExitFailed;
  }
  t.out << "entrena: se ha vuelto al progreso de antes de la última importación";
  // Counted from the store after the undo, so this is the restored number.
  Workouts(app::Workouts(*prefs).size(), t);
  t.out << std::endl;
  return kExitOk;
}

}  // namespace cli
