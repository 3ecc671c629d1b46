#pragma once
// The component data of a visual object: one material per material slot, named by resource
// name. Binding checks that every slot names a material; without a renderer there is nothing
// further to load.

#include <cstdint>
#include <span>
#include <vector>

#include "system/resources/resource_name.h"

namespace tsr {

class VObject;

class VObjectComponentData {
 public:
  // One slot per name, in order; the data keeps its own reference on each name.
  VObjectComponentData(const VObject& object, std::span<const ResourceName> material_names);

  // True when every slot names a material (a name with a non-empty path); the data is bound
  // from then on. `context` names the caller in the log line of a slot without a name.
  bool BindMaterials(const VObject& object, const char* context);

  uint32_t GetSlotCount() const { return static_cast<uint32_t>(materials_.size()); }
  const ResourceName& GetMaterial(uint32_t slot) const { return materials_[slot]; }
  bool IsBound() const { return bound_; }

 private:
  std::vector<ResourceName> materials_;
  bool bound_ = false;
};

}  // namespace tsr
