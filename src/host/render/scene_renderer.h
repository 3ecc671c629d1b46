#pragma once
// SceneRenderer: draws debug shapes, flat geometry and a render view's mesh lists with the
// software renderer through a perspective camera. The world-space vertices of each shape batch
// are written into the dynamic vertex pool first (as a GPU renderer would upload them) and
// drawn from there: solid faces shaded by their facing, wireframes and strips as lines. Meshes
// are drawn from their own index and vertex buffers.
//
//   SceneRenderer scene(renderer, vertex_pool);
//   scene.SetCamera(camera);
//   scene.DrawShapes(shapes);
//   scene.DrawView(view);  // after the meshes filed their items into it

#include <cstdint>
#include <vector>

#include "system/math/math_types.h"

namespace tsr {

class DynamicGeometryPool;
class Material;
class RenderView;
struct DrawItem;
class Shape;
class ShapeManager;
class SoftwareRenderer;
struct RasterVertex;
struct WorldVertex;

struct SceneCamera {
  Matrix34 world;             // camera to world: x right, y up, z forward
  float vertical_fov = 1.0f;  // radians
  float near_plane = 0.1f;
  float far_plane = 200.0f;
};

class SceneRenderer {
 public:
  // One pool vertex: a world position and a packed colour.
  struct PoolVertex {
    Vector3 position;
    uint32_t color;
  };

  SceneRenderer(SoftwareRenderer& renderer, DynamicGeometryPool& vertices);

  void SetCamera(const SceneCamera& camera);
  // Every live shape of the manager.
  void DrawShapes(ShapeManager& shapes);
  void DrawShape(const Shape& shape);
  // World-space triangles (three points each) filled and shaded, or lines (two points each).
  void DrawTriangles(const std::vector<Vector3>& points, uint32_t color);
  void DrawLines(const std::vector<Vector3>& points, uint32_t color);
  // Batches that could not get room in the vertex pool.
  uint32_t GetFailedBatches() const { return failed_batches_; }

  // Meshes as the edges of their triangles.
  void SetWireframe(bool wire) { wire_ = wire; }
  // The view's main-pass lists (material pass + 1, and the near lists): each item's triangles
  // read from its buffers, skinned by its palette, shaded by their normals in the material's
  // colour and depth-tested; then the view's decals (DrawDecals). Shadow, rain, wetness and
  // light lists are left undrawn.
  void DrawView(const RenderView& view);
  // Draw items whose buffers could not be read.
  uint32_t GetFailedItems() const { return failed_items_; }

 private:
  void Submit(const std::vector<PoolVertex>& vertices, bool triangles);
  void DrawItem(const RenderView& view, const tsr::DrawItem& item);
  // The decal renderer's main-pass commands in key order, read from its pools, and the view's
  // decal list (decals drawn through their mesh's posed vertices): laid over their surfaces,
  // pulled a little towards the camera, in the material's colour times the vertex colour and
  // faded by the material's, the vertex's and the decal's alpha.
  void DrawDecals(const RenderView& view);
  void AddDecalTriangles(const std::vector<WorldVertex>& triangles, const Material* material,
                         float alpha, std::vector<RasterVertex>& out) const;
  // Light gizmos: camera-facing quads of their size in their colour times their brightness.
  void DrawGizmos(const RenderView& view);
  // `depth_bias` units nearer the camera than the point is.
  bool Project(const Vector3& world, uint32_t color, RasterVertex& out,
               float depth_bias = 0.0f) const;

  SoftwareRenderer& renderer_;
  DynamicGeometryPool& vertices_;
  SceneCamera camera_;
  Matrix34 view_;
  uint32_t failed_batches_ = 0;
  uint32_t failed_items_ = 0;
  bool wire_ = false;
};

}  // namespace tsr
