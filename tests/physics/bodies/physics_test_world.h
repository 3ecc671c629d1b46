#pragma once
// A world of entities with physics for the body tests: the entity bookkeeping does nothing, the
// physics world is real (layer matrix from the test), and deleted entities are destroyed when
// the world goes, their bodies still in it.

#include <btBulletDynamicsCommon.h>

#include <vector>

#include "entity_runtime/entities/entity.h"
#include "entity_runtime/world/entity_world.h"
#include "physics/bodies/body_factory.h"
#include "physics/bodies/bullet_component.h"
#include "physics/bodies/bullet_dynamic_component.h"
#include "physics/geometry/physics_geom_desc.h"
#include "physics/physics_hooks.h"
#include "physics/settings/physics_settings.h"
#include "physics/world/physics_world.h"
#include "visual/objects/mesh/mesh_object.h"

namespace tsr::test {

class PhysicsTestWorld : public EntityWorld {
 public:
  PhysicsTestWorld() : physics(AfterHooks(nullptr)) {}
  ~PhysicsTestWorld() override {
    for (Entity* e : made) e->Delete();
    for (Entity* e : queue) {
      e->SetFlags(Entity::DESTROYING, false);
      e->DestroyComponentsAndChildren();
      delete e;
    }
  }

  bool IsUpdateLocked() const override { return false; }
  bool IsHierarchyLocked() const override { return false; }
  void RegisterEntityEvents(Entity*) override {}
  void UnregisterEntityEvents(Entity*, bool) override {}
  void UpdateEntityEventMask(Entity*) override {}
  void ReevaluateEntityEvents(Entity*) override {}
  void LinkEntity(Entity*) override {}
  void UnlinkEntity(Entity*) override {}
  void UpdateEntityLink(Entity*) override {}
  void RenameEntity(Entity* e, const char* name) override { e->StoreName(name); }
  void QueueEntityDelete(Entity* e) override { queue.push_back(e); }
  void OnEntityDeleted(Entity*) override {}
  void OnEntityDestroyed(Entity*) override {}
  EntityPhysicsWorld* GetPhysicsWorld() override { return &physics; }

  // An entity of this world with a static body of the given shapes, in the physics world.
  Entity* AddBody(std::vector<PhysicsGeomDesc> descs, uint16_t flags = PhysicsBodyRecord::kStatic) {
    Entity* entity = new Entity();
    entity->SetWorld(this);
    auto* body = new BulletComponent();
    body->AttachBody(entity, flags);
    if (!descs.empty())
      body->BuildCollisionShape(descs.data(), static_cast<int32_t>(descs.size()), {0, 0, 0});
    entity->SetPhysics(body);
    body->ChangeSimulationState(SimulationState::kStatic);
    return entity;
  }

  // An entity at `position` with a simulated dynamic body of the shapes, or null (the shapes
  // then deleted) when the world refuses the body.
  BulletDynamicComponent* AddDynamicBody(std::vector<PhysicsGeomDesc> descs,
                                         const Vector3& position, float mass = 1.0f,
                                         const Vector3& center_of_mass = {0, 0, 0}) {
    Entity* entity = new Entity();
    entity->SetWorld(this);
    EntityTransform place = EntityTransform::Identity();
    place.matrix.position = position;
    entity->SetWorldTransform(place, false);
    BulletDynamicComponent* body =
        CreateDynamicBody(entity, descs.data(), static_cast<int32_t>(descs.size()), center_of_mass,
                          mass, SimulationState::kDynamic);
    if (body != nullptr) {
      entity->SetPhysics(body);
    } else {
      for (PhysicsGeomDesc& desc : descs) delete desc.shape;
    }
    made.push_back(entity);
    return body;
  }

  // The library's process-wide hooks go in before the world is made, as at a program's start-up.
  static const PhysicsSettings* AfterHooks(const PhysicsSettings* settings) {
    InstallPhysicsHooks();
    return settings;
  }

  static BulletComponent* Body(Entity* entity) {
    return static_cast<BulletComponent*>(entity->GetPhysics());
  }

  PhysicsWorld physics;
  std::vector<Entity*> queue;
  // Entities of AddDynamicBody, deleted with the world.
  std::vector<Entity*> made;
};

// A counted mesh of one triangle in the plane z = 0, covering (0.25, 0.25).
inline RefPtr<MeshObject> Triangle() {
  RefPtr<MeshObject> mesh(new MeshObject);
  const uint32_t geoms[] = {1};
  mesh->AllocateLODs(geoms, 1, 0, 0);
  const uint32_t vertices[] = {3};
  const uint32_t indices[] = {3};
  const uint32_t slots[] = {0};
  const MeshUVRange unit{0, 0, 1, 1};
  mesh->InitLODGeoms(0, vertices, indices, {}, {}, slots, &unit);
  MeshLOD* lod = mesh->GetLOD(0);
  {
    auto positions = lod->LockPositions(0, 0, false);
    positions.data()[0] = {0, 0, 0, 0};
    positions.data()[1] = {1, 0, 0, 0};
    positions.data()[2] = {0, 1, 0, 0};
    auto index_lock = lod->LockIndices(0, 0, 3, false);
    for (uint16_t k = 0; k < 3; ++k) index_lock.data()[k] = k;
  }
  mesh->RecomputeBounds();
  return mesh;
}

// A descriptor of `shape` at `position` with `layers`.
inline PhysicsGeomDesc Geom(btCollisionShape* shape, const Vector3& position = {0, 0, 0},
                            uint32_t layers = 0x1) {
  PhysicsGeomDesc desc;
  Matrix34 place;
  place.SetIdentity();
  place.position = position;
  desc.Assign(shape, place, -1, desc.surface.Get(), layers, 0.0f);
  return desc;
}

}  // namespace tsr::test
