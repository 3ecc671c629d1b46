#include "visual/objects/vobject_component_data.h"

#include "system/log/log.h"
#include "visual/objects/vobject.h"

namespace tsr {

VObjectComponentData::VObjectComponentData(const VObject& /*object*/,
                                           std::span<const ResourceName> material_names)
    : materials_(material_names.begin(), material_names.end()) {}

bool VObjectComponentData::BindMaterials(const VObject& /*object*/, const char* context) {
  for (uint32_t slot = 0; slot < materials_.size(); ++slot) {
    if (ResourceName::GetPath(materials_[slot]).c_str()[0] == '\0') {
      LogPrintf(WARNING, MATERIAL, "%s: material slot %u has no material name",
                context != nullptr ? context : "", slot);
      return false;
    }
  }
  bound_ = true;
  return true;
}

}  // namespace tsr
