#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"

namespace engine {

class Log;
class Runtime;

enum class LoadMode { Single, Additive };

// One loaded scene: its name and its root objects in file order.
class Scene {
 public:
  Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}

  const std::string& Name() const { return name_; }
  // Tells scenes apart: two loads of the same file are different scenes.
  int Handle() const { return handle_; }
  bool IsLoaded() const { return loaded_; }
  const std::vector<std::shared_ptr<Object>>& Roots() const { return roots_; }

 private:
  friend class Runtime;
  std::string name_;
  int handle_;
  bool loaded_ = true;
  std::vector<std::shared_ptr<Object>> roots_;
};

// Something that can build a scene or a template: checked content ready to become objects.
class ScenePlan {
 public:
  virtual ~ScenePlan() = default;
  // Creates the plan's root objects in the runtime's scene being built (`parent` null) or
  // under `parent`, and returns them; hooks run afterwards, when the runtime activates them.
  virtual std::vector<Object*> Build(Runtime& runtime, Object* parent) const = 0;
};

// Where scenes and templates come from: the content folder, or code in tests.
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  // True when `name` is a scene of this content (it may still fail to load).
  virtual bool HasScene(std::string_view name) const = 0;
  // The checked plan of a scene, or nullptr after logging every error that stops it; `why`
  // then holds the first of them.
  virtual std::shared_ptr<const ScenePlan> PlanScene(std::string_view name, Log& log,
                                                     std::string& why) = 0;
  // The checked plan of a template, or nullptr after logging why.
  virtual std::shared_ptr<const ScenePlan> PlanTemplate(std::string_view name, Log& log) = 0;
};

// Scenes written as code, for tests and tools.
class CodeScenes : public SceneSource {
 public:
  using Builder = std::function<void(Runtime&)>;

  // Adds a scene whose objects `builder` creates with Runtime::CreateObject.
  CodeScenes& Scene(std::string name, Builder builder);
  // Adds a template; `builder` creates its one root object and returns it.
  CodeScenes& Template(std::string name, std::function<Object&(Runtime&)> builder);

  bool HasScene(std::string_view name) const override;
  std::shared_ptr<const ScenePlan> PlanScene(std::string_view name, Log& log,
                                             std::string& why) override;
  std::shared_ptr<const ScenePlan> PlanTemplate(std::string_view name, Log& log) override;

 private:
  std::map<std::string, std::shared_ptr<const ScenePlan>, std::less<>> scenes_;
  std::map<std::string, std::shared_ptr<const ScenePlan>, std::less<>> templates_;
};

}  // namespace engine
