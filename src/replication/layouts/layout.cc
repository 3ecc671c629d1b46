/*
 * Copies a layout's class-hash chain into caller storage, which must have room for GetDepth()
 * entries.
 */
#include "replication/layouts/layout.h"

namespace tsr::il {

void CLayout::GetClassHashes(uint64_t* out) const {
  for (uint32_t i = 0; i < depth_; ++i) out[i] = class_hashes_[i];
}

}  // namespace tsr::il
