#pragma once
// The position record of a mesh vertex, as models store it and decals clip against it.

namespace tsr {

// A vertex position record. w holds in its bits the position's skin weight record index (0
// without one).
struct MeshPosition {
  float x;
  float y;
  float z;
  float w;
};
static_assert(sizeof(MeshPosition) == 16);

}  // namespace tsr
