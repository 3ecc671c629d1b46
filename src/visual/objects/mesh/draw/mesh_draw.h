#pragma once
// What the renderer hands a model's Render: one instance entry per entity of a group of
// entities showing the same model, and the group record. Also the pass flags an instance is
// drawn with and the sort keys of the items it files, which the renderer's lists order by.
//
//   MeshInstanceEntry entries[2] = {{entity_a, kInstanceNear | kAllViewPlanes, 0, 0, 0, 0, 40},
//                                   {entity_b, kInstanceNear | kAllViewPlanes, 0, 0, 0, 0, 90}};
//   mesh->Render(entries, 0, {2, 0, 0, data, 10, 0.0f}, view);

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

class Entity;
class Material;
class RenderView;
class VObjectComponentData;

// Instance flags.
inline constexpr uint16_t kInstancePlaneBits = 0x3F;
inline constexpr uint16_t kInstanceFurtherPassAlt = 1u << 9;
inline constexpr uint16_t kInstanceFurtherPass = 1u << 10;
inline constexpr uint16_t kInstanceRain = 1u << 11;
inline constexpr uint16_t kInstanceCubeShadow = 1u << 13;
inline constexpr uint16_t kInstanceNear = 1u << 14;
inline constexpr uint16_t kInstanceCascadeShadow = 1u << 15;

struct MeshInstanceEntry {
  Entity* entity = nullptr;
  uint16_t flags = 0;
  uint8_t wanted_lod = 0;
  uint8_t drawn_lod = 0;
  uint8_t fade_mask = 0;
  // Bits 0-3 the cascades, 4-5 rain, 6-7 the further pass.
  uint8_t shadow_bits = 0;
  // The instance's distance on the renderer's 16-bit scale.
  uint16_t distance = 0;
};
static_assert(sizeof(MeshInstanceEntry) == 16);

// Group flags.
inline constexpr uint16_t kGroupCrossFade = 1u << 14;
inline constexpr uint16_t kGroupForceNear = 1u << 15;
// The group mode that may be batched when far.
inline constexpr uint16_t kGroupModeBatchable = 0x4000;

struct MeshDrawGroup {
  // The index after the group's last instance.
  uint32_t end = 0;
  uint16_t flags = 0;
  uint16_t mode = 0;
  const VObjectComponentData* data = nullptr;
  uint32_t distance = 0;
  // The squared distance the group's textures are streamed for.
  float distance_sq = 0.0f;
  // Whether the group is drawn into local lights' shadow faces, which view culling must not
  // thin out.
  bool has_local_lights = false;
};

// Pass flags of an instance.
inline constexpr uint32_t kPassMain = 0x0001;
inline constexpr uint32_t kPassNearMain = 0x0004;
inline constexpr uint32_t kPassCull = 0x0020;
inline constexpr uint32_t kPassCascadeShadow = 0x0080;
inline constexpr uint32_t kPassCubeShadow = 0x0100;
inline constexpr uint32_t kPassDecals = 0x0200;
inline constexpr uint32_t kPassSecondLOD = 0x0400;
inline constexpr uint32_t kPassRain = 0x0800;
inline constexpr uint32_t kPassExtraMain = 0x1000;
inline constexpr uint32_t kPassFurther = 0x2000;
inline constexpr uint32_t kPassFurtherAlt = 0x4000;
inline constexpr uint32_t kPassWetness = 0x8000;
// What a cross-faded instance keeps for its second LOD.
inline constexpr uint32_t kSecondLODKeep = 0xFFFF05FF;

// Component data flags the draw reads (the visual component carries them).
inline constexpr uint32_t kDataNoShadow = 0x2;
inline constexpr uint32_t kDataNoRainOcclusion = 0x1000;
inline constexpr uint32_t kDataClutterOccluder = 0x4000;
inline constexpr uint32_t kDataWetnessAdder = 0x8000;
inline constexpr uint32_t kDataSortedMaterial = 0x10000;
inline constexpr uint32_t kDataCrossFade = 1u << 23;

// Material flags the draw reads.
inline constexpr uint32_t kMaterialCastsShadow = 0x1;
inline constexpr uint32_t kMaterialAnyViewTexture = 0x300;
inline constexpr uint32_t kMaterialWetness = 0x1000;
inline constexpr uint32_t kMaterialRainOccluder = 0x4000;
inline constexpr uint32_t kMaterialFurtherPass = 1u << 15;
inline constexpr uint32_t kMaterialOneSided = 0x10000;
inline constexpr uint32_t kMaterialNearList = 0x20000;
inline constexpr uint32_t kMaterialBatchable = 1u << 21;
inline constexpr uint32_t kMaterialExtraMain = 0x400010;
inline constexpr uint32_t kMaterialCrossFades = 0x800000;
// Materials of this pass and later are drawn back to front.
inline constexpr uint32_t kDepthSortedPass = 5;

// The key of a depth-sorted item: nearer items sort later. `depth` is the view depth in
// hundredths less the view's offset; it is quantised more coarsely the farther it is.
uint64_t DepthSortKey(int64_t depth, const Material& material);
// The key of an item of the material's pass list: by order, then id.
uint64_t MaterialListKey(const Material& material);
// What a depth of `depth` hundredths keeps: exact to 3000, then in tens, from 6000 in
// hundreds, from 9900 in steps of 300.
int64_t QuantiseDepth(int64_t depth);

}  // namespace tsr
