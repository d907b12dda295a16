// The lookups over the scenes (the current camera, the AR tracking and planes, the first
// component of a type) keep their last answer while the scenes' structure stays as it was:
// every kind of structural change must reach the next lookup.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/runtime.hpp"
#include "engine/ui/input.hpp"
#include "engine/xr/xr.hpp"
#include "tests/support/registry.hpp"

namespace {

using engine::Camera;
using engine::Object;
using engine::Runtime;

// Scene "A": cameras on "First" and "Second", a bare "Empty", a disabled camera on "Off", a
// camera on the inactive "Hidden", an AR session on "Session" and a raycast manager; scene "B"
// holds nothing. The camera of "First" looks 45 degrees down from 1.5 m up.
struct Rooms {
  // The runtime is constructed from the registry, so the registry is declared first and destroyed
  // last.
  test_support::EngineRegistry registry;
  std::shared_ptr<engine::CodeScenes> scenes = std::make_shared<engine::CodeScenes>();
  std::unique_ptr<Runtime> rt;
  // Set by the builder of scene "A" and owned by the runtime. It is valid only while "Origin"
  // lives: a test that loads "B" and casts rays afterwards must keep "Origin" first.
  engine::ARRaycastManager* manager = nullptr;

  Rooms() {
    rt = std::make_unique<Runtime>(registry, std::make_unique<engine::MemoryPrefs>());
    rt->SetSceneSource(scenes);
    // The builder captures `this` and runs when "A" is loaded, so a Rooms must stay where it was
    // constructed. The order of creation matters: the lookups prefer earlier objects, and "Empty"
    // comes before "Session".
    scenes->Scene("A", [this](Runtime& r) {
      auto& first = r.CreateObject("First");
      first.AddComponent<Camera>();
      first.SetPositionAndRotation({0, 1.5f, 0}, engine::AngleAxis(45, {1, 0, 0}));
      r.CreateObject("Second").AddComponent<Camera>();
      r.CreateObject("Empty");
      r.CreateObject("Off").AddComponent<Camera>().enabled_ = false;
      auto& hidden = r.CreateObject("Hidden");
      // Switched off before the camera is added, so the camera has never been on an active object.
      hidden.SetActive(false);
      hidden.AddComponent<Camera>();
      r.CreateObject("Session").AddComponent<engine::ARSession>();
      manager = &r.CreateObject("Origin").AddComponent<engine::ARRaycastManager>();
    });
    scenes->Scene("B", [](Runtime&) {});
    Load("A");
  }
  // LoadScene only asks for the load; applying it here lets the caller see the new scene without
  // running a frame.
  void Load(const std::string& name) {
    rt->LoadScene(name);
    rt->ApplyPendingLoads();
  }
  // The path must name an existing object, which may be inactive: the tests reach "Hidden" this
  // way to switch it on.
  Object& At(const std::string& path) { return *rt->FindPath(path); }
  Camera& CameraOf(const std::string& path) { return *At(path).GetComponent<Camera>(); }
  std::string Current() {
    Camera* camera = Camera::Current(*rt);
    return camera ? camera->GetObject().Name() : "none";
  }
  std::string FirstSession() {
    auto* session = rt->FindObjectOfType<engine::ARSession>();
    return session ? session->GetObject().Name() : "none";
  }
  // The trackable ids the centre ray meets, nearest first.
  std::vector<int> Hits() {
    // The order of the hits is kept, since the "move" case depends on it.
    std::vector<engine::ARRaycastHit> hits;
    manager->Raycast(540, 960, hits, engine::kPlanes);
    std::vector<int> ids;
    for (const auto& h : hits) ids.push_back(h.trackableId);
    return ids;
  }
  // A floor plane of the room on a new object.
  engine::ARPlane& AddPlane(const std::string& name, float height) {
    auto& o = rt->CreateObject(name);
    o.SetPosition({0, height, 0});
    return o.AddComponent<engine::ARPlane>();
  }
};

// One row of a table of tests. `setUp` may be empty. The version test reads only `name` and
// `change`; the others compare `expected` with the lookup made after the change.
struct Change {
  const char* name;
  std::function<void(Rooms&)> setUp;  // before the lookup that is then kept
  std::function<void(Rooms&)> change;
  std::string expected;
};

// The version is what tells a kept answer that it is out of date, so it must move even when no
// lookup would answer differently, as when a camera on an inactive object is disabled. Only a
// difference is asked for, not a step of one.
TEST(Lookups, EveryStructuralChangeMovesTheStructureVersion) {
  const std::vector<Change> changes = {
      {"create", {}, [](Rooms& r) { r.rt->CreateObject("New"); }, ""},
      {"attach", {}, [](Rooms& r) { r.At("Empty").AddComponent<engine::ARSession>(); }, ""},
      {"enable", {}, [](Rooms& r) { r.CameraOf("Off").SetEnabled(true); }, ""},
      {"disable on an inactive object",
       {},
       [](Rooms& r) { r.CameraOf("Hidden").SetEnabled(false); },
       ""},
      {"disable", {}, [](Rooms& r) { r.CameraOf("First").SetEnabled(false); }, ""},
      {"destroy now", {}, [](Rooms& r) { r.rt->DestroyNow(r.At("Second")); }, ""},
      {"destroy at the end of the frame",
       {},
       [](Rooms& r) {
         r.rt->Destroy(r.At("Second"));
         r.rt->Tick(0.01f);
       },
       ""},
      {"switch off", {}, [](Rooms& r) { r.At("First").SetActive(false); }, ""},
      {"switch on", {}, [](Rooms& r) { r.At("Hidden").SetActive(true); }, ""},
      {"tag", {}, [](Rooms& r) { r.At("Second").SetTag("MainCamera"); }, ""},
      {"keep", {}, [](Rooms& r) { r.rt->Keep(r.At("Second")); }, ""},
      {"load", {}, [](Rooms& r) { r.Load("B"); }, ""},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    Rooms r;
    const auto before = r.rt->StructureVersion();
    c.change(r);
    EXPECT_NE(r.rt->StructureVersion(), before);
  }
  // The other side of the rule: if moves or plain frames changed the version, the lookups would
  // lose their kept answers all the time. It also shows that in the "destroy at the end of the
  // frame" case the destruction moves the version, not the Tick.
  Rooms r;
  const auto before = r.rt->StructureVersion();
  r.At("First").SetPositionAndRotation({1, 2, 3}, engine::Quat{});
  r.rt->Tick(0.01f);
  EXPECT_EQ(r.rt->StructureVersion(), before) << "moving an object or a frame changes nothing";
}

// Runs each change in a fresh Rooms, with one lookup before it and one after. Without the first
// lookup there would be no kept answer, and a change that failed to replace it would go unnoticed.
void ExpectSeen(const std::vector<Change>& changes,
                const std::function<std::string(Rooms&)>& lookup) {
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    Rooms r;
    if (c.setUp) c.setUp(r);
    lookup(r);  // the answer that the change must replace
    c.change(r);
    EXPECT_EQ(lookup(r), c.expected);
  }
}

// An enabled camera on an active object tagged "MainCamera" wins over earlier untagged ones; with
// no such camera, the first usable one is current. Several cases tag the object in `setUp`,
// because otherwise "First" would stay the answer and the change would not show.
TEST(Lookups, TheCurrentCameraFollowsEveryStructuralChange) {
  // Returns a function that fits both `setUp` and `change`. It keeps only the pointer to the path,
  // which is enough for string literals.
  auto tag = [](const char* path) { return [path](Rooms& r) { r.At(path).SetTag("MainCamera"); }; };
  ExpectSeen(
      {
          {"before any change", {}, [](Rooms&) {}, "First"},
          {"create",
           {},
           [](Rooms& r) {
             auto& o = r.rt->CreateObject("New");
             o.SetTag("MainCamera");
             o.AddComponent<Camera>();
           },
           "New"},
          {"attach", tag("Empty"), [](Rooms& r) { r.At("Empty").AddComponent<Camera>(); }, "Empty"},
          {"enable", tag("Off"), [](Rooms& r) { r.CameraOf("Off").SetEnabled(true); }, "Off"},
          {"disable", {}, [](Rooms& r) { r.CameraOf("First").SetEnabled(false); }, "Second"},
          {"destroy now", {}, [](Rooms& r) { r.rt->DestroyNow(r.At("First")); }, "Second"},
          {"destroy at the end of the frame",
           {},
           [](Rooms& r) {
             // Destroy waits for the end of the frame, so a Tick has to run before the second
             // lookup.
             r.rt->Destroy(r.At("First"));
             r.rt->Tick(0.01f);
           },
           "Second"},
          {"switch off", {}, [](Rooms& r) { r.At("First").SetActive(false); }, "Second"},
          {"switch on", tag("Hidden"), [](Rooms& r) { r.At("Hidden").SetActive(true); }, "Hidden"},
          {"tag", {}, tag("Second"), "Second"},
          {"untag", tag("Second"), [](Rooms& r) { r.At("Second").SetTag(""); }, "First"},
          // The kept set is looked through after the loaded scenes.
          {"keep", {}, [](Rooms& r) { r.rt->Keep(r.At("First")); }, "Second"},
          {"load", {}, [](Rooms& r) { r.Load("B"); }, "none"},
      },
      [](Rooms& r) { return r.Current(); });
}

// "Empty" was created before "Session", so a session attached to it becomes the first one even
// while the other is still there.
TEST(Lookups, TheFirstComponentOfATypeFollowsEveryStructuralChange) {
  // Serves as preparation in "create", where the old session would otherwise be found first, and
  // as the change itself in "destroy now".
  auto noSession = [](Rooms& r) { r.rt->DestroyNow(r.At("Session")); };
  ExpectSeen(
      {
          {"before any change", {}, [](Rooms&) {}, "Session"},
          {"create", noSession,
           [](Rooms& r) { r.rt->CreateObject("New").AddComponent<engine::ARSession>(); }, "New"},
          // Enabled or not, a component counts; its object must be active.
          {"attach",
           {},
           [](Rooms& r) { r.At("Empty").AddComponent<engine::ARSession>().SetEnabled(false); },
           "Empty"},
          {"destroy now", {}, noSession, "none"},
          {"destroy at the end of the frame",
           {},
           [](Rooms& r) {
             r.rt->Destroy(r.At("Session"));
             r.rt->Tick(0.01f);
           },
           "none"},
          {"switch off", {}, [](Rooms& r) { r.At("Session").SetActive(false); }, "none"},
          {"switch on", [](Rooms& r) { r.At("Hidden").AddComponent<engine::ARSession>(); },
           [](Rooms& r) { r.At("Hidden").SetActive(true); }, "Hidden"},
          {"keep",
           [](Rooms& r) {
             // Before the change the answer is "Empty", as loaded scenes come before the kept set.
             // Once both are kept, "Session" is first because it was kept first, although it was
             // created later.
             r.At("Empty").AddComponent<engine::ARSession>();
             r.rt->Keep(r.At("Session"));
           },
           [](Rooms& r) { r.rt->Keep(r.At("Empty")); }, "Session"},
          {"load", {}, [](Rooms& r) { r.Load("B"); }, "none"},
      },
      [](Rooms& r) { return r.FirstSession(); });
}

// Tracking runs when there is no session at all or when at least one is enabled on an active
// object. It stops when sessions exist but none of them is running, which is why destroying a
// disabled session starts it again.
TEST(Lookups, TheTrackingFollowsEverySessionChange) {
  auto off = [](Rooms& r) { r.At("Session").GetComponent<engine::ARSession>()->SetEnabled(false); };
  ExpectSeen(
      {
          {"before any change", {}, [](Rooms&) {}, "tracking"},
          {"create", off,
           [](Rooms& r) { r.rt->CreateObject("New").AddComponent<engine::ARSession>(); },
           "tracking"},
          {"attach", [](Rooms& r) { r.rt->DestroyNow(r.At("Session")); },
           [](Rooms& r) { r.At("Empty").AddComponent<engine::ARSession>().SetEnabled(false); },
           "stopped"},
          {"enable", off,
           [](Rooms& r) { r.At("Session").GetComponent<engine::ARSession>()->SetEnabled(true); },
           "tracking"},
          {"disable", {}, off, "stopped"},
          {"destroy", off, [](Rooms& r) { r.rt->DestroyNow(r.At("Session")); }, "tracking"},
          {"switch off", {}, [](Rooms& r) { r.At("Session").SetActive(false); }, "stopped"},
          {"switch on", [](Rooms& r) { r.At("Session").SetActive(false); },
           [](Rooms& r) { r.At("Session").SetActive(true); }, "tracking"},
          // A kept session that is switched off stops the tracking of the next scene too.
          {"keep", off,
           [](Rooms& r) {
             // Keeping the session carries it over to "B". Without this line the case would be the
             // same as "load" below, where the tracking runs again.
             r.rt->Keep(r.At("Session"));
             r.Load("B");
           },
           "stopped"},
          {"load", off, [](Rooms& r) { r.Load("B"); }, "tracking"},
      },
      [](Rooms& r) { return engine::XrTracking(*r.rt) ? "tracking" : "stopped"; });
}

// Plane ids count up from 1 in each fresh Rooms, and a plane keeps its id when it is disabled and
// enabled again. With "First" switched off, the remaining camera on "Second" was never raised or
// turned down, and no plane is met.
TEST(Lookups, TheRaycastMeetsThePlanesOfEveryStructuralChange) {
  auto ids = [](Rooms& r) {
    // Each id is followed by a space, so one hit reads "1 " and no hit gives an empty text.
    std::string text;
    for (int id : r.Hits()) text += std::to_string(id) + " ";
    return text;
  };
  auto floor = [](Rooms& r) { r.AddPlane("Floor", 0); };
  auto plane = [](Rooms& r) { return r.At("Floor").GetComponent<engine::ARPlane>(); };
  ExpectSeen(
      {
          {"create", {}, floor, "1 "},
          {"attach", {}, [](Rooms& r) { r.At("Empty").AddComponent<engine::ARPlane>(); }, "1 "},
          {"disable", floor, [plane](Rooms& r) { plane(r)->SetEnabled(false); }, ""},
          {"enable",
           [floor, plane](Rooms& r) {
             floor(r);
             plane(r)->SetEnabled(false);
           },
           [plane](Rooms& r) { plane(r)->SetEnabled(true); }, "1 "},
          {"destroy", floor, [](Rooms& r) { r.rt->DestroyNow(r.At("Floor")); }, ""},
          {"switch off", floor, [](Rooms& r) { r.At("Floor").SetActive(false); }, ""},
          {"switch on",
           [floor](Rooms& r) {
             floor(r);
             r.At("Floor").SetActive(false);
           },
           [](Rooms& r) { r.At("Floor").SetActive(true); }, "1 "},
          // Moved below another, the plane is met second: where planes are is read each time.
          {"move",
           [floor](Rooms& r) {
             floor(r);
             // Seen from 1.5 m up, the table at 0.5 is met before the floor at 0, so the kept
             // answer is "2 1 ".
             r.AddPlane("Table", 0.5f);
           },
           [](Rooms& r) {
             // Raises plane 1 to 1 m, above the table, which turns the order into "1 2 ". A move
             // leaves the structure version as it was, so a lookup that kept positions along with
             // the planes would still answer "2 1 ".
             r.At("Floor").SetPosition({0, 1, 0});
           },
           "1 2 "},
          {"a camera switched off", floor, [](Rooms& r) { r.At("First").SetActive(false); }, ""},
          {"keep",
           [floor](Rooms& r) {
             floor(r);
             // The ray needs a camera and the manager, so both must outlive scene "A".
             r.rt->Keep(r.At("First"));
             r.rt->Keep(r.At("Origin"));
           },
           [](Rooms& r) {
             // Kept before the load, or the floor would go with "A"; "B" is empty, so the hit can
             // only come from the kept set.
             r.rt->Keep(r.At("Floor"));
             r.Load("B");
           },
           "1 "},
      },
      ids);
}

}  // namespace
