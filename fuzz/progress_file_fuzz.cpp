// Fuzzes the progress-file reader (inputs up to a few hundred KB, deep enough for any nesting to
// reach past its limit): a refused file says why in both languages; an accepted one, written
// back as the app writes it, reads back the same; and put in a store, what the store then
// exports reads back too.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/state/progress_file.hpp"
#include "engine/core/prefs.hpp"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "progress file: %s: %.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

bool Same(const app::Progress& a, const app::Progress& b) {
  return a.name == b.name && a.unlocks == b.unlocks && a.history == b.history;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  app::ProgressOutcome why;
  const auto progress = app::ParseProgress(text, why);
  if (!progress) {
    if (why.Ok() || why.error.empty() || app::SpanishReason(why).empty()) {
      Fail("refused without a reason", why.error);
    }
    return 0;
  }
  const std::string written = app::ProgressToJson(*progress);
  const auto again = app::ParseProgress(written, why);
  if (!again) Fail("its own writing is refused", why.error);
  if (!Same(*again, *progress)) Fail("reads back otherwise", written);

  engine::MemoryPrefs prefs;
  prefs.SetString("Usuario", "antes");
  app::AddWorkout(prefs, {"2026-01-01 08:00:00", "abs", 5});
  app::ApplyProgress(*progress, prefs);
  const std::string exported = app::ProgressToJson(app::ReadProgress(prefs));
  const auto exportedBack = app::ParseProgress(exported, why);
  if (!exportedBack) Fail("the store's export is refused", why.error);
  if (progress->name && exportedBack->name != progress->name) Fail("the name changed", exported);
  if (progress->history && exportedBack->history != progress->history) {
    Fail("the history changed", exported);
  }
  return 0;
}
