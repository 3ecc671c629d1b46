#pragma once
// The morphed vertices' bookkeeping: how many bytes of morphed vertices were written into the
// dynamic vertex pool since the process started (MeshObject::ApplyMorphTargets writes them).

#include <cstdint>

namespace tsr {

uint64_t GetMorphedVertexBytes();

}  // namespace tsr
