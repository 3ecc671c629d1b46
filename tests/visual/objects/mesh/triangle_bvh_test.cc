// The trace tree must change nothing but speed: traces through it are compared with the plain
// walk over every triangle on many random segments, on meshes with degenerate and duplicate
// triangles, out-of-range indices, non-finite corners, segments along the axes and starting
// inside the mesh, and meshes edited after their first trace.

#include "visual/objects/mesh/triangle_bvh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_trace.h"

namespace tsr {
namespace {

struct TreeSoup {
  std::vector<Vector3> points;
  std::vector<uint16_t> indices;
};

RefPtr<MeshObject> TreeMesh(const TreeSoup& soup) {
  RefPtr<MeshObject> mesh(new MeshObject);
  const uint32_t geoms[] = {1};
  const uint32_t v[] = {static_cast<uint32_t>(soup.points.size())};
  const uint32_t i[] = {static_cast<uint32_t>(soup.indices.size())};
  const uint32_t slot[] = {0};
  if (!mesh->AllocateLODs(geoms, 1, 0, 0) || !mesh->InitLODGeoms(0, v, i, {}, {}, slot, nullptr)) {
    return nullptr;
  }
  MeshGeometry& geom = mesh->GetLOD(0)->GetGeomForLoad(0);
  for (size_t k = 0; k < soup.points.size(); ++k) {
    geom.positions[k] = {soup.points[k].x, soup.points[k].y, soup.points[k].z, 1};
  }
  for (size_t k = 0; k < soup.indices.size(); ++k) geom.indices[k] = soup.indices[k];
  return mesh;
}

// A rippled grid of `side` x `side` quads in y ~ 0, each quad given twice (equal hits: the
// first must win), with flat quads on integer rows so axis-aligned segments graze edges.
TreeSoup TreeGrid(uint16_t side) {
  TreeSoup soup;
  const uint16_t row = side + 1;
  for (uint16_t z = 0; z < row; ++z) {
    for (uint16_t x = 0; x < row; ++x) {
      const float fx = x, fz = z;
      soup.points.push_back({fx, z % 3 == 0 ? 0.0f : 0.3f * std::sin(fx) * std::cos(fz), fz});
    }
  }
  for (uint16_t z = 0; z < side; ++z) {
    for (uint16_t x = 0; x < side; ++x) {
      const auto v = static_cast<uint16_t>(z * row + x);
      for (int copy = 0; copy < 2; ++copy) {
        soup.indices.insert(soup.indices.end(),
                            {v, static_cast<uint16_t>(v + row), static_cast<uint16_t>(v + 1),
                             static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + row),
                             static_cast<uint16_t>(v + row + 1)});
      }
    }
  }
  return soup;
}

// Random triangles in [-10, 10]^3, a share of them degenerate (a repeated corner, collinear
// corners), one naming a vertex past the end and one with a NaN and one with an infinite corner.
TreeSoup RandomTreeSoup(std::mt19937& random, uint16_t triangles) {
  std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
  TreeSoup soup;
  for (uint16_t t = 0; t < triangles; ++t) {
    const Vector3 a{coordinate(random), coordinate(random), coordinate(random)};
    Vector3 b{a.x + coordinate(random) * 0.2f, a.y + coordinate(random) * 0.2f,
              a.z + coordinate(random) * 0.2f};
    Vector3 c{a.x + coordinate(random) * 0.2f, a.y + coordinate(random) * 0.2f,
              a.z + coordinate(random) * 0.2f};
    if (t % 17 == 0) c = b;                                                   // repeated corner
    if (t % 19 == 0) c = a + (b - a) * 2.0f;                                  // collinear
    if (t % 23 == 0) b = {a.x + 1.0f, a.y, a.z}, c = {a.x, a.y, a.z + 1.0f};  // axis plane
    const auto first = static_cast<uint16_t>(soup.points.size());
    soup.points.insert(soup.points.end(), {a, b, c});
    soup.indices.insert(soup.indices.end(), {first, static_cast<uint16_t>(first + 1),
                                             static_cast<uint16_t>(first + 2)});
  }
  soup.points[1].x = std::numeric_limits<float>::quiet_NaN();
  soup.points[4].y = std::numeric_limits<float>::infinity();
  soup.indices[7] = static_cast<uint16_t>(soup.points.size() + 5);
  return soup;
}

// Traces `mesh` through its tree and over every triangle on `count` random segments in `box`:
// some along an axis, some short ones starting inside the mesh. Counts the hits in `hit_count`.
void ExpectTreeMatchesEveryTriangle(const MeshObject& mesh, std::mt19937& random, int count,
                                    float low, float high, int* hit_count = nullptr) {
  std::uniform_real_distribution<float> coordinate(low, high);
  std::uniform_int_distribution<int> kind(0, 3);
  int hits = 0;
  for (int n = 0; n < count; ++n) {
    Vector3 start{coordinate(random), coordinate(random), coordinate(random)};
    Vector3 end{coordinate(random), coordinate(random), coordinate(random)};
    switch (kind(random)) {
      case 0:  // along y, onto integer coordinates (edges and corners)
        start.x = end.x = std::round(start.x);
        start.z = end.z = std::round(start.z);
        break;
      case 1:  // along x: parallel to the flat rows
        start.y = end.y = 0.0f;
        end.z = start.z;
        break;
      case 2:  // short, from inside
        end = start + (end - start) * 0.05f;
        break;
      default:
        break;
    }
    MeshTraceSource plain;
    plain.every_triangle = true;
    MeshTraceHit expected, actual;
    const bool expected_hit = mesh.TraceLine(plain, start, end, expected);
    const bool actual_hit = mesh.TraceLine(MeshTraceSource{}, start, end, actual);
    ASSERT_EQ(actual_hit, expected_hit) << "segment " << n;
    if (!expected_hit) continue;
    ++hits;
    ASSERT_EQ(actual.triangle, expected.triangle) << "segment " << n;
    ASSERT_EQ(actual.fraction, expected.fraction) << "segment " << n;
    ASSERT_EQ(actual.geometry, expected.geometry);
    ASSERT_EQ(actual.material_flags, expected.material_flags);
    for (int c = 0; c < 3; ++c) ASSERT_EQ(actual.vertices[c], expected.vertices[c]);
  }
  if (hit_count != nullptr) *hit_count = hits;
}

TEST(TriangleBvhTest, TracesThroughTheTreeFindTheSameHitAsEveryTriangle) {
  std::mt19937 random(69);
  RefPtr<MeshObject> grid = TreeMesh(TreeGrid(40));
  ASSERT_NE(grid, nullptr);
  int hits = 0;
  ExpectTreeMatchesEveryTriangle(*grid, random, 3000, -2.0f, 42.0f, &hits);
  EXPECT_GT(hits, 300);
  RefPtr<MeshObject> soup = TreeMesh(RandomTreeSoup(random, 3000));
  ASSERT_NE(soup, nullptr);
  ExpectTreeMatchesEveryTriangle(*soup, random, 3000, -12.0f, 12.0f, &hits);
  EXPECT_GT(hits, 300);
}

TEST(TriangleBvhTest, AMeshEditedAfterItsFirstTraceIsTracedInItsNewShape) {
  std::mt19937 random(7);
  RefPtr<MeshObject> mesh = TreeMesh(TreeGrid(20));
  ASSERT_NE(mesh, nullptr);
  MeshTraceHit hit;
  ASSERT_TRUE(mesh->TraceLine(MeshTraceSource{}, {5.5f, 5, 5.5f}, {5.5f, -5, 5.5f}, hit));
  EXPECT_NEAR(hit.fraction, 0.5f, 0.05f);
  MeshLOD& lod = *mesh->GetLOD(0);
  {
    // Raised by 2 through a writable lock.
    MeshLock<MeshPosition> positions = lod.LockPositions(0, 0, false);
    for (MeshPosition& p : positions.data()) p.y += 2.0f;
  }
  ASSERT_TRUE(mesh->TraceLine(MeshTraceSource{}, {5.5f, 5, 5.5f}, {5.5f, -5, 5.5f}, hit));
  EXPECT_NEAR(hit.fraction, 0.3f, 0.05f);
  ExpectTreeMatchesEveryTriangle(*mesh, random, 500, -2.0f, 22.0f);
  {
    // Triangles rewired through a writable lock: the first half now all name one corner.
    MeshLock<uint16_t> indices = lod.LockIndices(0, 0, UINT32_MAX, false);
    for (size_t k = 0; k < indices.data().size() / 2; ++k) indices.data()[k] = 0;
  }
  ExpectTreeMatchesEveryTriangle(*mesh, random, 500, -2.0f, 22.0f);
  // Moved aside through the loader's access.
  for (MeshPosition& p : lod.GetGeomForLoad(0).positions) p.x += 100.0f;
  EXPECT_FALSE(mesh->TraceLine(MeshTraceSource{}, {5.5f, 5, 5.5f}, {5.5f, -5, 5.5f}, hit));
  ExpectTreeMatchesEveryTriangle(*mesh, random, 500, 95.0f, 125.0f);
}

TEST(TriangleBvhTest, AWalkTestsFewTrianglesOfALargeMesh) {
  const TreeSoup soup = TreeGrid(100);
  std::vector<MeshPosition> positions;
  for (const Vector3& p : soup.points) positions.push_back({p.x, p.y, p.z, 1});
  TriangleBvh tree;
  tree.Build(soup.indices, positions);
  size_t tested = 0;
  tree.Walk({50.5f, 5, 50.5f}, {50.5f, -5, 50.5f}, 1.0f, [&](uint32_t) {
    ++tested;
    return 1.0f;
  });
  // 40000 triangles; the segment crosses four (two quads given twice) and their neighbours.
  EXPECT_GE(tested, 4u);
  EXPECT_LT(tested, 64u);
}

}  // namespace
}  // namespace tsr
