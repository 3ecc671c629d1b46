/*
 * Fills one group's registry from class registrators: a descriptor enters the registry as a plain
 * pointer before it declares its variables, and the module keeps ownership.
 */
#include "host/host_module.h"

#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registrator.h"

namespace tsr {

HostModule::HostModule(uint32_t group_key) : group_key_(group_key) {}

// A vector leaves open the order in which it destroys its elements, so popping from the back fixes
// it.
HostModule::~HostModule() {
  while (!descriptors_.empty()) descriptors_.pop_back();
}

bool HostModule::IsA(uint64_t class_hash) const {
  return class_hash == group_key_ || class_hash == EngineModule::kClassHash ||
         class_hash == BaseItem::kClassHash;
}

bool HostModule::AddClassFrom(const BaseClassRegistrator& registrator) {
  std::unique_ptr<BaseClass> descriptor(registrator.CreateClass());
  if (descriptor == nullptr) return false;
  registry_.AddClass(descriptor.get());
  descriptor->RegisterVariables(&registry_, nullptr);
  descriptors_.push_back(std::move(descriptor));
  return true;
}

}  // namespace tsr
