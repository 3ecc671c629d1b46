#pragma once
// Prefab particles for the picture program: every prefab name stands for a cube entity, made
// through the world's creation path for each particle that needs one and drawn as a shaded cube
// where the particle's entity stands (turned and scaled with the particle).
//
//   CubePrefabs cubes;
//   component->SetWorld({&scene, &wind, &ground, cubes.GetSpawner()});
//   DrawPrefabCubes(renderer, camera.world, emitter);

#include <memory>

#include "system/math/math_types.h"

namespace tsr {

class ParticlePrefabSpawner;
class SceneRenderer;
struct ParticleEmitter;

class CubePrefabs {
 public:
  CubePrefabs();
  // Deletes the cubes still standing.
  ~CubePrefabs();
  CubePrefabs(const CubePrefabs&) = delete;
  CubePrefabs& operator=(const CubePrefabs&) = delete;

  ParticlePrefabSpawner* GetSpawner();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The entities of the emitter's live prefab particles as unit cubes in their transforms, the
// faces that look at the camera (at `camera`), farthest cube first.
void DrawPrefabCubes(SceneRenderer& scene, const Matrix34& camera, const ParticleEmitter& emitter,
                     uint32_t color);

}  // namespace tsr
