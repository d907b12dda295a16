#include "hosts/web/model_stream.hpp"

#include <chrono>

namespace web {

bool ModelStream::Publish(nlohmann::json model) {
  // The diff and the texts are made outside the lock: streams never wait on them. Only this
  // thread changes model_, so it reads it without.
  std::string patch;
  if (model_) {
    const nlohmann::json ops = nlohmann::json::diff(*model_, model);
    if (ops.empty()) return false;
    patch = ops.dump();
  }
  {
    std::lock_guard lock(mutex_);
    ++version_;
    model_ = std::move(model);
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

void ModelStream::PublishPatch(const nlohmann::json& patch) {
  std::string text = patch.dump();
  {
    std::lock_guard lock(mutex_);
    model_->patch_inplace(patch);
    ++version_;
    patchBytes_ += text.size();
    ++patchCount_;
    patches_.push_back({version_, false, std::move(text)});
    if (patches_.size() > kPatchesKept) patches_.pop_front();
  }
  changed_.notify_all();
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
  if (!shown_) {
    shown_ = builder_.Build();
    stream_.Publish(shown_->ToJson());
  } else if (const nlohmann::json patch = builder_.Update(*shown_); !patch.empty()) {
    stream_.PublishPatch(patch);
  }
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
