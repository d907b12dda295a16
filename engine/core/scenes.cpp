/*
 * Keeps scenes and templates written as functions, each wrapped in a plan stored under its name.
 * Registration only stores the function; it runs when someone calls Build on the plan a lookup
 * returned, and runs again on each further call. Lookups share ownership, so a plan already handed
 * out survives a new registration of its name.
 */
#include "engine/core/scenes.hpp"

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"

namespace engine {

namespace {

class CodePlan : public ScenePlan {
 public:
  explicit CodePlan(std::function<std::vector<Object*>(Runtime&)> build)
      : build_(std::move(build)) {}
  std::vector<Object*> Build(Runtime& runtime, Object*) const override { return build_(runtime); }

 private:
  std::function<std::vector<Object*>(Runtime&)> build_;
};

}  // namespace

CodeScenes& CodeScenes::Scene(std::string name, Builder builder) {
  // Registering a name again replaces its earlier plan.
  scenes_[std::move(name)] =
      std::make_shared<CodePlan>([builder = std::move(builder)](Runtime& rt) {
        builder(rt);
        // A scene's builder returns nothing, so the plan reports no roots even when objects were
        // created.
        return std::vector<Object*>{};
      });
  return *this;
}

CodeScenes& CodeScenes::Template(std::string name, std::function<Object&(Runtime&)> builder) {
  templates_[std::move(name)] = std::make_shared<CodePlan>(
      [builder = std::move(builder)](Runtime& rt) { return std::vector<Object*>{&builder(rt)}; });
  return *this;
}

bool CodeScenes::HasScene(std::string_view name) const { return scenes_.count(name) > 0; }

std::shared_ptr<const ScenePlan> CodeScenes::PlanScene(std::string_view name, Log& log,
                                                       std::string& why) {
  auto it = scenes_.find(name);
  if (it == scenes_.end()) {
    // Set only on failure; a successful lookup leaves the caller's text as it was.
    why = "there is no scene named \"" + std::string(name) + "\"";
    log.Error("CodeScenes::PlanScene(): " + why);
    return nullptr;
  }
  return it->second;
}

std::shared_ptr<const ScenePlan> CodeScenes::PlanTemplate(std::string_view name, Log& log) {
  auto it = templates_.find(name);
  if (it == templates_.end()) {
    log.Error("CodeScenes::PlanTemplate(): there is no template named \"" + std::string(name) +
              "\"; nothing was created");
    return nullptr;
  }
  return it->second;
}

}  // namespace engine
