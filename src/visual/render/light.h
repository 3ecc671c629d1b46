#pragma once
// ILight: the engine's record of one light: its type and flags, its frame (position and the
// right, up and forward axes), the cone of a spot light and the range and near plane of its
// shadow. Lights are placed by SetTransform.
//
//   ILight light;
//   light.type = LightType::SPOT;
//   light.flags = LightFlags::CASTSHADOW;
//   light.SetTransform(entity_world);

#include <cstdint>

#include "system/core/ref_count.h"
#include "system/math/math_types.h"

namespace tsr {

// The values scripts see.
enum class LightType : uint32_t {
  NONE = 0,
  AMBIENT = 1,
  POINT = 2,
  SPOT = 3,
  DIRECTIONAL = 4,
  PROBE = 5
};

struct LightFlags {
  static constexpr uint32_t CHEAP = 1;
  static constexpr uint32_t CASTSHADOW = 2;
  static constexpr uint32_t LOOKUP = 8;
  static constexpr uint32_t DIFFUSE_ONLY = 16;
  static constexpr uint32_t SKY = 32;
  static constexpr uint32_t DYNAMIC = 0x80000000u;
};

class ILight {
 public:
  ILight() = default;
  virtual ~ILight() = default;
  ILight(const ILight&) = default;
  ILight& operator=(const ILight&) = default;

  // right, up and direction become the matrix's three axes, position its origin.
  void SetTransform(const Matrix34& transform);

  LightType type = LightType::POINT;
  uint32_t flags = 0;  // LightFlags
  int32_t index = -1;
  // The forward axis.
  Vector3 direction{0, 0, 1};
  int32_t shadow_index = -1;
  Vector3 position{0, 0, 0};
  // Cosine of half the cone's angle (45 degrees).
  float cone_cos = 0.70710677f;
  float range = 0.0f;
  float near_plane = 0.1f;
  int32_t probe_index = -1;
  Vector3 up{0, 1, 0};
  Vector3 right{1, 0, 0};
  // What the renderer keeps for the light; released with it.
  RefPtr<RefCountObject> render_data;
};

}  // namespace tsr
