/*
 * Finds the Animator beside a model and registers the model's one reflected field.
 */
#include "engine/ui/model.hpp"

#include "engine/ui/media.hpp"

namespace engine {

const Animator* Model::Parameters() const { return GetObject().GetComponent<Animator>(); }

void Model::Reflect(TypeInfo<Model>& t) { t.Field("model", &Model::model_); }

}  // namespace engine
