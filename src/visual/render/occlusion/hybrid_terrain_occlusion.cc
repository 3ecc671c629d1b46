/*
 * Decides whether terrain hides a box by comparing depths on the finest level of the inherited
 * depth buffer. IsOccluded passes over unoccluded view kinds, HybridBoxTest checks the four top
 * corners, and ExactBoxTest then scans the top face's outline row by row. The first pixel that
 * fails to hide the box ends the test with false, as does a corner too close to project.
 */
#include "visual/render/occlusion/hybrid_terrain_occlusion.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/numbers/saturating_cast.h"

namespace tsr {
namespace {

constexpr float kFlatEdge = 1e-5f;

// An edge of the top face's outline on screen, rows counted from the top.
struct ScanEdge {
  float first_row;
  float last_row;
  // x at the first row, and its change per row.
  float x;
  float inverse_slope;
  float min_x;
  float max_x;

  // Scanned rows are whole numbers, so the first can lie above the edge's start: row 4 for a
  // first_row of 4.6. The clamp keeps x from running past the edge's ends there.
  float XAt(float row) const {
    return std::clamp(x + (row - first_row) * inverse_slope, min_x, max_x);
  }
};

bool IsInside(const Vector3& point, const Aabb& box) {
  return point.x >= box.min.x && point.x <= box.max.x && point.y >= box.min.y &&
         point.y <= box.max.y && point.z >= box.min.z && point.z <= box.max.z;
}

}  // namespace

bool HybridVoxelTerrainOcclusionMethod::IsOccluded(const Aabb& box, const OcclusionScene& scene) {
  if (SkipsOcclusion(scene)) return false;
  return HybridBoxTest(box);
}

bool HybridVoxelTerrainOcclusionMethod::HybridBoxTest(const Aabb& box) const {
  if (!valid_ || !enabled_ || levels_.empty()) return false;
  // From inside the box, no terrain in front of it can hide it.
  if (IsInside(view_position_, box)) return false;
  const DepthLevel& level = levels_[0];
  const std::array<Vector3, 4> corners{{{box.min.x, box.max.y, box.min.z},
                                        {box.max.x, box.max.y, box.min.z},
                                        {box.min.x, box.max.y, box.max.z},
                                        {box.max.x, box.max.y, box.max.z}}};
  for (const Vector3& corner : corners) {
    const ViewPoint point = Project(corner);
    // Written as a negated comparison so that a NaN depth also answers not hidden.
    if (!(point.depth >= 1.0f) || !IsOnLevel0(point)) return false;
    const auto column = SaturatingCast<uint32_t>(point.x);
    // point.y grows upwards while the level's rows run down from the top: with 256 rows, y 0 falls
    // in row 255.
    const auto row = level.height - 1 - SaturatingCast<uint32_t>(point.y);
    if (!HidesAt(level.At(column, row), ToDepth(point.depth))) return false;
  }
  return ExactBoxTest(box);
}

bool HybridVoxelTerrainOcclusionMethod::ExactBoxTest(const Aabb& box) const {
  const DepthLevel& level = levels_[0];
  const Vector3 nearest{std::clamp(view_position_.x, box.min.x, box.max.x),
                        std::clamp(view_position_.y, box.min.y, box.max.y),
                        std::clamp(view_position_.z, box.min.z, box.max.z)};
  // Clamping the camera position to the box gave its closest point; that one depth along the
  // forward axis serves for every scanned pixel.
  const float nearest_depth = Dot(view_rotation_.forward, nearest - view_position_);
  if (!(nearest_depth >= 1.0f)) return false;
  // Scales depth so that the far distance becomes 65535: with a far distance of 2000, a depth of
  // 100 gives 3276.75.
  const float box_depth = 65535.0f / far_distance_ * nearest_depth;

  std::array<ViewPoint, 8> points{};
  for (uint32_t i = 0; i < 8; ++i) {
    // Bit 0 of i picks max x, bit 1 max y and bit 2 max z, so the corners with bit 1 set (2, 3, 6,
    // 7) form the top face.
    const Vector3 corner{(i & 1) != 0 ? box.max.x : box.min.x, (i & 2) != 0 ? box.max.y : box.min.y,
                         (i & 4) != 0 ? box.max.z : box.min.z};
    points[i] = Project(corner);
    if (!(points[i].depth >= 1.0f)) return false;
  }
  // The top face's outline: (min x, min z) → (max x, min z) → (max x, max z) → (min x, max z).
  constexpr std::array<uint32_t, 4> kTopFace{2, 3, 7, 6};
  const auto height = static_cast<float>(level.height);
  std::array<ScanEdge, 4> edges{};
  uint32_t edge_count = 0;
  float first_row = height;
  float last_row = -1.0f;
  for (uint32_t i = 0; i < 4; ++i) {
    const ViewPoint& a = points[kTopFace[i]];
    const ViewPoint& b = points[kTopFace[(i + 1) % 4]];
    const float row_a = height - a.y;
    const float row_b = height - b.y;
    // A level edge spans no rows and would divide by almost zero below. Its ends belong to the
    // neighbouring edges too.
    if (std::fabs(row_a - row_b) < kFlatEdge) continue;
    const ViewPoint& upper = row_a < row_b ? a : b;
    const ViewPoint& lower = row_a < row_b ? b : a;
    const float dx = lower.x - upper.x;
    ScanEdge& edge = edges[edge_count++];
    edge.first_row = std::min(row_a, row_b);
    edge.last_row = std::max(row_a, row_b);
    edge.x = upper.x;
    // An edge from x 10 at row 4 to x 16 at row 7 gets 6 / 3 = 2, so XAt(5) is 12.
    edge.inverse_slope = std::fabs(dx) < kFlatEdge ? 0.0f : dx / (edge.last_row - edge.first_row);
    edge.min_x = std::min(upper.x, lower.x);
    edge.max_x = std::max(upper.x, lower.x);
    first_row = std::min(first_row, edge.first_row);
    last_row = std::max(last_row, edge.last_row);
  }
  // The face is seen edge-on and has no rows to scan; HybridBoxTest has already passed its
  // corners.
  if (edge_count == 0) return true;
  // Rows past the buffer's last are off screen.
  const float start = std::max(std::floor(first_row), 0.0f);
  const float end = std::min(std::floor(last_row), height - 1.0f);
  const auto width = static_cast<float>(level.width);
  for (float row = start; row <= end; row += 1.0f) {
    float left = width;
    float right = -1.0f;
    for (uint32_t i = 0; i < edge_count; ++i) {
      const ScanEdge& edge = edges[i];
      // The floor lets in the row an edge starts partway through.
      if (row < std::floor(edge.first_row) || row > edge.last_row) continue;
      const float x = edge.XAt(row);
      left = std::min(left, x);
      right = std::max(right, x);
    }
    // Still crossed from their starting values: no edge touches this row.
    if (right < left) continue;
    const auto row_index = SaturatingCast<uint32_t>(row);
    const auto from = SaturatingCast<uint32_t>(left);
    const float to = std::min(right, width);
    // The right end is exclusive: from 3 with to at 6.2 reads columns 3 to 6, with to at 6.0 only
    // 3 to 5.
    for (uint32_t column = from; static_cast<float>(column) < to; ++column) {
      if (!HidesAt(level.At(column, row_index), box_depth)) return false;
    }
  }
  return true;
}

}  // namespace tsr
