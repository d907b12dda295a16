#pragma once

#include <string>

#include "engine/core/object.hpp"

namespace app {

// The component of kind T on `self`'s own object. Throws engine::MissingReference, naming the
// object and `kind`, when the object has none, so the operation that needed it ends there.
template <class T>
T& OwnComponent(const engine::Component& self, const char* kind) {
  if (T* found = self.GetObject().GetComponent<T>()) return *found;
  throw engine::MissingReference("\"" + self.GetObject().Path() + "\" has no " + kind);
}

}  // namespace app
