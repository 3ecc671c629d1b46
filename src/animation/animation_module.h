#pragma once
// AnimationModule: the engine module that owns the animation classes. Their registrators carry
// its class hash as their group key; the module makes the descriptors of that group, in list
// order, and then lets each declare its variables (an element class may come later in the list).
//
//   LinkAnimationClasses();
//   AnimationModule module;
//   engine.AddModule(&module);
//   BaseClass* graph_class = module.GetRegistry().FindByName("AnimSrcGraph");

#include <memory>
#include <vector>

#include "reflection/classes/class_registry.h"
#include "system/core/engine_services.h"

namespace tsr {

class BaseClass;

class AnimationModule final : public EngineModule {
  TSR_TYPED_ITEM(AnimationModule, EngineModule);

 public:
  AnimationModule();
  // The descriptors go last made first: a later one may refer to an earlier one.
  ~AnimationModule() override;
  AnimationModule(const AnimationModule&) = delete;
  AnimationModule& operator=(const AnimationModule&) = delete;

  ModuleClassRegistry* GetClassRegistry() override { return &registry_; }
  ClassRegistry& GetRegistry() { return registry_; }

 private:
  ClassRegistry registry_;
  std::vector<std::unique_ptr<BaseClass>> descriptors_;
};

}  // namespace tsr
