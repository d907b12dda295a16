// What the browser host's frame thread spends on the screen model after a frame: the look that
// finds what changed and publishes it (web::ScreenPublisher::Look), on the outdoor machine's AR
// screen with a plane and the marker showing, with and without extra UI objects.
//
//   publish-cost [--content DIR] [--frames N]
//       both scenes in turns, the wall time of a look each, and their ratio
//   publish-cost [--content DIR] [--frames N] --only EXTRA still|text|camera|structure [--whole]
//       one scene, for callgrind: only the looks are collected, so
//       valgrind --tool=callgrind --collect-atstart=no build/release/bench/publish-cost ...
//       counts their instructions (divide the total by N)
//
// "still": nothing on screen changes between frames (the camera stands; the placement casts
// and finds the same pose). "text": one text of the scene's own changes every frame.
// "camera": the camera moves every frame (the marker follows it).
// "structure": the screen's menu button (a subtree of three objects, before the extra ones in
// load order) is switched off and on in turns, one change of structure every frame.
// "--whole": each look builds the model whole and compares it with the last, as serve's look
// did before it followed what changes (for comparison).

#include <valgrind/callgrind.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/prefs.hpp"
#include "engine/ui/ui.hpp"
#include "hosts/common/app_instance.hpp"
#include "hosts/common/driver.hpp"
#include "hosts/web/model_stream.hpp"

namespace {

constexpr double kFrame = 1.0 / 60;

struct Screen {
  std::unique_ptr<host::AppInstance> app;
  std::unique_ptr<host::Driver> driver;
  web::ModelStream stream;
  std::unique_ptr<web::ScreenPublisher> publisher;
  engine::Text* own = nullptr;     // a text of the scene's own
  engine::Object* menu = nullptr;  // a subtree of the scene's own
  long frame = 0;
  bool whole = false;
  std::unique_ptr<host::ScreenModelBuilder> builder;
  host::ScreenModel last;

  Screen(const std::string& content, int extra) {
    host::AppSetup setup;
    setup.content = content;
    setup.prefs = std::make_unique<engine::MemoryPrefs>();
    app = std::make_unique<host::AppInstance>(std::move(setup));
    driver = std::make_unique<host::Driver>(app->GetRuntime());
    publisher = std::make_unique<web::ScreenPublisher>(*driver, stream);
    builder = std::make_unique<host::ScreenModelBuilder>(*driver);
    engine::Runtime& rt = app->GetRuntime();
    if (const std::string why = rt.LoadSceneNow("CaminadoraAR"); !why.empty()) {
      std::fprintf(stderr, "publish-cost: %s\n", why.c_str());
      std::exit(2);
    }
    engine::Object& list = rt.CreateObject("Extra");
    list.AddComponent<engine::Canvas>();
    for (int i = 0; i < extra; ++i) {
      engine::Object& o = rt.CreateObject("Fila" + std::to_string(i), &list);
      auto& rect = o.AddComponent<engine::UiRect>();
      rect.SetY(static_cast<float>(i % 100) * 19);
      rect.SetHeight(18);
      o.AddComponent<engine::Text>().SetText("Fila " + std::to_string(i));
    }
    own = rt.FindPath("Maquina")->GetComponent<engine::Text>();
    menu = rt.FindPath("AR/Canvas/Menu");
    driver->Frames(10, kFrame);
    driver->Plane(0);
    driver->Frames(2, kFrame);
    publisher->Look(true);
    // Past the marker's first showing, which changes the structure once.
    for (int i = 0; i < 10; ++i) Step(false);
  }

  // One frame and the look after it; the look's nanoseconds.
  double Step(bool changeText, bool moveCamera = false, bool restructure = false) {
    ++frame;
    if (changeText) own->SetText("Caminadora " + std::to_string(frame));
    if (restructure) menu->SetActive(!menu->ActiveSelf());
    if (moveCamera) {
      driver->CameraPose({0, 1.6f, 0.001f * static_cast<float>(frame % 100)},
                         engine::AngleAxis(15, {1, 0, 0}));
    }
    driver->Frame(kFrame);
    const auto start = std::chrono::steady_clock::now();
    CALLGRIND_TOGGLE_COLLECT;
    if (whole) {
      host::ScreenModel model = builder->Build();
      if (!model.ShowsSameAs(last)) stream.Publish(model.ToJson());
      last = std::move(model);
    } else {
      publisher->Look(false);
    }
    CALLGRIND_TOGGLE_COLLECT;
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
        .count();
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string content = ENTRENA_BENCH_CONTENT;
  long frames = 600;
  int only = -1;
  bool text = false;
  bool camera = false;
  bool structure = false;
  bool whole = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--content" && i + 1 < argc) {
      content = argv[++i];
    } else if (arg == "--frames" && i + 1 < argc) {
      frames = std::atol(argv[++i]);
    } else if (arg == "--only" && i + 2 < argc) {
      only = std::atoi(argv[++i]);
      const std::string mode = argv[++i];
      text = mode == "text";
      camera = mode == "camera";
      structure = mode == "structure";
    } else if (arg == "--whole") {
      whole = true;
    } else {
      std::fprintf(stderr,
                   "usage: publish-cost [--content DIR] [--frames N] [--only EXTRA "
                   "still|text|camera|structure [--whole]]\n");
      return 2;
    }
  }
  if (only >= 0) {
    Screen screen(content, only);
    screen.whole = whole;
    const long before = screen.stream.Version();
    for (long f = 0; f < frames; ++f) screen.Step(text, camera, structure);
    std::printf("%ld looks, %ld publications, %d extra objects, %s\n", frames,
                screen.stream.Version() - before, only,
                text        ? "one text changing"
                : camera    ? "the camera moving"
                : structure ? "a subtree switched off and on"
                            : "still");
    return 0;
  }
  struct Row {
    const char* what;
    bool text, structure;
  };
  for (const Row& row :
       {Row{"nothing changing,", false, false}, Row{"one text changing,", true, false},
        Row{"a subtree on/off,", false, true}}) {
    Screen plain(content, 0);
    Screen big(content, 9900);
    double plainNs = 0, bigNs = 0;
    // Rounds in turns, so that the machine's moods fall on both.
    for (int round = 0; round < 10; ++round) {
      for (long f = 0; f < frames / 10; ++f) plainNs += plain.Step(row.text, false, row.structure);
      for (long f = 0; f < frames / 10; ++f) bigNs += big.Step(row.text, false, row.structure);
    }
    const double n = static_cast<double>(frames / 10 * 10);
    std::printf(
        "%-18s look after a frame: %9.0f ns with 9,900 extra objects, %9.0f ns without, "
        "%.2fx\n",
        row.what, bigNs / n, plainNs / n, bigNs / plainNs);
  }
  return 0;
}
