/*
 * Fills the module's registry from the global registrator list in two passes, so that variables
 * are declared only once the whole group can be looked up. The registry gets bare pointers, while
 * descriptors_ owns the objects.
 */
#include "animation/animation_module.h"

#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registrator.h"

namespace tsr {

AnimationModule::AnimationModule() {
  for (const BaseClassRegistrator* registrator = BaseClassRegistrator::GetFirst();
       registrator != nullptr; registrator = registrator->GetNext()) {
    // The list is shared by all groups, so registrators of other modules are passed over.
    if (registrator->GetGroupKey() != kClassHash) continue;
    std::unique_ptr<BaseClass> descriptor(registrator->CreateClass());
    if (descriptor == nullptr) continue;
    registry_.AddClass(descriptor.get());
    descriptors_.push_back(std::move(descriptor));
  }
  for (const std::unique_ptr<BaseClass>& descriptor : descriptors_) {
    descriptor->RegisterVariables(&registry_, nullptr);
  }
}

// Popped by hand because std::vector does not promise the order in which it destroys its elements.
AnimationModule::~AnimationModule() {
  while (!descriptors_.empty()) descriptors_.pop_back();
}

}  // namespace tsr
