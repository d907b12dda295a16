#pragma once

// A structured picture of what the app shows, built after a frame: one shape for every host
// (the terminal renders it as lines, the browser as a page). Its JSON form is the contract of
// hosts/common/screen_model.schema.json, which the page's type is generated from: change the
// schema with it.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.hpp"
#include "engine/core/runtime.hpp"
#include "hosts/common/driver.hpp"

namespace host {

// A rectangle in the 1080x1920 reference canvas, origin top left.
struct NodeRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const NodeRect&) const = default;
};

// The display fields below change nothing the app does; the browser draws them.
struct NodeText {
  std::string value;
  float fontSize = 40;
  bool bold = false;
  std::string alignment = "center";
  std::string color;
  bool operator==(const NodeText&) const = default;
};

struct NodeImage {
  std::string sprite;  // the picture on show (the override when set); "" for none
  float fill = 1;      // 0..1
  std::string fillMethod = "horizontal";
  std::string color;  // a tint
  bool operator==(const NodeImage&) const = default;
};

struct NodeButton {
  // The text of the button's own Text, else of its first active child with an enabled Text;
  // "" when there is none.
  std::string label;
  // Pressing it does nothing: no handler is bound in content or added by the app. This is how
  // the app leaves its locked buttons (a locked twin of a button, a level not reached yet).
  bool locked = false;
  std::optional<int> labelNode;  // the node whose text is the label, when it is another node
  bool operator==(const NodeButton&) const = default;
};

struct NodeInput {
  std::string text;
  std::string placeholder;
  bool operator==(const NodeInput&) const = default;
};

// The background of the node's own UI rectangle.
struct NodeBackground {
  std::string color;
  float cornerRadius = 0;
  bool operator==(const NodeBackground&) const = default;
};

// One visible UI thing: an object active in the hierarchy with at least one of the parts, or
// the object of the model's web view.
struct ScreenNode {
  int id = 0;        // stable while the object lives (see NodeIds)
  std::string path;  // the object's path
  // Its own rectangle, else the nearest ancestor's; none when neither has one.
  std::optional<NodeRect> rect;
  bool timer = false;                        // its text is a workout's remaining time
  std::optional<NodeBackground> background;  // when its own rectangle has a visible colour
  std::optional<NodeText> text;              // an enabled Text that is not blank
  std::optional<NodeImage> image;
  std::optional<NodeButton> button;  // an enabled Button
  std::optional<NodeInput> input;    // an enabled InputField
  bool operator==(const ScreenNode&) const = default;
};

// A web view showing, or hidden.
struct ScreenWeb {
  int id = 0;
  std::string path;
  bool visible = false;
  std::array<int, 4> margins{};  // left, top, right, bottom
  int textZoom = 100;
  std::string url;  // the last address loaded

  // What a host that shows the page in a frame of its own adds (see ScreenModelBuilder).
  struct Frame {
    std::string page;  // where that host serves the view's page; "" when it cannot
    long load = 0;     // counts the view's loads
    std::vector<std::pair<long, std::string>> scripts;  // the latest bridge scripts, by number
    bool operator==(const Frame&) const = default;
  };
  std::optional<Frame> frame;
  bool operator==(const ScreenWeb&) const = default;
};

// A video player or an audio source.
struct ScreenClip {
  int id = 0;
  std::string path;
  std::string clip;  // the clip's file name; "" for none
  bool playing = false;
  bool loop = false;
  float length = 0;                // the clip's length in seconds; 0 when unknown
  std::optional<float> volume;     // 0..1, for audio sources
  std::optional<float> startedAt;  // running time it started at, while playing
  bool ignorePause = false;        // an audio source heard through the global pause
  bool operator==(const ScreenClip&) const = default;
};

// A clip played once over an audio source; `seq` counts them from the start of the run.
struct ScreenOneShot {
  long seq = 0;
  int id = 0;
  std::string path;
  std::string clip;
  bool operator==(const ScreenOneShot&) const = default;
};

// An object drawn in 3D with its animation parameters.
struct ScreenModelObject {
  int id = 0;
  std::string path;
  std::string model;
  engine::Vec3 position;
  engine::Quat rotation;
  std::map<std::string, bool> parameters;
  // The UI rectangle it is drawn in, and that rectangle's object; none: drawn in the world,
  // through the camera.
  std::optional<NodeRect> stage;
  std::string stagePath;
  bool operator==(const ScreenModelObject&) const = default;
};

struct ScreenCamera {
  engine::Vec3 position;
  engine::Quat rotation;
  float fieldOfView = 60;
  bool operator==(const ScreenCamera&) const = default;
};

struct ScreenPose {
  engine::Vec3 position;
  engine::Quat rotation;
  bool operator==(const ScreenPose&) const = default;
};

// The simulated AR world: its detected planes and the placement marker.
struct ScreenAr {
  std::vector<ScreenPose> planes;
  std::optional<ScreenPose> marker;  // set while the marker shows
  bool operator==(const ScreenAr&) const = default;
};

struct ScreenModel {
  std::string scene;  // the active scene; "" before the first
  long frame = 0;
  double time = 0;
  bool paused = false;          // the global audio pause
  bool workoutRunning = false;  // a workout's timer is counting down
  bool progressScreen = false;  // the person's progress is on screen
  bool unsaved = false;  // the store could not write the latest progress (a full or read-only disk)
  std::vector<ScreenNode> nodes;  // in drawing order (load order, parents before children)
  std::optional<ScreenWeb> web;
  std::vector<ScreenClip> videos;
  std::vector<ScreenClip> audio;
  std::vector<ScreenOneShot> oneShots;  // the latest kOneShotsKept, oldest first
  std::vector<ScreenModelObject> models;
  std::optional<ScreenCamera> camera;
  std::optional<ScreenAr> ar;  // set in scenes that cast against the AR world

  // The node with `id`, or nullptr.
  const ScreenNode* Node(int id) const;
  // Whether the two show the same: everything but the frame count and the running time, which
  // reach the screen only inside the texts that show them.
  bool ShowsSameAs(const ScreenModel& other) const;
  nlohmann::json ToJson() const;
};

// Builds screen models of one runtime, remembering what is needed from one to the next (the
// one-shots and clip starts already seen, where each object's parts are). A clip that started
// and ended since the last model is in `oneShots`, so it is heard once all the same.
class ScreenModelBuilder {
 public:
  static constexpr std::size_t kOneShotsKept = 32;

  // Fills in what a host's web view backend knows of the model's web view.
  using WebDescriber = std::function<void(ScreenWeb&)>;

  explicit ScreenModelBuilder(Driver& driver, WebDescriber describeWeb = {})
      : driver_(driver), describeWeb_(std::move(describeWeb)) {}
  // The whole model, every object looked at.
  ScreenModel Build();
  // Brings `model`, the last one this builder made, up to what the app shows now, and returns
  // the change as a JSON Patch against its ToJson() of before (empty: nothing shows otherwise;
  // the frame count and time then stay as they were). Only the objects whose shown state
  // changed (Runtime::TakeShownChanges) are looked at again, with the few values of the whole
  // screen (scene, pause, roles, web view, camera, AR world, one-shots); the parts of objects
  // that came or went are put in or taken out at their place in load order. After a scene
  // load, or a change of which objects hold web views, roles or AR planes, it builds the model
  // whole and compares the two.
  nlohmann::json Update(ScreenModel& model);

 private:
  // The model's lists of parts, one entry at most per object, in load order.
  enum List { kNodes, kVideos, kAudio, kModels, kLists };
  // What one object adds to the model.
  struct Parts {
    std::optional<ScreenNode> node;
    std::optional<ScreenClip> video, audio;
    std::optional<ScreenModelObject> model;
  };
  // Where an object's parts are in the model's lists (-1: not there).
  struct Place {
    std::array<int, kLists> at{-1, -1, -1, -1};
  };
  using ObjectKey = std::weak_ptr<const engine::Object>;
  Parts PartsOf(engine::Object& o);
  // The values of the whole screen: everything but the objects' parts.
  void FillWhole(ScreenModel& model);
  const engine::Object* ShownWebObject() const;
  // Whether the objects that hold web views, roles and AR planes are still those kept: none of
  // the changed `objects` came into or left one of those lists.
  bool HoldersStand(const std::vector<std::weak_ptr<engine::Object>>& objects) const;
  nlohmann::json Rebuild(ScreenModel& model);

  Driver& driver_;
  WebDescriber describeWeb_;
  std::map<int, int> oneShotsSeen_;  // audio node id -> its one-shot count last seen
  long startsSeen_ = 0;              // the latest engine::ClipStarts number looked at
  std::vector<ScreenOneShot> oneShots_;
  long nextOneShot_ = 1;
  // Kept from the last Build, and kept up to date by Update.
  std::map<ObjectKey, Place, std::owner_less<>> places_;  // objects with parts in the model
  std::array<std::vector<Place*>, kLists> owners_;        // each list's entries' places
  std::vector<ObjectKey> webViews_;                       // active objects with an enabled WebView
  std::vector<ObjectKey> roleHolders_;                    // see app::HasScreenRoles
  std::vector<ObjectKey> arPlanes_;                       // active objects with an ARPlane
  const engine::Object* webObject_ = nullptr;             // the web view's object on show
  std::vector<int> timers_;                               // the ids of the nodes that are timers
};

}  // namespace host
