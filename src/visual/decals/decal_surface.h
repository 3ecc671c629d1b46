#pragma once
// DecalSurface: the decal lists of a visual component that decals lie on (a mesh's component):
// entry 0 holds its track decals, entry g + 1 the decals on geometry g of its first level of
// detail. Track decals find it on their owner's visual component without knowing its class:
//
//   auto* surface = dynamic_cast<DecalSurface*>(owner->GetVisualComponent());
//   if (surface != nullptr && surface->GetDecalListCount() == 0) surface->MakeDecalLists();

#include <cstdint>
#include <memory>

#include "system/containers/generic_array.h"
#include "visual/decals/decal_list.h"

namespace tsr {

class DecalSurface {
 public:
  // Makes the entries (none before); the lists themselves are made by AttachDecal. They change
  // only under the world's decal lock.
  virtual void MakeDecalLists() = 0;
  uint32_t GetDecalListCount() const { return decal_lists_.Count(); }
  // The slot of entry `index` (below GetDecalListCount) for AttachDecal.
  std::unique_ptr<DecalList>& GetDecalListSlot(uint32_t index) { return decal_lists_[index]; }
  // The list of entry `index`, or null when there is none.
  DecalList* GetDecalList(uint32_t index) const {
    return index < decal_lists_.Count() ? decal_lists_[index].get() : nullptr;
  }

 protected:
  ~DecalSurface() = default;

  GenericArray<std::unique_ptr<DecalList>> decal_lists_;
};

}  // namespace tsr
