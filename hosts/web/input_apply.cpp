#include "hosts/web/input_apply.hpp"

#include <utility>

namespace web {

namespace {

InputOutcome ProgressDone(app::ProgressOutcome done) {
  InputOutcome out;
  out.applied = done.Ok();
  out.why = done.error;
  out.progress = std::move(done);
  return out;
}

constexpr const char* kNothingImported = "; nothing was imported";

}  // namespace

InputOutcome ApplyInput(host::Driver& driver, BrowserWebViews& views, PageInput& input) {
  InputOutcome out;
  auto result = [&](const host::InputResult& r) {
    out.applied = r.applied;
    out.why = r.found;
  };
  if (auto* press = std::get_if<PressInput>(&input)) {
    result(driver.Press(driver.Find(press->id)));
  } else if (auto* type = std::get_if<TypeInput>(&input)) {
    result(driver.Type(driver.Find(type->id), type->text));
  } else if (auto* touch = std::get_if<TouchInput>(&input)) {
    driver.Touch(touch->finger, touch->phase, host::ScreenPoint{touch->x, touch->y});
    out.applied = true;
  } else if (auto* camera = std::get_if<CameraInput>(&input)) {
    out.applied = driver.CameraPose(camera->position, camera->rotation);
    if (!out.applied) out.why = "the scene has no camera";
  } else if (auto* plane = std::get_if<PlaneInput>(&input)) {
    driver.Plane(plane->height);
    out.applied = true;
  } else if (std::holds_alternative<NoPlanesInput>(input)) {
    driver.NoPlanes();
    out.applied = true;
  } else if (auto* session = std::get_if<DeviceSessionInput>(&input)) {
    driver.DeviceSession(session->running);
    out.applied = true;
  } else if (auto* hit = std::get_if<DeviceHitInput>(&input)) {
    driver.DeviceHit(hit->hit);
    out.applied = true;
  } else if (auto* planes = std::get_if<DevicePlanesInput>(&input)) {
    driver.DevicePlanes(planes->planes);
    out.applied = true;
  } else if (auto* event = std::get_if<WebEventInput>(&input)) {
    out.applied = views.Deliver(*event, out.why);
  } else if (std::holds_alternative<ExportInput>(input)) {
    out.text = app::ProgressToJson(app::ReadProgress(driver.GetRuntime().GetPrefs()));
    out.applied = true;
  } else if (auto* imported = std::get_if<ImportInput>(&input)) {
    out = ProgressDone(
        app::ImportAskingFirst(driver.GetRuntime(), imported->progress, imported->agreed));
  } else if (std::holds_alternative<UndoImportInput>(input)) {
    out = ProgressDone(app::UndoImportInRunningApp(driver.GetRuntime()));
  }
  return out;
}

InputAnswer AnswerInput(const InputOutcome& outcome) {
  if (!outcome.applied) return {409, {{"applied", false}, {"error", outcome.why}}};
  return {200, {{"applied", true}, {"version", outcome.version}}};
}

InputAnswer AnswerImport(const InputOutcome& outcome) {
  return host::AnswerProgress(outcome.progress, 500, outcome.version, kNothingImported);
}

InputAnswer AnswerUndoImport(const InputOutcome& outcome) {
  const bool nothing = outcome.progress.code == app::ProgressCode::kNothingToUndo;
  return host::AnswerProgress(outcome.progress, nothing ? 409 : 500, outcome.version,
                              "; nothing was changed");
}

std::optional<ImportInput> ReadImport(std::string_view text, std::optional<std::size_t> agreed,
                                      InputAnswer& refused) {
  app::ProgressOutcome why;
  std::optional<app::Progress> progress = app::ParseProgress(text, why);
  if (!progress) {
    refused = host::AnswerProgress(why, why.code == app::ProgressCode::kTooLarge ? 413 : 400, 0,
                                   kNothingImported);
    return std::nullopt;
  }
  return ImportInput{std::move(*progress), agreed};
}

InputAnswer ImportTooLarge() {
  return host::AnswerProgress({app::ProgressCode::kTooLarge, "",
                               "larger than a progress file can be (" +
                                   std::to_string(app::kMaxProgressFileBytes >> 20) + " MiB)"},
                              413, 0, kNothingImported);
}

}  // namespace web
