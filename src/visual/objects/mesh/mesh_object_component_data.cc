/*
 * Derives the mesh part of a component data record from a source's properties. ReadFromSource
 * stores the derived values and Matches compares a record with them; both use the same static
 * functions, so stored and compared values are encoded alike.
 */
#include "visual/objects/mesh/mesh_object_component_data.h"

#include <algorithm>
#include <cmath>

#include "platform/numbers/saturating_cast.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/typed_variable.h"

namespace tsr {
namespace {

// The requested type must fit the cast, as the value arrives as an untyped pointer; null selects
// the fallback.
bool BoolProperty(const BaseContainer& source, const char* name, bool fallback) {
  const void* value = FindEffectiveTypedValue(source, name, VariableType::kBoolean);
  return value != nullptr ? *static_cast<const bool*>(value) : fallback;
}

float FloatProperty(const BaseContainer& source, const char* name, float fallback) {
  const void* value = FindEffectiveTypedValue(source, name, VariableType::kScalar);
  return value != nullptr ? *static_cast<const float*>(value) : fallback;
}

// 0 to 255; NaN counts as 0.
uint32_t ToByte(float bias) {
  // The argument order matters: std::min returns its first argument when that is NaN, so NaN
  // reaches the cast and becomes 0 rather than 255. For example, 0.5 gives 127.5 and then 127, 2
  // gives 255, and -1 gives 0.
  return SaturatingCast<uint32_t>(std::min(bias, 1.0f) * 255.0f);
}

}  // namespace

uint32_t MeshObjectComponentData::MeshFlagsOf(const BaseContainer& source) {
  uint32_t flags = 0;
  // Properties that default to true set a flag when switched off, so a source with nothing set
  // gives 0. CastShadow off with ClutterOccluder on gives 0x4002.
  if (!BoolProperty(source, "PixelSizeFilter", true)) flags |= kMeshDataNoPixelSizeFilter;
  if (!BoolProperty(source, "CastShadow", true)) flags |= kMeshDataNoShadow;
  if (!BoolProperty(source, "ReceiveLight", true)) flags |= kMeshDataNoLight;
  if (!BoolProperty(source, "CastFarShadow", true)) flags |= kMeshDataNoFarShadow;
  if (!BoolProperty(source, "RainOccluder", true)) flags |= kMeshDataNoRainOcclusion;
  if (!BoolProperty(source, "WetnessOccluder", true)) flags |= kMeshDataNoWetnessOcclusion;
  if (BoolProperty(source, "ClutterOccluder", false)) flags |= kMeshDataClutterOccluder;
  if (BoolProperty(source, "WetnessAdder", false)) flags |= kMeshDataWetnessAdder;
  return flags;
}

uint32_t MeshObjectComponentData::PackedHeightmapBiasesOf(const BaseContainer& source) {
  const uint32_t bias = ToByte(FloatProperty(source, "ObjectHeightmapBias", 0.0f));
  const uint32_t trace_bias = ToByte(FloatProperty(source, "ObjectHeightmapTraceBias", 0.0f));
  // Neither value exceeds 255, so the bytes cannot overlap: bias 0.5 and trace bias 1 pack to
  // 0xFF7F.
  return trace_bias << 8 | bias;
}

float MeshObjectComponentData::ClutterOccluderClipPlaneOf(const BaseContainer& source) {
  return FloatProperty(source, "ClutterOccluderClipPlane", 1.5f);
}

bool MeshObjectComponentData::Matches(const BaseContainer& source) const {
  // The mask drops flags that do not come from mesh properties, which would otherwise prevent a
  // match.
  return VObjectComponentData::Matches(source) &&
         GetPackedHeightmapBiases() == PackedHeightmapBiasesOf(source) &&
         GetClutterOccluderClipPlane() == ClutterOccluderClipPlaneOf(source) &&
         (GetFlags() & kMeshDataFlags) == MeshFlagsOf(source);
}

void MeshObjectComponentData::ReadFromSource(const BaseContainer& source) {
  VObjectComponentData::ReadFromSource(source);
  SetPackedHeightmapBiases(PackedHeightmapBiasesOf(source));
  SetClutterOccluderClipPlane(ClutterOccluderClipPlaneOf(source));
  AddFlags(MeshFlagsOf(source));
}

}  // namespace tsr
