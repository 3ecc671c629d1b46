#pragma once
// HostModule: one engine module of a host, the owner of one group of reflected classes. A
// class registrator names its group by the class hash of the module class that owns it; the
// host makes one module per group and lets it create the group's descriptors, each declaring
// its variables right after it is made.
//
//   HostModule module(ClassHash("GameProject"));
//   module.AddClassFrom(registrator);
//   BaseClass* found = module.GetRegistry().FindByName("VideoUserSettings");

#include <cstdint>
#include <memory>
#include <vector>

#include "reflection/classes/class_registry.h"
#include "system/core/engine.h"

namespace tsr {

class BaseClass;
class BaseClassRegistrator;

class HostModule final : public EngineModule {
 public:
  explicit HostModule(uint32_t group_key);
  // Destroys the descriptors, the last made first: a later one may refer to an earlier one.
  ~HostModule() override;
  HostModule(const HostModule&) = delete;
  HostModule& operator=(const HostModule&) = delete;

  // The module stands for the module class of its group.
  bool IsA(uint64_t class_hash) const override;
  uint32_t GetTypeKey() const override { return group_key_; }
  CStr GetClassName() const override { return "HostModule"; }

  ModuleClassRegistry* GetClassRegistry() override { return &registry_; }
  ClassRegistry& GetRegistry() { return registry_; }
  uint32_t GetGroupKey() const { return group_key_; }

  // Creates the registrator's descriptor into this module's registry and declares its
  // variables; false when the registrator made none.
  bool AddClassFrom(const BaseClassRegistrator& registrator);

 private:
  uint32_t group_key_;
  ClassRegistry registry_;
  std::vector<std::unique_ptr<BaseClass>> descriptors_;
};

}  // namespace tsr
