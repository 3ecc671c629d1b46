#pragma once
// MeshObjectComponentData: the component data record of a mesh. Besides what every record holds it
// carries the mesh flags read from the component's properties, the heightmap biases and the
// clutter occluder's clip plane, and it is shared only with components whose properties give the
// same values.

#include <cstdint>
#include <span>

#include "visual/objects/vobject_component_data.h"

namespace tsr {

// Mesh flags of the component data, each from one property of the mesh component.
inline constexpr uint32_t kMeshDataNoPixelSizeFilter = 0x0001;   // PixelSizeFilter false
inline constexpr uint32_t kMeshDataNoShadow = 0x0002;            // CastShadow false
inline constexpr uint32_t kMeshDataNoLight = 0x0008;             // ReceiveLight false
inline constexpr uint32_t kMeshDataNoFarShadow = 0x0800;         // CastFarShadow false
inline constexpr uint32_t kMeshDataNoRainOcclusion = 0x1000;     // RainOccluder false
inline constexpr uint32_t kMeshDataNoWetnessOcclusion = 0x2000;  // WetnessOccluder false
inline constexpr uint32_t kMeshDataClutterOccluder = 0x4000;     // ClutterOccluder true
inline constexpr uint32_t kMeshDataWetnessAdder = 0x8000;        // WetnessAdder true
inline constexpr uint32_t kMeshDataFlags = 0xF80B;

class MeshObjectComponentData : public VObjectComponentData {
 public:
  using VObjectComponentData::VObjectComponentData;

  // The mesh flags the component's properties give (class defaults for what is not set).
  static uint32_t MeshFlagsOf(const BaseContainer& source);
  // trunc(trace bias × 255) << 8 | trunc(bias × 255), each bias first kept within 0 and 1.
  static uint32_t PackedHeightmapBiasesOf(const BaseContainer& source);
  static float ClutterOccluderClipPlaneOf(const BaseContainer& source);

  // Also the biases, the clip plane and the mesh flags.
  bool Matches(const BaseContainer& source) const override;
  void ReadFromSource(const BaseContainer& source) override;
};

}  // namespace tsr
