/*
 * Supplies cube entities for prefab particles and turns the live ones into shaded triangles. The
 * spawner hands out one shared cube container for a usable prefab name, the world's creation path
 * ends in the factory, and the factory notes a weak reference to what it made. Those references
 * let the destructor delete the cubes still standing without owning them. Drawing is separate: it
 * starts from the emitter's slots, finds the entities through their trackers and passes
 * world-space points to the scene renderer.
 */
#include "host/render/particle_prefab_cubes.h"

#include <algorithm>
#include <vector>

#include "entity/sources/entity_source.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entities/entity_class.h"
#include "entity_runtime/prefabs/entity_spawn.h"
#include "entity_runtime/world/world_bookkeeping.h"
#include "host/render/scene_renderer.h"
#include "script/instances/weak_ptr.h"
#include "system/math/transform_math.h"
#include "system/resources/resource_name.h"
#include "visual/particles/particle_emitter.h"
#include "visual/particles/scene/particle_prefab_spawner.h"

namespace tsr {
namespace {

// Null when there is no tracker or its target is gone. The cast to Entity is unchecked, so the
// tracker must have come from an Entity.
Entity* Tracked(const WeakPtrTracker* tracker) {
  WeakPtrBase* target = tracker != nullptr ? tracker->target : nullptr;
  return target != nullptr ? static_cast<Entity*>(ManagedInstance::FromWeakBase(target)) : nullptr;
}

// Only the creation path is used: the cubes themselves stay outside the world's lists, so that
// deleting one destroys it at once.
class CubeWorld final : public WorldBookkeeping {
 public:
  CubeWorld() : WorldBookkeeping("prefab cubes") {}
  void LinkEntity(Entity*) override {}
  void UnlinkEntity(Entity*) override {}
  void UpdateEntityLink(Entity*) override {}
  void OnEntityDeleted(Entity*) override {}
};

class CubeFactory final : public EntityFactory {
 public:
  // The transform is read through a pointer without a check, so the caller must supply one. Only a
  // weak reference is kept in the list, which therefore doesn't prolong the entity's life.
  Entity* CreateEntity(const EntitySpawnParams& params) override {
    auto* entity = new Entity();
    entity->AssignWorldTransform(*params.world_transform, false);
    made.emplace_back(entity->GetWeakRef());
    return entity;
  }
  std::vector<RefPtr<WeakPtrTracker>> made;
};

// Every prefab name with a path is the cube.
class CubeSpawner final : public WorldPrefabSpawner {
 public:
  CubeSpawner(WorldBookkeeping& world, EntityFactory* factory, RefPtr<BaseContainer> cube)
      : WorldPrefabSpawner(world, factory), cube_(std::move(cube)) {}
  RefPtr<BaseContainer> LoadPrefab(const ResourceName& name) override {
    const char* path = name.Get() != nullptr ? ResourceName::GetPath(name).c_str() : nullptr;
    return path != nullptr && path[0] != '\0' ? cube_ : nullptr;
  }

 private:
  RefPtr<BaseContainer> cube_;
};

// The cube's corners (bits of the index: x, y, z) and its faces, corners counter-clockwise
// seen from outside, with their outward normals.
constexpr float kHalf = 0.5f;
// For example, corners 1, 3, 7 and 5 all have bit 0 set, so that face lies at x = +0.5 and its
// normal is +x.
struct Face {
  int corners[4];
  Vector3 normal;
};
constexpr Face kFaces[6] = {
    {{1, 3, 7, 5}, {1, 0, 0}},  {{0, 4, 6, 2}, {-1, 0, 0}}, {{2, 6, 7, 3}, {0, 1, 0}},
    {{0, 1, 5, 4}, {0, -1, 0}}, {{4, 5, 7, 6}, {0, 0, 1}},  {{0, 2, 3, 1}, {0, 0, -1}},
};

}  // namespace

// Member order matters: the spawner's initializer uses the class, the world and the factory, so
// they must be declared before it. Destruction runs in reverse and takes the spawner first.
struct CubePrefabs::Parts {
  EntityClass cube_class{"PrefabCube", nullptr};
  CubeWorld world;
  CubeFactory factory;
  CubeSpawner spawner{world, &factory,
                      RefPtr<BaseContainer>(new EntitySource(&cube_class, ResourceName()))};
};

CubePrefabs::CubePrefabs() : parts_(std::make_unique<Parts>()) {}

// Runs before parts_ is released, so the world and the factory still exist while the cubes are
// deleted. Cubes already gone or dying are passed over, which avoids deleting one twice.
CubePrefabs::~CubePrefabs() {
  for (const RefPtr<WeakPtrTracker>& tracker : parts_->factory.made) {
    if (Entity* entity = Tracked(tracker.Get()); entity != nullptr && !entity->IsDying()) {
      entity->Delete();
    }
  }
}

ParticlePrefabSpawner* CubePrefabs::GetSpawner() {
  return &parts_->spawner;
}

void DrawPrefabCubes(SceneRenderer& scene, const Matrix34& camera, const ParticleEmitter& emitter,
                     uint32_t color) {
  if (emitter.prefabSlots == nullptr) return;
  std::vector<const Entity*> cubes;
  for (uint32_t slot = 0; slot < emitter.capacity; ++slot) {
    // A negative age marks a slot without a live particle.
    if (emitter.ages[slot] < 0.0f) continue;
    if (const Entity* entity = Tracked(emitter.prefabSlots[slot].entity.Get())) {
      cubes.push_back(entity);
    }
  }
  // Depth is measured along the camera's forward axis, not as straight-line distance.
  const auto depth = [&](const Entity* e) {
    return Dot(e->GetWorldTransform().matrix.position - camera.position, camera.axes.forward);
  };
  std::sort(cubes.begin(), cubes.end(),
            [&](const Entity* a, const Entity* b) { return depth(a) > depth(b); });
  std::vector<Vector3> points;
  for (const Entity* cube : cubes) {
    const Matrix34& m = cube->GetWorldTransform().matrix;
    Vector3 corners[8];
    for (int i = 0; i < 8; ++i) {
      corners[i] = TransformPoint(
          m, {i & 1 ? kHalf : -kHalf, i & 2 ? kHalf : -kHalf, i & 4 ? kHalf : -kHalf});
    }
    for (const Face& face : kFaces) {
      // Turns the normal by the axes alone, without the position. It keeps the cube's scale, which
      // is harmless because just the sign of the dot product below is used.
      const Vector3 outward =
          m.axes.right * face.normal.x + m.axes.up * face.normal.y + m.axes.forward * face.normal.z;
      const Vector3& a = corners[face.corners[0]];
      // A convex body: the faces turned to the camera are all that shows.
      if (Dot(outward, camera.position - a) <= 0.0f) continue;
      const Vector3& b = corners[face.corners[1]];
      const Vector3& c = corners[face.corners[2]];
      const Vector3& d = corners[face.corners[3]];
      // The quad is split along its a-c diagonal, giving six points a face and keeping the
      // winding.
      points.insert(points.end(), {a, b, c, a, c, d});
    }
  }
  if (!points.empty()) scene.DrawTriangles(points, color);
}

}  // namespace tsr
