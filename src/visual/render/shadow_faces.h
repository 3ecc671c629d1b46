#pragma once
// Which of the six cube-map shadow faces of the view's shadow-casting local lights a box may be
// seen from. A point light's faces are told apart by six planes through the light, each face
// rejected by four of them; a spot light has one face, its cone.
//
//   LightTableFaceTest test(lights);      // the renderer's light table
//   view.face_test = &test;               // models ask it per instance

#include <cstdint>
#include <span>

#include "system/math/math_types.h"
#include "visual/render/light.h"
#include "visual/render/render_view.h"

namespace tsr {

// Where a box lies against one plane.
inline constexpr uint8_t kBoxInFront = 1;
inline constexpr uint8_t kBoxBehind = 2;
inline constexpr uint8_t kBoxStraddles = 3;

// The box (centre relative to the light, half extents) against each of the six planes that
// part the cube faces.
void ClassifyBoxAgainstCubePlanes(const Vector3& centre, const Vector3& half_extents,
                                  uint8_t (&out)[6]);

// Clears `out`, then for local light i of `list` (an index into `light_table`; at most
// kMaxLocalLights are looked at, as many as `out` has bits for) sets bit 6i + k for each face k
// that may see `box`. Only shadow-casting point and spot lights whose range reaches the box
// count. True when any bit was set.
bool ClassifyShadowFaces(std::span<const ILight* const> light_table,
                         std::span<const ViewLocalLight> list, const Aabb& box,
                         ShadowFaceBits& out);

// The face test of a view over the renderer's light table.
class LightTableFaceTest : public LocalLightFaceTest {
 public:
  explicit LightTableFaceTest(std::span<const ILight* const> light_table)
      : light_table_(light_table) {}
  bool Classify(const RenderView& view, const Aabb& world_box, ShadowFaceBits& out) const override {
    return ClassifyShadowFaces(light_table_, view.local_lights, world_box, out);
  }

 private:
  std::span<const ILight* const> light_table_;
};

}  // namespace tsr
