#pragma once

#include "engine/core/asset_handle.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace engine {

class Animator;

// Marks an object that the 3D layer draws at its world pose as the content's model `model`
// (models/NAME.json). A figure plays the clip that the Animator on the same object chooses.
// Poses are world poses, so the object itself carries the model, not a child of it.
class Model : public Component {
 public:
  const ModelAsset& model = model_;

  void SetModel(const ModelAsset& value) { SetShown(model_, value); }

  // The Animator on the same object, or nullptr when it has none.
  const Animator* Parameters() const;
  static void Reflect(TypeInfo<Model>& t);

 private:
  ModelAsset model_;
};

}  // namespace engine
