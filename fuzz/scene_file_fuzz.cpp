// Fuzzes the scene and template loader: the input becomes scenes/Fuzz.json of a small content
// folder holding the shipped templates and assets (and, after a line "#template",
// templates/T.json), which is loaded with every app component the registry knows (checking it
// first) and run for a few frames; T is then instantiated.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "app/components.hpp"
#include "engine/content/scene_file.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/prefs.hpp"
#include "engine/core/runtime.hpp"

namespace {

namespace fs = std::filesystem;

// A RAM disk when there is one: the store syncs every commit.
fs::path TempBase() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

// A content folder with the files the fuzzed scene may name, made once per process.
struct Folder {
  fs::path root;
  fs::path data;
  engine::Registry registry;

  Folder() {
    std::string name = (TempBase() / "entrena-fuzz-scene-XXXXXX").string();
    if (!mkdtemp(name.data())) std::abort();
    root = fs::path(name) / "content";
    data = fs::path(name) / "data";
    for (const char* dir : {"scenes", "templates", "assets", "shipped"}) {
      fs::create_directories(root / dir);
    }
    fs::create_directories(data);
    WriteFile(root / "app.json", R"({"startScene": "Fuzz"})");
    WriteFile(root / "templates" / "Dot.json",
              R"({"name": "Dot", "components": [{"type": "Text", "text": "."}]})");
    // The shipped templates and assets, so that fuzzed copies of shipped scenes get far.
    const fs::path shipped = ENTRENA_SOURCE_CONTENT;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(shipped / "templates", ec)) {
      fs::copy_file(entry.path(), root / "templates" / entry.path().filename(), ec);
    }
    for (const auto& entry : fs::directory_iterator(shipped / "assets", ec)) {
      fs::copy_file(entry.path(), root / "assets" / entry.path().filename(), ec);
    }
    for (const char* picture : {"a.png", "boton_bloqueado.png"}) {
      WriteFile(root / "assets" / picture, "png");
    }
    for (const char* clip : {"beep.wav", "tutorial.wav"}) {
      fs::copy_file(ENTRENA_FIXTURES "/cli/assets/beep.wav", root / "assets" / clip, ec);
    }
    WriteFile(root / "shipped" / "page.html", "<p>hola</p>");
    app::RegisterAppComponents(registry);
  }
};

bool NamesItsFile(const std::string& error) {
  return error.starts_with("scenes/Fuzz.json") || error.starts_with("templates/") ||
         error.starts_with("app.json");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Folder folder;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find("\n#template\n");
  WriteFile(folder.root / "scenes" / "Fuzz.json", input.substr(0, split));
  const fs::path templ = folder.root / "templates" / "T.json";
  if (split == std::string_view::npos) {
    fs::remove(templ);
  } else {
    WriteFile(templ, input.substr(split + 11));
  }

  // Only the two fuzzed files are read and checked: the shipped templates do not change between
  // runs, and checking them all each time would cost most of a run. A scene's errors reach the
  // log as it loads.
  auto content = std::make_shared<engine::Content>(folder.root, folder.registry);
  engine::Runtime rt(folder.registry, std::make_unique<engine::MemoryPrefs>());
  rt.Shared<engine::Paths>() = {folder.root, (folder.root / "shipped").string(), folder.data};
  rt.SetSceneSource(content);
  rt.LoadScene("Fuzz");
  rt.ApplyPendingLoads();
  for (int i = 0; i < 3; ++i) rt.Tick(1.0f / 60);
  if (auto plan = content->PlanTemplate("T", rt.GetLog())) {
    rt.Instantiate(engine::Template(std::make_shared<engine::AssetData>(
                       engine::AssetData{engine::AssetKind::Template, "T", 0})),
                   {}, {});
    rt.Tick(1.0f / 60);
  }
  // Every complaint about content names the file it is about.
  for (const std::string& line : rt.GetLog().Lines()) {
    if (!line.starts_with("error: ")) continue;
    const std::string error = line.substr(7);
    if (error.find(".json") == std::string::npos || NamesItsFile(error)) continue;
    if (error.starts_with("Content::")) continue;  // the summary after the file's own lines
    std::fprintf(stderr, "an error that names no file: %s\n", error.c_str());
    std::abort();
  }
  return 0;
}
