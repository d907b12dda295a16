#pragma once

// One input from the page (the body of POST /input), read and checked on a server thread
// before it goes to the frame thread. One object whose "type" says what it is:
//   {"type": "press", "id": ID}                    a click on the button of node ID
//   {"type": "type", "id": ID, "text": "..."}      the end of editing of the field of node ID
//   {"type": "touch", "finger": N, "phase": "began", "x": X, "y": Y}
//                                                  screen pixels, y up from the bottom edge
//   {"type": "camera", "position": [x, y, z], "rotation": [x, y, z, w]}
//   {"type": "plane", "height": H}  {"type": "noplanes"}
//   {"type": "xr", "session": "immersive-ar" | null}   a device's AR session starts or ends
//   {"type": "hit", "position": [x, y, z] | null, "rotation": [x, y, z, w]}
//                                                  its hit under the centre of the screen
//   {"type": "planes", "planes": [{"position": P, "rotation": R, "halfExtent": H}, ...]}
//   {"type": "web", "id": ID, "load": N, "event": "started|loaded|error|fromPage", "text": "..."}

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/state/progress_file.hpp"
#include "engine/core/math.hpp"
#include "engine/ui/input.hpp"
#include "engine/xr/xr.hpp"

namespace web {

struct PressInput {
  int id = 0;
};
struct TypeInput {
  int id = 0;
  std::string text;
};
struct TouchInput {
  int finger = 0;
  engine::TouchPhase phase = engine::TouchPhase::Began;
  float x = 0, y = 0;
};
struct CameraInput {
  engine::Vec3 position;
  engine::Quat rotation;
};
struct PlaneInput {
  float height = 0;
};
struct NoPlanesInput {};
struct DeviceSessionInput {
  bool running = false;
};
struct DeviceHitInput {
  std::optional<engine::Pose> hit;
};
struct DevicePlanesInput {
  std::vector<engine::DetectedPlane> planes;
};
struct WebEventInput {
  int id = 0;
  long load = 0;  // which load of the view the event belongs to
  std::string event;
  std::string text;
};

// GET /export: the progress file of what the store holds, built on the frame thread.
struct ExportInput {};
// POST /import: a progress file already read and checked whole; applied all at once.
struct ImportInput {
  app::Progress progress;
  std::optional<std::size_t> agreed;  // the stored sessions the person agreed to replace
};
// POST /import/undo: puts back the progress the last import replaced.
struct UndoImportInput {};

using PageInput = std::variant<PressInput, TypeInput, TouchInput, CameraInput, PlaneInput,
                               NoPlanesInput, DeviceSessionInput, DeviceHitInput, DevicePlanesInput,
                               WebEventInput, ExportInput, ImportInput, UndoImportInput>;

struct ParsedInput {
  PageInput input;
  std::string error;  // why the input was refused; "" when it was understood
};

inline constexpr std::size_t kMaxInputText = 4096;
inline constexpr int kMaxInputDepth = 8;
inline constexpr std::size_t kMaxInputBytes = std::size_t{64} << 10;
inline constexpr std::size_t kMaxDevicePlanes = 64;

// Reads one input. `model` is the screen model last published (may be null): a press or a
// typing must name a node that shows a button or a field in it, a web event the web view.
ParsedInput ParseInput(std::string_view body, const nlohmann::json* model);

}  // namespace web
