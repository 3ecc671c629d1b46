#pragma once
// Terrain occlusion: the methods by which terrain hides what lies behind it. A method is prepared
// once per view with the camera and the terrain's height field, then asked about boxes; true
// always means hidden, and every doubt answers not hidden. The program makes the voxel, raytrace
// and hybrid methods once at start-up into a holder, which destroys them at exit.
//
//   static TerrainOcclusion::Methods methods;
//   TerrainOcclusion::CreateMethods(methods);
//   methods.hybrid->Prepare(camera, &height_field, scene);
//   if (methods.hybrid->IsOccluded(box, scene)) skip(box);

#include <cstdint>
#include <memory>

#include "system/math/math_types.h"
#include "visual/render/occlusion/occlusion_camera.h"

namespace tsr {

struct TerrainHeightField;

class TerrainOcclusionMethod {
 public:
  enum class Kind : uint32_t { kVoxel, kRaytrace, kHybrid };

  explicit TerrainOcclusionMethod(Kind kind) : kind_(kind) {}
  TerrainOcclusionMethod(const TerrainOcclusionMethod&) = delete;
  TerrainOcclusionMethod& operator=(const TerrainOcclusionMethod&) = delete;
  virtual ~TerrainOcclusionMethod() = default;

  Kind GetKind() const { return kind_; }
  // "voxel", "raytrace" or "hybrid".
  const char* GetName() const;

  // Readies the method for boxes seen from `camera` in `scene`; `field` null: no terrain. The
  // field must stay unchanged until the next Prepare.
  virtual void Prepare(const OcclusionCamera& camera, const TerrainHeightField* field,
                       const OcclusionScene& scene) = 0;
  // Whether terrain hides the whole box from the prepared camera.
  virtual bool IsOccluded(const Aabb& box, const OcclusionScene& scene) = 0;
  uint32_t GetViewKind(const OcclusionScene& scene) const { return scene.GetViewKind(); }

  bool IsValid() const { return valid_; }
  bool IsEnabled() const { return enabled_; }

 protected:
  static bool SkipsOcclusion(const OcclusionScene& scene) {
    return scene.GetViewKind() == OcclusionScene::kUnoccludedViewKind;
  }

  // The buffer or data is ready.
  bool valid_ = false;
  // A height field was given at the last Prepare.
  bool enabled_ = false;
  Matrix34 camera_{};

 private:
  Kind kind_;
};

class TerrainOcclusion {
 public:
  struct Methods {
    std::unique_ptr<TerrainOcclusionMethod> voxel;
    std::unique_ptr<TerrainOcclusionMethod> raytrace;
    std::unique_ptr<TerrainOcclusionMethod> hybrid;
  };

  // Makes the three methods into `holder`, replacing any it held.
  static void CreateMethods(Methods& holder);
};

}  // namespace tsr
