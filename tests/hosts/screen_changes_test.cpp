// The screen model follows what changes: every setter of what a front end shows tells the
// runtime, and ScreenModelBuilder::Update looks again only at what was told. A setter that does
// not tell leaves its change out of the update, which these tests catch by comparing each
// update with a whole build made beside it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/prefs.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/media.hpp"
#include "engine/ui/model.hpp"
#include "engine/ui/ui.hpp"
#include "hosts/common/app_instance.hpp"
#include "hosts/common/driver.hpp"
#include "hosts/common/screen_model.hpp"
#include "hosts/web/model_stream.hpp"
#include "tests/app/workout/world.hpp"
#include "tests/support/app_world.hpp"

namespace {

using nlohmann::json;

using workout_test::Asset;

// The cli fixture's menu (texts, a picture, a fill, a field, buttons, a label on a child, an
// audio source, a video player, a camera) with a locked button on "Note" and a model on
// "Coach", and two builders: `models`, which updates, and `whole`, which builds whole.
struct World {
  // Declaration order matters here: the driver is built on the app's runtime and both builders on
  // the driver, so the members must be constructed from top to bottom and destroyed in reverse.
  host::AppInstance app{app_test::MemorySetup(ENTRENA_FIXTURES "/cli")};
  host::Driver driver{app.GetRuntime()};
  host::ScreenModelBuilder models{driver};
  host::ScreenModelBuilder whole{driver};
  // Start reports an error as text, and an empty string means the app started. The button and the
  // model are added afterwards because they need objects the started scene provides.
  World() {
    EXPECT_EQ(app.Start(), "");
    O("Note").AddComponent<engine::Button>();
    O("Coach").AddComponent<engine::Model>().SetModel(
        Asset<engine::ModelAsset>(engine::AssetKind::Model, "coach"));
  }
  // The path must name an object that exists at that moment, since the result is dereferenced
  // directly. Objects that are switched off are found too, which the rows that switch
  // "Canvas/Secret" on rely on. Once an object is renamed, the old path no longer leads to it or
  // to what lies below it.
  engine::Object& O(const std::string& path) { return *app.GetRuntime().FindPath(path); }
  template <class T>
  T& C(const std::string& path) {
    // The object must carry a component of type T. A disabled component is still returned, so a
    // row can disable a text and then reach it again to enable it.
    return *O(path).GetComponent<T>();
  }
};

// One row of the table. A change has to alter something the model shows, because the test demands
// a patch that is not empty.
struct Change {
  // Printed through SCOPED_TRACE, so a failure names the row it came from.
  const char* what;
  // May be left empty as {}, and the test checks for that before calling it. What it does is
  // already part of the first model and so never counts as the change under test.
  std::function<void(World&)> before;  // sets the scene up before the first model
  std::function<void(World&)> change;
};

// Differs from the pictures the fixture shows; setting one that is already shown would be no
// change and would give no patch.
const engine::Picture kOther = Asset<engine::Picture>(engine::AssetKind::Picture, "otra.png");
const engine::AudioClip kTone = Asset<engine::AudioClip>(engine::AssetKind::AudioClip, "tono.wav");

// One row for every setter of what the screen model shows.
const Change kChanges[] = {
    {"Text::SetText", {}, [](World& w) { w.C<engine::Text>("Canvas/Play").SetText("Ya"); }},
    {"Text::SetFontSize", {}, [](World& w) { w.C<engine::Text>("Canvas/Play").SetFontSize(52); }},
    {"Text::SetBold", {}, [](World& w) { w.C<engine::Text>("Canvas/Play").SetBold(true); }},
    {"Text::SetAlignment",
     {},
     [](World& w) { w.C<engine::Text>("Canvas/Play").SetAlignment("left"); }},
    {"Text::SetColor",
     {},
     [](World& w) { w.C<engine::Text>("Canvas/Play").SetColor("#FF0000FF"); }},
    {"Text::SetText of a button's label on a child",
     {},
     [](World& w) { w.C<engine::Text>("Canvas/All/Label").SetText("Todos"); }},
    {"Image::SetSprite", {}, [](World& w) { w.C<engine::Image>("Canvas/Stop").SetSprite(kOther); }},
    {"Image::SetOverrideSprite",
     {},
     [](World& w) { w.C<engine::Image>("Canvas/Stop").SetOverrideSprite(kOther); }},
    {"Image::SetFillAmount",
     {},
     [](World& w) { w.C<engine::Image>("Canvas/Progress").SetFillAmount(0.25f); }},
    {"Image::SetFillMethod",
     {},
     [](World& w) { w.C<engine::Image>("Canvas/Progress").SetFillMethod("radial"); }},
    {"Image::SetColor",
     {},
     [](World& w) { w.C<engine::Image>("Canvas/Progress").SetColor("#00FF00FF"); }},
    {"Button::AddListener",
     {},
     [](World& w) { w.C<engine::Button>("Note").AddListener(nullptr, [] {}); }},
    {"Button::Bind", {}, [](World& w) { w.C<engine::Button>("Note").Bind({}); }},
    {"InputField::SetText",
     {},
     [](World& w) { w.C<engine::InputField>("Canvas/Name").SetText("Ana"); }},
    {"InputField::SetPlaceholder",
     {},
     [](World& w) { w.C<engine::InputField>("Canvas/Name").SetPlaceholder("Tu nombre"); }},
    {"InputField::Type", {}, [](World& w) { w.C<engine::InputField>("Canvas/Name").Type("Eva"); }},
    {"UiRect::SetX", {}, [](World& w) { w.C<engine::UiRect>("Canvas/Play").SetX(41); }},
    {"UiRect::SetY", {}, [](World& w) { w.C<engine::UiRect>("Canvas/Play").SetY(401); }},
    {"UiRect::SetWidth", {}, [](World& w) { w.C<engine::UiRect>("Canvas/Play").SetWidth(900); }},
    {"UiRect::SetHeight", {}, [](World& w) { w.C<engine::UiRect>("Canvas/Play").SetHeight(90); }},
    {"UiRect::SetRect",
     {},
     [](World& w) { w.C<engine::UiRect>("Canvas/Play").SetRect(40, 410, 1000, 150); }},
    {"UiRect::SetColor",
     {},
     [](World& w) { w.C<engine::UiRect>("Canvas/Play").SetColor("#FFFFFFFF"); }},
    {"UiRect::SetCornerRadius",
     [](World& w) { w.C<engine::UiRect>("Canvas/Play").SetColor("#FFFFFFFF"); },
     [](World& w) { w.C<engine::UiRect>("Canvas/Play").SetCornerRadius(24); }},
    {"UiRect::SetY of the rectangle a child is laid out in",
     {},
     [](World& w) { w.C<engine::UiRect>("Canvas/All").SetY(820); }},
    {"Object::SetName, in the paths below it",
     {},
     [](World& w) { w.O("Canvas").SetName("Lienzo"); }},
    {"Object::SetPosition",
     {},
     [](World& w) {
       // The position must differ from the one the fixture gives "Coach", or the setter would have
       // nothing to tell.
       w.O("Coach").SetPosition({1, 2, 4});
     }},
    {"Object::SetRotation",
     {},
     [](World& w) {
       w.O("Coach").SetRotation(engine::AngleAxis(30, {0, 1, 0}));
     }},
    {"Object::RotateAboutUp", {}, [](World& w) { w.O("Coach").RotateAboutUp(15); }},
    {"Model::SetModel",
     {},
     [](World& w) {
       w.C<engine::Model>("Coach").SetModel(
           Asset<engine::ModelAsset>(engine::AssetKind::Model, "otro"));
     }},
    {"Animator::SetBool",
     {},
     [](World& w) { w.C<engine::Animator>("Coach").SetBool("abdominales", true); }},
    {"Animator::Declare",
     {},
     [](World& w) { w.C<engine::Animator>("Coach").Declare("patada", false); }},
    {"AudioSource::SetClip",
     {},
     [](World& w) { w.C<engine::AudioSource>("Music").SetClip(kTone); }},
    {"AudioSource::Play", {}, [](World& w) { w.C<engine::AudioSource>("Music").Play(); }},
    {"AudioSource::Play again while playing",
     [](World& w) { w.C<engine::AudioSource>("Music").Play(); },
     [](World& w) {
       // The source is already playing in the first model, so only the restart is new. Half a
       // second passes first, so that the second Play comes in the middle of playback. The frame
       // cannot account for the patch by itself, as frames in which nothing changes give none.
       w.driver.Frame(0.5);
       w.C<engine::AudioSource>("Music").Play();
     }},
    {"AudioSource::Stop", [](World& w) { w.C<engine::AudioSource>("Music").Play(); },
     [](World& w) { w.C<engine::AudioSource>("Music").Stop(); }},
    {"AudioSource::Pause", [](World& w) { w.C<engine::AudioSource>("Music").Play(); },
     [](World& w) { w.C<engine::AudioSource>("Music").Pause(); }},
    {"AudioSource::UnPause",
     [](World& w) {
       // UnPause needs a source that was playing and is now paused, so both steps belong to the
       // setup.
       w.C<engine::AudioSource>("Music").Play();
       w.C<engine::AudioSource>("Music").Pause();
     },
     [](World& w) { w.C<engine::AudioSource>("Music").UnPause(); }},
    {"AudioSource::SetLoop", {}, [](World& w) { w.C<engine::AudioSource>("Music").SetLoop(true); }},
    {"AudioSource::SetVolume",
     {},
     [](World& w) { w.C<engine::AudioSource>("Music").SetVolume(0.5f); }},
    {"AudioSource::SetIgnorePause",
     {},
     [](World& w) { w.C<engine::AudioSource>("Music").SetIgnorePause(true); }},
    {"AudioSource::PlayOneShot",
     {},
     [](World& w) { w.C<engine::AudioSource>("Music").PlayOneShot(kTone); }},
    {"VideoPlayer::SetClip",
     {},
     [](World& w) {
       w.C<engine::VideoPlayer>("Video").SetClip(
           Asset<engine::VideoClip>(engine::AssetKind::VideoClip, "consejos.webm"));
     }},
    {"VideoPlayer::Play", {}, [](World& w) { w.C<engine::VideoPlayer>("Video").Play(); }},
    {"the global audio pause",
     {},
     [](World& w) { engine::SetAudioPaused(w.app.GetRuntime(), true); }},
    {"the camera's pose",
     {},
     [](World& w) {
       // The camera's pose is that of the object it sits on, so it is moved through the object and
       // not through the Camera component.
       w.O("Camera").SetPosition({0, 1.6f, 0});
     }},
    {"the camera's field of view",
     {},
     [](World& w) { w.C<engine::Camera>("Camera").fieldOfView = 50; }},
    {"a text, then a background that comes (which builds whole) in one look",
     {},
     [](World& w) {
       // The text alone could be patched at its node, while the new background calls for a whole
       // build. The text's change must still come through when both fall into the same look.
       w.C<engine::Text>("Canvas/Play").SetText("Ya");
       w.C<engine::UiRect>("Canvas/Progress").SetColor("#FFFFFFFF");
     }},
    // Changes of structure: the parts of what comes or goes are put in or taken out at their
    // place.
    {"an object switched on", {}, [](World& w) { w.O("Canvas/Secret").SetActive(true); }},
    {"a subtree in the middle switched off (a button and its label)",
     {},
     [](World& w) { w.O("Canvas/All").SetActive(false); }},
    {"a subtree in the middle switched on", [](World& w) { w.O("Canvas/All").SetActive(false); },
     [](World& w) { w.O("Canvas/All").SetActive(true); }},
    {"a button's label switched off",
     {},
     [](World& w) { w.O("Canvas/All/Label").SetActive(false); }},
    {"an object destroyed",
     {},
     [](World& w) { w.app.GetRuntime().DestroyNow(w.O("Canvas/Title")); }},
    {"a subtree destroyed at the end of the frame",
     {},
     [](World& w) {
       // Destroy waits for the end of the frame, unlike DestroyNow, so a frame has to run before
       // the update can find the subtree gone.
       w.app.GetRuntime().Destroy(w.O("Canvas/All"));
       w.driver.Frame(1.0 / 60);
     }},
    {"a button's label destroyed",
     {},
     [](World& w) { w.app.GetRuntime().DestroyNow(w.O("Canvas/All/Label")); }},
    {"a child added in the middle",
     {},
     [](World& w) {
       // The new node lands between existing ones. Nodes are addressed by their index, so those
       // after it all move up by one, and later operations in the patch have to count with that.
       engine::Object& o = w.app.GetRuntime().CreateObject("Pista", &w.O("Canvas/Stop"));
       o.AddComponent<engine::Text>().SetText("pista");
     }},
    {"a child added after a subtree that is off",
     {},
     [](World& w) {
       // A subtree that is off has no nodes in the model, so the place of the new node cannot be
       // read from its nearest sibling; it must follow the last node that does show.
       engine::Object& o = w.app.GetRuntime().CreateObject("Pie", &w.O("Canvas"));
       o.AddComponent<engine::UiRect>().SetColor("#000000FF");
     }},
    {"a first child given to a button (its label)",
     {},
     [](World& w) {
       // The button takes its label from a child's text, so the button's own node changes along
       // with the arrival of the child.
       w.app.GetRuntime().CreateObject("Etiqueta", &w.O("Note")).AddComponent<engine::Text>();
     }},
    {"a template instantiated",
     {},
     [](World& w) {
       w.app.GetRuntime().Instantiate(Asset<engine::Template>(engine::AssetKind::Template, "Dot"),
                                      {0, 0, 0}, {});
     }},
    {"a component attached to an object that showed nothing",
     {},
     [](World& w) { w.O("Canvas").AddComponent<engine::Image>(); }},
    {"a rectangle attached above a text and a model that have none (their rectangle, stage)",
     [](World& w) {
       // Neither the text nor the model on "Pin" has a rectangle of its own, so they take theirs
       // from above. The change then touches only "Note", yet what "Pin" shows must be worked out
       // again as well.
       engine::Object& pin = w.app.GetRuntime().CreateObject("Pin", &w.O("Note"));
       pin.AddComponent<engine::Text>();
       pin.AddComponent<engine::Model>().SetModel(
           Asset<engine::ModelAsset>(engine::AssetKind::Model, "coach"));
     },
     [](World& w) { w.O("Note").AddComponent<engine::UiRect>(); }},
    {"a text switched off",
     {},
     [](World& w) { w.C<engine::Text>("Canvas/Footer").SetEnabled(false); }},
    {"a text switched on", [](World& w) { w.C<engine::Text>("Canvas/Footer").SetEnabled(false); },
     [](World& w) { w.C<engine::Text>("Canvas/Footer").SetEnabled(true); }},
    {"a model, an audio source and a video switched off",
     {},
     [](World& w) {
       // Three kinds of parts leave the model in a single update, so taking one out must not
       // disturb the removal of the others.
       for (const char* path : {"Coach", "Music", "Video"}) w.O(path).SetActive(false);
     }},
    {"a model switched on", [](World& w) { w.O("Coach").SetActive(false); },
     [](World& w) { w.O("Coach").SetActive(true); }},
    {"several in one frame, with texts changed",
     [](World& w) { w.O("Canvas/Secret").SetActive(false); },
     [](World& w) {
       // Removals and insertions are mixed on purpose. The operations of a JSON patch apply one
       // after another, so each index must fit the list as the earlier operations left it, not the
       // list the look began with.
       w.C<engine::Text>("Canvas/Play").SetText("Ya");
       w.O("Canvas/All").SetActive(false);
       w.O("Canvas/Secret").SetActive(true);
       w.C<engine::Text>("Canvas/Secret").SetText("Visto");
       w.app.GetRuntime().DestroyNow(w.O("Canvas/Title"));
       w.app.GetRuntime().CreateObject("Pista", &w.O("Canvas/Stop")).AddComponent<engine::Text>();
       w.O("Music").SetActive(false);
       w.O("Canvas/Footer").SetActive(false);
       w.C<engine::InputField>("Canvas/Name").SetEnabled(false);
       // Off and on again cancel out, so the model on "Coach" must neither vanish nor appear
       // twice, and only its new position is left to show.
       w.O("Coach").SetActive(false);
       w.O("Coach").SetActive(true);
       w.O("Coach").SetPosition({0, 0, 2});
     }},
    {"a subtree switched off and on again in one frame",
     {},
     [](World& w) {
       // The subtree ends as it began, so its nodes must be neither lost nor doubled. The label's
       // new text is the one visible change, and gives the row the patch the test asks for.
       w.O("Canvas/All").SetActive(false);
       w.O("Canvas/All").SetActive(true);
       w.C<engine::Text>("Canvas/All/Label").SetText("Todos");
     }},
    {"an object switched on and off again in one frame",
     {},
     [](World& w) {
       // "Canvas/Secret" ends switched off and must leave no node behind, although it was switched
       // on in between. The text on "Canvas/Play" supplies the change that must reach the patch.
       w.O("Canvas/Secret").SetActive(true);
       w.O("Canvas/Secret").SetActive(false);
       w.C<engine::Text>("Canvas/Play").SetText("Ya");
     }},
    {"in an object kept across scenes, after the scene's",
     [](World& w) {
       // A kept object is listed after the scene's own objects. The places of nodes below "Canvas"
       // therefore have to be found in that later part of the order.
       w.app.GetRuntime().Keep(w.O("Canvas"));
       w.O("Canvas/All").SetActive(false);
     },
     [](World& w) {
       w.O("Canvas/All").SetActive(true);
       w.O("Canvas/Footer").SetActive(false);
       w.app.GetRuntime().CreateObject("Abajo", &w.O("Canvas")).AddComponent<engine::Text>();
     }},
    {"more objects than the runtime lists (a whole build)",
     {},
     [](World& w) {
       // The count must stay above the number of objects the runtime is willing to list. Below it,
       // the row would pass through ordinary patching and no longer reach the whole build.
       for (int i = 0; i < 5000; ++i) {
         w.app.GetRuntime().CreateObject("Fila", &w.O("Canvas/Stop")).AddComponent<engine::Text>();
       }
     }},
};

// Each row gets a fresh World, so no change leaks into the next row. One builder follows the
// change through Update, the other builds the same scene from nothing, and the two results must
// agree.
TEST(ScreenChanges, EveryChangeOfWhatShowsReachesAnUpdateAsAPatch) {
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.what);
    World w;
    if (c.before) c.before(w);
    // Built after the setup, so that only what the change does is left for the update to find.
    host::ScreenModel shown = w.models.Build();
    // The result is not needed; it lets the second builder see the same starting scene as the
    // first before anything changes.
    w.whole.Build();
    // Kept as a copy because Update alters the shown model in place, and the patch must later be
    // applied to the state from before.
    json before = shown.ToJson();
    c.change(w);
    // Update does two things at once: it brings the shown model up to date and returns the JSON
    // patch that describes the step. Both are checked below.
    const json patch = w.models.Update(shown);
    // ASSERT leaves the whole test function, so a row that fails here also keeps the later rows
    // from running; the EXPECT checks below let the loop go on.
    ASSERT_FALSE(patch.empty()) << "the change never reached the update";
    const host::ScreenModel now = w.whole.Build();
    EXPECT_TRUE(shown.ShowsSameAs(now)) << "updated:\n"
                                        << shown.ToJson().dump() << "\nbuilt whole:\n"
                                        << now.ToJson().dump();
    // The patch leads from the model of before to the model of now.
    before.patch_inplace(patch);
    // A front end that holds only the old model and the patch must arrive at the same model as the
    // builder that made the patch.
    EXPECT_EQ(before, shown.ToJson());
  }
}

TEST(ScreenChanges, NothingChangedPatchesNothing) {
  World w;
  host::ScreenModel shown = w.models.Build();
  const json before = shown.ToJson();
  // The frame count and the clock advance here, but on their own they must not cause a patch, or a
  // still screen would send one each frame.
  w.driver.Frames(10, 1.0 / 60);
  // Setting what is already shown changes nothing either.
  w.C<engine::Text>("Canvas/Play").SetText("Jugar");
  // The value must equal the one in the fixture. The setters are expected to compare before they
  // tell the runtime, so an equal value lists no object.
  w.C<engine::Image>("Canvas/Progress").SetFillAmount(0.5f);
  w.O("Coach").SetPosition(w.O("Coach").Position());
  EXPECT_TRUE(w.app.GetRuntime().TakeShownChanges().objects.empty());
  // With no patch the model stays untouched, so it keeps the frame and time of when it was built,
  // ten frames ago.
  EXPECT_TRUE(w.models.Update(shown).empty());
  EXPECT_EQ(shown.ToJson(), before);  // the frame count and time too
}

TEST(ScreenChanges, TheRuntimeListsEachChangedObjectOnceUntilASceneLoads) {
  World w;
  engine::Runtime& rt = w.app.GetRuntime();
  // Starting the app and adding components in World may already have listed objects; taking the
  // list here empties it, so the counts below start from nothing.
  rt.TakeShownChanges();
  w.C<engine::Text>("Canvas/Play").SetText("Uno");
  w.C<engine::Text>("Canvas/Play").SetText("Dos");
  w.O("Coach").SetPosition({0, 0, 1});
  auto changes = rt.TakeShownChanges();
  // A text tells its parent too: a button shows its child's text as its label.
  EXPECT_FALSE(changes.all);
  // Four entries would mean the second SetText was listed again. The two texts give "Canvas/Play"
  // and its parent once each, and the move gives "Coach", in the order in which they were first
  // told.
  ASSERT_EQ(changes.objects.size(), 3u);
  EXPECT_EQ(changes.objects[0].lock().get(), &w.O("Canvas/Play"));
  EXPECT_EQ(changes.objects[1].lock().get(), &w.O("Canvas"));
  EXPECT_EQ(changes.objects[2].lock().get(), &w.O("Coach"));
  // Taking the list also clears it, so a second take without a change in between finds nothing.
  EXPECT_TRUE(rt.TakeShownChanges().objects.empty());
  // Switching an object off lists it with the objects below it whose components it switched
  // off; destroying one lists its parent too, which loses a child.
  w.O("Canvas/All").SetActive(false);
  // The object is freed at once, but its entry stays in the list as a weak pointer that no longer
  // locks. That is why the loop below writes "(freed)" in place of a path.
  w.app.GetRuntime().DestroyNow(w.O("Canvas/Title"));
  changes = rt.TakeShownChanges();
  EXPECT_FALSE(changes.all);
  std::vector<std::string> listed;
  for (const auto& weak : changes.objects) {
    const auto o = weak.lock();
    listed.push_back(o ? o->Path() : "(freed)");
  }
  // The first two entries come from switching "Canvas/All" off, the third is the destroyed title
  // and the fourth is its parent.
  EXPECT_EQ(listed,
            (std::vector<std::string>{"Canvas/All", "Canvas/All/Label", "(freed)", "Canvas"}));
  // A scene load makes a front end look at everything.
  w.C<engine::Text>("Canvas/Play").SetText("Tres");
  // The text changed just before belongs to the scene being left. After the load the list is empty
  // and the flag alone says to look at everything, so that earlier entry must be gone.
  EXPECT_EQ(rt.LoadSceneNow("Other"), "");
  changes = rt.TakeShownChanges();
  EXPECT_TRUE(changes.all);
  EXPECT_TRUE(changes.objects.empty());
}

TEST(ScreenChanges, APublisherSendsAChangeAsAPatchOfThatNodeAlone) {
  World w;
  web::ModelStream stream;
  web::ScreenPublisher publisher(w.driver, stream);
  // The first look fills the stream, and its version is the base from which the test counts.
  publisher.Look(true);
  const long first = stream.Version();
  // Look returns the stream's version, so an unchanged number shows that nothing was published.
  EXPECT_EQ(publisher.Look(true), first);  // nothing changed, nothing sent
  w.C<engine::Image>("Canvas/Progress").SetFillAmount(0.75f);
  EXPECT_EQ(publisher.Look(true), first + 1);
  // Asks for what came after the first version, which must be the single patch and not the whole
  // model again.
  const std::vector<web::StreamEvent> events = stream.Next(first, 0);
  ASSERT_EQ(events.size(), 1u);
  const json patch = json::parse(events[0].data);
  // The patch names nodes by index and not by path, so the index is looked up in a whole build. If
  // "Canvas/Progress" were the fourth node, the one path allowed below would be
  // "/nodes/3/image/fill".
  const int progress = [&] {
    const host::ScreenModel model = w.whole.Build();
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
      if (model.nodes[i].path == "Canvas/Progress") return static_cast<int>(i);
    }
    return -1;
  }();
  for (const json& op : patch) {
    const std::string path = op["path"];
    // A patch that is sent for a real change may also carry the new frame count and time, so these
    // two are let through.
    if (path == "/frame" || path == "/time") continue;
    EXPECT_EQ(path, "/nodes/" + std::to_string(progress) + "/image/fill");
  }
  // A stream that joins now gets the whole model as patched, the same as one built whole.
  json joined = json::parse(stream.Next(0, 0).at(0).data);
  json built = w.whole.Build().ToJson();
  // Frame and time tell when a model was made, not what it shows, so they are left out of the
  // comparison.
  for (json* m : {&joined, &built}) {
    m->erase("frame");
    m->erase("time");
  }
  EXPECT_EQ(joined, built);
}

}  // namespace

// The shipped app as serve runs it, one look after each frame and input, against a whole build
// after each: the updated model and the patched one stay what a whole build shows.
struct ShippedJourney {
  // Runs on the shipped content instead of the small fixture, so scenes load and change as they do
  // in the app.
  host::AppInstance app{app_test::MemorySetup(ENTRENA_FIXTURES "/../../content")};
  host::Driver driver{app.GetRuntime()};
  host::ScreenModelBuilder models{driver};
  host::ScreenModelBuilder whole{driver};
  host::ScreenModel shown;
  json sent;  // the first model with every patch since applied

  ShippedJourney() {
    EXPECT_EQ(app.Start(), "");
    // The shown model and its JSON copy must both exist before the first frames run, since each
    // look patches them.
    shown = models.Build();
    sent = shown.ToJson();
    Frames(5);
  }
  void Look(const std::string& where) {
    // The patch is applied to the JSON kept since the start, so an error in one patch stays and
    // shows in later looks too. A look at which nothing changed applies an empty patch and leaves
    // it as it is.
    sent.patch_inplace(models.Update(shown));
    json built = whole.Build().ToJson();
    json followed = sent;
    for (json* m : {&built, &followed}) {
      // A frame without changes sends no patch, so the followed model can hold an older frame and
      // time than the whole build.
      m->erase("frame");
      m->erase("time");
    }
    EXPECT_EQ(followed, built) << where;
  }
  // Must be at least 1, since the frame number is divided by it. With more than 1, the changes of
  // several frames gather and reach a single update.
  int framesPerLook = 1;  // a busy host runs several frames between two looks
  void Frames(int count) {
    for (int i = 1; i <= count; ++i) {
      driver.Frame(1.0 / 60);
      // The last frame gets a look even when it does not complete a group, so no change is left
      // waiting on return. With 3 frames a look and a count of 5, the looks come after frames 3
      // and 5.
      if (i % framesPerLook == 0 || i == count) {
        Look("frame " + std::to_string(app.GetRuntime().GetTime().frameCount));
      }
    }
  }
  void Press(const std::string& path) {
    // The node is searched for at each press, because an earlier press may have brought another
    // scene. The look right after it catches what the press changed by itself, and the frames that
    // follow catch what it set off.
    EXPECT_TRUE(driver.Press(driver.Find(host::NodeRef{path}))) << path;
    Look("pressed " + path);
    Frames(5);
  }
};

TEST(ScreenChanges, TheShippedAppsJourneysKeepTheUpdatedModelTrue) {
  ShippedJourney j;
  EXPECT_TRUE(j.driver.Type(j.app.GetRuntime().FindPath("Canvas/LogIn/Nombre"), "Ana"));
  j.Look("typed");
  j.Frames(3);
  for (const char* path :
       {"Canvas/LogIn/Entrar", "Canvas/Principal/BtnCasa", "Canvas/Casa/Abdominales", "Canvas/Menu",
        "Canvas/Casa/Volver", "Canvas/Principal/BtnCasa", "Canvas/Casa/Brazos"}) {
    SCOPED_TRACE(path);
    j.Press(path);
  }
  // Read from the updated model and not from the runtime, so it also shows that the model followed
  // the scene loads on the way.
  EXPECT_EQ(j.shown.scene, "BrazosRutina");
}

TEST(ScreenChanges, AnARScreenAndBackKeepTheUpdatedModelTrueWithSeveralFramesALook) {
  ShippedJourney j;
  // Set after construction, so the five opening frames were still looked at one by one.
  j.framesPerLook = 3;
  // No look follows the typing here, so the new text and the effects of the first press arrive in
  // the same update.
  EXPECT_TRUE(j.driver.Type(j.app.GetRuntime().FindPath("Canvas/LogIn/Nombre"), "Ana"));
  for (const char* path : {"Canvas/LogIn/Entrar", "Canvas/Principal/BtnCasa",
                           "Canvas/Casa/Abdominales", "Canvas/planchaBtn", "Canvas/planchaAR"}) {
    SCOPED_TRACE(path);
    j.Press(path);
  }
  EXPECT_EQ(j.shown.scene, "AbsAR");
  j.driver.Plane(0);
  j.Look("a plane");
  j.Frames(10);
  // The touch begins and ends in separate steps with two frames between them, so the app has
  // frames in which to see the finger down. Two frames are fewer than a group of three, but the
  // last one still gets its look.
  j.driver.Touch(0, engine::TouchPhase::Began, host::ScreenPoint{540, 960});
  j.Frames(2);
  j.driver.Touch(0, engine::TouchPhase::Ended);
  j.Frames(20);
  j.Press("AR/Canvas/Menu");
  // Gives the return from the AR scene more frames than the five that Press runs, before the
  // scene's name is checked.
  j.Frames(20);
  EXPECT_EQ(j.shown.scene, "Menu");
}
