#pragma once

// The screen model as the frame thread publishes it and the page's streams read it: the whole
// model, and a JSON Patch for each change. The frame thread writes; server threads only read.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hosts/common/driver.hpp"
#include "hosts/common/screen_model.hpp"

namespace web {

// One server-sent event: "model" (the whole model) or "patch" (RFC 6902 against the model of
// version - 1).
struct StreamEvent {
  long version = 0;
  bool whole = false;
  std::string data;  // the JSON text
};

class ModelStream {
 public:
  static constexpr std::size_t kPatchesKept = 240;

  // Frame thread: publishes `model` when it differs from the last one; returns whether it did.
  bool Publish(nlohmann::json model);
  // Frame thread: publishes the change `patch` (RFC 6902, not empty) to the last model,
  // applying it in place; the last model must exist.
  void PublishPatch(const nlohmann::json& patch);

  // The events a stream that has seen `version` (0: nothing) still needs: the whole model when
  // it has seen nothing or fell too far behind, else the patches since (never one it has seen).
  // Waits up to `waitMs` for something new; empty on time-out, once closed, or once `cancel`
  // is set (and Wake called).
  std::vector<StreamEvent> Next(long version, int waitMs,
                                const std::atomic<bool>* cancel = nullptr);
  // Wakes every waiting stream to look at its `cancel`.
  void Wake();
  // The latest model whole (version 0 and no text before the first).
  StreamEvent Whole();

  // Calls `read` with the last published model (nullptr before the first) and returns what it
  // returns; the model stays as it is until `read` returns.
  template <class F>
  auto Read(F&& read) const {
    std::lock_guard lock(mutex_);
    return read(model_ ? &*model_ : static_cast<const nlohmann::json*>(nullptr));
  }
  long Version() const;

  // Wakes every waiting stream and makes Next return nothing from now on.
  void Close();
  bool Closed() const;

  // Bytes of patch text published so far, and how many patches (for the benchmark).
  std::size_t PatchBytes() const;
  long PatchCount() const;

 private:
  StreamEvent WholeLocked();  // with mutex_ held
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // Changed by the frame thread only, under the lock; which reads it without.
  std::optional<nlohmann::json> model_;
  std::string wholeText_;  // the text of the model of wholeVersion_, made when a stream asks
  long wholeVersion_ = 0;
  long version_ = 0;
  std::deque<StreamEvent> patches_;  // the newest kPatchesKept, oldest first
  bool closed_ = false;
  std::size_t patchBytes_ = 0;
  long patchCount_ = 0;
};

// The screen model of one driver's runtime on a stream. A look after frames does nothing when
// the runtime did nothing since the last look (no hook, routine, input or change of its
// objects ran); else it looks again at the objects whose shown state changed and the few values
// of the whole screen (ScreenModelBuilder::Update), and publishes what changed as a patch. While
// nothing changes, nothing is built, written or sent; a change of one node costs about one node.
class ScreenPublisher {
 public:
  // `describeWeb`: as for host::ScreenModelBuilder.
  ScreenPublisher(host::Driver& driver, ModelStream& stream,
                  host::ScreenModelBuilder::WebDescriber describeWeb = {});
  // After frames and inputs; `inputs` says whether inputs were applied since the last look
  // (some change what the runtime's versions do not follow, as a detected plane). Returns the
  // stream's version.
  long Look(bool inputs);

 private:
  engine::Runtime& runtime_;
  host::ScreenModelBuilder builder_;
  ModelStream& stream_;
  std::optional<host::ScreenModel> shown_;  // the model last published, or last built
  std::uint64_t work_ = 0, structure_ = 0;  // the runtime's versions at the last build
};

// The text of one server-sent event.
std::string FormatEvent(const StreamEvent& event);

}  // namespace web
