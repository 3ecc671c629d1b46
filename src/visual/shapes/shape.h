#pragma once
// Shape: a debug primitive in world space (box, line, line strip, triangles, diamond, pyramid,
// sphere, cylinder or arrow) that any code can create to see what it is doing. Live shapes are
// listed in a ShapeManager, which caps their number; spheres and cylinders share unit meshes
// cached by the manager.
//
//   RefPtr<Shape> box = Shape::CreateBox({0, 0, 0}, {1, 1, 1}, 0xFF00FF00, kShapeWireframe);
//   RefPtr<Shape> arrow = Shape::CreateArrow(from, to, 0.2f, 0xFFFF0000, 0);

#include <cstdint>
#include <vector>

#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "visual/shapes/shape_mesh.h"

namespace tsr {

class ShapeManager;

enum class ShapeType : uint32_t {
  kNone = 0,
  kBBox = 1,
  kLine = 2,
  kBrush = 3,
  kPivot = 4,
  kPoint = 5,
  kMesh = 6,
  kPolygon = 7,
  kIndexedMesh = 8,
  kSphere = 9,
  kCylinder = 10,
  kDiamond = 11,
  kPyramid = 12,
  kArrow = 13,
  kLineList = 14,
  kLineStrip = 15,
};

// Shape flags.
inline constexpr uint32_t kShapeNoZBuffer = 1;
inline constexpr uint32_t kShapeNoZWrite = 2;
inline constexpr uint32_t kShapeWireframe = 4;
inline constexpr uint32_t kShapeTransparent = 8;
inline constexpr uint32_t kShapeDoubleSided = 16;
inline constexpr uint32_t kShapeOnce = 32;
inline constexpr uint32_t kShapeNoOutline = 64;
inline constexpr uint32_t kShapeBackface = 128;
inline constexpr uint32_t kShapeNoCull = 256;
inline constexpr uint32_t kShapeVisible = 512;
inline constexpr uint32_t kShapeNoInsert = 0x100000;
inline constexpr uint32_t kShapeFlat = 0x200000;
inline constexpr uint32_t kShapeIdentityTransform = 0x80000000;
// Points one line strip or triangle list may hold.
inline constexpr uint32_t kMaxShapePoints = 1u << 20;

class Shape : public RefCountObject {
 public:
  // Each creator takes a colour (0xAARRGGBB; the wire colour with kShapeWireframe), the flags
  // and a manager (null: the default one). Null without a manager, when the manager is full
  // (ONCE gives its placeholder instead), or for a size that is negative or not finite.
  static RefPtr<Shape> CreateBox(const Vector3& min, const Vector3& max, uint32_t color,
                                 uint32_t flags, ShapeManager* manager = nullptr);
  static RefPtr<Shape> CreateLine(const Vector3& a, const Vector3& b, uint32_t color,
                                  uint32_t flags, ShapeManager* manager = nullptr);
  static RefPtr<Shape> CreateLines(const Vector3* points, uint32_t count, uint32_t color,
                                   uint32_t flags, ShapeManager* manager = nullptr);
  static RefPtr<Shape> CreateTris(const Vector3* points, uint32_t count, uint32_t color,
                                  uint32_t flags, ShapeManager* manager = nullptr);
  static RefPtr<Shape> CreateDiamond(const Vector3& min, const Vector3& max, uint32_t color,
                                     uint32_t flags, ShapeManager* manager = nullptr);
  static RefPtr<Shape> CreatePyramid(const Vector3& min, const Vector3& max, uint32_t color,
                                     uint32_t flags, ShapeManager* manager = nullptr);
  static RefPtr<Shape> CreateArrow(const Vector3& from, const Vector3& to, float head_size,
                                   uint32_t color, uint32_t flags, ShapeManager* manager = nullptr);
  static RefPtr<Shape> CreateSphere(const Vector3& centre, const Vector3& radii, uint32_t color,
                                    uint32_t flags, ShapeManager* manager = nullptr);
  static RefPtr<Shape> CreateCylinder(const Vector3& position, float radius, float height,
                                      bool flat_caps, uint32_t color, uint32_t flags,
                                      ShapeManager* manager = nullptr);

  ~Shape() override;

  void SetTransform(const Matrix34& transform);
  // The fill colour (0xAARRGGBB).
  void SetColor(uint32_t color) { color_ = color; }
  // Flags are only ever added: what a creator set stays.
  void AddFlags(uint32_t flags) { flags_ |= flags; }
  const Matrix34& GetTransform() const { return transform_; }
  uint32_t GetFlags() const { return flags_; }
  ShapeType GetType() const { return type_; }
  const Vector3& GetMin() const { return min_; }
  const Vector3& GetMax() const { return max_; }
  const Vector3& GetSize() const { return size_; }
  uint32_t GetColor() const { return color_; }
  uint32_t GetWireColor() const { return wire_color_; }
  // The points of every type but INDEXEDMESH.
  const std::vector<Vector3>& GetPoints() const { return points_; }
  const ShapeMesh* GetMesh() const { return mesh_.Get(); }
  int32_t GetSlot() const { return slot_; }
  ShapeManager* GetManager() const { return manager_; }

 private:
  friend class ShapeManager;
  friend class ShapeBuilder;
  Shape();

  uint32_t flags_ = kShapeVisible | kShapeIdentityTransform;
  ShapeType type_ = ShapeType::kNone;
  Vector3 min_;
  Vector3 max_;
  Matrix34 transform_;
  RefPtr<ShapeMesh> mesh_;
  std::vector<Vector3> points_;
  ShapeManager* manager_ = nullptr;
  Vector3 size_{1.0f, 1.0f, 1.0f};
  uint32_t color_ = 0;
  uint32_t wire_color_ = 0x7F7F7F7F;
  int32_t slot_ = -1;
};

}  // namespace tsr
