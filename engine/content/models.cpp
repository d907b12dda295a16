/*
 * Checks the model files of a content folder and appends each problem found to the caller's list,
 * building nothing from them. CheckModels takes the files in sorted order, drops those that cannot
 * be read as a JSON object, and hands each remaining model to the ModelCheck method for its kind.
 * Many checks carry on after a fault, so one run can report several. In Figure the order matters:
 * bone names are gathered first because Clip checks poses against them, and clip names next
 * because the animator table refers to them.
 */
#include "engine/content/models.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/content/json_file.hpp"
#include "engine/content/limits.hpp"
#include "engine/content/scene_file.hpp"
#include "engine/core/paths.hpp"

namespace engine {

using json = nlohmann::json;

namespace {

// Matched exactly, so "Box" is unknown. Parts applies this one list to fixed parts, levers, bones
// and clip props alike.
const std::set<std::string, std::less<>> kShapes = {
    "box", "sphere", "capsule", "cylinder", "cone", "torus", "plane", "ring", "grid", "picture"};

// One model file's problems, each as "FILE: PATH: what".
struct ModelCheck {
  std::string file;
  std::vector<std::string>& errors;

  // Returns nothing, which lets the void checks below report and stop in one step with return
  // Fail(...). File "models/a.json" and where "bones[2].at" give a line starting "models/a.json:
  // bones[2].at: ".
  void Fail(const std::string& where, const std::string& what) const {
    errors.push_back(file + ": " + where + ": " + what);
  }

  // Here ok is both the verdict and the loop guard: a value that is no array or has the wrong size
  // is never indexed, and get<double> runs only on an element known to be a number. The array gets
  // one error however many elements are bad.
  bool Numbers(const json& v, std::size_t count, const std::string& where) const {
    bool ok = v.is_array() && v.size() == count;
    for (std::size_t i = 0; ok && i < count; ++i) {
      ok = v[i].is_number() && std::isfinite(v[i].get<double>());
    }
    if (!ok) Fail(where, "expected an array of " + std::to_string(count) + " finite numbers");
    return ok;
  }

  void Parts(const json& parts, const std::string& where) const {
    if (!parts.is_array()) return Fail(where, "expected an array of parts");
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::string at = where + "[" + std::to_string(i) + "]";
      const json& p = parts[i];
      // The contains test has to come first: on a const json, operator[] with an absent key is
      // undefined behaviour, not a null. A part that fails here is skipped whole, while one with
      // an unknown shape still has its other fields checked.
      if (!p.is_object() || !p.contains("shape") || !p["shape"].is_string()) {
        Fail(at, "expected a part with a \"shape\"");
        continue;
      }
      if (!kShapes.contains(p["shape"].get<std::string>())) {
        Fail(at + ".shape", "unknown shape \"" + p["shape"].get<std::string>() + "\"");
      }
      for (const char* key : {"at", "from", "to", "size"}) {
        if (p.contains(key)) Numbers(p[key], 3, at + "." + key);
      }
      if (p.contains("color")) {
        const json& c = p["color"];
        // Seven characters, the first "#", and only hex digits from index 1 on: "#12ab9F" passes,
        // "#fff" fails on its size of 4, and "#12345g" fails because the search stops at index 6.
        const bool hex = c.is_string() && c.get<std::string>().size() == 7 &&
                         c.get<std::string>()[0] == '#' &&
                         c.get<std::string>().find_first_not_of("0123456789abcdefABCDEF", 1) ==
                             std::string::npos;
        if (!hex) Fail(at + ".color", "expected a colour \"#RRGGBB\"");
      }
    }
  }

  // A machine: fixed parts, levers that turn about a pivot (on the x or y axis) to follow a
  // bone's point, and fixed grips; the clip that works it.
  void Machine(const json& model) const {
    if (!model.contains("clip") || !model["clip"].is_string()) {
      Fail("clip", "expected the name of the clip that works the machine");
    }
    if (!model.contains("parts")) {
      Fail("parts", "expected an array of parts");
    } else {
      Parts(model["parts"], "parts");
    }
    const json* levers = model.contains("levers") ? &model["levers"] : nullptr;
    // An empty array of levers passes, but without an array the check ends here and the grips are
    // not looked at.
    if (!levers || !levers->is_array()) return Fail("levers", "expected an array of levers");
    for (std::size_t i = 0; i < levers->size(); ++i) {
      const std::string at = "levers[" + std::to_string(i) + "]";
      const json& l = (*levers)[i];
      if (!l.is_object()) {
        Fail(at, "expected a lever object");
        continue;
      }
      if (!l.contains("name") || !l["name"].is_string()) Fail(at + ".name", "expected a name");
      for (const char* key : {"pivot", "end"}) {
        if (!l.contains(key)) {
          Fail(at + "." + key, "expected an array of 3 finite numbers");
        } else {
          Numbers(l[key], 3, at + "." + key);
        }
      }
      // A json compared with a string literal is simply unequal when it holds another type, so an
      // axis of 1 is reported here and does not throw.
      if (!l.contains("axis") || (l["axis"] != "x" && l["axis"] != "y")) {
        Fail(at + ".axis", "expected \"x\" or \"y\"");
      }
      const json* follow = l.contains("follow") ? &l["follow"] : nullptr;
      if (!follow || !follow->is_object() || !follow->contains("bone") ||
          !(*follow)["bone"].is_string() || !follow->contains("at")) {
        Fail(at + ".follow", "expected the \"bone\" and the point \"at\" it follows");
      } else {
        Numbers((*follow)["at"], 3, at + ".follow.at");
      }
      if (l.contains("parts")) Parts(l["parts"], at + ".parts");
    }
    if (!model.contains("grips")) return;
    const json& grips = model["grips"];
    if (!grips.is_array()) return Fail("grips", "expected an array of grips");
    for (std::size_t i = 0; i < grips.size(); ++i) {
      const std::string at = "grips[" + std::to_string(i) + "]";
      const json& g = grips[i];
      if (!g.is_object() || !g.contains("name") || !g["name"].is_string() || !g.contains("at")) {
        Fail(at, "expected a grip with a \"name\" and its point \"at\"");
      } else {
        Numbers(g["at"], 3, at + ".at");
      }
    }
  }

  void Figure(const json& model) const {
    std::set<std::string, std::less<>> bones;
    const json* list = model.contains("bones") ? &model["bones"] : nullptr;
    if (!list || !list->is_array() || list->empty()) {
      Fail("bones", "expected an array of bones");
    } else {
      for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string at = "bones[" + std::to_string(i) + "]";
        const json& b = (*list)[i];
        if (!b.is_object() || !b.contains("name") || !b["name"].is_string()) {
          Fail(at, "expected a bone with a \"name\"");
          continue;
        }
        const std::string name = b["name"].get<std::string>();
        // At this point bones holds only the names listed so far, so a parent must come earlier in
        // the file: "hip" and then "leg" with parent "hip" passes, the reverse order is reported
        // at "leg". The bone's own name is added only after this test. A null parent counts as
        // none.
        if (b.contains("parent") && !b["parent"].is_null() &&
            (!b["parent"].is_string() || !bones.contains(b["parent"].get<std::string>()))) {
          Fail(at + ".parent", "expected the name of a bone listed before \"" + name + "\"");
        }
        if (b.contains("at")) Numbers(b["at"], 3, at + ".at");
        if (b.contains("parts")) Parts(b["parts"], at + ".parts");
        if (!bones.insert(name).second) Fail(at + ".name", "a second bone \"" + name + "\"");
      }
    }
    std::set<std::string, std::less<>> clips;
    if (!model.contains("clips") || !model["clips"].is_object()) {
      Fail("clips", "expected an object of clips by name");
    } else {
      for (const auto& [name, clip] : model["clips"].items()) {
        // The name counts as a clip before its content is checked, so a faulty clip does not also
        // make the animator entries that name it fail.
        clips.insert(name);
        Clip(clip, "clips." + name, bones);
      }
    }
    const json* animator = model.contains("animator") ? &model["animator"] : nullptr;
    if (!animator || !animator->is_object()) return Fail("animator", "expected an object");
    auto clipName = [&](const json& v, const std::string& where) {
      if (!v.is_string() || !clips.contains(v.get<std::string>())) {
        Fail(where, "expected the name of a clip of this model");
      }
    };
    // Both idle and parameters are required, though parameters may be an empty object.
    if (!animator->contains("idle")) {
      Fail("animator.idle", "expected the name of a clip of this model");
    } else {
      clipName((*animator)["idle"], "animator.idle");
    }
    if (!animator->contains("parameters") || !(*animator)["parameters"].is_object()) {
      return Fail("animator.parameters", "expected an object of clip names by parameter");
    }
    for (const auto& [parameter, clip] : (*animator)["parameters"].items()) {
      clipName(clip, "animator.parameters." + parameter);
    }
  }

  void Clip(const json& clip, const std::string& where,
            const std::set<std::string, std::less<>>& bones) const {
    if (!clip.is_object()) return Fail(where, "expected a clip object");
    double length = 0;
    // The assignment sits inside the test so that get<double> runs only on a number. When the
    // length is absent or no number it stays 0, and any keyframe later than 0 is then reported
    // too.
    if (!clip.contains("length") || !clip["length"].is_number() ||
        !((length = clip["length"].get<double>()) > 0) || !std::isfinite(length)) {
      Fail(where + ".length", "expected a length in seconds above 0");
    }
    if (clip.contains("props")) Parts(clip["props"], where + ".props");
    if (!clip.contains("keys") || !clip["keys"].is_array() || clip["keys"].empty()) {
      return Fail(where + ".keys", "expected an array of keyframes");
    }
    // Starts below 0 so that a first keyframe at 0 counts as rising.
    double last = -1;
    const json& keys = clip["keys"];
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string at = where + ".keys[" + std::to_string(i) + "]";
      const json& k = keys[i];
      if (!k.is_object() || !k.contains("t") || !k["t"].is_number()) {
        Fail(at, "expected a keyframe with a time \"t\"");
        continue;
      }
      const double t = k["t"].get<double>();
      // Times must rise strictly and may reach the length itself. A bad time still becomes last:
      // with length 2 and times 0, 5, 1, the 5 is reported for passing the length and the 1 for
      // not being above 5.
      if (!(t > last) || t > length) {
        Fail(at + ".t", "expected times that rise within the clip's length");
      }
      last = t;
      if (k.contains("root")) Numbers(k["root"], 3, at + ".root");
      if (k.contains("pose")) {
        if (!k["pose"].is_object()) {
          Fail(at + ".pose", "expected rotations by bone name");
          continue;
        }
        for (const auto& [bone, angles] : k["pose"].items()) {
          if (!bones.contains(bone)) {
            Fail(at + ".pose." + bone, "no bone named \"" + bone + "\"");
          } else {
            Numbers(angles, 3, at + ".pose." + bone);
          }
        }
      }
    }
  }
};

}  // namespace

void CheckModels(const std::filesystem::path& root, std::vector<std::string>& errors) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // With the error_code overload, a folder that cannot be opened gives an empty loop, so having no
  // models folder is not an error.
  for (const auto& entry : std::filesystem::directory_iterator(root / "models", ec)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    ModelCheck check{"models/" + path.filename().string(), errors};
    std::string text, why;
    bool missing = false;
    if (!ReadTextFile(path.c_str(), limits::kMaxFileBytes, text, why, missing)) {
      errors.push_back(check.file + ": " + why);
      continue;
    }
    const ParsedJson parsed = ParseJson(text, JsonLimits{});
    // Only a nesting fault keeps the parser's own words. Other faults come back as a discarded
    // value and get the general message of the next test.
    if (parsed.fault == JsonFault::kTooDeep) {
      errors.push_back(check.file + ": " + parsed.error);
      continue;
    }
    const json& model = parsed.value;
    if (model.is_discarded() || !model.is_object()) {
      errors.push_back(check.file + ": expected a JSON object (a model)");
      continue;
    }
    // A kind that is absent or not a string becomes empty and ends in the last branch, together
    // with the unknown kinds.
    const std::string kind =
        model.contains("kind") && model["kind"].is_string() ? model["kind"].get<std::string>() : "";
    if (kind == "figure") {
      check.Figure(model);
    } else if (kind == "shapes") {
      if (!model.contains("parts")) {
        check.Fail("parts", "expected an array of parts");
      } else {
        check.Parts(model["parts"], "parts");
      }
    } else if (kind == "machine") {
      check.Machine(model);
    } else {
      check.Fail("kind", "expected \"figure\", \"shapes\" or \"machine\"");
    }
  }
}

}  // namespace engine
