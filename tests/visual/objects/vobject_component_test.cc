// Visual components: what a plain visual object and a mesh make for an entity, the holds the
// component keeps, and lines traced against a mesh's triangles.

#include "visual/objects/vobject_component.h"

#include <gtest/gtest.h>

#include <vector>

#include "entity_runtime/entities/entity.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_object_component.h"

namespace tsr {
namespace {

// A counted mesh of one LOD and one geometry; `indices` may name vertices that do not exist.
RefPtr<MeshObject> ComponentMesh(const std::vector<Vector3>& points,
                                 const std::vector<uint16_t>& indices) {
  // The LOD's geometry is sized first from the two counts, then filled through locks, and the
  // bounds come last because they are computed from the written positions.
  RefPtr<MeshObject> mesh(new MeshObject);
  const uint32_t geoms[] = {1};
  mesh->AllocateLODs(geoms, 2, 0, 0);
  const uint32_t v[] = {static_cast<uint32_t>(points.size())};
  const uint32_t i[] = {static_cast<uint32_t>(indices.size())};
  const uint32_t slot[] = {0};
  const MeshUVRange unit{0, 0, 1, 1};
  mesh->InitLODGeoms(0, v, i, {}, {}, slot, &unit);
  MeshLOD* lod = mesh->GetLOD(0);
  {
    // Both locks are locals of this block, so they are released at its closing brace, before
    // RecomputeBounds runs.
    auto positions = lod->LockPositions(0, 0, false);
    for (size_t k = 0; k < points.size(); ++k) {
      positions.data()[k] = {points[k].x, points[k].y, points[k].z, 0};
    }
    auto index_lock = lod->LockIndices(0, 0, static_cast<uint32_t>(indices.size()), false);
    // Indices are copied without a check against the vertex count, which lets a test build a
    // triangle with a missing vertex.
    for (size_t k = 0; k < indices.size(); ++k) index_lock.data()[k] = indices[k];
  }
  mesh->RecomputeBounds();
  return mesh;
}

// Two unit squares facing +Z, at z = 0 and z = 2 (vertices 0-3 and 4-7).
RefPtr<MeshObject> TwoSquares() {
  // The upper square comes first in the index list: triangles 0 and 1 lie at z = 2, triangles 2
  // and 3 at z = 0. A trace from below therefore meets the later triangles first, so list order
  // cannot stand in for distance. In each square the first triangle covers the half where x > y,
  // the second the half where y > x.
  return ComponentMesh(
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}},
      {4, 5, 6, 4, 6, 7, 0, 1, 2, 0, 2, 3});
}

TEST(VObjectComponentTest, APlainComponentShowsItsObjectsBoundsAndHoldsObjectAndData) {
  RefPtr<VObject> object(new VObject);
  object->SetBounds({{-1, -2, -3}, {1, 2, 3}}, 4);
  // A plain object that was given no records has no entry 0 to fall back on, so it offers no data,
  // and without data it makes no component.
  EXPECT_EQ(object->GetComponentData({}, nullptr), nullptr);
  EXPECT_EQ(object->CreateEntityComponent(nullptr, nullptr, 0), nullptr);

  RefPtr<VObjectComponentData> data = object->CreateComponentData({});
  std::unique_ptr<VObjectComponent> component = object->CreateEntityComponent(nullptr, data, 0);
  ASSERT_NE(component, nullptr);
  EXPECT_STREQ(component->GetClassName().c_str(), "VObjectComponent");
  EXPECT_TRUE(component->IsA(EntityComponent::kClassHash));
  // The second reference is the component's. The data made by CreateComponentData is not counted
  // here, and the object drops back to 1 below while that data is still alive.
  EXPECT_EQ(object->RefCount(), 2);
  EXPECT_EQ(data->RefCount(), 2);

  Matrix34 world;
  world.SetIdentity();
  world.position = {5, 6, 7};
  // World bounds are the object's box moved by the transform: min x is 5 - 1 = 4 and max z is 7 +
  // 3 = 10. The local box below ignores the position and stays at -2 to 2 in y.
  const Aabb box = component->GetWorldBounds(nullptr, world, component->GetFlags());
  EXPECT_EQ(box.min.x, 4.0f);
  EXPECT_EQ(box.max.z, 10.0f);
  const Aabb local = component->GetLocalBoundsAt(nullptr, world, component->GetFlags());
  EXPECT_EQ(local.min.y, -2.0f);
  EXPECT_EQ(local.max.y, 2.0f);
  Matrix34 pivot;
  EXPECT_FALSE(component->GetPivotTransform(nullptr, 1, pivot));
  EXPECT_FALSE(component->GetBoneTransform(nullptr, 1, pivot));
  TraceLineResult hit;
  // The line runs through the middle of the object's bounds and still misses, so the bounds alone
  // never count as a hit for a plain object.
  EXPECT_FALSE(component->TraceAgainst(nullptr, {{0, 0, -1}, {0, 0, 1}}, hit, 0));
  component->SetVisible(false, nullptr);
  EXPECT_FALSE(component->IsVisible());

  component.reset();
  EXPECT_EQ(object->RefCount(), 1);
  EXPECT_EQ(data->RefCount(), 1);
}

TEST(VObjectComponentTest, RaisedBoundsReachTheOriginPlanesAndRiseAboveTheTop) {
  // A box below y = 0 at negative x and z.
  RefPtr<VObject> object(new VObject);
  object->SetBounds({{-4, -5, -6}, {-2, -1, -3}}, 1);
  RefPtr<VObjectComponentData> data = object->CreateComponentData({});
  std::unique_ptr<VObjectComponent> component = object->CreateEntityComponent(nullptr, data, 0);
  // The flag is set on the component while GetWorldBounds is passed 0, so the component's own
  // flags decide. The maxima go from -2 to 0 in x, from -3 to 0 in z and from -1 to 0.5 in y; the
  // minimum in x is left alone.
  component->SetFlags(component->GetFlags() | kComponentRaisedBounds);
  Matrix34 world;
  world.SetIdentity();
  const Aabb box = component->GetWorldBounds(nullptr, world, 0);
  EXPECT_EQ(box.max.x, 0.0f);
  EXPECT_EQ(box.max.z, 0.0f);
  EXPECT_EQ(box.max.y, 0.5f);
  EXPECT_EQ(box.min.x, -4.0f);
}

TEST(VObjectComponentTest, CameraMaskAndFixedLOD) {
  RefPtr<VObject> object(new VObject);
  RefPtr<VObjectComponentData> data = object->CreateComponentData({});
  std::unique_ptr<VObjectComponent> component = object->CreateEntityComponent(nullptr, data, 0);
  EXPECT_EQ(component->GetCameraMask(), 0xFFFFFFFFu);
  // SetCameraMask returns the mask it replaces, so each call here reports what the one before it
  // set, starting from all bits.
  EXPECT_EQ(component->SetCameraMask(0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_EQ(component->SetCameraMask(5), 0xFFFFFFFFu);
  EXPECT_EQ(component->SetCameraMask(6), 5u);
  EXPECT_EQ(component->GetCameraMask(), 6u);

  EXPECT_EQ(component->GetLODState(1), kAutomaticLOD);
  component->SetFixedLOD(2);
  // A fixed LOD answers for every index asked, and setting kAutomaticLOD takes it back.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(component->GetLODState(i), 2);
  component->SetFixedLOD(kAutomaticLOD);
  EXPECT_EQ(component->GetLODState(0), kAutomaticLOD);
  EXPECT_EQ(component->GetLODCounter(), 0);
}

TEST(VObjectComponentTest, AMeshMakesItsComponentFromItsDefaultData) {
  RefPtr<MeshObject> mesh = TwoSquares();
  mesh->FindOrAddMaterialName("materials/wall.tmat", 0);

  // The material name is already in place here, so the default data comes out with one slot
  // carrying that name.
  mesh->EnsureDefaultComponentData();
  RefPtr<VObjectComponentData> data = mesh->GetComponentData({}, nullptr);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetTableIndex(), 0);
  ASSERT_EQ(data->GetSlotCount(), 1u);
  EXPECT_EQ(ResourceName::GetPath(data->GetMaterialName(0)).sv(), "materials/wall.tmat");
  EXPECT_EQ(mesh->RefCount(), 2);  // entry 0 in use holds the mesh

  std::unique_ptr<VObjectComponent> component = mesh->CreateEntityComponent(nullptr, data, 0);
  ASSERT_NE(component, nullptr);
  auto* mesh_component = static_cast<MeshObjectComponent*>(component.get());
  EXPECT_EQ(mesh_component->GetMeshObject(), mesh.Get());
  EXPECT_EQ(component->GetComponentData(), data.Get());
  // Three holds now: the test's pointer, the record in use and the component itself.
  EXPECT_EQ(mesh->RefCount(), 3);

  Aabb local;
  component->GetLocalBounds(local);
  EXPECT_EQ(local.max.z, 2.0f);

  TraceLineResult hit;
  ASSERT_TRUE(component->TraceAgainst(nullptr, {{0.5f, 0.5f, -1}, {0.5f, 0.5f, 3}}, hit, 0));
  // The line runs from z = -1 to z = 3, so it meets the lower square after 1 of 4 units, at 0.25.
  EXPECT_FLOAT_EQ(hit.fraction, 0.25f);
  // A hit already nearer than anything the mesh offers is kept.
  hit.fraction = 0.1f;
  EXPECT_FALSE(component->TraceAgainst(nullptr, {{0.5f, 0.5f, -1}, {0.5f, 0.5f, 3}}, hit, 0));
  EXPECT_EQ(hit.fraction, 0.1f);

  component.reset();
  EXPECT_EQ(mesh->RefCount(), 2);
  // The component let go of both the mesh and the data above, so this is the record's last
  // reference, and releasing it also gives back the record's hold on the mesh.
  data.Release();
  EXPECT_EQ(mesh->RefCount(), 1);  // entry 0 unused stays in the table, without its hold
}

TEST(VObjectComponentTest, AnEntityShowsAMeshFromTheDataItIsGiven) {
  RefPtr<MeshObject> mesh = TwoSquares();
  RefPtr<VObjectComponentData> data = mesh->CreateComponentData({});
  Entity* entity = new Entity();
  EntityVisual* shown = entity->SetVObject(mesh.Get(), data.Get(), 0);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetComponentData(), data.Get());
  // Setting the same object with the same data again keeps the present component instead of
  // building another.
  EXPECT_EQ(entity->SetVObject(mesh.Get(), data.Get(), 0), shown);
  EXPECT_EQ(entity->GetVObject(), mesh.Get());
  EXPECT_TRUE(entity->GetVisualComponent()->IsA(MeshObjectComponent::kClassHash));
  EXPECT_TRUE(entity->GetVisualComponent()->IsA(VObjectComponent::kClassHash));

  // Without data the mesh's entry 0 makes a new component; the given data is let go.
  EntityVisual* by_default = entity->SetVObject(mesh.Get(), nullptr, 0);
  ASSERT_NE(by_default, nullptr);
  ASSERT_NE(by_default->GetComponentData(), nullptr);
  EXPECT_NE(by_default->GetComponentData(), data.Get());
  EXPECT_EQ(data->RefCount(), 1);
  entity->Delete();
  // Deleting the entity destroys its component, which frees entry 0 and with it the record's hold;
  // only the test's pointer is left.
  EXPECT_EQ(mesh->RefCount(), 1);
}

TEST(VObjectComponentTest, AnUncountedMeshMakesNoComponent) {
  // The component's hold would be the only one: releasing it would delete this mesh.
  MeshObject mesh;
  EXPECT_EQ(mesh.CreateEntityComponent(nullptr, nullptr, 0), nullptr);
}

TEST(MeshTraceTest, TracesLinesAgainstTheNearestTriangle) {
  RefPtr<MeshObject> mesh = TwoSquares();
  ASSERT_TRUE(mesh->CanTrace());

  // For a miss only `hit` is compared: the loop moves on before it reads the fraction, normal and
  // triangle.
  struct Case {
    const char* what;
    Vector3 start;
    Vector3 end;
    bool hit;
    float fraction;
    float normal_z;
    int32_t triangle;
  };
  // From below, the line covers z = -1 to 3 and meets z = 0 at 1/4; x > y there, so it hits
  // triangle 2. From above, it covers z = 4 to 0 and meets z = 2 at 2/4; y > x there, so it hits
  // triangle 1. The normal points back towards the start of the line, which is why the square
  // facing +Z reports -1 from below.
  const Case cases[] = {
      {"from below: the z = 0 square first", {0.7f, 0.2f, -1}, {0.7f, 0.2f, 3}, true, 0.25f, -1, 2},
      {"from above: the z = 2 square first", {0.2f, 0.7f, 4}, {0.2f, 0.7f, 0}, true, 0.5f, 1, 1},
      {"ends short of the first square", {0.5f, 0.5f, -1}, {0.5f, 0.5f, -0.5f}, false, 0, 0, -1},
      {"passes beside the squares", {1.5f, 0.5f, -1}, {1.5f, 0.5f, 3}, false, 0, 0, -1},
      {"runs in the squares' plane", {-1, 0.5f, 0}, {2, 0.5f, 0}, false, 0, 0, -1},
      {"a point, not a line", {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, false, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TraceLineResult result;
    ASSERT_EQ(mesh->TraceLine(nullptr, c.start, c.end, result), c.hit);
    if (!c.hit) continue;
    EXPECT_NEAR(result.fraction, c.fraction, 1e-6f);
    EXPECT_NEAR(result.normal.z, c.normal_z, 1e-5f);
    EXPECT_EQ(result.geometry, 0);
    EXPECT_EQ(result.triangle, c.triangle);
  }
}

TEST(MeshTraceTest, SkipsTrianglesNamingMissingVerticesAndTracesNothingWithoutTriangles) {
  // The first triangle names vertex 9 of a 4-vertex geometry; the second is whole.
  RefPtr<MeshObject> mesh =
      ComponentMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 9, 0, 2, 3});
  TraceLineResult result;
  // This point lies in the half that the first triangle would cover if its last index were 2, so
  // the miss shows that the triangle was passed over.
  EXPECT_FALSE(mesh->TraceLine(nullptr, {0.9f, 0.1f, -1}, {0.9f, 0.1f, 1}, result));
  ASSERT_TRUE(mesh->TraceLine(nullptr, {0.1f, 0.9f, -1}, {0.1f, 0.9f, 1}, result));
  // A skipped triangle still counts in the numbering, so the whole one keeps index 1.
  EXPECT_EQ(result.triangle, 1);

  EXPECT_FALSE(MeshObject().CanTrace());
  EXPECT_FALSE(MeshObject().TraceLine(nullptr, {0, 0, -1}, {0, 0, 1}, result));
  // A vertex alone is not enough: with no indices there is no triangle to trace.
  EXPECT_FALSE(ComponentMesh({{0, 0, 0}}, {})->CanTrace());
}

}  // namespace
}  // namespace tsr
