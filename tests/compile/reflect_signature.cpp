// Compiled on its own by CTest, once per case: every case but MATCHING must fail to compile
// with the registry's message, because a Reflect the registry cannot call would leave the
// type's fields and methods out without a word.

#include "engine/core/registry.hpp"

namespace {

class Base : public engine::Component {
 public:
  int speed = 0;
  static void Reflect(engine::TypeInfo<Base>& t) { t.Field("speed", &Base::speed); }
};

#if defined(MATCHING)
// The derived class declares its own Reflect for itself.
class Registered : public Base {
 public:
  static void Reflect(engine::TypeInfo<Registered>& t) { t.Field("speed", &Registered::speed); }
};
#elif defined(INHERITED_FROM_BASE)
// Inherits the base's Reflect, which takes the base's TypeInfo.
class Registered : public Base {};
#elif defined(OTHER_CLASS)
class Registered : public engine::Component {
 public:
  int speed = 0;
  static void Reflect(engine::TypeInfo<Base>& t) { t.Field("speed", &Base::speed); }
};
#elif defined(NOT_STATIC)
class Registered : public engine::Component {
 public:
  int speed = 0;
  void Reflect(engine::TypeInfo<Registered>& t) { t.Field("speed", &Registered::speed); }
};
#elif defined(EXTRA_PARAMETER)
class Registered : public engine::Component {
 public:
  int speed = 0;
  static void Reflect(engine::TypeInfo<Registered>& t, int) {
    t.Field("speed", &Registered::speed);
  }
};
#endif

}  // namespace

void RegisterForTheCompileCheck(engine::Registry& registry) {
  registry.Add<Registered>("Registered");
}
