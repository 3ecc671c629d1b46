#include "visual/objects/mesh/triangle_bvh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tsr {
namespace {

// Triangles per leaf: fewer makes a deeper tree, more tests more triangles per leaf reached.
constexpr uint32_t kLeafTriangles = 4;
// Boxes grow by this share of the mesh's size (and at least this absolutely), so that a
// triangle the segment meets in the triangle test's rounding is never outside its box.
constexpr float kRelativePad = 1e-5f;
constexpr float kAbsolutePad = 1e-6f;

}  // namespace

void TriangleBvh::Build(std::span<const uint16_t> indices,
                        std::span<const MeshPosition> positions) {
  triangles_.clear();
  loose_.clear();
  nodes_.clear();
  // Per kept triangle: its centroid and its box (min xyz, max xyz).
  std::vector<float> centroids, boxes;
  float extent = 0.0f;
  for (size_t k = 0; k + 2 < indices.size(); k += 3) {
    const uint32_t v[3] = {indices[k], indices[k + 1], indices[k + 2]};
    if (v[0] >= positions.size() || v[1] >= positions.size() || v[2] >= positions.size()) continue;
    float lo[3], hi[3];
    bool finite = true;
    for (int axis = 0; axis < 3; ++axis) {
      lo[axis] = std::numeric_limits<float>::max();
      hi[axis] = -std::numeric_limits<float>::max();
      for (uint32_t corner : v) {
        const MeshPosition& p = positions[corner];
        const float c = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
        finite = finite && std::isfinite(c);
        lo[axis] = std::min(lo[axis], c);
        hi[axis] = std::max(hi[axis], c);
      }
    }
    if (!finite) {
      loose_.push_back(static_cast<uint32_t>(k));
      continue;
    }
    triangles_.push_back(static_cast<uint32_t>(k));
    for (int axis = 0; axis < 3; ++axis) {
      centroids.push_back(0.5f * (lo[axis] + hi[axis]));
      extent = std::max({extent, std::fabs(lo[axis]), std::fabs(hi[axis])});
    }
    boxes.insert(boxes.end(), {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]});
  }
  if (triangles_.empty()) return;
  const float pad = std::max(kAbsolutePad, extent * kRelativePad);
  for (size_t i = 0; i < boxes.size(); i += 6) {
    for (int axis = 0; axis < 3; ++axis) {
      boxes[i + axis] -= pad;
      boxes[i + 3 + axis] += pad;
    }
  }
  // The split permutes `order` (positions in the kept arrays); triangles_ then follows it.
  std::vector<uint32_t> order(triangles_.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  nodes_.reserve(2 * triangles_.size() / kLeafTriangles + 1);
  BuildRange(0, static_cast<uint32_t>(order.size()), order, centroids, boxes);
  std::vector<uint32_t> kept(triangles_.size());
  for (size_t i = 0; i < order.size(); ++i) kept[i] = triangles_[order[i]];
  triangles_ = std::move(kept);
}

uint32_t TriangleBvh::BuildRange(uint32_t first, uint32_t count, std::vector<uint32_t>& order,
                                 const std::vector<float>& centroids,
                                 const std::vector<float>& boxes) {
  const auto index = static_cast<uint32_t>(nodes_.size());
  nodes_.push_back({});
  Node node{};
  float clo[3], chi[3];
  for (int axis = 0; axis < 3; ++axis) {
    node.min[axis] = clo[axis] = std::numeric_limits<float>::max();
    node.max[axis] = chi[axis] = -std::numeric_limits<float>::max();
  }
  for (uint32_t i = first; i < first + count; ++i) {
    const size_t o = order[i];
    for (int axis = 0; axis < 3; ++axis) {
      node.min[axis] = std::min(node.min[axis], boxes[6 * o + axis]);
      node.max[axis] = std::max(node.max[axis], boxes[6 * o + 3 + axis]);
      clo[axis] = std::min(clo[axis], centroids[3 * o + axis]);
      chi[axis] = std::max(chi[axis], centroids[3 * o + axis]);
    }
  }
  int axis = 0;
  for (int a = 1; a < 3; ++a) {
    if (chi[a] - clo[a] > chi[axis] - clo[axis]) axis = a;
  }
  // All centroids in one point cannot be split usefully: a leaf, however many.
  if (count <= kLeafTriangles || chi[axis] <= clo[axis]) {
    node.link = first;
    node.count = count;
    nodes_[index] = node;
    return index;
  }
  // Median split over the centroids on the widest axis: cheap to build, and even halves bound
  // the depth by log2 of the count.
  const uint32_t half = count / 2;
  std::nth_element(order.begin() + first, order.begin() + first + half,
                   order.begin() + first + count, [&](uint32_t a, uint32_t b) {
                     return centroids[3 * size_t{a} + axis] < centroids[3 * size_t{b} + axis];
                   });
  BuildRange(first, half, order, centroids, boxes);
  node.link = BuildRange(first + half, count - half, order, centroids, boxes);
  node.count = 0;
  nodes_[index] = node;
  return index;
}

float TriangleBvh::Entry(const Node& node, const float start[3], const float delta[3],
                         const float inverse[3], float margin) {
  float enter = 0.0f, leave = 1.0f;
  for (int axis = 0; axis < 3; ++axis) {
    if (delta[axis] == 0.0f) {
      // Parallel to the slab: inside it for the whole segment, or never.
      if (start[axis] < node.min[axis] - margin || start[axis] > node.max[axis] + margin) {
        return 2.0f;
      }
      continue;
    }
    float t0 = (node.min[axis] - margin - start[axis]) * inverse[axis];
    float t1 = (node.max[axis] + margin - start[axis]) * inverse[axis];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
  }
  return enter <= leave ? enter : 2.0f;
}

}  // namespace tsr
