#include "visual/world/terrain_buffers.h"

namespace tsr {

template <>
void FlushableObjectAgent<VTerrainBuffers>::Flush(uint32_t level) {
  target()->Flush(level);
}

VTerrainBuffers::VTerrainBuffers()
    : agent_(std::make_unique<FlushableObjectAgent<VTerrainBuffers>>(this)) {
  FlushableObject::Register(agent_.get());
}

VTerrainBuffers::~VTerrainBuffers() {
  FlushableObject::Unregister(agent_.get());
}

void VTerrainBuffers::Flush(uint32_t level) {
  if (level == kFlushAll || records_.IsEmpty()) {
    records_.FreeStorage();
    return;
  }
  const uint32_t spare = records_.Capacity() - records_.Count();
  // A trim gives the room back from four spare records on (capacity 10 with 6 records shrinks,
  // with 7 it stays).
  if (level == kFlushTrim ? spare >= kTrimSpare : spare > 0) ShrinkToFit();
}

void VTerrainBuffers::ShrinkToFit() {
  if (records_.Count() == records_.Capacity()) return;
  records_.Reallocate(records_.Count());
}

}  // namespace tsr
