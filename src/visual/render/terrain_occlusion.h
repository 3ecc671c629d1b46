#pragma once
// Terrain occlusion: the methods by which terrain hides what lies behind it. The program makes
// the voxel, raytrace and hybrid methods once at start-up into a holder, which destroys them at
// exit.
//
//   static TerrainOcclusion::Methods methods;
//   TerrainOcclusion::CreateMethods(methods);

#include <cstdint>
#include <memory>

namespace tsr {

class TerrainOcclusionMethod {
 public:
  enum class Kind : uint32_t { kVoxel, kRaytrace, kHybrid };

  explicit TerrainOcclusionMethod(Kind kind) : kind_(kind) {}
  virtual ~TerrainOcclusionMethod() = default;

  Kind GetKind() const { return kind_; }
  // "voxel", "raytrace" or "hybrid".
  const char* GetName() const;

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
