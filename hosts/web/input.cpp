#include "hosts/web/input.hpp"

#include "engine/content/json_file.hpp"
#include "hosts/common/driver.hpp"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace web {

namespace {

using json = nlohmann::json;

// Carries a refusal from the helpers up to ParseInput, where `why` becomes the error text. It does
// not derive from std::exception, so a handler for that type would not catch it.
struct Refused {
  std::string why;
};

// The range is tested as long long before narrowing to int, so 4294967297 is refused instead of
// becoming 1. An unsigned number too large for long long turns negative and fails the first test;
// 3.0 is refused because the library stores it as a float.
int NodeId(const json& value, const char* what) {
  if (!value.is_number_integer() || value.get<long long>() <= 0 ||
      value.get<long long>() > std::numeric_limits<int>::max()) {
    throw Refused{std::string(what) + " must be a node id (a positive whole number)"};
  }
  return value.get<int>();
}

// The result refers into `object`, so it is valid only while the parsed body lives. A member that
// is null counts as present and is left to the caller's type check.
const json& Member(const json& object, const char* key, const char* where) {
  if (!object.is_object() || !object.contains(key)) {
    throw Refused{std::string(where) + " needs \"" + key + "\""};
  }
  return object.at(key);
}

float Finite(const json& value, const char* what) {
  if (!value.is_number()) throw Refused{std::string(what) + " must be a number"};
  const double v = value.get<double>();
  // The limit is tested on the double, so the cast to float below cannot overflow; 1e7 itself
  // still passes.
  if (!std::isfinite(v) || std::fabs(v) > 1e7) {
    throw Refused{std::string(what) + " must be a finite number of sensible size"};
  }
  return static_cast<float>(v);
}

std::string Text(const json& value, const char* what) {
  if (!value.is_string()) throw Refused{std::string(what) + " must be a text"};
  std::string text = value.get<std::string>();
  // The limit counts bytes, not characters: 2049 letters of two UTF-8 bytes each make 4098 and are
  // refused.
  if (text.size() > kMaxInputText) {
    throw Refused{std::string(what) + " is longer than " + std::to_string(kMaxInputText) +
                  " bytes"};
  }
  return text;
}

// The node `id` of the model when it has `part` ("button", "input").
const json* ModelNode(const json* model, int id) {
  // Without a published model no node is found, so a press that comes too early is refused rather
  // than read through null.
  if (!model || !model->contains("nodes")) return nullptr;
  for (const json& node : model->at("nodes")) {
    // A node without an id reads as 0, which NodeId never accepts, so it cannot match a request.
    if (node.value("id", 0) == id) return &node;
  }
  return nullptr;
}

// Tells a node that is gone from one of the wrong kind. The published model can lag behind the
// app, so Apply looks the node up again on the frame thread.
void RequireNode(const json* model, int id, const char* part, const char* what) {
  const json* node = ModelNode(model, id);
  if (!node) throw Refused{"there is no node " + std::to_string(id) + " on the screen"};
  if (!node->contains(part)) {
    throw Refused{"node " + std::to_string(id) + " (" + node->value("path", "") + ") is not " +
                  what};
  }
}

// Refuses keys of `body` other than "type" and `allowed`.
void OnlyKeys(const json& body, std::initializer_list<const char*> allowed) {
  // Read has already checked that "type" is a string, which the message below relies on.
  for (const auto& [key, value] : body.items()) {
    if (key == "type") continue;
    bool known = false;
    for (const char* a : allowed) known = known || key == a;
    if (!known)
      throw Refused{"unexpected key \"" + key + "\" in a " + body.at("type").get<std::string>() +
                    " input"};
  }
}

engine::Vec3 Position(const json& p, const char* what) {
  if (!p.is_array() || p.size() != 3) throw Refused{std::string(what) + " must be [x, y, z]"};
  return {Finite(p[0], what), Finite(p[1], what), Finite(p[2], what)};
}

// A rotation, made of unit length.
engine::Quat Rotation(const json& r, const char* what) {
  if (!r.is_array() || r.size() != 4) throw Refused{std::string(what) + " must be [x, y, z, w]"};
  engine::Quat q{Finite(r[0], what), Finite(r[1], what), Finite(r[2], what), Finite(r[3], what)};
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (n < 1e-6f) throw Refused{std::string(what) + " must not be all zeros"};
  return {q.x / n, q.y / n, q.z / n, q.w / n};
}

PageInput Read(const json& body, const json* model) {
  if (!body.is_object() || !body.contains("type") || !body.at("type").is_string()) {
    throw Refused{
        "an input is an object whose \"type\" is press, type, touch, camera, plane, "
        "noplanes, planes, xr, hit or web"};
  }
  const std::string kind = body.at("type").get<std::string>();
  if (kind == "press") {
    OnlyKeys(body, {"id"});
    PressInput in{NodeId(Member(body, "id", "press"), "press.id")};
    RequireNode(model, in.id, "button", "a button");
    return in;
  }
  if (kind == "type") {
    OnlyKeys(body, {"id", "text"});
    TypeInput in{NodeId(Member(body, "id", "type"), "type.id"),
                 Text(Member(body, "text", "type"), "type.text")};
    RequireNode(model, in.id, "input", "an input field");
    return in;
  }
  if (kind == "touch") {
    OnlyKeys(body, {"finger", "phase", "x", "y"});
    TouchInput in;
    const json& finger = Member(body, "finger", "touch");
    if (!finger.is_number_integer() || finger.get<long long>() < 0 || finger.get<long long>() > 9) {
      throw Refused{"touch.finger must be a whole number from 0 to 9"};
    }
    in.finger = finger.get<int>();
    const std::string phase = Text(Member(body, "phase", "touch"), "touch.phase");
    const auto named = host::TouchPhaseNamed(phase);
    if (!named) throw Refused{"touch.phase must be began, moved, stationary, ended or canceled"};
    in.phase = *named;
    in.x = Finite(Member(body, "x", "touch"), "touch.x");
    in.y = Finite(Member(body, "y", "touch"), "touch.y");
    return in;
  }
  if (kind == "camera") {
    OnlyKeys(body, {"position", "rotation"});
    const json& p = Member(body, "position", "camera");
    const json& r = Member(body, "rotation", "camera");
    CameraInput in;
    in.position = Position(p, "camera.position");
    in.rotation = Rotation(r, "camera.rotation");
    return in;
  }
  if (kind == "xr") {
    OnlyKeys(body, {"session"});
    const json& session = Member(body, "session", "xr");
    if (!session.is_null() && session != "immersive-ar") {
      throw Refused{"xr.session must be \"immersive-ar\" or null"};
    }
    return DeviceSessionInput{!session.is_null()};
  }
  if (kind == "hit") {
    OnlyKeys(body, {"position", "rotation"});
    const json& p = Member(body, "position", "hit");
    DeviceHitInput in;
    if (!p.is_null()) {
      in.hit = engine::Pose{Position(p, "hit.position"),
                            Rotation(Member(body, "rotation", "hit"), "hit.rotation")};
    }
    return in;
  }
  if (kind == "planes") {
    OnlyKeys(body, {"planes"});
    const json& list = Member(body, "planes", "planes");
    if (!list.is_array() || list.size() > kMaxDevicePlanes) {
      throw Refused{"planes.planes must be a list of at most " + std::to_string(kMaxDevicePlanes) +
                    " planes"};
    }
    DevicePlanesInput in;
    for (const json& plane : list) {
      if (!plane.is_object() || plane.size() != 3) {
        throw Refused{"a plane is {\"position\", \"rotation\", \"halfExtent\"}"};
      }
      engine::DetectedPlane d;
      d.center = Position(Member(plane, "position", "a plane"), "plane.position");
      d.rotation = Rotation(Member(plane, "rotation", "a plane"), "plane.rotation");
      d.halfExtent = Finite(Member(plane, "halfExtent", "a plane"), "plane.halfExtent");
      if (!(d.halfExtent > 0)) throw Refused{"plane.halfExtent must be more than 0"};
      in.planes.push_back(d);
    }
    return in;
  }
  if (kind == "plane") {
    OnlyKeys(body, {"height"});
    return PlaneInput{Finite(Member(body, "height", "plane"), "plane.height")};
  }
  if (kind == "noplanes") {
    OnlyKeys(body, {});
    return NoPlanesInput{};
  }
  if (kind == "web") {
    OnlyKeys(body, {"id", "load", "event", "text"});
    WebEventInput in;
    in.id = NodeId(Member(body, "id", "web"), "web.id");
    const json& load = Member(body, "load", "web");
    if (!load.is_number_integer() || load.get<long long>() < 0) {
      throw Refused{"web.load must be a whole number"};
    }
    in.load = load.get<long>();
    in.event = Text(Member(body, "event", "web"), "web.event");
    if (in.event != "started" && in.event != "loaded" && in.event != "error" &&
        in.event != "fromPage") {
      throw Refused{"web.event must be started, loaded, error or fromPage"};
    }
    in.text = body.contains("text") ? Text(body.at("text"), "web.text") : std::string();
    const json* view = model && model->contains("web") ? &model->at("web") : nullptr;
    if (!view || !view->is_object() || view->value("id", 0) != in.id) {
      throw Refused{"node " + std::to_string(in.id) + " is not the web view on the screen"};
    }
    return in;
  }
  throw Refused{"unknown input type \"" + kind +
                "\" (press, type, touch, camera, plane, noplanes, planes, xr, hit or web)"};
}

}  // namespace

ParsedInput ParseInput(std::string_view body, const nlohmann::json* model) {
  ParsedInput out;
  engine::JsonLimits limits;
  limits.depth = kMaxInputDepth;
  limits.bytes = kMaxInputBytes;
  const engine::ParsedJson parsed = engine::ParseJson(body, limits);
  switch (parsed.fault) {
    case engine::JsonFault::kNone:
      break;
    case engine::JsonFault::kTooDeep:
      out.error = "the input nests deeper than " + std::to_string(kMaxInputDepth) + " levels";
      return out;
    case engine::JsonFault::kTooLarge:
      out.error = "the input is larger than " + std::to_string(kMaxInputBytes) + " bytes";
      return out;
    case engine::JsonFault::kMalformed:
      out.error = "the body is not JSON";
      return out;
  }
  try {
    out.input = Read(parsed.value, model);
  } catch (const Refused& r) {
    out.error = r.why;
  } catch (const json::exception& e) {
    out.error = std::string("the input does not fit: ") + e.what();
  }
  return out;
}

}  // namespace web
