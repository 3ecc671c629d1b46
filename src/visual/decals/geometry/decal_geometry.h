#pragma once
// Turning what the clipper collected into decal records: a static decal from a builder's welded
// mesh, a dynamic decal from whole triangles over a skinned mesh's own vertices. Both take
// their record from the process-wide decal pool, lay the texture out by the projector's u and v
// planes and give the decal its tangent frame; neither attaches it anywhere.
//
//   if (StaticDecal* decal = BuildStaticDecal(builder, projector)) AttachDecal(...);

#include <cstdint>
#include <span>

#include "visual/decals/decal.h"
#include "visual/decals/geometry/decal_clipper.h"
#include "visual/decals/geometry/decal_projector.h"

namespace tsr {

struct MeshPosition;

// The creation flags of the material variant a dynamic decal draws with (skinned vertices).
inline constexpr uint32_t kDynamicDecalVariant = 0x84;

// A static decal of the builder's positions and triangles: per vertex the projector's colour
// with alpha scaled by how squarely the surface faces the projection, texture coordinates from
// the projector's planes, and the tangent frame summed over its triangles. Null when the
// builder has no triangles or overflowed, the projector has no material, or no decal can be
// acquired.
StaticDecal* BuildStaticDecal(const DecalBuilder& builder, const DecalProjector& projector);

// A dynamic decal over the triangles `indices` (three mesh vertex indices each) of a mesh whose
// current positions are `positions`: each mesh vertex used is listed once, in ascending order,
// and the decal's indices point into that list. Null without indices, with an index past
// `positions`, without the material's skinned variant, or when no decal can be acquired.
DynamicDecal* BuildDynamicDecal(std::span<const uint16_t> indices, const DecalProjector& projector,
                                std::span<const MeshPosition> positions);

}  // namespace tsr
