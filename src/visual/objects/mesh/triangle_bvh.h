#pragma once
// A bounding-volume tree over the triangles of one geometry, so that a line trace tests only the
// triangles whose boxes the segment reaches instead of every triangle.
//
//   TriangleBvh tree;
//   tree.Build(indices, positions);
//   tree.Walk(start, end, best_t, [&](uint32_t first_index) { /* test; return the new best */ });
//
// The tree only narrows the candidates: the caller tests each triangle itself, so a hit through
// the tree is the hit of testing all triangles (boxes are padded so rounding never hides one).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "system/math/math_types.h"
#include "visual/model/mesh_position.h"

namespace tsr {

class TriangleBvh {
 public:
  // Over the triangles of `indices` (three per triangle) on `positions`. Triangles naming a
  // vertex past `positions` are left out (a trace skips them too); triangles with a coordinate
  // that is not finite are kept aside and offered to every walk.
  void Build(std::span<const uint16_t> indices, std::span<const MeshPosition> positions);

  // Calls `test(first_index)` for every triangle whose box the segment start..end may meet
  // before fraction `best_t`; `test` answers the best fraction so far, which prunes what follows.
  template <class Test>
  void Walk(const Vector3& start, const Vector3& end, float best_t, Test&& test) const;

  size_t NodeCount() const { return nodes_.size(); }

  // Share of the segment's largest coordinate its boxes are widened by, and the fractions a box
  // may start past the best hit and still be walked.
  static constexpr float kWalkPad = 1e-5f;
  static constexpr float kFractionSlack = 1e-4f;

 private:
  struct Node {
    float min[3];
    // Inner node: index of the second child (the first follows the node). Leaf: first entry in
    // triangles_.
    uint32_t link;
    float max[3];
    // Triangles of a leaf; 0 for an inner node.
    uint32_t count;
  };
  // Indices of the triangles' first index, in leaf order.
  std::vector<uint32_t> triangles_;
  std::vector<uint32_t> loose_;
  std::vector<Node> nodes_;

  // Fraction at which the segment enters the node's box, or a value above 1 when it misses.
  // `margin` widens the box for the rounding of a segment far from the origin.
  static float Entry(const Node& node, const float start[3], const float delta[3],
                     const float inverse[3], float margin);
  // The node over order[first .. first + count); answers its index.
  uint32_t BuildRange(uint32_t first, uint32_t count, std::vector<uint32_t>& order,
                      const std::vector<float>& centroids, const std::vector<float>& boxes);
};

template <class Test>
void TriangleBvh::Walk(const Vector3& start, const Vector3& end, float best_t, Test&& test) const {
  for (uint32_t first_index : loose_) best_t = test(first_index);
  if (nodes_.empty()) return;
  const float origin[3] = {start.x, start.y, start.z};
  const float delta[3] = {end.x - start.x, end.y - start.y, end.z - start.z};
  const float inverse[3] = {1.0f / delta[0], 1.0f / delta[1], 1.0f / delta[2]};
  const float margin =
      kWalkPad * std::max({std::fabs(start.x), std::fabs(start.y), std::fabs(start.z),
                           std::fabs(end.x), std::fabs(end.y), std::fabs(end.z)});
  // A hit's fraction and a box's entry are rounded differently: a box entered just after the
  // best hit may still hold a hit that rounds to the same fraction or below.
  auto reachable = [&](uint32_t n) {
    return Entry(nodes_[n], origin, delta, inverse, margin) <= best_t + kFractionSlack;
  };
  // Depth is bounded by the median split (about log2 of the triangle count); 64 is ample.
  uint32_t stack[64];
  uint32_t depth = 0;
  if (!reachable(0)) return;
  uint32_t node_index = 0;
  for (;;) {
    const Node& node = nodes_[node_index];
    if (node.count != 0) {
      for (uint32_t i = 0; i < node.count; ++i) best_t = test(triangles_[node.link + i]);
    } else {
      // Nearer child first: its hits prune the other.
      const uint32_t a = node_index + 1, b = node.link;
      const float ta = Entry(nodes_[a], origin, delta, inverse, margin);
      const float tb = Entry(nodes_[b], origin, delta, inverse, margin);
      const bool take_a = ta <= best_t + kFractionSlack, take_b = tb <= best_t + kFractionSlack;
      if (take_a && take_b) {
        const bool a_first = ta <= tb;
        stack[depth++] = a_first ? b : a;
        node_index = a_first ? a : b;
        continue;
      }
      if (take_a || take_b) {
        node_index = take_a ? a : b;
        continue;
      }
    }
    // Pop, skipping what the best hit has since made unreachable.
    for (;;) {
      if (depth == 0) return;
      node_index = stack[--depth];
      if (reachable(node_index)) break;
    }
  }
}

}  // namespace tsr
