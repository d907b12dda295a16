/*
 * Finds fields and methods by exact, case-sensitive name with linear scans, and lists the members
 * that make Vec3 and Quat readable as records.
 */
#include "engine/core/type_descriptors.hpp"

namespace engine {

const FieldInfo* RecordInfo::Find(std::string_view wanted) const {
  for (const auto& f : fields) {
    // Points into the vector, so adding a field later may invalidate it.
    if (f.name == wanted) return &f;
  }
  return nullptr;
}

const FieldInfo* ComponentType::FindField(std::string_view wanted) const {
  for (const auto& f : fields) {
    if (f.name == wanted) return &f;
  }
  return nullptr;
}

const MethodInfo* ComponentType::FindMethod(std::string_view wanted) const {
  for (const auto& m : methods) {
    // Among duplicate names, the first in the list wins.
    if (m.name == wanted) return &m;
  }
  return nullptr;
}

void ReflectRecord(RecordBuilder<Vec3>& r) {
  r.Field("x", &Vec3::x).Field("y", &Vec3::y).Field("z", &Vec3::z);
}

void ReflectRecord(RecordBuilder<Quat>& r) {
  r.Field("x", &Quat::x).Field("y", &Quat::y).Field("z", &Quat::z).Field("w", &Quat::w);
}

}  // namespace engine
