// The pivots of children attached by hierarchy sources to parents that show visual objects.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "entity_runtime/components/entity_hierarchy_component.h"
#include "entity_runtime/components/entity_hierarchy_component_class.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entity_runtime_fixture.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/skeleton/skeleton.h"
#include "visual/objects/vobject_component.h"

namespace tsr {
namespace {

// A visual object that is no mesh; its plain component shows nothing.
class PlainVObject : public VObject {
 public:
  std::unique_ptr<VObjectComponent> CreateEntityComponent(Entity* entity,
                                                          RefPtr<VObjectComponentData> data,
                                                          uint32_t extra) override {
    return std::make_unique<VObjectComponent>(RefPtr<VObject>(this), std::move(data));
  }
};

// The prefabs of pivots.et, whose hierarchy sources name their pivots.
class MeshPivotTest : public test::EntityFilesTest {
 protected:
  MeshPivotTest() {
    hierarchy_.RegisterVariables(nullptr, nullptr);
    registry_.AddClass(&hierarchy_);
    LoadPrefabs("pivots.et");
  }

  EntityHierarchyComponentClass hierarchy_{"Hierarchy", nullptr};
};

// A hierarchy source under a parent that shows a mesh: a non-zero number is the pivot; any other
// text ("0" included) names a bone of the mesh's skeleton, whose name hash (case-folded djb2) is
// the pivot; a bone the skeleton does not hold leaves the entity a root. Under a visual that is no
// mesh the entity is not attached at all.
TEST_F(MeshPivotTest, PivotIdIsANumberOrABoneName) {
  auto* parent = new Entity();
  RefPtr<MeshObject> mesh(new MeshObject());
  auto skeleton = std::make_unique<Skeleton>();
  Matrix34 identity_matrix;
  identity_matrix.SetIdentity();
  for (const char* bone : {"Spine", "Head", "0"}) skeleton->AddBone(bone, identity_matrix);
  mesh->SetSkeleton(std::move(skeleton));
  parent->SetVObject(mesh.Get(), nullptr, 0);
  ASSERT_NE(parent->GetVisualComponent(), nullptr);
  auto* other_parent = new Entity();
  RefPtr<PlainVObject> not_a_mesh(new PlainVObject());
  other_parent->SetVObject(not_a_mesh.Get(), nullptr, 0);
  ASSERT_NE(other_parent->GetVisualComponent(), nullptr);

  const struct {
    const char* prefab;
    Entity* parent;
    bool attached;
    int32_t pivot;
  } cases[] = {
      {"prefabs/by_number.et", parent, true, 12},
      {"prefabs/by_bone.et", parent, true, 2090324343},
      {"prefabs/by_zero.et", parent, true, 177621},
      {"prefabs/by_missing.et", parent, false, 0},
      {"prefabs/by_number.et", other_parent, false, 0},
  };
  std::vector<Entity*> children;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefab);
    auto* child = new Entity();
    children.push_back(child);
    const EntityTransform identity = EntityTransform::Identity();
    child->InitFromSource({nullptr, Prefab(c.prefab), c.parent, 1, &identity, &identity});
    EXPECT_EQ(child->GetParent() == c.parent, c.attached);
    if (c.attached) {
      ASSERT_NE(child->GetHierarchy(), nullptr);
      EXPECT_EQ(child->GetHierarchy()->pivot, c.pivot);
    } else {
      EXPECT_EQ(child->GetHierarchy(), nullptr);
    }
  }
  for (Entity* child : children) child->Delete();
  parent->Delete();
  other_parent->Delete();
  prefabs_->Clear(true);
}

}  // namespace
}  // namespace tsr
