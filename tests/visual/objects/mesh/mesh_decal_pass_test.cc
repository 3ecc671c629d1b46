// The decal pass of a mesh on a 3 x 3 grid: static decals clipped into the projector and
// attached to their geometry's list, replacement and refresh of similar decals, the pass's
// parent decal over several geometries, dynamic decals on skinned geometry and hidden parts,
// and what makes no decal.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "entity_runtime/entity_test_support.h"
#include "entity_runtime/world/world_bookkeeping.h"
#include "support/files/resource_names.h"
#include "visual/decals/decal_list.h"
#include "visual/decals/decal_test_support.h"
#include "visual/decals/decal_world_record.h"
#include "visual/decals/geometry/decal_placement.h"
#include "visual/objects/mesh/mesh_decal_pass.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_object_component.h"
#include "visual/objects/skeleton/skeleton.h"

namespace tsr {
namespace {

constexpr char kSurfacePath[] = "surfaces/stone.emat";

// A world with a visual record whose entities never need linking.
class DecalWorld final : public WorldBookkeeping {
 public:
  DecalWorld() : WorldBookkeeping("decals") {
    SetVisualWorld(std::make_unique<DecalWorldRecord>());
  }
  ~DecalWorld() override { test::DestroyQueuedEntities(delete_queue); }
  void LinkEntity(Entity* entity) override {}
  void UnlinkEntity(Entity* entity) override {}
  void UpdateEntityLink(Entity* entity) override {}
  void OnEntityDeleted(Entity* entity) override {}
  WorldDecals& Decals() { return GetDecalWorldRecord(this)->decals; }
};

class MeshDecalPassTest : public test::DecalTest {
 protected:
  MeshDecalPassTest()
      : decal_material_(NewMaterial()),
        surface_(new Material(&renderer_, nullptr, test::MakeName(0, kSurfacePath))) {
    previous_renderer_ = SetMaterialRenderer(&renderer_);
    surface_->SetTechniquePass(true, 0);
    renderer_.materials[kSurfacePath] = surface_;
  }
  ~MeshDecalPassTest() override {
    for (Entity* entity : entities_) entity->Delete();
    SetMaterialRenderer(previous_renderer_);
  }

  // `geometries` copies of the grid of 3 x 3 unit cells in y = 0 from (0, 0, 0) to (3, 0, 3),
  // its triangles facing +y; skinned ones are bound wholly to the root of a one-bone skeleton.
  RefPtr<MeshObject> Grid(uint32_t geometries, bool skinned) {
    RefPtr<MeshObject> mesh(new MeshObject);
    const std::vector<uint32_t> geoms = {geometries};
    mesh->AllocateLODs(geoms, 1, skinned ? 1 : 0, 0);
    const std::vector<uint32_t> vertices(geometries, 16), indices(geometries, 54),
        slots(geometries, 0);
    mesh->InitLODGeoms(0, vertices, indices, {}, {}, slots, nullptr);
    for (uint32_t g = 0; g < geometries; ++g) {
      MeshGeometry& geom = mesh->GetLOD(0)->GetGeomForLoad(g);
      for (uint32_t v = 0; v < 16; ++v) {
        geom.positions[v] = {static_cast<float>(v % 4), 0, static_cast<float>(v / 4), 0};
      }
      uint32_t k = 0;
      for (uint16_t z = 0; z < 3; ++z) {
        for (uint16_t x = 0; x < 3; ++x) {
          const uint16_t a = z * 4 + x, b = a + 1, c = a + 4, d = a + 5;
          for (const uint16_t index : {a, c, d, a, d, b}) geom.indices[k++] = index;
        }
      }
      if (skinned) {
        geom.skinned = true;
        geom.max_influences = 4;
        geom.skin_bones.assign(1, 0);
        geom.skin_weights.assign(1, MeshSkinWeight{{0, 0, 0, 0}, {1, 0, 0}});
        geom.skin_weight_count = 1;
      }
    }
    if (skinned) {
      auto skeleton = std::make_unique<Skeleton>();
      skeleton->Allocate(1);
      skeleton->SetBone(0, "root", -1, BonePose{});
      skeleton->InvertBindPose();
      mesh->SetSkeleton(std::move(skeleton));
    }
    mesh->FindOrAddMaterialName(kSurfacePath, 0);
    mesh->EnsureDefaultComponentData();
    return mesh;
  }

  // The grid shown by an entity of the world; its component.
  MeshObjectComponent& Show(const RefPtr<MeshObject>& mesh) {
    auto* entity = new Entity();
    entities_.push_back(entity);
    entity->SetWorld(&visual_world_);
    EntityVisual* visual = entity->SetVObject(mesh.Get(), mesh->GetDefaultComponentData(), 0);
    EXPECT_NE(visual, nullptr);
    return *static_cast<MeshObjectComponent*>(visual);
  }

  // A projector of `size` onto the grid at (x, 0, z) from above.
  DecalProjector ProjectorAt(float x, float z, float size = 1.0f) {
    DecalProjector projector;
    PlaceDecalProjector({x, 0, z}, {0, 1, 0}, size, decal_material_.Get(), entities_.back(),
                        projector);
    return projector;
  }

  static bool InsideAll(const DecalProjector& projector, const Vector3& p) {
    for (uint32_t i = 0; i < projector.plane_count; ++i) {
      if (Dot(projector.planes[i].normal, p) - projector.planes[i].distance < -1e-5f) return false;
    }
    return true;
  }

  RefPtr<Material> decal_material_;
  RefPtr<Material> surface_;
  MaterialRenderer* previous_renderer_ = nullptr;
  std::vector<Entity*> entities_;
  // Goes first: its decals hold the materials' variants, which lean on the materials.
  DecalWorld visual_world_;
};

TEST_F(MeshDecalPassTest, AProjectorFacingTheGridGivesAClippedStaticDecalOnListEntryOne) {
  RefPtr<MeshObject> mesh = Grid(1, false);
  MeshObjectComponent& component = Show(mesh);
  const DecalProjector projector = ProjectorAt(1.3f, 1.6f);
  Decal* decal = mesh->BuildDecalGeometry(projector, component);
  ASSERT_NE(decal, nullptr);
  ASSERT_EQ(decal->kind, DecalKind::kStatic);
  auto* made = static_cast<StaticDecal*>(decal);
  EXPECT_GT(made->GetIndexCount(), 0u);
  EXPECT_EQ(made->GetIndexCount() % 3, 0u);
  for (const StaticDecalVertex& v : made->vertices) {
    EXPECT_TRUE(InsideAll(projector, v.position));
  }
  EXPECT_TRUE(decal->HasFlag(kDecalBuilt));
  EXPECT_EQ(component.GetDecalListCount(), 2u);
  ASSERT_NE(component.GetDecalList(1), nullptr);
  EXPECT_EQ(component.GetDecalList(1)->Tail(), decal);
  EXPECT_TRUE(visual_world_.Decals().IsRegistered(decal));
  EXPECT_EQ(mesh->GetLOD(0)->GetLockCount(), 0);
}

TEST_F(MeshDecalPassTest, ASimilarDecalNearbyIsReplacedOrRefreshed) {
  RefPtr<MeshObject> mesh = Grid(1, false);
  MeshObjectComponent& component = Show(mesh);
  Decal* first = mesh->BuildDecalGeometry(ProjectorAt(1.5f, 1.5f), component);
  ASSERT_NE(first, nullptr);

  // 0.2 away: the first decal lives on, with the new lifetime, and nothing is made.
  DecalProjector near = ProjectorAt(1.7f, 1.5f);
  near.lifetime = 25.0f;
  EXPECT_EQ(mesh->BuildDecalGeometry(near, component), nullptr);
  EXPECT_FLOAT_EQ(first->lifetime, 25.0f);
  EXPECT_EQ(component.GetDecalList(1)->count, 1u);

  // 0.4 away: a new decal, and the first is flagged for the world to free.
  Decal* second = mesh->BuildDecalGeometry(ProjectorAt(1.9f, 1.5f), component);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(first->HasFlag(kDecalFlagged));
  EXPECT_FALSE(second->HasFlag(kDecalFlagged));
  EXPECT_EQ(component.GetDecalList(1)->count, 1u);
  EXPECT_EQ(component.GetDecalList(1)->Head(), second);

  // A kept projector is never merged into a similar decal.
  DecalProjector kept = ProjectorAt(1.9f, 1.5f);
  kept.flags = kDecalKept;
  Decal* third = mesh->BuildDecalGeometry(kept, component);
  ASSERT_NE(third, nullptr);
  EXPECT_TRUE(third->HasFlag(kDecalKept));
}

TEST_F(MeshDecalPassTest, TheFirstDecalOfAPassIsTheParentOfTheOthers) {
  RefPtr<MeshObject> mesh = Grid(2, false);
  MeshObjectComponent& component = Show(mesh);
  Decal* first = mesh->BuildDecalGeometry(ProjectorAt(1.5f, 1.5f), component);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(component.GetDecalListCount(), 3u);
  EXPECT_EQ(component.GetDecalList(1)->Head(), first);
  Decal* other = component.GetDecalList(2)->Head();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->parent, first);
  ASSERT_EQ(first->children.Count(), 1u);
  EXPECT_EQ(first->children[0], other);
  EXPECT_TRUE(visual_world_.Decals().IsRegistered(first));
  EXPECT_FALSE(visual_world_.Decals().IsRegistered(other));
}

TEST_F(MeshDecalPassTest, SkinnedGeometryGetsADynamicDecalUnlessItsPartIsHidden) {
  RefPtr<MeshObject> mesh = Grid(1, true);
  auto& component = static_cast<MeshObjectAnimatedComponent&>(Show(mesh));
  ASSERT_TRUE(component.IsA(MeshObjectAnimatedComponent::kClassHash));
  // Around grid vertex (1, 0, 1): every triangle touching the box is kept whole.
  Decal* decal = mesh->BuildDecalGeometry(ProjectorAt(1.0f, 1.0f, 0.5f), component);
  ASSERT_NE(decal, nullptr);
  ASSERT_EQ(decal->kind, DecalKind::kDynamic);
  auto* dynamic = static_cast<DynamicDecal*>(decal);
  // At least the six triangles around the vertex; each mesh vertex of the kept triangles is
  // listed once, in ascending order, and used.
  EXPECT_GE(dynamic->triangle_count, 6u);
  std::vector<uint32_t> listed;
  for (const DynamicDecalVertex& v : dynamic->vertices) listed.push_back(v.mesh_vertex);
  EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end(), std::greater_equal<uint32_t>()),
            listed.end());
  for (const uint32_t around : {0, 1, 4, 5, 6, 9, 10}) {
    EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), around)) << around;
  }
  std::vector<bool> used(listed.size(), false);
  for (const uint16_t index : dynamic->indices) {
    ASSERT_LT(index, listed.size());
    used[index] = true;
  }
  EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](bool u) { return u; }));
  EXPECT_EQ(component.GetDecalList(1)->Tail(), decal);

  component.SetPartVisibilityMask(~uint64_t{1});  // part 0 hidden
  EXPECT_EQ(mesh->BuildDecalGeometry(ProjectorAt(2.0f, 2.0f, 0.5f), component), nullptr);
}

TEST_F(MeshDecalPassTest, NoDecalWhereTheSurfaceOrTheProjectorRulesItOut) {
  struct Case {
    const char* what;
    void (*Change)(DecalProjector&, Material& surface, MeshObject& mesh);
  };
  const Case cases[] = {
      {"the face is turned away",
       [](DecalProjector& p, Material&, MeshObject&) {
         p.direction = {0, 1, 0};
       }},
      {"the face is nearly edge-on",
       [](DecalProjector& p, Material&, MeshObject&) {
         p.direction = {0.9993f, -0.0374f, 0};
       }},
      {"more planes than the clipper holds",
       [](DecalProjector& p, Material&, MeshObject&) { p.plane_count = kMaxDecalPlanes + 1; }},
      {"the projector lies off the grid",
       [](DecalProjector& p, Material&, MeshObject&) {
         for (Plane& plane : p.planes) plane.distance += plane.normal.x * 10;
         for (Vector3& corner : p.corners) corner.x += 10;
         p.center.x += 10;
       }},
      {"the surface takes no decals",
       [](DecalProjector&, Material& surface, MeshObject&) {
         surface.SetDrawFlags(kMaterialNoDecals, 0);
       }},
      {"the surface has no technique",
       [](DecalProjector&, Material& surface, MeshObject&) { surface.SetTechniquePass(false, 0); }},
      {"LOD 0 is not loaded", [](DecalProjector&, Material&, MeshObject& mesh) { mesh.Unload(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RefPtr<MeshObject> mesh = Grid(1, false);
    MeshObjectComponent& component = Show(mesh);
    DecalProjector projector = ProjectorAt(1.5f, 1.5f);
    surface_->SetTechniquePass(true, 0);
    c.Change(projector, *surface_, *mesh);
    EXPECT_EQ(mesh->BuildDecalGeometry(projector, component), nullptr);
    EXPECT_EQ(visual_world_.Decals().GetPlainCount(), 0u);
    surface_->SetDrawFlags(0, kMaterialNoDecals);
  }
  // Without a world to register it in, no decal is made either.
  RefPtr<MeshObject> mesh = Grid(1, false);
  MeshObjectComponent& component = Show(mesh);
  DecalProjector projector = ProjectorAt(1.5f, 1.5f);
  projector.owner = nullptr;
  EXPECT_EQ(mesh->BuildDecalGeometry(projector, component), nullptr);
  // Nor on a component showing another mesh, whose lists follow that mesh's geometries.
  RefPtr<MeshObject> other = Grid(2, false);
  EXPECT_EQ(other->BuildDecalGeometry(ProjectorAt(1.5f, 1.5f), component), nullptr);
}

}  // namespace
}  // namespace tsr
