#include "hosts/web/model_stream.hpp"

#include <chrono>

namespace web {

bool ModelStream::Publish(nlohmann::json model) {
  // The diff and the texts are made outside the lock: streams never wait on them.
  std::shared_ptr<const nlohmann::json> previous = Latest();
  std::string patch;
  if (previous) {
    const nlohmann::json ops = nlohmann::json::diff(*previous, model);
    if (ops.empty()) return false;
    patch = ops.dump();
  }
  auto next = std::make_shared<const nlohmann::json>(std::move(model));
  {
    std::lock_guard lock(mutex_);
    ++version_;
    model_ = std::move(next);
    if (!patch.empty()) {
      patchBytes_ += patch.size();
      ++patchCount_;
      patches_.push_back({version_, false, std::move(patch)});
      if (patches_.size() > kPatchesKept) patches_.pop_front();
    } else {
      patches_.clear();
    }
  }
  changed_.notify_all();
  return true;
}

std::vector<StreamEvent> ModelStream::Next(long version, int waitMs,
                                           const std::atomic<bool>* cancel) {
  std::unique_lock lock(mutex_);
  auto cancelled = [cancel] { return cancel && cancel->load(); };
  changed_.wait_for(lock, std::chrono::milliseconds(waitMs),
                    [&] { return closed_ || cancelled() || (model_ && version_ != version); });
  std::vector<StreamEvent> out;
  if (closed_ || cancelled() || !model_ || version_ == version) return out;
  const bool haveAll = version > 0 && version < version_ && !patches_.empty() &&
                       patches_.front().version <= version + 1;
  if (!haveAll) {
    out.push_back(WholeLocked());
    return out;
  }
  for (const StreamEvent& p : patches_) {
    if (p.version > version) out.push_back(p);
  }
  return out;
}

StreamEvent ModelStream::Whole() {
  std::lock_guard lock(mutex_);
  if (!model_) return {};
  return WholeLocked();
}

StreamEvent ModelStream::WholeLocked() {
  // Made once per version, and only when a stream or the page asks for it: most publications
  // go out as patches alone.
  if (wholeVersion_ != version_) {
    wholeText_ = model_->dump();
    wholeVersion_ = version_;
  }
  return {version_, true, wholeText_};
}

std::shared_ptr<const nlohmann::json> ModelStream::Latest() const {
  std::lock_guard lock(mutex_);
  return model_;
}

long ModelStream::Version() const {
  std::lock_guard lock(mutex_);
  return version_;
}

void ModelStream::Wake() {
  // Taken so that a stream between its check and its wait does not miss the wake.
  { std::lock_guard lock(mutex_); }
  changed_.notify_all();
}

void ModelStream::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

bool ModelStream::Closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

std::size_t ModelStream::PatchBytes() const {
  std::lock_guard lock(mutex_);
  return patchBytes_;
}

long ModelStream::PatchCount() const {
  std::lock_guard lock(mutex_);
  return patchCount_;
}

ScreenPublisher::ScreenPublisher(host::Driver& driver, ModelStream& stream,
                                 host::ScreenModelBuilder::WebDescriber describeWeb)
    : runtime_(driver.GetRuntime()), builder_(driver, std::move(describeWeb)), stream_(stream) {}

long ScreenPublisher::Look(bool inputs) {
  const std::uint64_t work = runtime_.WorkVersion();
  const std::uint64_t structure = runtime_.StructureVersion();
  if (shown_ && !inputs && work == work_ && structure == structure_) return stream_.Version();
  work_ = work;
  structure_ = structure;
  host::ScreenModel model = builder_.Build();
  if (shown_ && model.ShowsSameAs(*shown_)) return stream_.Version();
  stream_.Publish(model.ToJson());
  shown_ = std::move(model);
  return stream_.Version();
}

std::string FormatEvent(const StreamEvent& event) {
  std::string text = "event: ";
  text += event.whole ? "model" : "patch";
  text += "\nid: " + std::to_string(event.version) + "\ndata: ";
  text += event.data;  // JSON text from dump() has no line breaks
  text += "\n\n";
  return text;
}

}  // namespace web
