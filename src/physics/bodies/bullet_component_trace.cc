// Traces and contact tests of BulletComponent: the world's lines, boxes and spheres against
// this body alone, through the engine's single-object queries, under a query hold of the
// world's lock.
#include <btBulletDynamicsCommon.h>

#include <memory>

#include "entity_runtime/entities/entity.h"
#include "physics/bodies/bullet_component.h"
#include "physics/geometry/collision_geometry.h"
#include "physics/query/bullet_convert.h"
#include "physics/query/shape_tag.h"
#include "physics/query/single_object_query.h"
#include "physics/settings/physics_settings.h"
#include "physics/world/physics_world.h"

namespace tsr {
namespace {

// Asks the trace's transform source where the body's geometries are.
class TransformProvider : public btITransformationProvider {
 public:
  // Keeps a reference, so the source must outlive the provider.
  explicit TransformProvider(const TraceTransformSource& source) : source_(source) {}

  const btTransform* GetChildTransform(btTransform& buffer, const btCollisionObject* object,
                                       const btCollisionShape*, int child) const override {
    const PhysicsBodyRecord* record = BodyRecordOf(object);
    Matrix34 local;
    // A null return means there is no transform to offer: the object has no body record, or the
    // source does not know this child. Otherwise the answer is written into the caller's buffer,
    // which the returned pointer refers to.
    if (record == nullptr || !source_.GetGeometryTransform(record->owner, child, local)) {
      return nullptr;
    }
    ToBullet(local, buffer);
    return &buffer;
  }

 private:
  const TraceTransformSource& source_;
};

// The closest points of a contact test: the deepest one wins; touching (distance >= 0) is
// no contact, as the smallest distance starts at 0.
class ContactResultCollision : public btManifoldResult {
 public:
  ContactResultCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                         const btCollisionObject* query)
      : btManifoldResult(a, b), first_is_query_(a->getCollisionObject() == query) {}

  void addContactPoint(const btVector3& normal_on_b, const btVector3& point_on_b,
                       btScalar depth) override {
    // The library reports penetration as a negative distance, so smaller means deeper. Of -0.1,
    // -0.3 and -0.2 in that order, the first two are taken, the third is dropped, and count ends
    // at 2.
    if (depth >= smallest) return;
    smallest = depth;
    if (first_is_query_) {
      normal = normal_on_b;
      point = point_on_b;
    } else {
      // The library gives the point on b and the normal pointing from b to a. Here b is the query,
      // so both are turned round to describe the body's surface. With the point at x = 0.8, normal
      // -1 and depth -0.2, the point becomes 0.8 + 0.2 = 1.0 and the normal +1.
      normal = -normal_on_b;
      point = point_on_b + normal_on_b * depth;
    }
    ++count;
  }

  btVector3 normal{0.0f, 0.0f, 0.0f};
  btVector3 point{0.0f, 0.0f, 0.0f};
  float smallest = 0.0f;
  int count = 0;

 private:
  bool first_is_query_;
};

// The dispatcher contact tests use without a world.
btCollisionDispatcher& LooseDispatcher() {
  // The dispatcher keeps using the configuration it was built from, so both are made once and stay
  // alive until the process ends.
  static btDefaultCollisionConfiguration* configuration = new btDefaultCollisionConfiguration;
  static btCollisionDispatcher* dispatcher = new btCollisionDispatcher(configuration);
  return *dispatcher;
}

void SetContactPlane(TraceResult& contact, const Vector3& start, const Vector3& end,
                     const Vector3& normal, float fraction) {
  contact.normal = normal;
  // The plane goes through the point reached on the trace's own path. From the origin to z = -10
  // with normal +z and fraction 0.25, that point is z = -2.5 and the distance is -2.5.
  contact.plane_distance = Dot(normal, start + (end - start) * fraction);
}

void SetContactSurface(TraceResult& contact, const PhysicsMaterialRecord* material,
                       const btCollisionShape* shape) {
  // The material found by the query comes first and the shape's own is the fallback. Without a
  // surface on the chosen one, contact.surface keeps its earlier value.
  if (material == nullptr) material = ShapeMaterial(shape);
  if (material != nullptr && material->surface != nullptr) contact.surface = material->surface;
}

const LayerMatrix& MatrixFor(PhysicsWorld* world) {
  // Static because a reference to it is returned, for the case with neither a world nor settings.
  static const LayerMatrix kNone{};
  if (world != nullptr) return world->GetLayerMatrix();
  const PhysicsSettings* settings = GetPhysicsSettings();
  return settings != nullptr ? settings->GetLayerMatrix() : kNone;
}

}  // namespace

// Returns true when this body is hit. The entity must not be null, as its world transform is read
// once the shape and layer checks have passed.
bool BulletComponent::TraceAgainst(Entity* entity, BaseTrace& trace, TraceResult& hit,
                                   uint32_t extra) {
  const btCollisionShape* shape = body_ != nullptr ? body_->getCollisionShape() : nullptr;
  if (shape == nullptr) return false;
  PhysicsWorld* world = GetWorld();
  const LayerMatrix& matrix = MatrixFor(world);
  if (!LayersInteract(matrix, record_.layer_mask, trace.layer_mask, trace.include_mask)) {
    return false;
  }
  btTransform from;
  from.setIdentity();
  from.setOrigin(ToBullet(trace.start));
  btTransform to;
  to.setIdentity();
  to.setOrigin(ToBullet(trace.end));
  EntityTransform placed = entity->GetWorldTransform();
  if (trace.transform_source != nullptr) {
    // The source may put the entity somewhere other than its present place, and the body is then
    // tested there.
    trace.transform_source->GetEntityTransform(entity, placed);
  }
  btTransform body_transform;
  float scale = 1.0f;
  TransformFromEntity(body_transform, scale, placed);
  // The filter below holds a bare pointer to the provider, so the provider is owned here and lives
  // until the queries are done.
  std::unique_ptr<TransformProvider> provider;
  if (trace.transform_source != nullptr) {
    provider = std::make_unique<TransformProvider>(*trace.transform_source);
  }
  const QueryFilter filter{&matrix, trace.layer_mask, trace.include_mask, provider.get(),
                           world != nullptr ? world->GetDebugDrawer() : nullptr};
  PhysicsWorldLock::QueryHold hold(world != nullptr ? &world->GetLock() : nullptr);

  // Copies one query hit into a trace result. The first geometry entry with the hit shape supplies
  // name, index and bone; if none matches, those three fields stay as they were.
  auto fill = [&](TraceResult& contact, const QueryHit& found) {
    SetContactPlane(contact, trace.start, trace.end, found.normal, found.fraction);
    SetContactSurface(contact, found.material, found.shape);
    contact.entity = record_.owner;
    if (const CollisionGeometry* geometry = collision_geometry_.Get()) {
      for (uint32_t i = 0; i < geometry->GetGeometryCount(); ++i) {
        if (geometry->GetEntry(i).shape != found.shape) continue;
        contact.geometry_name = geometry->GetEntry(i).name.c_str();
        contact.geometry_index = static_cast<int32_t>(i);
        contact.bone = geometry->GetEntry(i).bone;
        break;
      }
    }
    contact.position = found.point;
    contact.fraction = found.fraction;
  };

  if (trace.kind == BaseTrace::kSphere || trace.kind == BaseTrace::kBox ||
      trace.kind == BaseTrace::kOrientedBox) {
    std::unique_ptr<btConvexShape> cast;
    if (trace.kind == BaseTrace::kSphere) {
      cast = std::make_unique<btSphereShape>(trace.radius);
    } else {
      // The library's box is centred on its own origin, so the bounds are split into half size and
      // centre. Bounds from 0 to 4 on an axis give half size 2 and centre 2, and the centre is
      // then added to both ends of the path.
      const Vector3 half = (trace.bounds_max - trace.bounds_min) * 0.5f;
      Vector3 centre = (trace.bounds_min + trace.bounds_max) * 0.5f;
      cast = std::make_unique<btBoxShape>(ToBullet(half));
      if (trace.kind == BaseTrace::kOrientedBox) {
        Matrix34 axes;
        axes.axes = trace.orientation;
        axes.position = {0.0f, 0.0f, 0.0f};
        btTransform rotation;
        ToBullet(axes, rotation);
        // Both ends get the same basis, so the box slides along the path without turning. The
        // centre is rotated too, which makes an off-centre box swing about the trace's start
        // point.
        from.setBasis(rotation.getBasis());
        to.setBasis(rotation.getBasis());
        FromBullet(rotation.getBasis() * ToBullet(centre), centre);
      }
      from.setOrigin(from.getOrigin() + ToBullet(centre));
      to.setOrigin(to.getOrigin() + ToBullet(centre));
    }
    ClosestQueryResult closest;
    ObjectQuerySingle(cast.get(), from, to, body_, shape, body_transform, closest, 0.0f, filter);
    // A cast that first touches at the very end of its path, at fraction 1, counts as a miss.
    if (!closest.HasHit() || !(closest.best.fraction < 1.0f)) return false;
    fill(hit, closest.best);
    return true;
  }
  if ((trace.flags & BaseTrace::ALL_CONTACTS) != 0) {
    AllQueryResult all;
    all.ray_flags = (trace.flags >> BaseTrace::kRayFlagsShift) & 0x3u;
    RayTestSingle(from, to, body_, shape, body_transform, all, filter);
    // Each contact goes to the trace's callback, which runs while the query hold is still held.
    // The caller's hit receives just a position, that of the last contact in the list.
    for (const QueryHit& found : all.hits) {
      TraceResult contact;
      fill(contact, found);
      contact.point = found.point;
      trace.OnContact(contact);
      hit.position = found.point;
    }
    return !all.hits.empty();
  }
  ClosestQueryResult closest;
  closest.ray_flags = (trace.flags >> BaseTrace::kRayFlagsShift) & 0x3u;
  RayTestSingle(from, to, body_, shape, body_transform, closest, filter);
  if (!closest.HasHit()) return false;
  fill(hit, closest.best);
  return true;
}

// Tests the query's volume, at rest at its start point, against the body where the body's own
// transform places it. Sphere and box kinds are handled; other kinds return false.
bool BulletComponent::ContactTest(Entity* entity, BaseTrace& query, TraceResult& contact) {
  btCollisionShape* shape = body_ != nullptr ? body_->getCollisionShape() : nullptr;
  if (shape == nullptr) return false;
  PhysicsWorld* world = GetWorld();
  if (!LayersInteract(MatrixFor(world), record_.layer_mask, query.layer_mask, query.include_mask)) {
    return false;
  }
  std::unique_ptr<btConvexShape> probe;
  btTransform placement;
  placement.setIdentity();
  if (query.kind == BaseTrace::kSphere) {
    probe = std::make_unique<btSphereShape>(query.radius);
    placement.setOrigin(ToBullet(query.start));
  } else if (query.kind == BaseTrace::kBox || query.kind == BaseTrace::kOrientedBox) {
    probe = std::make_unique<btBoxShape>(ToBullet((query.bounds_max - query.bounds_min) * 0.5f));
    Vector3 centre = (query.bounds_min + query.bounds_max) * 0.5f;
    if (query.kind == BaseTrace::kOrientedBox) {
      Matrix34 axes;
      axes.axes = query.orientation;
      axes.position = {0.0f, 0.0f, 0.0f};
      ToBullet(axes, placement);
      FromBullet(placement.getBasis() * ToBullet(centre), centre);
    }
    placement.setOrigin(ToBullet(query.start + centre));
  } else {
    return false;
  }
  // The tag is a local that is destroyed before the probe, so the probe's pointer to it is cleared
  // after the test.
  ShapeTag probe_tag;
  probe_tag.material = GetProcessDefaultPhysicsMaterial()->GetRecord();
  probe->setUserPointer(&probe_tag);
  btCollisionObject temporary;
  temporary.setCollisionShape(probe.get());
  temporary.setWorldTransform(placement);

  // Changes to the world wait for the test, as they wait for traces.
  PhysicsWorldLock::QueryHold hold(world != nullptr ? &world->GetLock() : nullptr);
  btCollisionDispatcher& dispatcher =
      world != nullptr
          ? *static_cast<btCollisionDispatcher*>(world->GetDynamicsWorld()->getDispatcher())
          : LooseDispatcher();
  btCollisionObjectWrapper probe_side(nullptr, probe.get(), &temporary, placement, -1, -1);
  btCollisionObjectWrapper body_side(nullptr, shape, body_, body_->getWorldTransform(), -1, -1);
  // A sphere goes in as a and a box as b. The result object is given the temporary object to find
  // out which side the query is on, so the order may change without changing its output.
  const bool query_first = query.kind == BaseTrace::kSphere;
  const btCollisionObjectWrapper* a = query_first ? &probe_side : &body_side;
  const btCollisionObjectWrapper* b = query_first ? &body_side : &probe_side;
  btCollisionAlgorithm* algorithm =
      dispatcher.findAlgorithm(a, b, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
  ContactResultCollision result(a, b, &temporary);
  if (algorithm != nullptr) {
    btDispatcherInfo info;
    algorithm->processCollision(a, b, info, &result);
    // The algorithm lives in memory handed out by the dispatcher, so it is destroyed by hand and
    // the memory is then given back to that same dispatcher.
    algorithm->~btCollisionAlgorithm();
    dispatcher.freeCollisionAlgorithm(algorithm);
  }
  probe->setUserPointer(nullptr);
  if (result.count == 0) return false;
  contact.entity = record_.owner;
  FromBullet(result.point, contact.point);
  FromBullet(result.normal, contact.normal);
  contact.plane_distance = Dot(contact.normal, contact.point);
  // Here the fraction carries the penetration distance, which is below zero, and not a share of a
  // path.
  contact.fraction = result.smallest;
  contact.position = contact.point;
  return true;
}

}  // namespace tsr
