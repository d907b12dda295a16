#pragma once

#include <memory>
#include <string>
#include <utility>

namespace engine {

enum class AssetKind { AudioClip, Picture, VideoClip, Template, Model };

// What the runtime knows of one asset file: its name under the content's assets/ (a template's
// or a model's name for those) and, for clips, its length in seconds (0 when it cannot be told).
struct AssetData {
  AssetKind kind = AssetKind::Picture;
  std::string name;
  float length = 0;
};

// A field that names an asset; empty when the content left it unset.
template <AssetKind K>
class AssetHandle {
 public:
  static constexpr AssetKind kKind = K;

  AssetHandle() = default;
  explicit AssetHandle(std::shared_ptr<const AssetData> data) : data_(std::move(data)) {}

  explicit operator bool() const { return data_ != nullptr; }
  // The file name, or "" when empty.
  const std::string& Name() const {
    static const std::string kNone;
    return data_ ? data_->name : kNone;
  }
  // The clip's length in seconds, or 0 when empty or unknown.
  float Length() const { return data_ ? data_->length : 0.0f; }
  const std::shared_ptr<const AssetData>& Data() const { return data_; }
  friend bool operator==(const AssetHandle& a, const AssetHandle& b) {
    return a.Name() == b.Name();
  }

 private:
  std::shared_ptr<const AssetData> data_;
};

using AudioClip = AssetHandle<AssetKind::AudioClip>;
using Picture = AssetHandle<AssetKind::Picture>;
using VideoClip = AssetHandle<AssetKind::VideoClip>;
using Template = AssetHandle<AssetKind::Template>;
using ModelAsset = AssetHandle<AssetKind::Model>;  // a model of the content's models/

}  // namespace engine
