/*
 * Projects world-space geometry through a perspective camera and hands the resulting screen
 * vertices to the software renderer. Shapes and loose triangles or lines go through Submit, which
 * passes them through the vertex pool in batches; meshes, decals and gizmos from a render view are
 * projected directly. Both routes meet in Project, which depends on the state set by SetCamera, so
 * the camera must be set before drawing. Geometry that can't be allocated or read is counted and
 * the drawing goes on.
 */
#include "host/render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/render/decal_command_reader.h"
#include "host/render/draw_item_reader.h"
#include "host/render/host_material_renderer.h"
#include "platform/render/software_rasterizer.h"
#include "platform/render/software_renderer.h"
#include "system/math/transform_math.h"
#include "visual/device/dynamic_geometry_pool.h"
#include "visual/objects/light_source_visualization_object.h"
#include "visual/render/decal_renderer.h"
#include "visual/render/draw_lists.h"
#include "visual/render/render_view.h"
#include "visual/shapes/shape.h"
#include "visual/shapes/shape_manager.h"

namespace tsr {
namespace {

// A batch larger than this is drawn in parts, so each fits a pool buffer.
constexpr uint32_t kBatchVertices = 3 * 1024;
// Material passes whose lists (pass + 1, and the near lists) the host draws.
constexpr uint32_t kDrawnPasses = 9;
// Stands in for the material's colour when an item or a decal has no material.
constexpr uint32_t kMeshColor = 0xFFC8C8C8;
// Its length is about 0.99, so with a unit normal the shading factor 0.35 + 0.65 * |dot| runs from
// 0.35 for a face edge-on to the light up to about 0.99.
const Vector3 kLight{0.3f, 0.8f, -0.5f};
// How far decals are pulled towards the camera, in units: enough to win the depth test over
// the surface they were cut from, too little to show.
constexpr float kDecalDepthOffset = 0.005f;

// Multiplies one byte of two packed colours as fractions of 255, rounded to nearest. 255 leaves
// the other factor unchanged; 200 and 128 give (25600 + 127) / 255 = 100.
uint32_t ChannelProduct(uint32_t a, uint32_t b, uint32_t shift) {
  return (((a >> shift) & 0xFF) * ((b >> shift) & 0xFF) + 127) / 255;
}

// Scales the three low bytes and leaves the top one, alpha, as it is. Results are capped at 255 so
// that a bright channel can't spill into the next: 200 at light 1.5 gives 255, not 300. The light
// must not be negative, since the product is converted to unsigned.
uint32_t Shade(uint32_t color, float light) {
  uint32_t out = color & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const auto c = static_cast<float>((color >> shift) & 0xFF) * light;
    out |= static_cast<uint32_t>(std::fmin(c, 255.0f)) << shift;
  }
  return out;
}

// The bits of the index choose between a and b for x, y and z: corner 5 (binary 101) is {b.x, a.y,
// b.z}. The face table in DrawShape relies on this numbering.
void BoxCorners(const Vector3& a, const Vector3& b, Vector3 out[8]) {
  for (int i = 0; i < 8; ++i) {
    out[i] = {(i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z};
  }
}

}  // namespace

// Starts with a camera at the origin looking along +z, so that view_ is a valid inverse even
// before the first SetCamera.
SceneRenderer::SceneRenderer(SoftwareRenderer& renderer, DynamicGeometryPool& vertices)
    : renderer_(renderer), vertices_(vertices) {
  SetCamera(SceneCamera{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}}});
}

// view_ must stay the inverse of camera_.world: Project takes positions from the one and the field
// of view and planes from the other.
void SceneRenderer::SetCamera(const SceneCamera& camera) {
  camera_ = camera;
  Matrix34::Invert(camera.world, view_);
}

// Gives pixels with y downwards and a depth that is linear between the near plane (0) and the far
// plane (1). On failure the output is left untouched, so callers must drop the whole primitive.
// The bias changes the depth alone, never the place on screen.
bool SceneRenderer::Project(const Vector3& world, uint32_t color, RasterVertex& out,
                            float depth_bias) const {
  const Vector3 v = TransformPoint(view_, world);
  if (v.z < camera_.near_plane) return false;  // no clipping: such batches are left out
  const RenderOutputSize size = renderer_.GetCurrentOutputSize();
  const float half_w = static_cast<float>(size.width) * 0.5f;
  const float half_h = static_cast<float>(size.height) * 0.5f;
  // Pixels per unit at distance 1, used for both axes so that proportions hold. With an output 200
  // pixels high and a field of view of 1 radian it is 100 / tan(0.5), about 183; a point 1 up and
  // 10 ahead lands about 18 pixels above the middle.
  const float focal = half_h / std::tan(camera_.vertical_fov * 0.5f);
  out = {half_w + v.x / v.z * focal, half_h - v.y / v.z * focal,
         (v.z - depth_bias - camera_.near_plane) / (camera_.far_plane - camera_.near_plane), color};
  return true;
}

// Copies the vertices to the pool part by part, projects them from there and draws each part with
// its own call. The batch size, 3072, divides by both 2 and 3, so no line or triangle is torn
// between parts: 6150 vertices go as 3072, 3072 and 6.
void SceneRenderer::Submit(const std::vector<PoolVertex>& vertices, bool triangles) {
  const uint32_t step = triangles ? 3 : 2;
  for (size_t first = 0; first < vertices.size(); first += kBatchVertices) {
    const auto count =
        static_cast<uint32_t>(std::min<size_t>(kBatchVertices, vertices.size() - first));
    GPURingBufferBase::Allocation range;
    const DynamicGeometryPool::Result got =
        vertices_.Allocate(kPoolAlwaysAllocate, count, sizeof(PoolVertex), range);
    // Without a writable range this part is skipped and counted, while later parts still get their
    // try.
    if (got.status != DynamicGeometryPool::Status::kWrite) {
      ++failed_batches_;
      continue;
    }
    std::memcpy(got.pointer, &vertices[first], count * sizeof(PoolVertex));
    // Drawn from what the pool holds, as the device would read it.
    const auto* pool = reinterpret_cast<const PoolVertex*>(got.pointer);
    std::vector<RasterVertex> projected;
    projected.reserve(count);
    // The bound leaves out an incomplete primitive at the end.
    for (uint32_t i = 0; i + step <= count; i += step) {
      RasterVertex corner[3];
      bool visible = true;
      for (uint32_t j = 0; j < step; ++j) {
        // Projection stops at the first corner that fails, leaving the later ones unset, so the
        // corners are used only when all of them passed.
        visible = visible && Project(pool[i + j].position, pool[i + j].color, corner[j]);
      }
      if (visible) projected.insert(projected.end(), corner, corner + step);
    }
    // The pool pointer must not be read after this. The projected vertices are copies, so drawing
    // can follow the unlock.
    vertices_.Unlock();
    const auto drawn = static_cast<uint32_t>(projected.size());
    if (triangles) {
      renderer_.DrawTriangles(projected.data(), drawn);
    } else {
      renderer_.DrawLines(projected.data(), drawn);
    }
  }
}

// Each triangle gets one colour from its geometric normal, which makes it look flat. Taking the
// absolute value of the dot product lights both sides alike, so the winding of the points doesn't
// matter. An upward face has a dot product of 0.8 and so a light of about 0.87. One or two points
// left over at the end are ignored.
void SceneRenderer::DrawTriangles(const std::vector<Vector3>& points, uint32_t color) {
  std::vector<PoolVertex> vertices;
  vertices.reserve(points.size());
  for (size_t i = 0; i + 2 < points.size(); i += 3) {
    Vector3 normal = Cross(points[i + 1] - points[i], points[i + 2] - points[i]);
    normal.Normalize();
    const uint32_t shaded = Shade(color, 0.35f + 0.65f * std::fabs(Dot(normal, kLight)));
    for (int j = 0; j < 3; ++j) vertices.push_back({points[i + j], shaded});
  }
  Submit(vertices, true);
}

void SceneRenderer::DrawLines(const std::vector<Vector3>& points, uint32_t color) {
  std::vector<PoolVertex> vertices;
  vertices.reserve(points.size());
  for (const Vector3& p : points) vertices.push_back({p, color});
  Submit(vertices, false);
}

void SceneRenderer::DrawShapes(ShapeManager& shapes) {
  for (const RefPtr<Shape>& shape : shapes.Snapshot()) DrawShape(*shape);
}

// Collects the shape's world-space geometry in two lists, one for filled triangles and one for
// line segments, and submits what was filled at the end. The wireframe flag picks the colour for
// line shapes too, though they are made of segments either way.
void SceneRenderer::DrawShape(const Shape& shape) {
  const bool wire = (shape.GetFlags() & kShapeWireframe) != 0;
  const uint32_t color = wire ? shape.GetWireColor() : shape.GetColor();
  const Matrix34& m = shape.GetTransform();
  std::vector<Vector3> triangles;
  std::vector<Vector3> lines;
  auto add_triangle = [&](const Vector3& a, const Vector3& b, const Vector3& c) {
    if (wire) {
      lines.insert(lines.end(), {a, b, b, c, c, a});
    } else {
      triangles.insert(triangles.end(), {a, b, c});
    }
  };
  switch (shape.GetType()) {
    case ShapeType::kBBox: {
      Vector3 c[8];
      BoxCorners(shape.GetMin(), shape.GetMax(), c);
      for (Vector3& p : c) p = TransformPoint(m, p);
      const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                               {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
      for (const auto& f : faces) {
        // Wire boxes take the four sides of each face instead of going through add_triangle, which
        // would also show the diagonals. Each box edge belongs to two faces and is therefore added
        // twice.
        if (wire) {
          for (int e = 0; e < 4; ++e) lines.insert(lines.end(), {c[f[e]], c[f[(e + 1) % 4]]});
        } else {
          add_triangle(c[f[0]], c[f[1]], c[f[2]]);
          add_triangle(c[f[0]], c[f[2]], c[f[3]]);
        }
      }
      break;
    }
    case ShapeType::kLine:
    case ShapeType::kLineStrip: {
      const std::vector<Vector3>& p = shape.GetPoints();
      // Joins neighbouring points, so four points make three segments and fewer than two make
      // none.
      for (size_t i = 0; i + 1 < p.size(); ++i) {
        lines.insert(lines.end(), {TransformPoint(m, p[i]), TransformPoint(m, p[i + 1])});
      }
      break;
    }
    case ShapeType::kMesh: {
      const std::vector<Vector3>& p = shape.GetPoints();
      for (size_t i = 0; i + 2 < p.size(); i += 3) {
        add_triangle(TransformPoint(m, p[i]), TransformPoint(m, p[i + 1]),
                     TransformPoint(m, p[i + 2]));
      }
      break;
    }
    case ShapeType::kIndexedMesh: {
      const ShapeMesh* mesh = shape.GetMesh();
      if (mesh == nullptr) break;
      const Vector3& size = shape.GetSize();
      // The size scales the mesh in its own space, before the shape's transform turns and moves
      // it.
      auto place = [&](uint16_t index) {
        const Vector3& v = mesh->vertices[index];
        return TransformPoint(m, {v.x * size.x, v.y * size.y, v.z * size.z});
      };
      for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
        add_triangle(place(mesh->indices[i]), place(mesh->indices[i + 1]),
                     place(mesh->indices[i + 2]));
      }
      break;
    }
    default:
      break;
  }
  if (!triangles.empty()) DrawTriangles(triangles, color);
  if (!lines.empty()) DrawLines(lines, color);
}

// Meshes come first so that decals can be tested against their depth and blended over their
// colour. The view supplies the lists and the camera position, but projection uses the camera
// given to SetCamera, so that one must be set for the same viewpoint.
void SceneRenderer::DrawView(const RenderView& view) {
  const DrawLists& lists = view.Lists();
  for (uint32_t pass = 0; pass < kDrawnPasses; ++pass) {
    for (uint32_t list : {pass + 1, pass + kNearPassListBase}) {
      for (const tsr::DrawItem& item : lists.List(0, list)) DrawItem(view, item);
    }
  }
  DrawDecals(view);
  DrawGizmos(view);
}

// Gathers decals from two sources into one list and blends them in a single call. The order of the
// list is the order of drawing: the sorted commands first, then the view's decal list.
void SceneRenderer::DrawDecals(const RenderView& view) {
  std::vector<RasterVertex> projected;
  std::vector<WorldVertex> triangles;
  if (view.decal_renderer != nullptr) {
    const DecalRenderer& decals = *view.decal_renderer;
    for (const QueuedDecalCommand& queued : decals.SortedCommands(kDecalPassMain)) {
      const DecalDrawCommand& command = *queued.command;
      // The readers append, so the previous decal's triangles must be cleared or they would be
      // added again under this one's material.
      triangles.clear();
      if (!ReadDecalCommandTriangles(command, decals.PoolOf(command), triangles)) ++failed_items_;
      AddDecalTriangles(triangles, command.material.Get(), command.alpha, projected);
    }
  }
  for (const tsr::DrawItem& item : view.Lists().List(0, kDecalList)) {
    if (item.record == nullptr || item.instance == nullptr) continue;
    triangles.clear();
    // A failed read is counted, yet whatever triangles it delivered are still added below.
    if (!ReadDrawItemTriangles(*item.record, *item.instance, view.camera_position, triangles)) {
      ++failed_items_;
    }
    AddDecalTriangles(triangles, item.record->material, item.record->decal_alpha, projected);
  }
  if (!projected.empty()) {
    renderer_.DrawBlendedTriangles(projected.data(), static_cast<uint32_t>(projected.size()));
  }
}

void SceneRenderer::AddDecalTriangles(const std::vector<WorldVertex>& triangles,
                                      const Material* material, float alpha,
                                      std::vector<RasterVertex>& out) const {
  const uint32_t tint =
      material != nullptr ? HostMaterialRenderer::GetDrawColor(*material) : kMeshColor;
  // Keeping the fade between 0 and 1 keeps the final alpha within its byte when it is shifted into
  // place. A combined alpha of 128 at fade 0.5 becomes 64.
  const float fade = std::clamp(alpha, 0.0f, 1.0f);
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const WorldVertex* corner = &triangles[t];
    Vector3 normal =
        Cross(corner[1].position - corner[0].position, corner[2].position - corner[0].position);
    normal.Normalize();
    // A vertex colour of zero counts as absent and becomes white, which leaves the tint unchanged.
    // The first corner's colour stands for the whole triangle.
    const uint32_t vertex = corner[0].color != 0 ? corner[0].color : 0xFFFFFFFFu;
    uint32_t color = 0;
    for (uint32_t shift = 0; shift < 24; shift += 8) {
      color |= ChannelProduct(tint, vertex, shift) << shift;
    }
    const auto a = static_cast<uint32_t>(
        std::lround(static_cast<float>(ChannelProduct(tint, vertex, 24)) * fade));
    // Light acts on the colour channels alone; the alpha computed above is put in afterwards, so a
    // dark decal is no more transparent than a bright one.
    color = Shade(color, 0.35f + 0.65f * std::fabs(Dot(normal, kLight))) & 0xFFFFFFu;
    color |= a << 24;
    RasterVertex v[3];
    bool visible = true;
    for (int j = 0; j < 3; ++j) {
      visible = visible && Project(corner[j].position, color, v[j], kDecalDepthOffset);
    }
    if (visible) out.insert(out.end(), v, v + 3);
  }
}

// Reads the triangles of all the item's instances into one list, then shades, projects and draws
// them in one call. The reader adds to the list, which is why it isn't cleared between instances.
void SceneRenderer::DrawItem(const RenderView& view, const tsr::DrawItem& item) {
  // Gizmo instances are no mesh instances: DrawGizmos draws them.
  if (item.record == nullptr || item.instance == nullptr || LightGizmoInstanceOf(item) != nullptr) {
    return;
  }
  const uint32_t color = item.record->material != nullptr
                             ? HostMaterialRenderer::GetDrawColor(*item.record->material)
                             : kMeshColor;
  std::vector<WorldVertex> triangles;
  // A batched item holds its instances' records one after the other.
  for (uint32_t i = 0; i < item.Count(); ++i) {
    const InstanceDrawRecord& instance = item.instance[i];
    if (instance.component == nullptr) continue;
    if (!ReadDrawItemTriangles(*item.record, instance, view.camera_position, triangles)) {
      ++failed_items_;
    }
  }
  std::vector<RasterVertex> projected;
  projected.reserve(wire_ ? triangles.size() * 2 : triangles.size());
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const WorldVertex* corner = &triangles[t];
    Vector3 normal = corner[0].normal + corner[1].normal + corner[2].normal;
    // When the corner normals are missing or cancel out, their sum has no usable direction, so the
    // triangle's own plane supplies the normal.
    if (LengthSq(normal) < 1e-12f) {
      normal =
          Cross(corner[1].position - corner[0].position, corner[2].position - corner[0].position);
    }
    normal.Normalize();
    // A non-zero vertex colour replaces the material's colour here, whereas decals multiply the
    // two.
    const uint32_t base = corner[0].color != 0 ? corner[0].color : color;
    const uint32_t shaded = Shade(base, 0.35f + 0.65f * std::fabs(Dot(normal, kLight)));
    RasterVertex v[3];
    bool visible = true;
    for (int j = 0; j < 3; ++j) visible = visible && Project(corner[j].position, shaded, v[j]);
    if (!visible) continue;
    if (wire_) {
      // Three corners become three separate edges of two points each, hence the doubled
      // reservation above.
      projected.insert(projected.end(), {v[0], v[1], v[1], v[2], v[2], v[0]});
    } else {
      projected.insert(projected.end(), v, v + 3);
    }
  }
  const auto count = static_cast<uint32_t>(projected.size());
  if (wire_) {
    renderer_.DrawLines(projected.data(), count);
  } else {
    renderer_.DrawTriangles(projected.data(), count);
  }
}

// Quads are built from the right and up axes of the SetCamera camera, which keeps them facing it.
// Just the pass + 1 lists are searched, not the near lists that DrawView also draws meshes from.
void SceneRenderer::DrawGizmos(const RenderView& view) {
  const Vector3& right = camera_.world.axes.right;
  const Vector3& up = camera_.world.axes.up;
  std::vector<RasterVertex> quads;
  for (uint32_t pass = 0; pass < kDrawnPasses; ++pass) {
    for (const tsr::DrawItem& item : view.Lists().List(0, pass + 1)) {
      const LightGizmoInstance* gizmo = LightGizmoInstanceOf(item);
      if (gizmo == nullptr) continue;
      // The instance keeps its position relative to the camera.
      const Vector3 centre =
          Vector3{gizmo->rows[0][3], gizmo->rows[1][3], gizmo->rows[2][3]} + view.camera_position;
      // The intensity serves as the side length of the quad: at 2 the corners lie 1 unit from the
      // centre along each axis.
      const float half = 0.5f * gizmo->intensity;
      // Alpha is forced to full, and Shade leaves it so while the brightness scales the colour.
      const uint32_t color = Shade(gizmo->colour | 0xFF000000u, gizmo->brightness);
      const Vector3 corners[4] = {
          centre - right * half - up * half, centre + right * half - up * half,
          centre + right * half + up * half, centre - right * half + up * half};
      RasterVertex v[4];
      bool visible = true;
      for (int i = 0; i < 4; ++i) visible = visible && Project(corners[i], color, v[i]);
      // Two triangles share the diagonal from corner 0 to corner 2. If one corner fails to
      // project, the whole quad is left out.
      if (visible) quads.insert(quads.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
    }
  }
  if (!quads.empty()) {
    renderer_.DrawTriangles(quads.data(), static_cast<uint32_t>(quads.size()));
  }
}

}  // namespace tsr
