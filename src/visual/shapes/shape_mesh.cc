/*
 * Generates the vertex and index arrays of unit spheres and cylinders. Seen from outside, all
 * triangles wind the same way. Segment counts must be at least 1, since the angles divide by them.
 */
#include "visual/shapes/shape_mesh.h"

#include <cmath>
#include <numbers>

namespace tsr {

// Longitude runs in the outer loop, latitude from pole to pole in the inner one. The first and
// last columns coincide, so 8 segments give 81 vertices and 384 indices.
RefPtr<ShapeMesh> MakeSphereMesh(uint32_t a) {
  RefPtr<ShapeMesh> mesh(new ShapeMesh());
  const float pi = std::numbers::pi_v<float>;
  for (uint32_t i = 0; i <= a; ++i) {
    const float theta = 2.0f * pi * static_cast<float>(i) / static_cast<float>(a);
    for (uint32_t j = 0; j <= a; ++j) {
      const float phi = pi * static_cast<float>(j) / static_cast<float>(a) - pi / 2.0f;
      mesh->vertices.push_back(
          {std::cos(theta) * std::cos(phi), std::sin(phi), std::sin(theta) * std::cos(phi)});
    }
  }
  for (uint32_t i = 0; i < a; ++i) {
    for (uint32_t k = 0; k < a; ++k) {
      const auto n = static_cast<uint16_t>(i * (a + 1) + k);
      const auto row = static_cast<uint16_t>(a + 1);
      mesh->indices.insert(mesh->indices.end(),
                           {n, static_cast<uint16_t>(n + row), static_cast<uint16_t>(n + 1),
                            static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + row),
                            static_cast<uint16_t>(n + row + 1)});
    }
  }
  return mesh;
}

// With s = 8 the bottom ring is 0 to 7, its centre 8, the top ring 9 to 16 and its centre 17. An
// `l` of 0.5 puts the rings at +-0.25.
RefPtr<ShapeMesh> MakeCylinderMesh(uint32_t s, float l) {
  RefPtr<ShapeMesh> mesh(new ShapeMesh());
  const float pi = std::numbers::pi_v<float>;
  auto ring = [&](float y) {
    for (uint32_t i = 0; i < s; ++i) {
      const float theta = 2.0f * pi * static_cast<float>(i) / static_cast<float>(s);
      mesh->vertices.push_back({0.5f * std::cos(theta), y, 0.5f * std::sin(theta)});
    }
  };
  ring(-0.5f * l);
  mesh->vertices.push_back({0.0f, -0.5f, 0.0f});
  ring(0.5f * l);
  mesh->vertices.push_back({0.0f, 0.5f, 0.0f});
  auto add = [&mesh](uint32_t a, uint32_t b, uint32_t c) {
    mesh->indices.insert(mesh->indices.end(), {static_cast<uint16_t>(a), static_cast<uint16_t>(b),
                                               static_cast<uint16_t>(c)});
  };
  for (uint32_t i = 0; i < s; ++i) add(s, (i + 1) % s, i);
  for (uint32_t i = 0; i < s; ++i) add((i + 1) % s + s + 1, 2 * s + 1, i + s + 1);
  // The modulo closes the side without a duplicate seam: for s = 8, j = 7 gives triangles (16, 7,
  // 0) and (9, 16, 0).
  for (uint32_t j = 0; j < s; ++j) {
    const uint32_t t = (j + 1) % s;
    const uint32_t o = s + j + 1;
    add(o, j, t);
    add(s + t + 1, o, t);
  }
  return mesh;
}

}  // namespace tsr
