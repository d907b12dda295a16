#pragma once

// The screen model as the frame thread publishes it and the page's streams read it: the whole
// model, and a JSON Patch for each change. The frame thread writes; server threads only read.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

  // The events a stream that has seen `version` (0: nothing) still needs: the whole model when
  // it has seen nothing or fell too far behind, else the patches since. Waits up to `waitMs` for
  // something new; empty on time-out or once closed.
  std::vector<StreamEvent> Next(long version, int waitMs);

  // The last published model (null before the first), shared, never changed afterwards.
  std::shared_ptr<const nlohmann::json> Latest() const;
  long Version() const;

  // Wakes every waiting stream and makes Next return nothing from now on.
  void Close();
  bool Closed() const;

  // Bytes of patch text published so far, and how many patches (for the benchmark).
  std::size_t PatchBytes() const;
  long PatchCount() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::shared_ptr<const nlohmann::json> model_;
  std::string wholeText_;
  long version_ = 0;
  std::deque<StreamEvent> patches_;  // the newest kPatchesKept, oldest first
  bool closed_ = false;
  std::size_t patchBytes_ = 0;
  long patchCount_ = 0;
};

// The text of one server-sent event.
std::string FormatEvent(const StreamEvent& event);

}  // namespace web
