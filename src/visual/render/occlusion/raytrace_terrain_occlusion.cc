/*
 * Tests boxes by marching rays from the camera across the height field and looking for a sample
 * under the ground. Prepare stores the field and camera and refills the ray budget that later box
 * tests share. RaytraceBoxTest picks target points on the box's top: one for a small or flat box,
 * the camera-facing edges from below, a grid from above. The box is hidden only if RayOccluded
 * finds terrain in the way of every ray cast, so the first clear ray ends the test.
 */
#include "visual/render/occlusion/raytrace_terrain_occlusion.h"

#include <algorithm>
#include <cmath>

#include "visual/render/occlusion/terrain_height_field.h"

namespace tsr {
namespace {

// Boxes wider than this in x or z are not traced.
constexpr float kMaxBoxWidth = 200.0f;
constexpr float kTinyExtent = 1e-6f;
constexpr float kMinSampleStep = 0.001f;
// A sample counts as under the terrain only this far below its surface.
constexpr float kSurfaceTolerance = 0.5f;
constexpr float kStepTexels = 2.1f;
constexpr float kStepGrowth = 1.05f;
// A ray takes no more samples than this, whatever its length.
constexpr uint32_t kMaxSamples = 1u << 16;

// The range of t in which start + direction × t lies over [0, size] on one axis.
void ClipToSlab(float start, float direction, float size, float* enter, float* exit) {
  // A ray parallel to the slab never crosses its bounds. If it starts outside, a negative exit
  // keeps the march from running; otherwise this axis sets no limit.
  if (direction == 0.0f) {
    if (start < 0.0f || start > size) *exit = -1.0f;
    return;
  }
  // Which bound is met first depends on the direction's sign, hence the min and max below. Start
  // -10, direction 0.5 and size 100 give 20 and 220.
  const float a = (0.0f - start) / direction;
  const float b = (size - start) / direction;
  *enter = std::max(*enter, std::min(a, b));
  *exit = std::min(*exit, std::max(a, b));
}

// Halves `extent` until it is not above `limit`, stopping at kMinSampleStep.
float SampleStep(float extent, float limit) {
  // An extent of 40 with a limit of 15 goes 40, 20, 10. Halving keeps the extent a whole number of
  // steps, so the samples reach both ends, up to rounding.
  float step = extent;
  while (step > limit && step > kMinSampleStep) step *= 0.5f;
  // Never zero, or the loops that add this step would not advance.
  return std::max(step, kMinSampleStep);
}

bool IsFiniteBox(const Aabb& box) {
  // One NaN or infinity makes the whole sum non-finite, so a single check covers all six values.
  return std::isfinite(box.min.x + box.min.y + box.min.z + box.max.x + box.max.y + box.max.z);
}

bool IsZeroBox(const Aabb& box) {
  return box.min.x == 0.0f && box.min.y == 0.0f && box.min.z == 0.0f && box.max.x == 0.0f &&
         box.max.y == 0.0f && box.max.z == 0.0f;
}

}  // namespace

void RaytraceTerrainOcclusionMethod::Prepare(const OcclusionCamera& camera,
                                             const TerrainHeightField* field,
                                             const OcclusionScene& scene) {
  enabled_ = field != nullptr;
  // A skipped view keeps the field, camera and ray count of the earlier Prepare. With a null
  // field, enabled_ is what stops later tests.
  if (field == nullptr || SkipsOcclusion(scene)) return;
  field_ = field;
  camera_ = camera.matrix;
  rays_used_ = 0;
  valid_ = field->HasHeights();
}

bool RaytraceTerrainOcclusionMethod::IsOccluded(const Aabb& box, const OcclusionScene& scene) {
  if (SkipsOcclusion(scene)) return false;
  return RaytraceBoxTest(box);
}

bool RaytraceTerrainOcclusionMethod::RaytraceBoxTest(const Aabb& box) {
  if (!valid_ || !enabled_ || field_ == nullptr) return false;
  if (!IsFiniteBox(box)) return false;
  const Vector3& p = camera_.position;
  const Vector3 extent = box.max - box.min;
  if (extent.x > kMaxBoxWidth || extent.z > kMaxBoxWidth) return false;
  // Height is not looked at: a camera straight above or below the box also gets not hidden. Past
  // this line the camera is outside the box in x or z.
  if (p.x >= box.min.x && p.x <= box.max.x && p.z >= box.min.z && p.z <= box.max.z) return false;
  const Vector3 centre = (box.min + box.max) * 0.5f;
  const float distance = (centre - p).Length();
  const float r = distance * 0.25f;
  // At distance 240, r is 60, so a box up to 20 wide in both x and z takes a single ray to the
  // centre of its top.
  const bool small_on_screen = r >= 3.0f * extent.x && r >= 3.0f * extent.z;
  const bool flat = extent.x < kTinyExtent || extent.y < kTinyExtent || extent.z < kTinyExtent;
  if (small_on_screen || flat || IsZeroBox(box)) {
    return RayOccluded(p, {centre.x, box.max.y, centre.z}, distance);
  }
  const float step_x = SampleStep(extent.x, r);
  const float step_z = SampleStep(extent.z, r);
  // At or below the top's height the camera can't look down onto it, so its near edges are enough.
  if (p.y <= box.max.y) return FacingEdgesOccluded(box, step_x, step_z, distance);
  // From above the whole top is in view.
  for (float z = box.min.z; z <= box.max.z; z += step_z) {
    for (float x = box.min.x; x <= box.max.x; x += step_x) {
      if (!RayOccluded(p, {x, box.max.y, z}, distance)) return false;
    }
  }
  return true;
}

bool RaytraceTerrainOcclusionMethod::FacingEdgesOccluded(const Aabb& box, float step_x,
                                                         float step_z, float distance) {
  const Vector3& p = camera_.position;
  const float y = box.max.y;
  const auto along_z = [&](float x) {
    for (float z = box.min.z; z <= box.max.z; z += step_z) {
      if (!RayOccluded(p, {x, y, z}, distance)) return false;
    }
    return true;
  };
  const auto along_x = [&](float z) {
    for (float x = box.min.x; x <= box.max.x; x += step_x) {
      if (!RayOccluded(p, {x, y, z}, distance)) return false;
    }
    return true;
  };
  // RaytraceBoxTest has ruled out a camera within both ranges, so at least one edge is tested; a
  // camera off a corner tests two.
  if (p.x < box.min.x && !along_z(box.min.x)) return false;
  if (p.x > box.max.x && !along_z(box.max.x)) return false;
  if (p.z < box.min.z && !along_x(box.min.z)) return false;
  if (p.z > box.max.z && !along_x(box.max.z)) return false;
  return true;
}

bool RaytraceTerrainOcclusionMethod::SampleTerrain(const Vector3& sample, float* terrain) const {
  // Floor, unlike a plain cast, sends -0.3 to -1, which the range check refuses instead of reading
  // texel 0.
  const float x = std::floor(sample.x);
  const float z = std::floor(sample.z);
  if (!(x >= 0.0f && z >= 0.0f && x < static_cast<float>(field_->width) &&
        z < static_cast<float>(field_->height))) {
    return false;
  }
  *terrain = field_->WorldHeightAt(static_cast<uint32_t>(x), static_cast<uint32_t>(z));
  return true;
}

bool RaytraceTerrainOcclusionMethod::RayOccluded(const Vector3& from, const Vector3& to,
                                                 float distance) {
  // Out of budget: the ray counts as clear, so the box is drawn.
  if (rays_used_ >= kRayBudget) return false;
  ++rays_used_;
  const TerrainHeightField& field = *field_;
  // Mixed units: texels across, world units up.
  const Vector3 start{(from.x - field.origin.x) * field.inv_cell_size, from.y,
                      (from.z - field.origin.z) * field.inv_cell_size};
  const Vector3 end{(to.x - field.origin.x) * field.inv_cell_size, to.y,
                    (to.z - field.origin.z) * field.inv_cell_size};
  Vector3 direction = end - start;
  direction.Normalize();
  float step = kStepTexels * field.inv_cell_size;
  // A step of zero or NaN would never bring t to its limit.
  if (!(step > 0.0f) || !std::isfinite(direction.x + direction.y + direction.z)) return false;
  float t = 0.0f;
  float terrain = 0.0f;
  // Near the camera the ray first has to clear the terrain it starts on.
  for (const float near_end = std::min(3.0f * step, distance); t < near_end; t += step) {
    // Up to three steps are forgiven here; otherwise a camera slightly under the surface would
    // find every box hidden at its first sample.
    if (SampleTerrain(start + direction * t, &terrain) &&
        (start + direction * t).y >= terrain - kSurfaceTolerance) {
      break;
    }
  }
  // Samples off the field find nothing: march only where the ray crosses it.
  float enter = t;
  float exit = distance * field.inv_cell_size;
  ClipToSlab(start.x, direction.x, static_cast<float>(field.width), &enter, &exit);
  ClipToSlab(start.z, direction.z, static_cast<float>(field.height), &enter, &exit);
  if (enter > t) t = enter;
  for (uint32_t samples = 0; t < exit && samples < kMaxSamples; ++samples, t += step) {
    const Vector3 sample = start + direction * t;
    if (!SampleTerrain(sample, &terrain)) continue;
    // With terrain at 10, a sample at 9.4 is under it and one at 9.6 is not.
    if (sample.y < terrain - kSurfaceTolerance) return true;
    // Steps lengthen with distance, trading precision for fewer samples: after ten on the field
    // they are about 1.63 times as long.
    step *= kStepGrowth;
  }
  return false;
}

}  // namespace tsr
