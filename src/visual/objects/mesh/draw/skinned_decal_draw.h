#pragma once
// DrawSkinnedDecal: a decal on skinned geometry is drawn through the mesh's own vertices, so it
// follows the pose: per frame its vertices are written into the decal renderer's transient
// memory with the skin words of the mesh vertex they name, and one draw item goes into the
// view's decal list, skinned by the instance's bone palette like the geometry itself.
//
//   DrawSkinnedDecal(decal, view, geometry_record, instance, geometry, world_transform);

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

class DynamicDecal;
class RenderView;
struct GeometryDrawRecord;
struct InstanceDrawRecord;
struct MeshGeometry;

// Fades of skinned decals run over this many units past the decal's radius.
inline constexpr float kSkinnedDecalFadeRange = 50.0f;
// Bytes of a skinned decal vertex: 32 in stream 0, 8 in stream 1.
inline constexpr uint32_t kSkinnedDecalStream0Bytes = 32;
inline constexpr uint32_t kSkinnedDecalStream1Bytes = 8;

// Files the decal into the view's decal list; false when it draws nothing (faded out, no
// decal renderer, no room, or vertices the geometry does not have). `geometry_record` and
// `instance` are what the geometry itself was filed with; `world` places the entity.
bool DrawSkinnedDecal(DynamicDecal& decal, RenderView& view,
                      const GeometryDrawRecord& geometry_record, const InstanceDrawRecord& instance,
                      const MeshGeometry& geometry, const Matrix34& world);

}  // namespace tsr
